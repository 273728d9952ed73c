#pragma once

#include "platform/Dispatch.h"
#include "platform/FileStamp.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <optional>
#include <utility>

namespace marbletray {

/// Whole-file access to a file that other processes (and other machines, through a
/// file-sync tool) replace: a read returns the bytes together with the stamp of exactly
/// those bytes, and a write replaces the file atomically, under a lock shared by the
/// processes of this machine, only when the file still has the stamp the caller read.
///
/// The blocking calls may run on any thread but belong on the one serial worker
/// (`worker()`, `run`), so that this process's reads and writes keep their order.
class FileCoordinator final
{
public:
    /// Larger files are refused on both sides: a peer must be able to read what we write.
    static constexpr qint64 maxFileSize = 64LL * 1024 * 1024;
    /// How long a write waits for another process's write.
    static constexpr int lockTimeoutMs = 60000;

    struct ReadResult
    {
        QByteArray bytes;
        FileStamp stamp; ///< of exactly `bytes`
        QString error;   ///< empty on success; names the path
        bool ok() const { return error.isEmpty(); }
    };

    enum class WriteOutcome
    {
        Written,  ///< the file holds the data; `stamp` is the new version's
        Conflict, ///< the file changed since the caller read it; nothing written
        Failed,   ///< nothing written (or the write was rolled back); see `error`
    };

    struct WriteResult
    {
        WriteOutcome outcome = WriteOutcome::Failed;
        FileStamp stamp; ///< the new version (Written) or the one found (Conflict)
        QString error;
    };

    /// Reads the whole file. When the file was replaced or rewritten while it was read,
    /// reads it again, a few times at most; the bytes returned always belong to the stamp
    /// returned with them.
    static ReadResult read(const QString& path);

    /// Replaces the file with `data` when its current stamp equals `expected` (an absent
    /// `exists` stamp: only when there is no file); without `expected`, unconditionally.
    /// The compare and the replace run under a lock file in the runtime folder, named by
    /// the SHA-256 of the canonical folder path. The file's folder is never created.
    static WriteResult write(const QString& path, const QByteArray& data,
                             const std::optional<FileStamp>& expected);

    /// The lock file guarding writes into `folder` (which must exist).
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
