/*
 * Drives a real settings window with synthetic clicks and keys, then compares the links in the
 * store, the controller's state and what the widgets show. The fixture builds a small link tree in
 * a LinkStore on temporary settings, shows a SettingsView on it, and hands both to the tests
 * through short helpers. Edits travel from a widget through the controller into the store, whose
 * linksChanged signal the tests count with signal spies to catch double saves; posts between
 * windows are counted apart from that. Time-dependent saves run on a fake clock, and replaced
 * widgets go away only when deferred deletes are delivered, so many tests do that before they look
 * at the inspector. Tests of focus or of keys sent to the focused widget first wait until the
 * window is active.
 */
#include "settings/SettingsView.h"

#include "app/MenuBarManager.h"
#include "capture/BriskAddLinkView.h"
#include "capture/BriskNoteEditorView.h"
#include "capture/LargeNoteView.h"
#include "capture/NoteTextView.h"
#include "capture/RichTextEditor.h"
#include "formats/rtf/RtfReader.h"
#include "model/LinkDates.h"
#include "model/LinkStore.h"
#include "model/NoteSize.h"
#include "platform/AppEvents.h"
#include "platform/look/PlainText.h"
#include "platform/settings/Defaults.h"
#include "platform/Strings.h"
#include "platform/Timings.h"
#include "services/InfoView.h"
#include "services/WelcomeSheet.h"
#include "settings/links/AppearancePopoverView.h"
#include "settings/links/LinkInspectorView.h"
#include "settings/links/PathCapsule.h"
#include "settings/SettingsController.h"
#include "settings/widgets/WidgetSidebarRow.h"
#include "settings/widgets/WidgetsSettingsView.h"
#include "support/FakeExistenceChecker.h"
#include "support/FakeWorkspace.h"
#include "support/LinkTrees.h"
#include "support/TempEnvironment.h"
#include "support/Waits.h"
#include "views/CapsuleButton.h"
#include "views/ColorGridView.h"
#include "views/IconPopoverButton.h"
#include "views/LinksEditorState.h"
#include "views/LinksTreeView.h"
#include "views/NameEditButton.h"
#include "views/OneLineLabel.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QFocusFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <memory>

namespace marbletray {
namespace {

using test::byName;
using test::group;
using test::names;
using test::webLink;

// Objects released with deleteLater() stay alive until their delete event is delivered, and a test
// body doesn't return to the event loop by itself. Naming the event type with a null receiver
// delivers the pending deletes of all objects in this thread at once. A raw pointer to a closed
// dialog or a replaced inspector may dangle after this call, so fetch it again from the view.
void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

/// Counts the application's notifications that the links editor may post.
struct PostCounter
{
    // Connects the four signals for as long as the counter lives, so only posts made after its
    // construction count; tests create it after their preparing clicks. The optional callback runs
    // inside the noteContentDidChange post, which lets a test look at the store at exactly that
    // moment.
    explicit PostCounter(std::function<void()> onNoteSaved = {})
    {
        AppEvents& events = AppEvents::instance();
        QObject::connect(&events, &AppEvents::openBriskAdd, &context,
                         [this](std::optional<QUuid>) { ++briskAdd; });
        QObject::connect(&events, &AppEvents::openNoteEditor, &context, [this](QUuid) { ++noteEditor; });
        QObject::connect(&events, &AppEvents::openAppSettings, &context, [this] { ++appSettings; });
        QObject::connect(&events, &AppEvents::noteContentDidChange, &context,
                         [this, onNoteSaved](QUuid, QUuid) {
                             // The count goes up before the callback runs, so a callback that
                             // reads noteSaved sees the present post included. An empty
                             // std::function would throw when called, hence the test for one.
                             ++noteSaved;
                             if (onNoteSaved) {
                                 onNoteSaved();
                             }
                         });
    }
    // Zero here means that none of the four posts happened, which is how the tests state that an
    // edit stays within the window.
    int total() const { return briskAdd + noteEditor + appSettings + noteSaved; }

    // Receiver of the connections: when it is destroyed with the counter they end, so no lambda is
    // called with a dangling `this`. As a QObject it also keeps the counter from being copied,
    // which would leave the lambdas pointing at the first one.
    QObject context;
    int briskAdd = 0;
    int noteEditor = 0;
    int appSettings = 0;
    int noteSaved = 0;
};

// Top level: Web, Notes { Memo (note), Site }, Plain
class SettingsViewTest : public ::testing::Test
{
protected:
    // The order matters: the English texts are installed before widgets are built, the tree is in
    // the store before the view reads it, and the launch key is set before show(), because showing
    // the first window is what schedules the welcome sheet.
    void SetUp() override
    {
        Strings::install(*qApp, QLocale(QLocale::English));
        store = std::make_unique<LinkStore>(Defaults::instance());
        LinkItem memo = LinkItem::makeNote(QStringLiteral("Memo"));
        // Known starting values that later tests build on: typing " more" at the end gives "first
        // more", and the appearance popover is expected to show yellow.
        memo.noteContent = QStringLiteral("first");
        memo.customIconColor = QStringLiteral("yellow");
        store->setLinks({webLink(QStringLiteral("Web")),
                         group(QStringLiteral("Notes"), {memo, webLink(QStringLiteral("Site"))}),
                         group(QStringLiteral("Plain"))});
        store->saveLinks(false);
        // The welcome sheet has its own test.
        Defaults::instance().setValue(QString::fromLatin1(WelcomeSheet::hasLaunchedBeforeKey), true);
        view =
            std::make_unique<SettingsView>(SettingsView::Mode::Content, *store, workspace, nullptr, &checker);
        view->resize(800, 600);
        view->show();
    }
    // The view holds references to the store, the workspace and the checker, so it goes first, and
    // its deferred deletes are delivered while those are still alive.
    void TearDown() override
    {
        view.reset();
        flushDeletes();
    }

    // Gives a copy, so a test can change it freely and hand it back with updateLink(). The name
    // must exist in the tree: byName() returns null for an unknown one and the result is
    // dereferenced unchecked. After a rename, ask with the new name.
    LinkItem node(const QString& name) const { return *byName(store->links(), name); }
    /// A click on the row of `name`.
    void clickRow(const QString& name)
    {
        // Goes from the name to the link's id, to its model index, to the middle of its row, and
        // clicks there in the viewport. The row has to be scrolled into view for the click to hit
        // it. A failed ASSERT leaves only this helper, not the calling test, which is why callers
        // check the selection or the inspector themselves.
        const QModelIndex index = view->tree()->linksModel().indexOf(node(name).id);
        ASSERT_TRUE(index.isValid());
        QTest::mouseClick(view->tree()->viewport(), Qt::LeftButton, {},
                          view->tree()->visualRect(index).center());
    }
    // A reference into the controller's live state, not a snapshot: it shows later changes by
    // itself and is valid only as long as the view.
    const std::optional<LinkItem>& selected() const { return view->controller().state().selectedLink; }

    // Members are built from top to bottom and destroyed the other way round. The temporary
    // environment therefore exists before the store and the view, and outlives them.
    test::TempEnvironment env;
    // Installed before the view exists. Note auto-saves wait on this clock, so they happen when a
    // test calls advanceMs() and not while it merely runs.
    test::FakeClock::Guard clock = test::FakeClock::install(QDateTime::currentDateTimeUtc());
    test::FakeWorkspace workspace;
    test::FakeExistenceChecker checker;
    std::unique_ptr<LinkStore> store;
    // Declared after the store so that, even without TearDown(), it would be destroyed before the
    // store it refers to.
    std::unique_ptr<SettingsView> view;
};

TEST_F(SettingsViewTest, OpeningTwiceGivesOneWindowAndAReopenedWindowStartsClean)
{
    // The fixture's own view is dropped, so the SettingsView found below can only be one that the
    // manager made.
    view.reset();
    MenuBarManager manager(workspace, nullptr);
    manager.setLinkStore(store.get());
    // Answers with a view for the Content mode and null for other modes. The view gets the
    // fixture's fakes, so the manager's window works on the same store as node().
    manager.setSettingsContentFactory([this](MenuBarManager::SettingsMode mode,
                                             LinkStore& linkStore) -> QWidget* {
        return mode == MenuBarManager::SettingsMode::Content
                   ? new SettingsView(SettingsView::Mode::Content, linkStore, workspace, nullptr, &checker)
                   : nullptr;
    });
    manager.openSettings();
    QWidget* window = manager.settingsWindow();
    ASSERT_TRUE(window);
    // Minimized in between, so the second openSettings() has to do two things: reuse the window,
    // seen by the equal pointer, and restore it.
    window->showMinimized();
    manager.openSettings();
    EXPECT_EQ(manager.settingsWindow(), window);
    EXPECT_FALSE(window->isMinimized()) << "opening again brings it back";
    EXPECT_EQ(window->objectName(), QStringLiteral("SettingsWindow"));
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::Window));
    EXPECT_NE(window->windowType(), Qt::Tool);
    EXPECT_EQ(window->findChildren<SettingsView*>().size(), 1);

    SettingsView* first = window->findChild<SettingsView*>();
    // Selects something before closing: if the state outlived the window, the reopened view would
    // still show Web as selected.
    first->controller().selectLink(node(QStringLiteral("Web")));
    // Closing only schedules the deletion, so the manager's pointer is checked after the deferred
    // deletes have run.
    window->close();
    flushDeletes();
    EXPECT_FALSE(manager.settingsWindow()) << "closing destroys the window";
    manager.openSettings();
    ASSERT_TRUE(manager.settingsWindow());
    auto* reopened = manager.settingsWindow()->findChild<SettingsView*>();
    ASSERT_TRUE(reopened);
    EXPECT_FALSE(reopened->controller().state().selectedLink);
    manager.settingsWindow()->close();
    flushDeletes();
}

