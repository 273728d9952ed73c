// A new user's first day, end to end: the real program on a private X server of 1600 × 1000
// with a window manager (openbox), a private session bus and temporary HOME and XDG folders.
// What is typed right after a window opens must arrive; the settings window must fit the
// screen at scale 2; a desktop without a tray host must say so, and its settings window and
// Quit must stay within reach (a later start, the hot-key menu); a hot key another program
// held must work once that program lets go; settings that cannot be saved must be said in
// front of the windows that open by themselves. xdotool types as a user would; what counts is
// what the program saves and shows.

#include "model/LinkCoding.h"
#include "model/LinkItem.h"
#include "model/LinkStore.h"
#include "platform/settings/Defaults.h"
#include "support/LinkTrees.h"
#include "support/PrivateBus.h"
#include "support/X11AppTest.h"
#include "support/X11Server.h"

#include <QByteArrayView>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

namespace marbletray {
namespace {

// The links editor as the window manager names it: the program's name once.
const QString editorTitle = QStringLiteral("Settings \u2014 marbleTray");
constexpr int screenWidth = 1600;
constexpr int screenHeight = 1000;

/// Runs a program to its end and returns what it printed.
QString runProgram(const QString& program, const QStringList& arguments, int* exitCode = nullptr)
{
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(10000)) {
        p.kill();
        p.waitForFinished();
    }
    if (exitCode) {
        *exitCode = p.exitCode();
    }
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

/// Holds Ctrl+Alt+X on a connection of its own, as another program with that shortcut does.
class OtherKeyHolder
{
public:
    OtherKeyHolder()
        : m_c(xcb_connect(nullptr, nullptr))
    {
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
        xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(m_c);
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, XK_x);
        m_keycode = codes ? codes[0] : 0;
        std::free(codes);
        xcb_key_symbols_free(symbols);
        xcb_generic_error_t* error =
            xcb_request_check(m_c, xcb_grab_key_checked(m_c, 0, m_root, mods, m_keycode, XCB_GRAB_MODE_ASYNC,
                                                        XCB_GRAB_MODE_ASYNC));
        m_held = error == nullptr && m_keycode != 0;
        std::free(error);
    }
    ~OtherKeyHolder() { xcb_disconnect(m_c); }
    OtherKeyHolder(const OtherKeyHolder&) = delete;
    OtherKeyHolder& operator=(const OtherKeyHolder&) = delete;

    bool held() const { return m_held; }
    void letGo()
    {
        xcb_ungrab_key(m_c, m_keycode, m_root, mods);
        std::free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));
        m_held = false;
    }

private:
    static constexpr quint16 mods = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;
    xcb_connection_t* m_c;
    xcb_window_t m_root = 0;
    xcb_keycode_t m_keycode = 0;
    bool m_held = false;
};

/// Watches the root window as a launcher and a window manager do, on a connection of its own:
/// the activation requests sent to it and the startup notification messages.
class RootWatcher
{
public:
    RootWatcher()
        : m_c(xcb_connect(nullptr, nullptr))
    {
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(m_c, m_root, XCB_CW_EVENT_MASK, &mask);
        m_activeWindow = atom("_NET_ACTIVE_WINDOW");
        m_startupBegin = atom("_NET_STARTUP_INFO_BEGIN");
        m_startupMore = atom("_NET_STARTUP_INFO");
        m_probe = atom("_MARBLETRAY_TEST_TIME");
    }
    ~RootWatcher() { xcb_disconnect(m_c); }
    RootWatcher(const RootWatcher&) = delete;
    RootWatcher& operator=(const RootWatcher&) = delete;

    struct Activation
    {
        uint32_t window;
        uint32_t source;
        uint32_t time;
    };

    /// The X server's time now, as a click now would carry it.
    uint32_t serverTime()
    {
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, m_root, m_probe, XCB_ATOM_CARDINAL, 32, 0, nullptr);
        xcb_flush(m_c);
        for (;;) {
            xcb_generic_event_t* event = xcb_wait_for_event(m_c);
            if (!event)
                return 0;
            const bool ours = (event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY &&
                              reinterpret_cast<xcb_property_notify_event_t*>(event)->atom == m_probe;
            const uint32_t time = ours ? reinterpret_cast<xcb_property_notify_event_t*>(event)->time : 0;
            take(event);
            if (ours)
                return time;
        }
    }

