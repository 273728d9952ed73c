#include "platform/files/NativePath.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <memory>

#include <dirent.h>
#include <unistd.h>

namespace marbletray::NativePath {
namespace {

struct FolderCloser
{
    void operator()(DIR* folder) const { ::closedir(folder); }
};

} // namespace

QString display(const QByteArray& path)
{
    return QFile::decodeName(path);
}

bool survivesText(const QByteArray& path)
{
    return QFile::encodeName(QFile::decodeName(path)) == path;
}

QByteArray fileName(const QByteArray& path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

QByteArray join(const QByteArray& folder, const QByteArray& name)
{
    if (folder.isEmpty() || folder.endsWith('/'))
        return folder + name;
    return folder + '/' + name;
}

QByteArray clean(const QByteArray& path)
{
    if (path.isEmpty())
        return path;
    const bool rooted = path.startsWith('/');
    QList<QByteArray> kept;
    for (const QByteArray& segment : path.split('/')) {
        if (segment.isEmpty() || segment == ".")
            continue;
        if (segment == "..") {
            if (!kept.isEmpty() && kept.constLast() != "..") {
                kept.removeLast();
                continue;
            }
            // Nothing is above the root.
            if (rooted)
                continue;
        }
        kept << segment;
    }
    const QByteArray cleaned = (rooted ? QByteArray("/") : QByteArray()) + kept.join('/');
    return cleaned.isEmpty() ? QByteArray(".") : cleaned;
}

QByteArray absolute(const QByteArray& path, const QByteArray& base)
{
    return clean(path.startsWith('/') ? path : join(base, path));
}

QByteArray workingFolder()
{
    QByteArray folder(4096, '\0');
    for (;;) {
        if (::getcwd(folder.data(), size_t(folder.size())) != nullptr)
            return QByteArray(folder.constData());
        if (errno != ERANGE || folder.size() >= 1024 * 1024)
            return {};
        folder.resize(folder.size() * 2);
    }
}

QByteArray fromUrl(const QUrl& url)
{
    if (!url.isLocalFile())
        return {};
    // Fully encoded, the path is ASCII: every byte beyond it, and every '%', is written %XX.
    const QByteArray path = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    // A host is kept as QUrl::toLocalFile keeps it, the way SMB names a share.
    if (url.host().isEmpty())
        return path;
    return "//" + QFile::encodeName(url.host()) + (path.startsWith('/') || path.isEmpty() ? "" : "/") + path;
}

QUrl toUrl(const QByteArray& path)
{
    // With an empty authority written out, a path that starts with "//" stays the path. A
    // relative one is written without it: after "file://" its first folder would be a host.
    const QByteArray encoded = path.toPercentEncoding("/");
    return QUrl::fromEncoded((path.startsWith('/') ? "file://" : "file:") + encoded, QUrl::StrictMode);
}

QList<QByteArray> entries(const QByteArray& folder)
{
    QList<QByteArray> names;
    const std::unique_ptr<DIR, FolderCloser> listing(::opendir(folder.constData()));
    if (!listing)
        return names;
    while (const dirent* entry = ::readdir(listing.get())) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names << name;
    }
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace marbletray::NativePath
