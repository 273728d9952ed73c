// The links editor end to end: the application binary on a private X server and a private
// session bus, with temporary HOME and XDG folders and an empty tree, so the editor opens by
// itself. xdotool types and presses keys as a user would; what counts is what the program
// leaves in its settings file after SIGTERM, the kind of window it shows, and that nothing
// of it stays on screen once the window is closed.

#include "model/LinkCoding.h"
#include "model/LinkItem.h"
#include "model/LinkStore.h"
#include "platform/Defaults.h"
#include "support/PrivateBus.h"
#include "support/X11Server.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

namespace marbletray {
namespace {

const QString editorTitle = QStringLiteral("marbleTray Settings");
const QString webAddress = QStringLiteral("https://example.org");
const QString noteText = QStringLiteral("Buy milk");
const QString noteName = QStringLiteral("Groceries");

/// The saved tree and tombstones, read from a copy of the settings file (the program
/// replaces the file as a whole, so a copy is one version of it).
struct Saved
{
    std::vector<LinkItem> links;
    int tombstones = 0;
};

class SettingsX11EndToEndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (const QString why = test::x11Unavailable(); !why.isEmpty()) {
            GTEST_SKIP() << "no X server: " << why.toStdString();
        }
        m_xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        m_xprop = QStandardPaths::findExecutable(QStringLiteral("xprop"));
        if (m_xdotool.isEmpty() || m_xprop.isEmpty()) {
            GTEST_SKIP() << "xdotool or xprop is not installed (Debian packages xdotool, x11-utils)";
        }
        m_bus = std::make_unique<test::PrivateBus>();
        if (m_bus->address().isEmpty()) {
            GTEST_SKIP() << "dbus-daemon could not be started (Debian package dbus-daemon)";
        }
        for (const char* sub : {"home/Projects", "config/marbletray", "data", "cache", "runtime"}) {
            QDir(m_dir.path()).mkpath(QString::fromLatin1(sub));
        }
        QFile::setPermissions(m_dir.filePath(QStringLiteral("runtime")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_folder = m_dir.filePath(QStringLiteral("home/Projects"));
        m_settings = m_dir.filePath(QStringLiteral("config/marbletray/defaults.json"));
        {
            // The welcome sheet of a first run has its own test; it stays out of these.
            Defaults defaults(m_settings);
            defaults.setValue(QStringLiteral("HasLaunchedBefore"), true);
            // No tray host here either: its notice has its own test.
            defaults.setValue(QStringLiteral("NoTrayHostNoticeHidden"), true);
            ASSERT_TRUE(defaults.flush());
        }

        QProcessEnvironment env = test::appEnvironment(QDir(m_dir.path()), m_bus->address());
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        env.insert(QStringLiteral("LANGUAGE"), QStringLiteral("en"));
        // Nothing listens there: a favicon search for the new address fails at once, here.
        env.insert(QStringLiteral("MARBLETRAY_FAVICON_SERVICE"), QStringLiteral("http://127.0.0.1:9"));
        m_app.setProcessEnvironment(env);
        m_app.setProcessChannelMode(QProcess::SeparateChannels);
        m_app.start(QStringLiteral(MARBLETRAY_BINARY), {});
        ASSERT_TRUE(m_app.waitForStarted(10000));

        // The tree is empty: the editor opens by itself, and has the focus.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !(m_editor = windowNamed(editorTitle)).isEmpty(); }, 20000))
            << log();
        ASSERT_TRUE(QTest::qWaitFor([&] { return focusedWindow() == m_editor; }, 10000)) << log();
    }

    void TearDown() override
    {
        if (m_app.state() != QProcess::NotRunning) {
            m_app.kill();
            m_app.waitForFinished(10000);
        }
    }

    QString run(const QString& program, const QStringList& arguments, int* exitCode = nullptr)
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

    void xdotool(const QStringList& arguments)
    {
        int code = -1;
        run(m_xdotool, arguments, &code);
        ASSERT_EQ(code, 0) << arguments.join(QLatin1Char(' ')).toStdString();
    }

    /// Presses the keys one after the other (xdotool names: Tab, shift+Tab, space, Return…).
    void keys(const QStringList& names)
    {
        QStringList arguments{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("40")};
        xdotool(arguments + names);
    }

    void type(const QString& text)
    {
        xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("15"), text});
    }

