/*
 * Names, creates, checks, swaps and clears up the temporary files written beside a target file.
 * The functions are steps for a writer: create gives a descriptor, writeAll fills it, readBack and
 * identityOf look at the file through that same descriptor, and isAt ties the identity to a name
 * before exchange or renameKeeping moves it. The name built in createIn is the one targetOf takes
 * apart, so the two must change together; removeLeftovers rests on that parse. The test hook is
 * shared between threads under its mutex, and an atomic flag makes exchange fail on demand.
 */
#include "platform/OwnTemporaryFile.h"

#include "platform/Log.h"
#include "platform/OwnTemporaryFileTesting.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace marbletray {
namespace {

const Log ownTemporaryFileLog("Files");

const QString temporaryMarker = QStringLiteral(".marbletray-temp-");
constexpr int temporaryDigits = 12;

// OwnTemporaryFileTesting::setHook; empty in the program.
std::mutex g_hookMutex;
OwnTemporaryFileTesting::Hook g_hook;
// OwnTemporaryFileTesting::refuseExchanges; false in the program.
std::atomic<bool> g_refuseExchanges{false};

qint64 temporaryMillisecondsOf(const struct timespec& time)
{
    // Rounds down to whole milliseconds: 5 s and 999999999 ns give 5999.
    return qint64(time.tv_sec) * 1000 + time.tv_nsec / 1000000;
}

/// Makes a temporary file of `targetName` in `folder` (a descriptor, or AT_FDCWD), named
/// `prefix` (where that folder is, or nothing) followed by the temporary name.
int createIn(int folder, const QByteArray& prefix, const QByteArray& targetName, QByteArray* temporaryName)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const quint64 random = QRandomGenerator::global()->generate64();
        // The mask keeps 48 bits, which is at most twelve hex digits, and the padding makes it
        // exactly twelve: 0xabc becomes "000000000abc". targetOf counts back from the end of the
        // name, so a shorter number would not be recognised.
        const QByteArray digits =
            QByteArray::number(random & 0xffffffffffffULL, 16).rightJustified(temporaryDigits, '0');
        const QByteArray name = prefix + '.' + targetName + temporaryMarker.toLatin1() + digits;
        // O_EXCL makes the call fail with EEXIST if anything has the name, a dangling link
        // included, so a descriptor returned here is of a file just made. O_RDWR is needed because
        // readBack reads through the same descriptor.
        const int fd = ::openat(folder, name.constData(),
                                O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600);
        if (fd >= 0) {
            *temporaryName = name;
            return fd;
        }
        // Only a taken name is worth another draw; any other error goes to the caller in errno at
        // once.
        if (errno != EEXIST) {
            return -1;
        }
    }
    errno = EEXIST;
    return -1;
}

} // namespace

std::optional<QString> OwnTemporaryFile::targetOf(const QString& fileName)
{
    // "." + target + marker + digits, the target not empty.
    const qsizetype digitsAt = fileName.size() - temporaryDigits;
    // For ".a.marbletray-temp-0123456789ab", 31 characters long, digitsAt is 19 and markerAt is 2,
    // so the target is the one character at 1. A name too short gives a negative markerAt and is
    // refused before at(0) is read, which matters for an empty name.
    const qsizetype markerAt = digitsAt - temporaryMarker.size();
    if (markerAt < 2 || fileName.at(0) != u'.' ||
        QStringView(fileName).mid(markerAt, temporaryMarker.size()) != temporaryMarker) {
        return std::nullopt;
    }
    for (qsizetype i = digitsAt; i < fileName.size(); ++i) {
        const char16_t c = fileName.at(i).unicode();
        // Lower case only, as QByteArray::number writes it; a name with "AB" among its digits is
        // not taken for ours.
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'))) {
            return std::nullopt;
        }
    }
    return fileName.mid(1, markerAt - 1);
}

bool OwnTemporaryFile::isOurs(const QString& fileName, const QString& targetName)
{
    return !targetName.isEmpty() && targetOf(fileName) == targetName;
}

