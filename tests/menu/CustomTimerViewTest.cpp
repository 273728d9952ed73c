/*
 * Drives the custom timer sheet from its ruler, keyboard and buttons, and checks the digits it
 * shows and the seconds it hands over. A new duration enters through the ruler's minutesChanged
 * signal: minutes() takes it at once, while the digits may count towards it. Starting and
 * cancelling end in two callbacks that write to the fixture, where the tests read them.
 */
#include "menu/CustomTimerView.h"

#include "platform/look/Motion.h"
#include "support/Waits.h"
#include "views/TimerRulerView.h"

#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

using namespace marbletray;

namespace {

// The view comes last on purpose: the values its callbacks write are built before it and outlive
// it.
class CustomTimerViewTest : public ::testing::Test
{
protected:
    QLabel* display() const { return view.findChild<QLabel*>(QStringLiteral("durationLabel")); }

    std::optional<int> started;
    int cancelled = 0;
    CustomTimerView view{[this](int seconds) { started = seconds; }, [this] { ++cancelled; }};
};

TEST_F(CustomTimerViewTest, returnAtOnceStartsFiveMinutes)
{
    EXPECT_EQ(display()->text(), QStringLiteral("05:00"));
    QTest::keyClick(&view, Qt::Key_Return);
    // The sheet opens at 5 minutes and passes on seconds: 5 * 60 = 300.
    EXPECT_EQ(started, 300);
    EXPECT_EQ(cancelled, 0);
}

TEST_F(CustomTimerViewTest, escapeCancels)
{
    QTest::keyClick(&view, Qt::Key_Escape);
    EXPECT_EQ(cancelled, 1);
    EXPECT_FALSE(started);
    view.findChild<QPushButton*>(QStringLiteral("cancelPushButton"))->click();
    // The button reaches the same callback as the key, and the sheet still answers after the first
    // cancel.
    EXPECT_EQ(cancelled, 2);
}

TEST_F(CustomTimerViewTest, displayFollowsTheRuler)
{
    // Below an hour the text is minutes and seconds, from 60 minutes on it has hours too. The last
    // case leaves the sheet at 1 minute, which the start below turns into 60 seconds.
    const std::vector<std::pair<int, const char*>> cases{
        {59, "59:00"}, {60, "1:00:00"}, {90, "1:30:00"}, {1440, "24:00:00"}, {1, "01:00"}};
    TimerRulerView* ruler = view.ruler();
    for (const auto& [minutes, text] : cases) {
        // What the ruler writes reaches the sheet's minutes.
        ruler->setMinutes(minutes);
        // This signal is what the sheet listens to; the tests below emit it without touching the
        // ruler's own value.
        Q_EMIT ruler->minutesChanged(minutes);
        EXPECT_EQ(view.minutes(), minutes);
        // The digits count there.
        EXPECT_TRUE(test::waitFor([&] { return display()->text() == QLatin1String(text); }))
            << display()->text().toStdString() << " for " << minutes;
    }
    view.findChild<QPushButton*>(QStringLiteral("startPushButton"))->click();
    EXPECT_EQ(started, 60);
    ruler->setMinutes(1440);
    Q_EMIT ruler->minutesChanged(1440);
    // The keypad's Enter works like Return. There is no wait for the digits first, so what starts
    // is the chosen duration, 1440 * 60 = 86400, whatever the display has reached.
    QTest::keyClick(&view, Qt::Key_Enter);
    EXPECT_EQ(started, 86400);
}

TEST_F(CustomTimerViewTest, theDigitsCountToANewDurationUnlessMotionIsReduced)
{
    Motion::setReducedForTesting(false);
    Q_EMIT view.ruler()->minutesChanged(45);
    // Not there at once: on the way from 5 to 45, easing out over 0.2 s.
    EXPECT_EQ(view.shownMinutes(), 5);
    QSet<int> seen;
    // Each poll notes the value on show, so the set gathers the steps of the count.
    ASSERT_TRUE(test::waitFor([&] {
        seen.insert(view.shownMinutes());
        return view.shownMinutes() == 45;
    })) << view.shownMinutes();
    // The start value 5 and the end value 45 make two, so a third must lie between them.
    EXPECT_GT(seen.size(), 2) << "values between the two were shown";
    // The display keeps its width as the digits change.
    const int width = display()->minimumWidth();
    Q_EMIT view.ruler()->minutesChanged(12);
    ASSERT_TRUE(test::waitFor([&] { return view.shownMinutes() == 12; })) << view.shownMinutes();
    EXPECT_EQ(display()->minimumWidth(), width);

    Motion::setReducedForTesting(true);
    Q_EMIT view.ruler()->minutesChanged(30);
    // With reduced motion the jump from 12 to 30 is complete when the signal returns.
    EXPECT_EQ(view.shownMinutes(), 30);
    EXPECT_EQ(display()->text(), QStringLiteral("30:00"));
    Motion::setReducedForTesting(std::nullopt);
}

TEST_F(CustomTimerViewTest, startIsDisabledForNoDuration)
{
    Q_EMIT view.ruler()->minutesChanged(0);
    EXPECT_FALSE(view.findChild<QPushButton*>(QStringLiteral("startPushButton"))->isEnabled());
    // The key is tried as well, because a disabled button alone would not stop a shortcut handled
    // by the sheet.
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_FALSE(started);
}

} // namespace