// The launch key decides who greets. It is written when the first window shows, not when the sheet
// appears after its delay, so a second window opened in between finds it set and stays quiet.
// Closing the sheet and showing the window again must not bring it back.
TEST_F(SettingsViewTest, TheFirstSettingsWindowGreetsOnceALittleAfterItShows)
{
    const QString key = QString::fromLatin1(WelcomeSheet::hasLaunchedBeforeKey);
    // Undoes what SetUp() stored, so this test starts as a first launch.
    Defaults::instance().remove(key);
    // A window that is built but not shown greets nobody.
    SettingsView hidden(SettingsView::Mode::Content, *store, workspace, nullptr, &checker);
    EXPECT_FALSE(Defaults::instance().contains(key));

    SettingsView first(SettingsView::Mode::Content, *store, workspace, nullptr, &checker);
    first.show();
    // Checked right after show(), with no events processed in between, so a write made by the
    // delayed sheet would come too late to pass here.
    EXPECT_EQ(Defaults::instance().boolValue(key), std::optional<bool>(true)) << "stored at once";
    EXPECT_FALSE(Defaults::instance().contains(QStringLiteral("debug_HasLaunchedBefore")));
    EXPECT_FALSE(first.infoView()) << "the sheet waits until the window is up";
    SettingsView second(SettingsView::Mode::Content, *store, workspace, nullptr, &checker);
    second.show();
    // Started after the second window showed: whatever it scheduled has run by then.
    bool later = false;
    // Has the same delay as the sheet but starts after both windows were shown, so a sheet timer
    // of either window is due no later than this one. Without such a marker, the check that the
    // second window has no sheet could pass simply by being early.
    QTimer::singleShot(WelcomeSheet::presentationDelayMs, &first, [&later] { later = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return later; }, marbletray::test::waitMs));

    InfoView* sheet = first.infoView();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->parentWidget(), &first);
    EXPECT_TRUE(first.controller().state().showingInfoView);
    EXPECT_FALSE(second.infoView()) << "only the first window greets";
    EXPECT_FALSE(second.controller().state().showingInfoView);

    // Dismissing the sheet must clear both the view's pointer and the controller's flag; a flag
    // left set would leave the state claiming an open sheet.
    sheet->reject();
    flushDeletes();
    EXPECT_FALSE(first.infoView());
    EXPECT_FALSE(first.controller().state().showingInfoView);
    // Showing again (after a hide) is no first showing.
    first.hide();
    first.show();
    // The full delay is waited out again, since a sheet wrongly scheduled by the second show()
    // would appear only after it.
    later = false;
    QTimer::singleShot(WelcomeSheet::presentationDelayMs, &first, [&later] { later = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return later; }, marbletray::test::waitMs));
    EXPECT_FALSE(first.infoView());
}

// One rename is one save: the typed name goes from the popover's field through the controller to
// the store, and the store's copy comes back into the selection. Any extra linksChanged would mean
// that the refresh wrote something again.
TEST_F(SettingsViewTest, TheSelectionFollowsARenameWithOneSaveAndNoPost)
{
    clickRow(QStringLiteral("Web"));
    ASSERT_TRUE(selected());
    ASSERT_TRUE(view->inspector());
    EXPECT_EQ(view->findChild<QStackedWidget*>(QStringLiteral("detailStack"))->currentWidget(),
              view->findChild<QWidget*>(QStringLiteral("inspectorScrollArea")));
    // Counter and spy are set up after the click, so they see the rename alone and not the
    // selection before it.
    PostCounter posts;
    QSignalSpy changed(store.get(), &LinkStore::linksChanged);
    NameEditButton* name = view->inspector()->nameButton();
    name->click();
    ASSERT_TRUE(name->nameField());
    // The field opens with the present name in it; without selecting all, the typed text would be
    // added to "Web" instead of replacing it.
    name->nameField()->selectAll();
    QTest::keyClicks(name->nameField(), QStringLiteral("Renamed"));
    QTest::keyClick(name->nameField(), Qt::Key_Return);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(posts.total(), 0);
    EXPECT_EQ(node(QStringLiteral("Renamed")).id, selected()->id);
    // Compares the whole link, not just its id. A selection that had only its name patched would
    // differ from the store's copy in the modification date.
    EXPECT_EQ(*selected(), node(QStringLiteral("Renamed"))) << "the store's copy, with its new date";
    EXPECT_EQ(view->tree()->state().selectedLink(), selected());
    EXPECT_EQ(name->displayName(), QStringLiteral("Renamed"));
    // Read from the saved settings rather than from memory. Web was the first top-level link, and
    // a rename leaves the order alone, so the new name is expected at the front.
    EXPECT_TRUE(test::storedTree(Defaults::instance(), *store)->front().name == QStringLiteral("Renamed"));
}

// The double click must both select the row and open the name popover with the link's present
// name, so typing can begin at once. From there on the path is the same as for a rename by the
// name button.
TEST_F(SettingsViewTest, ADoubleClickOnARowRenamesItsLink)
{
    const QModelIndex index = view->tree()->linksModel().indexOf(node(QStringLiteral("Site")).id);
    ASSERT_TRUE(index.isValid());
    QTest::mouseDClick(view->tree()->viewport(), Qt::LeftButton, {},
                       view->tree()->visualRect(index).center());
    ASSERT_TRUE(selected());
    EXPECT_EQ(selected()->name, QStringLiteral("Site"));
    ASSERT_TRUE(view->inspector());
    NameEditButton* name = view->inspector()->nameButton();
    ASSERT_TRUE(name->isPopoverShown());
    ASSERT_TRUE(name->nameField());
    EXPECT_EQ(name->nameField()->text(), QStringLiteral("Site"));
    name->nameField()->selectAll();
    QTest::keyClicks(name->nameField(), QStringLiteral("Renamed"));
    QTest::keyClick(name->nameField(), Qt::Key_Return);
    EXPECT_TRUE(byName(store->links(), QStringLiteral("Renamed")));
    EXPECT_FALSE(byName(store->links(), QStringLiteral("Site")));
}

// Needs no window, as the message is made by a static function from the link alone. The texts
// differ by type because a file or folder link leaves something on disk, while a note's text
// exists only in the link and is lost with it.
TEST(SettingsViewDeleteMessageTest, OnlyTheLinkGoesNeverTheFileOnDisk)
{
    Strings::install(*qApp, QLocale(QLocale::English));
    LinkItem file = webLink(QStringLiteral("Report"));
    file.type = LinkType::File;
    LinkItem folder = file;
    folder.type = LinkType::Folder;
    const std::pair<LinkItem, const char*> cases[] = {
        {file, "Only the link “Report” will be removed: the file itself stays where it is."},
        {folder, "Only the link “Report” will be removed: the folder and its files stay where they are."},
        {group(QStringLiteral("Work")),
         "The group “Work” and the links in it will be removed from your links. No file on disk is touched."},
        {LinkItem::makeNote(QStringLiteral("Memo")), "The note “Memo” and its text will be deleted."},
        {webLink(QStringLiteral("Site")), "The link “Site” will be removed from your links."},
    };
    for (const auto& [link, text] : cases) {
        const QString message = SettingsView::deleteMessage(link);
        // The name is set apart from the sentence (U+2068 … U+2069); the words are these.
        EXPECT_TRUE(message.contains(QChar(0x2068) + link.name + QChar(0x2069))) << message.toStdString();
        // The isolation marks are removed from a copy, so the expected sentences above can be
        // written as plain readable text. That the marks are there is checked separately, on the
        // untouched message.
        QString words = message;
        words.remove(QChar(0x2068));
        words.remove(QChar(0x2069));
        EXPECT_EQ(words, QString::fromUtf8(text));
        EXPECT_FALSE(message.contains(QStringLiteral("everything"))) << message.toStdString();
    }
}

// Guards against a rename that writes back the link as it was when it was clicked. Plain is empty
// at that moment; a merge then gives it a member, and saving the old copy with a new name would
// empty the group again.
TEST_F(SettingsViewTest, AMergeBetweenSelectingAndRenamingKeepsTheMergedChildren)
{
    clickRow(QStringLiteral("Plain"));
    // Another machine's copy of the group brings a member.
    LinkItem remote = node(QStringLiteral("Plain"));
    // The remote copy has one child and a date a minute ahead of the present time, so the merge
    // sees it as the newer of the two. It replaces back() because Plain is the last of the three
    // top-level links.
    remote.children = std::vector<LinkItem>{webLink(QStringLiteral("Remote"))};
    remote.modifiedAt = QDateTime::currentDateTimeUtc().addSecs(60);
    std::vector<LinkItem> remoteTree = store->links();
    remoteTree.back() = remote;
    store->setLinks(store->autoMergeLinks(store->links(), remoteTree));
    ASSERT_TRUE(selected());
    EXPECT_EQ(names(*selected()->children), QStringList{QStringLiteral("Remote")}) << "the selection follows";

    NameEditButton* name = view->inspector()->nameButton();
    name->click();
    name->nameField()->selectAll();
    QTest::keyClicks(name->nameField(), QStringLiteral("Kept"));
    QTest::keyClick(name->nameField(), Qt::Key_Return);
    // Asks for the link by its new name, which proves the rename went through, and then for the
    // member that came with the merge.
    EXPECT_EQ(names(*node(QStringLiteral("Kept")).children), QStringList{QStringLiteral("Remote")});
}

