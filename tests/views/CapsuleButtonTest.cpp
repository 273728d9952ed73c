/*
 * Pins down the size, colours, hover growth and click handling of CapsuleButton. A table runs the
 * four combinations of filled and compact through one test, and separate tests cover widths, tint,
 * the disabled state and reduced motion. Hovering is simulated by events sent straight to the
 * widget, so the real pointer plays no part.
 */
#include "views/CapsuleButton.h"
#include "platform/look/Motion.h"
#include "support/Waits.h"

#include <QEnterEvent>
#include <QTest>

#include <gtest/gtest.h>

using namespace marbletray;

namespace {

void hover(QWidget* widget)
{
    // sendEvent delivers at once, so the widget has handled the event when this returns.
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QCoreApplication::sendEvent(widget, &enter);
}

// Expected values for one style: alphas run from 0 to 1, and a scale of 1.03 means three percent
// larger.
struct LookCase
{
    const char* name;
    bool filled;
    bool compact;
    double restAlpha;
    double hoverAlpha;
    double hoverScale;
    int height;
};

class CapsuleButtonLookTest : public ::testing::TestWithParam<LookCase>
{};

TEST_P(CapsuleButtonLookTest, colourSizeAndHover)
{
    const QColor tint(Qt::red);
    CapsuleButton button(QStringLiteral("OK"), {}, tint, GetParam().filled, GetParam().compact);
    button.show();
    EXPECT_EQ(button.sizeHint().height(), GetParam().height);
    EXPECT_NEAR(button.backgroundColor().alphaF(), GetParam().restAlpha, 0.01);
    EXPECT_DOUBLE_EQ(button.scale(), 1.0);
    hover(&button);
    // The growth is animated, so the test waits for the final scale before it compares the hover
    // alpha.
    ASSERT_TRUE(test::waitFor([&] { return qFuzzyCompare(button.scale(), GetParam().hoverScale); }))
        << button.scale();
    EXPECT_NEAR(button.backgroundColor().alphaF(), GetParam().hoverAlpha, 0.01);
    if (GetParam().filled) {
        EXPECT_EQ(button.contentColor(), QColor(Qt::white));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, CapsuleButtonLookTest,
                         ::testing::Values(LookCase{"regular", false, false, 0.08, 0.14, 1.03, 30},
                                           LookCase{"compact", false, true, 0.12, 0.22, 1.04, 24},
                                           LookCase{"filled", true, false, 0.88, 1.0, 1.03, 30},
                                           LookCase{"filledCompact", true, true, 0.88, 1.0, 1.04, 24}),
                         [](const ::testing::TestParamInfo<LookCase>& info) {
                             // GoogleTest builds the test name from this, so entries need unique
                             // names of letters, digits or underscores.
                             return std::string(info.param.name);
                         });

TEST(CapsuleButtonTest, regularShortTitleIsNinetyPointsWide)
{
    CapsuleButton regular(QStringLiteral("OK"));
    EXPECT_EQ(regular.sizeHint(), QSize(90, 30));
    CapsuleButton compact(QStringLiteral("OK"), {}, {}, false, true);
    // Measured with the button's own font, so the expected width holds whatever font the machine
    // has.
    const QFontMetrics fm(compact.font());
    EXPECT_EQ(compact.sizeHint().width(), fm.horizontalAdvance(compact.text()) + 22);
}

TEST(CapsuleButtonTest, regularLookIgnoresTheTint)
{
    CapsuleButton red(QStringLiteral("OK"), {}, QColor(Qt::red));
    CapsuleButton blue(QStringLiteral("OK"), {}, QColor(Qt::blue));
    EXPECT_EQ(red.backgroundColor(), blue.backgroundColor());
    EXPECT_EQ(red.contentColor(), blue.contentColor());
}

TEST(CapsuleButtonTest, disabledNeitherActsNorGrows)
{
    int clicks = 0;
    QWidget parent;
    CapsuleButton button(
        QStringLiteral("OK"), {}, QColor(Qt::red), true, false, [&clicks] { ++clicks; }, &parent);
    parent.show();
    // Disabling the parent disables the child too, without a call on the button itself.
    parent.setEnabled(false);
    hover(&button);
    EXPECT_TRUE(button.isHovering());
    EXPECT_FALSE(button.isEmphasised());
    EXPECT_DOUBLE_EQ(button.scale(), 1.0);
    // 0.88 is the resting alpha of the filled style; hovering would have raised it to 1.0.
    EXPECT_NEAR(button.backgroundColor().alphaF(), 0.88, 0.01);
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicks, 0);
    // The same click now counts, which shows that the callback was connected all along.
    parent.setEnabled(true);
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
}

TEST(CapsuleButtonTest, withLessMotionTheHoverTakesEffectAtOnce)
{
    // Set before the hover, so that the scale can be checked right after the event, without
    // waiting.
    Motion::setReducedForTesting(true);
    CapsuleButton button(QStringLiteral("OK"), {}, QColor(Qt::red), false, true);
    button.show();
    hover(&button);
    EXPECT_DOUBLE_EQ(button.scale(), 1.04) << "no 0.12 s growth";
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&button, &leave);
    EXPECT_DOUBLE_EQ(button.scale(), 1.0);
    // The override outlives the button, so it is cleared for the tests that follow.
    Motion::setReducedForTesting(std::nullopt);
}

} // namespace