    /// Our mapped top-level windows.
    QStringList ourWindows()
    {
        return run(m_xdotool,
                   {QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
                    QStringLiteral("--pid"), QString::number(m_app.processId()), QStringLiteral("--class"),
                    QStringLiteral(".")})
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    QString windowNamed(const QString& name)
    {
        for (const QString& id : ourWindows()) {
            // Qt adds " — marbleTray" to titles.
            if (run(m_xdotool, {QStringLiteral("getwindowname"), id}).startsWith(name)) {
                return id;
            }
        }
        return {};
    }

    QString focusedWindow() { return run(m_xdotool, {QStringLiteral("getwindowfocus")}); }

    /// Waits for a window of ours other than the editor, and for it to have the focus (a
    /// popup grabs the keyboard instead).
    QString waitForOtherWindow(bool popup = false)
    {
        QString found;
        (void)QTest::qWaitFor(
            [&] {
                for (const QString& id : ourWindows()) {
                    if (id != m_editor) {
                        found = id;
                    }
                }
                return !found.isEmpty() && (popup || focusedWindow() == found);
            },
            10000);
        return found;
    }

    bool waitUntilGone(const QString& window)
    {
        const bool gone = QTest::qWaitFor([&] { return !ourWindows().contains(window); }, 10000);
        if (!gone) {
            keepScreen();
        }
        return gone;
    }

    /// The screen, kept in the build folder for the failure at hand.
    void keepScreen()
    {
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            const QString dir = QStringLiteral(MARBLETRAY_ARTEFACT_DIR);
            QDir().mkpath(dir);
            const QString path = QDir(dir).filePath(QStringLiteral("links-editor.png"));
            screen->grabWindow(0).save(path);
            std::printf("screenshot: %s\n", qPrintable(path));
        }
    }

    /// The editor has the focus again, as after a click in it (no window manager here
    /// hands it back when a panel closes).
    void focusEditor()
    {
        xdotool({QStringLiteral("windowfocus"), m_editor});
        ASSERT_TRUE(QTest::qWaitFor([&] { return focusedWindow() == m_editor; }, 10000));
    }

    std::optional<Saved> saved()
    {
        const QString copy = m_dir.filePath(QStringLiteral("read.json"));
        QFile::remove(copy);
        if (!QFile::copy(m_settings, copy)) {
            return std::nullopt;
        }
        Defaults defaults(copy);
        Saved result;
        if (const std::optional<QByteArray> bytes =
                defaults.dataValue(QString::fromLatin1(LinkStore::baseLinksKey))) {
            result.links = LinkCoding::decodeLinks(*bytes, LinkCoding::userDefaultsDecoder())
                               .links.value_or(std::vector<LinkItem>());
        }
        if (const auto stones =
                defaults.dictValue(QString::fromLatin1(LinkStore::baseDeletedTombstonesKey))) {
            result.tombstones = int(stones->size());
        }
        return result;
    }

    /// Waits until the saved tree passes `check`.
    bool waitForSaved(const std::function<bool(const Saved&)>& check)
    {
        return QTest::qWaitFor(
            [&] {
                const std::optional<Saved> s = saved();
                return s && check(*s);
            },
            10000);
    }

    static const LinkItem* find(const std::vector<LinkItem>& items,
                                const std::function<bool(const LinkItem&)>& match)
    {
        for (const LinkItem& item : items) {
            if (match(item)) {
                return &item;
            }
            if (item.children) {
                if (const LinkItem* inner = find(*item.children, match)) {
                    return inner;
                }
            }
        }
        return nullptr;
    }

    static bool hasPath(const Saved& s, const QString& path)
    {
        return find(s.links, [&](const LinkItem& l) { return l.path == path; }) != nullptr;
    }

