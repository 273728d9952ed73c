#pragma once

#include <QString>

namespace marbletray {

/// An exclusive lock on a lock file that the kernel releases with its holder (`flock` on an
/// open descriptor): a process that is killed, or crashes, while it holds the lock leaves
/// only the file, which the next writer simply locks again. Nothing is read from the file,
/// so an empty or foreign one stops nobody.
class FileLock final
{
public:
    enum class Result
    {
        Locked, ///< held until `release` or destruction
        Busy,   ///< another open description (of this or another process) holds it
        Failed, ///< the lock file could not be opened or locked; see `error`
    };

    FileLock() = default;
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    /// Opens (creating it, mode 0600) the lock file at `path` and locks it, trying for up to
    /// `waitMs`. A symbolic link at `path` is not followed.
    Result acquire(const QString& path, int waitMs, QString* error = nullptr);
    bool isLocked() const { return m_fd >= 0; }
    void release();

    /// Opens the lock file at `path` for locking, creating it (mode 0600) when missing, never
    /// through a symbolic link: the descriptor, or -1 with errno set. A lock is held on the
    /// file itself, so it is the one file the program opens in place to create, not through
    /// `FileWriter`; nothing is ever written to it.
    static int openLockFile(const QString& path);

private:
    int m_fd = -1;
};

} // namespace marbletray
