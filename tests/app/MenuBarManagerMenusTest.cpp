/*
 * Builds menus from trees of links and checks them first as structure, then on screen with
 * synthetic mouse and key events, and last for long lists, geometry and cached icons. A fixture
 * gives each test its own store, a manager reading from it and a fake workspace that records the
 * addresses opened. Submenus are filled when they are about to show, so a test has to expand one,
 * or open it by pointer or key, before it reads the members. Menus come back as raw pointers that
 * the caller owns, and the tests hold them in unique_ptr.
 */
#include "app/MenuBarManager.h"
#include "menu/LinkMenu.h"
#include "menu/MenuRowView.h"
#include "model/LinkStore.h"
#include "platform/Strings.h"
#include "platform/settings/Defaults.h"
#include "support/FakeWorkspace.h"
#include "support/Images.h"
#include "support/LinkTrees.h"
#include "support/TempEnvironment.h"
#include "support/Waits.h"

#include <QApplication>
#include <QFontInfo>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <QWidgetAction>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace marbletray;
using marbletray::test::byName;
using marbletray::test::group;
using marbletray::test::webLink;

namespace {

using marbletray::test::waitMs;

// Takes the link by value, so the caller's own copy stays as it was. A nullopt leaves the choice
// unset, and the link's type then decides whether it is coloured.
LinkItem colored(LinkItem link, const QString& key, std::optional<bool> coloredInMenu)
{
    link.customIconColor = key;
    link.noteColoredInMenu = coloredInMenu;
    return link;
}

LinkItem note(const QString& name)
{
    return LinkItem::makeNote(name);
}

// Null for a plain action, for a widget action that holds some other widget, and for a null
// action, since qobject_cast passes null through.
MenuRowView* rowOf(const QAction* action)
{
    const auto* widgetAction = qobject_cast<const QWidgetAction*>(action);
    return widgetAction != nullptr ? qobject_cast<MenuRowView*>(widgetAction->defaultWidget()) : nullptr;
}

// Compares with the text as the menu holds it, so a literal & has to be given doubled and a tab
// left out. It looks at this one level, returns the first match, and gives null where there is
// none.
QAction* itemTitled(const QMenu* menu, const QString& text)
{
    const QList<QAction*> actions = menu->actions();
    for (QAction* action : actions) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// What a menu does just before it shows a submenu: members are added then.
QMenu* expanded(QMenu* submenu)
{
    // A null submenu is passed through, so that the caller can assert on the result.
    if (submenu != nullptr)
        Q_EMIT submenu->aboutToShow();
    return submenu;
}

// The items of links (or "menu.noLinks"): everything but the untitled widget rows, and
// the Settings… and Quit that follow them where no tray icon offers those.
QList<QAction*> linkItems(const QMenu* menu)
{
    QList<QAction*> items = menu->actions();
    // An empty text is part of the test because coloured links and notes are widget actions too,
    // and those have titles. The removal works on a copy of the list, so the menu keeps its items.
    items.removeIf([](const QAction* action) {
        return (qobject_cast<const QWidgetAction*>(action) != nullptr && action->text().isEmpty()) ||
               action->isSeparator() || action->objectName() == QLatin1String("settingsAction") ||
               action->objectName() == QLatin1String("quitAction");
    });
    return items;
}

QStringList titles(const QMenu* menu)
{
    // A separator is no widget action and has no text, so it appears in the result as an empty
    // string.
    QStringList out;
    const QList<QAction*> actions = menu->actions();
    for (const QAction* action : actions) {
        // Widget rows (the tray menu's bottom row) carry no title.
        if (qobject_cast<const QWidgetAction*>(action) != nullptr && action->text().isEmpty())
            continue;
        out << action->text();
    }
    return out;
}

QPoint centreOf(const QMenu* menu, const QAction* action)
{
    // actionGeometry() takes a pointer to a non-const action, hence the cast; the action is not
    // changed. The point is in the menu's own coordinates.
    return menu->actionGeometry(const_cast<QAction*>(action)).center();
}

// Where the pointer is, as the window system would report it to the menu's window.
void hover(QMenu* menu, const QAction* action)
{
    // A widget has no windowHandle() until its native window exists, so the menu must have been
    // shown before.
    QTest::mouseMove(menu->windowHandle(), centreOf(menu, action));
}

void click(QMenu* menu, const QAction* action)
{
    // The pointer moves to the item before the button goes down, as a real one would, so the
    // menu's hover handling runs ahead of the click.
    const QPoint at = centreOf(menu, action);
    QTest::mouseMove(menu->windowHandle(), at);
    QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, {}, at);
}

// Keys go to the topmost open menu, as they do on the desktop.
void press(Qt::Key key)
{
    // With submenus open this is the deepest one, so the same call walks down and back up a chain.
    // A failed assertion leaves this helper alone; the calling test goes on.
    QWidget* popup = QApplication::activePopupWidget();
    ASSERT_NE(popup, nullptr);
    QTest::keyClick(popup, key);
}

// Compares channel by channel and ignores alpha. With the default tolerance a red of 255 matches
// 252 but not 251.
bool sameColor(const QColor& a, const QColor& b, int tolerance = 3)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// Each test runs with a fresh environment, store and manager. The manager has no hot key and
// setupMenuBar() is not called, so the menus are built directly and no tray icon is there.
class MenuBarManagerMenusTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Without installed strings qtTrId() gives back the id itself, and the tests that compare
        // a text with its id would fail.
        ASSERT_TRUE(Strings::install(*QCoreApplication::instance(), QLocale(QLocale::English)));
        manager.setLinkStore(store.get());
    }

    // The active popup is the topmost one, so a chain still open is closed from its deepest
    // submenu upwards until no popup is left.
    void TearDown() override
    {
        // Nothing of one test may stay on screen for the next.
        while (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    }

    // Projects ─ Level 2 ─ Level 3 ─ Deep, plus an empty group and one without members;
    // notes, web links and a file in each colouring; a coloured group; titles with & and tabs.
    std::vector<LinkItem> fixtureTree()
    {
        // The children of a group are optional: here they are unset, not an empty list. Both kinds
        // have to end in the same disabled item.
        LinkItem absent = LinkItem::makeGroup(QStringLiteral("Absent"));
        absent.children.reset();
        const QString file = env.writeFile(QStringLiteral("docs/report.txt"), "report");
        return {
            group(QStringLiteral("Projects"),
                  {group(QStringLiteral("Level 2"),
                         {group(QStringLiteral("Level 3"),
                                {webLink(QStringLiteral("Deep"), QStringLiteral("https://deep.example/"))}),
                          webLink(QStringLiteral("Second"))}),
                   group(QStringLiteral("Empty")), absent}),
            note(QStringLiteral("Plain Note")),
            colored(note(QStringLiteral("Quiet Note")), QStringLiteral("red"), false),
            colored(note(QStringLiteral("Blue Note")), QStringLiteral("blue"), std::nullopt),
            colored(webLink(QStringLiteral("Colored Web"), QStringLiteral("https://colored.example/")),
                    QStringLiteral("green"), true),
            colored(webLink(QStringLiteral("Uncolored Web"), QStringLiteral("https://uncolored.example/")),
                    QStringLiteral("green"), std::nullopt),
            colored(webLink(QStringLiteral("Unknown Color")), QStringLiteral("mauve"), true),
            LinkItem::make(QStringLiteral("Report"), file, LinkType::File),
            colored(group(QStringLiteral("Colored Group"), {webLink(QStringLiteral("Inside"))}),
                    QStringLiteral("purple"), true),
            webLink(QStringLiteral("Fish & Chips\tTab")),
            note(QStringLiteral("Salt & Pepper\tNote")),
        };
    }

    // Replaces the whole tree in the store and builds the main menu from it. The caller owns the
    // menu, whose submenus are still unfilled.
    std::unique_ptr<QMenu> build(std::vector<LinkItem> tree)
    {
        store->setLinks(std::move(tree));
        return std::unique_ptr<QMenu>(manager.buildMainMenu());
    }

    // popup() returns at once, so the wait is what makes sure that the window is there for pointer
    // events and grabs.
    std::unique_ptr<QMenu> buildAndShow()
    {
        std::unique_ptr<QMenu> menu = build(fixtureTree());
        menu->popup(QPoint(20, 20));
        // The fatal ASSERT macros return without a value and so do not compile in a function that
        // returns a menu; a failure here is reported and the test goes on.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(menu.get(), marbletray::test::waitMs));
        return menu;
    }

    // Gives null when the title is missing, when the item has no submenu or when the submenu does
    // not show in time, so callers assert on the result. The menu passed in must be on screen
    // already.
    QMenu* openSubmenuByHover(QMenu* menu, const QString& title)
    {
        QAction* item = itemTitled(menu, title);
        if (item == nullptr || item->menu() == nullptr)
            return nullptr;
        hover(menu, item);
        QMenu* submenu = item->menu();
        // A hovered submenu opens after a delay set by the style, so its visibility is polled
        // rather than checked at once.
        if (!QTest::qWaitFor([&] { return submenu->isVisible(); }, waitMs))
            return nullptr;
        EXPECT_TRUE(QTest::qWaitForWindowExposed(submenu, marbletray::test::waitMs));
        return submenu;
    }

    // Members are destroyed in reverse order: the manager goes first, then the store and the
    // workspace it uses, and the environment last.
    test::TempEnvironment env;
    test::FakeWorkspace workspace;
    std::unique_ptr<LinkStore> store = std::make_unique<LinkStore>(Defaults::instance());
    MenuBarManager manager{workspace, nullptr};
};