// Runs the same request twice: once answered with Return, which must cancel, and once with the
// confirming button. The selected link, Site, is inside the group to be deleted, so its selection
// cannot survive the deletion and has to move.
TEST_F(SettingsViewTest, DeletingAParentAsksWithCancelAsDefaultAndSelectsTheRowAfterIt)
{
    clickRow(QStringLiteral("Site"));
    ASSERT_TRUE(selected());
    const QUuid notes = node(QStringLiteral("Notes")).id;
    // The menu lives only inside this lambda. The confirmation box belongs to the view, so it is
    // still there after the menu is destroyed.
    auto requestDelete = [&] {
        std::unique_ptr<QMenu> menu = view->tree()->contextMenu(notes);
        menu->findChild<QAction*>(QStringLiteral("deleteLinkAction"))->trigger();
    };
    requestDelete();
    QMessageBox* box = view->deleteConfirmation();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->defaultButton()->objectName(), QStringLiteral("cancelPushButton"));
    EXPECT_EQ(box->escapeButton()->objectName(), QStringLiteral("cancelPushButton"));
    // Link names are the user's own text. As plain text, a name holding markup is shown letter by
    // letter instead of being formatted.
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    EXPECT_TRUE(box->text().contains(QStringLiteral("Notes")));
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Delete this group?"));
    // Return never deletes.
    QTest::keyClick(box, Qt::Key_Return);
    // Clears the cancelled box away before the next request, so that the box fetched then is the
    // new one.
    flushDeletes();
    EXPECT_TRUE(byName(store->links(), QStringLiteral("Notes")));
    EXPECT_FALSE(view->controller().state().showingDeleteConfirmation);
    EXPECT_TRUE(selected());

    requestDelete();
    box = view->deleteConfirmation();
    ASSERT_TRUE(box);
    // Set up after the box is open, so it counts the deletion alone. One signal is expected for
    // the group and its two members together, not one per link.
    QSignalSpy changed(store.get(), &LinkStore::linksChanged);
    box->findChild<QPushButton*>(QStringLiteral("deleteConfirmPushButton"))->click();
    flushDeletes();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(byName(store->links(), QStringLiteral("Notes")), nullptr);
    // The menu selected the group it deleted: the row after its members takes its place.
    ASSERT_TRUE(selected());
    EXPECT_EQ(selected()->name, QStringLiteral("Plain"));
    ASSERT_TRUE(view->inspector());
    EXPECT_EQ(view->inspector()->link().id, selected()->id);
    ASSERT_TRUE(view->tree()->state().selectedLink());
    EXPECT_EQ(view->tree()->state().selectedLink()->id, selected()->id);
}

// Checks that after a deletion the selection, the tree's current row, the inspector and the scroll
// position agree on one row, and that the next arrow key starts from there. In general the
// following visible row takes over; at the very end of the tree it is the one above.
TEST_F(SettingsViewTest, AfterADeleteTheKeysGoOnFromTheRowThatTookItsPlace)
{
    // Web, Middle, Notes { Memo, Site }, Plain and more rows than the tree shows.
    std::vector<LinkItem> links = store->links();
    links.insert(links.begin() + 1, webLink(QStringLiteral("Middle")));
    // With Web, Middle, Notes and Plain this makes 34 top-level rows, enough for a row at one end
    // to be out of sight when the tree is scrolled to the other.
    for (int i = 0; i < 30; ++i) {
        links.push_back(webLink(QStringLiteral("Filler %1").arg(i)));
    }
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get(), marbletray::test::waitMs));
    LinksTreeView* tree = view->tree();
    const struct
    {
        const char* deleted;
        bool byButton; ///< the inspector's Delete Link, else the Delete key in the tree
        const char* selected;
        Qt::Key key;
        const char* reached;
    } cases[] = {
        {"Middle", false, "Notes", Qt::Key_Down, "Memo"},
        {"Memo", false, "Site", Qt::Key_Down, "Plain"},             // inside an open group
        {"Site", true, "Plain", Qt::Key_Down, "Filler 0"},          // the group's last: the next row
        {"Filler 29", false, "Filler 28", Qt::Key_Up, "Filler 27"}, // the last row: the one above
        {"Filler 29", true, "Filler 28", Qt::Key_Up, "Filler 27"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.deleted) + (c.byButton ? " by button" : " by key"));
        // Restores the full tree for each case, so a link deleted in one case is there again in
        // the next.
        store->setLinks(links);
        view->controller().selectLink(node(QString::fromUtf8(c.deleted)));
        tree->setFocus(Qt::MouseFocusReason);
        // Scrolled out of sight (a turn of the wheel): the row that takes its place comes back.
        const bool nearTop = tree->currentIndex().row() < tree->linksModel().rowCount() / 2;
        // Scrolls to the end away from the current row. Middle is row 1 of 34, below the half of
        // 17, so the tree goes to the bottom; Filler 29 is row 33, so it goes to the top. Rows
        // inside a group count from their parent, so Memo and Site have rows 0 and 1 and go to the
        // bottom too. The assertion after it makes sure the row really is hidden, or the later
        // check for visibility would prove nothing.
        nearTop ? tree->scrollToBottom() : tree->scrollToTop();
        ASSERT_FALSE(tree->viewport()->rect().intersects(tree->visualRect(tree->currentIndex())));
        if (c.byButton) {
            flushDeletes();
            ASSERT_TRUE(view->inspector());
            view->inspector()->findChild<QAbstractButton*>(QStringLiteral("deleteLinkButton"))->click();
        } else {
            QTest::keyClick(tree, Qt::Key_Delete);
        }
        QMessageBox* box = view->deleteConfirmation();
        ASSERT_TRUE(box);
        box->findChild<QPushButton*>(QStringLiteral("deleteConfirmPushButton"))->click();
        flushDeletes();
        ASSERT_EQ(byName(store->links(), QString::fromUtf8(c.deleted)), nullptr);
        ASSERT_TRUE(selected());
        EXPECT_EQ(selected()->name, QString::fromUtf8(c.selected));
        // The arrow keys move from the current index, not from the selected link. If the two
        // disagreed, the inspector could look right while the next key jumped from somewhere else.
        EXPECT_EQ(tree->currentIndex(), tree->linksModel().indexOf(selected()->id));
        EXPECT_TRUE(tree->viewport()->rect().contains(tree->visualRect(tree->currentIndex())))
            << "the row is in sight";
        ASSERT_TRUE(view->inspector());
        EXPECT_EQ(view->inspector()->link().id, selected()->id);

        // Sent without giving the tree the focus or a click again, so it starts from wherever the
        // deletion left the current row. For example, deleting Memo selects Site, and Down from
        // there leaves the group for Plain.
        QTest::keyClick(tree, c.key);
        ASSERT_TRUE(selected());
        EXPECT_EQ(selected()->name, QString::fromUtf8(c.reached));
    }
}

// A listener to noteContentDidChange reads the note from the store, so the text must be stored
// before the post goes out. The callback records what the store and the saved settings hold at
// that very moment; reading them after the click could not show the order.
TEST_F(SettingsViewTest, ANoteIsWrittenBeforeItsSaveIsPostedAndFlushedOnSelectionChange)
{
    const QUuid memo = node(QStringLiteral("Memo")).id;
    std::optional<QString> storedAtPost;
    std::optional<QString> savedAtPost;
    PostCounter posts([&] {
        storedAtPost = store->findLinkLocation(memo).link->noteContent;
        // Reads the saved tree as well as the one in memory, because the store could already have
        // the new text while the settings still held the old.
        const std::optional<std::vector<LinkItem>> saved = test::storedTree(Defaults::instance(), *store);
        savedAtPost = byName(*saved, QStringLiteral("Memo"))->noteContent;
    });
    clickRow(QStringLiteral("Memo"));
    ASSERT_TRUE(view->inspector());
    BriskNoteEditorView* editor = view->inspector()->noteEditor();
    ASSERT_TRUE(editor);
    ASSERT_TRUE(editor->isLoaded());
    NoteTextView* text = editor->editor()->textView();
    text->moveCursor(QTextCursor::End);
    QTest::keyClicks(text, QStringLiteral(" more"));
    // The fake clock has not moved since the typing, so the delayed save cannot have run yet. This
    // makes the save seen below the work of the selection change.
    EXPECT_EQ(posts.noteSaved, 0) << "the auto-save waits";

    // Another link is selected before the auto-save: the text is saved at once.
    clickRow(QStringLiteral("Web"));
    EXPECT_EQ(posts.noteSaved, 1);
    EXPECT_EQ(storedAtPost, QStringLiteral("first more"));
    EXPECT_EQ(savedAtPost, QStringLiteral("first more"));
    EXPECT_EQ(posts.total(), 1);
    // Time passes after the flush, so that an auto-save left pending for the old note would get
    // its turn and raise the count to two.
    clock->advanceMs(5000);
    flushDeletes();
    EXPECT_EQ(posts.noteSaved, 1) << "nothing is saved twice";
}