int OwnTemporaryFile::create(const QString& targetPath, QString* temporaryPath)
{
    QByteArray temporary;
    const int fd = create(QFile::encodeName(targetPath), &temporary);
    if (fd >= 0) {
        *temporaryPath = QFile::decodeName(temporary);
    }
    return fd;
}

int OwnTemporaryFile::create(const QByteArray& targetPath, QByteArray* temporaryPath)
{
    const qsizetype slash = targetPath.lastIndexOf('/');
    // The prefix keeps its slash: "/a/b" splits into "/a/" and "b". Without a slash the prefix is
    // empty and the file is made in the current directory.
    return createIn(AT_FDCWD, slash < 0 ? QByteArray() : targetPath.left(slash + 1),
                    targetPath.mid(slash + 1), temporaryPath);
}

int OwnTemporaryFile::create(int folder, const QByteArray& targetName, QByteArray* temporaryName)
{
    return createIn(folder, QByteArray(), targetName, temporaryName);
}

bool OwnTemporaryFile::writeAll(int fd, const QByteArray& data)
{
    const char* at = data.constData();
    qint64 left = data.size();
    while (left > 0) {
        // One write may take only part of the data, so the position and the rest move on by what
        // was taken. A call interrupted by a signal before it wrote anything is repeated.
        const ssize_t n = ::write(fd, at, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        at += n;
        left -= n;
    }
    return true;
}

std::optional<QByteArray> OwnTemporaryFile::readBack(int fd, qint64 writtenSize)
{
    // Flushed pages are clean and may be dropped: what is read next comes from the disk, not
    // from what was written to memory. A file system that keeps them (tmpfs) has no disk.
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    QByteArray bytes;
    // One byte of room more than was written shows growth: after 10 written bytes, a longer file
    // reads as 11. A shorter one ends the loop at n == 0 and is cut to what was read, so comparing
    // with the written data finds both.
    bytes.resize(qsizetype(writtenSize) + 1);
    qsizetype read = 0;
    while (read < bytes.size()) {
        // pread takes its own offset, so reading starts at 0 although writing left the
        // descriptor's position at the end, and that position stays where it was.
        const ssize_t n = ::pread(fd, bytes.data() + read, size_t(bytes.size() - read), off_t(read));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return std::nullopt;
        }
        if (n == 0) {
            break;
        }
        read += n;
    }
    bytes.truncate(read);
    return bytes;
}

std::optional<OwnTemporaryFile::Identity> OwnTemporaryFile::identityOf(int fd)
{
    struct stat st = {};
    if (::fstat(fd, &st) != 0) {
        return std::nullopt;
    }
    return Identity{st.st_dev, st.st_ino};
}

bool OwnTemporaryFile::isAt(const Identity& identity, const QByteArray& path)
{
    return isAt(identity, AT_FDCWD, path);
}