// ---- Structure ------------------------------------------------------------------------

TEST_F(MenuBarManagerMenusTest, TopLevelHasOneItemPerLinkInTreeOrder)
{
    const std::unique_ptr<QMenu> menu = build(fixtureTree());
    // The last two titles differ from the names in the tree: the & is doubled and the tab is gone.
    // Members of groups do not appear here, because only the top level is read.
    EXPECT_EQ(titles(menu.get()), QStringList({"Projects", "Plain Note", "Quiet Note", "Blue Note",
                                               "Colored Web", "Uncolored Web", "Unknown Color", "Report",
                                               "Colored Group", "Fish && ChipsTab", "Salt && PepperNote"}));
    for (const QAction* action : linkItems(menu.get())) {
        EXPECT_TRUE(action->isEnabled()) << action->text().toStdString();
        EXPECT_FALSE(action->isSeparator());
        EXPECT_TRUE(action->shortcut().isEmpty());
        EXPECT_FALSE(action->isCheckable());
        EXPECT_FALSE(action->icon().isNull()) << action->text().toStdString();
        EXPECT_TRUE(action->isIconVisibleInMenu());
    }
}

TEST_F(MenuBarManagerMenusTest, WarmUpShowsNothingAndLeavesNoWindow)
{
    store->setLinks(fixtureTree());
    // A menu left behind by the warm-up, even a hidden one, would count as one more top-level
    // widget. The list is therefore taken before, and compared after pending events have run.
    const QWidgetList before = QApplication::topLevelWidgets();
    manager.warmUpMenus();
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::topLevelWidgets().size(), before.size());
    for (const QWidget* widget : QApplication::topLevelWidgets())
        EXPECT_FALSE(widget->isVisible());
    // The next menu is as fresh as ever.
    const std::unique_ptr<QMenu> menu(manager.buildMainMenu());
    EXPECT_TRUE(itemTitled(menu.get(), QStringLiteral("Projects")) != nullptr);
}