// Notes that the editor can't take, or would not give back unchanged, open in a read-only view
// instead. Each stored form is shown twice, typed at, left through a selection change and through
// a quit, and the settings file must then be the same byte for byte. A conversion on opening or a
// save on leaving would change it.
TEST_F(SettingsViewTest, ANoteLargerThanTheEditorTakesIsShownReadOnlyAndLeftAsItWas)
{
    QString lines;
    // Lines of 84 characters, 83 letters and a line break, are added until the text is past the
    // limit, so it exceeds it by at most 84. They are plain ASCII, where a character is one byte
    // in UTF-8, so size() can be compared with a limit in bytes.
    while (lines.size() <= NoteSize::maxTextBytes) {
        lines += QString(83, QLatin1Char('x')) + QLatin1Char('\n');
    }
    // The filler alone is as long as the reader's limit; the 12 bytes of the opening and the
    // closing brace push the whole over it by 13.
    const QByteArray pastTheReader = QByteArrayLiteral("{\\rtf1\\ansi ") +
                                     QByteArray(RtfReader::Limits{}.maxBytes, 'x') + QByteArrayLiteral("}");
    struct Stored
    {
        std::optional<QString> text;
        std::optional<QByteArray> rtf;
        /// The text shown, where one is.
        std::optional<QString> shown = {};
    };
    const QByteArray richTextStart = QByteArrayLiteral("{\\rtf1\\ansi ");
    // The group in the middle is an embedded picture. Its place in the text shows up either as
    // nothing, which leaves two spaces in a row in "Before  after.", or as the object replacement
    // character U+FFFC; both forms are among the notes below.
    const QByteArray picture =
        richTextStart + QByteArrayLiteral("Before {\\pict\\pngblip 89504e470d0a1a0a} after.}");
    const QString pictureMark = QString::fromUtf8("Before \uFFFC after.");
    // Too large a text, rich text alone that the editor cannot read (past what the reader
    // reads, or no RTF), rich text holding what the reader leaves out (a picture, a footnote, a
    // comment, a header; alone, or beside a plain text with or without the picture's mark),
    // rich text reading as one byte less than its plain text, and a plain text past the limit
    // beside rich text holding more.
    // As many bytes as the editor takes in lines of one letter, more than it lays out in time,
    // and as many empty lines with as many paragraphs of rich text.
    QString letters;
    // Adds two characters per round while they still fit, so the text stays within the byte limit
    // and has about half as many lines as the limit has bytes. It is the number of lines that
    // keeps it out of the editor, not the size.
    while (letters.size() + 2 <= NoteSize::maxTextBytes) {
        letters += QStringLiteral("x\n");
    }
    // As many line breaks as the limit has bytes: the greatest number of lines a text within the
    // limit can have.
    const QString emptyLines(NoteSize::maxTextBytes, QLatin1Char('\n'));
    // A case without a third value leaves the shown text unchecked, though it must still open
    // read-only. In the "short line!" case the plain text has 11 characters and the rich text
    // reads as 10, so the two disagree by one and neither may replace the other.
    const std::vector<Stored> notes{
        Stored{lines, std::nullopt, lines},
        Stored{letters, std::nullopt, letters},
        Stored{emptyLines,
               richTextStart + QByteArray(NoteSize::maxTextBytes, 'x').replace("x", "\\par ") + "}",
               emptyLines},
        Stored{std::nullopt, pastTheReader},
        Stored{std::nullopt, QByteArrayLiteral("no rich text")},
        Stored{std::nullopt, picture, QStringLiteral("Before  after.")},
        Stored{pictureMark, picture, pictureMark},
        Stored{QStringLiteral("Before  after."), picture, QStringLiteral("Before  after.")},
        Stored{std::nullopt, richTextStart + QByteArrayLiteral("Noted{\\footnote\\pard The source.}.}")},
        Stored{std::nullopt,
               richTextStart + QByteArrayLiteral("{\\*\\annotation\\pard Check this.}Commented.}")},
        Stored{std::nullopt, richTextStart + QByteArrayLiteral("{\\header\\pard Report\\par}Body.}")},
        Stored{QStringLiteral("short line!"), richTextStart + QByteArrayLiteral("short line}"),
               QStringLiteral("short line!")},
        Stored{lines,
               richTextStart + QByteArray(lines.toUtf8()).replace("\n", "\\par ") +
                   QByteArrayLiteral(" more}"),
               lines + QStringLiteral(" more")}};
    for (const Stored& stored : notes) {
        LinkItem memo = node(QStringLiteral("Memo"));
        memo.noteContent = stored.text;
        memo.noteRTFData = stored.rtf;
        store->updateLink(memo, false);
        // Written out before the first reading, so a write still pending from this preparation is
        // not taken for a change made by the view.
        Defaults::instance().flush();
        // Flushes on every reading, so a change that had only reached the settings in memory would
        // show in the file's bytes as well.
        const auto onDisk = [] {
            Defaults::instance().flush();
            QFile file(Defaults::instance().filePath());
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        const QByteArray before = onDisk();

        // The second visit catches what the first one left behind, such as a note converted on
        // leaving that would then open differently.
        for (int visit = 0; visit < 2; ++visit) {
            clickRow(QStringLiteral("Memo"));
            ASSERT_TRUE(view->inspector());
            BriskNoteEditorView* editor = view->inspector()->noteEditor();
            ASSERT_TRUE(editor);
            // With a read-only view there is no editor and this is skipped. Should an editor
            // appear after all, the typing changes the note, so the comparison of the bytes fails
            // too and shows what would have been lost.
            if (editor->editor()) {
                QTest::keyClicks(editor->editor()->textView(), QStringLiteral("typed"));
            }
            EXPECT_FALSE(editor->editor());
            ASSERT_TRUE(editor->largeNoteView());
            QCoreApplication::processEvents();
            EXPECT_TRUE(editor->largeNoteView()->isVisible());
            // The read-only view's text is compared in full, so a text cut short for display would
            // fail here.
            if (stored.shown) {
                ASSERT_TRUE(editor->largeNoteView()->textView());
                EXPECT_EQ(editor->largeNoteView()->textView()->toPlainText(), *stored.shown);
            }
            // Rich text can be kept as it is stored.
            auto* saveRichText = editor->largeNoteView()->findChild<QPushButton*>(
                QStringLiteral("saveNoteRichTextPushButton"));
            // True only when the button exists and is not hidden within the view. isVisibleTo()
            // leaves out whether the window itself is on screen, so the result depends just on the
            // button and what is around it.
            EXPECT_EQ(saveRichText && saveRichText->isVisibleTo(editor->largeNoteView()),
                      stored.rtf.has_value());
            // The style buttons have no text to style.
            for (const char* name : {"boldButton", "italicButton", "underlineButton", "resetStylingButton"}) {
                auto* button = view->inspector()->findChild<QToolButton*>(QLatin1String(name));
                EXPECT_FALSE(button->isEnabled()) << name;
                // Qt ignores click() on a disabled button. If one of them were enabled by mistake,
                // the click would act on the note and show up in the bytes on disk.
                button->click();
            }
            // The program quits with the note shown.
            QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection);
            // Leaving a note is where an open editor would save its text, so this is the other
            // moment, besides quitting, at which the stored bytes could change.
            clickRow(QStringLiteral("Web"));
            flushDeletes();
        }
        EXPECT_EQ(onDisk(), before) << "its bytes on disk are as they were";
        EXPECT_EQ(node(QStringLiteral("Memo")).noteContent, stored.text);
        EXPECT_EQ(node(QStringLiteral("Memo")).noteRTFData, stored.rtf);
    }
    // Destroys the view while the large texts are still in the store; TearDown() then finds the
    // pointer empty, and resetting it again does nothing.
    view.reset();
    flushDeletes();
}

