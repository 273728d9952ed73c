#pragma once

#include "platform/system/Location.h"

#include <QPointer>

#include <optional>

class QGeoPositionInfoSource;

namespace marbletray {

/// The location through Qt Positioning's "geoclue2" source, under our desktop id. The first
/// request learns the permission: a fix means authorised, an access error denied, and no
/// source at all restricted. Every request ends (fix, error or time-out).
class GeoclueLocation final : public Location
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GeoclueLocation)

public:
    /// `desktopId` names us to the location service ("marbletray").
    explicit GeoclueLocation(const QString& desktopId = QStringLiteral("marbletray"),
                             QObject* parent = nullptr);
    ~GeoclueLocation() override;

    Authorization authorizationStatus() const override { return m_status; }
    void requestWhenInUseAuthorization() override;
    void requestLocation() override;

private:
    enum class Pending
    {
        None,
        Authorization,
        Location,
    };

    void ensureSource();
    void start(Pending why);
    void onPosition(double latitude, double longitude);
    void onError(int error);
    void setStatus(Authorization status);

    QString m_desktopId;
    QGeoPositionInfoSource* m_source = nullptr;
    bool m_sourceTried = false;
    Authorization m_status = Authorization::NotDetermined;
    Pending m_pending = Pending::None;
    bool m_locationWanted = false;
    /// The fix that answered the permission request, handed to the next location request.
    std::optional<Coordinate> m_probeFix;
};

} // namespace marbletray
