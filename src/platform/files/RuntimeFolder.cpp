#include "platform/files/RuntimeFolder.h"

#include "platform/Log.h"
#include "platform/files/PrivateFolder.h"

#include <QDir>
#include <QStandardPaths>

#include <mutex>

#include <unistd.h>

namespace marbletray {
namespace {

const Log runtimeFolderLog("Lifecycle");

/// Logs each distinct message once: the folder is asked for on every sync write.
void reportOnce(const QString& message)
{
    static std::mutex mutex;
    static QStringList reported;
    const std::lock_guard<std::mutex> guard(mutex);
    if (reported.contains(message))
        return;
    reported << message;
    runtimeFolderLog.error("%{public}s", message);
}

/// `$XDG_CACHE_HOME` (else `~/.cache`), only when it is an absolute path: a relative one
/// would name a folder wherever the program happens to run.
QString cacheHome()
{
    QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    if (cache.isEmpty() || !QDir::isAbsolutePath(cache)) {
        const QString home = QDir::homePath();
        if (home.isEmpty() || !QDir::isAbsolutePath(home) || QDir::cleanPath(home) == QStringLiteral("/"))
            return {};
        cache = home + QStringLiteral("/.cache");
    }
    return QDir::cleanPath(cache);
}

} // namespace

QString RuntimeFolder::path(QString* why)
{
    QStringList refused;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty()) {
        if (PrivateFolder::isPrivate(runtime))
            return runtime;
        const QString reason =
            QStringLiteral("the runtime folder %1 is not private to this user").arg(runtime);
        reportOnce(reason + QStringLiteral(": not used"));
        refused << reason;
    } else {
        refused << QStringLiteral("XDG_RUNTIME_DIR is not set");
    }

    QString error;
    const QString tempPath = QDir::cleanPath(QDir::tempPath());
    if (!QDir::isAbsolutePath(tempPath) || tempPath == QStringLiteral("/")) {
        // Never a folder at the root of the file system.
        refused << QStringLiteral("the temporary folder %1 is not one to use").arg(tempPath);
    } else {
        const QString temporary = tempPath + QStringLiteral("/marbletray-%1").arg(::getuid());
        if (PrivateFolder::ensure(temporary, PrivateFolder::Links::Refuse, &error))
            return temporary;
        refused << error;
    }

    // Someone else made the folder in the temporary directory first (or it cannot be
    // made there): one in the user's own cache folder nobody else can take.
    const QString cache = cacheHome();
    if (cache.isEmpty()) {
        refused << QStringLiteral("there is no cache folder (HOME and XDG_CACHE_HOME are not set)");
    } else {
        const QString own = cache + QStringLiteral("/marbletray/runtime");
        if (PrivateFolder::ensure(own, PrivateFolder::Links::Refuse, &error)) {
            reportOnce(QStringLiteral("No private runtime folder (%1); using %2")
                           .arg(refused.join(QStringLiteral("; ")), own));
            return own;
        }
        refused << error;
    }
    const QString reason = refused.join(QStringLiteral("; "));
    reportOnce(QStringLiteral("No private folder for sockets and locks: %1").arg(reason));
    if (why)
        *why = reason;
    return {};
}

} // namespace marbletray
