/*
 * Reads and replaces whole files that other processes may change at any moment, telling versions
 * apart by stat stamps instead of trusting one look. A read loops over single-pass snapshots until
 * one is unchanged during the pass and still the version at the path. A write takes a per-folder
 * lock, compares the stamp on disk with the caller's, then renames a finished temporary file into
 * place. The stamp a read or a write returns is what the caller hands to its next write as the
 * expected one.
 */
#include "platform/FileCoordinator.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace marbletray {
namespace {

// Bounds the loop in read(), so a file that changes without pause ends in an answer or an error
// rather than holding up the worker.
constexpr int readAttempts = 8;

QString errnoText(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

QString runtimeFolder()
{
    QString base = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (base.isEmpty()) {
        base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    }
    return base + QStringLiteral("/marbletray");
}

// One pass over the file. A non-empty error means bytes and stamp were not filled in.
struct Snapshot
{
    QByteArray bytes;
    FileStamp stamp;
    bool consistent = false; // the file did not change while it was read
    QString error;
};

// Works on one descriptor from open to close, so a rename over the path meanwhile cannot mix two
// files; only a rewrite in place can, and the two stamps around the loop reveal that.
Snapshot readOnce(const QString& path)
{
    Snapshot snap;
    const QByteArray encoded = QFile::encodeName(path);
    const int fd = ::open(encoded.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        snap.error = QStringLiteral("Cannot open %1: %2").arg(path, errnoText(errno));
        return snap;
    }
    const FileStamp before = FileStamp::ofDescriptor(fd);
    if (!before.exists) {
        snap.error = QStringLiteral("Cannot stat %1: %2").arg(path, errnoText(errno));
        ::close(fd);
        return snap;
    }
    // Refused before the buffer is reserved, so a huge file costs no memory.
    if (before.size > FileCoordinator::maxFileSize) {
        snap.error = QStringLiteral("%1 is larger than %2 bytes").arg(path).arg(FileCoordinator::maxFileSize);
        ::close(fd);
        return snap;
    }
    QByteArray bytes;
    bytes.reserve(before.size);
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) {
            break;
        }
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            snap.error = QStringLiteral("Cannot read %1: %2").arg(path, errnoText(errno));
            ::close(fd);
            return snap;
        }
        bytes.append(buffer, n);
        // Checked again because the file can grow after the first stamp was taken.
        if (bytes.size() > FileCoordinator::maxFileSize) {
            snap.error =
                QStringLiteral("%1 is larger than %2 bytes").arg(path).arg(FileCoordinator::maxFileSize);
            ::close(fd);
            return snap;
        }
    }
    const FileStamp after = FileStamp::ofDescriptor(fd);
    ::close(fd);
    snap.bytes = std::move(bytes);
    snap.stamp = after;
    // If 100 bytes are stamped and a writer appends 20 during the loop, the second stamp says 120
    // and the snapshot is rejected. The byte count is compared too, so the stamp describes exactly
    // what was read.
    snap.consistent = before == after && after.size == snap.bytes.size();
    return snap;
}

} // namespace

FileCoordinator::ReadResult FileCoordinator::read(const QString& path)
{
    std::optional<Snapshot> lastConsistent;
    QString lastError;
    for (int attempt = 0; attempt < readAttempts; ++attempt) {
        Snapshot snap = readOnce(path);
        if (!snap.error.isEmpty()) {
            lastError = snap.error;
            // A file replaced between the name lookup and the open is simply read again.
            if (FileStamp::ofPath(path).exists && attempt + 1 < readAttempts) {
                continue;
            }
            break;
        }
        if (!snap.consistent) {
            // Rewritten in place while we read: the bytes may mix two versions.
            continue;
        }
        // The descriptor may still show a version whose name has since gone to another file, so
        // the path itself is looked up again.
        const bool current = FileStamp::ofPath(path) == snap.stamp;
        lastConsistent = std::move(snap);
        if (current) {
            break;
        }
        // Replaced meanwhile: the bytes are whole but old; read the new version.
    }
    // When every attempt was overtaken, the last whole version is still returned. Its stamp no
    // longer matches the disk, so a write that expects it ends in Conflict.
    if (lastConsistent) {
        return {std::move(lastConsistent->bytes), lastConsistent->stamp, {}};
    }
    // No attempt failed outright here: each one saw the file change during its pass.
    if (lastError.isEmpty()) {
        lastError = QStringLiteral("%1 kept changing while it was read").arg(path);
    }
    return {{}, {}, lastError};
}

