/*
 * Keeps image bytes as files in one private folder, reached through paths that `write` hands out
 * and `read` and `remove` take back. Both take a path only if `isInFolder` places it directly in
 * that folder. `write` and `reset` first go through `ensureFolder`, which checks the folder and
 * its parent again on each call, so a folder lost or replaced meanwhile is noticed. The object
 * holds nothing but the folder's path; the state is on disk.
 */
#include "widgets/ClipboardImageCache.h"

#include "platform/FileWriter.h"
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
    // EEXIST is let through because anything may have the name, even a link or a file; the checks
    // below decide.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat info
    {};
    // lstat describes a link itself; stat would describe its target and the link test could never
    // match.
    if (::lstat(native.constData(), &info) != 0)
        return false;
    if (S_ISLNK(info.st_mode) || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid()) {
        clipboardImageCacheLog.error("Refusing the clipboard cache folder %{public}s: not a private folder",
                                     path);
        return false;
    }
    // The mask takes in the set-id and sticky bits too: 0755 and 01700 both differ from 0700 and
    // are reset.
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
    // The parent comes first: mkdir makes one level only, and a refused parent stops the second
    // call.
    return makePrivateFolder(parent) && makePrivateFolder(m_folder);
}

void ClipboardImageCache::reset() const
{
    if (!ensureFolder())
        return;
    const int dirFd = openFolder(m_folder);
    if (dirFd < 0)
        return;
    // On success the stream owns `dirFd` and closedir closes it; on failure it is still ours to
    // close.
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
    if (!ensureFolder()) {
        clipboardImageCacheLog.error(
            "Failed to write clipboard image to cache: the cache folder is not usable");
        return std::nullopt;
    }
    const QString path = m_folder + QLatin1Char('/') + name;
    const FileWriter::Result written = FileWriter::write(path, bytes);
    if (!written.ok()) {
        clipboardImageCacheLog.error("Failed to write clipboard image to cache: %{public}s", written.reason);
        return std::nullopt;
    }
    return path;
}

bool ClipboardImageCache::isInFolder(const QString& path) const
{
    const QFileInfo info(path);
    // With the folder /a/c, "/a/c/../x.png" comes out as /a and is refused, as is a file in a
    // subfolder. Names with a leading dot are refused too.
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
    // Asked of the open descriptor, so the type and size are those of the very file read below,
    // even if the path is replaced meanwhile.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > maxFileBytes) {
        ::close(fd);
        return std::nullopt;
    }
    QByteArray bytes(qsizetype(info.st_size), Qt::Uninitialized);
    qsizetype got = 0;
    // One read may return less than asked for, so `got` moves on until the size is reached; a
    // signal's interruption only repeats the call.
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, std::size_t(bytes.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += n;
    }
    ::close(fd);
    // A file that shrank after fstat ends early; its buffer's tail is uninitialized, so nothing is
    // returned.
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