TEST_F(MenuBarManagerMenusTest, GroupsNestAsSubmenusAndEmptyGroupsSayEmpty)
{
    const std::unique_ptr<QMenu> menu = build(fixtureTree());
    QAction* projects = itemTitled(menu.get(), QStringLiteral("Projects"));
    ASSERT_NE(projects, nullptr);
    // An uncoloured group is an ordinary action: it has no row widget and carries no link.
    EXPECT_EQ(rowOf(projects), nullptr);
    EXPECT_FALSE(MenuBarManager::linkOf(projects).has_value());
    QMenu* projectsMenu = expanded(projects->menu());
    ASSERT_NE(projectsMenu, nullptr);
    EXPECT_EQ(titles(projectsMenu), QStringList({"Level 2", "Empty", "Absent"}));

    // The levels are expanded one after the other, since the item of "Level 3" does not exist
    // before "Level 2" has been filled.
    QMenu* level2 = expanded(itemTitled(projectsMenu, QStringLiteral("Level 2"))->menu());
    ASSERT_NE(level2, nullptr);
    EXPECT_EQ(titles(level2), QStringList({"Level 3", "Second"}));
    QMenu* level3 = expanded(itemTitled(level2, QStringLiteral("Level 3"))->menu());
    ASSERT_NE(level3, nullptr);
    ASSERT_EQ(titles(level3), QStringList({"Deep"}));
    const std::optional<LinkItem> deep = MenuBarManager::linkOf(level3->actions().first());
    ASSERT_TRUE(deep.has_value());
    // The link at the bottom of three nested groups is compared with the one the store holds under
    // that name, not just by title.
    EXPECT_EQ(*deep, *byName(store->links(), QStringLiteral("Deep")));

    for (const QString& name : {QStringLiteral("Empty"), QStringLiteral("Absent")}) {
        SCOPED_TRACE(name.toStdString());
        QMenu* submenu = expanded(itemTitled(projectsMenu, name)->menu());
        ASSERT_NE(submenu, nullptr);
        ASSERT_EQ(submenu->actions().size(), 1);
        const QAction* empty = submenu->actions().first();
        EXPECT_FALSE(empty->isEnabled());
        EXPECT_EQ(empty->text(), qtTrId("menu.empty"));
        // qtTrId() returns the id when it finds no translation, so the comparison above would pass
        // without any strings; this one would not.
        EXPECT_NE(empty->text(), QStringLiteral("menu.empty"));
        EXPECT_EQ(empty->menu(), nullptr);
        EXPECT_FALSE(MenuBarManager::linkOf(empty).has_value());
    }
}

// What one titled item of the fixture tree must look like.
struct RowCase
{
    const char* name;
    // False means a plain action. The fields after it are then not looked at, because the test
    // moves on to the next case.
    bool row;
    const char* tintKey; // nullptr: no background
    bool italic;
    bool chevron;
    // False for the coloured group, whose row opens a submenu and does nothing when clicked.
    bool interactive;
};

// A submenu's arrow is drawn before the submenu is filled, from the size its links will
// give it: that size is the one it then has, whatever its rows.
TEST_F(MenuBarManagerMenusTest, ASubmenuHasTheSizeForeseenBeforeItWasFilled)
{
    std::vector<LinkItem> many;
    for (int i = 0; i < 80; ++i)
        many.push_back(webLink(QStringLiteral("Link %1").arg(i)));
    const QString longTitle = QStringLiteral("A link whose title runs on well past the narrowest row");
    // Each group strains another part of the measuring: short and long titles, italic and coloured
    // rows, & and tab characters, a title long enough to be elided, the item of an empty group,
    // and eighty rows.
    const std::unique_ptr<QMenu> menu = build({
        group(QStringLiteral("Short"), {webLink(QStringLiteral("One")), webLink(QStringLiteral("Two"))}),
        group(QStringLiteral("Long"), {webLink(longTitle), group(QStringLiteral("Inner"))}),
        group(QStringLiteral("Notes"), {note(longTitle), colored(webLink(longTitle + QStringLiteral("!")),
                                                                 QStringLiteral("green"), true)}),
        group(QStringLiteral("Marks"),
              {webLink(QStringLiteral("Fish && Chips & More\tTabbed text that goes on"))}),
        group(QStringLiteral("Elided"), {webLink(longTitle.repeated(4))}),
        group(QStringLiteral("Empty")),
        group(QStringLiteral("Many"), many),
    });
    for (QAction* item : linkItems(menu.get())) {
        SCOPED_TRACE(item->text().toStdString());
        auto* submenu = qobject_cast<LinkMenu*>(item->menu());
        ASSERT_NE(submenu, nullptr);
        // The foreseen size has to be read while the submenu is still unfilled. Read later, it
        // would say nothing about the forecast.
        ASSERT_FALSE(submenu->isPopulated());
        const QSize foreseen = submenu->expectedSize();
        expanded(submenu);
        EXPECT_EQ(foreseen, submenu->sizeHint());
    }
}

TEST_F(MenuBarManagerMenusTest, ColouredLinksAndNotesGetRowsOthersArePlainItems)
{
    // "Quiet Note" has a colour key but the choice is off, so it keeps its row without a tint.
    // "Uncolored Web" has a key and no choice, which for a web link means uncoloured. "Unknown
    // Color" asks for colour with a key that names none, and so stays a plain item.
    const RowCase cases[] = {
        {"Plain Note", true, nullptr, true, false, true},
        {"Quiet Note", true, nullptr, true, false, true},
        {"Blue Note", true, "blue", true, false, true},
        {"Colored Web", true, "green", false, false, true},
        {"Uncolored Web", false, nullptr, false, false, true},
        {"Unknown Color", false, nullptr, false, false, true},
        {"Report", false, nullptr, false, false, true},
        {"Colored Group", true, "purple", false, true, false},
    };
    const std::unique_ptr<QMenu> menu = build(fixtureTree());
    for (const RowCase& c : cases) {
        SCOPED_TRACE(c.name);
        QAction* item = itemTitled(menu.get(), QString::fromUtf8(c.name));
        ASSERT_NE(item, nullptr);
        MenuRowView* row = rowOf(item);
        // Checked in both directions: a row where a plain item is expected fails as well.
        ASSERT_EQ(row != nullptr, c.row);
        if (row == nullptr)
            continue;
        EXPECT_EQ(row->title(), QString::fromUtf8(c.name));
        EXPECT_EQ(row->tint(),
                  c.tintKey ? LinkItem::colorForKey(QString::fromUtf8(c.tintKey)) : std::nullopt);
        EXPECT_EQ(row->isItalic(), c.italic);
        EXPECT_EQ(row->showsChevron(), c.chevron);
        EXPECT_EQ(row->isInteractive(), c.interactive);
        EXPECT_FALSE(row->icon().isNull());
    }
    // The tinted row changes how the group looks, not what it does: its submenu fills like that of
    // a plain group.
    const QAction* coloredGroup = itemTitled(menu.get(), QStringLiteral("Colored Group"));
    ASSERT_NE(coloredGroup->menu(), nullptr);
    EXPECT_EQ(titles(expanded(coloredGroup->menu())), QStringList({"Inside"}));
}

