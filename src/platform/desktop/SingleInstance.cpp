#include "platform/desktop/SingleInstance.h"

#include "platform/Log.h"
#include "platform/desktop/InstanceMessage.h"
#include "platform/files/FileLock.h"
#include "platform/files/RuntimeFolder.h"
#include "platform/files/SocketPath.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QSocketNotifier>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace marbletray {
namespace {

const Log singleInstanceLog("SingleInstance");

constexpr int connectTimeoutMs = 500;
constexpr int replyTimeoutMs = 5000;
constexpr int connectRetryMs = 100;
// Pause of the listener after an error that accepting cannot clear.
constexpr int acceptPauseMs = 100;
// Also the most connections taken before the event loop turns again.
constexpr int listenBacklog = 64;
// What one read of a client takes at most.
constexpr qint64 readChunk = 16 * 1024;

bool isPowerOfTen(qint64 n)
{
    qint64 mark = 1;
    while (mark < n)
        mark *= 10;
    return mark == n;
}

/// The user id of the process at the other end of a connected local socket; -1 if unknown.
qint64 peerUid(qintptr fd)
{
    struct ucred credentials
    {};
    socklen_t size = sizeof(credentials);
    if (fd < 0 || ::getsockopt(int(fd), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 ||
        size != sizeof(credentials))
        return -1;
    return credentials.uid;
}

} // namespace

SingleInstance::SingleInstance(QObject* parent)
    : QObject(parent)
{}

SingleInstance::~SingleInstance()
{
    for (Client& client : m_clients)
        release(client);
    delete m_notifier;
    m_notifier = nullptr;
    if (m_listenFd >= 0) {
        ::close(m_listenFd);
        ::unlink(QFile::encodeName(m_listenPath).constData());
    }
    if (m_spareFd >= 0)
        ::close(m_spareFd);
    // Kept open on purpose when asked: the system releases the lock as the process ends.
    if (m_lockFd >= 0 && !m_keepLockUntilExit)
        ::close(m_lockFd);
}

QString SingleInstance::socketPath()
{
    const QString folder = RuntimeFolder::path();
    if (folder.isEmpty())
        return {};
    return QDir(folder).filePath(QStringLiteral("marbletray.socket"));
}

SingleInstance::Role SingleInstance::fail(const QString& reason)
{
    singleInstanceLog.error("Not starting: %{public}s", reason);
    m_failureReason = reason;
    return Role::Failed;
}

SingleInstance::Role SingleInstance::start(const QStringList& arguments)
{
    QString why;
    const QString folder = RuntimeFolder::path(&why);
    if (folder.isEmpty()) {
        m_lacksAPrivateFolder = true;
        return fail(
            QStringLiteral("no private folder for the instance socket and the sync lock: %1").arg(why));
    }
    const QString path = QDir(folder).filePath(QStringLiteral("marbletray.socket"));

    // The lock, not the socket, says whether an instance runs: a socket can be missing,
    // stale or busy, the lock goes only with its process (the kernel drops it, also on a
    // crash). Not inherited by the programs this process launches.
    const QString lockPath = path + QStringLiteral(".lock");
    const int fd = FileLock::openLockFile(lockPath);
    if (fd < 0) {
        const int error = errno;
        m_lockFileUnusable = true;
        return fail(
            QStringLiteral("cannot open %1: %2").arg(lockPath, QString::fromLocal8Bit(std::strerror(error))));
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        m_lockFd = fd;
        listen(path);
        return Role::Primary;
    }
    const int error = errno;
    ::close(fd);
    if (error != EWOULDBLOCK) {
        m_lockFileUnusable = true;
        return fail(
            QStringLiteral("cannot lock %1: %2").arg(lockPath, QString::fromLocal8Bit(std::strerror(error))));
    }
    return forward(path, arguments);
}

SingleInstance::Role SingleInstance::forward(const QString& path, const QStringList& arguments)
{
    const QByteArray message = InstanceMessage::encode(arguments);
    if (message.size() - InstanceMessage::headerSize > InstanceMessage::maxBodySize)
        return fail(QStringLiteral("marbleTray is already running, and the command line is too long to "
                                   "hand over to it"));

    // The holder of the lock may still be starting: its socket comes a moment later.
    QElapsedTimer waited;
    waited.start();
    const SocketPath reach(path);
    if (reach.native().isEmpty())
        return fail(
            QStringLiteral("marbleTray is already running but cannot be reached (%1)").arg(reach.error()));
    QLocalSocket socket;
    for (;;) {
        socket.connectToServer(reach.name());
        if (socket.waitForConnected(connectTimeoutMs))
            break;
        socket.abort();
        if (waited.elapsed() >= replyTimeoutMs)
            return fail(QStringLiteral("marbleTray is already running but cannot be reached (%1)")
                            .arg(socket.errorString()));
        QThread::msleep(connectRetryMs);
    }
    // The folder is private, yet the arguments name the user's files: they go to no one else.
    const qint64 listener = peerUid(socket.socketDescriptor());
    if (listener != qint64(::getuid()))
        return fail(QStringLiteral("the instance socket %1 is held by another user (%2)")
                        .arg(path, QString::number(listener)));
    socket.write(message);
    bool acknowledged = false;
    if (socket.waitForBytesWritten(replyTimeoutMs)) {
        while (socket.bytesAvailable() < 1 && socket.waitForReadyRead(replyTimeoutMs)) {
        }
        char reply = 0;
        acknowledged = socket.read(&reply, 1) == 1 && reply == InstanceMessage::acknowledgement;
    }
    if (acknowledged)
        return Role::Forwarded;
    return fail(
        QStringLiteral("marbleTray is already running but did not answer (%1)").arg(socket.errorString()));
}

void SingleInstance::listen(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    // A folder deeper than a socket address holds is bound through a descriptor of it.
    const SocketPath reach(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    static_assert(SocketPath::maxBytes < sizeof(address.sun_path));
    if (reach.native().isEmpty()) {
        singleInstanceLog.error("Cannot listen on %{public}s: %{public}s", path, reach.error());
        return;
    }
    std::memcpy(address.sun_path, reach.native().constData(), size_t(reach.native().size()));
    // Holding the lock, any socket there is a leftover of a process that died.
    ::unlink(native.constData());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
        ::chmod(native.constData(), 0600) != 0 || ::listen(fd, listenBacklog) != 0) {
        // Still the one instance; later starts cannot hand over and say so.
        const int error = errno;
        singleInstanceLog.error("Cannot listen on %{public}s: %{public}s", path,
                                QString::fromLocal8Bit(std::strerror(error)));
        if (fd >= 0)
            ::close(fd);
        return;
    }
    m_listenFd = fd;
    m_listenPath = path;
    m_spareFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    m_notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SingleInstance::acceptClients);
    m_resume.setSingleShot(true);
    m_resume.setInterval(acceptPauseMs);
    connect(&m_resume, &QTimer::timeout, this, [this] {
        m_notifier->setEnabled(true);
        acceptClients();
    });
    for (Client& client : m_clients) {
        client.notifier = new QSocketNotifier(QSocketNotifier::Read, this);
        connect(client.notifier, &QSocketNotifier::activated, this, [this, &client] {
            readClient(client);
            watchClients();
        });
    }
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, &SingleInstance::expireClients);
}

