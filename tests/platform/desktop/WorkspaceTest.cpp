/*
 * Runs the workspace's open, reveal and run operations against a made-up desktop, and judges them
 * by the arguments a recorder program receives, the captured log and the completion callbacks. A
 * global environment first builds XDG folders holding two applications, their default associations
 * and a document type, then picks the session bus. Parameterised tests repeat the asynchronous
 * opens and the folder fallback for each launcher; the others use a default-constructed workspace.
 * Launches finish while the Qt event loop turns, so tests wait for a sign of the result first and
 * compare exact values afterwards.
 */
#include "platform/desktop/Workspace.h"

#include "support/LogCapture.h"
#include "support/NoSessionBus.h"
#include "support/PrivateBus.h"
#include "support/RecordedArgs.h"
#include "support/Waits.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>

namespace marbletray {
namespace {

const QString category = QStringLiteral("MenuBarManager");
using marbletray::test::waitMs;

/// One desktop environment for the whole test process: GIO reads the XDG folders once, so
/// they are set before its first use and never changed. Nothing of the real desktop's
/// applications or associations is seen.
class DesktopEnvironment final : public ::testing::Environment
{
public:
    // GoogleTest calls this once, before the first test. Folders come first because QFile does not
    // create missing parents, and the variables are set before any test builds a workspace.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        const QString dataHome = path(QStringLiteral("data"));
        const QString configHome = path(QStringLiteral("config"));
        for (const QString& sub : {QStringLiteral("data/applications"), QStringLiteral("data/mime/packages"),
                                   QStringLiteral("config"), QStringLiteral("sysdata"),
                                   QStringLiteral("sysconfig"), QStringLiteral("files")})
            QDir(m_dir.path()).mkpath(sub);
        qputenv("XDG_DATA_HOME", dataHome.toUtf8());
        qputenv("XDG_CONFIG_HOME", configHome.toUtf8());
        // Left unset, this would default to the system's share folders and bring the machine's own
        // applications in. The two "sys" folders exist but stay empty.
        qputenv("XDG_DATA_DIRS", path(QStringLiteral("sysdata")).toUtf8());
        qputenv("XDG_CONFIG_DIRS", path(QStringLiteral("sysconfig")).toUtf8());
        // A desktop name of its own keeps association lists meant for one desktop, such as
        // gnome-mimeapps.list, out of the lookup.
        qputenv("XDG_CURRENT_DESKTOP", "X-Marbletray-Test");

        const QByteArray recorder = MARBLETRAY_RECORD_ARGS;
        // The quotes in Exec keep a recorder path with spaces in one word. %u passes the URL as a
        // URL, so the tests of this scheme expect the encoded form.
        write(dataHome + QStringLiteral("/applications/marbletray-test-recorder.desktop"),
              "[Desktop Entry]\nType=Application\nName=Marble Recorder\nExec=\"" + recorder +
                  "\" %u\nMimeType=x-scheme-handler/x-marbletray-test;\nNoDisplay=true\n");
        // %f passes a local path instead of a URL, so files and folders are recorded as plain
        // paths. Taking inode/directory as well makes this entry the file manager that a folder
        // opens in.
        write(dataHome + QStringLiteral("/applications/marbletray-test-files.desktop"),
              "[Desktop Entry]\nType=Application\nName=Marble Files\nExec=\"" + recorder +
                  "\" %f\nMimeType=application/x-marbletray-testdoc;inode/directory;\nNoDisplay=true\n");
        write(configHome + QStringLiteral("/mimeapps.list"),
              "[Default Applications]\n"
              "x-scheme-handler/x-marbletray-test=marbletray-test-recorder.desktop\n"
              "application/x-marbletray-testdoc=marbletray-test-files.desktop\n"
              "inode/directory=marbletray-test-files.desktop\n");

        // A document type of our own, known by its extension.
        write(dataHome + QStringLiteral("/mime/packages/marbletray-test.xml"),
              "<?xml version=\"1.0\"?>\n"
              "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
              "  <mime-type type=\"application/x-marbletray-testdoc\">\n"
              "    <comment>marbleTray test document</comment>\n"
              "    <glob pattern=\"*.mttestdoc\"/>\n"
              "  </mime-type>\n"
              "</mime-info>\n");
        // The XML above counts only once this tool has compiled it into the MIME database. If the
        // tool is absent or returns anything but 0, m_mimeTypes stays false and the tests that
        // need the document type skip themselves.
        const QString updater = QStandardPaths::findExecutable(QStringLiteral("update-mime-database"));
        if (!updater.isEmpty())
            m_mimeTypes = QProcess::execute(updater, {dataHome + QStringLiteral("/mime")}) == 0;

