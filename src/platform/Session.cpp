#include "platform/Session.h"

#include "platform/Log.h"

#include <QDBusConnection>
#include <QDBusError>

namespace marbletray {
namespace {

const Log log("Session");

const QString loginService = QStringLiteral("org.freedesktop.login1");
const QString loginPath = QStringLiteral("/org/freedesktop/login1");
const QString loginManager = QStringLiteral("org.freedesktop.login1.Manager");

} // namespace

Session& Session::instance()
{
    static Session session;
    return session;
}

Session::Session()
{
    connectScreenSaver();
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        // Containers and CI have no system bus: there is nothing to listen to.
        log.info("No system bus: sleep and wake are not reported");
        return;
    }
    // A D-Bus signal can only be connected by its signature; this adds a match rule and
    // makes no call, so it does not block on logind.
    m_connected = bus.connect(loginService, loginPath, loginManager, QStringLiteral("PrepareForSleep"), this,
                              SLOT(onPrepareForSleep(bool))) &&
                  bus.connect(loginService, loginPath, loginManager, QStringLiteral("PrepareForShutdown"),
                              this, SLOT(onPrepareForShutdown(bool)));
    if (!m_connected)
        log.info("Cannot listen to logind: %{public}s", bus.lastError().message());
}

void Session::onPrepareForSleep(bool start)
{
    if (start)
        Q_EMIT willSleep();
    else
        Q_EMIT didWake();
}

void Session::onPrepareForShutdown(bool start)
{
    // False comes only when a planned shutdown is cancelled: nothing to undo here.
    if (start)
        Q_EMIT willPowerOff();
}

} // namespace marbletray

namespace marbletray {

void Session::connectScreenSaver()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // Only a match rule, no call: nothing waits for the screen saver.
    const bool connected =
        bus.connect(QString(), QStringLiteral("/org/freedesktop/ScreenSaver"),
                    QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("ActiveChanged"), this,
                    SLOT(onScreenSaverActiveChanged(bool)));
    if (!connected)
        log.info("Cannot listen to the screen saver: %{public}s", bus.lastError().message());
}

void Session::onScreenSaverActiveChanged(bool active)
{
    if (active)
        Q_EMIT screensDidSleep();
    else
        Q_EMIT screensDidWake();
}

} // namespace marbletray
