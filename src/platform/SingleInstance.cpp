#include "platform/SingleInstance.h"

#include "platform/Log.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QThread>
#include <QtEndian>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace marbletray {
namespace {

const Log singleInstanceLog("SingleInstance");

// A message is a 4-byte big-endian length and a UTF-8 JSON array of strings; the reply
// is one acknowledgement byte.
constexpr qint64 maxMessageSize = 64 * 1024;
constexpr char ack = '\x06';
constexpr int connectTimeoutMs = 500;
constexpr int replyTimeoutMs = 5000;
constexpr int clientTimeoutMs = 5000;
constexpr int connectRetryMs = 100;

/// The private folder for the socket when there is no runtime folder; null when it cannot
/// be made ours alone.
QString privateTempFolder()
{
    const QString path = QDir(QDir::tempPath()).filePath(QStringLiteral("marbletray-%1").arg(::getuid()));
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    struct stat info
    {};
    // Someone else's folder (or a symlink) in the shared temporary directory is not ours to use.
    if (::lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid())
        return {};
    if ((info.st_mode & 0077) != 0 && ::chmod(native.constData(), 0700) != 0)
        return {};
    return path;
}

QByteArray encode(const QStringList& arguments)
{
    const QByteArray body =
        QJsonDocument(QJsonArray::fromStringList(arguments)).toJson(QJsonDocument::Compact);
    QByteArray message(4, '\0');
    qToBigEndian<quint32>(quint32(body.size()), message.data());
    return message + body;
}

/// Reads one client's message as it arrives; drops the client on a bad one.
class ClientReader final : public QObject
{
public:
    ClientReader(QLocalSocket* socket, SingleInstance* owner)
        : QObject(socket)
        , m_socket(socket)
        , m_owner(owner)
    {
        connect(socket, &QLocalSocket::readyRead, this, &ClientReader::read);
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // A client that connects and says nothing does not stay forever.
        m_timer = startTimer(clientTimeoutMs);
    }

protected:
    void timerEvent(QTimerEvent*) override { drop("timed out"); }

private:
    void read()
    {
        m_buffer += m_socket->readAll();
        if (m_buffer.size() < 4)
            return;
        const quint32 length = qFromBigEndian<quint32>(m_buffer.constData());
        if (length > maxMessageSize) {
            drop("too long");
            return;
        }
        if (m_buffer.size() < 4 + qint64(length))
            return;
        if (m_buffer.size() > 4 + qint64(length)) {
            drop("trailing bytes");
            return;
        }
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(m_buffer.mid(4), &error);
        QStringList arguments;
        bool valid = error.error == QJsonParseError::NoError && document.isArray();
        if (valid) {
            for (const QJsonValue& value : document.array()) {
                if (!value.isString()) {
                    valid = false;
                    break;
                }
                arguments << value.toString();
            }
        }
        if (!valid) {
            drop("malformed");
            return;
        }
        m_buffer.clear();
        killTimer(m_timer);
        m_socket->write(&ack, 1);
        m_socket->flush();
        m_socket->disconnectFromServer();
        if (m_owner)
            Q_EMIT m_owner->argumentsReceived(arguments);
    }

    void drop(const char* why)
    {
        singleInstanceLog.error("Ignoring a message from another instance: %{public}s", why);
        killTimer(m_timer);
        m_buffer.clear();
        disconnect(m_socket, &QLocalSocket::readyRead, this, &ClientReader::read);
        m_socket->abort();
        m_socket->deleteLater();
    }

    QLocalSocket* m_socket;
    QPointer<SingleInstance> m_owner;
    QByteArray m_buffer;
    int m_timer = 0;
};

} // namespace

SingleInstance::SingleInstance(QObject* parent)
    : QObject(parent)
{}

SingleInstance::~SingleInstance()
{
    delete m_server;
    m_server = nullptr;
    // Kept open on purpose when asked: the system releases the lock as the process ends.
    if (m_lockFd >= 0 && !m_keepLockUntilExit)
        ::close(m_lockFd);
}

QString SingleInstance::socketPath()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty())
        return QDir(runtime).filePath(QStringLiteral("marbletray.socket"));
    const QString folder = privateTempFolder();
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
    const QString path = socketPath();
    if (path.isEmpty())
        return fail(QStringLiteral("no private folder for the instance socket"));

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
    const QByteArray message = encode(arguments);
    if (message.size() - 4 > maxMessageSize)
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
    socket.write(message);
    bool acknowledged = false;
    if (socket.waitForBytesWritten(replyTimeoutMs)) {
        while (socket.bytesAvailable() < 1 && socket.waitForReadyRead(replyTimeoutMs)) {
        }
        char reply = 0;
        acknowledged = socket.read(&reply, 1) == 1 && reply == ack;
    }
    if (acknowledged)
        return Role::Forwarded;
    return fail(
        QStringLiteral("marbleTray is already running but did not answer (%1)").arg(socket.errorString()));
}

void SingleInstance::listen(const QString& path)
{
    // Holding the lock, any socket there is a leftover of a process that died.
    QLocalServer::removeServer(path);
    auto* server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(path)) {
        // Still the one instance; later starts cannot hand over and say so.
        singleInstanceLog.error("Cannot listen on %{public}s: %{public}s", path, server->errorString());
        delete server;
        return;
    }
    delete m_server;
    m_server = server;
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* client = m_server->nextPendingConnection())
            new ClientReader(client, this);
    });
}

} // namespace marbletray
