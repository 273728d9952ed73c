#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cerrno>
#include <cstring>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace marbletray::test {

/// The user a test hands its links and folders to, as another local user would own them.
inline constexpr uid_t anotherUser = 65534;

/// Why links of another user cannot be made here; none when they can. Giving an entry away
/// needs the right to change owners, which a test has only as root.
inline std::optional<QString> whyNoOtherUsersLinks(const QString& folder)
{
    const QByteArray probe = QFile::encodeName(folder + QStringLiteral("/.owner-probe"));
    ::unlink(probe.constData());
    if (::symlink("nowhere", probe.constData()) != 0) {
        return QStringLiteral("cannot make a link in %1: %2")
            .arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
    }
    const int given = ::lchown(probe.constData(), anotherUser, anotherUser);
    const int code = errno;
    ::unlink(probe.constData());
    if (given != 0) {
        return QStringLiteral(
                   "a link cannot be given to another user here (%1): run as root to test links of "
                   "other users")
            .arg(QString::fromLocal8Bit(std::strerror(code)));
    }
    return std::nullopt;
}

/// Makes at `link` a symbolic link whose text is `target`, owned by `owner`.
inline bool makeLinkOwnedBy(const QByteArray& target, const QString& link, uid_t owner)
{
    const QByteArray name = QFile::encodeName(link);
    return ::symlink(target.constData(), name.constData()) == 0 &&
           ::lchown(name.constData(), owner, owner) == 0;
}

/// Makes the folder `path` with `mode` exactly (the umask aside), owned by `owner`.
inline bool makeFolderOwnedBy(const QString& path, mode_t mode, uid_t owner)
{
    const QByteArray name = QFile::encodeName(path);
    return ::mkdir(name.constData(), 0700) == 0 && ::chown(name.constData(), owner, owner) == 0 &&
           ::chmod(name.constData(), mode) == 0;
}

} // namespace marbletray::test
