#include "platform/desktop/SingleInstance.h"

#include "platform/files/SocketPath.h"
#include "support/LogCapture.h"
#include "support/TempEnvironment.h"
#include "support/Waits.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace marbletray {
namespace {

using marbletray::test::waitMs;

// A user other than this one, for the tests that need a foreign peer.
constexpr uid_t otherUid = 65534;

/// The address of a socket named `reach`: its path, or for a long one (under a long
/// TMPDIR) the same file through a descriptor of its folder, as the program reaches it. The
/// descriptor is held by `reach`, inherited by a child forked while it lives.
sockaddr_un socketAddress(const SocketPath& reach)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray& native = reach.native();
    std::memcpy(address.sun_path, native.constData(),
                std::min(size_t(native.size()), sizeof(address.sun_path) - 1));
    return address;
}

/// A connection made with plain calls. A primary of this process accepts nothing before the
/// event loop turns: until then, every connection made waits in its queue.
int connectTo(const QString& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const SocketPath reach(path);
    const sockaddr_un address = socketAddress(reach);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0)
        return fd;
    if (fd >= 0)
        ::close(fd);
    return -1;
}

/// What the primary does with the client on `fd`, while the event loop turns: "answered"
/// (its one acknowledgement byte, then closed), "closed unanswered", "kept open", or what
/// else it said.
QString replyOn(int fd)
{
    QByteArray reply;
    const bool closed = QTest::qWaitFor(
        [&] {
            char buffer[64];
            const ssize_t n = ::recv(fd, buffer, sizeof(buffer), MSG_DONTWAIT);
            if (n > 0)
                reply.append(buffer, n);
            return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
        },
        waitMs);
    if (!closed)
        return QStringLiteral("kept open");
    if (reply.isEmpty())
        return QStringLiteral("closed unanswered");
    return reply == QByteArray(1, '\x06') ? QStringLiteral("answered")
                                          : QStringLiteral("said %1").arg(QString::fromLatin1(reply.toHex()));
}

bool sendAll(int fd, const QByteArray& bytes)
{
    return ::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) == bytes.size();
}

/// A child process that runs `body` (raw system calls only: the parent has threads) and
/// exits with its result.
pid_t inChild(const std::function<int()>& body)
{
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(body());
    return pid;
}

/// Waits for a child while this thread's event loop turns; its exit code, or -1.
int waitForChild(pid_t pid)
{
    int status = 0;
    const bool ended = QTest::qWaitFor([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, waitMs);
    if (!ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int openFileCount()
{
    return int(
        QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size());
}

class SingleInstanceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_runtime.isValid());
        m_saved = qgetenv("XDG_RUNTIME_DIR");
        m_hadRuntime = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", m_runtime.path().toUtf8());
    }
    void TearDown() override
    {
        if (m_hadRuntime)
            qputenv("XDG_RUNTIME_DIR", m_saved);
        else
            qunsetenv("XDG_RUNTIME_DIR");
    }

    /// Starts a second process that forwards `arguments`; returns its exit code.
    static int forward(const QStringList& arguments)
    {
        QProcess client;
        client.setProgram(QStringLiteral(MARBLETRAY_SINGLE_INSTANCE_CLIENT));
        client.setArguments(arguments);
        client.setProcessChannelMode(QProcess::ForwardedChannels);
        client.start();
        if (!client.waitForStarted(waitMs))
            return -1;
        // The primary answers on this thread's event loop: keep it turning while waiting.
        if (!QTest::qWaitFor([&] { return client.state() == QProcess::NotRunning; }, waitMs))
            return -2;
        return client.exitStatus() == QProcess::NormalExit ? client.exitCode() : -3;
    }

    /// Sends raw bytes to the primary as a misbehaving client would.
    static void sendRaw(const QByteArray& bytes)
    {
        const SocketPath reach(SingleInstance::socketPath());
        QLocalSocket socket;
        socket.connectToServer(reach.name());
        ASSERT_TRUE(socket.waitForConnected(waitMs));
        socket.write(bytes);
        socket.flush();
        // The primary drops the connection; wait for it while its loop turns.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                socket.waitForReadyRead(10);
                return socket.state() == QLocalSocket::UnconnectedState;
            },
            waitMs));
        EXPECT_EQ(socket.readAll(), QByteArray());
    }

    static QByteArray frame(const QByteArray& body)
    {
        QByteArray message(4, '\0');
        qToBigEndian<quint32>(quint32(body.size()), message.data());
        return message + body;
    }

    QTemporaryDir m_runtime;
    QByteArray m_saved;
    bool m_hadRuntime = false;
};