/// The footer's "Modified" line of a date, as the inspector writes it.
QString modifiedLine(const QDateTime& date)
{
    // The stored dates are in UTC, while the line shows local time. Short times in English stop at
    // the minute, so two dates less than a minute apart can give the same line; the tests below
    // keep theirs hours or days apart.
    const QDateTime local = date.toLocalTime();
    const QLocale locale;
    return Strings::text(QStringLiteral("edit.modified %@"))
        .arg(locale.toString(local.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
             locale.toString(local.time(), QLocale::ShortFormat));
}

// A note has two dates: one for the record, changed by a rename for example, and one for its text.
// Typing moves only the text's date, and the open inspector has to show it without being selected
// again.
TEST_F(SettingsViewTest, EditingANoteTextShowsAsItsModifiedTimeInTheOpenInspector)
{
    clickRow(QStringLiteral("Memo"));
    ASSERT_TRUE(view->inspector());
    // This label is fetched once and read again after the save, so the update must reach the label
    // that is already on screen.
    const auto* dates = view->inspector()->findChild<QLabel*>(QStringLiteral("datesLabel"));
    ASSERT_TRUE(dates);
    const LinkItem before = node(QStringLiteral("Memo"));
    ASSERT_TRUE(before.modifiedAt);
    EXPECT_TRUE(dates->text().contains(modifiedLine(*before.modifiedAt))) << dates->text().toStdString();

    // Hours later the text is edited in the inspector's own editor and auto-saved.
    clock->advanceMs(3 * 3600 * 1000);
    NoteTextView* text = view->inspector()->noteEditor()->editor()->textView();
    text->moveCursor(QTextCursor::End);
    QTest::keyClicks(text, QStringLiteral(" more"));
    // Moves the clock by exactly the auto-save delay, which makes the save due. The clock doesn't
    // move during the save, so the text's date must equal now() to the millisecond.
    clock->advanceMs(Timings::current().noteAutoSaveDelayMs);
    const LinkItem after = node(QStringLiteral("Memo"));
    ASSERT_EQ(after.noteContent, QStringLiteral("first more"));
    ASSERT_EQ(after.contentModifiedAt, clock->now());
    EXPECT_EQ(after.modifiedAt, before.modifiedAt) << "the text has its own date; the record's stays";
    EXPECT_TRUE(dates->text().contains(modifiedLine(clock->now()))) << dates->text().toStdString();
    // Makes sure the new line replaced the old one; a label that showed both dates would pass the
    // check above.
    EXPECT_FALSE(dates->text().contains(modifiedLine(*before.modifiedAt)));
}

// The line about the modification shows the later of two optional dates. With the rename on 1
// April and the text on 1 May, 1 May is shown whichever field holds which. A single date is used
// as it is, a text date in the distant past loses to a real one, and with neither the line is left
// out.
TEST(LinkInspectorDatesTest, ModifiedIsTheLaterOfTheRecordAndItsText)
{
    Strings::install(*qApp, QLocale(QLocale::English));
    const QDateTime created(QDate(2026, 3, 1), QTime(8, 0), Qt::UTC);
    const QDateTime renamed(QDate(2026, 4, 1), QTime(9, 0), Qt::UTC);
    const QDateTime typed(QDate(2026, 5, 1), QTime(10, 0), Qt::UTC);
    const struct
    {
        const char* name;
        std::optional<QDateTime> modifiedAt;
        std::optional<QDateTime> contentModifiedAt;
        std::optional<QDateTime> shown;
    } cases[] = {
        {"text edited after the rename", renamed, typed, typed},
        {"renamed after the text", typed, renamed, typed},
        {"no text date", renamed, std::nullopt, renamed},
        {"only a text date", std::nullopt, typed, typed},
        {"a text date in the distant past", renamed, LinkCoding::distantPast(), renamed},
        {"neither", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LinkItem note = LinkItem::makeNote(QStringLiteral("Memo"));
        note.createdAt = created;
        note.modifiedAt = c.modifiedAt;
        note.contentModifiedAt = c.contentModifiedAt;
        const QStringList lines = LinkInspectorView::dateLines(note);
        // The creation date is set in every case and takes the first line, so two lines mean that
        // a modification date follows at index 1, and one line means there is none.
        ASSERT_EQ(lines.size(), c.shown ? 2 : 1);
        if (c.shown) {
            EXPECT_EQ(lines.at(1), modifiedLine(*c.shown));
        }
    }
}

// Refreshing the controls from the store changes their values in code, which must not count as the
// user's doing. Otherwise a change made elsewhere would be saved once more by this window, with a
// new date, and would look like a local edit.
TEST_F(SettingsViewTest, AReloadShowsTheStoredStateAndPostsNothing)
{
    clickRow(QStringLiteral("Memo"));
    IconPopoverButton* appearance = view->inspector()->appearanceButton();
    ASSERT_TRUE(appearance);
    appearance->click();
    AppearancePopoverView* popover = view->inspector()->appearancePopover();
    ASSERT_TRUE(popover);
    EXPECT_TRUE(popover->coloredInMenuSwitch()->isChecked());
    EXPECT_EQ(popover->colorGrid()->selectedKey(), QStringLiteral("yellow"));

    // Set up with the popover already open, so the signals counted come from the outside change
    // and from whatever the refresh itself might cause.
    PostCounter posts;
    QSignalSpy changed(store.get(), &LinkStore::linksChanged);
    // A change made elsewhere (another window, a sync).
    LinkItem elsewhere = node(QStringLiteral("Memo"));
    elsewhere.noteColoredInMenu = false;
    elsewhere.customIconColor = QStringLiteral("red");
    elsewhere.name = QStringLiteral("Memo 2");
    // Three fields change in one update, so one signal is expected. A switch or color grid that
    // reported its refreshed value as a click would save again and raise the count.
    store->updateLink(elsewhere);
    const LinkItem afterRemote = node(QStringLiteral("Memo 2"));
    EXPECT_EQ(changed.count(), 1) << "the reload wrote nothing back";
    EXPECT_EQ(posts.total(), 0);
    EXPECT_FALSE(popover->coloredInMenuSwitch()->isChecked());
    EXPECT_EQ(popover->colorGrid()->selectedKey(), QStringLiteral("red"));
    EXPECT_EQ(view->inspector()->nameButton()->displayName(), QStringLiteral("Memo 2"));
    // A second write would give the note a later date; the copy in afterRemote was taken right
    // after the update to compare with.
    EXPECT_EQ(node(QStringLiteral("Memo 2")).modifiedAt, afterRemote.modifiedAt);

    // The user's click acts, once.
    popover->coloredInMenuSwitch()->click();
    // One more than after the outside change: the click is saved once and isn't repeated by the
    // refresh that follows it.
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(node(QStringLiteral("Memo 2")).noteColoredInMenu, true);
}

// The move keys have to work wherever the focus is, yet give way when no link is selected, so a
// control that uses Alt+Down itself still gets it. Delete is narrower: it acts only with the focus
// in the tree, since elsewhere it may belong to a text field.
TEST_F(SettingsViewTest, AltArrowsMoveTheSelectedLinkFromAnywhereInTheWindow)
{
    // A widget's panel with a control of its own for Alt+Down.
    view->setWidgetPanelFactory([](WidgetType, QWidget* parent) -> QWidget* {
        auto* combo = new QComboBox(parent);
        combo->setObjectName(QStringLiteral("panelComboBox"));
        combo->addItems({QStringLiteral("one"), QStringLiteral("two")});
        return combo;
    });
    view->activateWindow();
    // QApplication::focusWidget() is null while none of the program's windows is active, so the
    // helper below would have nothing to send keys to.
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get(), marbletray::test::waitMs));
    // Sends the key to whatever has the focus, as a keyboard does, instead of to the view. So a
    // focused control gets the first chance to use the key.
    const auto press = [](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::AltModifier) {
        QWidget* focused = QApplication::focusWidget();
        ASSERT_TRUE(focused);
        QTest::keyClick(focused, key, modifiers);
    };

    clickRow(QStringLiteral("Plain"));
    // The focus in the inspector, away from the tree.
    ASSERT_TRUE(view->inspector());
    view->inspector()->nameButton()->setFocus(Qt::MouseFocusReason);
    // From Web, Notes, Plain the link goes up one place past the whole group, giving Web, Plain,
    // Notes. It does not enter Notes, although Site is the row right above it.
    press(Qt::Key_Up);
    EXPECT_EQ(names(store->links()),
              (QStringList{QStringLiteral("Web"), QStringLiteral("Plain"), QStringLiteral("Notes")}));
    // Plain follows Web, which is no group: nothing to indent into.
    QSignalSpy changed(store.get(), &LinkStore::linksChanged);
    // Left has nothing to do either: Plain is at the top level and has no group to leave. Neither
    // key may cause a save.
    press(Qt::Key_Right);
    press(Qt::Key_Left);
    EXPECT_EQ(changed.count(), 0);
    view->findChild<QAbstractButton*>(QStringLiteral("newNoteButton"))->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Down);
    EXPECT_EQ(names(store->links()),
              (QStringList{QStringLiteral("Web"), QStringLiteral("Notes"), QStringLiteral("Plain")}));

    // Delete stays a key of the tree: in the inspector it asks nothing.
    press(Qt::Key_Delete, Qt::NoModifier);
    EXPECT_FALSE(view->deleteConfirmation());
    // The same key again, now with the focus in the tree, so the focus is the only difference
    // between asking and not asking.
    view->tree()->setFocus(Qt::MouseFocusReason);
    press(Qt::Key_Delete, Qt::NoModifier);
    ASSERT_TRUE(view->deleteConfirmation()) << "Delete asks";
    view->deleteConfirmation()->findChild<QPushButton*>(QStringLiteral("cancelPushButton"))->click();
    flushDeletes();
    EXPECT_EQ(store->links().size(), 3u);

    // With a widget chosen no link is selected: its panel's combo box keeps Alt+Down.
    view->controller().selectWidget(WidgetType::weather);
    auto* combo = view->widgetDetail()->findChild<QComboBox*>(QStringLiteral("panelComboBox"));
    ASSERT_TRUE(combo);
    combo->setFocus(Qt::TabFocusReason);
    // Forgets the signals of the moves above, so a zero at the end means that Alt+Down on the
    // combo box moved no link.
    changed.clear();
    press(Qt::Key_Down);
    EXPECT_TRUE(combo->view()->isVisible()) << "Alt+Down opened the list";
    // An open popup takes the mouse and keyboard for itself, so it is closed before the view is
    // torn down.
    combo->hidePopup();
    EXPECT_EQ(changed.count(), 0);
}

// Covers both ways out of the sheet. Return creates the group once, right after the selected link,
// and only with a name; Escape drops the typed text, so it isn't waiting there when the sheet
// opens the next time.
TEST_F(SettingsViewTest, TheAddGroupSheetCreatesOnceOnReturnAndEscapeEmptiesIt)
{
    clickRow(QStringLiteral("Web"));
    view->newGroupButton()->click();
    QDialog* sheet = view->addGroupSheet();
    ASSERT_TRUE(sheet);
    auto* field = sheet->findChild<QLineEdit*>(QStringLiteral("groupNameLineEdit"));
    auto* create = sheet->findChild<QAbstractButton*>(QStringLiteral("createGroupButton"));
    EXPECT_FALSE(create->isEnabled());
    // Return goes to the field, not to the disabled button, so the rule against empty names has to
    // hold on this path as well.
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(store->links().size(), 3u) << "no group without a name";
    QTest::keyClicks(field, QStringLiteral("Work"));
    EXPECT_TRUE(create->isEnabled());
    QTest::keyClick(field, Qt::Key_Return);
    flushDeletes();
    // Web was selected, so the group goes in directly after it and not at the end.
    EXPECT_EQ(names(store->links()), (QStringList{QStringLiteral("Web"), QStringLiteral("Work"),
                                                  QStringLiteral("Notes"), QStringLiteral("Plain")}));
    EXPECT_EQ(selected()->name, QStringLiteral("Work"));
    EXPECT_FALSE(view->addGroupSheet());

    view->newGroupButton()->click();
    sheet = view->addGroupSheet();
    ASSERT_TRUE(sheet);
    QTest::keyClicks(sheet->findChild<QLineEdit*>(QStringLiteral("groupNameLineEdit")), QStringLiteral("x"));
    QTest::keyClick(sheet, Qt::Key_Escape);
    flushDeletes();
    EXPECT_FALSE(view->controller().state().showingAddGroup);
    EXPECT_TRUE(view->controller().state().newGroupName.isEmpty());
    // The three links from the fixture and Work make four; the group named "x" was not created.
    EXPECT_EQ(store->links().size(), 4u);
}

// The address is trimmed before it is checked and before it is stored. Three spaces count as empty
// and keep the popover open; the address with a space on either side is stored without them and is
// what the open button then hands to the workspace.
TEST_F(SettingsViewTest, AddressesSaveTrimmedAndOpenThroughTheWorkspace)
{
    clickRow(QStringLiteral("Site"));
    PathCapsule* capsule = view->inspector()->pathCapsule();
    ASSERT_TRUE(capsule);
    capsule->click();
    QLineEdit* field = view->inspector()->urlField();
    ASSERT_TRUE(field);
    EXPECT_EQ(field->text(), QStringLiteral("https://example.org/"));
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("   "));
    EXPECT_FALSE(view->inspector()->confirmURLButton()->isEnabled());
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_TRUE(view->controller().state().isEditingURL) << "an empty address is never stored";
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral(" https://example.org/next "));
    // Set up after the refused attempt, so the single signal belongs to the valid address.
    QSignalSpy changed(store.get(), &LinkStore::linksChanged);
    QTest::keyClick(field, Qt::Key_Return);
    flushDeletes();
    EXPECT_EQ(node(QStringLiteral("Site")).path, QStringLiteral("https://example.org/next"));
    EXPECT_EQ(changed.count(), 1) << "Return acts once";
    EXPECT_FALSE(view->inspector()->urlPopover());
    EXPECT_EQ(capsule->path(), QStringLiteral("https://example.org/next"));

    view->inspector()->findChild<QAbstractButton*>(QStringLiteral("openButton"))->click();
    // The fake workspace records the request, so the test sees the exact URL that was to be
    // opened.
    ASSERT_EQ(workspace.opened.size(), 1u);
    EXPECT_EQ(workspace.opened.front(), QUrl(QStringLiteral("https://example.org/next")));
}

