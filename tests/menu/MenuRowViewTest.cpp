/*
 * Checks how a menu row is drawn, measured and clicked. Most tests paint a row into an image and
 * read single pixels: on a transparent image, alpha tells where something was drawn, while the
 * lead's test paints on white and compares darkness. The later tests grab the widget itself and
 * place rows in a real, open QMenu, where the menu's active item decides the highlight and clicks
 * go through the menu's window. Positions are written out as numbers, so a change in the row's
 * layout has to be followed here.
 */
#include "menu/MenuRowView.h"

#include "platform/look/Symbols.h"
#include "support/Waits.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QMenu>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QWidgetAction>

#include <gtest/gtest.h>

#include <memory>

using namespace marbletray;

namespace {

using marbletray::test::waitMs;
constexpr int rowWidth = 240;
const QColor iconColor(0, 255, 0);

QIcon solidIcon(const QColor& color)
{
    // As large as the icon is drawn, so no scaling softens its edges and it can be compared to the
    // exact colour.
    QPixmap pixmap(16, 16);
    pixmap.fill(color);
    return QIcon(pixmap);
}

// An empty title and no tint leave just the icon, so that a test can look at one part of the row
// undisturbed.
std::unique_ptr<MenuRowView> makeRow(const QString& title, std::optional<QColor> tint, bool italic = false,
                                     bool chevron = false, bool interactive = true)
{
    return std::make_unique<MenuRowView>(title, solidIcon(iconColor), tint, italic, chevron, interactive);
}

QImage render(const MenuRowView& row, bool highlighted, int width = rowWidth)
{
    QImage image(width, MenuRowView::rowHeight, QImage::Format_ARGB32);
    // The row's own painting starts from nothing, so a pixel with alpha above 0 was painted by it.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    row.paintRow(painter, image.rect(), highlighted);
    // The painter has to let go of the image before it is returned.
    painter.end();
    return image;
}

// Compares the colour channels and ignores alpha, which the tests check separately. The tolerance
// allows for rounding when colours are blended.
bool sameColor(const QColor& a, const QColor& b, int tolerance = 3)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// True as soon as one pixel is not fully clear. The area must lie inside the image; its right and
// bottom edges are inclusive, hence the <=.
bool anyInk(const QImage& image, const QRect& area)
{
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (image.pixelColor(x, y).alpha() > 0)
                return true;
        }
    }
    return false;
}

// Names the Active group, because a widget in a window without focus would otherwise give its
// inactive colours.
QColor selectionColor(const QWidget& widget)
{
    return widget.palette().color(QPalette::Active, QPalette::Highlight);
}

struct BackgroundCase
{
    const char* name;
    bool tinted;
    bool highlighted;
};

class MenuRowViewBackgroundTest : public ::testing::TestWithParam<BackgroundCase>
{};