    /// Reads what has come so far.
    void poll()
    {
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_c))
            take(event);
    }

    std::vector<Activation> activations;
    /// The startup notification messages, whole.
    QList<QByteArray> startupMessages;

private:
    xcb_atom_t atom(const char* name)
    {
        xcb_intern_atom_reply_t* reply =
            xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return result;
    }

    void take(xcb_generic_event_t* event)
    {
        if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
            const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
            if (message->type == m_activeWindow && message->format == 32) {
                activations.push_back({message->window, message->data.data32[0], message->data.data32[1]});
            } else if ((message->type == m_startupBegin || message->type == m_startupMore) &&
                       message->format == 8) {
                QByteArray& text = m_pieces[message->window];
                if (message->type == m_startupBegin)
                    text.clear();
                const auto* bytes = reinterpret_cast<const char*>(message->data.data8);
                const qsizetype end = QByteArrayView(bytes, 20).indexOf('\0');
                text += QByteArray(bytes, end < 0 ? 20 : end);
                if (end >= 0)
                    startupMessages << m_pieces.take(message->window);
            }
        }
        std::free(event);
    }

    xcb_connection_t* m_c;
    xcb_window_t m_root = 0;
    xcb_atom_t m_activeWindow = 0;
    xcb_atom_t m_startupBegin = 0;
    xcb_atom_t m_startupMore = 0;
    xcb_atom_t m_probe = 0;
    QHash<xcb_window_t, QByteArray> m_pieces;
};

class FirstDayX11EndToEndTest : public test::X11AppTest
{
protected:
    void SetUp() override
    {
        if (const QString why = test::x11Unavailable(); !why.isEmpty()) {
            GTEST_SKIP() << "no X server: " << why.toStdString();
        }
        m_xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        m_xprop = QStandardPaths::findExecutable(QStringLiteral("xprop"));
        const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
        if (m_xdotool.isEmpty() || m_xprop.isEmpty() || openbox.isEmpty()) {
            GTEST_SKIP() << "xdotool, xprop or openbox is not installed (Debian packages xdotool, x11-utils, "
                            "openbox)";
        }
        m_bus = std::make_unique<test::PrivateBus>();
        if (m_bus->address().isEmpty()) {
            GTEST_SKIP() << "dbus-daemon could not be started (Debian package dbus-daemon)";
        }
        // The window manager: it places, decorates and activates windows, as on a desktop.
        m_wm.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_wm.start(openbox, {QStringLiteral("--sm-disable")});
        ASSERT_TRUE(m_wm.waitForStarted(10000));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return runProgram(m_xprop,
                                  {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
                    .contains(QStringLiteral("window id"));
            },
            10000))
            << "openbox did not start";
        ASSERT_TRUE(test::waitForWindowManager(10000)) << "openbox does not take windows";

