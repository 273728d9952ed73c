#include "menu/WindowPlacement.h"

#include <gtest/gtest.h>

namespace marbletray {
namespace {

TEST(WindowPlacementTest, ScreenUnderThePoint)
{
    const QList<QRect> sideBySide{{0, 0, 1920, 1080}, {1920, 0, 1920, 1080}};
    const QList<QRect> stacked{{0, 0, 1920, 1080}, {0, 1080, 1920, 1080}};
    struct Case
    {
        const char* what;
        QList<QRect> frames;
        QPoint point;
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

} // namespace
} // namespace marbletray
