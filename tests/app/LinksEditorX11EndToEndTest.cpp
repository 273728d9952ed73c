// The links editor end to end with the pointer: the application binary on a private X server
// and a private session bus, with temporary HOME and XDG folders and an empty tree, so the
// editor opens by itself. xdotool clicks, drags and types as a user would; what counts is
// what the program leaves in its settings file after SIGTERM, the kind of window it shows,
// and that nothing of it stays on screen once the window is closed.
//
// The program is another process: where its controls stand is learnt from replicas of its
// windows built here, off screen, by the same code, at the same size, with the same fonts and
// style (same machine, same X server), in the same state; the real windows give their origin.

#include "capture/BriskAddLinkView.h"
#include "capture/BriskNoteEditorView.h"
#include "capture/NoteTextView.h"
#include "capture/RichTextEditor.h"
#include "model/LinkCoding.h"
#include "model/LinkItem.h"
#include "model/LinkStore.h"
#include "platform/Strings.h"
#include "platform/settings/Defaults.h"
#include "settings/SettingsController.h"
#include "settings/SettingsView.h"
#include "settings/links/LinkInspectorView.h"
#include "support/FakeWorkspace.h"
#include "support/PrivateBus.h"
#include "support/TempEnvironment.h"
#include "support/X11AppTest.h"
#include "support/X11Server.h"
#include "views/CapsuleButton.h"
#include "views/LinksTreeModel.h"
#include "views/LinksTreeView.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>

#include <xcb/xcb.h>

namespace marbletray {
namespace {

// The program and the replicas read the same language and fonts: set before the application
// object (and fontconfig) read them; the program inherits them.
[[maybe_unused]] const bool sameLanguage = [] {
    qputenv("LC_ALL", "C.UTF-8");
    qputenv("LANGUAGE", "en");
    return true;
}();

// The links editor as the window manager names it: the program's name once.
const QString editorTitle = QStringLiteral("Settings \u2014 marbleTray");
const QString webAddress = QStringLiteral("https://example.org");
const QString noteText = QStringLiteral("Buy milk");
const QString noteName = QStringLiteral("Groceries");
const QString groupName = QStringLiteral("Work");

/// The saved tree and tombstones, read from a copy of the settings file (the program
/// replaces the file as a whole, so a copy is one version of it).
struct Saved
{
    std::vector<LinkItem> links;
    int tombstones = 0;
};

const LinkItem* find(const std::vector<LinkItem>& items, const std::function<bool(const LinkItem&)>& match)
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

const LinkItem* withPath(const Saved& s, const QString& path)
{
    return find(s.links, [&](const LinkItem& l) { return l.path == path; });
}

const LinkItem* withName(const Saved& s, const QString& name)
{
    return find(s.links, [&](const LinkItem& l) { return l.name == name; });
}

/// Keeps every window of this process off the screen the program's windows are on: the
/// replicas' sheets and confirmations are windows of their own, opened by the view.
class OffScreen final : public QObject
{
public:
    OffScreen() { qApp->installEventFilter(this); }
    ~OffScreen() override { qApp->removeEventFilter(this); }
    OffScreen(const OffScreen&) = delete;
    OffScreen& operator=(const OffScreen&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A widget is polished before it is shown for the first time.
        if (event->type() == QEvent::Polish && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            if (widget->isWindow()) {
                widget->setAttribute(Qt::WA_DontShowOnScreen);
                widget->setAttribute(Qt::WA_ShowWithoutActivating);
            }
        }
        return false;
    }
};

/// The links editor built here as the program builds it, never shown on screen: the place
/// of every control for a window of the same size in the same state.
class Replica
{
public:
    explicit Replica(QSize size)
    {
        Strings::install(*QCoreApplication::instance(), QLocale(QLocale::English));
        // Window titles, and the boxes sized to them, carry the program's name.
        QGuiApplication::setApplicationDisplayName(QStringLiteral("marbleTray"));
        // No welcome sheet: the program's first run is over too.
        Defaults::instance().setValue(QStringLiteral("HasLaunchedBefore"), true);
        m_store = std::make_unique<LinkStore>(Defaults::instance());
        auto* layout = new QVBoxLayout(&m_window);
        layout->setContentsMargins(0, 0, 0, 0);
        m_view = new SettingsView(SettingsView::Mode::Content, *m_store, m_workspace, &m_window);
        layout->addWidget(m_view);
        m_window.resize(size);
        m_window.show();
        settle();
    }
    ~Replica()
    {
        // The views go before the store they refer to.
        m_briskAdd.reset();
        delete m_view;
    }
    Replica(const Replica&) = delete;
    Replica& operator=(const Replica&) = delete;

