#include "app/MenuBarManager.h"
#include "menu/BrokenLinkPopupView.h"
#include "model/LinkStore.h"
#include "platform/AppEvents.h"
#include "platform/Log.h"
#include "platform/Strings.h"
#include "platform/Timings.h"
#include "platform/desktop/FileChooser.h"
#include "platform/desktop/HotKey.h"
#include "platform/desktop/LinkOpener.h"
#include "platform/desktop/Tray.h"
#include "platform/desktop/Workspace.h"
#include "platform/files/FileCoordinator.h"
#include "platform/files/SyncFolder.h"
#include "platform/look/PlainText.h"
#include "platform/settings/Defaults.h"
#include "settings/SettingsView.h"
#include "support/FakeHotKey.h"
#include "support/LargeExports.h"
#include "support/LinkTrees.h"
#include "support/OpenFailedBox.h"
#include "support/TempEnvironment.h"
#include "support/Waits.h"
#include "sync/ExportCoding.h"
#include "sync/ExportData.h"
#include "widgets/TimerManager.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace marbletray {
namespace {

using test::byName;
using test::webLink;

// Stands in for the desktop: each way of opening something has its own list, so a test can tell
// not just that a link was opened but by which route. Nothing is started for real.
class RecordingWorkspace final : public Workspace
{
public:
    // Addresses that came through openAsync(), directly or by way of openAsyncReporting().
    QList<QUrl> opened;
    QList<QUrl> openedViaFinder;

    // The completion runs before this returns, so code that continues in it is finished by the
    // time the caller goes on.
    void openAsync(const QUrl& url, std::function<void()> completion) override
    {
        opened << url;
        if (completion) {
            completion();
        }
    }
    void openViaFinder(const QUrl& url) override { openedViaFinder << url; }
    void reveal(const QString&) override {}
    void runProgram(const QString& path) override { ran << path; }
    // Recorded first and failed afterwards: an open that is set to fail still shows up in the
    // list, and a test can check both the attempt and the message about it.
    void openViaFinderReporting(const QUrl& url, OpenFailed failed) override
    {
        openViaFinder(url);
        fail(url, failed);
    }
    // The empty completion is skipped by the check in openAsync(); the outcome is told through
    // `failed` alone.
    void openAsyncReporting(const QUrl& url, OpenFailed failed) override
    {
        openAsync(url, {});
        fail(url, failed);
    }

    // Paths handed to runProgram(). Tests read this as the proof that a program was, or was not,
    // started.
    QStringList ran;
    /// When set, every open fails this way (reported from the event loop, as the desktop's).
    std::optional<OpenFailure> failWith;

private:
    // Does nothing unless a test set `failWith` and the caller gave a callback, so by default an
    // open succeeds silently.
    void fail(const QUrl& url, const OpenFailed& failed)
    {
        if (!failWith || !failed)
            return;
        // A copy, completed with the address at hand and captured by value: the callback runs
        // later from the event loop, when the test may already have put another failure in
        // `failWith`.
        OpenFailure failure = *failWith;
        failure.url = url;
        QTimer::singleShot(0, qApp, [failed, failure] { failed(failure); });
    }
};

/// Answers every program confirmation with the button named `answer`, counting them.
class RunQuestionAnswerer final : public QObject
{
public:
    // Looks for the question every 10 ms instead of waiting for a signal. The timer fires in
    // whichever event loop is running, so a box that holds up its caller in a loop of its own is
    // answered as well.
    explicit RunQuestionAnswerer(QString answer)
        : m_answer(std::move(answer))
    {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(widget);
                // A box that was answered but not yet deleted is hidden; skipping it keeps one
                // question from being counted twice.
                if (!box || !box->isVisible() ||
                    box->objectName() != QStringLiteral("runProgramMessageBox")) {
                    continue;
                }
                // Counted before the click. If the box has no button named `m_answer`, it stays up
                // and is counted again at each tick, so a check for exactly one question then
                // fails.
                ++asked;
                // Cancel has to be the default button: a Return pressed without reading must not
                // start the program.
                EXPECT_EQ(box->defaultButton()->objectName(), QStringLiteral("cancelPushButton"));
                if (auto* button = box->findChild<QPushButton*>(m_answer)) {
                    button->click();
                }
            }
        });
        m_timer.start();
    }

    // Questions seen since the start or since a test last set this to 0.
    int asked = 0;

private:
    QString m_answer;
    QTimer m_timer;
};

// A hot key that can always be had. `registered` holds the shortcut in force at the moment and is
// empty after unregisterShortcut(), so one comparison covers both the key and whether there is
// one.
class RecordingHotKey final : public HotKey
{
public:
    std::optional<Shortcut> registered;
    int registrations = 0;

    bool registerShortcut(const Shortcut& shortcut) override
    {
        registered = shortcut;
        ++registrations;
        return true;
    }
    void unregisterShortcut() override { registered.reset(); }
    bool isRegistered() const override { return registered.has_value(); }
};

// Answers at once in place of a file dialog. Until a test sets `answer` it returns no path;
// `asked` counts the calls of both methods together.
class ScriptedChooser final : public FileChooser
{
public:
    std::optional<QString> answer;
    int asked = 0;
    // The path given to the latest chooseRelocation(); chooseRootFolder() leaves it as it is.
    QString missingPath;
    std::optional<QString> chooseRelocation(bool, const QString& missing, const QString&) override
    {
        ++asked;
        missingPath = missing;
        return answer;
    }
    std::optional<QString> chooseRootFolder(const QString&, const QString&, const QString&) override
    {
        ++asked;
        return answer;
    }
};

// The order of the members matters, since they are destroyed from the last to the first: the
// manager goes before the store, the chooser, the hot key and the workspace that it or the store
// was given, and the environment goes last.
class MenuBarManagerTest : public ::testing::Test
{
protected:
    // English is installed whatever the locale of the machine, because many tests compare whole
    // sentences. The chooser is set on the store, not on the manager, so relocations asked for by
    // either end in `chooser`.
    void SetUp() override
    {
        Strings::install(*qApp, QLocale(QLocale::English));
        store = std::make_unique<LinkStore>(Defaults::instance());
        store->setFileChooser(&chooser);
        controller = std::make_unique<MenuBarManager>(workspace, &hotKey);
        controller->setLinkStore(store.get());
    }

    // The view inside the broken-link window, or null while there is no such window. Tests that
    // open the panel through openLink() have to wait for it to become non-null; after
    // presentBrokenLink() it is there at once.
    BrokenLinkPopupView* panelView() const
    {
        QWidget* panel = controller->brokenLinkWindow();
        return panel ? panel->findChild<BrokenLinkPopupView*>() : nullptr;
    }

    test::TempEnvironment env;
    RecordingWorkspace workspace;
    RecordingHotKey hotKey;
    ScriptedChooser chooser;
    // Held by pointer so that a test can put another store in its place after changing the
    // settings it is built from. The manager must be detached from the old one first.
    std::unique_ptr<LinkStore> store;
    std::unique_ptr<MenuBarManager> controller;
};

// All rows run against the same manager, so each one also checks the change from the row before:
// the third has to drop the key the second registered, and the fifth the one of the fourth.
TEST_F(MenuBarManagerTest, HotKeyComesFromTheStoredSettings)
{
    Defaults& defaults = Defaults::instance();
    struct Case
    {
        QVariant enabled;
        QVariant keyCode;
        QVariant modifiers;
        std::optional<Shortcut> expected;
    };
    const qint64 cmd = Shortcut::commandFlag;
    const qint64 opt = Shortcut::optionFlag;
    const qint64 shift = Shortcut::shiftFlag;
    const Case cases[] = {
        {{}, {}, {}, Shortcut{7, cmd | opt}},                           // nothing stored: Ctrl+Alt+X
        {QStringLiteral("yes"), {}, {}, Shortcut{7, cmd | opt}},        // not a Boolean: on
        {false, {}, {}, std::nullopt},                                  // switched off
        {{}, qint64(0), qint64(cmd | shift), Shortcut{0, cmd | shift}}, // 0 is the A key
        {{}, qint64(1), qint64(shift), std::nullopt},                   // Shift alone is refused
        {{}, qint64(1), qint64(0), std::nullopt},                       // no modifier is refused
    };
    // An invalid QVariant stands for a value that is not stored. Key code 0 must not be taken for
    // that: with Ctrl+Shift it gives Shortcut{0, cmd | shift}, not the default key 7. A refused
    // combination such as key 1 with Shift alone leaves no hot key at all; it does not fall back
    // to the default either.
    for (const Case& c : cases) {
        defaults.setValue(QStringLiteral("GlobalShortcutEnabled"), c.enabled);
        defaults.setValue(QStringLiteral("GlobalShortcutKeyCode"), c.keyCode);
        defaults.setValue(QStringLiteral("GlobalShortcutModifiers"), c.modifiers);
        controller->setupGlobalShortcut();
        EXPECT_EQ(hotKey.registered, c.expected);
    }
}