TEST_F(SingleInstanceTest, SocketPathIsInTheRuntimeFolder)
{
    EXPECT_EQ(SingleInstance::socketPath(), m_runtime.filePath(QStringLiteral("marbletray.socket")));
}

TEST_F(SingleInstanceTest, WithoutRuntimeFolderUsesAPrivateTemporaryFolder)
{
    qunsetenv("XDG_RUNTIME_DIR");
    const QString path = SingleInstance::socketPath();
    const QString folder = QFileInfo(path).absolutePath();
    EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("marbletray.socket"));
    EXPECT_EQ(folder, QDir(QDir::tempPath()).filePath(QStringLiteral("marbletray-%1").arg(::getuid())));
    struct stat info
    {};
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(info.st_uid, ::getuid());
}

TEST_F(SingleInstanceTest, SecondProcessForwardsItsArguments)
{
    SingleInstance primary;
    ASSERT_EQ(primary.start({}), SingleInstance::Role::Primary);
    QSignalSpy received(&primary, &SingleInstance::argumentsReceived);

    const QList<QStringList> cases = {
        {QStringLiteral("--popup")},
        {QStringLiteral("/home/u/My Exports/links \"2024\".mtexport"), QStringLiteral("--popup")},
        {QStringLiteral("/tmp/caf\u00e9 \u65e5\u672c/\U0001F600.mtexport"), QString(),
         QStringLiteral("a\nb")},
        {},
    };
    for (const QStringList& arguments : cases) {
        SCOPED_TRACE(arguments.join(QLatin1Char('|')).toStdString());
        received.clear();
        EXPECT_EQ(forward(arguments), 0);
        ASSERT_TRUE(received.count() > 0 || received.wait(waitMs));
        ASSERT_EQ(received.count(), 1);
        EXPECT_EQ(received.first().first().toStringList(), arguments);
    }
}

