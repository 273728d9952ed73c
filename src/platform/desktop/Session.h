#pragma once

#include <QObject>

namespace marbletray {

/// Power and session events of the desktop: sleep and wake (logind `PrepareForSleep`) and
/// the coming power-off, restart or logout (logind `PrepareForShutdown(true)`), on the system
/// bus; the screens going dark and coming back (the session bus's
/// `org.freedesktop.ScreenSaver.ActiveChanged`, and system sleep). Where there is no bus
/// (CI, containers) nothing is reported and nothing fails.
class Session final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Session)

public:
    static Session& instance();

    /// Whether the logind connection was made.
    bool isConnected() const { return m_connected; }
    /// Whether the screens are dark: the screen saver is active or the machine sleeps.
    bool screensAsleep() const { return m_screenSaverActive || m_systemAsleep; }

Q_SIGNALS:
    /// The machine is about to sleep.
    void willSleep();
    /// The machine woke from sleep.
    void didWake();
    /// The machine is about to power off or restart.
    void willPowerOff();
    /// The screens went dark (screen saver, lock, or system sleep).
    void screensDidSleep();
    /// The screens came back.
    void screensDidWake();

private Q_SLOTS:
    void onPrepareForSleep(bool start);
    void onPrepareForShutdown(bool start);
    void onScreenSaverActiveChanged(bool active);

private:
    Session();
    void setScreensState(bool screenSaverActive, bool systemAsleep);

    bool m_connected = false;
    bool m_screenSaverActive = false;
    bool m_systemAsleep = false;
};

} // namespace marbletray
