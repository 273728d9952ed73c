/*
 * Drives the settings panel for the launch slots against the shared manager and checks that what
 * happens in the panel reaches the slots. The first tests need no widgets: they call the link
 * grouping and the application list's search and sorting as static functions. The fixture tests
 * build a panel over a store with one link, and put two made-up applications behind the manager.
 * They open a sheet or a chooser, or drop data on a tile, and then read the outcome from
 * manager().apps(). The manager outlives the fixture, so the fixture has to take its application
 * list back at the end.
 */
#include "settings/brisklaunch/BriskLaunchPanelView.h"

#include "launch/BriskLaunchManager.h"
#include "model/LinkStore.h"
#include "platform/AppEvents.h"
#include "platform/settings/Defaults.h"
#include "settings/brisklaunch/BriskLaunchSlotView.h"
#include "settings/brisklaunch/DesktopAppChooser.h"
#include "settings/brisklaunch/DesktopAppListModel.h"
#include "support/FakeDesktopApps.h"
#include "support/LinkTrees.h"
#include "support/TempEnvironment.h"
#include "support/Waits.h"

#include <QDragEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace marbletray {
namespace {

using test::group;
using test::webLink;

// Flattens each section to "id|title|name,name", so that a whole result compares as one list and a
// failure prints readably. A section without a title gets "-", which keeps it apart from an empty
// title: the root links A and B come out as "·root|-|A,B".
QStringList describe(const std::vector<BriskLaunchLinkSection>& sections)
{
    QStringList out;
    for (const BriskLaunchLinkSection& section : sections) {
        QStringList names;
        for (const LinkItem& link : section.links)
            names << link.name;
        out << section.id + QLatin1Char('|') + section.title.value_or(QStringLiteral("-")) +
                   QLatin1Char('|') + names.join(QLatin1Char(','));
    }
    return out;
}

TEST(BriskLaunchPanelViewGroupingTest, groupsWebLinksByTheirGroupDepthFirst)
{
    LinkItem note = LinkItem::makeNote(QStringLiteral("Memo"));
    // B stands behind the Work group and still has to join A in the first section, because the
    // root's own links are gathered before a group is entered.
    const std::vector<LinkItem> tree = {
        webLink(QStringLiteral("A"), QStringLiteral("https://a.example")),
        group(QStringLiteral("Work"),
              {webLink(QStringLiteral("C"), QStringLiteral("https://c.example")),
               group(QStringLiteral("Tools"),
                     {webLink(QStringLiteral("D"), QStringLiteral("http://d.example"))})}),
        webLink(QStringLiteral("B"), QStringLiteral("https://b.example")),
        group(QStringLiteral("Misc"),
              {group(QStringLiteral("Docs"),
                     {webLink(QStringLiteral("E"), QStringLiteral("https://e.example"))})}),
        group(QStringLiteral("Empty")),
        // Only web addresses go into a slot: shares and other schemes are not offered.
        group(QStringLiteral("Shares"),
              {webLink(QStringLiteral("NAS"), QStringLiteral("smb://nas/share")),
               webLink(QStringLiteral("Mail"), QStringLiteral("mailto:a@b")), note}),
    };
    // Misc has no link of its own, so it gets no section and appears only in the path of Docs.
    // Empty and Shares hold nothing that can be offered and drop out completely. The id joins the
    // path with a bare ▸, while the title has spaces around it.
    EXPECT_EQ(describe(BriskLaunchPanelView::groupedURLLinks(tree)),
              (QStringList{QStringLiteral("·root|-|A,B"), QStringLiteral("Work|Work|C"),
                           QStringLiteral("Work▸Tools|Work ▸ Tools|D"),
                           QStringLiteral("Misc▸Docs|Misc ▸ Docs|E")}));
    // An empty tree yields no sections at all, not a root section without links.
    EXPECT_TRUE(BriskLaunchPanelView::groupedURLLinks({}).empty());
}

TEST(DesktopAppListModelTest, searchIsATrimmedNfcLowerCasedSubstringOfNameOrId)
{
    // Builds the row through sortedRows, the same way the list gets its rows, and takes the only
    // one. The entry starts with the id, so the two arguments change places here.
    const auto row = [](const char* name, const char* id) {
        return DesktopAppListModel::sortedRows({{QString::fromUtf8(id), QString::fromUtf8(name), {}, {}}})
            .front();
    };
    struct Case
    {
        const char* query;
        const char* name;
        const char* id;
        bool matches;
    };
    // Query and row must be normalised alike. " Tools " becomes "tools" and is found in "gnome
    // tools" or in the id, but not in "toolbox". "et" is not in "été", though it would be in "ete"
    // if accents were dropped. An empty query matches, so an untouched search field hides nothing.
    const std::vector<Case> cases = {
        {" Tools ", "GNOME Tools", "org.gnome.Utils.desktop", true},
        {" Tools ", "Editor", "org.example.tools.desktop", true},
        {"tools", "Toolbox", "toolbox.desktop", false},
        {"", "Anything", "any.desktop", true},
        // Composed and decomposed forms are one letter; accents are not folded.
        {"e\u0301", "Écran", "screen.desktop", true},
        {"é", "E\u0301diteur", "editor.desktop", true},
        {"é", "Editeur", "editor.desktop", false},
        {"et", "Été", "summer.desktop", false},
    };
    for (const Case& c : cases) {
        // Names the query and the row in a failure message, since the cases share one expectation.
        SCOPED_TRACE(c.query + std::string(" in ") + c.name);
        EXPECT_EQ(DesktopAppListModel::matches(row(c.name, c.id),
                                               DesktopAppListModel::searchKey(QString::fromUtf8(c.query))),
                  c.matches);
    }
}

TEST(DesktopAppListModelTest, sortsNamesForPeople)
{
    // The collation of the user's language (the test runs in the C locale).
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // Plain code point order would put "App 10" before "App 9", because "1" sorts before "9". The
    // expected order compares the digits as numbers.
    const auto rows =
        DesktopAppListModel::sortedRows({{QStringLiteral("b.desktop"), QStringLiteral("zeta"), {}, {}},
                                         {QStringLiteral("c.desktop"), QStringLiteral("App 10"), {}, {}},
                                         {QStringLiteral("a.desktop"), QStringLiteral("App 9"), {}, {}},
                                         {QStringLiteral("d.desktop"), QStringLiteral("Beta"), {}, {}}});
    QStringList names;
    for (const auto& row : rows)
        names << row.entry.name;
    // The default locale belongs to the whole process. It is set back before the check, so that a
    // later test does not inherit the English collation.
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(names, (QStringList{QStringLiteral("App 9"), QStringLiteral("App 10"), QStringLiteral("Beta"),
                                  QStringLiteral("zeta")}));
}

class BriskLaunchPanelViewTest : public ::testing::Test
{
protected:
    // The manager gets its applications before the panel is built on it. The favicon search is
    // replaced by one that does not call its completion, so no test waits for an icon or has one
    // arrive late. The panel is shown because isVisible() is false for children of a hidden
    // window.
    void SetUp() override
    {
        m_store = std::make_unique<LinkStore>(Defaults::instance());
        m_store->addLink(webLink(QStringLiteral("Docs"), QStringLiteral("https://docs.example")));
        manager().setDesktopApps(&m_apps);
        manager().setFaviconSearch([](const QUrl&, const QString&, BriskLaunchManager::FaviconCompletion) {});
        m_panel = std::make_unique<BriskLaunchPanelView>(*m_store);
        m_panel->show();
    }
    void TearDown() override
    {
        // The panel goes first, while the application list it may still reach through the manager
        // is in place. The manager must then let go of m_apps, which dies with the fixture while
        // the manager lives on.
        m_panel.reset();
        manager().setDesktopApps(nullptr);
    }

