/*
 * Pins down how a window is made to fit the usable part of a screen. The tests after the first
 * build a small window and pass it to the fitting call together with a screen area. They compare
 * the result with the room left once the window frame is taken off. Content that fits stays where
 * it is while the window shrinks; content that is too tall ends up inside a scroll area.
 */
#include "platform/look/WindowFit.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace marbletray {
namespace {

/// A window whose one content asks for `minimum` at least.
std::unique_ptr<QWidget> windowWith(const QSize& minimum, Qt::WindowFlags flags = Qt::Window)
{
    auto window = std::make_unique<QWidget>(nullptr, flags);
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    auto* content = new QLabel(QStringLiteral("content"));
    content->setObjectName(QStringLiteral("contentLabel"));
    content->setMinimumSize(minimum);
    layout->addWidget(content);
    return window;
}

TEST(WindowFitTest, RoomIsTheAreaLessTheFrame)
{
    // The side margins take 4 + 4 from 800 and the top and bottom take 30 + 4 from 470, which
    // leaves 792 × 436. On the next line the margins exceed the 5 × 5 area, and the result stops
    // at 1 × 1 instead of going negative.
    EXPECT_EQ(WindowFit::room(QRect(0, 30, 800, 470), QMargins(4, 30, 4, 4)), QSize(792, 436));
    EXPECT_EQ(WindowFit::room(QRect(0, 0, 5, 5), QMargins(4, 30, 4, 4)), QSize(1, 1));
    EXPECT_EQ(WindowFit::frameOf(*windowWith({10, 10}, Qt::Window | Qt::FramelessWindowHint)), QMargins());
    const QMargins titled = WindowFit::frameOf(*windowWith({10, 10}));
    EXPECT_GE(titled.top(), 24);
}

TEST(WindowFitTest, AWindowThatFitsKeepsItsContentAndShrinksToTheRoom)
{
    const auto window = windowWith({300, 200});
    window->setMinimumSize(700, 500);
    window->resize(800, 600);
    // A 1600 × 1000 screen at scale 2, less a panel: 800 × 470 logical pixels.
    const QRect area(0, 30, 800, 470);
    const QSize room = WindowFit::room(area, WindowFit::frameOf(*window));
    WindowFit::fit(*window, area);
    EXPECT_FALSE(window->findChild<QScrollArea*>());
    EXPECT_LE(window->width(), room.width());
    EXPECT_LE(window->height(), room.height());
    // The minimum of 700 × 500 loses only height: 700 fits the room's width, but 500 is more than
    // the 470 of the whole area.
    EXPECT_EQ(window->minimumSize(), QSize(700, room.height()));
    EXPECT_LE(window->minimumSizeHint().height(), room.height());
}

TEST(WindowFitTest, ContentTooLongForTheScreenScrolls)
{
    const auto window = windowWith({400, 900});
    window->adjustSize();
    const QRect area(0, 0, 800, 470);
    WindowFit::fit(*window, area);
    auto* scroll = window->findChild<QScrollArea*>(QStringLiteral("windowScrollArea"));
    ASSERT_TRUE(scroll);
    EXPECT_EQ(scroll->widget()->objectName(), QStringLiteral("contentLabel"));
    const QSize room = WindowFit::room(area, WindowFit::frameOf(*window));
    EXPECT_LE(window->height(), room.height());
    EXPECT_LE(window->minimumSizeHint().height(), room.height());
    // Fitting again changes nothing more.
    WindowFit::fit(*window, area);
    EXPECT_EQ(window->findChildren<QScrollArea*>().size(), 1);
}

TEST(WindowFitTest, AFixedPanelTooTallForTheScreenScrolls)
{
    const auto window = windowWith({300, 700}, Qt::Tool | Qt::FramelessWindowHint);
    // This constraint ties the window to its layout's size hint, so a plain resize could not make
    // it shorter than its 700 pixel content.
    window->layout()->setSizeConstraint(QLayout::SetFixedSize);
    window->adjustSize();
    ASSERT_EQ(window->height(), 700);
    WindowFit::fit(*window, QRect(0, 0, 640, 400));
    ASSERT_TRUE(window->findChild<QScrollArea*>());
    EXPECT_LE(window->height(), 400);
    EXPECT_LE(window->width(), 640);
    EXPECT_GE(window->width(), 300) << "as wide as its content, with room for a scroll bar";
}

} // namespace
} // namespace marbletray