bool OwnTemporaryFile::isAt(const Identity& identity, int folder, const QByteArray& name)
{
    struct stat st = {};
    // Device and inode together name a file, since an inode number is unique only within its file
    // system. A missing entry, or a link even to the right file, gives false.
    return ::fstatat(folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
           Identity{st.st_dev, st.st_ino} == identity;
}

bool OwnTemporaryFile::isAt(const Identity& identity, const QString& path)
{
    return isAt(identity, QFile::encodeName(path));
}

void OwnTemporaryFile::removeIfAt(const Identity& identity, const QByteArray& path)
{
    removeIfAt(identity, AT_FDCWD, path);
}

void OwnTemporaryFile::removeIfAt(const Identity& identity, int folder, const QByteArray& name)
{
    if (isAt(identity, folder, name)) {
        ::unlinkat(folder, name.constData(), 0);
    }
}

void OwnTemporaryFile::removeIfAt(const Identity& identity, const QString& path)
{
    removeIfAt(identity, QFile::encodeName(path));
}

int OwnTemporaryFile::exchange(int folder, const QByteArray& temporaryName, const QByteArray& targetName)
{
    if (g_refuseExchanges) {
        return EINVAL;
    }
    if (::renameat2(folder, temporaryName.constData(), folder, targetName.constData(), RENAME_EXCHANGE) ==
        0) {
        return 0;
    }
    return errno;
}

bool OwnTemporaryFile::lacksRenameFlag(int code)
{
    return code == EINVAL || code == ENOSYS || code == ENOTSUP;
}

int OwnTemporaryFile::renameKeeping(int folder, const QByteArray& from, const QByteArray& to)
{
    if (::renameat2(folder, from.constData(), folder, to.constData(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (!lacksRenameFlag(errno)) {
        return errno;
    }
    // linkat fails with EEXIST rather than replace, which keeps the promise of RENAME_NOREPLACE.
    // Until the unlink below, the file has both names, so at no point is it without one.
    if (::linkat(folder, from.constData(), folder, to.constData(), 0) != 0) {
        return errno;
    }
    ::unlinkat(folder, from.constData(), 0);
    return 0;
}

void OwnTemporaryFile::reached(Moment moment, const QByteArray& temporaryPath)
{
    OwnTemporaryFileTesting::Hook hook;
    {
        const std::lock_guard lock(g_hookMutex);
        // The hook is copied under the lock and run after it is released, so a hook may itself
        // call setHook without deadlock, and a slow one does not hold up other threads.
        hook = g_hook;
    }
    if (hook) {
        hook(moment, temporaryPath);
    }
}

QStringList OwnTemporaryFile::removeLeftovers(const QString& folder, const QString& targetName,
                                              qint64 maxAgeMs)
{
    return removeLeftovers(
        folder,
        [&targetName](const QString& target) { return !targetName.isEmpty() && target == targetName; },
        maxAgeMs);
}

QStringList OwnTemporaryFile::removeLeftovers(const QString& folder,
                                              const std::function<bool(const QString&)>& isTarget, qint64 maxAgeMs)
{
    QStringList removed;
    // Hidden is needed: every temporary name begins with a dot and would otherwise not be listed.
    const QStringList names =
        QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    struct timespec now = {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const qint64 nowMs = temporaryMillisecondsOf(now);
    for (const QString& name : names) {
        const std::optional<QString> target = targetOf(name);
        if (!target || !isTarget(*target)) {
            continue;
        }
        const QString path = folder + QLatin1Char('/') + name;
        const QByteArray encoded = QFile::encodeName(path);
        struct stat st = {};
        // A second link would make the file someone's beyond our temporary name.
        if (::lstat(encoded.constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1 ||
            st.st_uid != ::getuid()) {
            continue;
        }
        // The later of the two times counts, because a modification time can be set back while the
        // change time moves with each such change. With maxAgeMs 60000, a file modified 90000 ms
        // ago but changed 30000 ms ago stays. A time in the future gives a negative age, which
        // also keeps the file when maxAgeMs is not negative.
        if (nowMs - std::max(temporaryMillisecondsOf(st.st_mtim), temporaryMillisecondsOf(st.st_ctim)) <
            maxAgeMs) {
            continue;
        }
        if (::unlink(encoded.constData()) == 0) {
            ownTemporaryFileLog.notice("Removed %{public}s, left by an interrupted write", path);
            removed << name;
        } else {
            // Kept at once, as the logging and string calls that follow may overwrite errno.
            const int code = errno;
            ownTemporaryFileLog.error("Could not remove %{public}s, left by an interrupted write: %{public}s",
                                      path, QString::fromLocal8Bit(std::strerror(code)));
        }
    }
    return removed;
}

} // namespace marbletray

namespace marbletray::OwnTemporaryFileTesting {

void setHook(Hook hook)
{
    const std::lock_guard lock(g_hookMutex);
    g_hook = std::move(hook);
}

void refuseExchanges(bool refuse)
{
    g_refuseExchanges = refuse;
}

} // namespace marbletray::OwnTemporaryFileTesting