    SettingsView& view() const { return *m_view; }
    SettingsController& controller() const { return m_view->controller(); }

    /// Lets the layouts catch up after a change of state.
    void settle()
    {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
        }
    }

    /// The program's tree, with `selected` (by name) selected.
    void mirror(const std::vector<LinkItem>& links, const QString& selected)
    {
        m_store->setLinks(links);
        settle();
        const LinkItem* link = find(m_store->links(), [&](const LinkItem& l) { return l.name == selected; });
        controller().selectLink(link ? std::optional<LinkItem>(*link) : std::nullopt);
        settle();
    }

    /// The middle of `widget` (a child of the editor or of one of its sheets), in its window.
    static QPoint middle(const QWidget* widget)
    {
        return widget->mapTo(widget->window(), widget->rect().center());
    }

    /// The middle of the row of `name` in the tree, in the window.
    QPoint row(const QString& name) const
    {
        const LinkItem* link = find(m_store->links(), [&](const LinkItem& l) { return l.name == name; });
        if (!link) {
            return {};
        }
        LinksTreeView* tree = m_view->tree();
        const QRect r = tree->visualRect(tree->linksModel().indexOf(link->id));
        return r.isEmpty() ? QPoint() : tree->viewport()->mapTo(&m_window, r.center());
    }

    /// A control of the inspector (by object name), when the inspector shows it whole.
    QWidget* inspectorControl(const QString& name) const
    {
        LinkInspectorView* inspector = m_view->inspector();
        auto* control = inspector ? inspector->findChild<QWidget*>(name) : nullptr;
        if (!control) {
            return nullptr;
        }
        auto* scroll = m_view->findChild<QScrollArea*>(QStringLiteral("inspectorScrollArea"));
        if (scroll && scroll->isAncestorOf(control)) {
            const QWidget* viewport = scroll->viewport();
            const QRect shown(viewport->mapTo(&m_window, QPoint(0, 0)), viewport->size());
            const QRect at(control->mapTo(&m_window, QPoint(0, 0)), control->size());
            if (!shown.contains(at)) {
                return nullptr;
            }
        }
        return control;
    }

    /// The brisk-add panel's content as the program shows it: alone in a frameless window.
    BriskAddLinkView& briskAdd()
    {
        if (!m_briskAdd) {
            m_briskAdd = std::make_unique<QWidget>();
            auto* layout = new QVBoxLayout(m_briskAdd.get());
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSizeConstraint(QLayout::SetFixedSize);
            layout->addWidget(new BriskAddLinkView(*m_store, std::nullopt, [] {}));
            m_briskAdd->show();
            settle();
        }
        return *m_briskAdd->findChild<BriskAddLinkView*>();
    }

private:
    test::TempEnvironment m_env;
    OffScreen m_offScreen;
    std::unique_ptr<LinkStore> m_store;
    test::FakeWorkspace m_workspace;
    QWidget m_window;
    SettingsView* m_view = nullptr;
    std::unique_ptr<QWidget> m_briskAdd;
};

class LinksEditorX11EndToEndTest : public test::X11AppTest
{
protected:
    void SetUp() override
    {
        prepare();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        // The environment is read before the replica's temporary folders change this
        // process's own.
        startWithEditor(environment(), editorTitle);
        if (HasFatalFailure()) {
            return;
        }
        const QRect frame = windowGeometry(m_editor);
        ASSERT_FALSE(frame.isEmpty()) << log();
        m_origin = frame.topLeft();
        m_replica = std::make_unique<Replica>(frame.size());
    }

    void TearDown() override
    {
        if (HasFailure()) {
            keepScreen();
        }
        m_replica.reset();
        X11AppTest::TearDown();
    }

    /// A click at `inWindow`, a point of the window whose top-left corner is at `origin`.
    void clickAt(QPoint origin, QPoint inWindow)
    {
        ASSERT_FALSE(inWindow.isNull()) << "nowhere to click";
        xdotool(QStringList{QStringLiteral("mousemove")} + xy(origin + inWindow) +
                QStringList{QStringLiteral("click"), QStringLiteral("1")});
    }

    /// A click in the editor.
    void click(QPoint inWindow) { clickAt(m_origin, inWindow); }