// The key has to be let go while a new one is being recorded, or pressing the current shortcut
// would open the menu instead of reaching the recorder.
TEST_F(MenuBarManagerTest, RecordingDropsTheHotKeyAndItsEndRegistersTheStoredOne)
{
    controller->setupMenuBar();
    ASSERT_TRUE(hotKey.registered);
    Q_EMIT AppEvents::instance().shortcutRecordingChanged(true);
    EXPECT_FALSE(hotKey.registered);

    // Stored while recording is under way, and the test sends no globalShortcutChanged for it: the
    // end of the recording has to read the settings again, giving key 8 and not the 7 held before.
    Defaults::instance().setValue(QStringLiteral("GlobalShortcutKeyCode"), qint64(8));
    Q_EMIT AppEvents::instance().shortcutRecordingChanged(false);
    ASSERT_TRUE(hotKey.registered);
    EXPECT_EQ(hotKey.registered->keyCode, 8);

    // Switching the shortcut off outside a recording takes effect with globalShortcutChanged.
    Defaults::instance().setValue(QStringLiteral("GlobalShortcutEnabled"), false);
    Q_EMIT AppEvents::instance().globalShortcutChanged();
    EXPECT_FALSE(hotKey.registered);
}

// The hook is called as a menu is shown, so `shown` counts menus without looking for windows. A
// second press while the menu is open must not stack another one on it.
TEST_F(MenuBarManagerTest, TheHotKeyPopsTheLinksMenuUpOnce)
{
    store->addLink(webLink(QStringLiteral("Site")));
    controller->setupMenuBar();
    QList<QMenu*> shown;
    controller->menuShownHookForTesting = [&](QMenu* menu) { shown << menu; };
    Q_EMIT hotKey.fired();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0]->objectName(), QStringLiteral("popupLinksMenu"));
    EXPECT_TRUE(controller->isShowingPopupMenu());
    Q_EMIT hotKey.fired(); // while it is open
    EXPECT_EQ(shown.size(), 1);
    shown[0]->close();
    // Gives the event loop a turn: the manager need not have noticed the closing by the time
    // close() returns.
    QTest::qWait(10);
    EXPECT_FALSE(controller->isShowingPopupMenu());
}

// A web address, two texts that are no valid address, a group, a note and a file go through the
// same openLink(). Groups and notes must neither open anything nor raise a message, which the
// single entry in `opened` and the two messages below show together.
TEST_F(MenuBarManagerTest, OpeningDispatchesOnTheKind)
{
    const QString file = env.writeFile(QStringLiteral("a file.txt"), "x");
    controller->openLink(
        LinkItem::make(QStringLiteral("Web"), QStringLiteral("https://example.org/a%20b"), LinkType::Url));
    // Not an address: a space is not allowed in a URL.
    controller->openLink(
        LinkItem::make(QStringLiteral("Spaced"), QStringLiteral("https://example.org/a b"), LinkType::Url));
    controller->openLink(LinkItem::make(QStringLiteral("Bad"), QStringLiteral("http://[::1"), LinkType::Url));
    controller->openLink(LinkItem::makeGroup(QStringLiteral("G")));
    controller->openLink(LinkItem::makeNote(QStringLiteral("N")));
    // Checked without waiting: a web address is passed on within openLink() itself, while the file
    // further down is checked in the background first.
    ASSERT_EQ(workspace.opened.size(), 1);
    EXPECT_EQ(workspace.opened[0].host(), QStringLiteral("example.org"));
    // The two addresses that are none are said on screen, as any link that cannot be opened.
    QStringList told;
    // Each pass takes one box off the screen. Delivering the deferred deletion at once makes sure
    // the closed box is gone before the next search, so no message is read twice.
    while (QMessageBox* box = test::openFailedBox()) {
        told << box->text();
        EXPECT_TRUE(box->informativeText().contains(QStringLiteral("not one that can be opened")));
        box->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    told.sort();
    EXPECT_EQ(told, (QStringList{QStringLiteral("“") + PlainText::name(QStringLiteral("http://[::1")) +
                                     QStringLiteral("” could not be opened"),
                                 QStringLiteral("“") + PlainText::name(QStringLiteral("https://example.org/a b")) +
                                     QStringLiteral("” could not be opened")}));

    controller->openLink(LinkItem::make(QStringLiteral("Doc"), file, LinkType::File));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !workspace.openedViaFinder.isEmpty(); }, marbletray::test::waitMs));
    EXPECT_EQ(workspace.openedViaFinder[0], QUrl::fromLocalFile(file));
    EXPECT_FALSE(controller->brokenLinkWindow());
}

// Covers what a link can point at that would start a program, or that a command line could take
// for an option. Each row is opened with the question answered by Cancel, then three programs are
// opened again with the answer Run.
TEST_F(MenuBarManagerTest, OpeningRunsNothingTheUserDidNotAskToRun)
{
    // Takes away all permissions but reading and writing for the owner, then adds `extra`. The
    // desktop entry and the Windows program therefore have no execute bit and must still lead to
    // the question.
    auto file = [&](const QString& name, const QByteArray& content, QFile::Permissions extra = {}) {
        const QString path = env.writeFile(name, content);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | extra);
        return path;
    };
    const QFile::Permissions exec = QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
    // The content of a real executable, copied to a file without a suffix, so its name gives no
    // hint of what it is.
    QFile elf(QStringLiteral("/bin/true"));
    ASSERT_TRUE(elf.open(QIODevice::ReadOnly));
    const QString script = file(QStringLiteral("backup.sh"), "#!/bin/sh\necho hi\n", exec);
    const QString tool = file(QStringLiteral("tool"), elf.readAll(), exec);
    const QString launcher = file(QStringLiteral("launcher.desktop"),
                                  "[Desktop Entry]\nType=Application\nName=L\nExec=/bin/true\n");
    const QString windows = file(QStringLiteral("setup.exe"), QByteArray("MZ") + QByteArray(200, '\0'));
    // Names that look like options. They are expected back as file URLs with the whole path, in
    // which the leading dashes no longer start the text.
    const QString help = file(QStringLiteral("--help"), "just text\n");
    const QString option = file(QStringLiteral("-e"), "just text\n");
    const QString newline = file(QStringLiteral("two\nlines.txt"), "just text\n");
    // A document on a disk that marks every file executable is still a document.
    const QString document = file(QStringLiteral("report.pdf"), "%PDF-1.4\n%\xe2\xe3\n", exec);
    const QString folder = env.filesDir() + QStringLiteral("/a folder");
    ASSERT_TRUE(QDir().mkpath(folder));

    // What one link must lead to: a question, an open by either route, or none of these. A row of
    // type Url with none of the three is an address that is refused, and that has to be said on
    // screen.
    struct Case
    {
        const char* what;
        LinkType type;
        QString path;
        bool asks;
        std::optional<QUrl> openedViaFinder;
        std::optional<QUrl> opened;
    };
    const Case cases[] = {
        {"shell script", LinkType::File, script, true, {}, {}},
        {"executable", LinkType::File, tool, true, {}, {}},
        {"desktop entry", LinkType::File, launcher, true, {}, {}},
        {"Windows executable", LinkType::File, windows, true, {}, {}},
        {"file named --help", LinkType::File, help, false, QUrl::fromLocalFile(help), {}},
        {"file named -e", LinkType::File, option, false, QUrl::fromLocalFile(option), {}},
        {"path with a newline", LinkType::File, newline, false, QUrl::fromLocalFile(newline), {}},
        {"executable document", LinkType::File, document, false, QUrl::fromLocalFile(document), {}},
        {"folder", LinkType::Folder, folder, false, QUrl::fromLocalFile(folder), {}},
        {"javascript: address", LinkType::Url, QStringLiteral("javascript:alert(1)"), false, {}, {}},
        {"data: address", LinkType::Url, QStringLiteral("data:text/html,<script>x</script>"), false, {}, {}},
        {"option-like address", LinkType::Url, QStringLiteral("--help"), false, {}, {}},
        {"short option address", LinkType::Url, QStringLiteral("-e"), false, {}, {}},
        {"file: address of a script", LinkType::Url, QUrl::fromLocalFile(script).toString(), true, {}, {}},
        {"file: address of a document",
         LinkType::Url,
         QUrl::fromLocalFile(help).toString(),
         false,
         QUrl::fromLocalFile(help),
         {}},
        {"smb: address",
         LinkType::Url,
         QStringLiteral("smb://server/share"),
         false,
         {},
         QUrl(QStringLiteral("smb://server/share"))},
        {"unknown scheme",
         LinkType::Url,
         QStringLiteral("x-unknown-thing:item"),
         false,
         {},
         QUrl(QStringLiteral("x-unknown-thing:item"))},
    };
    {
        // Lives only in this block. Were it still polling when the second answerer starts below,
        // both would look for the same box and Cancel could be pressed on a program meant to run.
        RunQuestionAnswerer cancel(QStringLiteral("cancelPushButton"));
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            // Cleared for each row, so a late result of one row cannot pass for the result of the
            // next unless it comes after the waits below.
            workspace.opened.clear();
            workspace.openedViaFinder.clear();
            cancel.asked = 0;
            controller->openLink(LinkItem::make(QStringLiteral("Link"), c.path, c.type));
            // Whatever comes of it comes from the background check and the event loop.
            const bool acted = QTest::qWaitFor(
                [&] {
                    return cancel.asked > 0 || !workspace.openedViaFinder.isEmpty() ||
                           !workspace.opened.isEmpty();
                },
                c.asks || c.openedViaFinder || c.opened ? 5000 : 300);
            // Rows that expect an outcome have up to five seconds for it; rows that expect nothing
            // wait the full 300 ms, since only the passing of time can show that nothing came.
            EXPECT_EQ(acted, c.asks || c.openedViaFinder || c.opened);
            // The wait above ends at the first sign of an outcome. These 50 ms leave room for a
            // second one, such as a file opened although the question was cancelled.
            QTest::qWait(50);
            EXPECT_EQ(cancel.asked, c.asks ? 1 : 0);
            EXPECT_EQ(workspace.openedViaFinder,
                      c.openedViaFinder ? QList<QUrl>{*c.openedViaFinder} : QList<QUrl>{});
            EXPECT_EQ(workspace.opened, c.opened ? QList<QUrl>{*c.opened} : QList<QUrl>{});
            // Holds for every row, as each question was answered with Cancel.
            EXPECT_TRUE(workspace.ran.isEmpty());
            // An address refused is said on screen, as any link that cannot be opened.
            int told = 0;
            while (QMessageBox* box = test::openFailedBox()) {
                ++told;
                box->close();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            }
            // Refused addresses alone give a message. `javascript:alert(1)` asks nothing and opens
            // nothing, so 1 is expected; the smb: address is opened and gives 0; the file: address
            // of a script was asked about and cancelled, which is the user's own choice and gives
            // 0.
            EXPECT_EQ(told, c.type == LinkType::Url && !c.asks && !c.openedViaFinder && !c.opened ? 1 : 0);
        }
    }

    // Agreed to, a program runs: by itself, or by its loader.
    RunQuestionAnswerer run(QStringLiteral("runPushButton"));
    workspace.openedViaFinder.clear();
    for (const QString& path : {script, launcher, windows}) {
        controller->openLink(LinkItem::make(QStringLiteral("Program"), path, LinkType::File));
    }
    // The three are checked in the background and come back by two routes, so the sizes of both
    // lists are added up: two programs run directly and one handed to the desktop.
    ASSERT_TRUE(QTest::qWaitFor([&] { return workspace.ran.size() + workspace.openedViaFinder.size() == 3; },
                                marbletray::test::waitMs));
    // Sorted like the expected list, so the comparison does not depend on which check finished
    // first.
    workspace.ran.sort();
    QStringList expected{script, launcher};
    expected.sort();
    EXPECT_EQ(workspace.ran, expected);
    EXPECT_EQ(workspace.openedViaFinder, QList<QUrl>{QUrl::fromLocalFile(windows)});
}