        for (const char* sub : {"home", "config/marbletray", "data", "cache", "runtime"}) {
            QDir(m_dir.path()).mkpath(QString::fromLatin1(sub));
        }
        QFile::setPermissions(m_dir.filePath(QStringLiteral("runtime")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_settings = m_dir.filePath(QStringLiteral("config/marbletray/defaults.json"));
        m_env = test::appEnvironment(QDir(m_dir.path()), m_bus->address());
        m_env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        m_env.insert(QStringLiteral("LANGUAGE"), QStringLiteral("en"));
        m_env.insert(QStringLiteral("MARBLETRAY_FAVICON_SERVICE"), QStringLiteral("off"));
    }

    void TearDown() override
    {
        if (m_app.state() != QProcess::NotRunning) {
            m_app.kill();
            m_app.waitForFinished(10000);
        }
        if (m_wm.state() != QProcess::NotRunning) {
            m_wm.terminate();
            if (!m_wm.waitForFinished(5000)) {
                m_wm.kill();
                m_wm.waitForFinished(5000);
            }
        }
    }

    /// Starts the program on `links`, with the first run over; `noticeHidden`: no word about
    /// a missing tray host (that has its own test).
    void start(const std::vector<LinkItem>& links, bool noticeHidden = true)
    {
        {
            Defaults defaults(m_settings);
            defaults.setValue(QStringLiteral("HasLaunchedBefore"), true);
            if (noticeHidden) {
                defaults.setValue(QStringLiteral("NoTrayHostNoticeHidden"), true);
            }
            test::seedTree(defaults, links);
            ASSERT_TRUE(defaults.flush());
        }
        m_app.setProcessEnvironment(m_env);
        m_app.setProcessChannelMode(QProcess::SeparateChannels);
        m_app.start(QStringLiteral(MARBLETRAY_BINARY), {});
        ASSERT_TRUE(m_app.waitForStarted(10000));
    }

    bool waitForLog(const char* text, int ms = 20000)
    {
        return QTest::qWaitFor(
            [&] {
                m_log += m_app.readAllStandardError();
                return m_log.contains(text);
            },
            ms);
    }

    QString windowName(const QString& id)
    {
        return runProgram(m_xdotool, {QStringLiteral("getwindowname"), id});
    }

    /// Waits for a window of ours whose title starts with `title`.
    QString waitForWindowNamed(const QString& title, int ms = 20000)
    {
        QString found;
        (void)QTest::qWaitFor(
            [&] {
                for (const QString& id : ourWindows()) {
                    if (windowName(id).startsWith(title)) {
                        found = id;
                    }
                }
                return !found.isEmpty();
            },
            ms);
        return found;
    }

    /// Waits for a window of ours that is not in `known`; does not wait for its focus.
    QString waitForNewWindow(const QStringList& known)
    {
        QString found;
        (void)QTest::qWaitFor(
            [&] {
                for (const QString& id : ourWindows()) {
                    if (!known.contains(id)) {
                        found = id;
                    }
                }
                return !found.isEmpty();
            },
            10000);
        return found;
    }

    /// The saved tree, read from a copy of the settings file.
    std::optional<std::vector<LinkItem>> savedLinks()
    {
        const QString copy = m_dir.filePath(QStringLiteral("read.json"));
        QFile::remove(copy);
        if (!QFile::copy(m_settings, copy)) {
            return std::nullopt;
        }
        Defaults defaults(copy);
        const std::optional<QByteArray> bytes =
            defaults.dataValue(QString::fromLatin1(LinkStore::baseLinksKey));
        if (!bytes) {
            return std::nullopt;
        }
        return LinkCoding::decodeLinks(*bytes, LinkCoding::userDefaultsDecoder()).links;
    }

    bool waitForSaved(const std::function<bool(const std::vector<LinkItem>&)>& check)
    {
        return QTest::qWaitFor(
            [&] {
                const std::optional<std::vector<LinkItem>> links = savedLinks();
                return links && check(*links);
            },
            10000);
    }

    /// A window's place on the screen, frame included (`xdotool getwindowgeometry`).
    test::X11Window geometry(const QString& id)
    {
        test::X11Window result;
        const QString text =
            runProgram(m_xdotool, {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), id});
        for (const QString& line : text.split(QLatin1Char('\n'))) {
            const QString key = line.section(QLatin1Char('='), 0, 0);
            const int value = line.section(QLatin1Char('='), 1).toInt();
            if (key == QLatin1String("X"))
                result.x = value;
            else if (key == QLatin1String("Y"))
                result.y = value;
            else if (key == QLatin1String("WIDTH"))
                result.width = value;
            else if (key == QLatin1String("HEIGHT"))
                result.height = value;
        }
        return result;
    }

    /// Starts the program again with `arguments` (and `env`, else the program's), as the
    /// applications menu or a terminal would; its exit code.
    int startAgain(const QStringList& arguments, const QProcessEnvironment& env = {})
    {
        QProcess second;
        second.setProcessEnvironment(env.isEmpty() ? m_env : env);
        second.setProcessChannelMode(QProcess::ForwardedChannels);
        second.start(QStringLiteral(MARBLETRAY_BINARY), arguments);
        if (!second.waitForFinished(15000)) {
            second.kill();
            second.waitForFinished();
            return -1;
        }
        return second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -2;
    }