TEST_F(SingleInstanceTest, SocketIsOnlyForItsUser)
{
    SingleInstance primary;
    ASSERT_EQ(primary.start({}), SingleInstance::Role::Primary);
    struct stat info
    {};
    ASSERT_EQ(::stat(QFile::encodeName(SingleInstance::socketPath()).constData(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_mode & 0077, 0u);
}

// A socket address holds 107 bytes of path: a runtime folder deeper than that (a long
// temporary folder, say) is reached through a descriptor of it. The primary listens there,
// its socket for this user alone, and a later start hands over.
TEST_F(SingleInstanceTest, ARuntimeFolderDeeperThanASocketAddressHoldsStillServes)
{
    QString deep = m_runtime.path();
    while (QFile::encodeName(deep).size() < 2 * SocketPath::maxBytes) {
        deep += QLatin1Char('/') + QString(40, QLatin1Char('d'));
        ASSERT_EQ(::mkdir(QFile::encodeName(deep).constData(), 0700), 0) << std::strerror(errno);
    }
    qputenv("XDG_RUNTIME_DIR", deep.toUtf8());
    ASSERT_EQ(SingleInstance::socketPath(), deep + QStringLiteral("/marbletray.socket"));

    SingleInstance primary;
    ASSERT_EQ(primary.start({}), SingleInstance::Role::Primary);
    QSignalSpy received(&primary, &SingleInstance::argumentsReceived);
    struct stat info
    {};
    ASSERT_EQ(::stat(QFile::encodeName(SingleInstance::socketPath()).constData(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_mode & 0077, 0u);
    EXPECT_EQ(forward({QStringLiteral("--popup"), QStringLiteral("/home/u/links.mtexport")}), 0);
    ASSERT_TRUE(received.count() > 0 || received.wait(waitMs));
    EXPECT_EQ(received.first().first().toStringList(),
              (QStringList{QStringLiteral("--popup"), QStringLiteral("/home/u/links.mtexport")}));
}

TEST_F(SingleInstanceTest, LeftoverSocketFileDoesNotBlockTheNextStart)
{
    struct Case
    {
        const char* what;
        std::function<void()> leave;
    };
    const Case cases[] = {
        {"plain file",
         [] {
             QFile file(SingleInstance::socketPath());
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         }},
        {"closed listener's socket",
         [] {
             // A listener that goes away without removing its socket, as a killed process does.
             const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
             ASSERT_GE(fd, 0);
             const SocketPath reach(SingleInstance::socketPath());
             ASSERT_FALSE(reach.native().isEmpty()) << reach.error().toStdString();
             const sockaddr_un address = socketAddress(reach);
             ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
             ASSERT_EQ(::listen(fd, 1), 0);
             ::close(fd);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(SingleInstance::socketPath());
        c.leave();
        ASSERT_TRUE(QFileInfo::exists(SingleInstance::socketPath()));
        SingleInstance primary;
        EXPECT_EQ(primary.start({}), SingleInstance::Role::Primary);
        QSignalSpy received(&primary, &SingleInstance::argumentsReceived);
        EXPECT_EQ(forward({QStringLiteral("--popup")}), 0);
        EXPECT_TRUE(received.count() > 0 || received.wait(waitMs));
    }
}

TEST_F(SingleInstanceTest, WithoutPrimaryTheHelperBecomesPrimary)
{
    // Nobody listens: the second process takes the place itself (and exits, freeing it).
    EXPECT_EQ(forward({QStringLiteral("--popup")}), 1);
    SingleInstance primary;
    EXPECT_EQ(primary.start({}), SingleInstance::Role::Primary);
}

TEST_F(SingleInstanceTest, BadMessagesAreIgnored)
{
    test::LogCapture capture;
    SingleInstance primary;
    ASSERT_EQ(primary.start({}), SingleInstance::Role::Primary);
    QSignalSpy received(&primary, &SingleInstance::argumentsReceived);

    const QByteArray cases[] = {
        frame("not json"),
        frame("{\"an\":\"object\"}"),
        frame("[\"text\", 42]"),
        frame("[\"a\"]") + "trailing",
        // Announces more than the cap; nothing more is read.
        QByteArray("\x7f\xff\xff\xff", 4) + QByteArray(1024, 'x'),
        frame("[\"" + QByteArray(70 * 1024, 'y') + "\"]"),
    };
    for (const QByteArray& bytes : cases) {
        SCOPED_TRACE(bytes.left(24).toStdString());
        sendRaw(bytes);
    }
    EXPECT_EQ(received.count(), 0);
    EXPECT_GE(capture.count(QStringLiteral("Ignoring a message from another instance")), 6);

    // The primary still serves well-formed clients.
    EXPECT_EQ(forward({QStringLiteral("after")}), 0);
    ASSERT_TRUE(received.count() > 0 || received.wait(waitMs));
    EXPECT_EQ(received.first().first().toStringList(), QStringList{QStringLiteral("after")});
}

TEST_F(SingleInstanceTest, ListeningFailureIsReportedAndTheLockStillHeld)
{
    test::LogCapture capture;
    // The socket's place is taken by a folder: nothing can listen there.
    ASSERT_TRUE(QDir().mkpath(SingleInstance::socketPath() + QStringLiteral("/inside")));
    SingleInstance primary;
    EXPECT_EQ(primary.start({}), SingleInstance::Role::Primary);
    EXPECT_GE(capture.count(QStringLiteral("Cannot listen on")), 1);
    // It is still the one instance: a later start neither joins nor replaces it.
    EXPECT_EQ(forward({QStringLiteral("--popup")}), 2);
}

TEST_F(SingleInstanceTest, TheLockLastsAsLongAsThePrimary)
{
    {
        SingleInstance primary;
        ASSERT_EQ(primary.start({}), SingleInstance::Role::Primary);
        // Its socket vanishes (a clean-up of the runtime folder): the primary still runs, so a
        // later start must not take its place.
        ASSERT_TRUE(QFile::remove(SingleInstance::socketPath()));
        EXPECT_EQ(forward({QStringLiteral("--popup")}), 2);
    }
    // Once it is gone, the place is free.
    EXPECT_EQ(forward({QStringLiteral("--popup")}), 1);
}

TEST_F(SingleInstanceTest, ARuntimeFolderOthersMayEnterIsNotUsed)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QByteArray savedTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", temp.path().toUtf8());
    const QString own = QDir(temp.path()).filePath(QStringLiteral("marbletray-%1").arg(::getuid()));
    struct Case
    {
        const char* what;
        mode_t mode;
        bool foreignOwner;
    };
    const Case cases[] = {
        {"shared like /tmp", 01777, false},
        {"readable by all", 0755, false},
        {"open to the group", 0770, false},
        {"another user's", 0700, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.foreignOwner && ::geteuid() != 0) {
            std::printf("skipped \"%s\": giving a folder away needs root\n", c.what);
            continue;
        }
        QTemporaryDir shared;
        ASSERT_TRUE(shared.isValid());
        ASSERT_EQ(::chmod(QFile::encodeName(shared.path()).constData(), c.mode), 0);
        if (c.foreignOwner) {
            ASSERT_EQ(::chown(QFile::encodeName(shared.path()).constData(), otherUid, otherUid), 0);
        }
        qputenv("XDG_RUNTIME_DIR", shared.path().toUtf8());
        EXPECT_EQ(SingleInstance::socketPath(), QDir(own).filePath(QStringLiteral("marbletray.socket")));
        struct stat info
        {};
        ASSERT_EQ(::stat(QFile::encodeName(own).constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0700u);
        EXPECT_EQ(info.st_uid, ::getuid());
    }
    qputenv("TMPDIR", savedTemp);
}

TEST_F(SingleInstanceTest, NoArgumentsGoToAListenerInASharedFolder)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QByteArray savedTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", temp.path().toUtf8());
    // Someone holds the lock and listens in a folder that everybody may write to.
    QTemporaryDir shared;
    ASSERT_TRUE(shared.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(shared.path()).constData(), 01777), 0);
    qputenv("XDG_RUNTIME_DIR", shared.path().toUtf8());
    const QString socket = QDir(shared.path()).filePath(QStringLiteral("marbletray.socket"));
    const int lock =
        ::open(QFile::encodeName(socket + QStringLiteral(".lock")).constData(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
    const SocketPath reach(socket);
    QLocalServer stranger;
    ASSERT_TRUE(stranger.listen(reach.name()));
    QByteArray heard;
    QObject::connect(&stranger, &QLocalServer::newConnection, &stranger, [&] {
        while (QLocalSocket* client = stranger.nextPendingConnection()) {
            QObject::connect(client, &QLocalSocket::readyRead, client,
                             [&heard, client] { heard += client->readAll(); });
        }
    });

    // A later start does not hand the user's file to it: it runs on its own.
    EXPECT_EQ(forward({QStringLiteral("/home/u/private links.mtexport")}), 1);
    QTest::qWait(100);
    EXPECT_EQ(heard, QByteArray());
    ::close(lock);
    qputenv("TMPDIR", savedTemp);
}

TEST_F(SingleInstanceTest, ALaterStartTellsNothingToAnotherUsersListener)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "a listener of another user needs root to be made";
    }
    const QString path = SingleInstance::socketPath();
    const SocketPath reach(path);
    const sockaddr_un address = socketAddress(reach);
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    // Holds the lock and listens as another user, in this user's folder; tells how many
    // bytes it was sent.
    const pid_t stranger = inChild([&] {
        ::close(report[0]);
        const int lock =
            ::open(QFile::encodeName(path + QStringLiteral(".lock")).constData(), O_RDWR | O_CREAT, 0600);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (lock < 0 || ::flock(lock, LOCK_EX) != 0 || fd < 0 ||
            ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
            ::setgid(otherUid) != 0 || ::setuid(otherUid) != 0 || ::listen(fd, 4) != 0)
            return 3;
        const char ready = 'r';
        if (::write(report[1], &ready, 1) != 1)
            return 3;
        const int client = ::accept(fd, nullptr, nullptr);
        if (client < 0)
            return 3;
        char buffer[4096];
        ssize_t total = 0;
        ssize_t n = 0;
        while ((n = ::read(client, buffer, sizeof(buffer))) > 0)
            total += n;
        return total == 0 ? 0 : 1;
    });
    ::close(report[1]);
    char ready = 0;
    ASSERT_EQ(::read(report[0], &ready, 1), 1);
    ::close(report[0]);

    EXPECT_EQ(forward({QStringLiteral("/home/u/private links.mtexport")}), 2);
    EXPECT_EQ(waitForChild(stranger), 0) << "the arguments reached the other user";
}

TEST_F(SingleInstanceTest, ThePrimaryTakesNothingFromAnotherUser)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "a client of another user needs root to be made";
    }
    test::LogCapture capture;
    SingleInstance primary;
    ASSERT_EQ(primary.start({}), SingleInstance::Role::Primary);
    QSignalSpy received(&primary, &SingleInstance::argumentsReceived);
    // Let the other user reach the socket at all (as a folder shared by mistake would).
    const QByteArray folder = QFile::encodeName(m_runtime.path());
    const QByteArray socket = QFile::encodeName(SingleInstance::socketPath());
    ASSERT_EQ(::chmod(folder.constData(), 0711), 0);
    ASSERT_EQ(::chmod(socket.constData(), 0666), 0);
    const QByteArray message = frame("[\"--popup\"]");
    const SocketPath reach(QFile::decodeName(socket));
    const sockaddr_un address = socketAddress(reach);
    const pid_t stranger = inChild([&] {
        if (::setgid(otherUid) != 0 || ::setuid(otherUid) != 0)
            return 3;
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
            return 3;
        // The primary may refuse and close before the message is all sent: no answer either.
        const ssize_t sent = ::send(fd, message.constData(), size_t(message.size()), MSG_NOSIGNAL);
        if (sent < 0 && errno != EPIPE && errno != ECONNRESET)
            return 3;
        char reply = 0;
        return ::read(fd, &reply, 1) == 1 ? 1 : 0;
    });
    EXPECT_EQ(waitForChild(stranger), 0) << "the other user was answered";
    ASSERT_EQ(::chmod(folder.constData(), 0700), 0);
    EXPECT_EQ(received.count(), 0);
    EXPECT_GE(capture.count(QStringLiteral("Refusing a connection to the instance socket from user")), 1);
}

TEST_F(SingleInstanceTest, ThePrimaryListensOnThroughAFloodOfIdleConnections)
{
    constexpr int flood = 1100;
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    // Close to the limit, as a long-running process with open files may be.
    rlimit tight = saved;
    tight.rlim_cur = rlim_t(openFileCount() + 120);
    ASSERT_LT(tight.rlim_cur, rlim_t(flood));
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);

    std::optional<SingleInstance> primary(std::in_place);
    ASSERT_EQ(primary->start({}), SingleInstance::Role::Primary);
    QSignalSpy received(&*primary, &SingleInstance::argumentsReceived);

    int report[2];
    int hold[2];
    ASSERT_EQ(::pipe(report), 0);
    ASSERT_EQ(::pipe(hold), 0);
    const SocketPath reach(SingleInstance::socketPath());
    const sockaddr_un address = socketAddress(reach);
    // Opens the connections and keeps them, saying nothing, until told to go.
    const pid_t flooder = inChild([&] {
        ::close(report[0]);
        ::close(hold[1]);
        rlimit mine{};
        ::getrlimit(RLIMIT_NOFILE, &mine);
        mine.rlim_cur = std::min<rlim_t>(mine.rlim_max, 4096);
        ::setrlimit(RLIMIT_NOFILE, &mine);
        for (int i = 0; i < flood; ++i) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
                break;
        }
        const char done = 'd';
        if (::write(report[1], &done, 1) != 1)
            return 3;
        char go = 0;
        return ::read(hold[0], &go, 1) >= 0 ? 0 : 3;
    });
    ::close(report[1]);
    ::close(hold[0]);
    // The flood is taken while this loop turns.
    bool flooded = false;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            pollfd ready{report[0], POLLIN, 0};
            flooded = ::poll(&ready, 1, 0) == 1;
            return flooded;
        },
        waitMs));

    // With the idle connections still open, a later start still hands over.
    EXPECT_EQ(forward({QStringLiteral("after the flood")}), 0);
    EXPECT_TRUE(received.count() > 0 || received.wait(waitMs));
    if (!received.isEmpty()) {
        EXPECT_EQ(received.last().first().toStringList(), QStringList{QStringLiteral("after the flood")});
    }

    ::close(hold[1]);
    ::close(report[0]);
    EXPECT_EQ(waitForChild(flooder), 0);
    primary.reset();
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
}

