#include "platform/files/FileCoordinator.h"

#include "platform/FileWriter.h"
#include "platform/OwnTemporaryFile.h"
#include "platform/files/FileLock.h"
#include "platform/files/PrivateFolder.h"
#include "platform/files/RuntimeFolder.h"
#include "platform/files/WriteRecords.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace marbletray {
namespace {

constexpr int readAttempts = 8;

QString errnoText(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// Private to this user: in a folder others may enter, another user could hold our lock.
// Empty when no private folder can be had (never a folder at the root of the file system).
QString runtimeFolder(QString* why = nullptr)
{
    const QString folder = RuntimeFolder::path(why);
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/marbletray");
}

struct Snapshot
{
    QByteArray bytes;
    FileStamp stamp;
    bool consistent = false; // the file did not change while it was read
    QString error;
    bool tooLarge = false;
};

Snapshot refusedAsTooLarge(const QString& path, qint64 maxBytes, int fd)
{
    Snapshot snap;
    snap.stamp = FileStamp::ofDescriptor(fd);
    snap.error = QStringLiteral("%1 is larger than %2 bytes").arg(path, QString::number(maxBytes));
    snap.tooLarge = true;
    return snap;
}

Snapshot refusedEntry(const QString& path, const FileStamp& entry)
{
    Snapshot snap;
    snap.stamp = entry;
    snap.error = QStringLiteral("%1 is not a regular file (%2)").arg(path, FileStamp::kindName(entry.kind));
    return snap;
}

Snapshot readOnce(const QString& path, qint64 maxBytes)
{
    Snapshot snap;
    // Looked at before it is opened: opening a device can have effects of its own.
    const FileStamp entry = FileStamp::ofPath(path);
    if (entry.exists && !entry.isRegular()) {
        return refusedEntry(path, entry);
    }
    const QByteArray encoded = QFile::encodeName(path);
    // No link is followed, and a FIFO put in place since the look does not block the open.
    const int fd = ::open(encoded.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        const int code = errno;
        const FileStamp now = FileStamp::ofPath(path);
        if (now.exists && !now.isRegular()) {
            return refusedEntry(path, now);
        }
        snap.error = QStringLiteral("Cannot open %1: %2").arg(path, errnoText(code));
        return snap;
    }
    const FileStamp before = FileStamp::ofDescriptor(fd);
    if (!before.exists) {
        snap.error = QStringLiteral("Cannot stat %1: %2").arg(path, errnoText(errno));
        ::close(fd);
        return snap;
    }
    if (!before.isRegular()) {
        ::close(fd);
        return refusedEntry(path, before);
    }
    if (before.size > maxBytes) {
        snap = refusedAsTooLarge(path, maxBytes, fd);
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
        if (bytes.size() > maxBytes) {
            snap = refusedAsTooLarge(path, maxBytes, fd);
            ::close(fd);
            return snap;
        }
    }
    const FileStamp after = FileStamp::ofDescriptor(fd);
    ::close(fd);
    snap.bytes = std::move(bytes);
    snap.stamp = after;
    snap.consistent = before == after && after.size == snap.bytes.size();
    return snap;
}

/// Replaces the entry at `path` with a regular file holding `data`, only over the version
/// `expected` when there is one; the temporary file is recorded in `records` as it is made.
FileWriter::Result replaceEntry(const QString& path, const QByteArray& data,
                                const std::optional<FileStamp>& expected,
                                const std::optional<FileStamp>& keepsModeOf, const QString& records,
                                const WriteRecords::Content& content, FileStamp* written)
{
    FileWriter::Options options;
    // Made for the user alone (the file holds the text of notes); a new version keeps the
    // permissions of the user's own file it replaces (the user's choice), never another's, and
    // where others may write the folder only those of the version the caller names.
    options.access = FileWriter::Access::KeepOrPrivate;
    options.keepsModeOf = [&keepsModeOf](int fd) {
        return keepsModeOf && FileStamp::ofDescriptor(fd) == *keepsModeOf;
    };
    // Renaming keeps the inode and the times: this is the new version's stamp.
    options.beforeRename = [written](int fd) { *written = FileStamp::ofDescriptor(fd); };
    // Should this process be killed from here on, what lies at the temporary name is told
    // from the file made: a version the exchange displaced is never taken for a leftover.
    options.recordMade = [&records, &path, &expected, &content](const QByteArray& temporaryName,
                                                                const OwnTemporaryFile::Identity& made) {
        return WriteRecords::record(records, QFileInfo(path).absolutePath(), temporaryName, made, content,
                                    expected);
    };
    // A sync tool takes no lock: a version it puts at the name after the look is never written
    // over, whether the look found a file or none (-1 has the absent stamp).
    if (expected) {
        options.replacesOnly = [&expected](int fd) { return FileStamp::ofDescriptor(fd) == *expected; };
    }
    return FileWriter::write(path, data, options);
}

/// The folder beside the lock file `lockPath` that holds the records of the writes it guards.
QString recordsFolderOf(const QString& lockPath)
{
    return lockPath.chopped(QStringLiteral(".lock").size()) + QStringLiteral(".writes");
}

/// Holds in `lock` the lock of the writes into `folder`, waiting `lockWaitMs` at most, with the
/// folder of their records ready; otherwise the failed (or busy) write result, naming `path`.
std::optional<FileCoordinator::WriteResult> lockWrites(const QString& path, const QString& folder,
                                                       FileLock& lock, QString* records)
{
    FileCoordinator::WriteResult result;
    const QString lockPath = FileCoordinator::lockFilePath(folder);
    if (lockPath.isEmpty()) {
        QString why;
        runtimeFolder(&why);
        result.error = QStringLiteral("Cannot write %1: there is no private folder for the sync lock (%2)")
                           .arg(path, why);
        return result;
    }
    const QString lockFolder = QFileInfo(lockPath).absolutePath();
    QString folderError;
    if (!PrivateFolder::ensure(lockFolder, PrivateFolder::Links::Refuse, &folderError)) {
        result.error = QStringLiteral("Cannot create the lock folder %1: %2").arg(lockFolder, folderError);
        return result;
    }
    QString lockError;
    switch (lock.acquire(lockPath, FileCoordinator::lockWaitMs, &lockError)) {
    case FileLock::Result::Locked:
        break;
    case FileLock::Result::Busy:
        result.outcome = FileCoordinator::WriteOutcome::Busy;
        result.error = QStringLiteral("Cannot write %1 now: %2").arg(path, lockError);
        return result;
    case FileLock::Result::Failed:
        result.error = QStringLiteral("Cannot write %1: %2").arg(path, lockError);
        return result;
    }
    *records = recordsFolderOf(lockPath);
    if (!PrivateFolder::ensure(*records, PrivateFolder::Links::Refuse, &folderError)) {
        result.error =
            QStringLiteral("Cannot create the folder of write records %1: %2").arg(*records, folderError);
        return result;
    }
    return std::nullopt;
}

/// A write that finds `entry` at `path` instead of the version it was to replace.
FileCoordinator::WriteResult foundInstead(const QString& path, const FileStamp& entry)
{
    FileCoordinator::WriteResult result;
    result.stamp = entry;
    if (entry.exists && !entry.isRegular()) {
        // Never written through: a link may lead out of the folder, onto someone's file.
        result.outcome = FileCoordinator::WriteOutcome::NotRegular;
        result.error = QStringLiteral("Refusing to write %1: it is a %2, not a regular file")
                           .arg(path, FileStamp::kindName(entry.kind));
        return result;
    }
    result.outcome = FileCoordinator::WriteOutcome::Conflict;
    return result;
}

/// The compare and the replace of `write`, under its lock.
FileCoordinator::WriteResult replaceUnderLock(const QString& path, const QByteArray& data,
                                              const std::optional<FileStamp>& expected,
                                              const std::optional<FileStamp>& keepsModeOf,
                                              const QString& records, const WriteRecords::Content& content)
{
    FileCoordinator::WriteResult result;
    const FileStamp current = FileStamp::ofPath(path);
    if ((current.exists && !current.isRegular()) || (expected && current != *expected)) {
        return foundInstead(path, current);
    }
    FileStamp written;
    const FileWriter::Result replaced =
        replaceEntry(path, data, expected, keepsModeOf, records, content, &written);
    if (replaced.refused) {
        // Another version took the name after the look: it stays, as if the look had found it.
        return foundInstead(path, FileStamp::ofPath(path));
    }
    if (!replaced.ok()) {
        result.error = replaced.error;
        result.anothersFile = replaced.anothersFile;
        return result;
    }
    result.outcome = FileCoordinator::WriteOutcome::Written;
    result.stamp = written;
    return result;
}

} // namespace

FileCoordinator::ReadResult FileCoordinator::read(const QString& path, qint64 maxBytes)
{
    std::optional<Snapshot> lastConsistent;
    QString lastError;
    for (int attempt = 0; attempt < readAttempts; ++attempt) {
        Snapshot snap = readOnce(path, maxBytes);
        if (!snap.error.isEmpty()) {
            if (snap.stamp.exists && !snap.stamp.isRegular()) {
                return {{}, snap.stamp, snap.error};
            }
            if (snap.tooLarge) {
                // Read again it would be as large: the caller says so rather than try.
                return {{}, snap.stamp, snap.error, true};
            }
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
        const bool current = FileStamp::ofPath(path) == snap.stamp;
        lastConsistent = std::move(snap);
        if (current) {
            break;
        }
        // Replaced meanwhile: the bytes are whole but old; read the new version.
    }
    if (lastConsistent) {
        return {std::move(lastConsistent->bytes), lastConsistent->stamp, {}};
    }
    if (lastError.isEmpty()) {
        lastError = QStringLiteral("%1 kept changing while it was read").arg(path);
    }
    return {{}, {}, lastError};
}

QString FileCoordinator::lockFilePath(const QString& folder)
{
    const QString locks = runtimeFolder();
    if (locks.isEmpty()) {
        return {};
    }
    QString canonical = QFileInfo(folder).canonicalFilePath();
    if (canonical.isEmpty()) {
        canonical = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    }
    const QByteArray digest =
        QCryptographicHash::hash(QFile::encodeName(canonical), QCryptographicHash::Sha256);
    return locks + QLatin1Char('/') + QString::fromLatin1(digest.toHex()) + QStringLiteral(".lock");
}

FileCoordinator::WriteResult FileCoordinator::write(const QString& path, const QByteArray& data,
                                                    const std::optional<FileStamp>& expected,
                                                    const std::optional<FileStamp>& keepsModeOf)
{
    WriteResult result;
    if (data.size() > maxFileSize) {
        result.error = QStringLiteral("Refusing to write %1: %2 bytes is over the limit")
                           .arg(path, QString::number(data.size()));
        return result;
    }
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    if (!QFileInfo(folder).isDir()) {
        result.error = QStringLiteral("Cannot write %1: the folder %2 does not exist").arg(path, folder);
        return result;
    }
    // What the file made will hold, for its record: hashed before the lock is taken.
    const WriteRecords::Content content = WriteRecords::Content::of(data);
    FileLock lock;
    QString records;
    if (std::optional<WriteResult> refused = lockWrites(path, folder, lock, &records)) {
        return *std::move(refused);
    }
    // Under the lock no write of this machine is under way: what a killed one left is settled
    // first, and what this one leaves (a version it displaced) right after it.
    WriteRecords::settle(records, folder, info.fileName());
    result = replaceUnderLock(path, data, expected, keepsModeOf, records, content);
    WriteRecords::Settled after = WriteRecords::settle(records, folder, info.fileName());
    result.keptAside = std::move(after.keptAside);
    result.oldLeftovers = std::move(after.oldLeftovers);
    return result;
}

std::optional<WriteRecords::Settled> FileCoordinator::settle(const QString& path)
{
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    if (!QFileInfo(folder).isDir()) {
        return std::nullopt;
    }
    FileLock lock;
    QString records;
    if (lockWrites(path, folder, lock, &records)) {
        return std::nullopt;
    }
    return WriteRecords::settle(records, folder, info.fileName());
}

WriteRecords::KeptRead FileCoordinator::readKept(const QString& path, const QString& keptPath,
                                                 qint64 maxBytes)
{
    const QString folder = QFileInfo(path).absolutePath();
    WriteRecords::KeptRead read;
    if (QFileInfo(keptPath).absolutePath() != folder) {
        return read;
    }
    FileLock lock;
    QString records;
    if (std::optional<WriteResult> refused = lockWrites(path, folder, lock, &records)) {
        read.error = refused->error;
        return read;
    }
    return WriteRecords::readKept(records, folder, QFileInfo(keptPath).fileName(), maxBytes);
}

QString FileCoordinator::moveKept(const QString& path, const QString& keptPath, const FileStamp& read,
                                  const QString& toFolder, QString* movedTo)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (QFileInfo(keptPath).absolutePath() != folder) {
        return QStringLiteral("%1 is not in the folder of %2").arg(keptPath, path);
    }
    FileLock lock;
    QString records;
    if (std::optional<WriteResult> refused = lockWrites(path, folder, lock, &records)) {
        return refused->error;
    }
    return WriteRecords::moveKept(records, folder, QFileInfo(keptPath).fileName(), read, toFolder, movedTo);
}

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