TEST_P(MenuRowViewBackgroundTest, FillsTheInsetRoundedRectangle)
{
    const BackgroundCase& c = GetParam();
    const QColor tint(220, 40, 30);
    const auto row = makeRow(QString(), c.tinted ? std::optional<QColor>(tint) : std::nullopt);
    const QImage image = render(*row, c.highlighted);
    // Inside the background's left edge at x = 4 and before the icon at x = 17, so this pixel
    // shows the background alone.
    const QColor inside = image.pixelColor(8, 12);
    // Asked before the tint: a row that is both highlighted and tinted must show the plain
    // selection colour.
    if (c.highlighted) {
        EXPECT_EQ(inside.alpha(), 255);
        EXPECT_TRUE(sameColor(inside, selectionColor(*row)));
    } else if (c.tinted) {
        // One step of 8-bit alpha is about 0.004, so 0.01 allows for rounding and little else.
        EXPECT_NEAR(inside.alphaF(), MenuRowView::tintAlpha, 0.01);
        // A wider tolerance than usual, since the colour read back from a partly transparent pixel
        // is rounded more coarsely.
        EXPECT_TRUE(sameColor(inside, tint, 8));
    } else {
        EXPECT_EQ(inside.alpha(), 0);
        EXPECT_FALSE(anyInk(image, QRect(0, 0, 17, 24)));
    }
    // The inset (4 across, 1 down) and the rounded corners stay clear.
    EXPECT_EQ(image.pixelColor(2, 12).alpha(), 0);
    // In a row 240 wide the right inset is x = 236 to 239, so 237 must be clear.
    EXPECT_EQ(image.pixelColor(rowWidth - 3, 12).alpha(), 0);
    EXPECT_EQ(image.pixelColor(100, 0).alpha(), 0);
    EXPECT_EQ(image.pixelColor(100, 23).alpha(), 0);
    // The corner pixel of the inset rectangle itself, which the rounding cuts off.
    EXPECT_EQ(image.pixelColor(4, 1).alpha(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, MenuRowViewBackgroundTest,
                         ::testing::Values(BackgroundCase{"plain", false, false},
                                           BackgroundCase{"tinted", true, false},
                                           BackgroundCase{"highlighted", false, true},
                                           BackgroundCase{"tintedHighlighted", true, true}),
                         [](const ::testing::TestParamInfo<BackgroundCase>& info) {
                             return info.param.name;
                         });

TEST(MenuRowViewTest, IconFillsSixteenPixelsFromX17CentredInTheRow)
{
    const auto row = makeRow(QString(), std::nullopt);
    const QImage image = render(*row, false);
    for (int y = 0; y < MenuRowView::rowHeight; ++y) {
        // Stops before x = 39, where the title would begin.
        for (int x = 0; x < 39; ++x) {
            // 16 pixels from x = 17 end at 32. Centred in a height of 24 they leave 4 above and
            // below, so y runs from 4 to 19.
            const bool inIcon = x >= 17 && x <= 32 && y >= 4 && y <= 19;
            const QColor pixel = image.pixelColor(x, y);
            // Compares in both directions: a missing icon pixel fails, and so does a green one
            // outside the square.
            ASSERT_EQ(pixel.alpha() == 255 && sameColor(pixel, iconColor, 0), inIcon) << x << "," << y;
        }
    }
}

TEST(MenuRowViewTest, ChevronOnlyWhenAsked)
{
    // Stops here with a clear message if the symbol is not there, instead of reporting missing ink
    // further down.
    ASSERT_TRUE(Symbols::contains(QStringLiteral("chevron.right")));
    // x = 219 to 229 and y = 6 to 16.
    const QRect chevronArea(rowWidth - 21, 6, 11, 11);
    for (const bool chevron : {false, true}) {
        SCOPED_TRACE(chevron);
        const auto row = makeRow(QString(), std::nullopt, false, chevron);
        const QImage image = render(*row, false);
        EXPECT_EQ(anyInk(image, chevronArea), chevron);
        // Nothing else between the icon and the right edge.
        EXPECT_FALSE(anyInk(image, QRect(34, 0, rowWidth - 21 - 34, 24)));
        // x = 231 to 239, the margin to the right of the chevron.
        EXPECT_FALSE(anyInk(image, QRect(rowWidth - 9, 0, 9, 24)));
    }
}

TEST(MenuRowViewTest, HighlightedRowDrawsTitleAndChevronWhite)
{
    const auto row = makeRow(QStringLiteral("Hello"), QColor(Qt::blue), false, true);
    const QImage plain = render(*row, false);
    const QImage highlighted = render(*row, true);
    // Finds the pixel closest to opaque white. The smallest channel counts, scaled by alpha:
    // opaque white gives 255, white at half alpha about 128, and pure blue 0 however bright it is.
    // A coloured background therefore does not pass for white text.
    auto whitest = [](const QImage& image, const QRect& area) {
        int best = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                best = std::max(best, std::min({c.red(), c.green(), c.blue()}) * c.alpha() / 255);
            }
        }
        return best;
    };
    const QRect titleArea(39, 2, 60, 20);
    const QRect chevronArea(rowWidth - 21, 6, 11, 11);
    EXPECT_GE(whitest(highlighted, titleArea), 240);
    // A lower limit than for the title leaves room for the antialiased edges of a small shape.
    EXPECT_GE(whitest(highlighted, chevronArea), 200);
    // The same title without the highlight must stay clearly below white, so the change is due to
    // the highlight and not to the row's normal text colour.
    EXPECT_LT(whitest(plain, titleArea), 200);
}

