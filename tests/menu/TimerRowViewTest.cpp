/*
 * Exercises the timer row of the menu against a real TimerManager with a fake clock and a mute
 * sound. A click on a capsule or the cancel button changes the manager, and the row then switches
 * between its idle presets and the running countdown. Time passes only when a test advances the
 * clock, after which it waits for the row's tick to notice. The rest covers the hover animation of
 * the capsules and the arithmetic and painting of the tick bar.
 */
#include "menu/TimerRowView.h"
#include "platform/look/Motion.h"

#include "menu/TimerCapsuleButton.h"
#include "menu/TimerTicksProgress.h"
#include "model/DebugModeManager.h"
#include "platform/AppEvents.h"
#include "platform/Strings.h"
#include "platform/desktop/Sound.h"
#include "platform/settings/Defaults.h"
#include "support/TempEnvironment.h"
#include "support/Waits.h"
#include "widgets/TimerManager.h"

#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QWidgetAction>

#include <QSet>

#include <gtest/gtest.h>

using namespace marbletray;

namespace {

// Stands in for the real sound output, so a countdown that ends during a test plays nothing.
class SilentSound final : public Sound
{
public:
    void playEvent(const QString&) override {}
};

// Member order matters here. The manager is built from the settings and the sound, and the row
// from the manager, so each is declared after what it uses. Destruction runs the other way: the
// row goes first, then the manager, then the sound.
class TimerRowViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The debug switch is shared by the whole process, so a test that ran earlier could have
        // left it on.
        DebugModeManager::shared().disableDebugMode();
        Strings::install(*QCoreApplication::instance(), QLocale(QLocale::English));
        row = std::make_unique<TimerRowView>(manager);
    }

    // Gives null when no child has that object name. Most callers use the result unchecked, so
    // renaming a button in the view crashes these tests instead of failing them.
    TimerCapsuleButton* button(const char* name) const
    {
        return row->findChild<TimerCapsuleButton*>(QLatin1String(name));
    }

    test::TempEnvironment env;
    test::FakeClock::Guard clock = test::FakeClock::install();
    SilentSound sound;
    TimerManager manager{Defaults::instance(), sound};
    std::unique_ptr<TimerRowView> row;
};

TEST_F(TimerRowViewTest, idleRowOffersThePresetsAndTheCustomButton)
{
    EXPECT_FALSE(row->showsRunningContent());
    EXPECT_EQ(button("preset0TimerCapsuleButton")->label(), QStringLiteral("5m"));
    EXPECT_EQ(button("preset1TimerCapsuleButton")->label(), QStringLiteral("10m"));
    EXPECT_EQ(button("preset2TimerCapsuleButton")->label(), QStringLiteral("25m"));
    TimerCapsuleButton* custom = button("customTimerCapsuleButton");
    ASSERT_NE(custom, nullptr);
    EXPECT_TRUE(custom->label().isEmpty());
    EXPECT_TRUE(custom->isLight());

    QSignalSpy openCustom(&AppEvents::instance(), &AppEvents::openTimerCustom);
    QSignalSpy changed(&AppEvents::instance(), &AppEvents::timerChanged);
    // The custom button only asks for the duration dialog to open. No timer starts, so
    // timerChanged must stay silent.
    custom->click();
    EXPECT_EQ(openCustom.count(), 1);
    EXPECT_EQ(changed.count(), 0);

    button("preset1TimerCapsuleButton")->click();
    EXPECT_EQ(manager.activeDuration(), 600);
    EXPECT_TRUE(row->showsRunningContent());
}

TEST_F(TimerRowViewTest, presetLabelsRoundDownToWholeMinutesButStartExactSeconds)
{
    // 30 seconds would round down to 0 minutes, yet the label shows 1m; 90 seconds also gives 1m,
    // and 5400 seconds is 90 minutes, shown as 1h30. The labels change at once, without building a
    // new row.
    manager.setPresets({30, 90, 5400});
    EXPECT_EQ(button("preset0TimerCapsuleButton")->label(), QStringLiteral("1m"));
    EXPECT_EQ(button("preset1TimerCapsuleButton")->label(), QStringLiteral("1m"));
    EXPECT_EQ(button("preset2TimerCapsuleButton")->label(), QStringLiteral("1h30"));
    button("preset0TimerCapsuleButton")->click();
    EXPECT_EQ(manager.activeDuration(), 30);
    // Back to the idle row, so the second click is again a start from the presets.
    manager.cancel();
    button("preset1TimerCapsuleButton")->click();
    EXPECT_EQ(manager.activeDuration(), 90);
}

