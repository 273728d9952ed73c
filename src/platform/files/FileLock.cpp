/*
 * Takes an exclusive `flock` by polling: `acquire` opens its own descriptor, tries the lock
 * without blocking, and sleeps between tries until the wait is used up. The descriptor goes into
 * `m_fd` only once it is locked, so `m_fd >= 0` means the lock is held.
 */
#include "platform/files/FileLock.h"

#include <QElapsedTimer>
#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

namespace marbletray {
namespace {

constexpr long pollNs = 2 * 1000 * 1000;

} // namespace

FileLock::~FileLock()
{
    release();
}

FileLock::Result FileLock::acquire(const QString& path, int waitMs, QString* error)
{
    // A second open of the same file is a separate open description, so a lock still held here
    // would make this call `Busy` against itself.
    release();
    const int fd = openLockFile(path);
    if (fd < 0) {
        if (error) {
            *error = QStringLiteral("Cannot open the lock file %1: %2")
                         .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        }
        return Result::Failed;
    }
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            m_fd = fd;
            return Result::Locked;
        }
        // Saved at once, since `close` may overwrite errno before the message is built.
        const int code = errno;
        if (code == EINTR) {
            continue;
        }
        if (code != EWOULDBLOCK) {
            ::close(fd);
            if (error) {
                *error = QStringLiteral("Cannot lock %1: %2")
                             .arg(path, QString::fromLocal8Bit(std::strerror(code)));
            }
            return Result::Failed;
        }
        // Tested after a try, so a `waitMs` of 0 still makes one attempt.
        if (waited.elapsed() >= waitMs) {
            ::close(fd);
            if (error) {
                *error = QStringLiteral("%1 is held by another writer").arg(path);
            }
            return Result::Busy;
        }
        const struct timespec pause = {0, pollNs};
        ::nanosleep(&pause, nullptr);
    }
}

int FileLock::openLockFile(const QString& path)
{
    // Without O_CLOEXEC a program started meanwhile would inherit the descriptor and keep the lock
    // after `release`.
    return ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY,
                  0600);
}

void FileLock::release()
{
    if (m_fd >= 0) {
        // Closing the descriptor drops the lock.
        ::close(m_fd);
        m_fd = -1;
    }
}

} // namespace marbletray