TEST(MenuRowViewTest, TitleStartsAtX39OnOneLineAndNotesAreItalic)
{
    const auto upright = makeRow(QStringLiteral("Title"), std::nullopt, false);
    const auto italic = makeRow(QStringLiteral("Title"), std::nullopt, true);
    EXPECT_FALSE(upright->titleFont().italic());
    EXPECT_TRUE(italic->titleFont().italic());
    const QImage a = render(*upright, false);
    const QImage b = render(*italic, false);
    // Antialiasing may lay a faint edge on the pixel before x = 39, nothing further left.
    EXPECT_FALSE(anyInk(a, QRect(34, 0, 4, 24)));
    EXPECT_TRUE(anyInk(a, QRect(39, 0, 10, 24)));
    // The font's flag alone would not show that the title is painted with it; the two images must
    // differ as well.
    EXPECT_NE(a, b);
}

TEST(MenuRowViewTest, ALeadIsDrawnLargerThanTheSecondaryRestOfTheTitle)
{
    // A calendar event: "09:30 " in the label colour, medium; "Standup" smaller and secondary.
    const QFont font = QApplication::font("QMenu");
    const QPalette palette = QApplication::palette();
    // Uses the static paintLook(), which needs no widget. The image is filled with white because
    // the grey values below ignore alpha, and a transparent pixel would count as black.
    auto paint = [&](const QString& lead) {
        MenuRowView::Look look;
        look.title = QStringLiteral("09:30 Standup");
        look.lead = lead;
        QImage image(rowWidth, MenuRowView::rowHeight, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        MenuRowView::paintLook(painter, image.rect(), look, palette, font, false);
        return image;
    };
    const QImage one = paint(QString());
    const QImage two = paint(QStringLiteral("09:30 "));
    EXPECT_NE(one, two);
    // The darkest ink of the title's rest is lighter than that of the lead.
    auto darkest = [](const QImage& image, const QRect& area) {
        // Starts at white, so an area without ink gives 255 and each darker pixel lowers the
        // result.
        int best = 255;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                best = std::min(best, qGray(image.pixel(x, y)));
            }
        }
        return best;
    };
    // Where the lead ends and the rest begins, measured with the font that is passed to the
    // painting.
    const int leadEnd = 39 + QFontMetrics(font).horizontalAdvance(QStringLiteral("09:30 "));
    // Ends 4 pixels before that boundary, so that ink of the rest's first letter is not taken for
    // the lead's.
    const QRect leadArea(39, 0, leadEnd - 39 - 4, MenuRowView::rowHeight);
    const QRect restArea(leadEnd, 0, 40, MenuRowView::rowHeight);
    // Lower grey is darker: the lead must be more than 40 of 255 steps darker than the rest.
    // Without a lead both areas have to lie within 40 of each other.
    EXPECT_LT(darkest(two, leadArea), darkest(two, restArea) - 40);
    EXPECT_LT(std::abs(darkest(one, leadArea) - darkest(one, restArea)), 40) << "one style without a lead";
}

