#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace marbletray {

/// The program's command line, read before anything else: before a display is needed and
/// before the single-instance check, so that `--help` and `--version` answer anywhere and
/// start nothing. `--popup` and the files named go to the running instance; an unknown
/// option is an error. Qt's own options (`-platform`, `-display`, `-style`…) stay in the
/// arguments for the application object, which takes them out.
class CommandLine final
{
public:
    enum class Action
    {
        Run,     ///< start, or hand `popup` and `files` to the running instance
        Help,    ///< print `usage()` and end
        Version, ///< print `version()` and end
        Error,   ///< say `error` and `tryHelp()`, and end with `usageError`
    };

    struct Parsed
    {
        Action action = Action::Run;
        bool popup = false;
        /// The files named, made absolute against the working folder (`file:` addresses as
        /// paths): the running instance has another working folder. As the file system's
        /// bytes (`NativePath`): a name need not be UTF-8.
        QList<QByteArray> files;
        /// The files named relative to a working folder that could not be had (removed since
        /// the start's shell entered it), as given: they name no file, here or in the running
        /// instance.
        QList<QByteArray> relativeFiles;
        /// The value of Qt's `-platform` option; empty when not given.
        QString platform;
        /// What is wrong with the command line, in one line (`Action::Error`).
        QString error;
    };

    /// Exit status of a command line that is not understood.
    static constexpr int usageError = 2;

    /// Reads `arguments` (without the program's name) as the system handed them over, bytes
    /// that need not be UTF-8, and keeps the files' bytes; `workingDirectory` is such bytes
    /// too (`NativePath::workingFolder`), empty when it could not be had. `--` ends the
    /// options: what follows are files, whatever they look like.
    static Parsed parse(const QList<QByteArray>& arguments, const QByteArray& workingDirectory);

    /// What `--help` prints.
    static QString usage();
    /// What `--version` prints: the program's name and version, one line.
    static QString version();
    /// The line after an error that points at `--help`.
    static QString tryHelp();
};

} // namespace marbletray
