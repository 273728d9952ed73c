/*
 * Checks that one process at a time is the primary, and that later starts hand it their arguments
 * through a local socket. Each test gets its own runtime folder, usually starts a primary in this
 * process, and runs a second process beside it: a small helper or the real program. The primary
 * answers on this thread's event loop, so tests that expect an answer keep the loop turning, and
 * the one that needs a busy primary blocks it. The helper's exit code tells the outcome: 0 for
 * forwarded, 1 for having become primary itself, 2 for neither.
 */
#include "platform/SingleInstance.h"

#include "support/LogCapture.h"
#include "support/TempEnvironment.h"
#include "support/Waits.h"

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

#include <cstring>
#include <functional>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace marbletray {
namespace {

using marbletray::test::waitMs;

// The temporary runtime folder keeps the tests apart from an instance the user is running. Child
// processes inherit the variable and so look in the same place.
class SingleInstanceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_runtime.isValid());
        m_saved = qgetenv("XDG_RUNTIME_DIR");
        // Kept separately because qgetenv returns an empty array both for an unset variable and
        // for an empty one, and TearDown must restore the right one.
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
        // Failures of the run itself are negative: -1 not started, -2 still running after the
        // wait, -3 crashed. They cannot be mistaken for the helper's own exit codes.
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
        // The ASSERT checks here leave only this function; the calling test goes on.
        QLocalSocket socket;
        socket.connectToServer(SingleInstance::socketPath());
        // Succeeds before the primary's loop turns, because the system completes connections to a
        // listening socket by itself.
        ASSERT_TRUE(socket.waitForConnected(waitMs));
        socket.write(bytes);
        socket.flush();
        // The primary drops the connection; wait for it while its loop turns.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                // The short limit hands control back to qWaitFor, whose event loop lets the
                // primary read the bytes and hang up.
                socket.waitForReadyRead(10);
                return socket.state() == QLocalSocket::UnconnectedState;
            },
            waitMs));
        // A rejected message gets no reply at all.
        EXPECT_EQ(socket.readAll(), QByteArray());
    }

    // Puts the body's length in front as four big-endian bytes: "not json" has 8, so the message
    // starts 00 00 00 08.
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
    // TearDown puts the variable back.
    qunsetenv("XDG_RUNTIME_DIR");
    const QString path = SingleInstance::socketPath();
    const QString folder = QFileInfo(path).absolutePath();
    EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("marbletray.socket"));
    // The user id in the name keeps users apart in the shared temporary folder.
    EXPECT_EQ(folder, QDir(QDir::tempPath()).filePath(QStringLiteral("marbletray-%1").arg(::getuid())));
    struct stat info
    {};
    // No instance was started, so socketPath() itself must see to it that the folder exists.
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

    // Covers spaces and quotes, characters outside ASCII, an empty argument, a line break, and an
    // empty list, which must still raise the signal.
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
        // The signal may already have come while forward() turned the loop. wait() looks for a
        // further one, so it is called only when none has arrived.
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
    // No permission bit for the group or for others.
    EXPECT_EQ(info.st_mode & 0077, 0u);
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
             // Opening for writing creates the file, and it stays behind when the object closes
             // it.
             QFile file(SingleInstance::socketPath());
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         }},
        {"closed listener's socket",
         [] {
             // A listener that goes away without removing its socket, as a killed process does.
             const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
             ASSERT_GE(fd, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             const QByteArray path = QFile::encodeName(SingleInstance::socketPath());
             // Strictly less, so that the zeroed address keeps a terminating zero after the copied
             // path.
             ASSERT_LT(size_t(path.size()), sizeof(address.sun_path));
             std::memcpy(address.sun_path, path.constData(), path.size());
             // bind creates the socket file, and closing the descriptor does not remove it.
             ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
             ASSERT_EQ(::listen(fd, 1), 0);
             ::close(fd);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(SingleInstance::socketPath());
        c.leave();
        // A failed ASSERT inside the lambda ends only the lambda, so check here that there is a
        // leftover.
        ASSERT_TRUE(QFileInfo::exists(SingleInstance::socketPath()));
        // Destroyed at the end of each round, which frees the place for the next case.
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

    // Each case breaks a different rule: not JSON, not an array, an element that is no string,
    // bytes after the announced length, a length of 0x7fffffff, and a valid array of strings that
    // is too long with its 71684-byte body.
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
    // At least one warning for each of the six cases.
    EXPECT_GE(capture.count(QStringLiteral("Ignoring a message from another instance")), 6);

    // The primary still serves well-formed clients.
    EXPECT_EQ(forward({QStringLiteral("after")}), 0);
    ASSERT_TRUE(received.count() > 0 || received.wait(waitMs));
    EXPECT_EQ(received.first().first().toStringList(), QStringList{QStringLiteral("after")});
}

// The folder has content, so it cannot be removed like a leftover file. The helper's 2 means that
// it neither delivered its arguments nor became primary.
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

// The same call gives 2 while the primary lives without its socket and 1 after its scope ends, so
// the role does not depend on the socket file.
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

/// Starts the real program as a later copy while this process, the primary, is busy (its
/// event loop does not turn until the copy has ended).
struct ProgramRun
{
    bool finished = false;
    // Stays -1 when the program did not start, crashed or had to be killed.
    int exitCode = -1;
    QByteArray errors;
};

ProgramRun runProgramBesideABusyPrimary(const QStringList& arguments, const QString& home)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Keeps the program away from the user's own settings; the offscreen platform below spares it
    // a display.
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(MARBLETRAY_BINARY), arguments);
    ProgramRun run;
    if (!program.waitForStarted(waitMs))
        return run;
    // Blocks without turning this thread's event loop, unlike the wait in forward(), so the
    // primary cannot answer meanwhile.
    run.finished = program.waitForFinished(waitMs);
    if (!run.finished) {
        program.kill();
        // Waits for the killed process to end before its exit status is read and the QProcess is
        // destroyed.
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
    // Three ways for forwarding to fail while the primary still holds its place: no answer, a
    // message too long to send (71680 characters), and no socket to connect to. In each the copy
    // must give up, not run as a second instance.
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
        // A crash would also count as non-zero, as -1, so this message is what shows a deliberate
        // refusal.
        EXPECT_TRUE(run.errors.contains("marbletray: not started:")) << run.errors.toStdString();
        // It wrote no settings of its own.
        EXPECT_FALSE(QFileInfo::exists(env.configHome() + QStringLiteral("/marbletray/defaults.json")));
    }
}

} // namespace
} // namespace marbletray
