/*
 * Checks a menu that shows a long list of links through a window of at most `capacity` rows, with
 * an arrow row above and below. Rows come from a factory the test supplies, which is asked for a
 * link only when its row is needed; populate() has to run before the rows can be read. Positions
 * in actions() therefore differ from link indexes, and indexOf() and itemAt() translate between
 * them. The later tests nest such menus and check that a submenu opens on the side its arrow
 * points to, without covering the menus it came from.
 */
#include "menu/LinkMenu.h"

#include "menu/MenuRowView.h"
#include "support/LinkTrees.h"
#include "support/Waits.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <QWidgetAction>

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <optional>

using namespace marbletray;
using marbletray::test::group;
using marbletray::test::webLink;

namespace {

using marbletray::test::waitMs;
// The most link rows in view at once. A longer list has two more actions, the arrows, so 12 in
// all.
constexpr int capacity = 10;

class LinkMenuTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // Closes the open popups from the innermost outwards until none is left. A popup that
        // stayed open would take the keys and clicks of the next test.
        while (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    }

    // `count` links named "Link <i>"; the one at `groupAt` is a group with one member.
    std::unique_ptr<LinkMenu> makeMenu(int count, int groupAt = -1)
    {
        auto links = std::make_shared<std::vector<LinkItem>>();
        for (int i = 0; i < count; ++i) {
            const QString name = QStringLiteral("Link %1").arg(i);
            links->push_back(i == groupAt ? group(name, {webLink(QStringLiteral("Member"))}) : webLink(name));
        }
        // Counts its calls in `made`, which is how the tests see whether a row was newly built or
        // reused. The action is parented to the menu, so it goes when the menu does.
        auto factory = [this](LinkMenu* menu, qsizetype index) {
            ++made;
            auto* item = new QAction(menu->linkAt(index).name, menu);
            if (menu->linkAt(index).isGroup()) {
                auto* submenu = new QMenu(menu);
                submenu->addAction(QStringLiteral("Member"));
                item->setMenu(submenu);
            }
            return item;
        };
        auto menu = std::make_unique<LinkMenu>(std::move(links), factory, capacity);
        menu->populate();
        return menu;
    }

    // Returns void because the ASSERT macros leave the function without a value.
    void show(LinkMenu* menu)
    {
        menu->popup(QPoint(20, 20));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu, marbletray::test::waitMs));
    }

    // Keys go to the innermost open popup, as they would for a user: with a submenu open it gets
    // them, and once it closes its parent does again.
    static void press(Qt::Key key)
    {
        QWidget* popup = QApplication::activePopupWidget();
        ASSERT_NE(popup, nullptr);
        QTest::keyClick(popup, key);
    }

    // The index within the whole list of links, not the row's position in the menu.
    static qsizetype activeIndex(const LinkMenu* menu) { return menu->indexOf(menu->activeAction()); }

    int made = 0;
};

TEST_F(LinkMenuTest, AShortListShowsEveryLinkWithoutArrows)
{
    // Exactly `capacity` links is the boundary: they all fit, so no window is needed and a row's
    // position equals its link index.
    const auto menu = makeMenu(capacity);
    EXPECT_FALSE(menu->isWindowed());
    ASSERT_EQ(menu->actions().size(), capacity);
    for (int i = 0; i < capacity; ++i)
        EXPECT_EQ(menu->indexOf(menu->actions().at(i)), i);
    EXPECT_EQ(menu->arrow(-1), nullptr);
    EXPECT_EQ(menu->arrow(1), nullptr);
    EXPECT_FALSE(menu->canScroll(1));
}

