/*
 * Runs the countdown timer on a fake wall clock and a recording sound, so hours pass in an instant
 * and the alarm can be inspected. A countdown is kept as an end time: remaining time and progress
 * are worked out from the clock when asked, and checkEnd decides whether the end has come. The
 * armed timer and the session's wake signal both lead to that end. Settings load at construction
 * and again when debug mode changes, and listeners hear of changes through the shared AppEvents
 * object.
 */
#include "widgets/TimerManager.h"

#include "model/DebugModeManager.h"
#include "platform/AppEvents.h"
#include "platform/desktop/Session.h"
#include "platform/desktop/Sound.h"
#include "platform/settings/Defaults.h"
#include "support/LogCapture.h"
#include "support/TempEnvironment.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace marbletray;

namespace {

// Takes the place of the desktop sound and keeps the event ids in playing order, so a test can
// tell both which sound was asked for and how often.
class RecordingSound final : public Sound
{
public:
    void playEvent(const QString& eventId) override { played.append(eventId); }
    QStringList played;
};

class TimerManagerTest : public ::testing::Test
{
protected:
    // Debug mode is shared by the process and changes which keys are read, so it is switched off
    // on both sides of each test, even after one that left it on.
    void SetUp() override { DebugModeManager::shared().disableDebugMode(); }
    void TearDown() override { DebugModeManager::shared().disableDebugMode(); }