TEST_F(MenuBarManagerMenusTest, LinkItemsCarryTheirLinkValue)
{
    const std::unique_ptr<QMenu> menu = build(fixtureTree());
    // Both kinds of item are covered: the first two names have row widgets, the other two are
    // plain actions.
    for (const QString& name : {QStringLiteral("Plain Note"), QStringLiteral("Colored Web"),
                                QStringLiteral("Uncolored Web"), QStringLiteral("Report")}) {
        SCOPED_TRACE(name.toStdString());
        // A title that is not found gives a null action, for which linkOf() has no value, so the
        // assertion below catches that too.
        const std::optional<LinkItem> link = MenuBarManager::linkOf(itemTitled(menu.get(), name));
        ASSERT_TRUE(link.has_value());
        EXPECT_EQ(*link, *byName(store->links(), name));
    }
    const QAction plain(QStringLiteral("not a link"));
    EXPECT_FALSE(MenuBarManager::linkOf(&plain).has_value());
    EXPECT_FALSE(MenuBarManager::linkOf(nullptr).has_value());
}

TEST_F(MenuBarManagerMenusTest, UserTitlesReachTheMenuAsPlainText)
{
    const std::unique_ptr<QMenu> menu = build(fixtureTree());
    // A doubled & is a literal & to the menu; a removed tab opens no shortcut column.
    const QAction* fish = itemTitled(menu.get(), QStringLiteral("Fish && ChipsTab"));
    ASSERT_NE(fish, nullptr);
    EXPECT_TRUE(fish->shortcut().isEmpty());
    // Just the text of the menu is altered; the link carried by the item keeps its & and its tab.
    EXPECT_EQ(MenuBarManager::linkOf(fish)->name, QStringLiteral("Fish & Chips\tTab"));
    const QAction* salt = itemTitled(menu.get(), QStringLiteral("Salt && PepperNote"));
    ASSERT_NE(salt, nullptr);
    ASSERT_NE(rowOf(salt), nullptr);
    // The action's text has two & and the row's title one, because the doubling is meant for the
    // menu, which reads a single & as the mark of a mnemonic.
    EXPECT_EQ(rowOf(salt)->title(), QStringLiteral("Salt & PepperNote"));
}

TEST_F(MenuBarManagerMenusTest, EmptyTreeShowsOneDisabledNoLinksItem)
{
    store->setLinks({});
    // Both builders have the same signature, so a pointer to member runs one set of checks on
    // each. linkItems() leaves out the Settings and Quit of the links-only menu, which is why one
    // item is expected from both.
    for (QMenu* (MenuBarManager::*builder)() :
         {&MenuBarManager::buildMainMenu, &MenuBarManager::buildLinksOnlyMenu}) {
        const std::unique_ptr<QMenu> menu((manager.*builder)());
        ASSERT_EQ(linkItems(menu.get()).size(), 1);
        const QAction* item = menu->actions().first();
        EXPECT_FALSE(item->isEnabled());
        EXPECT_EQ(item->text(), Strings::text(QStringLiteral("menu.noLinks")));
        EXPECT_NE(item->text(), QStringLiteral("menu.noLinks"));
        EXPECT_EQ(item->menu(), nullptr);
    }
}

TEST_F(MenuBarManagerMenusTest, WithoutAStoreBothMenusAreEmpty)
{
    test::FakeWorkspace otherWorkspace;
    // No store is ever set here. That differs from a store without links, which shows one disabled
    // item: here even Settings and Quit are missing.
    MenuBarManager bare(otherWorkspace, nullptr);
    const std::unique_ptr<QMenu> main(bare.buildMainMenu());
    const std::unique_ptr<QMenu> linksOnly(bare.buildLinksOnlyMenu());
    EXPECT_TRUE(main->isEmpty());
    EXPECT_TRUE(linksOnly->isEmpty());
}

TEST_F(MenuBarManagerMenusTest, LinksOnlyMenuHoldsTheSameLinkItems)
{
    store->setLinks(fixtureTree());
    const std::unique_ptr<QMenu> main(manager.buildMainMenu());
    const std::unique_ptr<QMenu> linksOnly(manager.buildLinksOnlyMenu());
    // No tray icon here: the settings and Quit follow the links.
    const QStringList expected =
        titles(main.get()) + QStringList{QString(), qtTrId("menu.settings"), qtTrId("menu.quit")};
    // The eleven titles of the fixture tree are followed by an empty one for the separator, then
    // Settings and Quit: fourteen in all.
    EXPECT_EQ(titles(linksOnly.get()), expected);
}

TEST_F(MenuBarManagerMenusTest, EveryBuildIsANewMenuFromTheCurrentTree)
{
    const std::unique_ptr<QMenu> first = build(fixtureTree());
    store->addLink(webLink(QStringLiteral("Added Later")));
    const std::unique_ptr<QMenu> second(manager.buildMainMenu());
    EXPECT_NE(first.get(), second.get());
    // A menu is a snapshot of the tree at the time it was built, so a link added afterwards is
    // missing from the first and present in the second.
    EXPECT_EQ(itemTitled(first.get(), QStringLiteral("Added Later")), nullptr);
    EXPECT_NE(itemTitled(second.get(), QStringLiteral("Added Later")), nullptr);
    // The two menus share no action, so deleting one cannot take items away from the other.
    for (QAction* action : second->actions())
        EXPECT_FALSE(first->actions().contains(action));
}

TEST_F(MenuBarManagerMenusTest, ItemsDieWithTheirMenu)
{
    std::unique_ptr<QMenu> menu = build(fixtureTree());
    QPointer<QAction> link = itemTitled(menu.get(), QStringLiteral("Colored Web"));
    // The submenu is expanded first, since its members do not exist until then and `member` would
    // have nothing to watch.
    QPointer<QMenu> submenu = expanded(itemTitled(menu.get(), QStringLiteral("Projects"))->menu());
    QPointer<QAction> member = submenu->actions().first();
    QPointer<QWidget> row = rowOf(link);
    ASSERT_TRUE(link && submenu && row && member);
    // Only the top menu is deleted by hand. The pointers turn null just if the items, the submenu,
    // its member and the row widget are all owned somewhere below it.
    menu.reset();
    EXPECT_TRUE(link.isNull());
    EXPECT_TRUE(member.isNull());
    EXPECT_TRUE(submenu.isNull());
    EXPECT_TRUE(row.isNull());
}

