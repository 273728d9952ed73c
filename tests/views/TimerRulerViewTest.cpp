/*
 * Drives a TimerRulerView with synthetic mouse, wheel, key and accessibility input, and checks
 * side by side where the ruler stands, in tick positions, and which minutes it reports through
 * minutesChanged. Positions count ticks from 0 at 1 minute, so the fixture's 5 minutes stand at 4.
 * A tick is 13 pixels wide, which is how the tests turn pixel offsets into expected positions. A
 * gesture moves the ruler at once, while the spring or the scroll snap after it takes time and is
 * waited for.
 */
#include "views/TimerRulerView.h"
#include "platform/look/Motion.h"

#include "support/Waits.h"
#include "widgets/TimerRulerModel.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

using namespace marbletray;

namespace {

void wheel(QWidget* widget, QPoint pixelDelta)
{
    const QPointF at(widget->width() / 2.0, 20);
    QWheelEvent event(at, widget->mapToGlobal(at), pixelDelta, pixelDelta * 2, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    event.setAccepted(false);
    QCoreApplication::sendEvent(widget, &event);
}

// A new QEvent starts out accepted, so false comes back only when the handler ignored the event.
bool consumed(QWidget* widget, QPoint pixelDelta)
{
    const QPointF at(widget->width() / 2.0, 20);
    QWheelEvent event(at, widget->mapToGlobal(at), pixelDelta, pixelDelta * 2, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(widget, &event);
    return event.isAccepted();
}

class TimerRulerViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ruler.resize(336, ruler.sizeHint().height());
        ruler.show();
    }
    TimerRulerView ruler{5};
};

TEST_F(TimerRulerViewTest, showsTheOwnersValueWithoutWriting)
{
    QSignalSpy writes(&ruler, &TimerRulerView::minutesChanged);
    EXPECT_DOUBLE_EQ(ruler.position(), 4.0);
    ruler.setMinutes(62); // between ticks: shown at the nearest, not rewritten
    EXPECT_DOUBLE_EQ(ruler.position(), 59.0);
    // The owner's value is kept exact and only its display is rounded, so showing 62 does not turn
    // it into 60.
    EXPECT_EQ(ruler.minutes(), 62);
    EXPECT_EQ(writes.count(), 0);
}

TEST_F(TimerRulerViewTest, dragPastTheStartRubberBandsAndWritesOneMinute)
{
    QSignalSpy writes(&ruler, &TimerRulerView::minutesChanged);
    const QPoint start(150, 30);
    QTest::mousePress(&ruler, Qt::LeftButton, Qt::NoModifier, start);
    // Pull 12 ticks to the right from position 4: raw -8 shows as -2.
    QTest::mouseMove(&ruler, start + QPoint(6, 0));
    // The offset counts from the press, so the first 6 pixels are part of these 156: 156 / 13 is
    // 12 ticks, and 4 - 12 gives -8. Past the start the ruler follows at a quarter of that.
    QTest::mouseMove(&ruler, start + QPoint(12 * 13, 0));
    EXPECT_TRUE(ruler.isDragging());
    EXPECT_DOUBLE_EQ(ruler.position(), -2.0);
    EXPECT_EQ(writes.last().at(0).toInt(), 1);
    // The owner's changes are ignored during a drag.
    ruler.setMinutes(300);
    EXPECT_DOUBLE_EQ(ruler.position(), -2.0);
    QTest::mouseRelease(&ruler, Qt::LeftButton, Qt::NoModifier, start + QPoint(12 * 13, 0));
    EXPECT_FALSE(ruler.isDragging());
    // The 300 set during the drag was dropped, not held back until the release.
    EXPECT_EQ(writes.last().at(0).toInt(), 1);
    // The spring settles on the first tick.
    ASSERT_TRUE(test::waitFor([&] { return qFuzzyIsNull(ruler.position()); })) << ruler.position();
}

TEST_F(TimerRulerViewTest, horizontalScrollMovesAndSnapsOnce)
{
    QSignalSpy writes(&ruler, &TimerRulerView::minutesChanged);
    // The pixel delta counts here, not the doubled angle delta: 26 / 13 is 2 ticks, from 4 to 6,
    // which is 7 minutes.
    wheel(&ruler, QPoint(-26, 0)); // two ticks towards larger values
    EXPECT_DOUBLE_EQ(ruler.position(), 6.0);
    EXPECT_EQ(writes.last().at(0).toInt(), 7);
    // 6 / 13 is about 0.46 of a tick, so the ruler stands near 6.46 and has to snap back to 6.
    wheel(&ruler, QPoint(-6, 0));
    EXPECT_TRUE(ruler.isScrollSnapPending());
    // Counted after the small scroll, so the one further write comes from the snap.
    const int before = writes.count();
    ASSERT_TRUE(test::waitFor([&] { return !ruler.isScrollSnapPending(); }));
    EXPECT_EQ(writes.count(), before + 1);
    EXPECT_EQ(writes.last().at(0).toInt(), 7);
    ASSERT_TRUE(test::waitFor([&] { return qFuzzyCompare(ruler.position(), 6.0); })) << ruler.position();
}

TEST_F(TimerRulerViewTest, mostlyVerticalScrollIsLeftToTheEnclosingView)
{
    QSignalSpy writes(&ruler, &TimerRulerView::minutesChanged);
    // Equal parts count as vertical: the sideways part must be the larger one for the ruler to
    // take the event.
    EXPECT_FALSE(consumed(&ruler, QPoint(10, 10)));
    EXPECT_FALSE(consumed(&ruler, QPoint(0, 0)));
    EXPECT_FALSE(consumed(&ruler, QPoint(3, -20)));
    EXPECT_TRUE(consumed(&ruler, QPoint(20, 3)));
    EXPECT_EQ(writes.count(), 1);
}

TEST_F(TimerRulerViewTest, scrollDuringADragIsSwallowed)
{
    QTest::mousePress(&ruler, Qt::LeftButton, Qt::NoModifier, QPoint(100, 30));
    QTest::mouseMove(&ruler, QPoint(90, 30));
    const double position = ruler.position();
    // Accepted without moving: the enclosing view must not scroll under a drag either.
    EXPECT_TRUE(consumed(&ruler, QPoint(-40, 0)));
    EXPECT_DOUBLE_EQ(ruler.position(), position);
    QTest::mouseRelease(&ruler, Qt::LeftButton, Qt::NoModifier, QPoint(90, 30));
}

TEST_F(TimerRulerViewTest, accessibilityAndKeysStepOneTickAndAlwaysWrite)
{
    QSignalSpy writes(&ruler, &TimerRulerView::minutesChanged);
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(&ruler);
    ASSERT_NE(element, nullptr);
    ASSERT_NE(element->actionInterface(), nullptr);
    ASSERT_NE(element->valueInterface(), nullptr);
    EXPECT_EQ(element->text(QAccessible::Value), QStringLiteral("5 min"));
    element->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
    EXPECT_EQ(ruler.minutes(), 6);
    QTest::keyClick(&ruler, Qt::Key_Left);
    EXPECT_EQ(ruler.minutes(), 5);

    ruler.setMinutes(1440);
    ruler.increment();
    EXPECT_EQ(ruler.minutes(), 1440);
    EXPECT_EQ(element->text(QAccessible::Value), QStringLiteral("24 h"));
    ruler.setMinutes(1);
    ruler.decrement();
    EXPECT_EQ(ruler.minutes(), 1);
    // Two steps that moved and two at the ends that did not: each step writes, even when 1440 or 1
    // stays as it is, while setMinutes adds nothing.
    EXPECT_EQ(writes.count(), 4);
}

TEST_F(TimerRulerViewTest, withLessMotionTheRulerSettlesWithoutASpring)
{
    Motion::setReducedForTesting(true);
    const QPoint start(100, 30);
    QTest::mousePress(&ruler, Qt::LeftButton, Qt::NoModifier, start);
    QTest::mouseMove(&ruler, start + QPoint(6, 0));
    QTest::mouseMove(&ruler, start + QPoint(12 * 13, 0));
    EXPECT_DOUBLE_EQ(ruler.position(), -2.0);
    QTest::mouseRelease(&ruler, Qt::LeftButton, Qt::NoModifier, start + QPoint(12 * 13, 0));
    EXPECT_DOUBLE_EQ(ruler.position(), 0.0) << "on the first tick at once";
    // The override is static and would outlast this test. The checks above are EXPECTs, which
    // carry on after a failure, so this line is still reached.
    Motion::setReducedForTesting(std::nullopt);
}

} // namespace