    static BriskLaunchManager& manager() { return BriskLaunchManager::shared(); }

    /// A drag that enters `tile` and drops there (the drop goes to the drag's current target).
    static void dropOn(BriskLaunchSlotView& tile, const QMimeData& data)
    {
        const QPoint at = tile.tileRect().center();
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&tile, &enter);
        // An ASSERT in a helper leaves only the helper. After a refused drag no drop is sent, and
        // the calling test goes on to its own checks.
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&tile, &drop);
        // The tile reports a drop through a queued signal. Running the events here means the slots
        // are already changed when the helper returns.
        QCoreApplication::processEvents();
    }

    // Declared first because the initialisers below write files into it. Members are destroyed in
    // reverse order, so it also outlasts the store and the panel.
    test::TempEnvironment m_env;
    QString m_appFile =
        m_env.writeFile(QStringLiteral("applications/org.example.Tools.desktop"), "[Desktop Entry]\n");
    // Tools is listed before Editor, so a chooser that shows Editor first has sorted the entries
    // itself.
    test::FakeDesktopApps m_apps{
        {{QStringLiteral("org.example.Tools.desktop"), QStringLiteral("Tools"), {}, m_appFile},
         {QStringLiteral("org.example.Edit.desktop"),
          QStringLiteral("Editor"),
          {},
          m_env.writeFile(QStringLiteral("applications/org.example.Edit.desktop"), "")}}};
    std::unique_ptr<LinkStore> m_store;
    std::unique_ptr<BriskLaunchPanelView> m_panel;
};