// Neither path exists, and the links are not in the store either: the panel depends only on the
// link given to openLink(). A second broken link must replace the panel of the first, not open
// beside it.
TEST_F(MenuBarManagerTest, AMissingFileOffersTheBrokenLinkPanel)
{
    LinkItem first =
        LinkItem::make(QStringLiteral("First"), env.filesDir() + QStringLiteral("/gone1"), LinkType::File);
    LinkItem second =
        LinkItem::make(QStringLiteral("Second"), env.filesDir() + QStringLiteral("/gone2"), LinkType::Folder);
    controller->openLink(first);
    ASSERT_TRUE(QTest::qWaitFor([&] { return panelView() != nullptr; }, marbletray::test::waitMs));
    EXPECT_EQ(panelView()->linkName(), QStringLiteral("First"));
    // Turns null when the window is deleted, which lets the test tell a panel that is gone from
    // one that is merely hidden.
    QPointer<QWidget> firstPanel = controller->brokenLinkWindow();

    controller->openLink(second);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return panelView() && panelView()->linkName() == QStringLiteral("Second"); },
                        marbletray::test::waitMs));
    QTest::qWait(10);
    EXPECT_FALSE(firstPanel); // closed and gone
    EXPECT_EQ(panelView()->path(), second.path);
    EXPECT_TRUE(workspace.openedViaFinder.isEmpty());
}

/// Where the bookmark of an opened link was resolved: its failure is logged by the thread
/// that resolved it.
struct ResolvingThreads
{
    // Guards `threads`, because the sink runs in whichever thread writes the log line. The members
    // are static since the log takes a plain function, which can carry no object with it.
    static inline std::mutex mutex;
    static inline std::vector<QThread*> threads;
    static void sink(Log::Level, const char*, const QString& message)
    {
        // Other log lines may come from any thread while the test runs; only those about bookmarks
        // count here.
        if (message.contains(QStringLiteral("bookmark"))) {
            const std::lock_guard lock(mutex);
            threads.push_back(QThread::currentThread());
        }
    }
};

TEST_F(MenuBarManagerTest, OpeningResolvesTheBookmarkOffTheMainThread)
{
    // A file renamed since its link was made is found through its bookmark.
    LinkItem moved = LinkItem::make(QStringLiteral("Moved"), env.writeFile(QStringLiteral("old.txt"), "x"),
                                    LinkType::File);
    // Without a bookmark the renamed file could not be found by its old path, and the test would
    // fail further down for a reason harder to see.
    ASSERT_TRUE(moved.bookmarkData);
    const QString renamed = env.filesDir() + QStringLiteral("/new.txt");
    ASSERT_TRUE(QFile::rename(moved.path, renamed));
    controller->openLink(moved);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !workspace.openedViaFinder.isEmpty(); }, marbletray::test::waitMs));
    EXPECT_EQ(workspace.openedViaFinder[0], QUrl::fromLocalFile(renamed));

    // An unreadable bookmark is tried, and given up, by a background thread.
    ResolvingThreads::threads.clear();
    // Set only now, so that lines logged while the first link was opened are not collected.
    Log::setTestSink(&ResolvingThreads::sink);
    LinkItem garbled = LinkItem::make(QStringLiteral("Garbled"), env.writeFile(QStringLiteral("g.txt"), "x"),
                                      LinkType::File);
    // The file itself is where the link says. Once the bookmark proves useless, the link has to
    // open by its path all the same.
    garbled.bookmarkData = QByteArray("not a bookmark");
    controller->openLink(garbled);
    const bool opened =
        QTest::qWaitFor([&] { return workspace.openedViaFinder.size() == 2; }, marbletray::test::waitMs);
    // Taken out before the assertion: a failed ASSERT leaves the test at once, and the sink would
    // then go on collecting in the tests after it.
    Log::setTestSink(nullptr);
    ASSERT_TRUE(opened);
    EXPECT_EQ(workspace.openedViaFinder[1], QUrl::fromLocalFile(garbled.path));
    // Exactly one line means the bookmark was tried once, and not a second time by the main
    // thread.
    ASSERT_EQ(ResolvingThreads::threads.size(), 1u);
    EXPECT_NE(ResolvingThreads::threads[0], QThread::currentThread());
}

// Goes through the panel's three ways out in turn on one link inside a group. presentBrokenLink()
// is called directly, which puts the panel up without the background check that openLink() makes
// first.
TEST_F(MenuBarManagerTest, BrokenLinkPanelOutcomes)
{
    LinkItem broken =
        LinkItem::make(QStringLiteral("Gone"), env.filesDir() + QStringLiteral("/gone"), LinkType::File);
    store->addLink(test::group(QStringLiteral("G"), {broken}));

    // Cancel (Escape): nothing changes.
    controller->presentBrokenLink(broken);
    QTest::keyClick(panelView(), Qt::Key_Escape);
    QTest::qWait(10);
    EXPECT_FALSE(controller->brokenLinkWindow());
    EXPECT_TRUE(byName(store->links(), QStringLiteral("Gone")));
    // Cancelling must not lead on to the file dialog.
    EXPECT_EQ(chooser.asked, 0);

    // Locate (Return): the chooser is asked after the panel is gone; the link follows.
    const QString found = env.writeFile(QStringLiteral("found.txt"), "x");
    chooser.answer = found;
    controller->presentBrokenLink(broken);
    QTest::keyClick(panelView(), Qt::Key_Return);
    // Checked right after the key press, before the event loop runs again: the panel has to be
    // closed first, and the chooser is only waited for on the next line.
    EXPECT_FALSE(controller->brokenLinkWindow());
    ASSERT_TRUE(QTest::qWaitFor([&] { return chooser.asked == 1; }, marbletray::test::waitMs));
    EXPECT_EQ(chooser.missingPath, broken.path); // the dialog starts near the missing file
    // The link takes the name of the chosen file, so it is looked up as "found.txt" although it
    // was made as "Gone".
    ASSERT_TRUE(byName(store->links(), QStringLiteral("found.txt")));
    EXPECT_EQ(byName(store->links(), QStringLiteral("found.txt"))->path, found);

    // Delete: the link goes, with its tombstone.
    const LinkItem relocated = *byName(store->links(), QStringLiteral("found.txt"));
    // `relocated` is a copy, not a pointer into the store: it is still needed for its stableId
    // once the link has been deleted.
    controller->presentBrokenLink(relocated);
    auto* deleteButton = panelView()->findChild<QAbstractButton*>(QStringLiteral("deleteCapsuleButton"));
    ASSERT_TRUE(deleteButton);
    deleteButton->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !byName(store->links(), QStringLiteral("found.txt")); },
                                marbletray::test::waitMs));
    EXPECT_TRUE(store->deletedTombstones().contains(relocated.stableId));
    // The group stays although its only link was deleted.
    EXPECT_TRUE(byName(store->links(), QStringLiteral("G")));
}

