#pragma once

#include <QString>
#include <QStringList>

namespace marbletray {

/// Tells the user, in a window rather than only on the terminal and in the log, why the
/// program cannot start: started from a menu or at login, nobody reads its standard error.
class StartFailureAlert final
{
public:
    /// No private folder could be had for the instance socket and the sync lock; `reason`
    /// says what was tried. Returns once the user closed the alert.
    static void noPrivateFolder(const QString& reason);
    /// The lock file that keeps one instance running could not be opened or locked;
    /// `reason` says what failed.
    static void lockFileUnusable(const QString& reason);
    /// Files were named relative to the folder the program was started in, which cannot be
    /// found: `names` say no file to open, and nothing was handed on.
    static void relativeFileNames(const QStringList& names);
};

} // namespace marbletray
