/*
 * Makes and checks folders of mode 0700 owned by the running user. ensure tries to create first
 * and then examines whatever stands at the name, so a new folder and an old one go through the
 * same checks; isPrivate only looks and changes nothing.
 */
#include "platform/files/PrivateFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace marbletray {
namespace {

bool privateFolderFailure(QString* error, const QString& message)
{
    if (error)
        *error = message;
    return false;
}

QString privateFolderError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

} // namespace

bool PrivateFolder::ensure(const QString& path, Links links, QString* error)
{
    const QString parent = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(parent))
        return privateFolderFailure(error, QStringLiteral("cannot create the folder %1").arg(parent));
    const QByteArray native = QFile::encodeName(path);
    // The umask can take bits away from this mode: under 0277 the folder starts as 0500, and the
    // chmod at the end gives it 0700.
    const bool created = ::mkdir(native.constData(), 0700) == 0;
    if (!created && errno != EEXIST) {
        const int code = errno;
        return privateFolderFailure(
            error, QStringLiteral("cannot create the folder %1: %2").arg(path, privateFolderError(code)));
    }
    struct stat info
    {};
    // lstat sees a link itself. Under Refuse no second look follows, so a link, even one to a
    // folder, fails the directory check below.
    int status = ::lstat(native.constData(), &info);
    const bool throughLink = status == 0 && S_ISLNK(info.st_mode) && links == Links::Follow;
    if (throughLink)
        status = ::stat(native.constData(), &info);
    if (status != 0) {
        const int code = errno;
        return privateFolderFailure(
            error, QStringLiteral("cannot examine the folder %1: %2").arg(path, privateFolderError(code)));
    }
    if (!S_ISDIR(info.st_mode))
        return privateFolderFailure(error, QStringLiteral("%1 is not a folder").arg(path));
    if (info.st_uid != ::getuid())
        return privateFolderFailure(error, QStringLiteral("the folder %1 belongs to another user").arg(path));
    const mode_t mode = info.st_mode & 07777;
    // A folder the user linked to is theirs: its mode is their choice.
    if (mode == 0700 || throughLink)
        return true;
    // Others who could write into it could have put a socket or a lock of theirs there.
    if (!created && links == Links::Refuse && (mode & 022) != 0)
        return privateFolderFailure(error, QStringLiteral("others may write into the folder %1").arg(path));
    // Under Refuse an existing 0755 folder gets here (0755 & 022 is 0), while 0775 leaves 020 and
    // was turned away above.
    if (::chmod(native.constData(), 0700) != 0) {
        const int code = errno;
        return privateFolderFailure(
            error,
            QStringLiteral("cannot make the folder %1 private: %2").arg(path, privateFolderError(code)));
    }
    return true;
}

bool PrivateFolder::isPrivate(const QString& path)
{
    if (path.isEmpty())
        return false;
    struct stat info
    {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    // The mask drops the setgid and sticky bits, so 01700 passes here although ensure would go on
    // to chmod it.
    return S_ISDIR(info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & 0777) == 0700;
}

} // namespace marbletray