// Two links are broken in different ways, and the question comes up because of the second.
// Answered with Later, nothing more happens; answered with the other button, the chooser is asked
// once.
TEST_F(MenuBarManagerTest, StartUpRepairIsOfferedWhenALinkCannotBeReached)
{
    Defaults::instance().setValue(QStringLiteral("bookmarksUpgradedToReadWrite"), true);
    // There but unreadable (a symbolic link to itself, which root cannot read either); a
    // missing file alone is no reason to ask.
    const QString loop = env.filesDir() + QStringLiteral("/loop");
    ASSERT_EQ(::symlink(QFile::encodeName(loop).constData(), QFile::encodeName(loop).constData()), 0);
    store->addLink(
        LinkItem::make(QStringLiteral("Gone"), env.filesDir() + QStringLiteral("/gone"), LinkType::File));
    store->addLink(LinkItem::make(QStringLiteral("Loop"), loop, LinkType::File));

    bool asked = false;
    // Has to be called before checkAndRepairBookmarks(): a modal box may hold up that call, and
    // then only a timer that is already running can press the button. The timer belongs to the
    // manager, so it does not outlive it if no box appears.
    auto answer = [&](const QString& buttonName) {
        asked = false;
        QTimer* poll = new QTimer(controller.get());
        // The button's name is captured by value, since the timer goes on after answer() has
        // returned; `asked` is captured by reference, as the test waits on it.
        QObject::connect(poll, &QTimer::timeout, poll, [&, poll, buttonName] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                asked = true;
                box->findChild<QPushButton*>(buttonName)->click();
                poll->deleteLater();
            }
        });
        poll->start(5);
    };

    answer(QStringLiteral("laterPushButton"));
    controller->checkAndRepairBookmarks();
    ASSERT_TRUE(QTest::qWaitFor([&] { return asked; }, marbletray::test::waitMs));
    EXPECT_EQ(chooser.asked, 0);

    answer(QStringLiteral("fixPushButton"));
    controller->checkAndRepairBookmarks();
    ASSERT_TRUE(QTest::qWaitFor([&] { return asked; }, marbletray::test::waitMs));
    // The question is answered from within the poll timer, so the chooser may come a moment after
    // `asked` turns true.
    QTest::qWait(10);
    // One request to the chooser for both links together. It has no answer set, so the links stay
    // as they are.
    EXPECT_EQ(chooser.asked, 1);
}

// The tray's signal is emitted by hand, so the test works the same whether or not the session
// shows tray icons.
TEST_F(MenuBarManagerTest, TheRightClickMenuHoldsSettingsAndQuit)
{
    controller->setupMenuBar();
    QList<QMenu*> shown;
    controller->menuShownHookForTesting = [&](QMenu* menu) { shown << menu; };
    Tray* tray = controller->findChild<Tray*>();
    ASSERT_TRUE(tray);
    Q_EMIT tray->rightClicked();
    ASSERT_EQ(shown.size(), 1);
    const QList<QAction*> actions = shown[0]->actions();
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions[0]->text(), Strings::text(QStringLiteral("menu.settings")));
    EXPECT_EQ(actions[1]->text(), Strings::text(QStringLiteral("menu.quit")));
    // Only Quit carries an icon; a symbol added to Settings would fail here.
    EXPECT_TRUE(actions[0]->icon().isNull());
    EXPECT_FALSE(actions[1]->icon().isNull());

    // The manager asks to quit by a signal. The spy counts it, and the test program keeps running.
    QSignalSpy quit(controller.get(), &MenuBarManager::quitRequested);
    actions[1]->trigger();
    EXPECT_EQ(quit.count(), 1);
    // Choosing Quit in the menu is taken as decision enough: the setting is stored so that no
    // further confirmation is asked.
    EXPECT_EQ(Defaults::instance().boolValue(QStringLiteral("SkipQuitConfirmation")), true);
}

// Without a tray icon nothing else offers them: the menu the hot key (or `--popup`) opens
// ends with Settings… and Quit, below the links.
TEST_F(MenuBarManagerTest, WithoutATrayIconTheHotKeyMenuOffersSettingsAndQuit)
{
    store->addLink(webLink(QStringLiteral("Site")));
    controller->setupMenuBar();
    Tray* tray = controller->findChild<Tray*>();
    ASSERT_TRUE(tray);
    // With an icon on screen the two entries are offered by its own right-click menu, so the
    // condition this test is about does not hold.
    if (tray->isVisible()) {
        GTEST_SKIP() << "a tray host runs on this session bus";
    }
    // Guarded pointers, since a menu may be deleted once it is closed; the end of the test asks
    // whether the second one still exists before closing it.
    QList<QPointer<QMenu>> shown;
    controller->menuShownHookForTesting = [&](QMenu* menu) { shown << menu; };
    controller->showMenuAtMouseLocation();
    ASSERT_EQ(shown.size(), 1);
    QMenu* menu = shown[0];
    const QList<QAction*> actions = menu->actions();
    // At least the link, a separator, Settings and Quit. With exactly four actions `last` is 3,
    // which puts the separator at 1, Settings at 2 and Quit at 3.
    ASSERT_GE(actions.size(), 4);
    EXPECT_EQ(actions[0]->text(), QStringLiteral("Site"));
    const qsizetype last = actions.size() - 1;
    EXPECT_TRUE(actions[last - 2]->isSeparator());
    EXPECT_EQ(actions[last - 1]->text(), Strings::text(QStringLiteral("menu.settings")));
    EXPECT_EQ(actions[last]->text(), Strings::text(QStringLiteral("menu.quit")));

    actions[last - 1]->trigger();
    ASSERT_TRUE(controller->settingsWindow());
    EXPECT_TRUE(controller->settingsWindow()->isVisible());
    // Only one popup is shown at a time, so the first must be gone before the next
    // showMenuAtMouseLocation() can open another.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !controller->isShowingPopupMenu(); }, test::waitMs));

    controller->showMenuAtMouseLocation();
    ASSERT_EQ(shown.size(), 2);
    QSignalSpy quit(controller.get(), &MenuBarManager::quitRequested);
    shown[1]->actions().last()->trigger();
    EXPECT_EQ(quit.count(), 1);
    EXPECT_EQ(Defaults::instance().boolValue(QStringLiteral("SkipQuitConfirmation")), true);
    if (shown[1]) {
        shown[1]->close();
    }
    controller->settingsWindow()->close();
}

// Needs a manager of its own, because the fixture's hot key never refuses. `held` is declared
// before the manager and so outlives it. While `held.held` is set, registering fails with
// Failure::Taken.
TEST_F(MenuBarManagerTest, AKeyAnotherProgramHeldIsTakenWhenAMenuOrASettingsWindowOpens)
{
    test::FakeHotKey held;
    held.held = true;
    MenuBarManager manager(workspace, &held);
    manager.setLinkStore(store.get());
    store->addLink(webLink(QStringLiteral("Site")));
    QList<QMenu*> shown;
    // Closes each menu from the event loop soon after it opens, so the next click finds none open.
    // The menu is the context of the timer: if it is deleted first, nothing is called.
    manager.menuShownHookForTesting = [&](QMenu* menu) {
        shown << menu;
        QTimer::singleShot(0, menu, &QMenu::close);
    };
    manager.setupMenuBar();
    EXPECT_FALSE(held.isRegistered());
    EXPECT_EQ(held.failure(), HotKey::Failure::Taken);
    // A starting point to count from, as it does not matter here how many attempts the setup
    // itself made.
    const int attempts = held.attempts;

    // Still held: a menu tries again, in vain; nothing runs in between (no polling).
    Tray* tray = manager.findChild<Tray*>();
    ASSERT_TRUE(tray);
    Q_EMIT tray->leftClicked();
    // One menu, one attempt. The same number after 50 ms more shows that no timer keeps trying in
    // the background.
    EXPECT_EQ(held.attempts, attempts + 1);
    QTest::qWait(50);
    EXPECT_EQ(held.attempts, attempts + 1);

    // The other program let go: the next menu takes the key, and it works.
    held.held = false;
    // The first menu was closed during the wait above; otherwise this click would close it and not
    // open a second.
    Q_EMIT tray->leftClicked();
    EXPECT_TRUE(held.isRegistered());
    ASSERT_EQ(shown.size(), 2);
    // One menu at a time: the key is pressed once that menu is closed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !manager.isMenuOpen(); }, test::waitMs));
    Q_EMIT held.fired();
    ASSERT_EQ(shown.size(), 3);
    EXPECT_EQ(shown.last()->objectName(), QStringLiteral("popupLinksMenu"));
    QTest::qWait(10);

    // Held again after a layout change, then freed: the settings window's focus takes it.
    held.held = true;
    // Drops the key the manager had just got, so that the next setup has to ask for it again and
    // is refused.
    held.loseKey();
    manager.setupGlobalShortcut();
    EXPECT_EQ(held.failure(), HotKey::Failure::Taken);
    held.held = false;
    manager.openSettings();
    QWidget* window = manager.settingsWindow();
    ASSERT_TRUE(window);
    // Opening the window alone is not enough for this check: it is the window becoming active that
    // makes the manager try again.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window, marbletray::test::waitMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return held.isRegistered(); }, test::waitMs));

    // While the recorder listens, nothing is grabbed behind its back.
    held.held = true;
    // The key is free while recording goes on, and a menu is opened, which would normally be the
    // moment to take it. It must wait for the end of the recording, which then registers it.
    Q_EMIT AppEvents::instance().shortcutRecordingChanged(true);
    held.held = false;
    Q_EMIT tray->leftClicked();
    EXPECT_FALSE(held.isRegistered());
    Q_EMIT AppEvents::instance().shortcutRecordingChanged(false);
    EXPECT_TRUE(held.isRegistered());
    window->close();
}