    test::TempEnvironment env;
    // The guard is held as a member so that the fake clock covers the whole test; time then moves
    // only through advanceMs.
    test::FakeClock::Guard clock = test::FakeClock::install();
    RecordingSound sound;
};

TEST_F(TimerManagerTest, defaultsWhenNothingIsStored)
{
    TimerManager timer(Defaults::instance(), sound);
    EXPECT_FALSE(timer.isEnabled());
    EXPECT_TRUE(timer.menuBarOnly());
    EXPECT_EQ(timer.presets(), (QList<int>{300, 600, 1500}));
    // Defaults are applied in memory only. Storing them would make an untouched setting look like
    // a choice.
    EXPECT_TRUE(Defaults::instance().keys().isEmpty());
}

// A stored value of arbitrary type and the presets that must come out of it; name becomes the
// test's suffix.
struct PresetCase
{
    const char* name;
    QVariant stored;
    QList<int> expected;
};

class TimerPresetTest : public TimerManagerTest, public ::testing::WithParamInterface<PresetCase>
{};

TEST_P(TimerPresetTest, readsPresets)
{
    Defaults::instance().setValue(QStringLiteral("TimerPresets"), GetParam().stored);
    TimerManager timer(Defaults::instance(), sound);
    EXPECT_EQ(timer.presets(), GetParam().expected);
    // Reading leaves the stored list as it was.
    EXPECT_EQ(Defaults::instance().value(QStringLiteral("TimerPresets")), GetParam().stored);
}

// A usable list has at least three integers, and the first three count, so 60, 120, 180, 240 gives
// 60, 120, 180. One wrong element, doubles included, discards the whole list in favour of the
// defaults and not just that entry.
INSTANTIATE_TEST_SUITE_P(
    Table, TimerPresetTest,
    ::testing::Values(
        PresetCase{"tooShort", QVariantList{qint64(60), qint64(120)}, {300, 600, 1500}},
        PresetCase{"longer", QVariantList{qint64(60), qint64(120), qint64(180), qint64(240)}, {60, 120, 180}},
        PresetCase{
            "notIntegers", QVariantList{qint64(60), QStringLiteral("x"), qint64(180)}, {300, 600, 1500}},
        PresetCase{"doubles", QVariantList{60.0, 120.0, 180.0}, {300, 600, 1500}},
        PresetCase{"aString", QStringLiteral("60,120,180"), {300, 600, 1500}}),
    [](const ::testing::TestParamInfo<PresetCase>& info) { return std::string(info.param.name); });

TEST_F(TimerManagerTest, settingsAreStoredAndPostedOnEveryAssignment)
{
    TimerManager timer(Defaults::instance(), sound);
    QSignalSpy changed(&AppEvents::instance(), &AppEvents::timerChanged);
    QSignalSpy syncable(&AppEvents::instance(), &AppEvents::syncableSettingsChanged);
    // False is already the value here, yet the assignment still stores and posts; setters do not
    // compare with the old value.
    timer.setIsEnabled(false);
    timer.setMenuBarOnly(false);
    timer.setPresets({60, 120, 180});
    EXPECT_EQ(changed.count(), 3);
    // Unlike the system meter's settings, these changes do not announce themselves as syncable.
    EXPECT_EQ(syncable.count(), 0);
    EXPECT_EQ(Defaults::instance().boolValue(QStringLiteral("TimerEnabled")), false);
    EXPECT_EQ(Defaults::instance().boolValue(QStringLiteral("TimerMenuBarOnly")), false);
    // Presets are stored as 64-bit integers, the same element type the reading side accepts.
    EXPECT_EQ(Defaults::instance().value(QStringLiteral("TimerPresets")),
              QVariant(QVariantList{qint64(60), qint64(120), qint64(180)}));
}

TEST_F(TimerManagerTest, debugModeReloadsAndWritesUnderTheDebugKeys)
{
    Defaults::instance().setValue(QStringLiteral("TimerEnabled"), true);
    TimerManager timer(Defaults::instance(), sound);
    // Started before the spy is created, so its own posts do not enter the count below.
    timer.start(60);
    QSignalSpy changed(&AppEvents::instance(), &AppEvents::timerChanged);
    DebugModeManager::shared().enableDebugMode();
    EXPECT_FALSE(timer.isEnabled());
    // Three settings are written back under debug keys, but the reload makes four posts in all, so
    // the count is not simply one for each setting.
    EXPECT_EQ(changed.count(), 4);
    EXPECT_EQ(Defaults::instance().boolValue(QStringLiteral("debug_TimerEnabled")), false);
    EXPECT_EQ(Defaults::instance().boolValue(QStringLiteral("debug_TimerMenuBarOnly")), true);
    EXPECT_EQ(Defaults::instance().arrayValue(QStringLiteral("debug_TimerPresets"))->size(), 3);
    // A running countdown is left alone.
    EXPECT_TRUE(timer.isRunning());
}

TEST_F(TimerManagerTest, startLogsAndReportsProgressWithRounding)
{
    test::LogCapture capture;
    TimerManager timer(Defaults::instance(), sound);
    timer.start(10);
    EXPECT_EQ(capture.messages(QStringLiteral("Timer")),
              QStringList{QStringLiteral("Minuteur démarré: 10s")});
    EXPECT_TRUE(timer.isRunning());
    EXPECT_EQ(timer.remainingSeconds(), 10);
    EXPECT_DOUBLE_EQ(timer.progress(), 0.0);
    // 7.5 s remain and round to 8. Progress is built on the rounded figure, (10 - 8) / 10 = 0.2,
    // not on the exact 0.25, so label and ring agree.
    clock->advanceMs(2500);
    EXPECT_EQ(timer.remainingSeconds(), 8);
    EXPECT_DOUBLE_EQ(timer.progress(), 0.2);
    clock->advanceMs(5700); // 1.8 s left
    EXPECT_EQ(timer.remainingSeconds(), 2);
    // The clock is now 13.2 s in, but no event loop has run to end the countdown. Remaining time
    // must stop at 0 and progress at 1 instead of overshooting.
    clock->advanceMs(5000); // past the end, before the check
    EXPECT_EQ(timer.remainingSeconds(), 0);
    EXPECT_DOUBLE_EQ(timer.progress(), 1.0);
}

TEST_F(TimerManagerTest, restartCancelsTheOldEnd)
{
    TimerManager timer(Defaults::instance(), sound);
    QSignalSpy finished(&AppEvents::instance(), &AppEvents::timerFinished);
    timer.start(300);
    // Created after the first start, so only the restart is counted. With start(0) ignored, both
    // posts come from start(600).
    QSignalSpy changed(&AppEvents::instance(), &AppEvents::timerChanged);
    timer.start(0); // ignored
    EXPECT_EQ(timer.activeDuration(), 300);
    timer.start(600);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(timer.activeDuration(), 600);

    clock->advanceMs(301000); // the first end has passed, the second has not
    // Called directly because the armed timer does not follow the fake clock. At 301 s the old end
    // at 300 s is past, while 299 s of the new one remain.
    timer.checkEnd();
    EXPECT_EQ(finished.count(), 0);
    EXPECT_TRUE(timer.isRunning());
}

TEST_F(TimerManagerTest, durationsAreCappedAtOneDay)
{
    TimerManager timer(Defaults::instance(), sound);
    // 200000 s is more than two days and is cut to 86400 rather than refused.
    timer.start(200000);
    EXPECT_EQ(timer.activeDuration(), 86400);
    EXPECT_EQ(timer.remainingSeconds(), 86400);
}

TEST_F(TimerManagerTest, anEndPassedDuringASuspendFiresAtOnceOnWake)
{
    TimerManager timer(Defaults::instance(), sound);
    QSignalSpy finished(&AppEvents::instance(), &AppEvents::timerFinished);
    timer.start(300);
    // The machine sleeps for an hour: the wall clock jumps, the monotonic timer did not run.
    clock->advanceMs(3600 * 1000);
    Q_EMIT Session::instance().didWake();
    // The wake signal alone must end the countdown, without an event loop. The event carries the
    // original duration of 300, not the time that really went by.
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished.at(0).at(0).toLongLong(), 300);
    EXPECT_FALSE(timer.isRunning());
    EXPECT_EQ(timer.remainingSeconds(), 0);
    // An ended timer is idle and reports 0, whereas one past its end but not yet checked reports
    // 1.
    EXPECT_DOUBLE_EQ(timer.progress(), 0.0);
    EXPECT_EQ(sound.played, QStringList{QStringLiteral("alarm-clock-elapsed")});
    // Once only.
    Q_EMIT Session::instance().didWake();
    EXPECT_EQ(finished.count(), 1);
}