    std::string log()
    {
        m_log += m_app.readAllStandardError();
        return m_log.toStdString();
    }

    /// The window's type and state as a window manager or taskbar reads them.
    void expectNormalTaskbarWindow(const QString& window)
    {
        const QString type =
            run(m_xprop, {QStringLiteral("-id"), window, QStringLiteral("_NET_WM_WINDOW_TYPE")});
        EXPECT_TRUE(type.endsWith(QStringLiteral("= _NET_WM_WINDOW_TYPE_NORMAL"))) << type.toStdString();
        const QString state = run(m_xprop, {QStringLiteral("-id"), window, QStringLiteral("_NET_WM_STATE")});
        EXPECT_FALSE(state.contains(QStringLiteral("SKIP_TASKBAR"))) << state.toStdString();
    }

    /// Closes the editor as a window manager would, checks that nothing of ours stays on
    /// screen, ends the program with SIGTERM and checks what it saved.
    void closeTerminateAndCheck()
    {
        ASSERT_TRUE(test::askToClose(m_editor.toUInt()));
        ASSERT_TRUE(waitUntilGone(m_editor)) << log();
        EXPECT_TRUE(ourWindows().isEmpty());
        EXPECT_TRUE(test::mappedTopLevelWindows(false, 1).empty());
        EXPECT_TRUE(test::mappedTopLevelWindows(true, 1).empty());
        m_app.terminate();
        ASSERT_TRUE(m_app.waitForFinished(10000)) << log();
        EXPECT_EQ(m_app.exitStatus(), QProcess::NormalExit);

        const std::optional<Saved> s = saved();
        ASSERT_TRUE(s);
        // Exactly two top-level items, in the order the script leaves them: the note, then
        // Work { the web link }.
        ASSERT_EQ(s->links.size(), 2u) << log();
        const LinkItem& work = s->links[1];
        EXPECT_EQ(work.name, QStringLiteral("Work"));
        EXPECT_EQ(work.type, LinkType::Group);
        ASSERT_TRUE(work.children);
        ASSERT_EQ(work.children->size(), 1u);
        const LinkItem& web = work.children->front();
        EXPECT_EQ(web.type, LinkType::Url);
        EXPECT_EQ(web.path, webAddress);
        EXPECT_EQ(web.name, QStringLiteral("example.org"));
        EXPECT_FALSE(web.children && !web.children->empty());
        const LinkItem& note = s->links[0];
        EXPECT_EQ(note.type, LinkType::Note);
        EXPECT_EQ(note.name, noteName);
        EXPECT_TRUE(note.path.startsWith(QLatin1String(LinkItem::notePathPrefix)));
        EXPECT_EQ(note.noteContent.value_or(QString()).trimmed(), noteText);
        EXPECT_EQ(s->tombstones, 1) << "the folder link";
    }

    QTemporaryDir m_dir;
    QString m_xdotool;
    QString m_xprop;
    std::unique_ptr<test::PrivateBus> m_bus;
    QProcess m_app;
    QByteArray m_log;
    QString m_folder;
    QString m_settings;
    QString m_editor;
};