/// The widgets Tab visits from the tree, in order, until it comes back to the tree; each
/// one's look with and without the focus.
struct TabWalk
{
    // Parallel to focusShown: entry k of one belongs to entry k of the other, because the walk
    // adds to both in the same step.
    QList<QWidget*> order;
    QList<bool> focusShown;
};

// Presses Tab from the start widget and takes two pictures of each stop: one with the focus on it
// and one of the same place after the focus moved on. Equal pictures mean the focus could not be
// seen there. The window must be active, or the walk ends before its first stop.
TabWalk walkTabs(QWidget* window, QWidget* start)
{
    TabWalk walk;
    start->setFocus(Qt::TabFocusReason);
    // The widget's place in the window, with a margin for a ring drawn around it.
    const auto look = [window](QWidget* w) {
        // Four pixels are added on each side, so the position moves by -4 and the size grows by 8.
        // A ring drawn outside the widget's own rectangle is then part of the picture.
        return window->grab(QRect(w->mapTo(window, QPoint(-4, -4)), w->size() + QSize(8, 8))).toImage();
    };
    // The limit ends a walk that gets caught among other widgets and never returns to the start.
    // Such a walk comes out longer than expected and fails in the caller.
    for (int step = 0; step < 40; ++step) {
        QWidget* focused = QApplication::focusWidget();
        // In the first step the start widget itself has the focus and must be recorded, so coming
        // back to it ends the walk only from the second step on.
        if (!focused || (step > 0 && focused == start)) {
            break;
        }
        walk.order.append(focused);
        const QImage withFocus = look(focused);
        QTest::keyClick(focused, Qt::Key_Tab);
        walk.focusShown.append(look(focused) != withFocus);
    }
    return walk;
}

// Runs for a web link, a note and a group, because each gets a different inspector with its own
// controls to reach. The walk is read from front to back with one running index: tree, widget
// list, the inspector's stops, the bar's stops, and then nothing may be left over.
TEST_F(SettingsViewTest, TabGoesTreeInspectorBottomBarWithTheFocusShown)
{
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get(), marbletray::test::waitMs));
    QWidget* bar = view->findChild<QWidget*>(QStringLiteral("bottomBar"));
    const QStringList barOrder = {QStringLiteral("newLinkButton"), QStringLiteral("newGroupButton"),
                                  QStringLiteral("newNoteButton"), QStringLiteral("preferencesButton")};
    for (const char* selected : {"Site", "Memo", "Notes"}) {
        SCOPED_TRACE(selected);
        clickRow(QString::fromUtf8(selected));
        ASSERT_TRUE(view->inspector());
        const TabWalk walk = walkTabs(view.get(), view->tree());
        // At least eight stops: the tree, one for the widget list, two in the inspector and four
        // in the bar. Checking this first keeps the at() calls below within range.
        ASSERT_GE(walk.order.size(), 1 + 1 + 2 + barOrder.size());
        EXPECT_EQ(walk.order.first(), view->tree());
        EXPECT_TRUE(qobject_cast<WidgetSidebarRow*>(walk.order.at(1))) << "then the widget list, one stop";
        qsizetype i = 2;
        QStringList inspectorNames;
        // Takes stops for as long as they lie inside the inspector. A control of the inspector
        // reached later, out of order, would stop the bar's loop early and fail the comparisons
        // after it.
        for (; i < walk.order.size() && view->inspector()->isAncestorOf(walk.order.at(i)); ++i) {
            inspectorNames << walk.order.at(i)->objectName();
        }
        EXPECT_GE(inspectorNames.size(), 2) << "the inspector follows the tree";
        EXPECT_TRUE(inspectorNames.contains(QStringLiteral("nameEditButton")));
        QStringList barNames;
        for (; i < walk.order.size() && bar->isAncestorOf(walk.order.at(i)); ++i) {
            barNames << walk.order.at(i)->objectName();
        }
        EXPECT_EQ(barNames, barOrder) << "then the bottom bar";
        EXPECT_EQ(i, walk.order.size()) << "and back to the tree";
        for (qsizetype k = 0; k < walk.order.size(); ++k) {
            EXPECT_TRUE(walk.focusShown.at(k))
                << "no focus shown on " << walk.order.at(k)->objectName().toStdString();
        }
    }
}

// The focus frame follows whichever widget has the focus, here a button in an inspector that is
// about to be replaced. If the frame went away with that inspector, the focus would be unmarked
// from then on.
TEST_F(SettingsViewTest, TheFocusFrameOutlivesTheInspectorItStoodIn)
{
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get(), marbletray::test::waitMs));
    // The name has the focus, framed.
    clickRow(QStringLiteral("Memo"));
    ASSERT_TRUE(view->inspector());
    view->inspector()->nameButton()->setFocus(Qt::MouseFocusReason);
    // Another window is active (a closed sheet hands the focus to nobody), and the inspector
    // is rebuilt for another link meanwhile: the focus cannot move off the name first.
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other, marbletray::test::waitMs));
    // Done through the controller and not by a click, so the settings window stays inactive. The
    // delete that follows removes the old name button while the frame still belongs to it.
    view->controller().selectLink(node(QStringLiteral("Web")));
    flushDeletes();
    ASSERT_TRUE(view->inspector());
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get(), marbletray::test::waitMs));
    view->tree()->setFocus(Qt::MouseFocusReason);
    const auto* frame = view->findChild<QFocusFrame*>(QStringLiteral("focusFrame"));
    ASSERT_TRUE(frame);
    // Tested on the tree first and then on the name button of the new inspector, so the frame is
    // shown both to be alive and to follow the focus into a rebuilt inspector.
    EXPECT_EQ(frame->widget(), view->tree());
    view->inspector()->nameButton()->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(frame->widget(), view->inspector()->nameButton());
}

// Tab stops once in the widget list, and the arrow keys move within it; otherwise a user would
// have to tab through every widget to get to the detail. The one stop is the selected row, so Tab
// comes back to where the choice was made.
TEST_F(SettingsViewTest, TheWidgetListIsOneStopAndItsDetailFollowsIt)
{
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get(), marbletray::test::waitMs));
    // findChildren() makes no promise about the order on screen, so the rows are sorted by their
    // vertical position before the test speaks of a first or second one.
    const auto rowsInOrder = [this] {
        QList<WidgetSidebarRow*> rows = view->widgetList()->findChildren<WidgetSidebarRow*>();
        std::stable_sort(rows.begin(), rows.end(), [](const WidgetSidebarRow* a, const WidgetSidebarRow* b) {
            return a->y() < b->y();
        });
        return rows;
    };
    const QList<WidgetSidebarRow*> rows = rowsInOrder();
    ASSERT_GE(rows.size(), 3);

    // Tab from the tree: the first row. Down moves along the list, Space opens that widget.
    view->tree()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(view->tree(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), rows.at(0));
    // The focus goes from row 0 to 1 to 2 and back up to 1. Ending on a row that isn't the first
    // lets the walk below tell the selected row from a default one.
    QTest::keyClick(rows.at(0), Qt::Key_Down);
    QTest::keyClick(rows.at(1), Qt::Key_Down);
    ASSERT_EQ(QApplication::focusWidget(), rows.at(2));
    QTest::keyClick(rows.at(2), Qt::Key_Up);
    ASSERT_EQ(QApplication::focusWidget(), rows.at(1));
    QTest::keyClick(rows.at(1), Qt::Key_Space);
    ASSERT_TRUE(view->widgetDetail()->isVisible()) << "Space opens the widget's detail";

    // The walk: tree, the selected row, the detail's controls, the bottom bar.
    const TabWalk walk = walkTabs(view.get(), view->tree());
    ASSERT_GE(walk.order.size(), 4);
    EXPECT_EQ(walk.order.at(1), rows.at(1));
    qsizetype i = 2;
    QStringList detailNames;
    for (; i < walk.order.size() && view->widgetDetail()->isAncestorOf(walk.order.at(i)); ++i) {
        detailNames << walk.order.at(i)->objectName();
    }
    EXPECT_TRUE(detailNames.contains(QStringLiteral("detailEnableSwitchButton")))
        << detailNames.join(u' ').toStdString();
    QWidget* bar = view->findChild<QWidget*>(QStringLiteral("bottomBar"));
    // An entry must be left after the detail's controls; the walk would otherwise have gone back
    // to the tree without reaching the bar, and at(i) would be out of range.
    ASSERT_LT(i, walk.order.size());
    EXPECT_TRUE(bar->isAncestorOf(walk.order.at(i))) << "then the bottom bar";
    for (qsizetype k = 0; k < walk.order.size(); ++k) {
        EXPECT_TRUE(walk.focusShown.at(k))
            << "no focus shown on " << walk.order.at(k)->objectName().toStdString();
    }
}

// The first half checks that a focused button acts once per key, the second that the same keys act
// on the tree alone when the focus is there. The number of links is the measure: three presses add
// three notes, and nothing after that may add another.
TEST_F(SettingsViewTest, ButtonsOfTheWindowTakeSpaceAndReturnOnce)
{
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get(), marbletray::test::waitMs));
    auto* newNote = view->findChild<QAbstractButton*>(QStringLiteral("newNoteButton"));
    const qint64 before = LinkStore::countAllLinks(store->links());
    for (Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) {
        // The focus is set again in each round, because a new note changes the selection and the
        // focus might not be on the button any more.
        newNote->setFocus(Qt::TabFocusReason);
        QTest::keyClick(newNote, key);
    }
    EXPECT_EQ(LinkStore::countAllLinks(store->links()), before + 3) << "one note per key";

    // Return on a focused button opens what the button opens, once.
    view->newGroupButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(view->newGroupButton(), Qt::Key_Return);
    ASSERT_TRUE(view->addGroupSheet());
    view->addGroupSheet()->reject();
    flushDeletes();

    // In the tree the keys move the current row and the selection with it; Return or Enter
    // selects it again, Space goes to the search for a row, and none reaches a button.
    view->tree()->setFocus(Qt::TabFocusReason);
    PostCounter posts;
    // Each step moves with one key and then presses another that must leave the selection where it
    // is. From Web, Down leads to Notes, and once more to Memo, as the group is open and its first
    // member is the next row.
    const struct
    {
        Qt::Key move;
        Qt::Key select;
        const char* selected;
    } steps[] = {{Qt::Key_Home, Qt::Key_Space, "Web"},
                 {Qt::Key_Down, Qt::Key_Return, "Notes"},
                 {Qt::Key_Down, Qt::Key_Enter, "Memo"}};
    for (const auto& step : steps) {
        QTest::keyClick(view->tree(), step.move);
        QTest::keyClick(view->tree(), step.select);
        ASSERT_TRUE(selected()) << step.selected;
        EXPECT_EQ(selected()->id, node(QString::fromUtf8(step.selected)).id);
    }
    EXPECT_EQ(posts.total(), 0);
    EXPECT_EQ(LinkStore::countAllLinks(store->links()), before + 3);
}

