/*
 * Gathers tray availability from two independent sources. The status-notifier side is
 * asynchronous: bus signals and property replies end in setStatusNotifierHost, which caches the
 * answer and signals changes. The X11 side keeps its own xcb connection, asks for the selection
 * owner on demand and announces new trays from MANAGER messages. A blocking xcb reply can pull
 * events off the socket into xcb's queue, where the socket notifier cannot see them, so
 * readX11Events is run again after such waits.
 */
#include "platform/desktop/TrayHostWatcher.h"

#include "platform/Log.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QPointer>
#include <QSocketNotifier>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace marbletray {
namespace {

const Log trayHostWatcherLog("MenuBarManager");

const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString watcherPath = QStringLiteral("/StatusNotifierWatcher");

// xcb allocates replies and events with malloc, so they must go to free, not delete.
struct FreeDeleter
{
    void operator()(void* p) const { std::free(p); }
};
template <typename T> using XcbReply = std::unique_ptr<T, FreeDeleter>;

// Blocks for a round trip. The 0 makes the server create a missing atom, so the value is right
// even when no tray has started yet; a failed request gives XCB_ATOM_NONE.
xcb_atom_t internAtom(xcb_connection_t* c, const QByteArray& name)
{
    const XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<uint16_t>(name.size()), name.constData()), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

} // namespace

TrayHostWatcher::TrayHostWatcher(const QByteArray& x11Display, QObject* parent)
    : QObject(parent)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        // The bus tells us when the watcher's name gets or loses an owner: no polling.
        auto* names =
            new QDBusServiceWatcher(watcherService, bus, QDBusServiceWatcher::WatchForOwnerChange, this);
        connect(names, &QDBusServiceWatcher::serviceRegistered, this,
                &TrayHostWatcher::queryStatusNotifierHost);
        connect(names, &QDBusServiceWatcher::serviceUnregistered, this,
                [this](const QString&) { setStatusNotifierHost(false); });
        // A watcher may run before any host (a panel) registers with it.
        bus.connect(watcherService, watcherPath, watcherService,
                    QStringLiteral("StatusNotifierHostRegistered"), this,
                    SLOT(onStatusNotifierHostRegistered()));
        // Asks again instead of assuming false, because another host may still be registered.
        bus.connect(watcherService, watcherPath, watcherService,
                    QStringLiteral("StatusNotifierHostUnregistered"), this, SLOT(queryStatusNotifierHost()));
        // Comes after the subscriptions, so a host that registers once the query is answered still
        // reaches a slot.
        queryStatusNotifierHost();
    }
    if (!x11Display.isEmpty()) {
        watchX11(x11Display);
    }
}

TrayHostWatcher::~TrayHostWatcher()
{
    // The notifier goes first because xcb_disconnect closes the descriptor it watches; left to
    // QObject's child cleanup, it would outlive that descriptor.
    delete m_x11Notifier;
    if (m_x11) {
        xcb_disconnect(m_x11);
    }
}

void TrayHostWatcher::queryStatusNotifierHost()
{
    // One call is in flight at a time. Three requests during it set the same flag and cost one
    // further call.
    if (m_pendingQuery) {
        m_queryAgain = true;
        return;
    }
    QDBusMessage get = QDBusMessage::createMethodCall(watcherService, watcherPath,
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << watcherService << QStringLiteral("IsStatusNotifierHostRegistered");
    // Asking must not start a watcher that the desktop does not run.
    get.setAutoStartService(false);
    m_pendingQuery = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(get), this);
    connect(m_pendingQuery, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        const QDBusPendingReply<QDBusVariant> reply = *call;
        call->deleteLater();
        m_pendingQuery = nullptr;
        // This answer may predate the change that asked for another, so it is dropped unpublished.
        if (m_queryAgain) {
            m_queryAgain = false;
            queryStatusNotifierHost();
            return;
        }
        // An error, such as no watcher running, counts as no host.
        setStatusNotifierHost(!reply.isError() && reply.value().variant().toBool());
    });
}