TEST_F(MenuBarManagerTest, WithoutATrayHostItSaysSoOnceAndOpensTheSettingsWindow)
{
    // A copy to go back to. Timings::current() gives access to the values the whole process uses,
    // so the short wait set below would otherwise stay for later tests.
    const Timings saved = Timings::current();
    Timings::current().trayHostWaitMs = 20;
    store->addLink(webLink(QStringLiteral("Site")));
    controller->setupMenuBar();
    Tray* tray = controller->findChild<Tray*>();
    // Ends either way: with the notice where no tray host runs, or with a visible icon where one
    // does, in which case the rest is skipped.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return controller->noTrayHostNotice() || tray->isVisible(); }, test::waitMs));
    if (tray->isVisible()) {
        Timings::current() = saved;
        GTEST_SKIP() << "a tray host runs on this session bus";
    }
    // The notice is meant to get the user on without an icon, so it must name the command that
    // opens the menu, the extension that shows icons, and the shortcut.
    auto* notice = qobject_cast<QMessageBox*>(controller->noTrayHostNotice());
    ASSERT_TRUE(notice);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_TRUE(notice->informativeText().contains(QStringLiteral("marbletray --popup")));
    EXPECT_TRUE(notice->informativeText().contains(QStringLiteral("AppIndicator")));
    // The hot key was had: the notice says it works already, and which it is.
    EXPECT_TRUE(notice->informativeText().contains(
        Strings::text(QStringLiteral("tray.missingShortcutWorks %@")).arg(QStringLiteral("Ctrl+Alt+X"))))
        << notice->informativeText().toStdString();
    ASSERT_TRUE(controller->settingsWindow());
    EXPECT_TRUE(controller->settingsWindow()->isVisible());

    // Once: a second look says nothing more.
    notice->findChild<QCheckBox*>(QStringLiteral("dontShowAgainCheckBox"))->setChecked(true);
    notice->button(QMessageBox::Ok)->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(controller->noTrayHostNotice());
    // The box is already deleted here, so a second check that raised a notice would show up as a
    // new one.
    controller->checkTrayHost();
    EXPECT_FALSE(controller->noTrayHostNotice());
    EXPECT_EQ(Defaults::instance().boolValue(MenuBarManager::noTrayHostNoticeHiddenKey), true);
    controller->settingsWindow()->close();

    // Asked not to be told again: the next start says nothing and opens nothing.
    MenuBarManager later(workspace, &hotKey);
    // A second manager on the same store and settings plays the part of the next start.
    later.setLinkStore(store.get());
    later.setupMenuBar();
    // Five times the 20 ms wait for a tray host, so the check would have been made and its notice
    // shown by now.
    QTest::qWait(100);
    EXPECT_FALSE(later.noTrayHostNotice());
    EXPECT_FALSE(later.settingsWindow());
    Timings::current() = saved;
}

// The counterpart of the test before: the shortcut is held by another program, so the notice must
// not present Ctrl+Alt+X as a way in, but still names the command.
TEST_F(MenuBarManagerTest, WithoutATrayHostAHotKeyNotHadIsNotOffered)
{
    const Timings saved = Timings::current();
    Timings::current().trayHostWaitMs = 20;
    test::FakeHotKey held;
    held.held = true;
    MenuBarManager manager(workspace, &held);
    manager.setLinkStore(store.get());
    manager.setupMenuBar();
    Tray* tray = manager.findChild<Tray*>();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return manager.noTrayHostNotice() || tray->isVisible(); }, test::waitMs));
    // Put back before the first way out of the test, so that neither the skip nor a failed
    // assertion leaves the short wait behind.
    Timings::current() = saved;
    if (tray->isVisible()) {
        GTEST_SKIP() << "a tray host runs on this session bus";
    }
    auto* notice = qobject_cast<QMessageBox*>(manager.noTrayHostNotice());
    ASSERT_TRUE(notice);
    EXPECT_TRUE(notice->informativeText().contains(QStringLiteral("marbletray --popup")));
    EXPECT_FALSE(notice->informativeText().contains(QStringLiteral("Ctrl+Alt+X")));
    notice->close();
    if (manager.settingsWindow()) {
        manager.settingsWindow()->close();
    }
}

// The match is exact and minds upper and lower case: "star" gives "star.fill", while "Star" is as
// unknown as "unknown" and gives the plain link. The filled form is not a general rule either:
// "globe" and "sparkle" keep their names, and "command" becomes "keyboard".
TEST_F(MenuBarManagerTest, MenuletIconKeysMapToSymbols)
{
    const std::pair<const char*, const char*> cases[] = {
        {"link", "link"},
        {"link.circle", "link.circle.fill"},
        {"star", "star.fill"},
        {"bolt", "bolt.fill"},
        {"bookmark", "bookmark.fill"},
        {"command", "keyboard"},
        {"globe", "globe"},
        {"sparkle", "sparkle"},
        {"unknown", "link"},
        {"Star", "link"},
    };
    for (const auto& [key, symbol] : cases) {
        EXPECT_EQ(MenuBarManager::menuletSymbol(QString::fromLatin1(key)), QString::fromLatin1(symbol))
            << key;
    }
}

TEST_F(MenuBarManagerTest, AFileNoApplicationOpensIsExplainedOnScreen)
{
    const QString path = env.writeFile(QStringLiteral("plan.zzq"), "some text\n");
    // The address is left empty here; RecordingWorkspace::fail() fills in the one that was being
    // opened.
    workspace.failWith = Workspace::OpenFailure{
        OpenFailure::Cause::NoApplication, {}, {}, QStringLiteral("No application is registered")};
    controller->openLink(LinkItem::make(QStringLiteral("Plan"), path, LinkType::File));
    ASSERT_TRUE(QTest::qWaitFor([] { return test::openFailedBox() != nullptr; }, test::waitMs));
    QMessageBox* box = test::openFailedBox();
    // From the menu: a window of its own.
    EXPECT_EQ(box->parentWidget(), nullptr);
    // The file's name is set apart in our sentence.
    EXPECT_EQ(box->text(), QStringLiteral("“") + PlainText::name(QStringLiteral("plan.zzq")) +
                               QStringLiteral("” could not be opened"));
    // Where no application is registered, the advice must name the desktop's way of choosing one.
    EXPECT_TRUE(box->informativeText().contains(QStringLiteral("Open With")));
    // Plain text, so that a file name containing markup is shown as it is and not rendered.
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    box->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Another failure gives the desktop's reason; from a window, the alert stands over it.
    workspace.failWith =
        Workspace::OpenFailure{OpenFailure::Cause::Other, {}, {}, QStringLiteral("Permission denied")};
    QWidget window;
    window.show();
    // The opener is a temporary and is gone at the end of this statement, while the failure is
    // reported later from the event loop. Showing the alert must therefore not depend on the
    // opener still being there.
    LinkOpener(workspace).openAddress(QStringLiteral("https://example.org/x"), &window, &window);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return window.findChild<QMessageBox*>(QStringLiteral("openFailedMessageBox")) != nullptr; },
        test::waitMs));
    // Found as a child of `window`, which is what places the alert over it; it is deleted together
    // with the window.
    box = window.findChild<QMessageBox*>(QStringLiteral("openFailedMessageBox"));
    EXPECT_TRUE(box->informativeText().contains(QStringLiteral("Permission denied")));
    EXPECT_TRUE(box->text().contains(QStringLiteral("example.org")));
}