    QProcess m_wm;
    QProcessEnvironment m_env;
};

TEST_F(FirstDayX11EndToEndTest, TypingRightAfterANoteOpensFromTheMenuReachesTheNote)
{
    LinkItem note = LinkItem::makeNote(QStringLiteral("Groceries"));
    note.noteContent = QString();
    start({note});
    ASSERT_TRUE(waitForLog("Hot key Ctrl+Alt+X registered")) << log();
    const QStringList before = ourWindows();

    // The links menu at the pointer; Down and Return open the note; the user types at once.
    xdotool({QStringLiteral("mousemove"), QStringLiteral("400"), QStringLiteral("300")});
    keys({QStringLiteral("ctrl+alt+x")});
    ASSERT_TRUE(QTest::qWaitFor([] { return !test::mappedTopLevelWindows(true, 20).empty(); }, 10000))
        << log();
    keys({QStringLiteral("Down"), QStringLiteral("Return")});
    const QString window = waitForNewWindow(before);
    ASSERT_FALSE(window.isEmpty()) << log();
    type(QStringLiteral("milk"));

    ASSERT_TRUE(waitForSaved([](const std::vector<LinkItem>& links) {
        return links.size() == 1 && links[0].noteContent.value_or(QString()).contains(QStringLiteral("milk"));
    })) << "what was typed went nowhere\n"
        << log();
}

TEST_F(FirstDayX11EndToEndTest, TypingRightAfterNewLinkOpensReachesTheAddress)
{
    start({});
    // The tree is empty: the links editor opens by itself.
    const QString editor = waitForWindowNamed(editorTitle);
    ASSERT_FALSE(editor.isEmpty()) << log();
    ASSERT_TRUE(QTest::qWaitFor([&] { return focusedWindow() == editor; }, 10000)) << log();

    // Tab: tree, widget list, then New Link; Space opens it, and the address is typed at once.
    keys({QStringLiteral("Tab"), QStringLiteral("Tab"), QStringLiteral("space")});
    const QString panel = waitForNewWindow({editor});
    ASSERT_FALSE(panel.isEmpty()) << log();
    type(QStringLiteral("https://example.org"));
    keys({QStringLiteral("Return")});
    ASSERT_TRUE(waitForSaved([](const std::vector<LinkItem>& links) {
        return links.size() == 1 && links[0].path == QStringLiteral("https://example.org");
    })) << "what was typed went nowhere\n"
        << log();
}

TEST_F(FirstDayX11EndToEndTest, AtScaleTwoTheSettingsWindowFitsTheScreen)
{
    m_env.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
    start({});
    const QString editor = waitForWindowNamed(editorTitle);
    ASSERT_FALSE(editor.isEmpty()) << log();
    // Placed and decorated by the window manager by now.
    ASSERT_TRUE(QTest::qWaitFor([&] { return focusedWindow() == editor; }, 10000)) << log();
    const test::X11Window window = geometry(editor);
    const test::X11Window screen{0, 0, screenWidth, screenHeight};
    EXPECT_TRUE(window.inside(screen)) << "the window at " << window.x << "," << window.y << " is "
                                       << window.width << " × " << window.height << " pixels";
    // Each frame the window manager draws lies on the screen too.
    for (const test::X11Window& frame : test::mappedTopLevelWindows(false, 100)) {
        EXPECT_TRUE(frame.inside(screen))
            << frame.x << "," << frame.y << " " << frame.width << " × " << frame.height;
    }
}