TEST(MenuRowViewTest, LongTitleIsNeitherElidedNorWrapped)
{
    const QString title = QStringLiteral("A very long title that goes well past the default width of a row");
    const auto row = makeRow(title, std::nullopt);
    const int advance = QFontMetrics(row->titleFont()).horizontalAdvance(title);
    // Makes sure the title really is too long for the default width; with a shorter one the checks
    // below would prove nothing.
    ASSERT_GT(39 + advance, MenuRowView::defaultWidth);
    EXPECT_GE(row->sizeHint().width(), 39 + advance);
    EXPECT_EQ(row->sizeHint().height(), MenuRowView::rowHeight);

    const QImage wide = render(*row, false, row->sizeHint().width());
    // The row has neither tint nor chevron. Both are placed from the right edge, so with them the
    // narrow image could not equal the left part of the wide one.
    const QImage narrow = render(*row, false, MenuRowView::defaultWidth);
    // The same glyphs in the same places: the narrow row is the wide one cut off.
    EXPECT_EQ(wide.copy(0, 0, MenuRowView::defaultWidth, MenuRowView::rowHeight), narrow);
    // Ink in the last 8 pixels of the title's width shows that its end is drawn and was not cut
    // off.
    EXPECT_TRUE(anyInk(wide, QRect(39 + advance - 8, 0, 8, 24)));
}

TEST(MenuRowViewTest, TitleWiderThan45EmsIsElidedInTheMiddle)
{
    const QString title =
        QStringLiteral("Start of it ") + QString(500, QLatin1Char('m')) + QStringLiteral(" the end");
    const auto row = makeRow(title, std::nullopt);
    const QFont font = row->titleFont();
    // The limit in pixels. QFontInfo gives the size of the font in use, whereas QFont::pixelSize()
    // is -1 for a font set in points.
    const qreal limit = MenuRowView::maxTitleEms * QFontInfo(font).pixelSize();
    const QString shown = MenuRowView::shownTitle(title, font);
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Start of it"))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("the end"))) << shown.toStdString();
    // The single ellipsis character, not three dots.
    EXPECT_TRUE(shown.contains(QChar(0x2026)));
    EXPECT_LE(QFontMetricsF(font).horizontalAdvance(shown), limit);
    // The row is as wide as the shortened title, not as the whole one.
    EXPECT_LE(row->sizeHint().width(), MenuRowView::titleX + int(limit) + 40);
    // Shortening concerns the drawing alone; the row still gives back its whole title.
    EXPECT_EQ(row->title(), title);
    // A title just under the limit stays whole.
    const QString fitting = title.left(20);
    EXPECT_EQ(MenuRowView::shownTitle(fitting, font), fitting);
}