TEST_F(MenuBarManagerMenusTest, SubmenusShowTheTreeAsBuiltAndFillOnce)
{
    const std::unique_ptr<QMenu> menu = build(fixtureTree());
    QMenu* projects = itemTitled(menu.get(), QStringLiteral("Projects"))->menu();
    ASSERT_NE(projects, nullptr);
    // A change after the build belongs to the next menu.
    store->setLinks({group(QStringLiteral("Projects"), {webLink(QStringLiteral("Later"))})});
    expanded(projects);
    // The second signal must add nothing: filling again would give six titles instead of three.
    expanded(projects);
    EXPECT_EQ(titles(projects), QStringList({"Level 2", "Empty", "Absent"}));
}

// One link type with one stored choice, and whether such a link counts as coloured.
struct ColoredCase
{
    LinkType type;
    // Unset leaves the decision to the type; a set value wins over it.
    std::optional<bool> noteColoredInMenu;
    bool expected;
};

TEST_F(MenuBarManagerMenusTest, ColoredInMenuFollowsTheStoredChoiceElseNotesOnly)
{
    // With no stored choice a note alone is coloured. With one, the type no longer matters: a note
    // set to false is not coloured, and a group set to true is. The colour key is left at its
    // default, so the answer concerns the choice and not the tint; "Plain Note" counts as coloured
    // here and still has no tint in its row.
    const ColoredCase cases[] = {
        {LinkType::Note, std::nullopt, true},  {LinkType::Url, std::nullopt, false},
        {LinkType::File, std::nullopt, false}, {LinkType::Group, std::nullopt, false},
        {LinkType::Note, false, false},        {LinkType::Url, true, true},
        {LinkType::Folder, true, true},        {LinkType::Group, true, true},
    };
    for (const ColoredCase& c : cases) {
        LinkItem link;
        link.type = c.type;
        link.noteColoredInMenu = c.noteColoredInMenu;
        // An unset choice is printed as -1, to tell it from false, printed as 0.
        EXPECT_EQ(MenuBarManager::coloredInMenu(link), c.expected)
            << int(c.type) << " " << (c.noteColoredInMenu ? int(*c.noteColoredInMenu) : -1);
    }
}

TEST_F(MenuBarManagerMenusTest, SetMenuImageShowsTheIconEvenWhereMenusHideIcons)
{
    // While this attribute is set, an action that has made no choice of its own hides its icon in
    // menus. It applies to the whole application and is therefore taken back for the tests that
    // follow.
    QCoreApplication::setAttribute(Qt::AA_DontShowIconsInMenus, true);
    QAction action(QStringLiteral("x"));
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::red);
    MenuBarManager::setMenuImage(&action, QIcon(pixmap));
    QCoreApplication::setAttribute(Qt::AA_DontShowIconsInMenus, false);
    EXPECT_FALSE(action.icon().isNull());
    EXPECT_TRUE(action.isIconVisibleInMenu());
}

// ---- Interaction on the shown menu ---------------------------------------------------------

TEST_F(MenuBarManagerMenusTest, HoveringARowHighlightsIt)
{
    const std::unique_ptr<QMenu> menu = buildAndShow();
    QAction* row = itemTitled(menu.get(), QStringLiteral("Colored Web"));
    QAction* plain = itemTitled(menu.get(), QStringLiteral("Uncolored Web"));
    const QRect rect = menu->actionGeometry(row);
    // A point eight pixels into the row at half its height. The same point is read with the
    // pointer on the row and again after it has left, so the difference between the two is the
    // highlight.
    const QPoint probe(rect.x() + 8, rect.center().y());
    const QColor selection = menu->palette().color(QPalette::Active, QPalette::Highlight);

    hover(menu.get(), row);
    // The move is handled through window events, so the picture is taken once the menu reports the
    // item as active.
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->activeAction() == row; }, waitMs));
    EXPECT_TRUE(sameColor(menu->grab().toImage().pixelColor(probe), selection));

    hover(menu.get(), plain);
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->activeAction() == plain; }, waitMs));
    EXPECT_FALSE(sameColor(menu->grab().toImage().pixelColor(probe), selection));
}

TEST_F(MenuBarManagerMenusTest, ClickingALinkTriggersItAndClosesTheMenu)
{
    // One link has a row widget and the other is a plain item: a click on the widget must reach
    // the menu just as a click on the item does.
    for (const QString& name : {QStringLiteral("Colored Web"), QStringLiteral("Uncolored Web")}) {
        SCOPED_TRACE(name.toStdString());
        const std::unique_ptr<QMenu> menu = buildAndShow();
        QAction* item = itemTitled(menu.get(), name);
        QSignalSpy triggered(item, &QAction::triggered);
        click(menu.get(), item);
        EXPECT_TRUE(QTest::qWaitFor([&] { return triggered.count() == 1; }, waitMs));
        EXPECT_EQ(triggered.count(), 1);
        // The menu is closed but not deleted, since the test owns it; the item and its spy are
        // still valid here.
        EXPECT_FALSE(menu->isVisible());
        // The controller opened the link of that item.
        ASSERT_FALSE(workspace.opened.empty());
        // The workspace keeps the addresses of both passes, so the last one belongs to this click.
        EXPECT_EQ(workspace.opened.back(), QUrl(byName(store->links(), name)->path));
    }
}