        // The session bus of these tests is a private one: the file manager service is
        // there only when a test offers it.
        m_bus = std::make_unique<test::PrivateBus>();
        if (!m_bus->address().isEmpty())
            qputenv("DBUS_SESSION_BUS_ADDRESS", m_bus->address().toUtf8());
        else
            test::useNoSessionBus();
    }

    // GoogleTest keeps the environment object until the process ends; the bus is released here,
    // after the last test, and not during static destruction.
    void TearDown() override { m_bus.reset(); }

    QString path(const QString& relative) const { return m_dir.filePath(relative); }
    bool hasMimeTypes() const { return m_mimeTypes; }
    // Empty when the daemon could not be started, and also before SetUp and after TearDown, when
    // there is no bus object.
    QString busAddress() const { return m_bus ? m_bus->address() : QString(); }

private:
    // A failed ASSERT leaves only this helper, not SetUp, but GoogleTest runs no tests after a
    // fatal failure in a global environment. The file is flushed and closed on return, so
    // update-mime-database finds it complete.
    static void write(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
        file.write(bytes);
    }

    QTemporaryDir m_dir;
    bool m_mimeTypes = false;
    std::unique_ptr<test::PrivateBus> m_bus;
};

// Registered during static initialisation, so that it is known before the tests are run.
// GoogleTest owns the object and deletes it; this pointer only gives the tests access to its paths
// and state.
DesktopEnvironment* const desktop =
    static_cast<DesktopEnvironment*>(::testing::AddGlobalTestEnvironment(new DesktopEnvironment));

/// Stands in for a file manager on the private session bus.
class FakeFileManager final : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    // These hold the arguments of the latest call only; calls tells whether there was one at all.
    QStringList shown;
    QString startupId;
    int calls = 0;

public Q_SLOTS:
    // D-Bus finds this slot by its name and parameter types: a string list and a string make the
    // signature "ass". Renaming it or changing a type would make the call fail and look like a
    // missing file manager.
    void ShowItems(const QStringList& uris, const QString& startup)
    {
        ++calls;
        shown = uris;
        startupId = startup;
    }
};

// GoogleTest builds a new fixture for each test and each launcher, and with it a new recorder.
class WorkspaceTest : public ::testing::TestWithParam<DesktopWorkspace::Launcher>
{
protected:
    void SetUp() override { ASSERT_TRUE(m_recorder.isValid()); }

    /// The argument lists the stand-in application was started with, one per start.
    QList<QStringList> invocations() const { return m_recorder.invocations(); }

    // Waits for at least this many starts, not exactly this many, so callers compare the contents
    // or the size afterwards. The event loop turns meanwhile, which lets asynchronous launches go
    // on.
    bool waitForInvocations(int count) const
    {
        return QTest::qWaitFor([&] { return invocations().size() >= count; }, waitMs);
    }

    static bool waitForLog(const test::LogCapture& capture, const QString& text)
    {
        return QTest::qWaitFor([&] { return capture.count(text) > 0; }, waitMs);
    }

    // The folder is shared by all tests of the process. WriteOnly truncates, so a parameterised
    // test can make the same file again for the next launcher.
    QString makeFile(const QString& name) const
    {
        const QString path = QDir(desktop->path(QStringLiteral("files"))).filePath(name);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write("content\n");
        return path;
    }

    test::ArgsRecorder m_recorder;
};