TEST_F(LinkMenuTest, ALongListMakesOnlyTheRowsInView)
{
    const auto menu = makeMenu(1000);
    EXPECT_TRUE(menu->isWindowed());
    EXPECT_EQ(made, capacity);
    const QList<QAction*> actions = menu->actions();
    ASSERT_EQ(actions.size(), capacity + 2);
    EXPECT_EQ(actions.first(), menu->arrow(-1));
    EXPECT_EQ(actions.last(), menu->arrow(1));
    // The arrow at the top keeps its place while there is nothing above; it is disabled, not
    // removed.
    EXPECT_FALSE(menu->arrow(-1)->isEnabled());
    // Position 0 is the upper arrow, so link i sits at i + 1.
    for (int i = 0; i < capacity; ++i)
        EXPECT_EQ(menu->indexOf(actions.at(i + 1)), i);

    menu->scrollTo(500);
    EXPECT_EQ(menu->firstShown(), 500);
    // Links 500 to 509 share none with 0 to 9, so ten more rows were made, 20 in total.
    EXPECT_EQ(made, 2 * capacity);
    EXPECT_EQ(menu->indexOf(menu->actions().at(1)), 500);
    // Scrolling back finds the rows already made.
    menu->scrollTo(0);
    EXPECT_EQ(made, 2 * capacity);
    menu->scrollTo(5000);
    // A target past the end is clamped so that the window stays full: 1000 - 10 = 990, with link
    // 999 in the last row.
    EXPECT_EQ(menu->firstShown(), 1000 - capacity);
    EXPECT_EQ(menu->indexOf(menu->actions().at(capacity)), 999);
    EXPECT_FALSE(menu->canScroll(1));
    EXPECT_TRUE(menu->canScroll(-1));
}

TEST_F(LinkMenuTest, DownVisitsEveryLinkInOrderThenWrapsUpGoesBack)
{
    const auto menu = makeMenu(35);
    show(menu.get());
    for (int i = 0; i < 35; ++i) {
        press(Qt::Key_Down);
        ASSERT_EQ(activeIndex(menu.get()), i);
        // The active action must also be among the rows now in the menu, as scrolling swaps them
        // out while the highlight moves.
        ASSERT_TRUE(menu->actions().contains(menu->activeAction()));
    }
    // From the last link, 34, Down wraps to 0 and the window has to return to the top with it.
    press(Qt::Key_Down);
    EXPECT_EQ(activeIndex(menu.get()), 0);
    EXPECT_EQ(menu->firstShown(), 0);
    press(Qt::Key_Up);
    EXPECT_EQ(activeIndex(menu.get()), 34);
    // With link 34 in view the window covers 25 to 34, so going back to 20 also makes it scroll
    // upwards.
    for (int i = 33; i >= 20; --i) {
        press(Qt::Key_Up);
        ASSERT_EQ(activeIndex(menu.get()), i);
    }
}

TEST_F(LinkMenuTest, PageKeysMoveAScreenfulHomeAndEndGoToTheEnds)
{
    const auto menu = makeMenu(100);
    show(menu.get());
    press(Qt::Key_Down);
    press(Qt::Key_PageDown);
    // A page is one row less than the window: from 0 to 9, then to 18.
    EXPECT_EQ(activeIndex(menu.get()), capacity - 1);
    press(Qt::Key_PageDown);
    EXPECT_EQ(activeIndex(menu.get()), 2 * (capacity - 1));
    press(Qt::Key_PageUp);
    EXPECT_EQ(activeIndex(menu.get()), capacity - 1);
    press(Qt::Key_End);
    EXPECT_EQ(activeIndex(menu.get()), 99);
    press(Qt::Key_PageDown);
    // At the last link a page down stays put and, unlike Down, does not wrap.
    EXPECT_EQ(activeIndex(menu.get()), 99);
    press(Qt::Key_Home);
    EXPECT_EQ(activeIndex(menu.get()), 0);
    EXPECT_EQ(menu->firstShown(), 0);
}

