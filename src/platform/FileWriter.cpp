#include "platform/FileWriter.h"

#include "platform/OwnTemporaryFile.h"

#include <QFile>
#include <QScopeGuard>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace marbletray {
namespace {

// The kernel's own bound on the links of one path: a longer chain is taken for a loop.
constexpr int maxFollowedLinks = 40;

/// The file a write lands on: the name itself, or where its links lead. As the file
/// system's bytes: a link's target need not be UTF-8, and text would name another file.
struct WriteLanding
{
    QByteArray target;
    int code = 0;   ///< errno when the links could not be followed or lead nowhere writable
    QString reason; ///< set instead of the system's words when the end is no regular file
    /// The link of another user in a shared folder that was not followed.
    QString anothersLink;
};

WriteLanding landsAt(const QByteArray& target)
{
    return {target, 0, QString(), QString()};
}

WriteLanding refusedAt(const QByteArray& target, int code, const QString& reason = QString())
{
    return {target, code, reason, QString()};
}

QString entryKindWords(mode_t mode)
{
    if (S_ISDIR(mode)) {
        return QStringLiteral("a folder");
    }
    if (S_ISFIFO(mode)) {
        return QStringLiteral("a FIFO");
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return QStringLiteral("a device");
    }
    if (S_ISSOCK(mode)) {
        return QStringLiteral("a socket");
    }
    return QStringLiteral("a special file");
}

/// Whether the kernel would follow the link `link` found in the folder `folder` for this user
/// (its fs.protected_symlinks guard): in a sticky folder that everyone may write, as /tmp is,
/// only a link of the user's own or of the folder's owner. Anyone else's link there could point
/// the user's write at any file the user may write; it is held to that rule whatever the
/// system's setting.
bool kernelWouldFollow(const struct stat& folder, const struct stat& link)
{
    const bool shared = (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
    return !shared || link.st_uid == ::geteuid() || link.st_uid == folder.st_uid;
}

/// Follows the links at `path` to the regular file, or the free name, they end at. Only the
/// entries are looked at, never opened: a FIFO at the end must not hold the write up. Each
/// link is read through its folder, held open while the link is looked at, so that the folder
/// whose owner and mode decide whether it is followed is the one that holds it.
WriteLanding followedLanding(const QByteArray& path)
{
    QByteArray current = path;
    for (int followed = 0;; ++followed) {
        const qsizetype slash = current.lastIndexOf('/');
        const QByteArray folderPath = slash < 0 ? QByteArrayLiteral(".") : current.left(slash + 1);
        const QByteArray name = current.mid(slash + 1);
        const int folderFd = ::open(folderPath.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (folderFd < 0) {
            // A name yet free is written; a missing folder fails when the temporary file is made.
            return errno == ENOENT ? landsAt(current) : refusedAt(current, errno);
        }
        // Closed once the step's result (with the errno it reads) is made.
        const auto closeFolder = qScopeGuard([folderFd] { ::close(folderFd); });
        struct stat st = {};
        const int statted = name.isEmpty() ? ::fstatat(folderFd, "", &st, AT_EMPTY_PATH)
                                           : ::fstatat(folderFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW);
        if (statted != 0) {
            return errno == ENOENT ? landsAt(current) : refusedAt(current, errno);
        }
        if (S_ISREG(st.st_mode)) {
            return landsAt(current);
        }
        if (!S_ISLNK(st.st_mode)) {
            const QString kind = entryKindWords(st.st_mode);
            return refusedAt(current, S_ISDIR(st.st_mode) ? EISDIR : EINVAL,
                             current == path ? QStringLiteral("%1, not a regular file").arg(kind)
                                             : QStringLiteral("the link leads to %1, not a regular file: %2")
                                                   .arg(kind, QFile::decodeName(current)));
        }
        struct stat folder = {};
        if (::fstat(folderFd, &folder) != 0) {
            return refusedAt(current, errno);
        }
        if (!kernelWouldFollow(folder, st)) {
            const QString refused = QStringLiteral("made by another user in a shared folder, which is never "
                                                   "followed; nothing was written");
            WriteLanding landing =
                refusedAt(current, EACCES,
                          current == path ? QStringLiteral("the name is a link %1").arg(refused)
                                          : QStringLiteral("the link leads to %1, a link %2")
                                                .arg(QFile::decodeName(current), refused));
            landing.anothersLink = QFile::decodeName(current);
            return landing;
        }
        if (followed == maxFollowedLinks) {
            return refusedAt(path, ELOOP);
        }
        char buffer[PATH_MAX];
        const ssize_t length = ::readlinkat(folderFd, name.constData(), buffer, sizeof buffer);
        if (length < 0) {
            return refusedAt(current, errno);
        }
        if (length == ssize_t(sizeof buffer)) {
            return refusedAt(current, ENAMETOOLONG);
        }
        const QByteArray next(buffer, length);
        // A relative link is read from the folder that holds it; ".." is left to the system,
        // which knows where the folders' own links lead.
        current = next.startsWith('/') || slash < 0 ? next : current.left(slash + 1) + next;
    }
}

FileWriter::Result writeFailure(const QString& path, int code, const QString& reason = QString())
{
    FileWriter::Result result;
    result.code = code;
    result.reason = reason.isEmpty() ? QString::fromLocal8Bit(std::strerror(code)) : reason;
    result.error = QStringLiteral("Cannot write %1: %2").arg(path, result.reason);
    return result;
}

/// The failure of a write that landed on `landing`: past a link, the reason says where it led.
FileWriter::Result writeFailure(const QString& path, const WriteLanding& landing, int code)
{
    if (landing.target == QFile::encodeName(path)) {
        return writeFailure(path, code);
    }
    return writeFailure(
        path, code,
        QStringLiteral("%1 (the link leads to %2)")
            .arg(QString::fromLocal8Bit(std::strerror(code)), QFile::decodeName(landing.target)));
}

/// Gives the temporary file the name `target` only when nothing has it. A file system
/// that cannot rename without replacing gets a second link instead, which never replaces
/// either; the temporary name goes in both cases.
int renameKeepingExisting(const char* temporary, const char* target)
{
    if (::renameat2(AT_FDCWD, temporary, AT_FDCWD, target, RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
        return errno;
    }
    if (::link(temporary, target) != 0) {
        return errno;
    }
    ::unlink(temporary);
    return 0;
}

} // namespace

std::function<QString(const QByteArray&)> FileWriter::readsBackAsWritten(const QByteArray& written)
{
    return [written](const QByteArray& readBack) {
        return readBack == written ? QString() : QStringLiteral("the copy written does not read back as it was");
    };
}

FileWriter::Result FileWriter::write(const QString& path, const QByteArray& data, const Options& options)
{
    WriteLanding landing = landsAt(QFile::encodeName(path));
    if (options.links == Links::FollowToRegularFile) {
        landing = followedLanding(landing.target);
        if (landing.code != 0) {
            Result refused = landing.reason.isEmpty() ? writeFailure(path, landing, landing.code)
                                                      : writeFailure(path, landing.code, landing.reason);
            refused.anothersLink = landing.anothersLink;
            return refused;
        }
    }
    const QByteArray& encodedTarget = landing.target;
    QByteArray encodedTemporary;
    const int fd = OwnTemporaryFile::create(encodedTarget, &encodedTemporary,
                                            options.access == Access::KeepOrUsual ? 0666 : 0600);
    if (fd < 0) {
        return writeFailure(path, landing, errno);
    }
    const std::optional<OwnTemporaryFile::Identity> made = OwnTemporaryFile::identityOf(fd);
    if (!made) {
        const int code = errno;
        ::close(fd);
        ::unlink(encodedTemporary.constData());
        return writeFailure(path, landing, code);
    }
    // Removed only while the name holds the file made: another process that may write the
    // folder could have put anything there.
    auto fail = [&](const Result& failure) {
        ::close(fd);
        OwnTemporaryFile::removeIfAt(*made, encodedTemporary);
        return failure;
    };
    if (options.access != Access::Private) {
        // The new version keeps the permissions of the one it replaces (the user's choice);
        // a link in its place says nothing of them.
        struct stat st = {};
        if (::lstat(encodedTarget.constData(), &st) == 0 && S_ISREG(st.st_mode)) {
            ::fchmod(fd, st.st_mode & 07777);
        }
    }
    // A short write sets no error (a full disk takes part of the data first); writing the rest
    // fails with the system's reason. Flushed before the rename: a crash at any moment leaves
    // the old file or the new one, whole.
    if (!OwnTemporaryFile::writeAll(fd, data) || ::fsync(fd) != 0) {
        return fail(writeFailure(path, landing, errno));
    }
    OwnTemporaryFile::reached(OwnTemporaryFile::Moment::Written, encodedTemporary);
    if (options.check) {
        const std::optional<QByteArray> readBack = OwnTemporaryFile::readBack(fd, data.size());
        if (!readBack) {
            return fail(writeFailure(path, landing, errno));
        }
        if (const QString wrong = options.check(*readBack); !wrong.isEmpty()) {
            return fail(writeFailure(path, EIO, wrong));
        }
    }
    if (options.beforeRename) {
        options.beforeRename(fd);
    }
    OwnTemporaryFile::reached(OwnTemporaryFile::Moment::Checked, encodedTemporary);
    if (!OwnTemporaryFile::isAt(*made, encodedTemporary)) {
        return fail(
            writeFailure(path, ESTALE,
                         QStringLiteral("the temporary file %1 was replaced by another entry before it "
                                        "could take the name; nothing was written")
                             .arg(QFile::decodeName(encodedTemporary))));
    }
    if (::close(fd) != 0) {
        const int code = errno;
        OwnTemporaryFile::removeIfAt(*made, encodedTemporary);
        return writeFailure(path, landing, code);
    }
    const int code =
        options.existing == Existing::Keep
            ? renameKeepingExisting(encodedTemporary.constData(), encodedTarget.constData())
            : (::rename(encodedTemporary.constData(), encodedTarget.constData()) == 0 ? 0 : errno);
    if (code != 0) {
        OwnTemporaryFile::removeIfAt(*made, encodedTemporary);
        Result result = writeFailure(path, landing, code);
        result.exists = options.existing == Existing::Keep && code == EEXIST;
        return result;
    }
    return {};
}

} // namespace marbletray