TEST_P(WorkspaceTest, OpenAsyncHandsTheUrlToTheSchemeHandlerAsOneArgument)
{
    struct Case
    {
        QString url;
        QString name;
    };
    // The expected name is the last path segment, decoded and without query or fragment. With no
    // path it is the host, as for example.org, and a trailing slash is passed over: "/café/été/"
    // gives "été". The first case holds blanks, quotes, a semicolon and $( ), which a shell would
    // split or run.
    const Case cases[] = {
        {QStringLiteral("x-marbletray-test://host/a b/it's \"quoted\";semi $(touch x)?q=1&r=2#frag"),
         QStringLiteral("it's \"quoted\";semi $(touch x)")},
        {QStringLiteral("x-marbletray-test://example.org"), QStringLiteral("example.org")},
        {QStringLiteral("x-marbletray-test://h/caf\u00e9/\u00e9t\u00e9/"), QStringLiteral("\u00e9t\u00e9")},
    };
    DesktopWorkspace workspace(GetParam());
    // The recorder keeps the starts of earlier cases, so this is a running total: the third case
    // waits for 3 starts and reads index 2. Waiting in every round also keeps the order of the
    // list certain.
    int expected = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        // A new capture for each case, so that the log can be compared as a list of exactly one
        // line.
        test::LogCapture capture;
        const QUrl url(c.url);
        ASSERT_TRUE(url.isValid());
        int completions = 0;
        workspace.openAsync(url, [&completions] { ++completions; });
        ++expected;
        ASSERT_TRUE(waitForInvocations(expected));
        // The recorded start and the completion are separate signs that may come in either order,
        // so each has its own wait.
        ASSERT_TRUE(QTest::qWaitFor([&] { return completions > 0; }, waitMs));
        // The application gets the fully encoded URL, "é" as %C3%A9 for instance, while the log
        // line below shows the decoded name.
        EXPECT_EQ(invocations().at(expected - 1), QStringList{url.toString(QUrl::FullyEncoded)});
        EXPECT_EQ(capture.messages(category),
                  QStringList{QStringLiteral("openAsync %1 OK → Marble Recorder").arg(c.name)});
        // A second completion already queued would run here and be caught by the exact count.
        QCoreApplication::processEvents();
        EXPECT_EQ(completions, 1);
    }
}

TEST_P(WorkspaceTest, OpenAsyncWithUnknownSchemeLogsAndStillCompletesOnce)
{
    test::LogCapture capture;
    DesktopWorkspace workspace(GetParam());
    int completions = 0;
    QThread* completionThread = nullptr;
    workspace.openAsync(QUrl(QStringLiteral("x-marbletray-nobody://host/some/thing")), [&] {
        ++completions;
        completionThread = QThread::currentThread();
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return completions > 0; }, waitMs));
    QCoreApplication::processEvents();
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(completionThread, QCoreApplication::instance()->thread());
    const QStringList messages = capture.messages(category);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().startsWith(QStringLiteral("openAsync thing : ")))
        << messages.first().toStdString();
    // Something must follow the prefix. The wording of the reason is left open, since it may come
    // from a library or be translated.
    EXPECT_GT(messages.first().size(), QStringLiteral("openAsync thing : ").size());
    EXPECT_EQ(capture.lines().front().level, Log::Level::Error);
    EXPECT_TRUE(invocations().isEmpty());
}

TEST_P(WorkspaceTest, OpenAsyncWithoutCompletionStillOpens)
{
    test::LogCapture capture;
    DesktopWorkspace workspace(GetParam());
    workspace.openAsync(QUrl(QStringLiteral("x-marbletray-test://host/plain")));
    ASSERT_TRUE(waitForInvocations(1));
    // Without a completion the log line is the only sign that the launch was reported, and it may
    // come after the recorder has already noted the start.
    EXPECT_TRUE(waitForLog(capture, QStringLiteral("openAsync plain OK → Marble Recorder")));
}

// The thread made by QThread::create runs the function and ends without an event loop, so a
// completion queued to the calling thread would never be delivered.
TEST_P(WorkspaceTest, OpenAsyncFromAnotherThreadCompletesOnTheMainThread)
{
    DesktopWorkspace workspace(GetParam());
    // Atomic because a completion on the wrong thread would write these while the main thread
    // reads them.
    std::atomic<int> completions = 0;
    std::atomic<QThread*> completionThread = nullptr;
    std::unique_ptr<QThread> thread(QThread::create([&] {
        workspace.openAsync(QUrl(QStringLiteral("x-marbletray-test://host/threaded")), [&] {
            ++completions;
            completionThread = QThread::currentThread();
        });
    }));
    thread->start();
    // This blocks the main thread without turning its event loop, so openAsync must return without
    // needing the main loop; otherwise the wait runs out.
    ASSERT_TRUE(thread->wait(waitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return completions > 0; }, waitMs));
    ASSERT_TRUE(waitForInvocations(1));
    EXPECT_EQ(invocations().first(), QStringList{QStringLiteral("x-marbletray-test://host/threaded")});
    EXPECT_EQ(completionThread.load(), QCoreApplication::instance()->thread());
    EXPECT_EQ(completions, 1);
}

