#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

class QLocalSocket;
class QSocketNotifier;

namespace marbletray {

/// One instance per user session: the first process takes a lock beside the socket, holds
/// it for its whole life and listens on a local socket in the user's private runtime folder
/// (`RuntimeFolder`); a later one hands its command line to it and exits. A later one that
/// cannot reach the holder of the lock does not run either: two copies would overwrite each
/// other's settings. Each side makes sure the other is the same user (`SO_PEERCRED`), and
/// the listener holds a bounded number of clients, each for a short time, so that a flood
/// of connections neither exhausts the process nor stops it from listening.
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

    /// Clients held at once; a new one beyond turns the oldest away.
    static constexpr int maxClients = 16;
    /// How long a client may take to send its message.
    static constexpr int clientTimeoutMs = 2000;

    /// The socket's path: `marbletray.socket` in the user's private runtime folder; empty
    /// when there is none.
    static QString socketPath();

    /// Becomes the primary instance, or forwards `arguments` (the command line without the
    /// program name) to the running one. Call once.
    Role start(const QStringList& arguments);

    /// Why `start` failed, in words for the user; empty otherwise.
    QString failureReason() const { return m_failureReason; }
    /// Whether `start` failed because no private folder could be had for the socket and
    /// the locks (`RuntimeFolder`): something the user must hear of, not only the log.
    bool lacksAPrivateFolder() const { return m_lacksAPrivateFolder; }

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
    void acceptClients();
    void takeClient(int fd);
    void turnAwayOne();
    void dropClient(QLocalSocket* client);
    void noteDropped();

    /// The listening socket, its notifier and the path it is bound to.
    int m_listenFd = -1;
    QSocketNotifier* m_notifier = nullptr;
    QString m_listenPath;
    /// A descriptor held in reserve: when the process runs out of them, it is given up for
    /// a moment to turn the waiting connection away instead of leaving it in the queue.
    int m_spareFd = -1;
    /// Listening pauses briefly after an error it cannot clear, then goes on.
    QTimer m_resume;
    /// Clients being read, oldest first.
    QList<QPointer<QLocalSocket>> m_clients;
    qint64 m_dropped = 0;
    qint64 m_acceptFailures = 0;
    /// The instance lock (an flock on an open file), held until this object goes.
    int m_lockFd = -1;
    bool m_keepLockUntilExit = false;
    QString m_failureReason;
    bool m_lacksAPrivateFolder = false;
};

} // namespace marbletray
