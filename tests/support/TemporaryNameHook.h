#pragma once

#include "platform/OwnTemporaryFileTesting.h"

#include <QByteArray>
#include <QFile>

#include <atomic>
#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace marbletray::test {

/// While it lives, `change` runs on whatever lies at a temporary file's name at `moment` of
/// every write, as another process that may write the folder could; the moments it ran at are
/// counted.
class TemporaryNameHook final
{
    Q_DISABLE_COPY_MOVE(TemporaryNameHook)

public:
    TemporaryNameHook(OwnTemporaryFile::Moment moment,
                      std::function<void(const QByteArray& temporaryPath)> change)
        : TemporaryNameHook(moment, QString(), std::move(change))
    {}
    /// The same for the temporary files of `targetName` alone, when it is given: a write may
    /// make others on the way (the record of a sync write).
    TemporaryNameHook(OwnTemporaryFile::Moment moment, const QString& targetName,
                      std::function<void(const QByteArray& temporaryPath)> change)
    {
        OwnTemporaryFileTesting::setHook([this, moment, targetName, change = std::move(change)](
                                             OwnTemporaryFile::Moment at, const QByteArray& temporaryPath) {
            const QByteArray name = temporaryPath.mid(temporaryPath.lastIndexOf('/') + 1);
            if (at == moment &&
                (targetName.isEmpty() || OwnTemporaryFile::isOurs(QFile::decodeName(name), targetName))) {
                ++m_ran;
                change(temporaryPath);
            }
        });
    }
    ~TemporaryNameHook() { OwnTemporaryFileTesting::setHook({}); }

    int ran() const { return m_ran; }

private:
    std::atomic<int> m_ran{0};
};

/// Writes `bytes` over the start of the file at `path`, the same file: what a read of the
/// disk then finds is not what was written.
inline bool overwriteInPlace(const QByteArray& path, const QByteArray& bytes)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    const bool written = ::pwrite(fd, bytes.constData(), size_t(bytes.size()), 0) == bytes.size();
    return ::close(fd) == 0 && written;
}

} // namespace marbletray::test