TEST_F(LinkMenuTest, TheWheelScrollsAndAClickTriggersTheRowUnderThePointer)
{
    const auto menu = makeMenu(100);
    show(menu.get());
    const QPoint inside = menu->actionGeometry(menu->actions().at(3)).center();
    // One wheel notch is 120 units, so this is two notches; a negative value scrolls towards the
    // end of the list.
    QWheelEvent wheel(inside, menu->mapToGlobal(inside), QPoint(), QPoint(0, -2 * 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(menu.get(), &wheel);
    EXPECT_EQ(menu->firstShown(), 2 * LinkMenu::wheelRows);

    QAction* row = menu->itemAt(8);
    // The row must still be in view after the scroll, or it would have no geometry to click on.
    ASSERT_TRUE(menu->actions().contains(row));
    QSignalSpy triggered(row, &QAction::triggered);
    const QPoint at = menu->actionGeometry(row).center();
    // Pointer events go to the window handle, so they take Qt's usual route to the menu. The move
    // comes first so that the row is under the pointer when the click arrives.
    QTest::mouseMove(menu->windowHandle(), at);
    QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, {}, at);
    EXPECT_TRUE(QTest::qWaitFor([&] { return triggered.count() == 1; }, waitMs));
    EXPECT_FALSE(menu->isVisible());
}

TEST_F(LinkMenuTest, HoveringAnArrowScrollsUntilThePointerLeavesIt)
{
    const auto menu = makeMenu(100);
    show(menu.get());
    QTest::mouseMove(menu->windowHandle(), menu->actionGeometry(menu->arrow(1)).center());
    // Reaching 3 without another mouse event shows that the scrolling repeats by itself.
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->firstShown() >= 3; }, waitMs));
    QTest::mouseMove(menu->windowHandle(), menu->actionGeometry(menu->actions().at(4)).center());
    const qsizetype stopped = menu->firstShown();
    // Waits five scroll intervals, long enough for a timer still running to move the window.
    QTest::qWait(5 * LinkMenu::arrowScrollMs);
    EXPECT_EQ(menu->firstShown(), stopped);
    // Hovering a row highlights it as in any menu.
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->activeAction() == menu->actions().at(4); }, waitMs));

    QTest::mouseMove(menu->windowHandle(), menu->actionGeometry(menu->arrow(-1)).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->firstShown() == 0; }, waitMs));
    EXPECT_FALSE(menu->canScroll(-1));
}

TEST_F(LinkMenuTest, AGroupScrolledIntoViewOpensWithTheRightKey)
{
    const auto menu = makeMenu(60, 40);
    show(menu.get());
    // The first Down lands on link 0, so 41 presses reach the group at 40. Its row, and with it
    // the submenu, is made on the way.
    for (int i = 0; i <= 40; ++i)
        press(Qt::Key_Down);
    ASSERT_EQ(activeIndex(menu.get()), 40);
    QMenu* submenu = menu->activeAction()->menu();
    ASSERT_NE(submenu, nullptr);
    press(Qt::Key_Right);
    ASSERT_TRUE(QTest::qWaitFor([&] { return submenu->isVisible(); }, waitMs));
    // This key goes to the submenu, now the innermost popup, and closes it alone; the Down after
    // it reaches the first menu again and moves from 40 to 41.
    press(Qt::Key_Left);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !submenu->isVisible(); }, waitMs));
    press(Qt::Key_Down);
    EXPECT_EQ(activeIndex(menu.get()), 41);
}

TEST_F(LinkMenuTest, ItemsAddedAfterTheLinksStayBelowThem)
{
    const auto menu = makeMenu(50);
    // Added after populate(), so the rows that scrolling swaps in must go before it and not simply
    // at the end.
    QAction* widgetRow = menu->addAction(QStringLiteral("Widget row"));
    show(menu.get());
    menu->scrollTo(20);
    EXPECT_EQ(menu->actions().last(), widgetRow);
    EXPECT_EQ(menu->actions().at(menu->actions().size() - 2), menu->arrow(1));
    press(Qt::Key_End);
    // End means the last item of the menu, not the last link.
    EXPECT_EQ(menu->activeAction(), widgetRow);
    // Up from below the links comes back to the last link in view.
    press(Qt::Key_Up);
    // After the scroll to 20 the view ended at link 29. Arriving at 49 shows that the window moved
    // to the end of the list too.
    EXPECT_EQ(activeIndex(menu.get()), 49);
}

