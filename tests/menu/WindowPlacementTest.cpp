/*
 * Tables for the pure geometry of window placement: which screen holds a point, where a fixed
 * panel or a note window goes, and how much of a screen the tray icon leaves free. The functions
 * take plain rectangles and points, so no real screen is needed. The last test chains two of them,
 * as the area left by clearOf is the one aroundPointer places a window in.
 */
#include "menu/WindowPlacement.h"

#include <gtest/gtest.h>

namespace marbletray {
namespace {

TEST(WindowPlacementTest, ScreenUnderThePoint)
{
    // A screen of width 1920 starting at 0 covers the columns 0 to 1919, so column 1920 belongs to
    // its neighbour. The same holds for rows.
    const QList<QRect> sideBySide{{0, 0, 1920, 1080}, {1920, 0, 1920, 1080}};
    const QList<QRect> stacked{{0, 0, 1920, 1080}, {0, 1080, 1920, 1080}};
    struct Case
    {
        const char* what;
        QList<QRect> frames;
        QPoint point;
        // An index into frames, or -1 for none. It only decides when the point is on no screen, so
        // several cases set it to the other screen to show that it is ignored.
        qsizetype primary;
        std::optional<qsizetype> expected;
    };
    const Case cases[] = {
        {"x = 1920 is the right-hand screen's", sideBySide, {1920, 500}, 0, 1},
        {"the last column of the left screen", sideBySide, {1919, 500}, 1, 0},
        {"a top edge is inside", stacked, {100, 1080}, 0, 1},
        {"the top of the first screen", stacked, {100, 0}, 1, 0},
        {"a bottom edge is outside", {{0, 0, 1920, 1080}}, {100, 1080}, 0, 0},
        {"off every screen: the primary", sideBySide, {5000, -40}, 1, 1},
        {"no primary: the first", sideBySide, {-1, 0}, -1, 0},
        {"no screens at all", {}, {0, 0}, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WindowPlacement::screenIndexAt(c.frames, c.point, c.primary), c.expected) << c.what;
    }
}

TEST(WindowPlacementTest, FixedPanelsAreCentredAndKeptInsideFromTheTopLeft)
{
    struct Case
    {
        const char* what;
        QRect area;
        QSize size;
        QPoint expected;
    };
    // Half of the free space goes before the panel: (1920 - 300) / 2 = 810. On the second screen y
    // is 25 + 855 / 2, rounded down to 452. A panel larger than the area would start before it, so
    // that side is set to the area's own edge.
    const Case cases[] = {
        {"centred", {0, 0, 1920, 1080}, {300, 200}, {810, 440}},
        {"on a second screen below a panel bar", {1920, 25, 1920, 1055}, {300, 200}, {2730, 452}},
        {"taller than the area", {0, 0, 800, 600}, {300, 700}, {250, 0}},
        {"larger both ways", {100, 50, 800, 600}, {1000, 700}, {100, 50}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WindowPlacement::centredIn(c.area, c.size), c.expected) << c.what;
    }
}

TEST(WindowPlacementTest, NoteWindowsGoAroundThePointerWithTheirHeaderVisible)
{
    const QRect laptop(0, 0, 1440, 875);
    const QSize note(420, 380);
    struct Case
    {
        const char* what;
        QRect area;
        QSize size;
        QPoint pointer;
        QPoint expected;
    };
    // The window is centred on the pointer, then kept 4 pixels inside the area. For pointer x =
    // 720 that is 720 - 210 = 510; for 1430 the centred 1220 is cut to 1440 - 420 - 4 = 1016. When
    // the window does not fit, the left and top limits win, which keeps the header reachable.
    const Case cases[] = {
        {"near the left edge", laptop, note, {100, 375}, {4, 185}},
        {"in the middle", laptop, note, {720, 437}, {510, 247}},
        {"top right corner, 4 inside", laptop, note, {1430, 10}, {1016, 4}},
        {"top right below a panel bar", {0, 25, 1440, 850}, note, {1430, 30}, {1016, 29}},
        {"bottom right corner", laptop, note, {1439, 874}, {1016, 491}},
        {"a screen smaller than the window", {0, 0, 400, 300}, note, {390, 290}, {4, 4}},
        {"a screen narrower than the window", {200, 0, 300, 875}, note, {350, 800}, {204, 491}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WindowPlacement::aroundPointer(c.area, c.size, c.pointer), c.expected) << c.what;
    }
}

TEST(WindowPlacementTest, TheTrayIconsBandIsLeftOutOfTheArea)
{
    // A panel that reserves no room: the available area is the whole screen.
    const QRect screen(0, 0, 1600, 1000);
    struct Case
    {
        const char* what;
        QRect area;
        QRect icon;
        QRect expected;
    };
    // The icon's nearest screen edge decides which side is cut, with 4 pixels added beyond the
    // icon. At the top, 2 + 22 + 4 = 28 rows go. An area that already starts at row 30 is left
    // alone, while one starting at row 20 is cut to 28.
    const Case cases[] = {
        {"an icon at the top right", screen, {1560, 2, 22, 22}, {0, 28, 1600, 972}},
        {"an icon at the bottom", screen, {800, 976, 22, 22}, {0, 0, 1600, 972}},
        {"an icon on a left-hand panel", screen, {3, 400, 22, 22}, {29, 0, 1571, 1000}},
        {"an icon on a right-hand panel", screen, {1575, 600, 22, 22}, {0, 0, 1571, 1000}},
        {"a panel that reserved its room", {0, 30, 1600, 970}, {1560, 4, 22, 22}, {0, 30, 1600, 970}},
        {"a reserved band thinner than the icon", {0, 20, 1600, 980}, {1560, 2, 22, 22}, {0, 28, 1600, 972}},
        {"no icon geometry (a D-Bus tray)", screen, {}, screen},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WindowPlacement::clearOf(c.area, screen, c.icon), c.expected) << c.what;
    }
    // A note window opened at the icon: its top stays below the icon's band.
    const QRect area = WindowPlacement::clearOf(screen, screen, {1560, 2, 22, 22});
    // The area starts at y = 28, so the window's top is 28 + 4 = 32. Its left side is limited to
    // 1600 - 420 - 4 = 1176.
    EXPECT_EQ(WindowPlacement::aroundPointer(area, {420, 380}, {1570, 12}), QPoint(1176, 32));
}

} // namespace
} // namespace marbletray