TEST_P(WorkspaceTest, OpenAsyncOfAFileNamesItsHandler)
{
    if (!desktop->hasMimeTypes())
        GTEST_SKIP() << "update-mime-database (shared-mime-info) is not available";
    test::LogCapture capture;
    DesktopWorkspace workspace(GetParam());
    const QString path = makeFile(QStringLiteral("report one.mttestdoc"));
    int completions = 0;
    workspace.openAsync(QUrl::fromLocalFile(path), [&] { ++completions; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return completions > 0; }, waitMs));
    ASSERT_TRUE(waitForInvocations(1));
    // The blank in the name stays a blank and the path stays one argument, as %f hands over a path
    // and not a URL.
    EXPECT_EQ(invocations().first(), QStringList{path});
    EXPECT_EQ(capture.messages(category),
              QStringList{QStringLiteral("openAsync report one.mttestdoc OK → Marble Files")});
}

TEST_P(WorkspaceTest, RevealFallsBackToTheFolderWithoutAFileManagerService)
{
    test::LogCapture capture;
    DesktopWorkspace workspace(GetParam());
    const QString path = makeFile(QStringLiteral("shown.txt"));
    workspace.reveal(path);
    ASSERT_TRUE(waitForInvocations(1));
    // Nobody owns the file manager's bus name here, so the containing folder is opened, not the
    // file. Folders are known without the MIME database, which is why this test need not skip.
    EXPECT_EQ(invocations().first(), QStringList{desktop->path(QStringLiteral("files"))});
}

INSTANTIATE_TEST_SUITE_P(Launchers, WorkspaceTest,
                         ::testing::Values(DesktopWorkspace::Launcher::Automatic,
                                           DesktopWorkspace::Launcher::MainContext,
                                           DesktopWorkspace::Launcher::Worker),
                         [](const auto& info) {
                             // The returned text ends the test's name, as in "/Worker", so it must
                             // be unique and made of letters, digits or underscores. A new
                             // launcher needs a case here as well as a value above.
                             switch (info.param) {
                             case DesktopWorkspace::Launcher::Automatic:
                                 return std::string("Automatic");
                             case DesktopWorkspace::Launcher::MainContext:
                                 return std::string("MainContext");
                             case DesktopWorkspace::Launcher::Worker:
                                 return std::string("Worker");
                             }
                             return std::string();
                         });

using WorkspaceFinderTest = WorkspaceTest;

// The dispatcher is compared by class name because Qt keeps that class private. The alias gives
// the following tests a suite of their own on the same fixture; they run once and have no
// parameter, so they must not call GetParam().
TEST_F(WorkspaceFinderTest, QtRunsOnGlibSoTheMainContextIsServed)
{
    // Debian's Qt dispatches through GLib: the asynchronous launch reports on the Qt loop.
    EXPECT_TRUE(QAbstractEventDispatcher::instance()->inherits("QEventDispatcherGlib"))
        << QAbstractEventDispatcher::instance()->metaObject()->className();
}

TEST_F(WorkspaceFinderTest, OpenViaFinderOpensAFileWithTheDefaultApplicationOfItsType)
{
    if (!desktop->hasMimeTypes())
        GTEST_SKIP() << "update-mime-database (shared-mime-info) is not available";
    test::LogCapture capture;
    DesktopWorkspace workspace;
    const QString path = makeFile(QStringLiteral("caf\u00e9 & \"notes\".mttestdoc"));
    workspace.openViaFinder(QUrl::fromLocalFile(path));
    // Compared without waiting: openViaFinder has logged its line by the time it returns. Only the
    // started application has to be waited for.
    EXPECT_EQ(capture.messages(category),
              QStringList{QStringLiteral("openViaFinder caf\u00e9 & \"notes\".mttestdoc : AE envoyé")});
    ASSERT_TRUE(waitForInvocations(1));
    EXPECT_EQ(invocations().first(), QStringList{path});
}