TEST_F(TimerRowViewTest, runningRowShowsTheCountdownAndCancels)
{
    manager.start(3600);
    auto* label = row->findChild<QLabel*>(QStringLiteral("countdownLabel"));
    EXPECT_EQ(label->text(), QStringLiteral("1:00:00"));
    // Starting again replaces the running countdown. 245 seconds is 4 minutes and 5 seconds, and
    // below one hour the hours are left out.
    manager.start(245);
    EXPECT_EQ(label->text(), QStringLiteral("04:05"));
    auto* cancel = row->findChild<QToolButton*>(QStringLiteral("cancelToolButton"));
    EXPECT_EQ(cancel->toolTip(), Strings::text(QStringLiteral("timer.cancel")));
    // The two must differ because a missing translation could show the key itself, which the
    // comparison above would not notice.
    EXPECT_NE(cancel->toolTip(), QStringLiteral("timer.cancel"));
    cancel->click();
    EXPECT_FALSE(manager.isRunning());
    EXPECT_FALSE(row->showsRunningContent());
}

TEST_F(TimerRowViewTest, theTickRefreshesAndEndsTheCountdown)
{
    QSignalSpy finished(&AppEvents::instance(), &AppEvents::timerFinished);
    manager.start(10);
    auto* label = row->findChild<QLabel*>(QStringLiteral("countdownLabel"));
    auto* ticks = row->findChild<TimerTicksProgress*>(QStringLiteral("timerTicksProgress"));
    // Moving the clock does not update the label by itself; waitFor lets the row's own tick run.
    // Half of the 10 seconds is gone, so 00:05 remains and the progress is 0.5.
    clock->advanceMs(5000);
    ASSERT_TRUE(test::waitFor([&] { return label->text() == QStringLiteral("00:05"); }))
        << label->text().toStdString();
    EXPECT_DOUBLE_EQ(ticks->progress(), 0.5);
    // Far beyond the end: 65 seconds have passed on a 10-second countdown, and the finish is still
    // announced once.
    clock->advanceMs(60000);
    ASSERT_TRUE(test::waitFor([&] { return finished.count() == 1; })) << finished.count();
    EXPECT_FALSE(row->showsRunningContent());
}

TEST_F(TimerRowViewTest, theCounterKeepsItsWidthAsTheSecondsPass)
{
    row->resize(TimerRowView::initialWidth, TimerRowView::rowHeight);
    row->show();
    manager.start(20 * 60);
    auto* label = row->findChild<QLabel*>(QStringLiteral("countdownLabel"));
    auto* ticks = row->findChild<TimerTicksProgress*>(QStringLiteral("timerTicksProgress"));
    QSet<int> widths;
    QSet<int> barStarts;
    // 20:00 down to 18:51: every digit from 0 to 9 passes in the seconds.
    for (int second = 0; second < 70; ++second) {
        row->refresh();
        // Delivers the layout requests that refresh may have posted, so the geometry read next is
        // current.
        QCoreApplication::sendPostedEvents();
        widths.insert(label->width());
        barStarts.insert(ticks->x());
        EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()))
            << label->text().toStdString();
        clock->advanceMs(1000);
    }
    // A set with one element means that neither the label's width nor the bar's start moved in any
    // of the 70 steps.
    EXPECT_EQ(widths.size(), 1);
    EXPECT_EQ(barStarts.size(), 1);
}

TEST_F(TimerRowViewTest, menuActionHostsARowOfTheSharedTimer)
{
    QMenu menu;
    QWidgetAction* action = TimerRowView::makeMenuAction(&menu);
    menu.addAction(action);
    auto* hosted = qobject_cast<TimerRowView*>(action->defaultWidget());
    ASSERT_NE(hosted, nullptr);
    EXPECT_EQ(hosted->height(), TimerRowView::rowHeight);
    TimerManager::resetForTesting();
}

