/*
 * Chooses the folder for sockets and locks: the session's runtime folder if it passes the privacy
 * check, otherwise a per-user folder in the temporary directory, or an empty string if that cannot
 * be ensured.
 */
#include "platform/RuntimeFolder.h"

#include "platform/Log.h"
#include "platform/PrivateFolder.h"

#include <QDir>

#include <unistd.h>

namespace marbletray {
namespace {
const Log runtimeFolderLog("Lifecycle");
} // namespace

QString RuntimeFolder::path()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty()) {
        if (PrivateFolder::isPrivate(runtime))
            return runtime;
        // Static, so repeated calls log the rejected folder once per process.
        static bool reported = false;
        if (!reported) {
            reported = true;
            runtimeFolderLog.error("The runtime folder %{public}s is not private to this user: not used",
                                   runtime);
        }
    }
    // The user id in the name keeps users of a shared temporary directory apart.
    const QString own = QDir(QDir::tempPath()).filePath(QStringLiteral("marbletray-%1").arg(::getuid()));
    QString error;
    if (!PrivateFolder::ensure(own, PrivateFolder::Links::Refuse, &error)) {
        runtimeFolderLog.error("No private folder for sockets and locks: %{public}s", error);
        return {};
    }
    return own;
}

} // namespace marbletray