TEST_F(WorkspaceFinderTest, OpenViaFinderOpensAFolderInTheFileManager)
{
    test::LogCapture capture;
    DesktopWorkspace workspace;
    const QString folder = desktop->path(QStringLiteral("files/a folder"));
    ASSERT_TRUE(QDir().mkpath(folder));
    workspace.openViaFinder(QUrl::fromLocalFile(folder));
    EXPECT_EQ(capture.messages(category), QStringList{QStringLiteral("openViaFinder a folder : AE envoyé")});
    ASSERT_TRUE(waitForInvocations(1));
    EXPECT_EQ(invocations().first(), QStringList{folder});
}

TEST_F(WorkspaceFinderTest, OpenViaFinderWithoutHandlerFallsBackToOpenAsync)
{
    test::LogCapture capture;
    DesktopWorkspace workspace;
    // No application in this environment takes this type.
    const QString path = makeFile(QStringLiteral("orphan.unknownext"));
    workspace.openViaFinder(QUrl::fromLocalFile(path));
    // Taken before the event loop turns again, because the fallback adds its own openAsync line
    // later and the size would no longer be 1.
    const QStringList first = capture.messages(category);
    ASSERT_EQ(first.size(), 1);
    EXPECT_TRUE(first.first().startsWith(QStringLiteral("openViaFinder orphan.unknownext : ")));
    EXPECT_TRUE(first.first().endsWith(QStringLiteral(" — fallback openAsync")))
        << first.first().toStdString();
    EXPECT_EQ(capture.lines().front().level, Log::Level::Error);
    // The fallback open fails the same way, and says so.
    EXPECT_TRUE(waitForLog(capture, QStringLiteral("openAsync orphan.unknownext : ")));
    EXPECT_TRUE(invocations().isEmpty());
}

TEST_F(WorkspaceFinderTest, AnItemNoApplicationTakesIsReportedOnceAsSuch)
{
    test::LogCapture capture;
    DesktopWorkspace workspace;
    const QUrl url = QUrl::fromLocalFile(makeFile(QStringLiteral("orphan2.unknownext")));
    std::vector<Workspace::OpenFailure> failures;
    QThread* thread = nullptr;
    workspace.openViaFinderReporting(url, [&](const Workspace::OpenFailure& failure) {
        failures.push_back(failure);
        thread = QThread::currentThread();
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !failures.empty(); }, waitMs));
    // Leaves time for a second report, which the exact size below would then reveal.
    QTest::qWait(50);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures.front().url, url);
    EXPECT_EQ(failures.front().cause, OpenFailure::Cause::NoApplication);
    EXPECT_FALSE(failures.front().reason.isEmpty());
    EXPECT_EQ(thread, QCoreApplication::instance()->thread());
    // The cause stands in the log in full.
    EXPECT_GE(capture.count(failures.front().reason), 1);
    EXPECT_TRUE(invocations().isEmpty());
}

