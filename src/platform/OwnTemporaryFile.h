#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

#include <sys/types.h>

namespace marbletray {

/// The temporary files our atomic replaces write beside the file they replace. Their name
/// is one no person or tool would choose — a dot, the file's name, ".marbletray-temp-" and
/// twelve hex digits — so that clearing up after a killed write can never take a file of
/// the user's ("defaults.json.backup", a link, a copy a sync tool made).
class OwnTemporaryFile final
{
public:
    /// Whether `fileName` is the name of one of our temporary files of `targetName`.
    static bool isOurs(const QString& fileName, const QString& targetName);

    /// Creates a new, empty temporary file beside `targetPath`, never through a link, for the
    /// user alone (0600, whatever the umask): anyone watching the folder may open it as it is
    /// made, so it is never wider than the narrowest mode the file it becomes may get, which its
    /// writer gives it once the data is written. Returns the descriptor, open for writing and
    /// for reading back, and sets `temporaryPath`; -1 (errno set) when none could be made.
    static int create(const QString& targetPath, QString* temporaryPath);
    /// The same for a path as the file system's bytes (`NativePath`), which need not be UTF-8.
    static int create(const QByteArray& targetPath, QByteArray* temporaryPath);
    /// The same beside the name `targetName` of the folder held by the descriptor `folder` (an
    /// O_PATH one will do), whatever its path leads to meanwhile; sets `temporaryName` to the
    /// name made in it.
    static int create(int folder, const QByteArray& targetName, QByteArray* temporaryName);

    /// Writes all of `data` to `fd`; false (errno set) on failure.
    static bool writeAll(int fd, const QByteArray& data);

    /// What the temporary file written through `fd` (made by `create`) and flushed holds on
    /// the disk: its pages are dropped from the cache and it is read again through `fd`
    /// itself, never by its name, which another process that may write the folder could have
    /// given to anything meanwhile. At most `writtenSize` bytes and one more are read: a file
    /// that grew reads as longer than written. None (errno set) when it cannot be read.
    static std::optional<QByteArray> readBack(int fd, qint64 writtenSize);

    /// Which file a descriptor or an entry is.
    struct Identity
    {
        dev_t device = 0;
        ino_t inode = 0;
        bool operator==(const Identity&) const = default;
    };
    /// The file `fd` holds; none (errno set) when it cannot be told.
    static std::optional<Identity> identityOf(int fd);
    /// Whether the entry `path` itself (a link at it is not followed) is the file `identity`:
    /// a temporary file takes its target's name only while its own name still holds it.
    static bool isAt(const Identity& identity, const QByteArray& path);
    static bool isAt(const Identity& identity, const QString& path);
    /// The same for the entry `name` of the folder held by the descriptor `folder`.
    static bool isAt(const Identity& identity, int folder, const QByteArray& name);
    /// Removes `path` only while it is the file `identity`: whatever another process put at
    /// the temporary name is not ours to remove.
    static void removeIfAt(const Identity& identity, const QByteArray& path);
    static void removeIfAt(const Identity& identity, const QString& path);
    static void removeIfAt(const Identity& identity, int folder, const QByteArray& name);

    /// Gives the temporary file `temporaryName` the name `targetName`, both in the folder held
    /// by the descriptor `folder`, and the entry that had that name the temporary name, in one
    /// step (`RENAME_EXCHANGE`), whatever either entry is: the entry displaced can still be
    /// looked at, and put back by a second exchange. 0, or the errno: ENOENT when either name
    /// is free; `lacksRenameFlag` where the file system has no such step.
    static int exchange(int folder, const QByteArray& temporaryName, const QByteArray& targetName);
    /// Whether `code`, of `exchange` or of a rename that keeps what has the name
    /// (`RENAME_NOREPLACE`), says that the file system has no such rename.
    static bool lacksRenameFlag(int code);
    /// Gives the entry `from` of the folder held by the descriptor `folder` the name `to` there
    /// only while nothing has that name. A file system that cannot rename without replacing
    /// gets a second link instead, which never replaces either, and `from` goes. 0, or the
    /// errno: EEXIST when the name is taken.
    static int renameKeeping(int folder, const QByteArray& from, const QByteArray& to);

    /// The moments of a write at which tests may change what lies at the temporary name.
    enum class Moment
    {
        Written, ///< written and flushed, before it is read back
        Checked, ///< read back and found right, before it takes the name
        /// exchanged with the entry at the name, before the entry displaced is looked at
        Exchanged,
        /// the entry displaced refused and exchanged back, before the write looks at what came
        /// back to the temporary name
        SwappedBack,
    };
    /// Runs what `OwnTemporaryFileTesting::setHook` set, if anything; the writers call it at
    /// each moment with the temporary file's path.
    static void reached(Moment moment, const QByteArray& temporaryPath);

    /// Removes from `folder` what writes of `targetName` killed before their rename left:
    /// regular files of this user with a single link that carry our name and have not
    /// changed for `maxAgeMs` (neither written nor made: a write of another thread may be
    /// under way). Links, folders, files with other names or other links are never touched.
    /// Each removal is logged by name; returns the names removed. Only for folders that
    /// nothing but this machine's writes writes into (the settings, the backups): in a
    /// folder a sync tool also writes, a file at our name may be another machine's or a
    /// version an exchange displaced, and only `WriteRecords` tells.
    static QStringList removeLeftovers(const QString& folder, const QString& targetName, qint64 maxAgeMs);
    /// The same for the writes of every target name that `isTarget` accepts.
    static QStringList removeLeftovers(const QString& folder,
                                       const std::function<bool(const QString&)>& isTarget, qint64 maxAgeMs);
    /// The name of the file whose temporary file `fileName` is; none when it is no temporary
    /// file of ours.
    static std::optional<QString> targetOf(const QString& fileName);
};

} // namespace marbletray