void SingleInstance::acceptClients()
{
    // Whatever accepting meets, the socket stays open and listened to. A batch at a time:
    // the notifier is level-triggered and brings the rest once the event loop has turned,
    // so a flood keeps neither the clients held nor the rest of the program waiting.
    for (int taken = 0; taken < listenBacklog; ++taken) {
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd >= 0) {
            takeClient(fd);
            continue;
        }
        const int error = errno;
        if (error == EAGAIN || error == EWOULDBLOCK)
            return;
        if (error == EINTR || error == ECONNABORTED || error == EPROTO)
            continue;
        if (error == EMFILE || error == ENFILE) {
            // Out of descriptors: the oldest clients go first, then the waiting one is turned
            // away with the reserve, so the queue drains.
            if (Client* oldest = oldestClient()) {
                turnAway(*oldest);
                continue;
            }
            turnAwayOne();
        }
        // A lasting failure writes a few lines, not ten a second.
        ++m_acceptFailures;
        if (isPowerOfTen(m_acceptFailures)) {
            singleInstanceLog.error("Accepting on the instance socket failed %{public}d times (%{public}s): "
                                    "listening on",
                                    m_acceptFailures, QString::fromLocal8Bit(std::strerror(error)));
        }
        // Not in a busy loop: the notifier is level-triggered.
        m_notifier->setEnabled(false);
        m_resume.start();
        return;
    }
}

void SingleInstance::turnAwayOne()
{
    if (m_spareFd < 0)
        return;
    ::close(m_spareFd);
    const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        noteDropped();
    }
    m_spareFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
}