TEST_F(WorkspaceFinderTest, NamesLikeOptionsReachTheApplicationAsOnePath)
{
    if (!desktop->hasMimeTypes())
        GTEST_SKIP() << "update-mime-database (shared-mime-info) is not available";
    DesktopWorkspace workspace;
    // The first two would read as options if passed as bare names, but an absolute path begins
    // with a slash. The third would become two arguments if anything split on line breaks.
    const QStringList names = {QStringLiteral("--help.mttestdoc"), QStringLiteral("-e.mttestdoc"),
                               QStringLiteral("two\nlines.mttestdoc")};
    QList<QStringList> expected;
    for (const QString& name : names) {
        const QString path = makeFile(name);
        workspace.openViaFinder(QUrl::fromLocalFile(path));
        expected << QStringList{path};
    }
    ASSERT_TRUE(waitForInvocations(int(names.size())));
    QList<QStringList> seen = invocations();
    // The three applications are started without waiting in between and may record in any order,
    // so both lists are sorted before they are compared.
    std::sort(seen.begin(), seen.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(seen, expected);
}

TEST_F(WorkspaceFinderTest, RunProgramStartsTheProgramItselfWithNoArgument)
{
    test::LogCapture capture;
    DesktopWorkspace workspace;
    // Named like an option: started by its absolute path, it is none.
    const QString folder = desktop->path(QStringLiteral("files"));
    const QString path = QDir(folder).filePath(QStringLiteral("--help"));
    QFile script(path);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // The script passes on its own path, its argument count and its working folder. The expected
    // record is therefore the path, "0" and the folder: started without arguments, in the folder
    // that holds it.
    script.write("#!/bin/sh\nexec \"" MARBLETRAY_RECORD_ARGS "\" \"$0\" \"$#\" \"$PWD\"\n");
    // Closing writes the buffered text out, and Linux refuses to execute a file that is still open
    // for writing.
    script.close();
    // A new file has no execute bit. Read permission is needed too, because the shell opens the
    // script to interpret it.
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    workspace.runProgram(path);
    ASSERT_TRUE(waitForInvocations(1)) << capture.messages(category).join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(invocations().first(), (QStringList{path, QStringLiteral("0"), folder}));
    EXPECT_EQ(capture.messages(category), QStringList{QStringLiteral("runProgram --help OK")});
}

// The entry file is never made executable: its Exec line is what gets started, with "from-entry"
// as the only argument.
TEST_F(WorkspaceFinderTest, RunProgramStartsTheApplicationOfADesktopEntry)
{
    test::LogCapture capture;
    DesktopWorkspace workspace;
    const QString entry = desktop->path(QStringLiteral("files/tool.desktop"));
    QFile file(entry);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Desktop Entry]\nType=Application\nName=Tool\nExec=\"" MARBLETRAY_RECORD_ARGS
               "\" from-entry\n");
    file.close();
    workspace.runProgram(entry);
    ASSERT_TRUE(waitForInvocations(1));
    EXPECT_EQ(invocations().first(), QStringList{QStringLiteral("from-entry")});

    // A link entry names no application: nothing runs.
    const QString link = desktop->path(QStringLiteral("files/link.desktop"));
    QFile linkFile(link);
    ASSERT_TRUE(linkFile.open(QIODevice::WriteOnly));
    linkFile.write("[Desktop Entry]\nType=Link\nName=Site\nURL=file:///bin/sh\n");
    linkFile.close();
    workspace.runProgram(link);
    EXPECT_EQ(capture.count(QStringLiteral("runProgram link.desktop : not an application entry")), 1);
    // Time for a wrongly started program to be recorded; the one start expected below is that of
    // the first entry.
    QTest::qWait(200);
    EXPECT_EQ(invocations().size(), 1);
}

TEST_F(WorkspaceFinderTest, RevealAsksTheFileManagerToShowTheItem)
{
    if (desktop->busAddress().isEmpty())
        GTEST_SKIP() << "dbus-daemon is not available for a private session bus";
    // A named connection separate from the process's default one, so the service can be removed on
    // its own at the end.
    QDBusConnection service =
        QDBusConnection::connectToBus(desktop->busAddress(), QStringLiteral("marbletray-fake-file-manager"));
    ASSERT_TRUE(service.isConnected());
    FakeFileManager fileManager;
    // The object is exported before the name is claimed: whoever sees the name on the bus can
    // already call it.
    ASSERT_TRUE(service.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &fileManager,
                                       QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(service.registerService(QStringLiteral("org.freedesktop.FileManager1")));

    DesktopWorkspace workspace;
    const QString path = makeFile(QStringLiteral("to show #1.txt"));
    workspace.reveal(path);
    ASSERT_TRUE(QTest::qWaitFor([&] { return fileManager.calls > 0; }, waitMs));
    // The name must travel encoded, as "to%20show%20%231.txt"; a bare "#" would begin a fragment
    // and cut the file name short.
    EXPECT_EQ(fileManager.shown, QStringList{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)});
    EXPECT_EQ(fileManager.startupId, QString());
    // Give a wrong fallback the time it would need to show up.
    QTest::qWait(200);
    EXPECT_TRUE(invocations().isEmpty());

    // The bus outlives this test. Were the name still owned, a later reveal test would reach this
    // service and not fall back to the folder.
    service.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
    service.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
    QDBusConnection::disconnectFromBus(QStringLiteral("marbletray-fake-file-manager"));
}

} // namespace
} // namespace marbletray

#include "WorkspaceTest.moc"