// Two buttons only ask for another window, which shows as a post. The note button works inside
// this window: the note goes right after the selected Site within the group Notes, becomes the
// selection, and its editor is ready in the inspector.
TEST_F(SettingsViewTest, TheBottomBarPostsItsRequestsAndCreatesNotesInPlace)
{
    PostCounter posts;
    view->findChild<QAbstractButton*>(QStringLiteral("newLinkButton"))->click();
    view->findChild<QAbstractButton*>(QStringLiteral("preferencesButton"))->click();
    EXPECT_EQ(posts.briskAdd, 1);
    EXPECT_EQ(posts.appSettings, 1);
    clickRow(QStringLiteral("Site"));
    view->findChild<QAbstractButton*>(QStringLiteral("newNoteButton"))->click();
    // Still the two posts from the buttons before, so creating the note posted nothing.
    EXPECT_EQ(posts.total(), 2) << "a new note opens no window";
    const std::vector<LinkItem> members = *node(QStringLiteral("Notes")).children;
    // Memo, Site and the new note, so the new one is at index 2.
    ASSERT_EQ(members.size(), 3u);
    EXPECT_EQ(members[2].type, LinkType::Note);
    EXPECT_EQ(selected()->id, members[2].id);
    ASSERT_TRUE(view->inspector());
    EXPECT_TRUE(view->inspector()->noteEditor());
}

// The link is made in a different view that shares only the store with this window. The settings
// window has to notice it, select it, show its inspector and scroll to a row far below the visible
// part.
TEST_F(SettingsViewTest, ALinkMadeInTheBriskAddWindowIsSelectedAndShown)
{
    // More links than the tree shows: a new one lands at the end, out of sight.
    std::vector<LinkItem> links = store->links();
    // Together with the three links of the fixture this makes 83 top-level rows, far more than a
    // window 600 pixels high can show.
    for (int i = 0; i < 80; ++i) {
        links.push_back(webLink(QStringLiteral("Filler %1").arg(i)));
    }
    store->setLinks(links);
    clickRow(QStringLiteral("Web"));
    ASSERT_TRUE(view->inspector());
    LinksTreeView* tree = view->tree();
    BriskAddLinkView add(*store, std::nullopt, [] {});
    add.urlField()->setText(QStringLiteral("https://new.example/"));
    QTest::mouseClick(add.addButton(), Qt::LeftButton);
    // No name was entered, so the link is looked up by the host of its address. The pointer leads
    // into the store's own list and holds only until the links change again.
    const LinkItem* made = byName(store->links(), QStringLiteral("new.example"));
    ASSERT_TRUE(made);
    ASSERT_TRUE(selected());
    EXPECT_EQ(selected()->id, made->id);
    flushDeletes();
    ASSERT_TRUE(view->inspector());
    EXPECT_EQ(view->inspector()->link().id, made->id) << "the inspector shows the new link";
    const QRect row = tree->visualRect(tree->linksModel().indexOf(made->id));
    EXPECT_TRUE(tree->viewport()->rect().contains(row)) << "its row is in sight";
}

// Space can choose a row in a list, but while a name is being typed it has to count as a letter.
// The names differ late on purpose, so the search works only if it keeps the whole text, spaces
// included.
TEST_F(SettingsViewTest, TypingANameWithSpacesFindsItsRow)
{
    std::vector<LinkItem> links = store->links();
    for (const char* name : {"Tax return 2024", "Tax office", "Tax return 2025"}) {
        links.push_back(webLink(QString::fromUtf8(name)));
    }
    store->setLinks(links);
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get(), marbletray::test::waitMs));
    clickRow(QStringLiteral("Web"));
    view->tree()->setFocus();
    // Typed in small letters, while the names start with a capital, so upper and lower case must
    // not matter.
    QTest::keyClicks(view->tree(), QStringLiteral("tax r"));
    ASSERT_TRUE(selected());
    EXPECT_EQ(selected()->name, QStringLiteral("Tax return 2024")) << "the space is part of the search";
    // Goes on with the same search, which grows to "tax return 2025". Up to "tax return 202" the
    // first row still fits, and only the final 5 leads to the other one. Qt's item views begin a
    // new search after a pause in typing, so nothing slow belongs between the two calls.
    QTest::keyClicks(view->tree(), QStringLiteral("eturn 2025"));
    EXPECT_EQ(selected()->name, QStringLiteral("Tax return 2025"));
    flushDeletes();
    ASSERT_TRUE(view->inspector());
    EXPECT_EQ(view->inspector()->link().name, QStringLiteral("Tax return 2025"));
}

// Moving with the keys is as good as a click: the selection changes with the current row, and the
// inspector shows the same link once the replaced one is gone. End leads to Plain, the last row of
// the tree.
TEST_F(SettingsViewTest, TheInspectorFollowsTheKeysInTheTree)
{
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get(), marbletray::test::waitMs));
    clickRow(QStringLiteral("Web"));
    view->tree()->setFocus();
    QTest::keyClick(view->tree(), Qt::Key_Down);
    ASSERT_TRUE(selected());
    EXPECT_EQ(selected()->name, QStringLiteral("Notes"));
    flushDeletes();
    ASSERT_TRUE(view->inspector());
    EXPECT_EQ(view->inspector()->link().name, QStringLiteral("Notes"));
    QTest::keyClick(view->tree(), Qt::Key_End);
    EXPECT_EQ(selected()->name, QStringLiteral("Plain"));
}

TEST_F(SettingsViewTest, AClickBesideTheRowsClearsTheSelectionSoANewNoteGoesToTheTop)
{
    clickRow(QStringLiteral("Plain"));
    ASSERT_TRUE(selected());
    const QModelIndex last = view->tree()->linksModel().indexOf(node(QStringLiteral("Plain")).id);
    // Forty pixels under the last row and in line with its middle. The two assertions that follow
    // make sure the point is inside the viewport yet on no row, so the click really lands on empty
    // space.
    const QPoint below(view->tree()->visualRect(last).center().x(),
                       view->tree()->visualRect(last).bottom() + 40);
    ASSERT_LT(below.y(), view->tree()->viewport()->height());
    ASSERT_FALSE(view->tree()->indexAt(below).isValid());
    QTest::mouseClick(view->tree()->viewport(), Qt::LeftButton, {}, below);
    EXPECT_FALSE(selected());
    EXPECT_FALSE(view->tree()->selectionModel()->hasSelection());

    view->findChild<QAbstractButton*>(QStringLiteral("newNoteButton"))->click();
    const std::vector<LinkItem> top = store->links();
    ASSERT_EQ(top.size(), 4u);
    // With nothing selected the note goes to the end of the top level. Plain must still be empty,
    // which shows that the group clicked earlier no longer has a say in where new notes go.
    EXPECT_EQ(top.back().type, LinkType::Note);
    EXPECT_TRUE(node(QStringLiteral("Plain")).children->empty());
}

// Checks the button in the inspector and the command in the context menu side by side for one link
// of each kind, so their texts can't drift apart.
TEST_F(SettingsViewTest, TheDeleteCommandsNameTheKind)
{
    const std::pair<const char*, const char*> cases[] = {
        {"Web", "Delete Link"}, {"Notes", "Delete Group"}, {"Memo", "Delete Note"}};
    for (const auto& [name, title] : cases) {
        SCOPED_TRACE(name);
        clickRow(QString::fromUtf8(name));
        ASSERT_TRUE(view->inspector());
        auto* button = view->inspector()->findChild<QAbstractButton*>(QStringLiteral("deleteLinkButton"));
        ASSERT_TRUE(button);
        EXPECT_EQ(button->text(), QString::fromUtf8(title));
        std::unique_ptr<QMenu> menu = view->tree()->contextMenu(node(QString::fromUtf8(name)).id);
        ASSERT_TRUE(menu);
        auto* action = menu->findChild<QAction*>(QStringLiteral("deleteLinkAction"));
        ASSERT_TRUE(action);
        EXPECT_EQ(action->text(), QString::fromUtf8(title));
    }
}

