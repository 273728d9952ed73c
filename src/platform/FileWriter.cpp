#include "platform/FileWriter.h"

#include "platform/OwnTemporaryFile.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace marbletray {
namespace {

FileWriter::Result failure(const QString& path, int code)
{
    FileWriter::Result result;
    result.code = code;
    result.reason = QString::fromLocal8Bit(std::strerror(code));
    result.error = QStringLiteral("Cannot write %1: %2").arg(path, result.reason);
    return result;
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

FileWriter::Result FileWriter::write(const QString& path, const QByteArray& data, const Options& options)
{
    const QByteArray encodedPath = QFile::encodeName(path);
    QString temporary;
    const int fd =
        OwnTemporaryFile::create(path, &temporary, options.access == Access::KeepOrUsual ? 0666 : 0600);
    if (fd < 0) {
        return failure(path, errno);
    }
    const QByteArray encodedTemporary = QFile::encodeName(temporary);
    auto fail = [&](int code) {
        ::close(fd);
        ::unlink(encodedTemporary.constData());
        return failure(path, code);
    };
    if (options.access != Access::Private) {
        // The new version keeps the permissions of the one it replaces (the user's choice);
        // a link in its place says nothing of them.
        struct stat st = {};
        if (::lstat(encodedPath.constData(), &st) == 0 && S_ISREG(st.st_mode)) {
            ::fchmod(fd, st.st_mode & 07777);
        }
    }
    // A short write sets no error (a full disk takes part of the data first); writing the rest
    // fails with the system's reason. Flushed before the rename: a crash at any moment leaves
    // the old file or the new one, whole.
    if (!OwnTemporaryFile::writeAll(fd, data) || ::fsync(fd) != 0) {
        return fail(errno);
    }
    if (options.beforeRename) {
        options.beforeRename(fd);
    }
    if (::close(fd) != 0) {
        const int code = errno;
        ::unlink(encodedTemporary.constData());
        return failure(path, code);
    }
    const int code = options.existing == Existing::Keep
                         ? renameKeepingExisting(encodedTemporary.constData(), encodedPath.constData())
                         : (::rename(encodedTemporary.constData(), encodedPath.constData()) == 0 ? 0 : errno);
    if (code != 0) {
        ::unlink(encodedTemporary.constData());
        Result result = failure(path, code);
        result.exists = options.existing == Existing::Keep && code == EEXIST;
        return result;
    }
    return {};
}

} // namespace marbletray