TEST_F(MenuBarManagerMenusTest, ClickingDeepInNestedMenusClosesTheWholeChain)
{
    const std::unique_ptr<QMenu> menu = buildAndShow();
    // The submenus are opened from the top down, because the pointer can only reach an item in a
    // window that is already showing.
    QMenu* projects = openSubmenuByHover(menu.get(), QStringLiteral("Projects"));
    ASSERT_NE(projects, nullptr);
    QMenu* level2 = openSubmenuByHover(projects, QStringLiteral("Level 2"));
    ASSERT_NE(level2, nullptr);
    QMenu* level3 = openSubmenuByHover(level2, QStringLiteral("Level 3"));
    ASSERT_NE(level3, nullptr);

    QAction* deep = itemTitled(level3, QStringLiteral("Deep"));
    QSignalSpy triggered(deep, &QAction::triggered);
    click(level3, deep);
    EXPECT_TRUE(QTest::qWaitFor([&] { return triggered.count() == 1; }, waitMs));
    for (const QMenu* shown : {menu.get(), projects, level2, level3})
        EXPECT_FALSE(shown->isVisible());
    // The whole list is compared, so opening the link twice would fail as well.
    EXPECT_EQ(workspace.opened, std::vector<QUrl>({QUrl(QStringLiteral("https://deep.example/"))}));
}

TEST_F(MenuBarManagerMenusTest, EmptyGroupOpensOnHoverWithItsDisabledItem)
{
    const std::unique_ptr<QMenu> menu = buildAndShow();
    QMenu* projects = openSubmenuByHover(menu.get(), QStringLiteral("Projects"));
    ASSERT_NE(projects, nullptr);
    QMenu* empty = openSubmenuByHover(projects, QStringLiteral("Empty"));
    ASSERT_NE(empty, nullptr);
    ASSERT_EQ(titles(empty), QStringList({qtTrId("menu.empty")}));
    QAction* item = empty->actions().first();
    EXPECT_FALSE(item->isEnabled());
    QSignalSpy triggered(item, &QAction::triggered);
    click(empty, item);
    // Nothing is expected to happen, so there is no condition to wait for; 50 ms leave a wrongly
    // triggered item time to show itself.
    QTest::qWait(50);
    EXPECT_EQ(triggered.count(), 0);
    // A click on a disabled item leaves the menus open.
    EXPECT_TRUE(menu->isVisible());
}

TEST_F(MenuBarManagerMenusTest, ColoredGroupOpensOnHoverAndIgnoresClicks)
{
    const std::unique_ptr<QMenu> menu = buildAndShow();
    QAction* groupItem = itemTitled(menu.get(), QStringLiteral("Colored Group"));
    QMenu* submenu = openSubmenuByHover(menu.get(), QStringLiteral("Colored Group"));
    ASSERT_NE(submenu, nullptr);
    // While the submenu is open, its item stays the active one in the parent menu.
    EXPECT_EQ(menu->activeAction(), groupItem);

    QSignalSpy triggered(groupItem, &QAction::triggered);
    click(menu.get(), groupItem);
    QTest::qWait(50);
    EXPECT_EQ(triggered.count(), 0);
    EXPECT_TRUE(menu->isVisible());
    // The click must not replace the submenu: it is the same object as before, so `submenu` can
    // still be used below.
    EXPECT_EQ(groupItem->menu(), submenu);

    // Its members work like any other.
    QAction* inside = itemTitled(submenu, QStringLiteral("Inside"));
    QSignalSpy insideTriggered(inside, &QAction::triggered);
    // The click on the group came in between, so the submenu has to be on screen, or back on it,
    // before a member can be clicked.
    ASSERT_TRUE(QTest::qWaitFor([&] { return submenu->isVisible(); }, waitMs));
    click(submenu, inside);
    EXPECT_TRUE(QTest::qWaitFor([&] { return insideTriggered.count() == 1; }, waitMs));
    EXPECT_FALSE(menu->isVisible());
}

TEST_F(MenuBarManagerMenusTest, KeyboardMovesOverEveryRowAndReturnTriggers)
{
    const std::unique_ptr<QMenu> menu = buildAndShow();
    const QList<QAction*> items = menu->actions();
    QList<QAction*> visited;
    // With nothing active, the first Down selects the first item. As many presses as there are
    // items therefore visit each of them once, in order, rows and plain items alike.
    for (qsizetype i = 0; i < items.size(); ++i) {
        press(Qt::Key_Down);
        visited << menu->activeAction();
    }
    EXPECT_EQ(visited, items);

    QAction* target = itemTitled(menu.get(), QStringLiteral("Colored Web"));
    // The first item serves as a stop: if the target were missed on the way up, the assertion
    // below would fail instead of the loop running on.
    while (menu->activeAction() != target && menu->activeAction() != items.first())
        press(Qt::Key_Up);
    ASSERT_EQ(menu->activeAction(), target);
    QSignalSpy triggered(target, &QAction::triggered);
    press(Qt::Key_Return);
    // No wait is needed, as the key is delivered and handled before press() returns.
    EXPECT_EQ(triggered.count(), 1);
    EXPECT_FALSE(menu->isVisible());
    EXPECT_EQ(workspace.opened, std::vector<QUrl>({QUrl(QStringLiteral("https://colored.example/"))}));
}

TEST_F(MenuBarManagerMenusTest, RightKeyOpensGroupsAtEveryLevelLeftClosesThem)
{
    const std::unique_ptr<QMenu> menu = buildAndShow();
    press(Qt::Key_Down);
    QAction* projects = itemTitled(menu.get(), QStringLiteral("Projects"));
    ASSERT_EQ(menu->activeAction(), projects);
    press(Qt::Key_Right);
    QMenu* projectsMenu = projects->menu();
    ASSERT_TRUE(QTest::qWaitFor([&] { return projectsMenu->isVisible(); }, waitMs));
    // Opening by key also selects the first member, so the next Right acts on "Level 2" without a
    // Down in between.
    EXPECT_EQ(projectsMenu->activeAction(), projectsMenu->actions().first());

    press(Qt::Key_Right);
    QMenu* level2 = itemTitled(projectsMenu, QStringLiteral("Level 2"))->menu();
    ASSERT_TRUE(QTest::qWaitFor([&] { return level2->isVisible(); }, waitMs));
    // The key goes to the topmost popup, so each Left closes one level: first "Level 2", then
    // "Projects", while the main menu stays open.
    press(Qt::Key_Left);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !level2->isVisible(); }, waitMs));
    press(Qt::Key_Left);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !projectsMenu->isVisible(); }, waitMs));
    EXPECT_TRUE(menu->isVisible());

    QAction* coloredGroup = itemTitled(menu.get(), QStringLiteral("Colored Group"));
    // The number of items bounds the loop to one round through the menu, so an unreachable group
    // fails the assertion below rather than hanging the test.
    for (qsizetype i = 0; i < menu->actions().size() && menu->activeAction() != coloredGroup; ++i)
        press(Qt::Key_Down);
    ASSERT_EQ(menu->activeAction(), coloredGroup);
    press(Qt::Key_Right);
    ASSERT_TRUE(QTest::qWaitFor([&] { return coloredGroup->menu()->isVisible(); }, waitMs));
    EXPECT_EQ(coloredGroup->menu()->activeAction(),
              itemTitled(coloredGroup->menu(), QStringLiteral("Inside")));
}