TEST_F(TimerManagerTest, theArmedTimerFiresTheEnd)
{
    // The real clock, so that the precise timer itself ends the countdown.
    Clock::setForTesting(nullptr);
    TimerManager timer(Defaults::instance(), sound);
    QSignalSpy finished(&AppEvents::instance(), &AppEvents::timerFinished);
    // One second is the shortest whole duration. The wait returns as soon as the signal arrives,
    // so the 10 s limit only matters on a slow machine or a failure.
    timer.start(1);
    EXPECT_TRUE(finished.wait(10000));
    EXPECT_EQ(finished.at(0).at(0).toLongLong(), 1);
}

TEST_F(TimerManagerTest, cancelWhileIdleStillPosts)
{
    TimerManager timer(Defaults::instance(), sound);
    QSignalSpy changed(&AppEvents::instance(), &AppEvents::timerChanged);
    // Listeners are told even though nothing was running, so a caller needs no check before
    // cancelling.
    timer.cancel();
    EXPECT_EQ(changed.count(), 1);
    timer.start(60);
    timer.cancel();
    // Twice the cancelled duration goes by, so an end time left behind by cancel would fire in
    // checkEnd.
    clock->advanceMs(120000);
    QSignalSpy finished(&AppEvents::instance(), &AppEvents::timerFinished);
    timer.checkEnd();
    EXPECT_EQ(finished.count(), 0);
}

// One duration in its two forms: label for choosing or naming it, countdown for the running clock.
struct DurationFormatCase
{
    qint64 seconds;
    const char* label;
    const char* countdown;
};

class TimerFormatTest : public ::testing::TestWithParam<DurationFormatCase>
{};

TEST_P(TimerFormatTest, formats)
{
    EXPECT_EQ(TimerManager::label(GetParam().seconds), QString::fromUtf8(GetParam().label));
    EXPECT_EQ(TimerManager::countdown(GetParam().seconds), QString::fromUtf8(GetParam().countdown));
}

// The label uses units when the value is whole minutes, and minutes:seconds otherwise, even past
// an hour: 3660 gives "1 h 1" but 3661 gives "61:01". The countdown pads to two digits and gains
// an hours field from 3600 on, so 3661 gives "1:01:01".
INSTANTIATE_TEST_SUITE_P(
    Table, TimerFormatTest,
    ::testing::Values(
        DurationFormatCase{0, "0 s", "00:00"}, DurationFormatCase{45, "45 s", "00:45"},
        DurationFormatCase{59, "59 s", "00:59"}, DurationFormatCase{60, "1 min", "01:00"},
        DurationFormatCase{61, "1:01", "01:01"}, DurationFormatCase{90, "1:30", "01:30"},
        DurationFormatCase{300, "5 min", "05:00"}, DurationFormatCase{3599, "59:59", "59:59"},
        DurationFormatCase{3600, "1 h", "1:00:00"}, DurationFormatCase{3660, "1 h 1", "1:01:00"},
        DurationFormatCase{3661, "61:01", "1:01:01"}, DurationFormatCase{5400, "1 h 30", "1:30:00"},
        DurationFormatCase{7200, "2 h", "2:00:00"}, DurationFormatCase{36000, "10 h", "10:00:00"},
        DurationFormatCase{86400, "24 h", "24:00:00"}),
    [](const ::testing::TestParamInfo<DurationFormatCase>& info) {
        // GoogleTest names allow no spaces or colons, so the name is built from the seconds; each
        // row therefore needs a different duration.
        return "seconds" + std::to_string(info.param.seconds);
    });

TEST(TimerCapsuleLabelTest, formats)
{
    // Takes minutes, not seconds. Minutes after the hour are not padded, so 125 gives "2h5", and a
    // whole hour drops them.
    const std::vector<std::pair<int, const char*>> cases{{1, "1m"},    {5, "5m"},    {59, "59m"},  {60, "1h"},
                                                         {90, "1h30"}, {125, "2h5"}, {1440, "24h"}};
    for (const auto& [minutes, text] : cases)
        EXPECT_EQ(TimerManager::capsuleLabel(minutes), QLatin1String(text)) << minutes;
}

} // namespace
