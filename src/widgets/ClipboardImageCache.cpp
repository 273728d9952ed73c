#include "widgets/ClipboardImageCache.h"

#include "platform/Log.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUuid>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace marbletray {
namespace {

const Log clipboardImageCacheLog("Clipboard");

/// Makes `path` a private folder of ours: created 0700 if missing; refused when it is a
/// link, not a folder or owned by someone else; its mode tightened to 0700 otherwise.
bool makePrivateFolder(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat info
    {};
    if (::lstat(native.constData(), &info) != 0)
        return false;
    if (S_ISLNK(info.st_mode) || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid()) {
        clipboardImageCacheLog.error("Refusing the clipboard cache folder %{public}s: not a private folder",
                                     path);
        return false;
    }
    if ((info.st_mode & 07777) != 0700 && ::chmod(native.constData(), 0700) != 0)
        return false;
    return true;
}

int openFolder(const QString& path)
{
    return ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

} // namespace

QString ClipboardImageCache::defaultFolder()
{
    // XDG_RUNTIME_DIR, or Qt's private fallback (also 0700) when the session has none.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtime + QStringLiteral("/marbletray/clipboard");
}

ClipboardImageCache::ClipboardImageCache(QString folder)
    : m_folder(QDir::cleanPath(std::move(folder)))
{}

bool ClipboardImageCache::ensureFolder() const
{
    const QString parent = QFileInfo(m_folder).absolutePath();
    return makePrivateFolder(parent) && makePrivateFolder(m_folder);
}

void ClipboardImageCache::reset() const
{
    if (!ensureFolder())
        return;
    const int dirFd = openFolder(m_folder);
    if (dirFd < 0)
        return;
    DIR* dir = ::fdopendir(dirFd);
    if (!dir) {
        ::close(dirFd);
        return;
    }
    while (dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        // unlinkat removes a link itself, never what it points to.
        if (::unlinkat(::dirfd(dir), name, 0) != 0 && errno == EISDIR)
            ::unlinkat(::dirfd(dir), name, AT_REMOVEDIR);
    }
    ::closedir(dir);
}

std::optional<QString> ClipboardImageCache::write(const QByteArray& bytes, const QString& extension) const
{
    const QString name =
        QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QLatin1Char('.') + extension;
    const QByteArray finalName = QFile::encodeName(name);
    const QByteArray tempName = "." + finalName + ".part";
    auto fail = [](const char* what) {
        clipboardImageCacheLog.error("Failed to write clipboard image to cache: %{public}s",
                                     QString::fromUtf8(what));
        return std::nullopt;
    };
    if (!ensureFolder())
        return fail("the cache folder is not usable");
    const int dirFd = openFolder(m_folder);
    if (dirFd < 0)
        return fail(std::strerror(errno));
    const int fd =
        ::openat(dirFd, tempName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int error = errno;
        ::close(dirFd);
        return fail(std::strerror(error));
    }
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, std::size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += n;
    }
    const int writeError = written == bytes.size() ? 0 : errno;
    if (::close(fd) != 0 || writeError != 0 ||
        ::renameat(dirFd, tempName.constData(), dirFd, finalName.constData()) != 0) {
        const int error = writeError ? writeError : errno;
        ::unlinkat(dirFd, tempName.constData(), 0);
        ::close(dirFd);
        return fail(std::strerror(error ? error : EIO));
    }
    ::close(dirFd);
    return m_folder + QLatin1Char('/') + name;
}

bool ClipboardImageCache::isInFolder(const QString& path) const
{
    const QFileInfo info(path);
    return QDir::cleanPath(info.absolutePath()) == m_folder && !info.fileName().startsWith(QLatin1Char('.'));
}

std::optional<QByteArray> ClipboardImageCache::read(const QString& path) const
{
    if (!isInFolder(path))
        return std::nullopt;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat info
    {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > maxFileBytes) {
        ::close(fd);
        return std::nullopt;
    }
    QByteArray bytes(qsizetype(info.st_size), Qt::Uninitialized);
    qsizetype got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, std::size_t(bytes.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += n;
    }
    ::close(fd);
    if (got != bytes.size())
        return std::nullopt;
    return bytes;
}

void ClipboardImageCache::remove(const QString& path) const
{
    if (isInFolder(path))
        ::unlink(QFile::encodeName(path).constData());
}

QStringList ClipboardImageCache::fileNames() const
{
    return QDir(m_folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                    QDir::Name);
}

} // namespace marbletray