TEST_F(SingleInstanceTest, AMessageWaitingInTheQueueIsAnsweredWhateverComesAfterIt)
{
    SingleInstance primary;
    ASSERT_EQ(primary.start({}), SingleInstance::Role::Primary);
    QSignalSpy received(&primary, &SingleInstance::argumentsReceived);
    const QString path = SingleInstance::socketPath();
    constexpr int held = SingleInstance::maxClients;
    struct Case
    {
        const char* what;
        int silentBefore;
        int silentAfter;
    };
    // Each within the 64 places of the queue.
    const Case cases[] = {
        {"as many silent connections after it as the primary holds", 0, held},
        {"silent connections on both sides", held, 2 * held},
        {"three times as many after it", 4, 3 * held},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        received.clear();
        std::vector<int> silent;
        for (int i = 0; i < c.silentBefore; ++i)
            silent.push_back(connectTo(path));
        // A later start's whole message, there before the primary takes the connection.
        const int later = connectTo(path);
        ASSERT_GE(later, 0);
        ASSERT_TRUE(sendAll(later, frame("[\"--popup\",\"/home/u/links.mtexport\"]")));
        for (int i = 0; i < c.silentAfter; ++i)
            silent.push_back(connectTo(path));
        EXPECT_EQ(std::count(silent.begin(), silent.end(), -1), 0);

        EXPECT_EQ(replyOn(later), QStringLiteral("answered"));
        EXPECT_TRUE(received.count() > 0 || received.wait(waitMs));
        if (!received.isEmpty()) {
            EXPECT_EQ(received.first().first().toStringList(),
                      (QStringList{QStringLiteral("--popup"), QStringLiteral("/home/u/links.mtexport")}));
        }
        ::close(later);
        for (const int fd : silent)
            ::close(fd);
    }
}