TEST_F(BriskLaunchPanelViewTest, switchedOffShowsOnlyTheSubtitle)
{
    auto* row = m_panel->findChild<QWidget*>(QStringLiteral("briskLaunchSlotsRow"));
    auto* hint = m_panel->findChild<QLabel*>(QStringLiteral("briskLaunchHintLabel"));
    auto* subtitle = m_panel->findChild<QLabel*>(QStringLiteral("briskLaunchSubtitleLabel"));
    EXPECT_TRUE(row->isVisible() && hint->isVisible() && subtitle->isVisible());
    manager().setIsEnabled(false);
    EXPECT_FALSE(row->isVisible() || hint->isVisible());
    EXPECT_TRUE(subtitle->isVisible());
    // With the feature off, a request for the sheet has to be ignored, not merely hidden.
    m_panel->openWebSheet(0);
    EXPECT_EQ(m_panel->webSheet(), nullptr);
    manager().setIsEnabled(true);
    EXPECT_TRUE(row->isVisible() && hint->isVisible());
}

TEST_F(BriskLaunchPanelViewTest, aSlotReplacedWhileTheSheetIsOpenIsKept)
{
    manager().setWebLink(2, QStringLiteral("Old"), QStringLiteral("https://old.example"), QByteArray("i"));
    m_panel->openWebSheet(2);
    BriskLaunchAddWebView* sheet = m_panel->webSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isEditing());
    // Another writer (a drop, a sync) fills the slot meanwhile.
    manager().setWebLink(2, QStringLiteral("Newer"), QStringLiteral("https://newer.example"),
                         QByteArray("n"));
    // A copy, taken so that the later comparison is with the state before the commit and not with
    // whatever the slot holds by then.
    const BriskLaunchApp newer = *manager().apps()[2];
    EXPECT_EQ(m_panel->tile(2)->app(), newer);

    // The spy starts after both setWebLink calls, so it counts only what the commit causes. The
    // name is changed first, as a commit without a change would write nothing anyway and prove
    // nothing.
    QSignalSpy saves(&AppEvents::instance(), &AppEvents::briskLaunchChanged);
    sheet->findChild<QLineEdit*>(QStringLiteral("webNameLineEdit"))->setText(QStringLiteral("Mine"));
    sheet->commit();
    EXPECT_EQ(manager().apps()[2], newer);
    EXPECT_EQ(saves.count(), 0);
    EXPECT_TRUE(sheet->findChild<QLabel*>(QStringLiteral("slotChangedLabel"))->isVisible());
    // The refused commit leaves the sheet open with its notice, so what was typed is not lost.
    EXPECT_TRUE(sheet->isVisible());
    sheet->reject();
    // A closed sheet is deleted through deleteLater(), and such events wait for an event loop that
    // this test does not run. Without sending them by hand, webSheet() would still return the old
    // sheet.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(m_panel->webSheet(), nullptr);
    EXPECT_FALSE(m_panel->webSheetSlot());
}

TEST_F(BriskLaunchPanelViewTest, savingAnUnchangedLinkWritesNothingAndAChangeWritesOnce)
{
    manager().setWebLink(1, QStringLiteral("Site"), QStringLiteral("https://site.example"), QByteArray("i"),
                         QStringLiteral("S"), QStringLiteral("green"));
    // The copy includes the id, so the comparison further down also shows that an unchanged save
    // does not replace the entry by an equal one with a new id.
    const BriskLaunchApp before = *manager().apps()[1];
    QSignalSpy syncable(&AppEvents::instance(), &AppEvents::syncableSettingsChanged);

    m_panel->openWebSheet(1);
    m_panel->webSheet()->commit();
    EXPECT_EQ(syncable.count(), 0);
    EXPECT_EQ(manager().apps()[1], before);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(m_panel->webSheet(), nullptr);

    m_panel->openWebSheet(1);
    // The sheet is asked for again because the first one has been deleted by now; a pointer kept
    // from before would dangle.
    m_panel->webSheet()
        ->findChild<QLineEdit*>(QStringLiteral("webNameLineEdit"))
        ->setText(QStringLiteral("Renamed"));
    // Return in the address field saves the form like commit(), including a change made in another
    // field.
    QTest::keyClick(m_panel->webSheet()->findChild<QLineEdit*>(QStringLiteral("webUrlLineEdit")),
                    Qt::Key_Return);
    EXPECT_EQ(syncable.count(), 1);
    EXPECT_EQ(manager().apps()[1]->name, QStringLiteral("Renamed"));
    // Renaming keeps the icon bytes, while the id changes with each real save. An id remembered
    // from before an edit therefore no longer finds the entry.
    EXPECT_EQ(manager().apps()[1]->faviconData, QByteArray("i"));
    EXPECT_NE(manager().apps()[1]->id, before.id);
}