TEST_F(FirstDayX11EndToEndTest, WithoutATrayHostTheUserIsToldOnceAndTheEditorOpens)
{
    start({test::webLink(QStringLiteral("Example"))}, false);
    const QString notice = waitForWindowNamed(QStringLiteral("No tray found"));
    ASSERT_FALSE(notice.isEmpty()) << log();
    const QString editor = waitForWindowNamed(editorTitle, 5000);
    EXPECT_FALSE(editor.isEmpty()) << "the settings window opens with it";
    // Closed, it does not come back.
    xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), notice});
    keys({QStringLiteral("Return")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ourWindows().contains(notice); }, 10000)) << log();
    QTest::qWait(1000);
    EXPECT_TRUE(waitForWindowNamed(QStringLiteral("No tray found"), 100).isEmpty());
}

// Settings that cannot be saved are said at start, before the windows of a first run open by
// themselves (the links editor, then its welcome sheet): the notice comes to the front after
// them, with the focus, where the user sees it.
TEST_F(FirstDayX11EndToEndTest, SettingsThatCannotBeSavedAreSaidInFrontOfTheWindowsOfAFirstRun)
{
    ASSERT_TRUE(QDir().mkpath(m_settings));
    m_app.setProcessEnvironment(m_env);
    m_app.setProcessChannelMode(QProcess::SeparateChannels);
    m_app.start(QStringLiteral(MARBLETRAY_BINARY), {});
    ASSERT_TRUE(m_app.waitForStarted(10000));
    const QString notice = waitForWindowNamed(QStringLiteral("Settings are not saved"));
    ASSERT_FALSE(notice.isEmpty()) << log();
    ASSERT_FALSE(waitForWindowNamed(editorTitle).isEmpty()) << log();
    ASSERT_FALSE(waitForWindowNamed(QStringLiteral("About")).isEmpty()) << "no welcome sheet" << log();
    // The top of the window manager's stacking order, among our windows.
    auto topmost = [&] {
        const QStringList ours = ourWindows();
        const QString stacking =
            runProgram(m_xprop, {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
        QString top;
        for (const QString& id : stacking.section(QLatin1Char('#'), 1).split(QLatin1Char(','))) {
            const QString window = QString::number(id.trimmed().toUInt(nullptr, 16));
            if (ours.contains(window)) {
                top = window;
            }
        }
        return top;
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return focusedWindow() == notice && topmost() == notice; }, 10000))
        << "focused " << focusedWindow().toStdString() << ", on top " << topmost().toStdString()
        << ", notice " << notice.toStdString() << log();
}

// Started from a menu, nobody reads the standard error: a start refused because its lock
// file cannot be used says so in a window, and ends once it is closed.
TEST_F(FirstDayX11EndToEndTest, AStartRefusedForItsLockFileSaysSoInAWindow)
{
    // A folder where the lock file goes.
    ASSERT_TRUE(QDir().mkpath(m_dir.filePath(QStringLiteral("runtime/marbletray.socket.lock"))));
    start({test::webLink(QStringLiteral("Example"))});
    const QString box = waitForWindowNamed(QStringLiteral("marbleTray cannot start"));
    ASSERT_FALSE(box.isEmpty()) << log();
    EXPECT_TRUE(waitForLog("not started: cannot open")) << log();
    xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), box});
    keys({QStringLiteral("Return")});
    ASSERT_TRUE(m_app.waitForFinished(10000)) << log();
    EXPECT_NE(m_app.exitCode(), 0);
}