TEST_F(SingleInstanceTest, AMessageThatComesInPiecesIsAnswered)
{
    SingleInstance primary;
    ASSERT_EQ(primary.start({}), SingleInstance::Role::Primary);
    QSignalSpy received(&primary, &SingleInstance::argumentsReceived);
    const QByteArray message = frame("[\"--popup\"]");
    // Within the header, right after it, within the body.
    for (const int split : {1, 4, 5, int(message.size()) - 1}) {
        SCOPED_TRACE(split);
        received.clear();
        const int fd = connectTo(SingleInstance::socketPath());
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(sendAll(fd, message.left(split)));
        // The primary takes the connection and reads the first piece.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        ASSERT_TRUE(sendAll(fd, message.mid(split)));
        EXPECT_EQ(replyOn(fd), QStringLiteral("answered"));
        EXPECT_TRUE(received.count() > 0 || received.wait(waitMs));
        ::close(fd);
    }
}

TEST_F(SingleInstanceTest, SilentClientsAreLetGo)
{
    test::LogCapture capture;
    SingleInstance primary;
    ASSERT_EQ(primary.start({}), SingleInstance::Role::Primary);
    const QString path = SingleInstance::socketPath();
    // One alone, then two more, one of them after half a message: each is closed in turn.
    const int first = connectTo(path);
    ASSERT_GE(first, 0);
    EXPECT_EQ(replyOn(first), QStringLiteral("closed unanswered"));
    const int second = connectTo(path);
    const int third = connectTo(path);
    ASSERT_GE(second, 0);
    ASSERT_GE(third, 0);
    ASSERT_TRUE(sendAll(third, frame("[\"--popup\"]").left(6)));
    EXPECT_EQ(replyOn(second), QStringLiteral("closed unanswered"));
    EXPECT_EQ(replyOn(third), QStringLiteral("closed unanswered"));
    for (const int fd : {first, second, third})
        ::close(fd);
    EXPECT_GE(capture.count(QStringLiteral("Connections to the instance socket turned away")), 1);
}