    /// A real drag in the editor: the button goes down at `from`, the pointer moves in steps
    /// (past the drag distance at once, then on to `to`) and the button comes up there.
    void drag(QPoint from, QPoint to)
    {
        ASSERT_FALSE(from.isNull() || to.isNull()) << "no row to drag or to drop on";
        const QPoint a = m_origin + from;
        const QPoint b = m_origin + to;
        const QString pause = QStringLiteral("0.1");
        QStringList script{QStringLiteral("mousemove")};
        script << xy(a) << QStringLiteral("sleep") << pause << QStringLiteral("mousedown")
               << QStringLiteral("1");
        const int startY = a.y() + (b.y() < a.y() ? -12 : 12);
        script << QStringLiteral("sleep") << pause << QStringLiteral("mousemove") << QString::number(a.x())
               << QString::number(startY);
        for (int step = 1; step <= 4; ++step) {
            const QPoint p(a.x() + (b.x() - a.x()) * step / 4, startY + (b.y() - startY) * step / 4);
            script << QStringLiteral("sleep") << pause << QStringLiteral("mousemove") << xy(p);
        }
        script << QStringLiteral("sleep") << pause << QStringLiteral("mousemove") << xy(b + QPoint(2, 1))
               << QStringLiteral("sleep") << pause << QStringLiteral("mouseup") << QStringLiteral("1");
        xdotool(script);
    }

    /// Waits for a window of ours other than the editor, and for it to have the focus (a
    /// popup grabs the keyboard instead).
    QString waitForOtherWindow(bool popup = false)
    {
        QString found;
        (void)QTest::qWaitFor(
            [&] {
                found.clear();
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
        return QTest::qWaitFor([&] { return !ourWindows().contains(window); }, 10000);
    }

    /// The editor has the keyboard focus, as a window manager gives it on a click (none runs
    /// here, and a closed panel hands the focus to nobody).
    void focusEditor()
    {
        if (focusedWindow() == m_editor) {
            return;
        }
        xdotool({QStringLiteral("windowfocus"), m_editor});
        ASSERT_TRUE(QTest::qWaitFor([&] { return focusedWindow() == m_editor; }, 10000));
    }

    /// The screen, kept in the build folder for the failure at hand.
    void keepScreen() { X11AppTest::keepScreen(QStringLiteral("links-editor-pointer.png")); }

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

    /// Waits until the saved tree passes `check`; returns the tree that did.
    std::optional<Saved> waitForSaved(const std::function<bool(const Saved&)>& check)
    {
        std::optional<Saved> passed;
        (void)QTest::qWaitFor(
            [&] {
                const std::optional<Saved> s = saved();
                if (s && check(*s)) {
                    passed = s;
                }
                return passed.has_value();
            },
            10000);
        return passed;
    }

    /// New Link by its button; in the brisk-add panel, the address typed into its field and
    /// the Add button clicked (a path is added once the panel has looked at it, so the button
    /// is clicked until the panel goes).
    void addByBriskAdd(const QString& address)
    {
        click(Replica::middle(m_replica->view().findChild<QWidget*>(QStringLiteral("newLinkButton"))));
        const QString panel = waitForOtherWindow();
        ASSERT_FALSE(panel.isEmpty()) << log();
        const QPoint origin = windowGeometry(panel).topLeft();
        BriskAddLinkView& replica = m_replica->briskAdd();
        clickAt(origin, Replica::middle(replica.urlField()));
        type(address);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                clickAt(origin, Replica::middle(replica.addButton()));
                return QTest::qWaitFor([&] { return !ourWindows().contains(panel); }, 500);
            },
            10000))
            << log();
        ASSERT_TRUE(waitForSaved([&](const Saved& s) { return withPath(s, address) != nullptr; })) << log();
    }

    QPoint m_origin;
    std::unique_ptr<Replica> m_replica;
};

