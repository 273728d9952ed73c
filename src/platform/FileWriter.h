#pragma once

#include "platform/OwnTemporaryFile.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace marbletray {

/// Every file the program writes goes through here: the data goes whole to a new temporary
/// file beside the target (`OwnTemporaryFile`: made afresh, never through a link, for the
/// user alone), is flushed to the disk, the file gets its permissions (`Access`), and it is
/// then renamed over the target. By default
/// the target is the name itself and the rename replaces the directory entry: a symbolic
/// link at the name is replaced, never followed, so nothing is ever written outside the
/// folder nor over what a link points to. A file the user named in a chooser follows its
/// links instead (`Links::FollowToRegularFile`). The folder is opened once and held: the
/// temporary file is made, and renamed, in that very folder, whatever is put on the path
/// meanwhile. A failed write leaves the old file, or none, as it was. The folder is never
/// created.
class FileWriter final
{
public:
    /// The permissions the written file gets. A file replaced passes its own on only when it
    /// is a regular file of this user's, as found at the name before the write (in a folder
    /// someone else may write, with no other name either, and accepted by
    /// `Options::keepsModeOf`); over anyone else's file, a link or nothing, the written file
    /// gets what a new one gets.
    enum class Access
    {
        Private,       ///< 0600, whatever the file it replaces allowed: the user's data
        KeepOrPrivate, ///< those of the user's own file it replaces, else 0600
        KeepOrUsual,   ///< those of the user's own file it replaces, else 0666 less the umask:
                       ///< a file the user saves where they chose
    };

    /// What happens when something already has the name.
    enum class Existing
    {
        Replace, ///< it is replaced (a link itself, never its target)
        Keep,    ///< it is kept and nothing is written: a failure with `exists` set
    };

    /// What a symbolic link at the name stands for.
    enum class Links
    {
        /// The link is replaced like any entry: the program's own files, whose names nobody
        /// else is meant to point elsewhere.
        Replace,
        /// A file the user named: the link, or chain of links, is followed to the file it
        /// names, which is replaced in its own folder while the links stay. That file must be
        /// a regular file, or none yet in an existing folder; a folder, FIFO, device or
        /// socket at the end (or at the name itself) is refused without being opened, and so
        /// is a chain that loops or is longer than the system's own limit. The path is walked
        /// name by name, each link's text read from the folder that holds it and ".." taken
        /// from the folder actually reached. A link whose folder someone else may write (a
        /// folder of another owner, or one its group or everyone may write, sticky or not)
        /// is followed only when it is this user's own or root's: another user's link there,
        /// at the name, as a folder on the way or anywhere in a chain, is refused and nothing
        /// is written or made, and so is a link there with a second name (a hard link, which
        /// anyone who may write there can make of the user's own link where the system allows
        /// it). Links in folders only this user may write are followed whoever made them.
        /// Links are followed by their bytes: a target named in bytes that are no UTF-8 is
        /// that very file.
        FollowToRegularFile,
    };

    struct Options
    {
        Access access = Access::Private;
        Existing existing = Existing::Replace;
        Links links = Links::Replace;
        /// Called with the written, flushed temporary file's descriptor just before it takes
        /// the name (its inode and times are the new file's): to take its stamp.
        std::function<void(int fd)> beforeRename;
        /// When given, the written file is read back from the disk before it takes the name
        /// and its bytes are given to this: a non-empty answer (what is wrong with them)
        /// fails the write with that reason, and the old file, or none, stays.
        std::function<QString(const QByteArray& readBack)> check;
        /// When given (with `Existing::Replace`), the file takes the name only from the entry
        /// this accepts, so that the caller's look at that entry and the replace are one step:
        /// where the file system can, the file written and the entry at the name exchange
        /// places at once in the folder held (`OwnTemporaryFile::exchange`), and the entry
        /// displaced, held by a descriptor that follows no link (`O_PATH`), is given to this.
        /// An entry it refuses is exchanged back at once and keeps its name, untouched. A name
        /// that nothing holds is offered as -1, and taken when accepted only while it is free.
        /// Refused, the write fails with `refused` set. The entry accepted, the old version,
        /// goes from the temporary name as a rename over it would. Should yet another entry
        /// take the name from the file written while the two are exchanged, that newest one
        /// keeps the name (the write fails, saying where it lies, when it cannot be given it),
        /// and the entry first displaced stays at the temporary name, never removed: it is not
        /// the file made (see `recordMade`). A file system without the
        /// exchange gets the rename, with only the caller's own look before it.
        std::function<bool(int entryFd)> replacesOnly;
        /// When given, called with the temporary file's name (in the folder reached) and which
        /// file it is as soon as it is made, before anything is written to it: a caller that
        /// records them can tell after a killed write the file made from anything else that
        /// came to lie at that name (the entry an exchange displaced). A non-empty answer (why
        /// they could not be recorded) fails the write, and the temporary file goes.
        std::function<QString(const QByteArray& temporaryName, const OwnTemporaryFile::Identity& made)>
            recordMade;
        /// When given, in a folder someone else may write, the user's own file at the name passes
        /// its permissions on only when this accepts it (held by a descriptor that follows no
        /// link, `O_PATH`): anyone who may write there can move any file of the user's onto the
        /// name. Elsewhere it is not asked.
        std::function<bool(int entryFd)> keepsModeOf;
    };

    /// Who else may write a folder that holds a link that is not followed.
    enum class SharedFolder
    {
        Everyone,       ///< everyone may write it, sticky or not
        Group,          ///< the user's own folder, which its group may write
        AnothersFolder, ///< a folder of another user's (or root's) that everyone may not write
    };

    struct Result
    {
        QString error;       ///< empty on success; "Cannot write <path>: <reason>"
        QString reason;      ///< the system's words (and, past a link, where it led), for
                             ///< callers that phrase their own message
        int code = 0;        ///< errno of the failure
        bool exists = false; ///< `Existing::Keep` found the name taken
        /// `Options::replacesOnly` refused the entry at the name, or its absence: what has the
        /// name keeps it, as it was, and nothing was written.
        bool refused = false;
        /// Refused: this link, at the name, as a folder on the way or in a chain, was made by
        /// another user in a folder others may write, or has a second name there
        /// (`Links::FollowToRegularFile`), named as it was reached. The user chooses another name or folder;
        /// the callers say so in words of their own.
        QString anothersLink;
        /// The folder that holds `anothersLink`, for the callers to say what it is.
        SharedFolder anothersLinkFolder = SharedFolder::Everyone;
        /// `anothersLink` is the user's own link or root's, refused for its second name: who
        /// gave it that name cannot be told, so it is said as a link with a second name.
        bool anothersLinkHasSecondName = false;
        /// Refused: the entry at the name, named as reached, is another user's in a sticky
        /// folder that is not this user's either, where only its owner may replace it. Nothing
        /// was written; the user chooses another name, or its owner moves it away.
        QString anothersFile;
        bool ok() const { return error.isEmpty(); }
    };

    /// A `Options::check` for a copy kept before its original changes: the file read back
    /// must be `written`, byte for byte.
    static std::function<QString(const QByteArray& readBack)> readsBackAsWritten(const QByteArray& written);

    /// Writes `data` as the file `path`, as described above.
    static Result write(const QString& path, const QByteArray& data, const Options& options);
    static Result write(const QString& path, const QByteArray& data) { return write(path, data, Options{}); }
};

} // namespace marbletray