// Groups three levels deep, the root menu at the right edge of the screen.
TEST_F(LinkMenuTest, NestedGroupsNearTheRightEdgeNeverOpenOverTheMenusTheyComeFrom)
{
    auto links = std::make_shared<std::vector<LinkItem>>(std::vector<LinkItem>{
        group(QStringLiteral("First"),
              {group(QStringLiteral("Second"), {group(QStringLiteral("Third"), {webLink(QStringLiteral("Leaf"))}),
                                                webLink(QStringLiteral("B"))}),
               webLink(QStringLiteral("A"))}),
        webLink(QStringLiteral("Root link"))});
    // Held by pointer so that the function can refer to itself: a submenu gets the same factory as
    // the menu it hangs from.
    auto factory = std::make_shared<LinkMenu::ItemFactory>();
    *factory = [factory](LinkMenu* menu, qsizetype index) {
        auto* item = new QAction(menu->linkAt(index).name, menu);
        if (menu->linkAt(index).isGroup()) {
            auto* submenu = new LinkMenu(menu->childrenOf(index), *factory, capacity, menu);
            // Filled straight away, so populating the root builds the whole tree of menus.
            submenu->populate();
            item->setMenu(submenu);
        }
        return item;
    };
    LinkMenu root(links, *factory, capacity);
    root.populate();
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // QRect::right() is the last column inside, hence the + 1. On a screen of columns 0 to 1919 a
    // menu 200 wide goes to 1720 and covers 1720 to 1919.
    root.popup(QPoint(available.right() - root.sizeHint().width() + 1, available.top() + 10));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&root, marbletray::test::waitMs));

    // Open each level from the keyboard, as the pointer would.
    QList<QMenu*> levels{&root};
    for (int depth = 0; depth < 3; ++depth) {
        QMenu* current = levels.last();
        current->setActiveAction(current->actions().first());
        QTest::keyClick(current, Qt::Key_Right);
        QMenu* opened = current->actions().first()->menu();
        ASSERT_TRUE(opened);
        ASSERT_TRUE(QTest::qWaitFor([&] { return opened->isVisible(); }, waitMs));
        levels << opened;
    }
    // Compares a submenu with all the menus above it, not just its parent, since a deeper one
    // could avoid its parent and still cover the root.
    for (qsizetype i = 1; i < levels.size(); ++i) {
        SCOPED_TRACE(i);
        const QRect shown = levels.at(i)->geometry();
        EXPECT_TRUE(available.contains(shown));
        for (qsizetype up = 0; up < i; ++up)
            EXPECT_FALSE(shown.intersects(levels.at(up)->geometry())) << "over level " << up;
        EXPECT_TRUE(static_cast<LinkMenu*>(levels.at(i))->opensLeft());
    }
}

// Rows as the tray menu makes them: a group is a plain item with a submenu, or, coloured, a
// drawn row holding one; submenus fill when they first show.
LinkMenu::ItemFactory trayLikeFactory()
{
    auto factory = std::make_shared<LinkMenu::ItemFactory>();
    *factory = [factory](LinkMenu* menu, qsizetype index) -> QAction* {
        const LinkItem& link = menu->linkAt(index);
        if (!link.isGroup())
            return new QAction(link.name, menu);
        auto* submenu = new LinkMenu(menu->childrenOf(index), *factory, capacity, menu);
        submenu->setTitle(link.name);
        // Until it is first shown the submenu has no rows, so the side it will open on cannot be
        // judged from its contents.
        QObject::connect(submenu, &QMenu::aboutToShow, submenu, [submenu] { submenu->populate(); });
        // A menu's own action takes its text from the title, which is why the title is set before.
        if (!link.customIconColor)
            return submenu->menuAction();
        auto* row = new QWidgetAction(menu);
        row->setText(link.name);
        row->setDefaultWidget(new MenuRowView(link.name, QIcon(), QColor(Qt::red), false, true, false));
        row->setMenu(submenu);
        return row;
    };
    return *factory;
}

