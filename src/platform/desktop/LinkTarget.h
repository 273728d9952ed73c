#pragma once

#include <QString>
#include <QUrl>

namespace marbletray {

/// What opening a link would do, decided before anything reaches the desktop: a document or
/// folder opens with its default application, a program runs only once the user agreed, an
/// address goes to the handler of its scheme, and text that names nothing (no scheme, an
/// option-like word, a script) is refused. Nothing here opens anything.
class LinkTarget final
{
public:
    enum class Kind
    {
        Document,  ///< a file opened by the default application of its type
        Folder,    ///< opened by the file manager
        Program,   ///< runs when opened: only after the user's confirmation (`program`)
        Address,   ///< a web or network address, for the handler of its scheme
        LocalFile, ///< a "file:" address: examine it with `ofFile` (off the main thread) first
        Refused,   ///< nothing is opened (`reason`)
    };
    enum class Program
    {
        None,
        Executable,   ///< a file with the execute permission: started itself, no shell
        DesktopEntry, ///< a launcher (".desktop" file): its application is started
        ByHandler,    ///< a program for another loader (Windows executables, Java archives…):
                      ///< its default application runs it
    };

    Kind kind = Kind::Refused;
    Program program = Program::None;
    /// What is opened: the file's URL or the address.
    QUrl url;
    /// The absolute path of a file, folder or program.
    QString path;
    /// Why nothing is opened, for the log.
    QString reason;

    /// Examines the file or folder at `path` (absolute): its type and permissions. Blocks on
    /// the file system: call it off the main thread.
    static LinkTarget ofFile(const QString& path);
    /// Reads the text of a web or network link. No file system access.
    static LinkTarget ofAddress(const QString& text);
    /// The file at `path` is a program by its content type `contentType` and permissions.
    static Program programKind(const QString& path, const QString& contentType, bool executable);
};

} // namespace marbletray
