/*
 * Checks the geometry of menus with plain rectangles, without opening a window. A tray menu must
 * open on the side of its icon that faces away from the panel, and where the icon is unknown, a
 * rectangle made up from the pointer takes its place. A submenu must stay clear of its parent and
 * of the menus before that, which decides whether it opens left or right. The last test compares
 * the answer for a range of widths with the answers for the single widths in it.
 */
#include "menu/MenuPlacement.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>

#include <string>

namespace marbletray {
namespace {

using MenuPlacement::Edge;

// QRect counts its edges as inclusive: this one has right() 1599 and bottom() 999. Hence the + 1
// and - 1 where two rectangles are to touch without overlapping.
const QRect screen(0, 0, 1600, 1000);
const QSize menuSize(300, 400);

struct PanelCase
{
    // Becomes part of the test's name, so it must be unique in its list and made of letters,
    // digits or underscores.
    std::string name;
    QRect icon;
    QRect available; ///< the screen less a panel that keeps its strip (or the whole screen)
    Edge edge;
};

// GoogleTest finds this through the parameter's namespace and shows the case's name in messages
// instead of its raw bytes.
void PrintTo(const PanelCase& c, std::ostream* out)
{
    *out << c.name;
}

class MenuBesideTheIcon : public ::testing::TestWithParam<PanelCase>
{
};

TEST_P(MenuBesideTheIcon, OpensAwayFromThePanelAndNeverOverTheIcon)
{
    const PanelCase& c = GetParam();
    EXPECT_EQ(MenuPlacement::nearestEdge(screen, c.icon), c.edge);
    const QRect menu(MenuPlacement::besideIcon(c.icon, menuSize, screen, c.available), menuSize);
    EXPECT_FALSE(menu.intersects(c.icon)) << "menu " << menu.x() << "," << menu.y();
    // In "TopRight" a menu 300 wide that started at the icon's x of 1570 would end at 1869, so it
    // has to move left to 1300 or less.
    EXPECT_TRUE(c.available.contains(menu)) << "menu " << menu.x() << "," << menu.y();
    // It touches the icon's side that faces away from the panel.
    switch (c.edge) {
    case Edge::Top:
        // The panel's strip may reach further than the icon. "TopRight": the icon ends at 25, the
        // strip at 27, so max(26, 28) puts the menu at 28. Without a reserved strip it is max(26,
        // 0), directly below the icon.
        EXPECT_EQ(menu.top(), std::max(c.icon.bottom() + 1, c.available.top()));
        break;
    case Edge::Bottom:
        // "BottomRight": min(973, 969) ends the menu above the strip. "BottomMiddle", with the
        // whole screen available: min(975, 999) ends it right above the icon.
        EXPECT_EQ(menu.bottom(), std::min(c.icon.top() - 1, c.available.bottom()));
        break;
    case Edge::Left:
        EXPECT_EQ(menu.left(), std::max(c.icon.right() + 1, c.available.left()));
        break;
    case Edge::Right:
        EXPECT_EQ(menu.right(), std::min(c.icon.left() - 1, c.available.right()));
        break;
    }
}

// The corner cases are close to two edges, and the nearer one counts. "TopLeft" is 4 pixels from
// the left and 0 from the top, so Top; "LeftTop" is 2 from the left and 3 from the top, so Left.
INSTANTIATE_TEST_SUITE_P(
    MenuPlacementTest, MenuBesideTheIcon,
    ::testing::Values(
        PanelCase{"TopRight", QRect(1570, 2, 24, 24), QRect(0, 28, 1600, 972), Edge::Top},
        PanelCase{"TopRightPanelNotReserved", QRect(1570, 2, 24, 24), screen, Edge::Top},
        PanelCase{"TopLeft", QRect(4, 0, 24, 24), QRect(0, 28, 1600, 972), Edge::Top},
        PanelCase{"BottomRight", QRect(1570, 974, 24, 24), QRect(0, 0, 1600, 970), Edge::Bottom},
        PanelCase{"BottomMiddle", QRect(800, 976, 24, 24), screen, Edge::Bottom},
        PanelCase{"LeftTop", QRect(2, 3, 24, 24), QRect(30, 0, 1570, 1000), Edge::Left},
        PanelCase{"LeftBottom", QRect(2, 970, 24, 24), QRect(30, 0, 1570, 1000), Edge::Left},
        PanelCase{"RightMiddle", QRect(1574, 500, 24, 24), QRect(0, 0, 1570, 1000), Edge::Right},
        PanelCase{"RightBottom", QRect(1576, 960, 24, 24), screen, Edge::Right}),
    [](const ::testing::TestParamInfo<PanelCase>& info) { return info.param.name; });

TEST(MenuPlacementTest, AnUnknownIconIsThePanelStripOrASquareAtThePointer)
{
    const QRect topPanel(0, 28, 1600, 972);
    // On a panel that keeps its strip: the strip across the pointer.
    const QRect strip = MenuPlacement::iconAround(QPoint(1580, 10), screen, topPanel);
    EXPECT_EQ(strip.top(), 0);
    EXPECT_EQ(strip.bottom(), 27);
    EXPECT_TRUE(strip.contains(QPoint(1580, 10)));
    // The strip serves as the icon here: the menu starts at 28, right under it, and is held at the
    // screen's right edge.
    const QRect menu(MenuPlacement::besideIcon(strip, menuSize, screen, topPanel), menuSize);
    EXPECT_EQ(menu.top(), 28);
    EXPECT_EQ(menu.right(), 1599);

    // A panel over the screen: a square around the pointer, and the menu clears it.
    const QPoint pointer(1580, 12);
    const QRect square = MenuPlacement::iconAround(pointer, screen, screen);
    EXPECT_TRUE(square.contains(pointer));
    EXPECT_TRUE(screen.contains(square)) << "kept on the screen";
    // The 32-pixel square centred on the pointer covers y from -4 to 27, so part of it is off the
    // screen. The square returned above must be on the screen, and the menu must still clear this
    // one.
    const QRect aroundIcon(pointer - QPoint(16, 16), QSize(32, 32));
    const QRect below(MenuPlacement::besideIcon(square, menuSize, screen, screen), menuSize);
    EXPECT_FALSE(below.intersects(aroundIcon));
    EXPECT_FALSE(below.contains(pointer));
}

struct SubmenuCase
{
    std::string name;
    QRect parent;
    bool parentOpenedLeft;
    // The menus above the parent, without the parent itself, which is passed separately.
    QList<QRect> ancestors;
    bool opensLeft;
};

void PrintTo(const SubmenuCase& c, std::ostream* out)
{
    *out << c.name;
}

class SubmenuBesideItsParent : public ::testing::TestWithParam<SubmenuCase>
{
};

TEST_P(SubmenuBesideItsParent, NeverOverTheMenusItComesFrom)
{
    const SubmenuCase& c = GetParam();
    const QSize size(250, 300);
    // The item lies 40 below the parent's top. In each case the 300 pixels of height fit below
    // that, so the submenu's top must equal the item's.
    const MenuPlacement::SubmenuPlace place =
        MenuPlacement::submenu(c.parent, c.parent.top() + 40, size, screen, c.parentOpenedLeft, c.ancestors);
    const QRect shown(place.topLeft, size);
    EXPECT_EQ(place.opensLeft, c.opensLeft);
    EXPECT_FALSE(shown.intersects(c.parent));
    for (const QRect& up : c.ancestors)
        EXPECT_FALSE(shown.intersects(up));
    EXPECT_TRUE(screen.contains(shown));
    EXPECT_EQ(shown.top(), c.parent.top() + 40);
}

// Three levels at the right edge: root, second level to its left, third further left.
const QRect rootAtRightEdge(1300, 30, 300, 500);
// Covers x from 1050 to 1299 and so touches the root menu, which starts at 1300.
const QRect secondLevelLeft(1050, 100, 250, 300);

// With a width of 250, a submenu of the root at the right edge would start at 1600, off the
// screen, so it goes left. To the right of the second level lies the root, so the third level goes
// left even when its parent opened right. "NoRoomOnTheLeft" has 10 pixels there and opens right
// against its preference.
INSTANTIATE_TEST_SUITE_P(
    MenuPlacementTest, SubmenuBesideItsParent,
    ::testing::Values(
        SubmenuCase{"RoomOnTheRight", QRect(100, 30, 300, 500), false, {}, false},
        SubmenuCase{"SecondLevelAtTheRightEdge", rootAtRightEdge, false, {}, true},
        SubmenuCase{"ThirdLevelGoesOnLeft", secondLevelLeft, true, {rootAtRightEdge}, true},
        SubmenuCase{"ThirdLevelEvenWhenTheParentOpenedRight", secondLevelLeft, false, {rootAtRightEdge}, true},
        SubmenuCase{"NoRoomOnTheLeft", QRect(10, 30, 250, 300), true, {}, false}),
    [](const ::testing::TestParamInfo<SubmenuCase>& info) { return info.param.name; });

TEST(MenuPlacementTest, ASubmenuTallerThanTheRoomBelowMovesUp)
{
    const MenuPlacement::SubmenuPlace place =
        MenuPlacement::submenu(QRect(100, 600, 300, 390), 950, QSize(250, 300), screen, false);
    // From 950, a height of 300 would end at 1250, so the top moves up to 1000 - 300 = 700. The x
    // is the parent's 100 + 300.
    EXPECT_EQ(place.topLeft, QPoint(400, 700));
}

// Whether a submenu's width decides its side is told without trying every width: the answer
// is the one every width in the range gives, or none when they differ.
TEST(MenuPlacementTest, TheSideForARangeOfWidthsIsTheSideOfEachOfThem)
{
    struct Layout
    {
        const char* name;
        QRect parent;
        bool preferLeft;
        QList<QRect> ancestors;
    };
    // In the last layout the ancestor takes up y from 700 to 799 and the submenu 60 to 259, so
    // they share no row, although they may share columns.
    const Layout layouts[] = {
        {"left edge", QRect(0, 30, 220, 300), false, {}},
        {"right edge", QRect(1380, 30, 220, 300), false, {}},
        {"middle", QRect(700, 30, 220, 300), false, {}},
        {"middle, preferring the left", QRect(700, 30, 220, 300), true, {}},
        {"a second level left of the first", QRect(1000, 100, 250, 300), true, {QRect(1250, 30, 350, 500)}},
        {"a third level right of the first",
         QRect(560, 60, 200, 300),
         false,
         {QRect(200, 30, 300, 400), QRect(500, 50, 60, 300)}},
        {"an ancestor far below", QRect(700, 30, 220, 100), true, {QRect(400, 700, 300, 100)}},
    };
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        for (const auto& [narrowest, widest] :
             {std::pair(200, 220), std::pair(200, 640), std::pair(300, 310), std::pair(250, 250)}) {
            SCOPED_TRACE(narrowest);
            SCOPED_TRACE(widest);
            // The side given by the width before. It is empty just for the first width, which
            // therefore cannot count as a change.
            std::optional<bool> each;
            bool mixed = false;
            for (int width = narrowest; width <= widest; ++width) {
                const bool left = MenuPlacement::submenu(layout.parent, 60, QSize(width, 200), screen,
                                                         layout.preferLeft, layout.ancestors)
                                      .opensLeft;
                // Stays true after the first change of side, even if later widths agree again.
                mixed = mixed || (each && *each != left);
                each = left;
            }
            const std::optional<bool> side = MenuPlacement::submenuSideForWidths(
                layout.parent, 60, 200, narrowest, widest, screen, layout.preferLeft, layout.ancestors);
            // The ranges include both ends, so at least one width was tried and each holds a
            // value. For 250 to 250 the answer is simply the side of that one width.
            EXPECT_EQ(side, mixed ? std::nullopt : each);
        }
    }
}

} // namespace
} // namespace marbletray