TEST_F(MenuBarManagerTest, AHotKeyAnotherProgramHoldsIsToldOnceWithTheWayOut)
{
    test::FakeHotKey held;
    held.held = true;
    MenuBarManager manager(workspace, &held);
    manager.setLinkStore(store.get());
    manager.setupMenuBar();
    Tray* tray = manager.findChild<Tray*>();
    ASSERT_TRUE(tray);
    EXPECT_EQ(held.failure(), HotKey::Failure::Taken);
    EXPECT_TRUE(tray->toolTip().contains(QStringLiteral("held by another program")))
        << tray->toolTip().toStdString();
    EXPECT_TRUE(tray->toolTip().contains(QStringLiteral("Preferences › General")));
    // The tray keeps its latest message as title, line break, text, which is why the check looks
    // for the title followed by "\n".
    const QString told = tray->lastMessage();
    EXPECT_TRUE(told.startsWith(QStringLiteral("Shortcut not available\n"))) << told.toStdString();

    // Tried again in vain: not told a second time.
    tray->showMessage(QString(), QStringLiteral("marker"));
    manager.setupGlobalShortcut();
    EXPECT_EQ(tray->lastMessage(), QStringLiteral("\nmarker"));

    // Let go: the tool tip is plain again.
    held.held = false;
    // The tool tip tells the present state, unlike the message, which is shown once: it has to go
    // back to the bare name as soon as the key is registered.
    manager.setupGlobalShortcut();
    EXPECT_TRUE(held.isRegistered());
    EXPECT_EQ(tray->toolTip(), QStringLiteral("marbleTray"));
}

TEST_F(MenuBarManagerTest, SyncThatWaitsForACopyOfLeftOutLinksIsToldOnceAndShownWhileItLasts)
{
    controller->setupMenuBar();
    Tray* tray = controller->findChild<Tray*>();
    ASSERT_TRUE(tray);
    // A peer's file with a branch too deep for the tree, and no backup folder to keep it in.
    ExportData peer;
    // The peer's data goes through the same encoder as an export, so the store meets it as it
    // would a file from another machine.
    peer.exportDate = QDateTime::currentDateTimeUtc();
    peer.lastModifiedByMachineId = QStringLiteral("PEER");
    // One link that fits and one at the end of a chain one level deeper than the tree allows. The
    // second has to be left out, and so a copy of it must be kept before the merge may go ahead.
    peer.links =
        LinkStore::makePortable({webLink(QStringLiteral("Theirs")),
                                 test::chainTo(LinkItem::maxTreeDepth + 1, webLink(QStringLiteral("Leaf")))});
    const QByteArray file = ExportCoding::encode(peer, LinkCoding::exportEncoder());
    // Only the parent folder is made. A plain file then takes the place of the backup folder
    // itself, so that folder cannot be created, whatever rights the test runs with.
    const QString backups = LinkStore::backupFolder();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(backups).absolutePath()));
    {
        QFile blocker(backups);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }

    // The call returns with the merge held and not applied: taking the peer's file without a copy
    // would lose the branch that is too deep.
    store->mergeRemoteFileData(file, {}, QStringLiteral("test"));
    ASSERT_TRUE(store->isSyncMergeHeld());
    EXPECT_TRUE(tray->toolTip().startsWith(QStringLiteral("marbleTray\n"))) << tray->toolTip().toStdString();
    EXPECT_TRUE(tray->toolTip().contains(QStringLiteral("Preferences › Sync")));
    EXPECT_TRUE(tray->lastMessage().startsWith(QStringLiteral("Sync is waiting\n")))
        << tray->lastMessage().toStdString();

    // Tried again in vain: not told a second time.
    tray->showMessage(QString(), QStringLiteral("marker"));
    // The same file again, with the obstacle still there. The state has not changed, so the marker
    // has to stay the latest message.
    store->mergeRemoteFileData(file, {}, QStringLiteral("test"));
    EXPECT_EQ(tray->lastMessage(), QStringLiteral("\nmarker"));

    // The copy can be kept now: merged, and the tool tip is plain again.
    ASSERT_TRUE(QFile::remove(backups));
    // With the obstacle gone the backup folder can be made, the same data is merged, and "Theirs"
    // arrives in the store.
    store->mergeRemoteFileData(file, {}, QStringLiteral("test"));
    EXPECT_FALSE(store->isSyncMergeHeld());
    EXPECT_TRUE(byName(store->links(), QStringLiteral("Theirs")));
    EXPECT_EQ(tray->toolTip(), QStringLiteral("marbleTray"));
}

// Sync that waits on the size every machine reads is told where a held merge is: once in a
// notice when it begins, and in the tool tip while it lasts. This computer's links and notes
// past it are said with the note to shorten; a sync file past it, with the way to replace it.
TEST_F(MenuBarManagerTest, SyncThatWaitsOnTheSizeLimitIsToldOnceAndShownWhileItLasts)
{
    // Restores the timings in its destructor, because a failed ASSERT returns from the test body
    // and would jump over a plain assignment at the end.
    struct TimingsGuard
    {
        Timings saved = Timings::current();
        ~TimingsGuard() { Timings::current() = saved; }
    } timings;
    Timings::current().autoSyncDelayMs = 10;
    Timings::current().syncWatchDebounceMs = 10;
    Timings::current().syncInitialWaitMissingMs = 0;
    Timings::current().syncMenuCheckSpacingMs = 0;
    const QString folder = env.filesDir() + QStringLiteral("/share");
    const QString file = folder + QStringLiteral("/marbletray-sync.mtexport");
    ASSERT_TRUE(QDir().mkpath(folder));
    Defaults::instance().setValue(QString::fromLatin1(SyncFolder::pathKey), folder);
    Defaults::instance().setValue(QStringLiteral("marbleTray_autoSyncEnabled"), true);
    // The manager lets go of the old store first, since the next assignment destroys it. The new
    // store is made after the sync folder and the switch are stored, so it starts with both in
    // place.
    controller->setLinkStore(nullptr);
    store = std::make_unique<LinkStore>(Defaults::instance());
    controller->setLinkStore(store.get());
    controller->setupMenuBar();
    Tray* tray = controller->findChild<Tray*>();
    ASSERT_TRUE(tray);
    store->addLink(webLink(QStringLiteral("Local")));
    // The first sync has to be over before the large note is added; otherwise no sync file would
    // exist yet, and the test would show a sync that never began instead of one that waits.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(file) && !store->isSyncBusy(); }, test::waitMs));

    store->addLink(test::noteLargerThanAnyExport(QStringLiteral("Pasted log")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return store->syncTooLarge().has_value(); }, test::waitMs));
    const QString told = tray->lastMessage();
    // The message and the tool tip carry the store's own sentence, under a title and under the
    // application's name. The two cannot drift apart.
    EXPECT_EQ(told, QStringLiteral("Sync is waiting\n") + *store->syncTooLarge());
    for (const QString& words : {QStringLiteral("more than the 64 MiB that marbleTray reads"),
                                 PlainText::name(QStringLiteral("Pasted log"))}) {
        EXPECT_TRUE(told.contains(words)) << told.toStdString();
    }
    EXPECT_EQ(tray->toolTip(), QStringLiteral("marbleTray\n") + *store->syncTooLarge());
    // Still too large after another change: not told a second time.
    tray->showMessage(QString(), QStringLiteral("marker"));
    // Another change sets off another attempt that runs into the same limit. The notice belongs to
    // the beginning of the wait, so the marker must survive this.
    store->addLink(webLink(QStringLiteral("Another")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !store->isSyncBusy(); }, test::waitMs));
    EXPECT_EQ(tray->lastMessage(), QStringLiteral("\nmarker"));

    // The note removed: the changes are written, and the tool tip is plain again.
    store->removeLink(*byName(store->links(), QStringLiteral("Pasted log")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !store->syncTooLarge() && !store->isSyncBusy(); }, test::waitMs));
    EXPECT_EQ(tray->toolTip(), QStringLiteral("marbleTray"));

    // A sync file larger than any machine reads, from outside.
    {
        // Writes to a temporary file and puts it in place on commit(), so a sync that looks at the
        // folder meanwhile sees the old file or the whole new one, not a part.
        QSaveFile large(file);
        ASSERT_TRUE(large.open(QIODevice::WriteOnly));
        // Built from the present sync file, so that its size is what sets it apart.
        large.write(test::largerThanAnyMachineReads(FileCoordinator::read(file).bytes));
        ASSERT_TRUE(large.commit());
    }
    store->checkSyncIfNeeded();
    ASSERT_TRUE(QTest::qWaitFor([&] { return store->isSyncFileTooLarge(); }, test::waitMs));
    EXPECT_TRUE(tray->lastMessage().startsWith(QStringLiteral("Sync is waiting\nThe sync file is larger than "
                                                              "the 64 MiB that marbleTray reads")))
        << tray->lastMessage().toStdString();
    EXPECT_TRUE(tray->toolTip().contains(QStringLiteral("Preferences › Sync"))) << tray->toolTip().toStdString();

    // One too large even to keep a copy of is never replaced: the notice says to move it out,
    // and offers no "Sync Now" that would refuse.
    ASSERT_TRUE(test::makeSparseFile(file, test::oneTebibyte));
    // The file claims one tebibyte but, being sparse, takes up hardly any disk space. The store
    // was already waiting on a file too large; the notice has to change all the same, because the
    // way out is a different one.
    store->checkSyncIfNeeded();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return tray->lastMessage().contains(QStringLiteral("move it out of the sync folder yourself")); },
        test::waitMs))
        << tray->lastMessage().toStdString();
    EXPECT_FALSE(tray->lastMessage().contains(QStringLiteral("Sync Now"))) << tray->lastMessage().toStdString();
    EXPECT_FALSE(tray->toolTip().contains(QStringLiteral("To replace it"))) << tray->toolTip().toStdString();
}