void TrayHostWatcher::onStatusNotifierHostRegistered()
{
    setStatusNotifierHost(true);
}

void TrayHostWatcher::setStatusNotifierHost(bool available)
{
    // The flag starts false, so a first answer of false emits nothing.
    if (available == m_statusNotifierHost) {
        return;
    }
    m_statusNotifierHost = available;
    trayHostWatcherLog.info("Status-notifier host %{public}s", available ? "available" : "gone");
    Q_EMIT statusNotifierHostChanged(available);
}

void TrayHostWatcher::watchX11(const QByteArray& display)
{
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(display.constData(), &screenNumber);
    // xcb_connect reports failure through a connection in an error state, which still has to be
    // released with xcb_disconnect.
    if (!c || xcb_connection_has_error(c)) {
        trayHostWatcherLog.info("Cannot watch the X11 tray: no connection to %{public}s",
                                QString::fromLocal8Bit(display));
        if (c) {
            xcb_disconnect(c);
        }
        return;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    // For ":0.1" the screen number is 1: one step reaches the second screen. On a server with a
    // single screen, that step brings rem to 0 and the watch is given up.
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i) {
        xcb_screen_next(&screens);
    }
    if (screens.rem == 0) {
        xcb_disconnect(c);
        return;
    }
    // Set only after the checks pass, so a null m_x11 means that no X11 tray is watched.
    m_x11 = c;
    m_traySelection = internAtom(c, "_NET_SYSTEM_TRAY_S" + QByteArray::number(screenNumber));
    m_managerAtom = internAtom(c, "MANAGER");
    // A new selection owner announces itself with a MANAGER message to the root window's
    // structure listeners (the manager-selection convention).
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, screens.data->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);
    m_x11Notifier = new QSocketNotifier(xcb_get_file_descriptor(c), QSocketNotifier::Read, this);
    connect(m_x11Notifier, &QSocketNotifier::activated, this, &TrayHostWatcher::readX11Events);
    // Replies read above may have queued events the notifier will not report.
    readX11Events();
}

// Blocks for the owner's reply. The event read is queued, not called directly, so x11TrayAppeared
// is not emitted inside the caller's own check.
bool TrayHostWatcher::hasX11Tray()
{
    if (!m_x11 || m_traySelection == XCB_ATOM_NONE || xcb_connection_has_error(m_x11)) {
        return false;
    }
    const XcbReply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(m_x11, xcb_get_selection_owner(m_x11, m_traySelection), nullptr));
    // Waiting for the reply may have queued events the notifier will not report.
    QMetaObject::invokeMethod(this, &TrayHostWatcher::readX11Events, Qt::QueuedConnection);
    return owner && owner->owner != XCB_WINDOW_NONE;
}

void TrayHostWatcher::readX11Events()
{
    // A slot on x11TrayAppeared may delete this object, so the loop checks before touching members
    // again.
    const QPointer<TrayHostWatcher> alive(this);
    while (xcb_generic_event_t* raw = xcb_poll_for_event(m_x11)) {
        const XcbReply<xcb_generic_event_t> event(raw);
        // The server sets the top bit on events made by SendEvent, as MANAGER messages are: 161 &
        // 0x7f gives 33, XCB_CLIENT_MESSAGE.
        if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) {
            continue;
        }
        const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event.get());
        // Other manager selections announce themselves with MANAGER too; the second data word
        // names the selection taken.
        if (message->type == m_managerAtom && message->format == 32 &&
            message->data.data32[1] == m_traySelection) {
            trayHostWatcherLog.info("An X11 tray took the tray selection");
            Q_EMIT x11TrayAppeared();
            if (!alive) {
                return;
            }
        }
    }
    if (xcb_connection_has_error(m_x11)) {
        // The X server went away: nothing more will come, and the socket must not spin.
        m_x11Notifier->setEnabled(false);
        trayHostWatcherLog.info("The X11 tray watch lost its connection");
    }
}

} // namespace marbletray
