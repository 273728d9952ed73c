#pragma once

#include <QObject>

namespace marbletray {

/// Power and session events of the desktop: sleep and wake (logind `PrepareForSleep`) and
/// the coming power-off, restart or logout (logind `PrepareForShutdown(true)`), on the system
/// bus; screens asleep and awake (`org.freedesktop.ScreenSaver.ActiveChanged`, session bus). Where there is
/// no system bus (CI, containers) nothing is reported and nothing fails.
class Session final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Session)

public:
    static Session& instance();

    /// Whether the logind connection was made.
    bool isConnected() const { return m_connected; }

Q_SIGNALS:
    /// The machine is about to sleep.
    void willSleep();
    /// The machine woke from sleep.
    void didWake();
    /// The machine is about to power off or restart.
    void willPowerOff();
    /// The screens went to sleep (the screen saver became active).
    void screensDidSleep();
    /// The screens woke (the screen saver became inactive).
    void screensDidWake();

private Q_SLOTS:
    void onPrepareForSleep(bool start);
    void onPrepareForShutdown(bool start);
    void onScreenSaverActiveChanged(bool active);

private:
    Session();
    void connectScreenSaver();
    bool m_connected = false;
};

} // namespace marbletray
