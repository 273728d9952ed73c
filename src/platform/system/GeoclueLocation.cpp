/*
 * Answers permission and location requests with single updates from Qt Positioning's geoclue2
 * source, which is created by the first request. Both kinds of request go through start(), which
 * lets one update run at a time. The answer comes back to onPosition or onError, and there the
 * permission state is derived from it, because the outcome of an update is the only sign of
 * permission used here. A fix that nobody had asked to receive is kept for the next location
 * request.
 */
#include "platform/system/GeoclueLocation.h"

#include "platform/Log.h"
#include "platform/Timings.h"

#include <QGeoPositionInfo>
#include <QGeoPositionInfoSource>
#include <QMetaObject>
#include <QVariantMap>

namespace marbletray {
namespace {

const Log geoclueLocationLog("Location");

QString errorText(int error)
{
    switch (error) {
    case QGeoPositionInfoSource::AccessError:
        return QStringLiteral("location access denied");
    case QGeoPositionInfoSource::ClosedError:
        return QStringLiteral("location service closed");
    case QGeoPositionInfoSource::UpdateTimeoutError:
        return QStringLiteral("no position fix in time");
    case QGeoPositionInfoSource::UnknownSourceError:
        return QStringLiteral("location service unavailable");
    default:
        return QStringLiteral("location error");
    }
}

} // namespace

GeoclueLocation::GeoclueLocation(const QString& desktopId, QObject* parent)
    : Location(parent)
    , m_desktopId(desktopId)
{}

GeoclueLocation::~GeoclueLocation() = default;

void GeoclueLocation::ensureSource()
{
    if (m_sourceTried)
        return;
    // Set before the attempt, so creation is tried once: after a failure m_source stays null and
    // the status stays Restricted.
    m_sourceTried = true;
    // Made on first use, so that launching touches no location service.
    QVariantMap parameters;
    parameters.insert(QStringLiteral("desktopId"), m_desktopId);
    m_source = QGeoPositionInfoSource::createSource(QStringLiteral("geoclue2"), parameters, this);
    if (m_source == nullptr) {
        geoclueLocationLog.notice("No geoclue2 position source: the location is unavailable");
        m_status = Authorization::Restricted;
        return;
    }
    // An invalid position is treated as an error, so that it too ends the pending request.
    connect(m_source, &QGeoPositionInfoSource::positionUpdated, this, [this](const QGeoPositionInfo& info) {
        if (info.isValid())
            onPosition(info.coordinate().latitude(), info.coordinate().longitude());
        else
            onError(QGeoPositionInfoSource::UnknownSourceError);
    });
    connect(m_source, &QGeoPositionInfoSource::errorOccurred, this,
            [this](QGeoPositionInfoSource::Error error) { onError(static_cast<int>(error)); });
}

void GeoclueLocation::requestWhenInUseAuthorization()
{
    ensureSource();
    // A known answer is repeated through the event loop, so the signal arrives after this call has
    // returned. Restricted with a source present is the exception: it came from an error such as a
    // time-out, and asking again may turn out differently.
    if (m_status != Authorization::NotDetermined && !(m_status == Authorization::Restricted && m_source)) {
        QMetaObject::invokeMethod(this, &Location::authorizationChanged, Qt::QueuedConnection);
        return;
    }
    start(Pending::Authorization);
}

void GeoclueLocation::requestLocation()
{
    ensureSource();
    // The kept fix is used up by one request; the next one asks the source again.
    if (m_probeFix) {
        const Coordinate fix = *m_probeFix;
        m_probeFix.reset();
        QMetaObject::invokeMethod(
            this, [this, fix] { Q_EMIT locationsUpdated({fix}); }, Qt::QueuedConnection);
        return;
    }
    if (m_source == nullptr) {
        QMetaObject::invokeMethod(
            this, [this] { Q_EMIT failed(errorText(QGeoPositionInfoSource::UnknownSourceError)); },
            Qt::QueuedConnection);
        return;
    }
    start(Pending::Location);
}

void GeoclueLocation::start(Pending why)
{
    // Noted even when an update is already running. If a location request arrives during a
    // permission request, the single fix then yields both authorizationChanged and
    // locationsUpdated.
    if (why == Pending::Location)
        m_locationWanted = true;
    if (m_source == nullptr) {
        // Nothing to ask: the answer is "restricted", at once.
        QMetaObject::invokeMethod(this, &Location::authorizationChanged, Qt::QueuedConnection);
        return;
    }
    if (m_pending != Pending::None)
        return; // one request at a time; its answer serves this one too
    m_pending = why;
    m_source->requestUpdate(Timings::current().locationTimeoutMs);
}

void GeoclueLocation::onPosition(double latitude, double longitude)
{
    // The request's state is cleared before any signal goes out, since a directly connected slot
    // may make a new request at once. For the same reason the fix is stored before setStatus: a
    // slot on authorizationChanged that calls requestLocation finds it.
    m_pending = Pending::None;
    const Coordinate fix{latitude, longitude};
    const bool deliver = m_locationWanted;
    m_locationWanted = false;
    // A fix that answered the permission request serves the location request that follows.
    if (deliver)
        m_probeFix.reset();
    else
        m_probeFix = fix;
    setStatus(Authorization::AuthorizedAlways);
    if (deliver)
        Q_EMIT locationsUpdated({fix});
}

void GeoclueLocation::onError(int error)
{
    // A time-out after an earlier fix leaves AuthorizedAlways in place; only an access error takes
    // it away.
    m_pending = Pending::None;
    // Permission not known yet and no fix: the service is missing or silent, which the
    // widget shows as unavailable. A later request tries again.
    if (error == QGeoPositionInfoSource::AccessError)
        setStatus(Authorization::Denied);
    else if (m_status != Authorization::AuthorizedAlways)
        setStatus(Authorization::Restricted);
    if (m_locationWanted) {
        m_locationWanted = false;
        Q_EMIT failed(errorText(error));
    }
}

// Stores the status before signalling, so a slot that reads it sees the new value; an unchanged
// status gives no signal.
void GeoclueLocation::setStatus(Authorization status)
{
    const bool changed = m_status != status;
    m_status = status;
    if (changed)
        Q_EMIT authorizationChanged();
}

} // namespace marbletray