// A later start from a folder removed since its shell entered it cannot make the names it is
// given absolute: it hands nothing over and says so, on its standard error and in a window,
// rather than send a name the running program would read from elsewhere.
TEST_F(FirstDayX11EndToEndTest, ALaterStartFromAFolderThatIsGoneSaysItCannotNameTheFiles)
{
    start({test::webLink(QStringLiteral("Example"))});
    ASSERT_TRUE(waitForLog("Hot key Ctrl+Alt+X registered")) << log();
    const QStringList before = ourWindows();
    QProcess second;
    second.setProcessEnvironment(m_env);
    second.setProcessChannelMode(QProcess::SeparateChannels);
    second.start(QStringLiteral("/bin/sh"),
                 {QStringLiteral("-c"),
                  QStringLiteral("mkdir \"$1\" && cd \"$1\" && rmdir \"$1\" && exec \"$0\" sub/x.mtexport"),
                  QStringLiteral(MARBLETRAY_BINARY), m_dir.filePath(QStringLiteral("home/gone"))});
    ASSERT_TRUE(second.waitForStarted(10000));
    QString box;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QStringList windows =
                runProgram(m_xdotool, {QStringLiteral("search"), QStringLiteral("--all"),
                                       QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                                       QString::number(second.processId()), QStringLiteral("--class"),
                                       QStringLiteral(".")})
                    .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            for (const QString& id : windows) {
                if (windowName(id).startsWith(QLatin1String("marbleTray cannot open these files"))) {
                    box = id;
                }
            }
            return !box.isEmpty() || second.state() == QProcess::NotRunning;
        },
        20000));
    const QByteArray said = second.readAllStandardError();
    ASSERT_FALSE(box.isEmpty()) << "no window; the later start said: " << said.toStdString();
    EXPECT_TRUE(said.contains("sub/x.mtexport")) << said.toStdString();
    xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), box});
    keys({QStringLiteral("Return")});
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_NE(second.exitCode(), 0);

    // The running program was handed nothing: no file refused or read, no window of its own.
    QTest::qWait(500);
    EXPECT_EQ(ourWindows(), before);
    const std::string handled = log();
    EXPECT_EQ(handled.find("File not opened"), std::string::npos) << handled;
    EXPECT_EQ(handled.find("Export file"), std::string::npos) << handled;
    EXPECT_EQ(m_app.state(), QProcess::Running);
}

// Without a tray icon, starting the program again (from the applications menu, say) is the
// way back to its settings window: a start without arguments brings it to the front and
// gives it the focus, whether it was closed or behind another program's window.
TEST_F(FirstDayX11EndToEndTest, StartingItAgainBringsTheSettingsWindowForward)
{
    start({test::webLink(QStringLiteral("Example"))});
    ASSERT_TRUE(waitForLog("Hot key Ctrl+Alt+X registered")) << log();

    ASSERT_EQ(startAgain({}), 0);
    QString editor = waitForWindowNamed(editorTitle);
    ASSERT_FALSE(editor.isEmpty()) << log();
    ASSERT_TRUE(QTest::qWaitFor([&] { return focusedWindow() == editor; }, 10000)) << log();

    // Another program's window takes the focus and covers ours.
    QWindow other;
    other.setTitle(QStringLiteral("Another program"));
    other.setGeometry(0, 0, screenWidth, screenHeight);
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other, 10000));
    const QString otherId = QString::number(other.winId());
    xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), otherId});
    ASSERT_TRUE(QTest::qWaitFor([&] { return focusedWindow() == otherId; }, 10000));
    ASSERT_EQ(startAgain({}), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return focusedWindow() == editor; }, 10000)) << log();
    other.hide();

    // Closed, it comes back.
    ASSERT_TRUE(test::askToClose(editor.toUInt()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ourWindows().contains(editor); }, 10000)) << log();
    ASSERT_EQ(startAgain({}), 0);
    editor = waitForWindowNamed(editorTitle);
    ASSERT_FALSE(editor.isEmpty()) << log();
    EXPECT_TRUE(QTest::qWaitFor([&] { return focusedWindow() == editor; }, 10000)) << log();
    EXPECT_EQ(m_app.state(), QProcess::Running);
}

