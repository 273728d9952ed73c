#include "platform/desktop/Session.h"

#include "platform/Log.h"

#include <QDBusConnection>
#include <QDBusError>

namespace marbletray {
namespace {

const Log sessionLog("Session");

const QString loginService = QStringLiteral("org.freedesktop.login1");
const QString loginPath = QStringLiteral("/org/freedesktop/login1");
const QString loginManager = QStringLiteral("org.freedesktop.login1.Manager");
const QString screenSaverPath = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString screenSaverInterface = QStringLiteral("org.freedesktop.ScreenSaver");

} // namespace

Session& Session::instance()
{
    static Session session;
    return session;
}

Session::Session()
{
    QDBusConnection sessionBus = QDBusConnection::sessionBus();
    // Any sender: the screen saver service may start after us, or be replaced.
    if (sessionBus.isConnected() &&
        !sessionBus.connect(QString(), screenSaverPath, screenSaverInterface, QStringLiteral("ActiveChanged"),
                            this, SLOT(onScreenSaverActiveChanged(bool))))
        sessionLog.info("Cannot listen to the screen saver: %{public}s", sessionBus.lastError().message());

    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        // Containers and CI have no system bus: there is nothing to listen to.
        sessionLog.info("No system bus: sleep and wake are not reported");
        return;
    }
    // A D-Bus signal can only be connected by its signature; this adds a match rule and
    // makes no call, so it does not block on logind.
    m_connected = bus.connect(loginService, loginPath, loginManager, QStringLiteral("PrepareForSleep"), this,
                              SLOT(onPrepareForSleep(bool))) &&
                  bus.connect(loginService, loginPath, loginManager, QStringLiteral("PrepareForShutdown"),
                              this, SLOT(onPrepareForShutdown(bool)));
    if (!m_connected)
        sessionLog.info("Cannot listen to logind: %{public}s", bus.lastError().message());
}

void Session::onPrepareForSleep(bool start)
{
    if (start) {
        Q_EMIT willSleep();
        setScreensState(m_screenSaverActive, true);
    } else {
        Q_EMIT didWake();
        setScreensState(m_screenSaverActive, false);
    }
}

void Session::onScreenSaverActiveChanged(bool active)
{
    setScreensState(active, m_systemAsleep);
}

void Session::setScreensState(bool screenSaverActive, bool systemAsleep)
{
    const bool wasAsleep = screensAsleep();
    m_screenSaverActive = screenSaverActive;
    m_systemAsleep = systemAsleep;
    if (!wasAsleep && screensAsleep())
        Q_EMIT screensDidSleep();
    else if (wasAsleep && !screensAsleep())
        Q_EMIT screensDidWake();
}

void Session::onPrepareForShutdown(bool start)
{
    // False comes only when a planned shutdown is cancelled: nothing to undo here.
    if (start)
        Q_EMIT willPowerOff();
}

} // namespace marbletray
