// The links editor end to end: the application binary on a private X server and a private
// session bus, with temporary HOME and XDG folders and an empty tree, so the editor opens by
// itself. xdotool types and presses keys as a user would; what counts is what the program
// leaves in its settings file after SIGTERM, the kind of window it shows, and that nothing
// of it stays on screen once the window is closed.

#include "model/LinkCoding.h"
#include "model/LinkItem.h"
#include "model/LinkStore.h"
#include "platform/settings/Defaults.h"
#include "support/PrivateBus.h"
#include "support/X11AppTest.h"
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

// The links editor as the window manager names it: the program's name once.
const QString editorTitle = QStringLiteral("Settings \u2014 marbleTray");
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

class SettingsX11EndToEndTest : public test::X11AppTest
{
protected:
    void SetUp() override
    {
        prepare();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        QProcessEnvironment env = environment();
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        env.insert(QStringLiteral("LANGUAGE"), QStringLiteral("en"));
        startWithEditor(env, editorTitle);
    }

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
    void keepScreen() { X11AppTest::keepScreen(QStringLiteral("links-editor.png")); }

    /// The editor has the focus again, as after a click in it (no window manager here
    /// hands it back when a panel closes).
    void focusEditor()
    {
        xdotool({QStringLiteral("windowfocus"), m_editor});
        ASSERT_TRUE(QTest::qWaitFor([&] { return focusedWindow() == m_editor; }, 10000));
    }

    std::optional<Saved> saved()
    {
        const std::optional<QString> copy = settingsCopy();
        if (!copy) {
            return std::nullopt;
        }
        Defaults defaults(*copy);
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