// Which way the chevron drawn at the end of `row` in `image` points: -1 left, 1 right, 0 none.
// A chevron's tip is the ink of its middle line, further out than that of its first and last.
int drawnArrow(const QImage& image, const QRect& row)
{
    // An 11 by 11 square near the right end of the row, centred in its height. With row.right() at
    // 199 it spans columns 179 to 189. Right-to-left menus are searched at the same end.
    const QRect box(row.right() - 20, row.top() + (row.height() - 11) / 2, 11, 11);
    // Taken six pixels left of the square, so that ink is measured against the row's own colour,
    // highlighted or not.
    const QColor background = image.pixelColor(box.left() - 6, box.center().y());
    std::vector<double> inkedRows; // mean x of the ink of each line that has some
    for (int y = box.top(); y <= box.bottom(); ++y) {
        double sum = 0;
        int count = 0;
        for (int x = box.left(); x <= box.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // A pixel is ink when its three channel differences add up to more than 40: 15 in each
            // channel gives 45 and counts, 13 gives 39 and does not.
            if (std::abs(c.red() - background.red()) + std::abs(c.green() - background.green()) +
                    std::abs(c.blue() - background.blue()) >
                40) {
                sum += x;
                ++count;
            }
        }
        if (count > 0)
            inkedRows.push_back(sum / count);
    }
    // A tip between two ends needs at least three inked lines.
    if (inkedRows.size() < 3)
        return 0;
    // If the outer lines average 183 and the middle one 187, the tip lies 4 to the right and the
    // result is 1. Less than a pixel either way, as for an upright bar, counts as no arrow.
    const double ends = (inkedRows.front() + inkedRows.back()) / 2;
    const double tip = inkedRows[inkedRows.size() / 2];
    if (std::abs(tip - ends) < 1.0)
        return 0;
    return tip > ends ? 1 : -1;
}

struct ArrowCase
{
    // Becomes part of the test's name, so it must be unique and hold only letters, digits or
    // underscores.
    const char* name;
    /// Where the root menu's left edge goes: a fraction of the room beside it, or the room
    /// left for `rightRoom` pixels on its right when that is set.
    double across;
    std::optional<int> rightRoom;
    bool rightToLeft;
    /// The arrows of the plain, coloured and wide groups: -1 left, 1 right.
    std::array<int, 3> arrows;
};

