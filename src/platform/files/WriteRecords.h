#pragma once

#include "platform/OwnTemporaryFile.h"
#include "platform/files/FileStamp.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace marbletray {

/// What this machine's writes into a folder that others write too (the sync folder) leave at
/// their temporary names when they are killed, told apart from anything else that may lie
/// there. Before it writes a byte, each write records, in a private folder of this machine,
/// its temporary file (the name, and which file it made) and the version it is to replace;
/// the record goes once the write is over. A killed write leaves its record, and what lies
/// at its temporary name is then one of three: the file it made (a leftover of ours,
/// removed), the version it replaced (let go, as the replace would have), or a version a sync
/// tool brought in that the write's exchange displaced. The file made is ours only by what its
/// record says of it: a file that merely got its inode number since, at the temporary name or
/// at the target's, is not, and is never removed. A version displaced is never removed: it gets
/// its name back, or, when yet another version has the name by then, it is kept aside under
/// a name of its own (`keptAsideName`) and, when it is a regular file of the user's, recorded
/// as kept (by its inode number, birth time, size, time and digest): only what such a record
/// names, as it was kept, is ever taken for a version this machine kept. Files at our
/// temporary names that no record names (another machine's, which a sync tool copied here),
/// and entries at the names of kept versions that no record names, are left as they are.
///
/// Settling belongs under the lock of the folder's writes (`FileCoordinator`), where no write
/// of this machine is under way.
class WriteRecords final
{
public:
    /// What settling found and did.
    struct Settled
    {
        QStringList removed; ///< names: files our killed writes made, or had replaced, removed
        QStringList putBack; ///< temporary names whose version got its own name back
        /// Paths: the versions of the target this machine kept aside in the folder, as they were
        /// kept (regular files of the user's, recorded when kept aside).
        QStringList keptAside;
        /// Names: files at our temporary names that no record names, left: another machine's,
        /// or one of this machine's whose record went with a restart of the computer.
        QStringList notOurs;
        /// Paths: of those, the regular files of the user's that have not changed for
        /// `Timings::syncLeftoverOldMs`: copies of the target that no write is making any more.
        QStringList oldLeftovers;
        /// Names: entries at the names of kept versions of the target that no record of this
        /// machine's names (whoever made them, whatever they are), left as they are.
        QStringList keptAsideNotOurs;
    };

    /// What a write puts in the file it makes: its size and SHA-256.
    struct Content
    {
        qint64 size = 0;
        QByteArray sha256;
        static Content of(const QByteArray& data);
    };

    /// Records in the private folder `records` that a write into `folder` made the temporary
    /// file `temporaryName` there (the file `made`, as it is just made) to hold `written` and
    /// replace `expected` (none: whatever has the name). The file made is known by more than
    /// its inode number, which the file system gives to a new file once it is gone: by its
    /// birth time where the file system keeps one, and by what it holds. Empty on success,
    /// else why not.
    static QString record(const QString& records, const QString& folder, const QByteArray& temporaryName,
                          const OwnTemporaryFile::Identity& made, const Content& written,
                          const std::optional<FileStamp>& expected);

    /// Settles what the writes recorded in `records` left in `folder`, as said above, and
    /// drops the records of those that left nothing there any more. A record of another
    /// folder at that path (a share not mounted yet) is kept for its own folder. Each removal,
    /// return and keeping aside is logged by name. Also lists the versions of `targetName`
    /// this machine kept aside in the folder that are still as they were kept, and drops the
    /// records of those that are not.
    static Settled settle(const QString& records, const QString& folder, const QString& targetName);

    /// A version this machine kept aside, read for its merge.
    struct KeptRead
    {
        /// It is still the version kept, as its record has it; otherwise nothing was read and
        /// it is none of this machine's versions any more.
        bool ours = false;
        bool tooLarge = false; ///< larger than the bytes asked for: not read
        QByteArray bytes;
        FileStamp stamp; ///< of exactly `bytes`; of the file when it is too large
        QString error;   ///< why it could not be read
    };

    /// Reads the version kept aside as `keptName` in `folder` only while it is one this machine
    /// kept (`records`), as it was kept: its bytes, up to `maxBytes`, must be those it held
    /// then. A FIFO or a link at the name is never opened nor followed.
    static KeptRead readKept(const QString& records, const QString& folder, const QString& keptName,
                             qint64 maxBytes);
    /// Moves the version kept aside as `keptName` in `folder`, only while it is still the one
    /// this machine kept and the very file `read`, into the folder `toFolder` (made private
    /// when missing) under its own name or, when that is taken, a numbered one, and forgets
    /// it. Across file systems it is copied, the copy read back, and only then removed. Empty
    /// on success, with the new path in `movedTo`; otherwise why not, and nothing moved.
    static QString moveKept(const QString& records, const QString& folder, const QString& keptName,
                            const FileStamp& read, const QString& toFolder, QString* movedTo);

    /// The name under which a version of `targetName` is kept aside at `at`: the target's
    /// stem, "-kept-", the date and time and, from the second on, a number, then its
    /// extension ("marbletray-sync-kept-20261217-184308.mtexport"). No temporary name of ours,
    /// nor one a sync tool ignores: it travels, and can be imported.
    static QString keptAsideName(const QString& targetName, const QDateTime& at, int variant = 1);
    /// Whether `name` is such a name for `targetName`.
    static bool isKeptAsideOf(const QString& name, const QString& targetName);
};

} // namespace marbletray