// The position of the icon has to be worked out from the pointer, which the test puts near the top
// right corner, where a menu has little room.
TEST_F(MenuBarManagerTest, TheTrayMenuOpensBesideTheIconAndAClickOnTheIconClosesIt)
{
    store->addLink(webLink(QStringLiteral("First")));
    QList<QMenu*> shown;
    controller->menuShownHookForTesting = [&](QMenu* menu) { shown << menu; };
    controller->setupMenuBar();
    Tray* tray = controller->findChild<Tray*>();
    ASSERT_TRUE(tray);
    // No tray host here: where the icon is, is not known; the pointer is on it.
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const QPoint pointer(available.right() - 12, available.top() + 12);
    QCursor::setPos(pointer);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QCursor::pos() == pointer; }, test::waitMs));
    Q_EMIT tray->leftClicked();
    ASSERT_EQ(shown.size(), 1);
    QMenu* menu = shown.first();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu, marbletray::test::waitMs));
    // An icon of 32 by 32 around the pointer. On a screen area of 1920 by 1080 from 0,0 the
    // pointer is at 1907,12 and the icon covers 1891 to 1922 across and -4 to 27 down, so the menu
    // has to lie below or to the left of that and still be wholly inside the area.
    const QRect icon(pointer - QPoint(16, 16), QSize(32, 32));
    EXPECT_FALSE(menu->geometry().intersects(icon)) << menu->geometry().x() << "," << menu->geometry().y()
                                                    << " " << menu->width() << "x" << menu->height();
    EXPECT_TRUE(available.contains(menu->geometry()));

    // A second click on the icon closes the menu and opens nothing.
    QPointer<QMenu> open(menu);
    // The same signal that opened the menu now has to close it. `shown` stays at 1, which rules
    // out a menu that closes and opens again at once.
    Q_EMIT tray->leftClicked();
    EXPECT_EQ(shown.size(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !open || !open->isVisible(); }, test::waitMs));
    EXPECT_TRUE(workspace.opened.isEmpty());
    // Once the menu is closed the icon opens one again, so the click that closed it left nothing
    // behind.
    Q_EMIT tray->leftClicked();
    ASSERT_EQ(shown.size(), 2);
    shown.last()->close();
}

// "10m" in the tray menu starts the countdown and closes the menu; the next click on the icon
// opens the menu, as after any other way of closing it.
TEST_F(MenuBarManagerTest, AfterATimerPresetTheNextClickOnTheIconOpensTheMenu)
{
    // No tray host here: its check, which closes open menus, stays out of the way.
    struct TimingsGuard
    {
        // Copied when the guard is made, before the test changes anything, and put back however
        // the test ends.
        Timings saved = Timings::current();
        ~TimingsGuard() { Timings::current() = saved; }
    } timings;
    // One hour, in milliseconds: far longer than the test runs.
    Timings::current().trayHostWaitMs = 3600 * 1000;
    // The timer manager is shared by the whole process. It is reset here and at the end, so the
    // countdown started below neither meets an older one nor runs on into other tests.
    TimerManager::resetForTesting();
    TimerManager::shared().setIsEnabled(true);
    store->addLink(webLink(QStringLiteral("Site")));
    QList<QMenu*> shown;
    controller->menuShownHookForTesting = [&](QMenu* menu) { shown << menu; };
    controller->setupMenuBar();
    Tray* tray = controller->findChild<Tray*>();
    ASSERT_TRUE(tray);
    Q_EMIT tray->leftClicked();
    ASSERT_EQ(shown.size(), 1);
    QPointer<QMenu> first(shown.first());
    // The click below goes to a position in the menu's window, so the window must be on screen and
    // laid out first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(first, marbletray::test::waitMs));
    auto* preset = first->findChild<QAbstractButton*>(QStringLiteral("preset1TimerCapsuleButton"));
    ASSERT_TRUE(preset);
    // The centre of the button in the menu's coordinates, since the mouse events are sent to the
    // menu's window and have to find the button by themselves, as real ones do.
    const QPoint at = preset->mapTo(first, preset->rect().center());
    QTest::mouseMove(first->windowHandle(), at);
    QTest::mouseClick(first->windowHandle(), Qt::LeftButton, {}, at);
    EXPECT_TRUE(TimerManager::shared().isRunning());
    // The menu may already be deleted or only hidden; both count as closed.
    ASSERT_FALSE(first && first->isVisible()) << "the preset left the menu open";
    // Has to be right at once. If the manager still took the menu for open, the next click on the
    // icon would be spent on closing it and open nothing.
    EXPECT_FALSE(controller->isMenuOpen());

    Q_EMIT tray->leftClicked();
    ASSERT_EQ(shown.size(), 2) << "the click on the icon opened no menu";
    EXPECT_TRUE(controller->isMenuOpen());
    shown.last()->close();
    TimerManager::resetForTesting();
}

/// What stands in the place of the settings file.
struct UnsavedSettingsCase
{
    // Also becomes the last part of the test's name, so it must be unique within the suite and
    // made of letters and digits.
    const char* what;
    void (*make)(const QString& path);
};

// Not based on MenuBarManagerTest, whose SetUp() would build the store and the manager before the
// test could spoil the place of the settings file.
class MenuBarManagerUnsavedSettingsTest : public ::testing::TestWithParam<UnsavedSettingsCase>
{};

/// The windows that say the settings are not saved, on screen.
QList<QMessageBox*> settingsNotSavedBoxes()
{
    // Visible boxes only: one that was closed but still awaits its deletion would otherwise be
    // counted as on screen.
    QList<QMessageBox*> shown;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String("settingsNotSavedMessageBox") && widget->isVisible()) {
            shown << qobject_cast<QMessageBox*>(widget);
        }
    }
    return shown;
}

/// Whether `box` names `path` whole: set in its informative text, or, cut there to fit the
/// screen (under a long temporary folder), in that text's tool tip.
bool namesWhole(const QMessageBox& box, const QString& path)
{
    if (box.informativeText().contains(PlainText::name(path))) {
        return true;
    }
    // The name Qt gives the label that holds the informative text. The tool tip is compared with
    // the escaped path because it is written as HTML, where a character such as '&' in a folder
    // name looks different. Without such a label the answer is false.
    const auto* line = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
    return line != nullptr && line->toolTip().contains(path.toHtmlEscaped());
}