TEST_F(SettingsX11EndToEndTest, TheTreeIsBuiltByKeysAloneAndSaved)
{
    expectNormalTaskbarWindow(m_editor);
    const QString tab = QStringLiteral("Tab");
    const QString back = QStringLiteral("shift+Tab");
    const QString space = QStringLiteral("space");
    const QString enter = QStringLiteral("Return");

    // Tab: tree, widget list (one stop), inspector (none yet), bottom bar. New Link by Space:
    // the brisk-add panel, its address field ready for typing.
    keys({tab, tab, space});
    QString panel = waitForOtherWindow();
    ASSERT_FALSE(panel.isEmpty()) << log();
    type(webAddress);
    keys({enter});
    ASSERT_TRUE(waitUntilGone(panel)) << log();
    ASSERT_TRUE(waitForSaved([](const Saved& s) { return hasPath(s, webAddress); })) << log();

    // New Link again, by Return. A folder by its path: the panel adds it once it has looked
    // at the path, so Return is pressed until it has.
    focusEditor();
    keys({enter});
    panel = waitForOtherWindow();
    ASSERT_FALSE(panel.isEmpty()) << log();
    type(m_folder);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            keys({enter});
            return QTest::qWaitFor([&] { return !ourWindows().contains(panel); }, 500);
        },
        10000))
        << log();
    ASSERT_TRUE(waitForSaved([&](const Saved& s) { return hasPath(s, m_folder); })) << log();

    // New Note (two stops on): made at the end and selected; the focus stays on the button.
    // On past Preferences to the tree and the widget list, the note's appearance button and
    // its name, which opens its field (the way round the note's text, where Tab is a
    // character).
    focusEditor();
    keys({tab, tab, space});
    ASSERT_TRUE(waitForSaved([](const Saved& s) {
        return s.links.size() == 3 && s.links.back().type == LinkType::Note;
    })) << log();
    keys({tab, tab, tab, tab, tab, space});
    const QString nameField = waitForOtherWindow(true);
    ASSERT_FALSE(nameField.isEmpty()) << log();
    keys({QStringLiteral("ctrl+a")});
    type(noteName);
    keys({enter});
    ASSERT_TRUE(waitUntilGone(nameField)) << log();
    ASSERT_TRUE(waitForSaved([](const Saved& s) { return s.links.back().name == noteName; })) << log();

    // New Group, backwards from the name past the widget list and the tree to the bar; the
    // sheet takes the name.
    if (focusedWindow() != m_editor) {
        focusEditor();
    }
    keys({back, back, back, back, back, back, space});
    const QString sheet = waitForOtherWindow();
    ASSERT_FALSE(sheet.isEmpty()) << log();
    type(QStringLiteral("Work"));
    keys({enter});
    ASSERT_TRUE(waitUntilGone(sheet)) << log();
    ASSERT_TRUE(waitForSaved([](const Saved& s) {
        return s.links.size() == 4 && s.links.back().name == QStringLiteral("Work");
    })) << log();

    // In the tree (Tab past the bar wraps to it): the web link, first row, selected with
    // Space, goes down below Work and into it.
    if (focusedWindow() != m_editor) {
        focusEditor();
    }
    keys({tab, tab, tab, QStringLiteral("Home"), space});
    keys({QStringLiteral("alt+Down"), QStringLiteral("alt+Down"), QStringLiteral("alt+Down"),
          QStringLiteral("alt+Right")});
    ASSERT_TRUE(waitForSaved([](const Saved& s) {
        return s.links.size() == 3 && s.links.back().children && s.links.back().children->size() == 1 &&
               s.links.back().children->front().path == webAddress;
    })) << log();

    // The folder link, now first: Delete asks, Return cancels.
    keys({QStringLiteral("Home"), space, QStringLiteral("Delete")});
    QString confirmation = waitForOtherWindow();
    ASSERT_FALSE(confirmation.isEmpty()) << log();
    keys({enter});
    ASSERT_TRUE(waitUntilGone(confirmation)) << log();
    ASSERT_TRUE(hasPath(*saved(), m_folder)) << "Return never deletes";
    // Asked again, Tab to Delete and Space confirm.
    if (focusedWindow() != m_editor) {
        focusEditor();
    }
    keys({QStringLiteral("Delete")});
    confirmation = waitForOtherWindow();
    ASSERT_FALSE(confirmation.isEmpty()) << log();
    keys({tab, space});
    ASSERT_TRUE(waitUntilGone(confirmation)) << log();
    ASSERT_TRUE(waitForSaved([&](const Saved& s) { return !hasPath(s, m_folder) && s.tombstones == 1; }))
        << log();

    // The note, first row now: its text, past the widget list and four stops into the
    // inspector.
    if (focusedWindow() != m_editor) {
        focusEditor();
    }
    keys({QStringLiteral("Home"), space, tab, tab, tab, tab, tab});
    type(noteText);

    closeTerminateAndCheck();
}

} // namespace
} // namespace marbletray