TEST_F(SettingsViewTest, LongNamesAndPathsAreCutInTheMiddleAndTheInspectorNeverScrollsSideways)
{
    // A hundred characters without a space: nothing to wrap at. Markup stays text.
    const QString latin =
        QStringLiteral("<b>") + QStringLiteral("Abcdefghij").repeated(9) + QStringLiteral("Endmark");
    const QString hebrew = QString::fromUtf8("אבגדהוזחטי").repeated(10);
    // Three characters of markup, nine times ten letters and the seven of "Endmark" make 100. The
    // odd start and end let the test recognize both ends of a shortened text.
    ASSERT_EQ(latin.size(), 100);
    const QByteArray noBookmark("none");
    // One link of each kind, since each has its own inspector layout. Two use Hebrew, which runs
    // from right to left, so the shortening and the layout are tried in that direction as well.
    const LinkItem cases[] = {
        webLink(latin, QStringLiteral("https://example.org/") + QStringLiteral("segment").repeated(15)),
        LinkItem::make(latin, QStringLiteral("/tmp/") + latin, LinkType::File, noBookmark),
        LinkItem::make(hebrew, QStringLiteral("/tmp/") + hebrew + QLatin1Char('/') + hebrew, LinkType::Folder,
                       noBookmark),
        group(latin, {webLink(QStringLiteral("Inside"))}),
        LinkItem::makeNote(hebrew),
    };
    auto* scroll = view->findChild<QScrollArea*>(QStringLiteral("inspectorScrollArea"));
    auto* stack = view->findChild<QStackedWidget*>(QStringLiteral("detailStack"));
    ASSERT_TRUE(scroll && stack);
    // Shortened means: different from the whole, with an ellipsis (U+2026), and with the first and
    // last characters kept. The ellipsis is looked for before front() and back() are called, so an
    // empty text gives false without reading a character that isn't there.
    const auto isCutInTheMiddle = [](const QString& shown, const QString& whole) {
        return shown != whole && shown.contains(QChar(0x2026)) && shown.front() == whole.front() &&
               shown.back() == whole.back();
    };
    // The window's least width too, where the inspector's pane is narrowest.
    for (const int width : {800, view->minimumWidth()}) {
        for (const LinkItem& link : cases) {
            SCOPED_TRACE(QStringLiteral("%1 wide, %2").arg(width).arg(link.path).toStdString());
            // The store gets just this one link, so the link is sure to exist when it is selected,
            // and nothing from the previous case remains.
            store->setLinks({link});
            view->resize(width, 600);
            view->controller().selectLink(link);
            flushDeletes();
            // Lets pending layout and resize events run; the widths read below would otherwise
            // still be those from before the change.
            QCoreApplication::processEvents();
            LinkInspectorView* inspector = view->inspector();
            ASSERT_TRUE(inspector);
            // An inspector can be shown inside the scroll area or as a page of its own. In the
            // first case the visible part is the viewport, which is smaller than the scroll area
            // by its frame and scroll bars.
            QWidget* pane = stack->currentWidget() == scroll ? scroll->viewport() : stack->currentWidget();
            EXPECT_LE(inspector->width(), pane->width());
            // The width alone could be forced below what the content needs, which would cut
            // controls off. The minimum size hint tells what the content needs.
            EXPECT_LE(inspector->minimumSizeHint().width(), pane->width()) << "nothing is cut off";
            EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
            auto* remove = inspector->findChild<QWidget*>(QStringLiteral("deleteLinkButton"));
            auto* pathLabel = inspector->findChild<OneLineLabel*>(QStringLiteral("pathLabel"));
            const QList<QWidget*> controls{inspector->nameButton(), remove, pathLabel,
                                           inspector->pathCapsule()};
            for (QWidget* shown : controls) {
                // Not every kind of link has a path label or a capsule; a missing one is null in
                // this list and is passed over.
                if (shown) {
                    EXPECT_TRUE(pane->rect().contains(QRect(shown->mapTo(pane, QPoint(0, 0)), shown->size())))
                        << shown->objectName().toStdString() << " lies inside the pane";
                }
            }
            EXPECT_TRUE(isCutInTheMiddle(inspector->nameButton()->shownName(), link.name));
            // The shortened name is on screen, so the tool tip has to carry the whole one, passed
            // through PlainText so the "<b>" in it isn't taken for formatting.
            EXPECT_EQ(inspector->nameButton()->toolTip(), PlainText::toolTip(link.name));
            if (pathLabel) {
                EXPECT_TRUE(isCutInTheMiddle(pathLabel->text(), link.path));
                EXPECT_EQ(pathLabel->toolTip(), PlainText::toolTip(link.path));
            }
            if (PathCapsule* capsule = inspector->pathCapsule()) {
                EXPECT_TRUE(isCutInTheMiddle(capsule->shownText(capsule->width()), link.path));
                EXPECT_EQ(capsule->toolTip(), PlainText::toolTip(link.path));
            }
        }
    }

    // Cut again as the pane's width changes: a name and path that fit show whole.
    const QString medium = QStringLiteral("Quarterly-report-").repeated(3);
    // The name is 17 characters taken three times, 51 in all: too long for the narrowest window,
    // but short enough to fit at 1600 pixels.
    const LinkItem file =
        LinkItem::make(medium, QStringLiteral("/tmp/") + medium, LinkType::File, noBookmark);
    store->setLinks({file});
    view->resize(view->minimumWidth(), 600);
    view->controller().selectLink(file);
    flushDeletes();
    QCoreApplication::processEvents();
    ASSERT_TRUE(view->inspector());
    NameEditButton* name = view->inspector()->nameButton();
    auto* pathLabel = view->inspector()->findChild<OneLineLabel*>(QStringLiteral("pathLabel"));
    ASSERT_TRUE(pathLabel);
    EXPECT_TRUE(isCutInTheMiddle(name->shownName(), medium));
    view->resize(1600, 600);
    QCoreApplication::processEvents();
    EXPECT_EQ(name->shownName(), medium);
    // Once the name is shown whole, the tool tip has no need to repeat it and describes the action
    // instead.
    EXPECT_EQ(name->toolTip(), Strings::text(QStringLiteral("edit.saveName"))) << "what a click does";
    EXPECT_EQ(pathLabel->text(), file.path);
}

} // namespace
} // namespace marbletray

namespace marbletray {
namespace {

// Edits of the shown link must refresh its inspector in place. Rebuilding it would take away the
// focus, an open popover or text being typed. The rename, the address, the icon and a change from
// outside are tried one after the other on the same inspector.
TEST_F(SettingsViewTest, AnEditOfTheShownLinkKeepsItsInspectorAndShowsTheNewValues)
{
    clickRow(QStringLiteral("Site"));
    // A QPointer turns null when its object is destroyed. Checked after the deferred deletes, it
    // therefore shows whether this very inspector survived, without touching freed memory.
    const QPointer<LinkInspectorView> shown = view->inspector();
    ASSERT_TRUE(shown);
    NameEditButton* name = shown->nameButton();
    name->click();
    ASSERT_TRUE(name->nameField());
    name->nameField()->selectAll();
    QTest::keyClicks(name->nameField(), QStringLiteral("Renamed"));
    QTest::keyClick(name->nameField(), Qt::Key_Return);
    flushDeletes();
    ASSERT_TRUE(shown) << "the same link keeps its inspector";
    EXPECT_EQ(view->inspector(), shown.data());
    EXPECT_EQ(name->displayName(), QStringLiteral("Renamed"));
    EXPECT_EQ(name->accessibleName(), QStringLiteral("Renamed"));

    // The address, the icon and a change made elsewhere: still the same inspector.
    shown->pathCapsule()->click();
    ASSERT_TRUE(shown->urlField());
    shown->urlField()->selectAll();
    QTest::keyClicks(shown->urlField(), QStringLiteral("https://example.org/other"));
    QTest::keyClick(shown->urlField(), Qt::Key_Return);
    view->controller().applyIcon(QStringLiteral("star.fill"));
    // Copied only now, so it already has the new address and icon; an older copy would put the
    // former values back with the update.
    LinkItem elsewhere = node(QStringLiteral("Renamed"));
    elsewhere.name = QStringLiteral("Renamed again");
    store->updateLink(elsewhere);
    flushDeletes();
    ASSERT_TRUE(shown);
    EXPECT_EQ(view->inspector(), shown.data());
    EXPECT_EQ(shown->pathCapsule()->path(), QStringLiteral("https://example.org/other"));
    EXPECT_EQ(shown->link().customIconName, QStringLiteral("star.fill"));
    EXPECT_EQ(name->displayName(), QStringLiteral("Renamed again"));
    // The whole link is compared, so a field that the refresh left out would show even if no
    // widget displays it.
    EXPECT_EQ(shown->link(), node(QStringLiteral("Renamed again")));
}

// The counterpart to keeping the inspector: a different link, or the same link with a different
// type, needs different controls, so the old inspector must be destroyed and a new one built.
TEST_F(SettingsViewTest, AnotherLinkOrAnotherKindGetsAnInspectorOfItsOwn)
{
    clickRow(QStringLiteral("Web"));
    const QPointer<LinkInspectorView> web = view->inspector();
    ASSERT_TRUE(web);
    ASSERT_TRUE(web->pathCapsule());

    clickRow(QStringLiteral("Site"));
    flushDeletes();
    EXPECT_FALSE(web) << "another link, another inspector";
    ASSERT_TRUE(view->inspector());
    EXPECT_EQ(view->inspector()->nameButton()->displayName(), QStringLiteral("Site"));
    EXPECT_EQ(view->inspector()->link().id, node(QStringLiteral("Site")).id);

    // The same link made a file link elsewhere: the inspector of a file.
    const QPointer<LinkInspectorView> site = view->inspector();
    // The id stays the same while the type changes, so deciding by the id alone whether to keep
    // the inspector would not be enough.
    LinkItem asFile = node(QStringLiteral("Site"));
    asFile.type = LinkType::File;
    asFile.path = QStringLiteral("/tmp/site.txt");
    store->updateLink(asFile);
    flushDeletes();
    EXPECT_FALSE(site) << "another kind, another inspector";
    ASSERT_TRUE(view->inspector());
    EXPECT_EQ(view->inspector()->link().type, LinkType::File);
    // A web address is shown in a capsule that can be clicked and edited, a file's path in a plain
    // label, so the presence of one and the absence of the other tell the two inspectors apart.
    EXPECT_FALSE(view->inspector()->pathCapsule());
    auto* path = view->inspector()->findChild<QLabel*>(QStringLiteral("pathLabel"));
    ASSERT_TRUE(path);
    EXPECT_EQ(path->text(), QStringLiteral("/tmp/site.txt"));

    // A note and a group each get theirs.
    clickRow(QStringLiteral("Memo"));
    ASSERT_TRUE(view->inspector());
    EXPECT_TRUE(view->inspector()->noteEditor());
    clickRow(QStringLiteral("Notes"));
    ASSERT_TRUE(view->inspector());
    EXPECT_FALSE(view->inspector()->noteEditor());
    // The row for sorting and the missing note editor identify the inspector of a group.
    EXPECT_TRUE(view->inspector()->findChild<QWidget*>(QStringLiteral("sortRow")));
}

} // namespace
} // namespace marbletray