TEST_F(SingleInstanceTest, AChurningFloodLeavesThePrimaryServingAndHoldingNothing)
{
    constexpr int flood = 3000;
    // Silent connections the flood keeps open at once, more than the primary holds.
    constexpr int keptOpen = 4 * SingleInstance::maxClients;
    SingleInstance primary;
    ASSERT_EQ(primary.start({}), SingleInstance::Role::Primary);
    QSignalSpy received(&primary, &SingleInstance::argumentsReceived);
    const SocketPath reach(SingleInstance::socketPath());
    const sockaddr_un address = socketAddress(reach);
    const int descriptorsBefore = openFileCount();

    int report[2];
    int hold[2];
    ASSERT_EQ(::pipe(report), 0);
    ASSERT_EQ(::pipe(hold), 0);
    const QByteArray cutHeader = frame("[\"--popup\"]").left(2);
    const QByteArray cutBody = QByteArray("\x00\x00\xea\x60", 4) + QByteArray(20000, '[');
    const QByteArray garbage = QByteArray("\x00\x00\xea\x60", 4) + QByteArray(60000, 'x');
    // Each connection closed at once, cut off in its header or its body, sent a garbage
    // message, or kept open and silent; the last silent ones stay until told to go.
    const pid_t flooder = inChild([&] {
        ::close(report[0]);
        ::close(hold[1]);
        int silent[keptOpen];
        std::fill(std::begin(silent), std::end(silent), -1);
        int next = 0;
        for (int i = 0; i < flood; ++i) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
                return 3;
            const auto send = [fd](const QByteArray& bytes) {
                (void)::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL);
            };
            switch (i % 5) {
            case 0:
                break;
            case 1:
                send(cutHeader);
                break;
            case 2:
                send(cutBody);
                break;
            case 3:
                send(garbage);
                break;
            default:
                if (silent[next] >= 0)
                    ::close(silent[next]);
                silent[next] = fd;
                next = (next + 1) % keptOpen;
                continue;
            }
            ::close(fd);
        }
        const char done = 'd';
        if (::write(report[1], &done, 1) != 1)
            return 3;
        char go = 0;
        return ::read(hold[0], &go, 1) >= 0 ? 0 : 3;
    });
    ::close(report[1]);
    ::close(hold[0]);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            pollfd ready{report[0], POLLIN, 0};
            return ::poll(&ready, 1, 0) == 1;
        },
        waitMs));

    // The silent ones still open, a later start hands over.
    EXPECT_EQ(forward({QStringLiteral("after the churn")}), 0);
    EXPECT_TRUE(received.count() > 0 || received.wait(waitMs));
    if (!received.isEmpty()) {
        EXPECT_EQ(received.last().first().toStringList(), QStringList{QStringLiteral("after the churn")});
    }
    ::close(hold[1]);
    ::close(report[0]);
    EXPECT_EQ(waitForChild(flooder), 0);
    // Once the flood is gone, the primary holds none of its connections.
    EXPECT_TRUE(QTest::qWaitFor([&] { return openFileCount() <= descriptorsBefore; }, waitMs))
        << openFileCount() << " descriptors open, " << descriptorsBefore << " before the flood";
}

