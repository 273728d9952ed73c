#pragma once

#include <QByteArray>

#include <cstdio>

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace marbletray::test {

/// Writes `bytes` to the file whose name is `path`'s very bytes, which need not be UTF-8
/// (QFile cannot name such a file), making its folder when it is missing.
inline bool writeByteNamed(const QByteArray& path, const QByteArray& bytes)
{
    ::mkdir(path.left(path.lastIndexOf('/')).constData(), 0700);
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    return ::close(fd) == 0 && written;
}

/// Removes `folder` and all it holds, by the entries' bytes: QTemporaryDir names them as
/// text and cannot remove a name that is no UTF-8.
inline void removeByteNamedTree(const QByteArray& folder)
{
    ::nftw(
        folder.constData(), [](const char* path, const struct stat*, int, FTW*) { return std::remove(path); },
        16, FTW_DEPTH | FTW_PHYS);
}

} // namespace marbletray::test