TEST_F(LinksEditorX11EndToEndTest, TheTreeIsBuiltWithThePointerAndSaved)
{
    Replica& replica = *m_replica;
    expectNormalTaskbarWindow(m_editor);

    // A web link and a folder, each through New Link and the brisk-add panel.
    ASSERT_NO_FATAL_FAILURE(addByBriskAdd(webAddress));
    ASSERT_NO_FATAL_FAILURE(addByBriskAdd(m_folder));

    // New Note: made at the end and selected.
    click(Replica::middle(replica.view().findChild<QWidget*>(QStringLiteral("newNoteButton"))));
    std::optional<Saved> s = waitForSaved(
        [](const Saved& s) { return s.links.size() == 3 && s.links.back().type == LinkType::Note; });
    ASSERT_TRUE(s) << log();
    replica.mirror(s->links, s->links.back().name);
    ASSERT_TRUE(replica.view().inspector() && replica.view().inspector()->noteEditor());

    // Its text, typed into the note editor of the inspector.
    ASSERT_NO_FATAL_FAILURE(focusEditor());
    click(Replica::middle(replica.view().inspector()->noteEditor()->editor()->textView()->viewport()));
    type(noteText);
    ASSERT_TRUE(waitForSaved([](const Saved& s) {
        return !s.links.empty() && s.links.back().noteContent.value_or(QString()).trimmed() == noteText;
    })) << log();

    // Its name: a click on the name opens its field, which takes the new name and Return.
    click(Replica::middle(replica.inspectorControl(QStringLiteral("nameEditButton"))));
    const QString nameField = waitForOtherWindow(true);
    ASSERT_FALSE(nameField.isEmpty()) << log();
    keys({QStringLiteral("ctrl+a")});
    type(noteName);
    keys({QStringLiteral("Return")});
    ASSERT_TRUE(waitUntilGone(nameField)) << log();
    ASSERT_TRUE(waitForSaved([](const Saved& s) { return withName(s, noteName) != nullptr; })) << log();

    // New Group: the sheet's field takes the name, its Create button confirms.
    click(Replica::middle(replica.view().newGroupButton()));
    const QString sheet = waitForOtherWindow();
    ASSERT_FALSE(sheet.isEmpty()) << log();
    replica.controller().showAddGroup();
    replica.settle();
    QDialog* sheetReplica = replica.view().addGroupSheet();
    ASSERT_TRUE(sheetReplica);
    const QPoint sheetOrigin = windowGeometry(sheet).topLeft();
    clickAt(sheetOrigin,
            Replica::middle(sheetReplica->findChild<QWidget*>(QStringLiteral("groupNameLineEdit"))));
    type(groupName);
    clickAt(sheetOrigin,
            Replica::middle(sheetReplica->findChild<QWidget*>(QStringLiteral("createGroupButton"))));
    ASSERT_TRUE(waitUntilGone(sheet)) << log();
    sheetReplica->reject();
    s = waitForSaved([](const Saved& s) { return s.links.size() == 4 && s.links.back().name == groupName; });
    ASSERT_TRUE(s) << log();

    // The web link dragged onto Work's row goes into Work.
    replica.mirror(s->links, groupName);
    const QString webName = withPath(*s, webAddress)->name;
    drag(replica.row(webName), replica.row(groupName));
    s = waitForSaved([](const Saved& s) {
        const LinkItem* work = withName(s, groupName);
        return s.links.size() == 3 && work && work->children && work->children->size() == 1 &&
               work->children->front().path == webAddress;
    });
    ASSERT_TRUE(s) << log();

    // The folder link: a click selects it, the inspector's Delete asks, the confirmation's
    // Delete button deletes.
    replica.mirror(s->links, groupName);
    const QString folderName = withPath(*s, m_folder)->name;
    click(replica.row(folderName));
    replica.mirror(s->links, folderName);
    ASSERT_TRUE(replica.view().inspector());
    click(Replica::middle(replica.inspectorControl(QStringLiteral("deleteLinkButton"))));
    const QString confirmation = waitForOtherWindow();
    ASSERT_FALSE(confirmation.isEmpty()) << log();
    replica.controller().requestDelete(*withPath(*s, m_folder));
    replica.settle();
    QMessageBox* boxReplica = replica.view().deleteConfirmation();
    ASSERT_TRUE(boxReplica);
    const QRect box = windowGeometry(confirmation);
    EXPECT_EQ(box.size(), boxReplica->size()) << "the confirmation differs from its replica";
    clickAt(box.topLeft(),
            Replica::middle(boxReplica->findChild<QWidget*>(QStringLiteral("deleteConfirmPushButton"))));
    ASSERT_TRUE(waitUntilGone(confirmation)) << log();
    boxReplica->reject();
    ASSERT_TRUE(waitForSaved([&](const Saved& s) { return !withPath(s, m_folder) && s.tombstones == 1; }))
        << log();

    // Closed as a window manager closes it; nothing of ours stays on screen; SIGTERM.
    ASSERT_TRUE(test::askToClose(m_editor.toUInt()));
    ASSERT_TRUE(waitUntilGone(m_editor)) << log();
    EXPECT_TRUE(ourWindows().isEmpty());
    EXPECT_TRUE(test::mappedTopLevelWindows(false, 1).empty());
    EXPECT_TRUE(test::mappedTopLevelWindows(true, 1).empty());
    m_app.terminate();
    ASSERT_TRUE(m_app.waitForFinished(10000)) << log();
    EXPECT_EQ(m_app.exitStatus(), QProcess::NormalExit);

    s = saved();
    ASSERT_TRUE(s);
    // Exactly two top-level items, in the order the script leaves them: the note, then
    // Work { the web link }.
    ASSERT_EQ(s->links.size(), 2u) << log();
    const LinkItem& work = s->links[1];
    EXPECT_EQ(work.name, groupName);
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

} // namespace
} // namespace marbletray