/// Starts the real program as a later copy while this process, the primary, is busy (its
/// event loop does not turn until the copy has ended).
struct ProgramRun
{
    bool finished = false;
    int exitCode = -1;
    QByteArray errors;
};

ProgramRun runProgramBesideABusyPrimary(const QStringList& arguments, const QString& home)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(MARBLETRAY_BINARY), arguments);
    ProgramRun run;
    if (!program.waitForStarted(waitMs))
        return run;
    // A copy that cannot reach the primary tries for seconds before it gives up: a sanitized
    // start on a loaded machine takes a while on top.
    run.finished = program.waitForFinished(4 * waitMs);
    if (!run.finished) {
        program.kill();
        program.waitForFinished(waitMs);
    }
    run.exitCode = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    run.errors = program.readAllStandardError();
    return run;
}

TEST_F(SingleInstanceTest, ACopyThatCannotReachTheRunningInstanceNeverRuns)
{
    test::TempEnvironment env;
    const QString home = env.filesDir();
    struct Case
    {
        const char* what;
        QStringList arguments;
        bool removeSocket;
    };
    const Case cases[] = {
        {"primary does not answer", {QStringLiteral("--popup")}, false},
        {"command line over the message cap", {QString(70 * 1024, QLatin1Char('a'))}, false},
        {"primary's socket is gone", {QStringLiteral("--popup")}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SingleInstance primary;
        ASSERT_EQ(primary.start({}), SingleInstance::Role::Primary);
        if (c.removeSocket) {
            ASSERT_TRUE(QFile::remove(SingleInstance::socketPath()));
        }

        const ProgramRun run = runProgramBesideABusyPrimary(c.arguments, home);
        ASSERT_TRUE(run.finished) << "a second copy kept running";
        EXPECT_NE(run.exitCode, 0);
        EXPECT_TRUE(run.errors.contains("marbletray: not started:")) << run.errors.toStdString();
        // It wrote no settings of its own.
        EXPECT_FALSE(QFileInfo::exists(env.configHome() + QStringLiteral("/marbletray/defaults.json")));
    }
}

} // namespace
} // namespace marbletray
