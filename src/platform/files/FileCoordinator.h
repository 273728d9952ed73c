#pragma once

#include "platform/Dispatch.h"
#include "platform/files/FileStamp.h"
#include "platform/files/WriteRecords.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <optional>
#include <utility>

namespace marbletray {

/// Whole-file access to a file that other processes (and other machines, through a
/// file-sync tool) replace: a read returns the bytes together with the stamp of exactly
/// those bytes, and a write replaces the file atomically, under a lock shared by the
/// processes of this machine, only when the file still has the stamp the caller read.
/// Only a regular file is read or replaced: a symbolic link, a folder, a FIFO or a device
/// in its place is refused, never followed, opened for reading or written through.
///
/// The blocking calls may run on any thread but belong on the one serial worker
/// (`worker()`, `run`), so that this process's reads and writes keep their order.
class FileCoordinator final
{
public:
    /// Larger files are refused on both sides: a peer must be able to read what we write.
    static constexpr qint64 maxFileSize = 64LL * 1024 * 1024;
    /// How long a write waits for another process of this machine to finish its write.
    /// Past it the write is `Busy` and its caller tries again later: the one IO worker is
    /// never held up, so reads and merges go on meanwhile.
    static constexpr int lockWaitMs = 250;

    struct ReadResult
    {
        QByteArray bytes;
        FileStamp stamp; ///< of exactly `bytes`; of the entry found when it is no regular file
        QString error;   ///< empty on success; names the path
        /// Refused: larger than the bytes asked for; `stamp` is the file's, none of it read.
        bool tooLarge = false;
        bool ok() const { return error.isEmpty(); }
        /// Refused: something other than a regular file is in the file's place.
        bool notRegular() const { return !ok() && stamp.exists && stamp.kind != FileStamp::Kind::Regular; }
    };

    enum class WriteOutcome
    {
        Written,    ///< the file holds the data; `stamp` is the new version's
        Conflict,   ///< the file changed since the caller read it; nothing written
        Busy,       ///< another process of this machine is writing; nothing written, try later
        NotRegular, ///< something other than a regular file is in its place; nothing written
        Failed,     ///< nothing written (or the write was rolled back); see `error`
    };

    struct WriteResult
    {
        WriteOutcome outcome = WriteOutcome::Failed;
        FileStamp stamp; ///< the new version (Written) or the entry found (Conflict, NotRegular)
        QString error;
        /// The versions of the file kept aside in its folder (`WriteRecords`), as found once
        /// the write had the lock; none when it went no further.
        std::optional<QStringList> keptAside;
        /// The copies of the file left for good at our temporary names there
        /// (`WriteRecords::Settled::oldLeftovers`), found at the same time.
        std::optional<QStringList> oldLeftovers;
        /// Failed: the file is another user's in a sticky folder, where only its owner may replace
        /// it (`FileWriter::Result::anothersFile`); its path.
        QString anothersFile;
    };

    /// Reads the whole file. When the file was replaced or rewritten while it was read,
    /// reads it again, a few times at most; the bytes returned always belong to the stamp
    /// returned with them. Anything but a regular file is refused without blocking (a FIFO
    /// or a device is never opened for reading, a symbolic link never followed). A file of
    /// more than `maxBytes` bytes is refused at once (`tooLarge`).
    static ReadResult read(const QString& path, qint64 maxBytes = maxFileSize);

    /// Replaces the file with `data` when its current stamp equals `expected` (an absent
    /// `exists` stamp: only when there is no file); without `expected`, unconditionally.
    /// The compare and the replace run under a lock on a file in the runtime folder, named
    /// by the SHA-256 of the canonical folder path; the kernel releases it with its holder,
    /// so a killed writer never leaves a lock behind. The data goes to a temporary file beside
    /// the target (`OwnTemporaryFile`), which then takes its name: the directory entry is
    /// replaced, never what a link in its place points to. A file sync tool takes no lock, so
    /// the compare is made again as the name is taken: the new version exchanges places with
    /// the file there, and when that is not the version `expected` it is put back at once,
    /// untouched, and the write is a `Conflict` (or `NotRegular`). A file that arrives where
    /// none was expected is never replaced either. On a file system without the exchange,
    /// the new version is renamed over the file, right after the compare. A new file is for
    /// the user alone (0600); a replaced one keeps its permissions, but in a folder others may
    /// write only when it is the version `keepsModeOf` (none: no version does), since anyone
    /// may move any file of the user's onto the name there. The file's folder is never
    /// created. The temporary file is recorded beside the lock as it is made, and what
    /// killed writes left at their temporary names is settled before the compare, and what
    /// this one left (a version displaced while yet another took the name) right after
    /// (`WriteRecords`): a version that arrived is never removed.
    static WriteResult write(const QString& path, const QByteArray& data,
                             const std::optional<FileStamp>& expected,
                             const std::optional<FileStamp>& keepsModeOf = std::nullopt);

    /// Settles, under the lock of the writes into the folder of `path`, what this machine's
    /// writes there left when they were killed (`WriteRecords::settle`, its versions kept
    /// aside listed for the name of `path`); none when another process of this machine is
    /// writing there (that write settles it) or the lock cannot be had. At each start.
    static std::optional<WriteRecords::Settled> settle(const QString& path);

    /// Reads, under the lock of the writes into the folder of `path`, a version of that file
    /// this machine kept aside there (`keptPath`, `WriteRecords::readKept`), up to `maxBytes`;
    /// not ours, with `error` set, when the lock cannot be had.
    static WriteRecords::KeptRead readKept(const QString& path, const QString& keptPath, qint64 maxBytes);
    /// Moves, under the same lock, that version, still the one `read`, into `toFolder`
    /// (`WriteRecords::moveKept`). Empty on success, with its new path in `movedTo`.
    static QString moveKept(const QString& path, const QString& keptPath, const FileStamp& read,
                            const QString& toFolder, QString* movedTo);

    /// The lock file guarding writes into `folder` (which must exist); empty when there is
    /// no private folder to hold it (`RuntimeFolder`), and then every write fails saying so.
    static QString lockFilePath(const QString& folder);
    /// The process's one serial IO worker.
    static QThreadPool& worker();

    /// Runs `work` on the serial worker, then `done(result)` on the main thread unless
    /// `context` is gone by then. Calls run in the order they were made, and their results
    /// come back in that order.
    template <typename Work, typename Done> static void run(QObject* context, Work work, Done done)
    {
        Dispatch::onPool(worker(), context, std::move(work), std::move(done));
    }
};

} // namespace marbletray