// Settings that cannot reach the disk are said in a window once, and in the tool tip while it
// lasts, not only in the log.
TEST_P(MenuBarManagerUnsavedSettingsTest, SettingsThatCannotBeSavedAreSaidOnScreenOnce)
{
    test::TempEnvironment env;
    Strings::install(*qApp, QLocale(QLocale::English));
    const QString path = Defaults::defaultFilePath();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    // The place is spoiled before the shared settings are read again, so they meet the obstacle on
    // their first access, as at the start of the program.
    GetParam().make(path);
    // The shared document reads the place anew.
    Defaults::resetForTesting();
    ASSERT_FALSE(Defaults::instance().savesChanges());
    RecordingWorkspace workspace;
    RecordingHotKey hotKey;
    auto store = std::make_unique<LinkStore>(Defaults::instance());
    MenuBarManager controller(workspace, &hotKey);
    controller.setLinkStore(store.get());
    controller.setupMenuBar();
    // Holds the function, not its result: each boxes() searches the screen anew.
    const auto boxes = settingsNotSavedBoxes;
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_EQ(boxes().front()->text(), QStringLiteral("Settings are not saved"));
    EXPECT_TRUE(namesWhole(*boxes().front(), path)) << boxes().front()->informativeText().toStdString();
    Tray* tray = controller.findChild<Tray*>();
    ASSERT_TRUE(tray);
    EXPECT_TRUE(tray->toolTip().contains(PlainText::name(path))) << tray->toolTip().toStdString();
    // A change later: nothing more on screen.
    Defaults::instance().setValue(QStringLiteral("ConfirmBeforeQuit"), false);
    // The flush fails just as before. It is the repeated failure that must not raise a second
    // window.
    EXPECT_FALSE(Defaults::instance().flush());
    QCoreApplication::processEvents();
    EXPECT_EQ(boxes().size(), 1);
    boxes().front()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Three things that can stand where the file belongs: a named pipe, a folder, and a symbolic link
// whose target does not exist. The lambdas capture nothing, since the case stores them as plain
// function pointers.
INSTANTIATE_TEST_SUITE_P(
    Places, MenuBarManagerUnsavedSettingsTest,
    ::testing::Values(
        UnsavedSettingsCase{"Fifo", [](const QString& path) { ::mkfifo(QFile::encodeName(path).constData(), 0600); }},
        UnsavedSettingsCase{"Folder", [](const QString& path) { QDir().mkpath(path); }},
        UnsavedSettingsCase{"DanglingLink",
                            [](const QString& path) { QFile::link(path + QStringLiteral(".gone"), path); }}),
    [](const auto& info) { return std::string(info.param.what); });

// At a first start the links editor opens by itself, and its welcome sheet a moment later:
// the notice, shown before them, comes to the front again after each.
TEST(MenuBarManagerUnsavedSettingsAtStartTest, TheNoticeComesInFrontOfTheEditorAndItsGreeting)
{
    test::TempEnvironment env;
    Strings::install(*qApp, QLocale(QLocale::English));
    // Makes a folder under the very name of the settings file, the shortest way to settings that
    // cannot be saved.
    ASSERT_TRUE(QDir().mkpath(Defaults::defaultFilePath()));
    Defaults::resetForTesting();
    ASSERT_FALSE(Defaults::instance().savesChanges());
    RecordingWorkspace workspace;
    auto store = std::make_unique<LinkStore>(Defaults::instance());
    // This manager has no hot key at all; setupMenuBar() has to cope with the null pointer.
    MenuBarManager controller(workspace, nullptr);
    controller.setLinkStore(store.get());
    // Supplies the real settings view, because the welcome sheet the test waits for comes from it.
    // The workspace is captured by reference and is declared before the manager that keeps this
    // function.
    controller.setSettingsContentFactory([&workspace](MenuBarManager::SettingsMode mode,
                                                      LinkStore& linkStore) -> QWidget* {
        return new SettingsView(mode == MenuBarManager::SettingsMode::Content ? SettingsView::Mode::Content
                                                                              : SettingsView::Mode::Settings,
                                linkStore, workspace);
    });
    bool greeted = false;
    // Remembers that the sheet had the focus at some time. It may lose it to the notice straight
    // away, so asking for the focused window later could miss it.
    QObject::connect(qApp, &QGuiApplication::focusWindowChanged, &controller, [&greeted](QWindow* focused) {
        greeted = greeted || (focused && focused->objectName().startsWith(QLatin1String("infoView")));
    });
    controller.setupMenuBar();
    ASSERT_EQ(settingsNotSavedBoxes().size(), 1);
    QMessageBox* box = settingsNotSavedBoxes().front();

    ASSERT_TRUE(QTest::qWaitFor([&] { return greeted; }, test::waitMs)) << "no welcome sheet came up";
    ASSERT_TRUE(controller.settingsWindow());
    // Waited for, as the notice comes forward only after the sheet has taken the focus.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == box; }, test::waitMs))
        << "the notice is behind the welcome sheet";
    box->close();
    controller.settingsWindow()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

/// What makes the writes of the settings fail while the program runs.
struct FailedSaveCase
{
    // Names the test as well, like the field of the same name in UnsavedSettingsCase.
    const char* what;
    /// Makes the next write of the file `path` fail; the reason the notice must give.
    QString (*fail)(const QString& path);
    /// Undoes it.
    void (*mend)(const QString& path);
    // Set for a cause that rests on permission bits, which do not hold root back; such a case is
    // skipped when the tests run as root.
    bool rootIgnoresIt = false;
};

class MenuBarManagerFailedSaveTest : public ::testing::TestWithParam<FailedSaveCase>
{};

// A write that fails while the program runs says why, not that something is in the file's
// place; once a write works again the notice goes.
TEST_P(MenuBarManagerFailedSaveTest, AFailedWriteIsSaidWithItsCause)
{
    if (GetParam().rootIgnoresIt && ::geteuid() == 0) {
        GTEST_SKIP() << "permission bits do not stop root";
    }
    test::TempEnvironment env;
    Strings::install(*qApp, QLocale(QLocale::English));
    // The shared settings are read afresh from the new environment and not carried over from an
    // earlier test.
    Defaults::resetForTesting();
    Defaults& defaults = Defaults::instance();
    const QString path = defaults.filePath();
    RecordingWorkspace workspace;
    auto store = std::make_unique<LinkStore>(defaults);
    store->addLink(webLink(QStringLiteral("Site")));
    MenuBarManager controller(workspace, nullptr);
    controller.setLinkStore(store.get());
    controller.setupMenuBar();
    // Shows that saving works to begin with and that no notice is up, so whatever follows comes
    // from the failure brought about below.
    ASSERT_TRUE(defaults.flush());
    QCoreApplication::processEvents();
    ASSERT_TRUE(settingsNotSavedBoxes().isEmpty());

    // Called as late as possible, because two of the causes spoil the settings folder and one
    // limits every file the process writes.
    const QString reason = GetParam().fail(path);
    // Larger than a file-size limit lets through.
    defaults.setValue(QStringLiteral("Large"), QByteArray(64 * 1024, 'x'));
    // The result is kept and checked only after mend(): a check that failed in between could leave
    // the process with a tiny file-size limit or a folder it cannot write to.
    const bool saved = defaults.flush();
    GetParam().mend(path);
    EXPECT_FALSE(saved);
    QCoreApplication::processEvents();
    ASSERT_EQ(settingsNotSavedBoxes().size(), 1);
    const QString told = settingsNotSavedBoxes().front()->informativeText();
    EXPECT_TRUE(told.contains(reason)) << told.toStdString();
    EXPECT_TRUE(namesWhole(*settingsNotSavedBoxes().front(), path)) << told.toStdString();
    // Advice for the other suite's situation, where something stands in the place of the file.
    // Here the write itself failed, and that advice would mislead.
    EXPECT_FALSE(told.contains(QLatin1String("Move away"))) << told.toStdString();
    Tray* tray = controller.findChild<Tray*>();
    ASSERT_TRUE(tray);
    EXPECT_TRUE(tray->toolTip().contains(reason)) << tray->toolTip().toStdString();

    // Mended: the next change is saved, and the tool tip is plain again.
    defaults.setValue(QStringLiteral("After"), 1);
    // One successful write is enough to bring the tool tip back to the bare name.
    EXPECT_TRUE(defaults.flush());
    QCoreApplication::processEvents();
    EXPECT_EQ(tray->toolTip(), QStringLiteral("marbleTray"));
    settingsNotSavedBoxes().front()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Kept outside the case because its two functions are plain pointers without captures, and mend()
// needs what fail() replaced.
rlimit savedFileSizeLimit{};
void (*savedFileSizeHandler)(int) = nullptr;

INSTANTIATE_TEST_SUITE_P(
    Causes, MenuBarManagerFailedSaveTest,
    ::testing::Values(
        // A file-size limit fails the write part-way, as a full disk does (also for root).
        FailedSaveCase{"FileTooLarge",
                       [](const QString&) {
                           ::getrlimit(RLIMIT_FSIZE, &savedFileSizeLimit);
                           // Going over the limit raises SIGXFSZ, which by default ends the
                           // process. Ignored, it leaves the write to fail with EFBIG, the error
                           // the settings have to report.
                           savedFileSizeHandler = std::signal(SIGXFSZ, SIG_IGN);
                           rlimit small = savedFileSizeLimit;
                           // 4096 bytes, well below the 64 * 1024 = 65536 that the test stores
                           // under "Large". Only the soft limit is lowered; the hard one stays, so
                           // the old value can be set again without special rights.
                           small.rlim_cur = 4096;
                           ::setrlimit(RLIMIT_FSIZE, &small);
                           // The system's own wording for the error, in the language of the
                           // process, as the notice is expected to quote it.
                           return QString::fromLocal8Bit(std::strerror(EFBIG));
                       },
                       [](const QString&) {
                           ::setrlimit(RLIMIT_FSIZE, &savedFileSizeLimit);
                           // Restored after the limit is lifted, so no write can meet the small
                           // limit with the signal's default action back in force.
                           std::signal(SIGXFSZ, savedFileSizeHandler);
                       }},
        FailedSaveCase{"ReadOnlyFolder",
                       [](const QString& path) {
                           ::chmod(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), 0555);
                           // Without write permission on the folder no new file can be created in
                           // it, which fails with EACCES.
                           return QString::fromLocal8Bit(std::strerror(EACCES));
                       },
                       [](const QString& path) {
                           ::chmod(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), 0755);
                       },
                       true},
        // The folder gone, and a file where it was: it cannot be made again.
        FailedSaveCase{"FolderGone",
                       [](const QString& path) {
                           const QString folder = QFileInfo(path).absolutePath();
                           // The settings file goes with its folder. mend() only removes the file
                           // put in the folder's place, so the next flush has to create the folder
                           // again by itself before it can save.
                           QDir(folder).removeRecursively();
                           QFile blocker(folder);
                           blocker.open(QIODevice::WriteOnly);
                           return QStringLiteral("could not be made");
                       },
                       [](const QString& path) { QFile::remove(QFileInfo(path).absolutePath()); }}),
    [](const auto& info) { return std::string(info.param.what); });

} // namespace
} // namespace marbletray