// ---- Long lists, long titles, one geometry, cached images ---------------------------------

std::vector<LinkItem> longList(int count, int groupAt)
{
    // The entry at `groupAt` becomes a group with one member, the others web links numbered from
    // 0. A `groupAt` outside 0 to count - 1 gives web links alone.
    std::vector<LinkItem> links;
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("Link %1").arg(i);
        links.push_back(i == groupAt ? group(name, {webLink(QStringLiteral("Member"))})
                                     : webLink(name, QStringLiteral("https://link%1.example/").arg(i)));
    }
    return links;
}

QString activeName(const QMenu* menu)
{
    // An empty name stands for no active item, so callers can compare without a null check.
    const QAction* active = menu->activeAction();
    return active != nullptr ? active->text() : QString();
}

TEST_F(MenuBarManagerMenusTest, ALongTopLevelIsReachableByKeyboardAndMouse)
{
    constexpr int count = 120;
    store->setLinks(longList(count, 70));
    for (QMenu* (MenuBarManager::*builder)() :
         {&MenuBarManager::buildMainMenu, &MenuBarManager::buildLinksOnlyMenu}) {
        const std::unique_ptr<QMenu> menu((manager.*builder)());
        auto* links = qobject_cast<LinkMenu*>(menu.get());
        ASSERT_NE(links, nullptr);
        // A windowed menu holds actions for part of its links while linkCount() still tells of all
        // 120, which is why fewer actions than links are expected.
        ASSERT_TRUE(links->isWindowed());
        EXPECT_LT(menu->actions().size(), count);
        EXPECT_EQ(links->linkCount(), count);
    }

    const std::unique_ptr<QMenu> menu(manager.buildLinksOnlyMenu());
    auto* links = qobject_cast<LinkMenu*>(menu.get());
    menu->popup(QPoint(20, 20));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu.get(), marbletray::test::waitMs));
    // The name is checked after every press. The actions of this menu are fewer than its links, so
    // its list of actions cannot serve as the expected order.
    for (int i = 0; i < count; ++i) {
        press(Qt::Key_Down);
        ASSERT_EQ(activeName(menu.get()), QStringLiteral("Link %1").arg(i));
    }
    // The group far down opens like any other.
    while (activeName(menu.get()) != QStringLiteral("Link 70"))
        press(Qt::Key_Up);
    // Fetched once the selection has arrived there: an action for a link this far down need not
    // exist earlier.
    QMenu* submenu = menu->activeAction()->menu();
    ASSERT_NE(submenu, nullptr);
    press(Qt::Key_Right);
    ASSERT_TRUE(QTest::qWaitFor([&] { return submenu->isVisible(); }, waitMs));
    EXPECT_EQ(titles(submenu), QStringList({"Member"}));
    press(Qt::Key_Left);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !submenu->isVisible(); }, waitMs));

    // Wheel to the end; a click opens the link under the pointer.
    const QPoint inside = menu->rect().center();
    // One notch of a wheel is 120 units, and a negative y scrolls towards the end. A hundred
    // notches, -12000 units, are meant to go well past the last link, and canScroll(1) then
    // confirms that nothing is left below.
    QWheelEvent wheel(inside, menu->mapToGlobal(inside), QPoint(), QPoint(0, -120 * 100), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(menu.get(), &wheel);
    ASSERT_FALSE(links->canScroll(1));
    // The last link can be looked up now that the menu has been scrolled to it; its action is also
    // in view, which the click needs.
    QAction* last = itemTitled(menu.get(), QStringLiteral("Link %1").arg(count - 1));
    ASSERT_NE(last, nullptr);
    click(menu.get(), last);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !workspace.opened.empty(); }, waitMs));
    EXPECT_EQ(workspace.opened.back(), QUrl(QStringLiteral("https://link%1.example/").arg(count - 1)));
    EXPECT_FALSE(menu->isVisible());
}

TEST_F(MenuBarManagerMenusTest, LongTitlesAreElidedSoTheMenuStaysNarrow)
{
    const QString longName =
        QStringLiteral("Begin ") + QString(500, QLatin1Char('w')) + QStringLiteral(" end");
    LinkItem colouredLong = colored(webLink(longName), QStringLiteral("green"), true);
    // The suffixes keep the three titles apart, although each begins with the same 510 characters.
    colouredLong.name = longName + QStringLiteral(" coloured");
    const std::unique_ptr<QMenu> menu =
        build({webLink(longName), colouredLong, group(longName + QStringLiteral(" group"))});
    menu->popup(QPoint(20, 20));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu.get(), marbletray::test::waitMs));
    const qreal em = QFontInfo(QApplication::font("QMenu")).pixelSize();
    // The limit grows with the menu font: the widest title allowed, in ems, times the pixel size
    // of the font, and 120 pixels more for what surrounds the title. At 13 pixels per em that is
    // 13 times maxTitleEms, plus 120.
    EXPECT_LE(menu->width(), int(MenuRowView::maxTitleEms * em) + 120);
    EXPECT_LT(menu->width(), menu->screen()->availableGeometry().width());
    // The item keeps the whole title; only the drawing is shortened.
    EXPECT_EQ(menu->actions().first()->text(), longName);
    EXPECT_EQ(MenuBarManager::linkOf(menu->actions().first())->name, longName);
}