// A window manager that keeps programs from taking the focus lets a window through on the
// time of the user's click: the later start's startup notification id carries it, and the
// running program asks for the focus on that time, then ends the start's notification.
TEST_F(FirstDayX11EndToEndTest, ALaterStartHandsTheTimeOfTheClickToTheWindowManager)
{
    start({test::webLink(QStringLiteral("Example"))});
    ASSERT_TRUE(waitForLog("Hot key Ctrl+Alt+X registered")) << log();
    RootWatcher watcher;
    const uint32_t clicked = watcher.serverTime();
    ASSERT_NE(clicked, 0u);
    const QByteArray startupId = "launcher/marbletray/42-0-host_TIME" + QByteArray::number(clicked);
    QProcessEnvironment env = m_env;
    env.insert(QStringLiteral("DESKTOP_STARTUP_ID"), QString::fromLatin1(startupId));

    ASSERT_EQ(startAgain({}, env), 0);
    const QString editor = waitForWindowNamed(editorTitle);
    ASSERT_FALSE(editor.isEmpty()) << log();
    const QByteArray removal = "remove: ID=\"" + startupId + '"';
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            watcher.poll();
            return watcher.startupMessages.contains(removal);
        },
        10000))
        << log();
    const auto withTheClick = [&](const RootWatcher::Activation& a) {
        return a.window == editor.toUInt() && a.source == 1 && a.time == clicked;
    };
    EXPECT_TRUE(std::any_of(watcher.activations.begin(), watcher.activations.end(), withTheClick));
    EXPECT_TRUE(QTest::qWaitFor([&] { return focusedWindow() == editor; }, 10000)) << log();

    // A later start that opens the menu brings no window forward, but ends its notification.
    env.insert(QStringLiteral("DESKTOP_STARTUP_ID"), QStringLiteral("launcher/popup_TIME%1").arg(clicked));
    ASSERT_EQ(startAgain({QStringLiteral("--popup")}, env), 0);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            watcher.poll();
            return watcher.startupMessages.contains("remove: ID=\"launcher/popup_TIME" +
                                                    QByteArray::number(clicked) + '"');
        },
        10000))
        << log();
    ASSERT_TRUE(QTest::qWaitFor([] { return !test::mappedTopLevelWindows(true, 20).empty(); }, 10000));
    keys({QStringLiteral("Escape")});
}

// Without a tray icon the menu of the hot key is the only menu: Quit is reached from it.
TEST_F(FirstDayX11EndToEndTest, WithoutATrayTheHotKeyMenuQuits)
{
    start({test::webLink(QStringLiteral("Example"))});
    ASSERT_TRUE(waitForLog("Hot key Ctrl+Alt+X registered")) << log();
    xdotool({QStringLiteral("mousemove"), QStringLiteral("400"), QStringLiteral("300")});
    keys({QStringLiteral("ctrl+alt+x")});
    ASSERT_TRUE(QTest::qWaitFor([] { return !test::mappedTopLevelWindows(true, 20).empty(); }, 10000))
        << log();
    // Up from the top of a menu is its last item.
    keys({QStringLiteral("Up"), QStringLiteral("Return")});
    ASSERT_TRUE(m_app.waitForFinished(15000)) << log();
    EXPECT_EQ(m_app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_app.exitCode(), 0);
}

TEST_F(FirstDayX11EndToEndTest, AHotKeyAnotherProgramHeldWorksOnceItIsLetGo)
{
    OtherKeyHolder other;
    ASSERT_TRUE(other.held());
    start({test::webLink(QStringLiteral("Example"))});
    ASSERT_TRUE(waitForLog("Failed to register hot key: 10")) << log();
    other.letGo();

    // The next menu (here the one `marbletray --popup` opens) takes the key again.
    xdotool({QStringLiteral("mousemove"), QStringLiteral("400"), QStringLiteral("300")});
    QProcess popup;
    popup.setProcessEnvironment(m_env);
    popup.start(QStringLiteral(MARBLETRAY_BINARY), {QStringLiteral("--popup")});
    ASSERT_TRUE(popup.waitForFinished(15000));
    ASSERT_TRUE(waitForLog("Hot key Ctrl+Alt+X registered")) << log();
    ASSERT_TRUE(QTest::qWaitFor([] { return !test::mappedTopLevelWindows(true, 20).empty(); }, 10000));
    keys({QStringLiteral("Escape")});
    ASSERT_TRUE(QTest::qWaitFor([] { return test::mappedTopLevelWindows(true, 20).empty(); }, 10000));

    // And the key itself works.
    keys({QStringLiteral("ctrl+alt+x")});
    EXPECT_TRUE(QTest::qWaitFor([] { return !test::mappedTopLevelWindows(true, 20).empty(); }, 10000))
        << log();
}

} // namespace
} // namespace marbletray
