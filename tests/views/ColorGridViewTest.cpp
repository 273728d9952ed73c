/*
 * Checks the colour swatch grid, the icon grid and the popover button that opens an icon grid,
 * using their geometry, rendered pixels and simulated mouse clicks. Clicks travel through
 * callbacks into a local `picked` list, so the tests see exactly which keys or symbols were
 * reported and in what order. Swatch and cell rectangles asked from the grids aim those clicks,
 * which is why each grid whose layout is measured is first resized to its size hint. The popover
 * test also counts how often the content factory runs.
 */
#include "views/ColorGridView.h"

#include "views/IconGridView.h"
#include "views/IconPopoverButton.h"

#include "model/LinkItem.h"
#include "model/LinkItemTables.h"
#include "platform/Strings.h"
#include "support/Waits.h"

#include <QFrame>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace marbletray {
namespace {

// Whether the selection ring (full-opacity ink, 3 points outside the swatch) shows at `key`.
bool ringed(ColorGridView& grid, const QString& key)
{
    const QImage image = grid.grab().toImage();
    const QRect swatch = grid.swatchRect(key);
    const qreal ratio = image.devicePixelRatio();
    // QRect::right() is the last column inside the swatch, so +4 lands on the fourth column
    // outside it, at mid height.
    const QPoint probe(swatch.right() + 4, swatch.center().y());
    // The grabbed image is in device pixels: at a ratio of 2, logical x 10 is read at pixel 20.
    const QColor c = image.pixelColor(QPoint(qRound(probe.x() * ratio), qRound(probe.y() * ratio)));
    const QColor ink = grid.palette().color(QPalette::WindowText);
    return std::abs(c.red() - ink.red()) < 60 && std::abs(c.green() - ink.green()) < 60 &&
           std::abs(c.blue() - ink.blue()) < 60;
}

TEST(ColorGridViewTest, RingsExactlyTheSwatchOfTheKey)
{
    std::vector<QString> picked;
    ColorGridView grid(QStringLiteral("pink"), [&](const QString& key) { picked.push_back(key); });
    grid.resize(grid.sizeHint());
    // The numbers fit a wider row of nine 22-point swatches with gaps of 6 (9 * 22 + 8 * 6 = 246)
    // and two rows (2 * 22 + 6 = 50).
    EXPECT_EQ(grid.sizeHint(), QSize(246 + 2 * ColorGridView::margin, 50 + 2 * ColorGridView::margin));
    EXPECT_EQ(grid.selectedPosition(), std::make_pair(0, 7));
    EXPECT_TRUE(ringed(grid, QStringLiteral("pink")));
    EXPECT_FALSE(ringed(grid, QStringLiteral("red")));

    // Keys match by exact case, and an empty or unknown key clears the selection instead of
    // keeping the old ring on pink.
    for (const QString& key : {QStringLiteral("Pink"), QString(), QStringLiteral("nonsense")}) {
        grid.setSelectedKey(key);
        EXPECT_FALSE(grid.selectedPosition()) << key.toStdString();
        EXPECT_FALSE(ringed(grid, QStringLiteral("pink")));
    }
    grid.setSelectedKey(QStringLiteral("white"));
    EXPECT_EQ(grid.selectedPosition(), std::make_pair(1, 7));

    // Rows are centred: the second row starts half a swatch further in.
    EXPECT_EQ(grid.swatchRect(QStringLiteral("pureRed")).left() -
                  grid.swatchRect(QStringLiteral("red")).left(),
              (ColorGridView::swatchSize + ColorGridView::spacing) / 2);

    // A click reports the key, also the selected one, and moves nothing by itself.
    QTest::mouseClick(&grid, Qt::LeftButton, Qt::NoModifier,
                      grid.swatchRect(QStringLiteral("pureMagenta")).center());
    QTest::mouseClick(&grid, Qt::LeftButton, Qt::NoModifier,
                      grid.swatchRect(QStringLiteral("white")).center());
    EXPECT_EQ(picked, std::vector<QString>({QStringLiteral("pureMagenta"), QStringLiteral("white")}));
    // Only setSelectedKey moves the selection, so the earlier click on pureMagenta left white
    // selected.
    EXPECT_EQ(grid.selectedKey(), QStringLiteral("white"));
    EXPECT_EQ(grid.keyAt(grid.swatchRect(QStringLiteral("gray")).center()), QStringLiteral("gray"));
    EXPECT_FALSE(grid.keyAt(QPoint(0, 0)));
}

TEST(IconGridViewTest, RowsOfEightCentredUnderEachOther)
{
    using Row = IconGridView::Row;
    struct Case
    {
        int count;
        std::vector<Row> rows;
        QSize size;
    };
    // A row is {first index, length}. With cells of 30 and gaps of 6, five icons are 5 * 30 + 4 *
    // 6 = 174 wide and ten rows are 10 * 30 + 9 * 6 = 354 high; no icons give 0 by 0.
    const Case cases[] = {
        {0, {}, {0, 0}},          {5, {{0, 5}}, {174, 30}},
        {8, {{0, 8}}, {282, 30}}, {9, {{0, 8}, {8, 1}}, {282, 66}},
        {80, {}, {282, 354}},
    };
    for (const Case& c : cases) {
        const std::vector<Row> rows = IconGridView::rows(c.count);
        // For 80 icons only the row count and the last row are compared, so the table leaves its
        // rows empty.
        if (c.count == 80) {
            ASSERT_EQ(rows.size(), 10u);
            EXPECT_EQ(rows.back(), (Row{72, 8}));
        } else {
            EXPECT_EQ(rows, c.rows) << c.count;
        }
        EXPECT_EQ(IconGridView::gridSize(c.count), c.size) << c.count;
    }
    std::vector<IconEntry> nine(LinkItem::groupIcons().begin(), LinkItem::groupIcons().begin() + 9);
    IconGridView grid(nine, QStringLiteral("folder.fill"), {});
    grid.resize(grid.sizeHint());
    // The lone ninth cell sits in the middle under the first row.
    EXPECT_EQ(grid.cellRect(8).center().x(),
              (grid.cellRect(3).center().x() + grid.cellRect(4).center().x() + 1) / 2);
}

TEST(IconGridViewTest, PopoverOpensBelowAndStaysOpenAfterAPick)
{
    QWidget window;
    std::vector<QString> picked;
    // Counts factory calls, which tells a popover that stayed open from one that was rebuilt.
    int built = 0;
    auto* label = new QLabel(QStringLiteral("icon"));
    auto* button = new IconPopoverButton(
        label,
        [&]() -> QWidget* {
            ++built;
            return new IconGridView(LinkItem::groupIcons(), QStringLiteral("folder.fill"),
                                    [&](const QString& symbol) { picked.push_back(symbol); });
        },
        &window);
    window.resize(400, 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, marbletray::test::waitMs));
    EXPECT_EQ(button->toolTip(), Strings::text(QStringLiteral("edit.icon")));

    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(button->isPopoverShown());
    QFrame* popover = button->popover();
    // Compared in screen coordinates, because the button's own position is relative to its window.
    EXPECT_GE(popover->geometry().top(), button->mapToGlobal(QPoint(0, button->height())).y());
    auto* grid = popover->findChild<IconGridView*>();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->geometry().topLeft() - popover->contentsRect().topLeft(),
              QPoint(IconPopoverButton::contentPadding, IconPopoverButton::contentPadding));

    QTest::mouseClick(grid, Qt::LeftButton, Qt::NoModifier, grid->cellRect(1).center());
    EXPECT_EQ(picked, std::vector<QString>({LinkItem::groupIcons()[1].symbol}));
    EXPECT_TRUE(button->isPopoverShown());

    // A second click on the button neither closes nor rebuilds it.
    button->click();
    EXPECT_TRUE(button->isPopoverShown());
    EXPECT_EQ(built, 1);

    // A click outside closes it; the next click opens it again.
    QTest::mouseClick(popover, Qt::LeftButton, Qt::NoModifier, QPoint(-10, -10));
    // Lets the event loop run once, so that closing work still in the queue is done before the
    // check.
    QTest::qWait(0);
    EXPECT_FALSE(button->isPopoverShown());
    button->click();
    EXPECT_TRUE(button->isPopoverShown());
    // Each opening asks the factory for new content; nothing is kept from the closed popover.
    EXPECT_EQ(built, 2);
}

} // namespace
} // namespace marbletray