// The extent of the pixels of `row` (in menu coordinates) that `pick` accepts.
QRect inkIn(const QImage& image, const QRect& row, const std::function<bool(const QColor&)>& pick)
{
    // Stays empty if no pixel is accepted. Positions are relative to the row's top left corner, so
    // results from different rows compare directly: a pixel at (14, 38) in a row that begins at
    // (4, 30) counts as (10, 8).
    QRect found;
    for (int y = row.top(); y <= row.bottom(); ++y) {
        for (int x = row.left(); x <= row.right(); ++x) {
            // Menu coordinates are used as image pixels without scaling, which holds for a grab at
            // a device pixel ratio of 1.
            if (pick(image.pixelColor(x, y)))
                found |= QRect(x - row.left(), y - row.top(), 1, 1);
        }
    }
    return found;
}

TEST_F(MenuBarManagerMenusTest, EveryRowKindPutsIconAndTitleInTheSamePlaces)
{
    const QColor iconColor(255, 0, 0);
    // The four items share one title, so the first dark pixels found belong to the same letter in
    // each and their positions can be compared.
    LinkItem plain = webLink(QStringLiteral("IIII"));
    plain.faviconData = test::pngBytes(iconColor);
    LinkItem tinted = colored(plain, QStringLiteral("blue"), true);
    // The copy took over the id of `plain`; a new one makes it a link of its own.
    tinted.id = QUuid::createUuid();
    LinkItem plainNote = note(QStringLiteral("IIII"));
    const std::unique_ptr<QMenu> menu = build({plain, tinted, plainNote, group(QStringLiteral("IIII"))});
    menu->popup(QPoint(20, 20));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu.get(), marbletray::test::waitMs));
    const QList<QAction*> items = linkItems(menu.get());
    ASSERT_EQ(items.size(), 4);
    // These checks make sure that both ways of drawing are compared: the first item is drawn by
    // the menu, the next two by row widgets.
    ASSERT_EQ(rowOf(items.at(0)), nullptr);
    ASSERT_NE(rowOf(items.at(1)), nullptr);
    ASSERT_NE(rowOf(items.at(2)), nullptr);
    const QImage image = menu->grab().toImage();

    const auto isIcon = [&](const QColor& c) { return sameColor(c, iconColor, 10); };
    // Takes dark pixels for the title, lightness below 110 on a scale to 255, so it relies on dark
    // text over a lighter background, tinted rows included.
    const auto isTitle = [](const QColor& c) { return c.lightness() < 110; };
    // Hides the titles() helper for the rest of this test.
    std::vector<QRect> titles;
    for (QAction* item : items) {
        SCOPED_TRACE(item->text().toStdString());
        const QRect row = menu->actionGeometry(item);
        EXPECT_EQ(row.height(), MenuRowView::rowHeight);
        EXPECT_EQ(row.left(), menu->actionGeometry(items.first()).left());
        // The strip begins four pixels before the place where titles should start, so one that
        // starts slightly early is seen as early and not cut off. Sixty pixels are enough, since
        // just the left and bottom edges are compared.
        const QRect beyondIcon(row.left() + MenuRowView::titleX - 4, row.top(), 60, row.height());
        titles.push_back(inkIn(image, beyondIcon, isTitle));
        ASSERT_FALSE(titles.back().isEmpty());
    }
    // The same favicon sits on the same square in a plain and a coloured row.
    const QRect plainIcon = inkIn(image, menu->actionGeometry(items.at(0)), isIcon);
    // (A favicon is drawn half a pixel in from the square's edges, which blends its rim.)
    EXPECT_TRUE(
        QRect(MenuRowView::iconX, 4, MenuRowView::iconSide, MenuRowView::iconSide).contains(plainIcon));
    // One blended pixel on each side may miss the colour, so the solid part can be two pixels
    // smaller than the square.
    EXPECT_GE(plainIcon.width(), MenuRowView::iconSide - 2);
    EXPECT_GE(plainIcon.height(), MenuRowView::iconSide - 2);
    EXPECT_EQ(inkIn(image, menu->actionGeometry(items.at(1)), isIcon), plainIcon);
    // Titles start at the same x (the italic note may lean a pixel) and on the same line.
    for (size_t i = 1; i < titles.size(); ++i) {
        EXPECT_NEAR(titles[i].left(), titles[0].left(), 1) << i;
        EXPECT_NEAR(titles[i].bottom(), titles[0].bottom(), 1) << i;
    }
}

TEST_F(MenuBarManagerMenusTest, ANewFaviconShowsInTheNextMenuAndGoneLinksLeaveTheCache)
{
    LinkItem link = webLink(QStringLiteral("Web"));
    link.faviconData = test::pngBytes(Qt::red);
    const LinkItem other = webLink(QStringLiteral("Other"));
    const auto iconCentre = [](const QMenu* menu) {
        // Asks for 16 by 16 pixels at a ratio of 1, so that (8, 8) is the centre whatever the
        // screen's own scale.
        const QImage image = menu->actions().first()->icon().pixmap(QSize(16, 16), 1.0).toImage();
        return image.pixelColor(8, 8);
    };
    const std::unique_ptr<QMenu> first = build({link, other});
    EXPECT_EQ(iconCentre(first.get()), QColor(Qt::red));
    const qint64 firstKey = first->actions().first()->icon().cacheKey();
    // Nothing changed: the next menu reuses the image.
    const std::unique_ptr<QMenu> again(manager.buildMainMenu());
    // Icons with the same cache key share their image, so equal keys mean that it was not made
    // again.
    EXPECT_EQ(again->actions().first()->icon().cacheKey(), firstKey);

    // The link keeps its id and differs in the favicon alone, so the cache has to notice changed
    // image data and not just a new link.
    link.faviconData = test::pngBytes(Qt::blue);
    const std::unique_ptr<QMenu> second = build({link, other});
    EXPECT_EQ(iconCentre(second.get()), QColor(Qt::blue));
    // Still two entries for two links: the blue image has taken the place of the red one instead
    // of being added to it.
    EXPECT_EQ(manager.menuIconCache().size(), 2);

    const std::unique_ptr<QMenu> third = build({link});
    // Building a menu from a tree without "Other" is enough to drop its entry.
    EXPECT_EQ(manager.menuIconCache().size(), 1);
}

} // namespace