// The canonical path makes a folder reached through a symlink share one lock with its real path.
// It is empty for a folder that does not exist, hence the fallback. Hashing turns a path of any
// length into 64 hex digits without slashes.
QString FileCoordinator::lockFilePath(const QString& folder)
{
    QString canonical = QFileInfo(folder).canonicalFilePath();
    if (canonical.isEmpty()) {
        canonical = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    }
    const QByteArray digest =
        QCryptographicHash::hash(QFile::encodeName(canonical), QCryptographicHash::Sha256);
    return runtimeFolder() + QLatin1Char('/') + QString::fromLatin1(digest.toHex()) + QStringLiteral(".lock");
}

FileCoordinator::WriteResult FileCoordinator::write(const QString& path, const QByteArray& data,
                                                    const std::optional<FileStamp>& expected)
{
    WriteResult result;
    if (data.size() > maxFileSize) {
        result.error =
            QStringLiteral("Refusing to write %1: %2 bytes is over the limit").arg(path).arg(data.size());
        return result;
    }
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    if (!QFileInfo(folder).isDir()) {
        result.error = QStringLiteral("Cannot write %1: the folder %2 does not exist").arg(path, folder);
        return result;
    }
    const QString lockPath = lockFilePath(folder);
    const QString lockFolder = QFileInfo(lockPath).absolutePath();
    if (!QDir().mkpath(lockFolder)) {
        result.error = QStringLiteral("Cannot create the lock folder %1").arg(lockFolder);
        return result;
    }
    QFile::setPermissions(lockFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // Held until the function returns, on every path out, so the stamp comparison and the rename
    // are one step for all who take this lock.
    QLockFile lock(lockPath);
    // The lock lives on a local folder: a dead owner is detected by its process id, so age
    // alone never breaks a long write to a slow share.
    lock.setStaleLockTime(0);
    if (!lock.tryLock(lockTimeoutMs)) {
        result.error = QStringLiteral("Cannot lock %1 for writing %2 (error %3)")
                           .arg(lockPath, path)
                           .arg(static_cast<int>(lock.error()));
        return result;
    }

    const FileStamp current = FileStamp::ofPath(path);
    // A default stamp as expected means the file must be absent: any file found then is a
    // conflict.
    if (expected && current != *expected) {
        result.outcome = WriteOutcome::Conflict;
        result.stamp = current;
        return result;
    }

    QSaveFile file(path);
    // Without this, QSaveFile could write straight into the target when it cannot make a temporary
    // file, and a reader could see half the data.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly)) {
        result.error = QStringLiteral("Cannot write %1: %2").arg(path, file.errorString());
        return result;
    }
    // The flush hands all bytes to the descriptor before it is stamped below; otherwise the size
    // and time could be those of a partial file.
    if (file.write(data) != data.size() || !file.flush()) {
        result.error = QStringLiteral("Cannot write %1: %2").arg(path, file.errorString());
        file.cancelWriting();
        return result;
    }
    // Committing renames the written file into place: its stamp is the new version's.
    const FileStamp written = FileStamp::ofDescriptor(file.handle());
    if (!file.commit()) {
        result.error = QStringLiteral("Cannot write %1: %2").arg(path, file.errorString());
        return result;
    }
    result.outcome = WriteOutcome::Written;
    result.stamp = written;
    return result;
}

// A single thread is what keeps tasks in the order they were started. The pool is never deleted.
QThreadPool& FileCoordinator::worker()
{
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(1);
        p->setObjectName(QStringLiteral("FileCoordinator"));
        return p;
    }();
    return *pool;
}

} // namespace marbletray
