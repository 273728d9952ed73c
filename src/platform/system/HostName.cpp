/*
 * Keeps one process-wide record of the machine's name, filled by an asynchronous D-Bus call and
 * read without blocking. Until the reply arrives, or if it fails or is blank, displayName falls
 * back to the network host name, so its result can change between calls.
 */
#include "platform/system/HostName.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QSysInfo>

namespace marbletray::HostName {
namespace {

struct State
{
    bool started = false;
    QString prettyName;
    std::optional<QString> testName;
};

State& state()
{
    static State s;
    return s;
}

} // namespace

void prefetch()
{
    State& s = state();
    // Without an application object nothing is marked as started, so a later call can still do the
    // read. Once marked, even a missing bus is not tried again.
    if (s.started || !QCoreApplication::instance()) {
        return;
    }
    s.started = true;
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.hostname1"), QStringLiteral("/org/freedesktop/hostname1"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    call << QStringLiteral("org.freedesktop.hostname1") << QStringLiteral("PrettyHostname");
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), QCoreApplication::instance());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [watcher] {
        const QDBusPendingReply<QDBusVariant> reply = *watcher;
        if (!reply.isError()) {
            // Trimming turns a name of spaces into an empty one, which displayName passes over.
            state().prettyName = reply.value().variant().toString().trimmed();
        }
        watcher->deleteLater();
    });
}

QString displayName()
{
    const State& s = state();
    if (s.testName) {
        return *s.testName;
    }
    if (!s.prettyName.isEmpty()) {
        return s.prettyName;
    }
    return QSysInfo::machineHostName();
}

void setForTesting(std::optional<QString> name)
{
    state().testName = std::move(name);
}

} // namespace marbletray::HostName