class LinkMenuArrowTest : public ::testing::TestWithParam<ArrowCase>
{
protected:
    void TearDown() override
    {
        while (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    }
};

// A group row's arrow points where its submenu opens, as drawn, before the submenu was ever
// shown (its width worked out from its links) and as it then opens.
TEST_P(LinkMenuArrowTest, PointsWhereTheSubmenuOpens)
{
    const ArrowCase& c = GetParam();
    LinkItem coloured = group(QStringLiteral("Coloured group"), {webLink(QStringLiteral("Member"))});
    // The factory looks only at whether a colour is set; that alone makes this group a drawn row
    // instead of a plain item.
    coloured.customIconColor = QStringLiteral("red");
    const QString wideName = QStringLiteral("A member whose name runs on for a while");
    auto links = std::make_shared<std::vector<LinkItem>>(std::vector<LinkItem>{
        group(QStringLiteral("Plain group"), {webLink(QStringLiteral("Member"))}), coloured,
        group(QStringLiteral("Wide group"), {webLink(wideName)}), webLink(QStringLiteral("Site"))});
    LinkMenu root(links, trayLikeFactory(), capacity);
    root.setLayoutDirection(c.rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    root.populate();
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const int width = root.sizeHint().width();
    // With columns 0 to 1919, a menu 200 wide and `rightRoom` 240, x is 1919 + 1 - 240 - 200 =
    // 1480: the menu ends at 1679 and 240 columns remain. Otherwise `across` 0.6 gives 0.6 * 1720
    // = 1032.
    const int x = c.rightRoom ? available.right() + 1 - *c.rightRoom - width
                              : available.left() + int(c.across * (available.width() - width));
    root.popup(QPoint(x, available.top() + 10));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&root, waitMs));
    // Wherever Qt put it, the case is about this place.
    root.move(x, available.top() + 10);
    ASSERT_TRUE(QTest::qWaitFor([&] { return root.geometry().left() == x; }, waitMs));
    const QList<QAction*> items = root.actions();
    ASSERT_GE(items.size(), 3);
    if (c.rightRoom) {
        // The case as meant: the narrow submenus fit on the right, the wide one only on the left.
        const auto* narrow = qobject_cast<LinkMenu*>(items[0]->menu());
        const auto* wide = qobject_cast<LinkMenu*>(items[2]->menu());
        // The sizes are asked while the submenus are still empty. Should the font make a text too
        // wide or too narrow for the case, the test stops here instead of checking a different
        // situation.
        ASSERT_LE(narrow->expectedSize().width(), *c.rightRoom);
        ASSERT_GT(wide->expectedSize().width(), *c.rightRoom);
        ASSERT_LE(wide->expectedSize().width(), root.geometry().left() - available.left());
    }

    // Grabbed before any submenu has opened, so the arrows in the picture are the menu's
    // prediction. All three rows are read from this one image.
    const QImage drawn = root.grab().toImage();
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(items[i]->text().toStdString());
        QAction* item = items[i];
        EXPECT_EQ(drawnArrow(drawn, root.actionGeometry(item)), c.arrows[size_t(i)]);
        // The drawn arrow, the menu's answer and, below, the real position are held against the
        // same expected value, so none of them can drift from the others.
        EXPECT_EQ(root.submenuOpensLeft(item), c.arrows[size_t(i)] < 0);

        // It opens on that side.
        root.setActiveAction(item);
        // The opening key follows the layout direction, not the side the submenu ends up on: in a
        // right-to-left menu Left opens it even when it appears on the right.
        QTest::keyClick(&root, c.rightToLeft ? Qt::Key_Left : Qt::Key_Right);
        QMenu* submenu = item->menu();
        ASSERT_TRUE(QTest::qWaitFor([&] { return submenu->isVisible(); }, waitMs));
        const bool openedLeft = submenu->geometry().center().x() < root.geometry().center().x();
        EXPECT_EQ(openedLeft, c.arrows[size_t(i)] < 0);
        EXPECT_FALSE(submenu->geometry().intersects(root.geometry()));
        // Closed before the next group is tried, so that the root is again the only open menu when
        // its key arrives.
        submenu->close();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !submenu->isVisible(); }, waitMs));
    }
}

// Left-to-right menus open to the right while there is room, and right-to-left ones to the left;
// at the edge they lean towards, both turn round. In the narrow case `across` is ignored because
// `rightRoom` is set.
INSTANTIATE_TEST_SUITE_P(
    Cases, LinkMenuArrowTest,
    ::testing::Values(ArrowCase{"LeftEdge", 0.0, std::nullopt, false, {1, 1, 1}},
                      ArrowCase{"RightEdge", 1.0, std::nullopt, false, {-1, -1, -1}},
                      // Room on the right for a narrow submenu, not for the wide one.
                      ArrowCase{"RoomForNarrowSubmenusOnly", 0.0, 240, false, {1, 1, -1}},
                      ArrowCase{"RightToLeftRightOfMiddle", 0.6, std::nullopt, true, {-1, -1, -1}},
                      ArrowCase{"RightToLeftLeftEdge", 0.0, std::nullopt, true, {1, 1, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