// A one-letter title needs far less room, so the default width acts as the lower bound of the size
// hint.
TEST(MenuRowViewTest, DefaultsAndSizes)
{
    const auto row = makeRow(QStringLiteral("x"), std::nullopt);
    EXPECT_EQ(row->size(), QSize(MenuRowView::defaultWidth, MenuRowView::rowHeight));
    EXPECT_EQ(row->sizeHint(), QSize(MenuRowView::defaultWidth, MenuRowView::rowHeight));
    // Lets a layout make the row wider than its hint, so that it can fill a wide menu.
    EXPECT_EQ(row->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
}

TEST(MenuRowViewTest, WidgetPaintsTheTintOverItsBackground)
{
    const QColor tint(30, 60, 220);
    const auto row = makeRow(QString(), tint);
    row->resize(rowWidth, MenuRowView::rowHeight);
    // The grab includes the widget's own background, so the tint arrives already mixed with it.
    // Reading it by the row's coordinates assumes one device pixel per point.
    const QImage shot = row->grab().toImage();
    // x = 1 lies in the inset, where just the background shows. It serves as the base for the mix:
    // tint times alpha plus base times the remainder.
    const QColor base = shot.pixelColor(1, 12);
    const qreal a = MenuRowView::tintAlpha;
    const QColor expected(qRound(tint.red() * a + base.red() * (1 - a)),
                          qRound(tint.green() * a + base.green() * (1 - a)),
                          qRound(tint.blue() * a + base.blue() * (1 - a)));
    EXPECT_TRUE(sameColor(shot.pixelColor(8, 12), expected));
}

// The highlight comes from the menu around the row. Without one there is no enclosing action, and
// a click must not turn the highlight on.
TEST(MenuRowViewTest, OutsideAMenuItIsNeverHighlightedAndIgnoresClicks)
{
    auto row = makeRow(QStringLiteral("Alone"), QColor(Qt::red));
    row->resize(rowWidth, MenuRowView::rowHeight);
    EXPECT_EQ(row->enclosingAction(), nullptr);
    EXPECT_FALSE(row->isHighlighted());
    QTest::mouseClick(row.get(), Qt::LeftButton, {}, QPoint(50, 12));
    EXPECT_FALSE(row->isHighlighted());
}

// Opens a real menu with an ordinary action and two rows, one interactive and one not. The actions
// are children of the menu and own their row widgets, so the menu's end cleans up the rest.
class MenuRowViewInMenuTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        plain = menu.addAction(QStringLiteral("Plain"));
        interactive = addRow(QStringLiteral("Interactive"), true);
        inert = addRow(QStringLiteral("Inert"), false);
        // Returns at once, unlike exec(), so the test can go on and send events. The rows are
        // added before, so the menu is laid out with them.
        menu.popup(QPoint(20, 20));
        // A failed assertion in SetUp() keeps the test body from running, so no test clicks on a
        // menu that did not appear.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu, marbletray::test::waitMs));
    }

    QWidgetAction* addRow(const QString& title, bool isInteractive)
    {
        auto* action = new QWidgetAction(&menu);
        action->setText(title);
        action->setDefaultWidget(
            new MenuRowView(title, solidIcon(iconColor), QColor(Qt::red), false, false, isInteractive));
        menu.addAction(action);
        return action;
    }

    static MenuRowView* rowOf(QWidgetAction* action)
    {
        return qobject_cast<MenuRowView*>(action->defaultWidget());
    }

    // Sends the events to the menu's window and not to the row, so they take the route of a real
    // click. The window handle exists once the menu has been shown.
    void clickOn(QAction* action)
    {
        const QPoint at = menu.actionGeometry(action).center();
        // Moves the pointer there first, as a user would, so the menu can make the item active
        // before the button goes down.
        QTest::mouseMove(menu.windowHandle(), at);
        QTest::mouseClick(menu.windowHandle(), Qt::LeftButton, {}, at);
    }

    QMenu menu;
    QAction* plain = nullptr;
    QWidgetAction* interactive = nullptr;
    QWidgetAction* inert = nullptr;
};

TEST_F(MenuRowViewInMenuTest, FollowsTheMenusActiveItem)
{
    MenuRowView* row = rowOf(interactive);
    EXPECT_EQ(row->enclosingAction(), interactive);
    const QRect rect = menu.actionGeometry(interactive);
    // 8 pixels into the row, before the icon, so the probe meets background alone.
    const QPoint probe(rect.x() + 8, rect.center().y());

    menu.setActiveAction(interactive);
    EXPECT_TRUE(row->isHighlighted());
    EXPECT_TRUE(sameColor(menu.grab().toImage().pixelColor(probe), selectionColor(*row)));

    menu.setActiveAction(plain);
    EXPECT_FALSE(row->isHighlighted());
    // The row is tinted red, so without the highlight the probe shows the tint over the menu's
    // background.
    EXPECT_FALSE(sameColor(menu.grab().toImage().pixelColor(probe), selectionColor(*row)));
}

TEST_F(MenuRowViewInMenuTest, InteractiveRowPerformsItsActionAndClosesTheMenu)
{
    QSignalSpy triggered(interactive, &QAction::triggered);
    clickOn(interactive);
    // Waits, because the menu may close and trigger the action after the click has returned.
    EXPECT_TRUE(QTest::qWaitFor([&] { return triggered.count() == 1; }, waitMs));
    EXPECT_FALSE(menu.isVisible());
}

TEST_F(MenuRowViewInMenuTest, InertRowSwallowsClicks)
{
    QSignalSpy triggered(inert, &QAction::triggered);
    clickOn(inert);
    // That something does not happen cannot be waited for, so a late trigger gets 50 ms to show
    // itself before the count is checked.
    QTest::qWait(50);
    EXPECT_EQ(triggered.count(), 0);
    EXPECT_TRUE(menu.isVisible());
}

} // namespace
