#pragma once

#include <QObject>
#include <QStringList>

class QLocalServer;

namespace marbletray {

/// One instance per user session: the first process takes a lock beside the socket, holds
/// it for its whole life and listens on a local socket in `$XDG_RUNTIME_DIR`; a later one
/// hands its command line to it and exits. A later one that cannot reach the holder of the
/// lock does not run either: two copies would overwrite each other's settings.
class SingleInstance final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SingleInstance)

public:
    enum class Role
    {
        Primary,   ///< this process holds the instance lock (and listens, unless logged)
        Forwarded, ///< another instance is running and received the arguments
        Failed,    ///< another instance holds the lock but did not take the arguments, or
                   ///< the lock could not be taken: this process must not run (`failureReason`)
    };

    explicit SingleInstance(QObject* parent = nullptr);
    ~SingleInstance() override;

    /// The socket's path: `$XDG_RUNTIME_DIR/marbletray.socket` (a private folder of the
    /// temporary directory when the runtime folder is not set).
    static QString socketPath();

    /// Becomes the primary instance, or forwards `arguments` (the command line without the
    /// program name) to the running one. Call once.
    Role start(const QStringList& arguments);

    /// Why `start` failed, in words for the user; empty otherwise.
    QString failureReason() const { return m_failureReason; }

    /// Leaves the instance lock to the end of the process rather than to this object's
    /// destruction: settings still written after it (at exit) are then covered too.
    void keepLockUntilExit() { m_keepLockUntilExit = true; }

Q_SIGNALS:
    /// A later process handed its command line to this, the primary, instance.
    void argumentsReceived(const QStringList& arguments);

private:
    Role fail(const QString& reason);
    Role forward(const QString& path, const QStringList& arguments);
    void listen(const QString& path);

    QLocalServer* m_server = nullptr;
    /// The instance lock (an flock on an open file), held until this object goes.
    int m_lockFd = -1;
    bool m_keepLockUntilExit = false;
    QString m_failureReason;
};

} // namespace marbletray