TEST_F(BriskLaunchPanelViewTest, addingFromTheSheetsLinksAndDroppingOnTilesCallTheManager)
{
    m_panel->openWebSheet(0);
    BriskLaunchAddWebView* sheet = m_panel->webSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_FALSE(sheet->isEditing());
    // Choosing a stored link fills the slot at once, without a commit().
    sheet->choose(m_store->links().front());
    ASSERT_TRUE(manager().apps()[0]);
    EXPECT_EQ(manager().apps()[0]->urlString, QStringLiteral("https://docs.example"));
    EXPECT_EQ(manager().apps()[0]->bgColorKey, sheet->form().bgColor);

    // Slot 0 dragged onto slot 3: the two swap.
    std::unique_ptr<QMimeData> slot(BriskLaunchDrop::slotMimeData(0));
    dropOn(*m_panel->tile(3), *slot);
    // Slot 3 was empty, so the swap leaves slot 0 empty. A copy would have kept the link in both.
    EXPECT_FALSE(manager().apps()[0]);
    ASSERT_TRUE(manager().apps()[3]);
    EXPECT_EQ(m_panel->tile(3)->app(), manager().apps()[3]);

    // A desktop entry from the file manager takes the chooser's road.
    QMimeData entry;
    entry.setData(QStringLiteral("text/uri-list"), QUrl::fromLocalFile(m_appFile).toEncoded() + "\r\n");
    dropOn(*m_panel->tile(4), entry);
    ASSERT_TRUE(manager().apps()[4]);
    EXPECT_EQ(manager().apps()[4]->bundleIdentifier, QStringLiteral("org.example.Tools.desktop"));
}

TEST_F(BriskLaunchPanelViewTest, chooserSearchAndReturnFillTheSlotWithTheId)
{
    m_panel->openAppChooser(1);
    DesktopAppChooser* chooser = m_panel->appChooser();
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->windowModality(), Qt::WindowModal);
    // The list is filled some time after the chooser opens, so rows must not be read before
    // isListed().
    ASSERT_TRUE(QTest::qWaitFor([chooser] { return chooser->isListed(); }, marbletray::test::waitMs));
    EXPECT_EQ(chooser->model().rowCount(), 2);
    EXPECT_EQ(chooser->model().entryAt(0)->name, QStringLiteral("Editor"));

    // The leading space is trimmed from the key. "tool" is then found in "Tools" but in neither
    // the name nor the id of the Editor entry, which leaves one row.
    QTest::keyClicks(&chooser->searchField(), QStringLiteral(" tool"));
    EXPECT_EQ(chooser->model().rowCount(), 1);
    QTest::keyClick(&chooser->searchField(), Qt::Key_Return);
    // A second Return, as from a repeated key, must do no harm once the first has made the pick.
    QTest::keyClick(&chooser->searchField(), Qt::Key_Return);
    ASSERT_TRUE(manager().apps()[1]);
    EXPECT_EQ(manager().apps()[1]->bundleIdentifier, QStringLiteral("org.example.Tools.desktop"));
    EXPECT_EQ(manager().apps()[1]->path, m_appFile);
}

TEST_F(BriskLaunchPanelViewTest, arrowsMoveAndEscapeCancels)
{
    m_panel->openAppChooser(2);
    DesktopAppChooser* chooser = m_panel->appChooser();
    ASSERT_TRUE(QTest::qWaitFor([chooser] { return chooser->isListed(); }, marbletray::test::waitMs));
    EXPECT_EQ(chooser->listView().currentIndex().row(), 0);
    // The arrow keys go to the search field and still move the list's current row, so typing and
    // choosing need no change of focus.
    QTest::keyClick(&chooser->searchField(), Qt::Key_Down);
    EXPECT_EQ(chooser->listView().currentIndex().row(), 1);
    QTest::keyClick(&chooser->searchField(), Qt::Key_Up);
    EXPECT_EQ(chooser->listView().currentIndex().row(), 0);
    QTest::keyClick(chooser, Qt::Key_Escape);
    EXPECT_FALSE(chooser->isVisible());
    // Row 0 was current when Escape came, yet nothing may be written: only a pick fills the slot.
    EXPECT_FALSE(manager().apps()[2]);
}

} // namespace
} // namespace marbletray