void SingleInstance::takeClient(int fd)
{
    const qint64 uid = peerUid(fd);
    if (uid != qint64(::getuid())) {
        singleInstanceLog.error("Refusing a connection to the instance socket from user %{public}d", uid);
        ::close(fd);
        return;
    }
    Client* client = nullptr;
    while (client == nullptr) {
        for (Client& free : m_clients) {
            if (free.fd < 0) {
                client = &free;
                break;
            }
        }
        if (client == nullptr) {
            // All held: the oldest goes, unless what it has sent by now is its whole message.
            Client& oldest = *oldestClient();
            readClient(oldest);
            if (oldest.fd >= 0)
                turnAway(oldest);
        }
    }
    client->fd = fd;
    client->deadline = QDeadlineTimer(clientTimeoutMs);
    // A later start writes its message as soon as it is connected: after a flood of
    // connections waiting in the queue, it is all there already, and the client holds no slot.
    readClient(*client);
    if (client->fd >= 0) {
        client->notifier->setSocket(fd);
        client->notifier->setEnabled(true);
    }
    watchClients();
}

void SingleInstance::readClient(Client& client)
{
    if (client.fd < 0)
        return;
    // Never more than the message announced: the header first, then the body.
    for (;;) {
        const qint64 have = client.received.size();
        qint64 wanted = InstanceMessage::headerSize - have;
        if (wanted <= 0) {
            const qint64 body = InstanceMessage::announcedBodySize(client.received);
            if (body < 0) {
                refuse(client, "too long");
                return;
            }
            wanted = InstanceMessage::headerSize + body - have;
        }
        if (wanted == 0)
            break;
        char chunk[readChunk];
        const ssize_t n = ::recv(client.fd, chunk, size_t(std::min(wanted, readChunk)), MSG_DONTWAIT);
        if (n > 0) {
            client.received.append(chunk, n);
            continue;
        }
        const int error = errno;
        if (n < 0 && error == EINTR)
            continue;
        if (n < 0 && (error == EAGAIN || error == EWOULDBLOCK))
            return;
        // Gone, or broken, before its message was whole.
        release(client);
        return;
    }
    char more = 0;
    if (::recv(client.fd, &more, 1, MSG_DONTWAIT | MSG_PEEK) > 0) {
        refuse(client, "trailing bytes");
        return;
    }
    const std::optional<QStringList> arguments =
        InstanceMessage::decodeBody(QByteArrayView(client.received).sliced(InstanceMessage::headerSize));
    if (!arguments) {
        refuse(client, "malformed");
        return;
    }
    answer(client, *arguments);
}

void SingleInstance::answer(Client& client, const QStringList& arguments)
{
    // The client's side of the socket holds nothing unread: one byte always fits.
    (void)::send(client.fd, &InstanceMessage::acknowledgement, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    release(client);
    // From the event loop: whatever the receiver does (a dialog with its own event loop),
    // the listener is between two clients.
    QMetaObject::invokeMethod(
        this, [this, arguments] { Q_EMIT argumentsReceived(arguments); }, Qt::QueuedConnection);
}

void SingleInstance::refuse(Client& client, const char* why)
{
    release(client);
    // A flood of bad messages writes a few lines, not one per connection.
    ++m_refused;
    if (m_refused <= 10 || isPowerOfTen(m_refused)) {
        singleInstanceLog.error("Ignoring a message from another instance: %{public}s (%{public}d so far)",
                                why, m_refused);
    }
}

void SingleInstance::turnAway(Client& client)
{
    release(client);
    noteDropped();
}

void SingleInstance::release(Client& client)
{
    if (client.fd < 0)
        return;
    // Not watched once closed: the number may come back at once for another client.
    client.notifier->setEnabled(false);
    ::close(client.fd);
    client.fd = -1;
    client.received = QByteArray();
}

void SingleInstance::expireClients()
{
    for (Client& client : m_clients) {
        if (client.fd >= 0 && client.deadline.hasExpired()) {
            // A last read: its message may have come while the event loop was busy.
            readClient(client);
            if (client.fd >= 0)
                turnAway(client);
        }
    }
    watchClients();
}

void SingleInstance::watchClients()
{
    // Once armed, the timer is due no later than the oldest client's deadline (clients come
    // in the order of their deadlines), so it is not restarted for each connection.
    const Client* oldest = oldestClient();
    if (oldest == nullptr) {
        m_deadline.stop();
        return;
    }
    if (!m_deadline.isActive())
        m_deadline.start(int(std::max<qint64>(0, oldest->deadline.remainingTime())));
}

SingleInstance::Client* SingleInstance::oldestClient()
{
    Client* oldest = nullptr;
    for (Client& client : m_clients) {
        if (client.fd >= 0 && (oldest == nullptr || client.deadline < oldest->deadline))
            oldest = &client;
    }
    return oldest;
}

void SingleInstance::noteDropped()
{
    ++m_dropped;
    // A flood writes a few lines, not one per connection.
    if (isPowerOfTen(m_dropped)) {
        singleInstanceLog.error("Connections to the instance socket turned away (too many, or silent): "
                                "%{public}d so far",
                                m_dropped);
    }
}

} // namespace marbletray
