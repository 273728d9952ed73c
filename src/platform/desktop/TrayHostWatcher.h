#pragma once

#include <QByteArray>
#include <QObject>

class QDBusPendingCallWatcher;
class QSocketNotifier;

struct xcb_connection_t;

namespace marbletray {

/// Learns from the desktop whether a tray host is there, from the events it already gives:
/// the status-notifier watcher's name and its host registrations on the session bus, and
/// the MANAGER announcement of a new owner of the X11 tray selection. Nothing polls and no
/// timer runs, so an application waiting for a tray sleeps until one of these arrives.
class TrayHostWatcher final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TrayHostWatcher)

public:
    /// Watches the session bus and, when `x11Display` is not empty, that X display
    /// (":0"), on a connection of its own.
    explicit TrayHostWatcher(const QByteArray& x11Display, QObject* parent = nullptr);
    ~TrayHostWatcher() override;

    /// Whether the status-notifier watcher runs and reports a registered host, as last
    /// heard (the first answer arrives asynchronously after construction).
    bool hasStatusNotifierHost() const { return m_statusNotifierHost; }
    /// Whether the X11 tray selection has an owner now (asks the X server).
    bool hasX11Tray();
    bool hasHost() { return hasStatusNotifierHost() || hasX11Tray(); }

Q_SIGNALS:
    /// The status-notifier host came or went.
    void statusNotifierHostChanged(bool available);
    /// A program took the X11 tray selection (a tray started, or replaced another).
    void x11TrayAppeared();

private Q_SLOTS:
    void queryStatusNotifierHost();
    void onStatusNotifierHostRegistered();

private:
    void setStatusNotifierHost(bool available);
    void watchX11(const QByteArray& display);
    void readX11Events();

    bool m_statusNotifierHost = false;
    QDBusPendingCallWatcher* m_pendingQuery = nullptr;
    bool m_queryAgain = false;

    xcb_connection_t* m_x11 = nullptr;
    QSocketNotifier* m_x11Notifier = nullptr;
    quint32 m_traySelection = 0;
    quint32 m_managerAtom = 0;
};

} // namespace marbletray
