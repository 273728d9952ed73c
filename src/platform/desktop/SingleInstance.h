#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <array>

class QSocketNotifier;

namespace marbletray {

/// One instance per user session: the first process takes a lock beside the socket, holds
/// it for its whole life and listens on a local socket in the user's private runtime folder
/// (`RuntimeFolder`); a later one hands its command line to it and exits. A later one that
/// cannot reach the holder of the lock does not run either: two copies would overwrite each
/// other's settings. Each side makes sure the other is the same user (`SO_PEERCRED`), and
/// the listener holds a bounded number of clients, each for a short time and never more
/// than one message's bytes, in slots made once: a flood of connections neither exhausts
/// the process nor keeps a later start waiting, and leaves nothing behind.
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

    /// Clients held at once while their message comes; a new one beyond turns the oldest
    /// away, after a last read of what it has sent.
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
    /// After `Failed`: the lock file could not be opened or locked (not because another
    /// instance holds it).
    bool lockFileUnusable() const { return m_lockFileUnusable; }

    /// Leaves the instance lock to the end of the process rather than to this object's
    /// destruction: settings still written after it (at exit) are then covered too.
    void keepLockUntilExit() { m_keepLockUntilExit = true; }

Q_SIGNALS:
    /// A later process handed its command line to this, the primary, instance. Emitted from
    /// the event loop once that process has its answer.
    void argumentsReceived(const QStringList& arguments);

private:
    /// A slot for a client whose message is on its way. The notifier is made once and
    /// serves every client of the slot; `fd` is -1 while the slot is free.
    struct Client
    {
        int fd = -1;
        QSocketNotifier* notifier = nullptr;
        QByteArray received;
        QDeadlineTimer deadline;
    };

    Role fail(const QString& reason);
    Role forward(const QString& path, const QStringList& arguments);
    void listen(const QString& path);
    void acceptClients();
    void takeClient(int fd);
    void readClient(Client& client);
    void answer(Client& client, const QStringList& arguments);
    void refuse(Client& client, const char* why);
    void turnAway(Client& client);
    void release(Client& client);
    void turnAwayOne();
    void expireClients();
    void watchClients();
    Client* oldestClient();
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
    std::array<Client, maxClients> m_clients;
    /// Fires at the oldest client's deadline; stopped while no client is held.
    QTimer m_deadline;
    qint64 m_dropped = 0;
    qint64 m_refused = 0;
    qint64 m_acceptFailures = 0;
    /// The instance lock (an flock on an open file), held until this object goes.
    int m_lockFd = -1;
    bool m_keepLockUntilExit = false;
    QString m_failureReason;
    bool m_lacksAPrivateFolder = false;
    bool m_lockFileUnusable = false;
};

} // namespace marbletray
