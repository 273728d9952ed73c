#include "platform/desktop/SingleInstance.h"

#include "platform/Log.h"
#include "platform/desktop/InstanceMessage.h"
#include "platform/files/RuntimeFolder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <utility>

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
constexpr int listenBacklog = 64;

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

/// Reads one client's message as it arrives; drops the client on a bad one.
class ClientReader final : public QObject
{
public:
    /// `timedOut` runs when the client said nothing in time (counted, not logged one by one).
    ClientReader(QLocalSocket* socket, SingleInstance* owner, std::function<void()> timedOut)
        : QObject(socket)
        , m_socket(socket)
        , m_owner(owner)
        , m_timedOut(std::move(timedOut))
    {
        connect(socket, &QLocalSocket::readyRead, this, &ClientReader::read);
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // A client that connects and says nothing does not stay long.
        m_timer = startTimer(SingleInstance::clientTimeoutMs);
    }

protected:
    void timerEvent(QTimerEvent*) override
    {
        if (m_owner && m_timedOut)
            m_timedOut();
        drop(nullptr);
    }

private:
    void read()
    {
        m_buffer += m_socket->readAll();
        if (m_buffer.size() < InstanceMessage::headerSize)
            return;
        const qint64 length = InstanceMessage::announcedBodySize(m_buffer);
        if (length < 0) {
            drop("too long");
            return;
        }
        if (m_buffer.size() < InstanceMessage::headerSize + length)
            return;
        if (m_buffer.size() > InstanceMessage::headerSize + length) {
            drop("trailing bytes");
            return;
        }
        const std::optional<QStringList> arguments =
            InstanceMessage::decodeBody(QByteArrayView(m_buffer).sliced(InstanceMessage::headerSize));
        if (!arguments) {
            drop("malformed");
            return;
        }
        m_buffer.clear();
        killTimer(m_timer);
        m_socket->write(&InstanceMessage::acknowledgement, 1);
        m_socket->flush();
        m_socket->disconnectFromServer();
        if (m_owner)
            Q_EMIT m_owner->argumentsReceived(*arguments);
    }

    void drop(const char* why)
    {
        if (why)
            singleInstanceLog.error("Ignoring a message from another instance: %{public}s", why);
        killTimer(m_timer);
        m_buffer.clear();
        disconnect(m_socket, &QLocalSocket::readyRead, this, &ClientReader::read);
        m_socket->abort();
        m_socket->deleteLater();
    }

    QLocalSocket* m_socket;
    QPointer<SingleInstance> m_owner;
    std::function<void()> m_timedOut;
    QByteArray m_buffer;
    int m_timer = 0;
};

} // namespace

SingleInstance::SingleInstance(QObject* parent)
    : QObject(parent)
{}

SingleInstance::~SingleInstance()
{
    for (const QPointer<QLocalSocket>& client : std::as_const(m_clients)) {
        if (client)
            client->abort();
    }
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
    const QByteArray nativeLock = QFile::encodeName(lockPath);
    const int fd = ::open(nativeLock.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        const int error = errno;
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
    if (error != EWOULDBLOCK)
        return fail(
            QStringLiteral("cannot lock %1: %2").arg(lockPath, QString::fromLocal8Bit(std::strerror(error))));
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
    QLocalSocket socket;
    for (;;) {
        socket.connectToServer(path);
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
        return fail(
            QStringLiteral("the instance socket %1 is held by another user (%2)").arg(path).arg(listener));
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
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (size_t(native.size()) >= sizeof(address.sun_path)) {
        singleInstanceLog.error("Cannot listen on %{public}s: the path is too long", path);
        return;
    }
    std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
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
}

void SingleInstance::acceptClients()
{
    // Whatever accepting meets, the socket stays open and listened to.
    for (;;) {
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
            m_clients.removeAll(nullptr);
            if (!m_clients.isEmpty()) {
                dropClient(m_clients.takeFirst());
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
    m_clients.removeAll(nullptr);
    while (m_clients.size() >= maxClients)
        dropClient(m_clients.takeFirst());
    auto* client = new QLocalSocket(this);
    if (!client->setSocketDescriptor(fd, QLocalSocket::ConnectedState, QIODevice::ReadWrite)) {
        ::close(fd);
        delete client;
        return;
    }
    m_clients.append(client);
    new ClientReader(client, this, [this] { noteDropped(); });
}

void SingleInstance::dropClient(QLocalSocket* client)
{
    if (!client)
        return;
    client->abort();
    client->deleteLater();
    noteDropped();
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