TEST_F(TimerRowViewTest, capsuleButtonGrowsWhileHovered)
{
    TimerCapsuleButton* preset = button("preset0TimerCapsuleButton");
    TimerCapsuleButton* custom = button("customTimerCapsuleButton");
    EXPECT_DOUBLE_EQ(preset->scale(), 1.0);
    EXPECT_DOUBLE_EQ(custom->overlayOpacity(), 0.09);
    // Hover is simulated with hand-made events, so the test does not depend on where the real
    // pointer is.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(preset, &enter);
    QCoreApplication::sendEvent(custom, &enter);
    EXPECT_TRUE(preset->isHovering());
    // The scale is animated, so the final value is awaited. The comparison is fuzzy because the
    // steps are floating-point.
    ASSERT_TRUE(test::waitFor([&] { return qFuzzyCompare(preset->scale(), 1.06); })) << preset->scale();
    ASSERT_TRUE(test::waitFor([&] { return qFuzzyCompare(custom->overlayOpacity(), 0.16); }))
        << custom->overlayOpacity();
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(preset, &leave);
    ASSERT_TRUE(test::waitFor([&] { return qFuzzyCompare(preset->scale(), 1.0); })) << preset->scale();
}

// One line of the table: a bar width and a progress, with the number of ticks that fit and how
// many of them are lit.
struct TicksCase
{
    double width;
    double progress;
    int count;
    int filled;
};

class TimerTicksProgressTest : public ::testing::TestWithParam<TicksCase>
{};

TEST_P(TimerTicksProgressTest, countsAndLightsTicks)
{
    // Ticks are 3 wide with gaps of 4, and the last tick needs no gap after it, so the count is
    // (width + 4) / 7 rounded down, but at least 2. Width 100 gives 104 / 7, so 14; width 17 gives
    // exactly 3; width 5 would give 1 and is raised to 2.
    const int count = TimerTicksProgress::tickCount(GetParam().width, 3, 4);
    EXPECT_EQ(count, GetParam().count);
    // Progress is held between 0 and 1, so -0.3 lights nothing and 1.7 lights all 14. A quarter of
    // 14 is 3.5 and lights 4.
    EXPECT_EQ(TimerTicksProgress::filledCount(count, GetParam().progress), GetParam().filled);
}

INSTANTIATE_TEST_SUITE_P(Table, TimerTicksProgressTest,
                         ::testing::Values(TicksCase{100, 0.5, 14, 7}, TicksCase{100, 0.25, 14, 4},
                                           TicksCase{100, 0.0, 14, 0}, TicksCase{100, 1.0, 14, 14},
                                           TicksCase{100, -0.3, 14, 0}, TicksCase{100, 1.7, 14, 14},
                                           TicksCase{0, 0.5, 2, 1}, TicksCase{5, 1.0, 2, 2},
                                           TicksCase{17, 0.0, 3, 0}),
                         [](const ::testing::TestParamInfo<TicksCase>& info) {
                             // Test names may not hold a minus sign or a point. Adding 100 keeps
                             // the number positive: -0.3 becomes 70, and 0.5 becomes 150.
                             return "width" + std::to_string(int(info.param.width)) + "progress" +
                                    std::to_string(int(info.param.progress * 100 + 100));
                         });

TEST(TimerTicksProgressDrawTest, litTicksAreDrawnFromTheLeft)
{
    TimerTicksProgress bar(0.5, QColor(Qt::red));
    bar.resize(100, 14);
    QImage image(bar.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // The window background is left out of the flags, so pixels the bar does not paint stay fully
    // transparent.
    bar.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    // Samples one row of pixels at half height. Tick n, counted from 0, starts at x = 7n, so 7n +
    // 1 is its middle. The 14 ticks end at x = 94, which leaves the last 6 pixels empty.
    const auto alphaAt = [&image](int x) { return qAlpha(image.pixel(x, 7)); };
    EXPECT_GT(alphaAt(1), 200);         // first tick lit
    EXPECT_EQ(alphaAt(5), 0);           // the gap
    EXPECT_GT(alphaAt(6 * 7 + 1), 200); // the seventh tick lit
    EXPECT_LT(alphaAt(7 * 7 + 1), 100); // the eighth dim
    EXPECT_EQ(alphaAt(99), 0);          // leftover width stays empty
}

TEST_F(TimerRowViewTest, withLessMotionCapsulesTakeTheirSizeAtOnce)
{
    // This override holds for the whole process until it is cleared on the last line. The checks
    // in between are EXPECTs, which do not return early, so a failing one cannot skip the reset.
    Motion::setReducedForTesting(true);
    TimerCapsuleButton* preset = button("preset0TimerCapsuleButton");
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(preset, &enter);
    EXPECT_DOUBLE_EQ(preset->scale(), 1.06);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(preset, &leave);
    EXPECT_DOUBLE_EQ(preset->scale(), 1.0);
    Motion::setReducedForTesting(std::nullopt);
}

} // namespace
