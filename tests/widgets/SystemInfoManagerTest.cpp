/*
 * Drives the system meter against fake proc files in a temporary folder, so CPU and memory figures
 * are exact while disk figures come from the real file system. Stored settings are read when a
 * manager is built; startLiveRefresh then takes a sample at once and a timer takes the following
 * ones. CPU load is the difference between two readings, which is why tests rewrite the stat file
 * between samples. Settings, timings, events and debug mode are shared by the process, so the
 * fixture restores what it changes.
 */
#include "widgets/SystemInfoManager.h"

#include "model/DebugModeManager.h"
#include "platform/AppEvents.h"
#include "platform/Timings.h"
#include "platform/desktop/Session.h"
#include "platform/settings/Defaults.h"
#include "support/LogCapture.h"
#include "support/TempEnvironment.h"
#include "support/Waits.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace marbletray {
namespace {

using marbletray::test::waitMs;

// Owns one manager at a time together with the files it reads. Tests store settings before calling
// make, because the constructor reads them.
class SystemInfoManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_saved = Timings::current();
        // A short interval lets the timer tests finish quickly; the saved copy goes back in
        // TearDown because Timings::current is one shared object.
        Timings::current().systemSampleIntervalMs = 20;
        // The baseline holds 1000 ticks in total, which makes later differences easy to read as
        // percentages.
        writeStat(100, 0, 100, 800, 0);
        m_env.writeFile(QStringLiteral("proc/meminfo"), "MemTotal: 8000 kB\nMemAvailable: 2000 kB\n");
    }
    void TearDown() override
    {
        // The manager goes first, while the environment it reads from still exists. Leaving debug
        // mode makes a live manager reload its settings, so it must be gone before the switch
        // below.
        m_manager.reset();
        Timings::current() = m_saved;
        if (DebugModeManager::shared().isDebugMode())
            DebugModeManager::shared().disableDebugMode();
    }

    // Writes the aggregate cpu line with the five given counters and zeros for the rest. The cpu0
    // line stays at zero, so a reader that picked it by mistake would report no load.
    void writeStat(quint64 user, quint64 nice, quint64 system, quint64 idle, quint64 iowait)
    {
        m_env.writeFile(QStringLiteral("proc/stat"),
                        QStringLiteral("cpu  %1 %2 %3 %4 %5 0 0 0 0 0\ncpu0 0 0 0 0 0 0 0 0 0 0\n")
                            .arg(user)
                            .arg(nice)
                            .arg(system)
                            .arg(idle)
                            .arg(iowait)
                            .toUtf8());
    }

    // An empty argument selects the temporary folder, so a test names a path only to make readings
    // fail. Each call replaces the previous manager, and a reference returned earlier dangles from
    // then on.
    SystemInfoManager& make(QString proc = {}, QString disk = {})
    {
        if (proc.isEmpty())
            proc = m_env.filesDir() + QStringLiteral("/proc");
        if (disk.isEmpty())
            disk = m_env.filesDir();
        m_manager = std::make_unique<SystemInfoManager>(Defaults::instance(), SystemSampler(proc, disk));
        return *m_manager;
    }

    SystemInfoManager& makeEnabled()
    {
        // Stored before construction, since setting the mode through the manager would also write
        // and post, and the event counts in the tests would shift.
        Defaults::instance().setValue(QStringLiteral("SystemInfoDisplayMode"), QStringLiteral("terminal"));
        return make();
    }

    test::TempEnvironment m_env;
    Timings m_saved;
    std::unique_ptr<SystemInfoManager> m_manager;
};

TEST_F(SystemInfoManagerTest, StartsFromTheStoredSettingsWithoutWritingOrPosting)
{
    struct Case
    {
        QVariant mode;
        QVariant menuBarOnly;
        SystemInfoDisplayMode expectedMode;
        bool expectedMenuBarOnly;
    };
    // Default-constructed variants stand for settings that are not stored. A misspelled mode falls
    // back to Disabled, and the text "no" is not taken as a boolean, so menuBarOnly keeps its
    // default of true.
    const Case cases[] = {
        {{}, {}, SystemInfoDisplayMode::Disabled, true},
        {QStringLiteral("terminal"), false, SystemInfoDisplayMode::Terminal, false},
        {QStringLiteral("discreet"), QStringLiteral("no"), SystemInfoDisplayMode::Discreet, true},
        {QStringLiteral("terminall"), true, SystemInfoDisplayMode::Disabled, true},
    };
    for (const Case& c : cases) {
        Defaults::instance().setValue(QStringLiteral("SystemInfoDisplayMode"), c.mode);
        Defaults::instance().setValue(QStringLiteral("SystemInfoMenuBarOnly"), c.menuBarOnly);
        // The keys are listed after the case is stored and the spy is set up before the manager is
        // built, so a write of a new key or a post from the constructor would be noticed.
        const QStringList keys = Defaults::instance().keys();
        QSignalSpy posted(&AppEvents::instance(), &AppEvents::systemInfoChanged);
        SystemInfoManager& meter = make();
        EXPECT_EQ(meter.displayMode(), c.expectedMode);
        EXPECT_EQ(meter.menuBarOnly(), c.expectedMenuBarOnly);
        EXPECT_FALSE(meter.systemInfo());
        EXPECT_EQ(Defaults::instance().keys(), keys);
        EXPECT_EQ(posted.count(), 0);
    }
}

TEST_F(SystemInfoManagerTest, DisabledMeterSamplesNothing)
{
    SystemInfoManager& meter = make();
    // The request to start is ignored while the mode is Disabled: neither a timer nor a first
    // sample results.
    meter.startLiveRefresh();
    EXPECT_FALSE(meter.isSampling());
    EXPECT_FALSE(meter.systemInfo());
}

TEST_F(SystemInfoManagerTest, FirstSampleAtOnceThenTheLoadOfEachInterval)
{
    SystemInfoManager& meter = makeEnabled();
    QSignalSpy posted(&AppEvents::instance(), &AppEvents::systemInfoChanged);
    meter.startLiveRefresh();
    // No event loop has run yet, so the sample must have been taken inside startLiveRefresh
    // itself.
    ASSERT_TRUE(meter.systemInfo());
    EXPECT_EQ(posted.count(), 1);
    const SystemInfoData first = *meter.systemInfo();
    // With no earlier reading to subtract, the first load is reported as 0 and not as an average
    // since boot.
    EXPECT_EQ(first.cpuUsage, 0.0);
    // The file gives kB and the sample holds bytes, hence the factor 1024. Free memory comes from
    // MemAvailable.
    EXPECT_EQ(first.freeRAM, 2000u * 1024);
    EXPECT_EQ(first.totalRAM, 8000u * 1024);
    EXPECT_GT(first.totalDisk, 0u);

    // 30 busy ticks (user, system) and 50 idle + 20 waiting: 30 %.
    writeStat(120, 0, 110, 850, 20);
    // The timer picks up the new file: user adds 20, system 10, idle 50 and iowait 20, so 30 of
    // 100 ticks are busy. The next sample sees the same file, a difference of zero, and must give
    // 0 without dividing by it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return meter.systemInfo()->cpuUsage != 0.0; }, waitMs));
    EXPECT_DOUBLE_EQ(meter.systemInfo()->cpuUsage, 30.0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return meter.systemInfo()->cpuUsage == 0.0; }, waitMs)); // no ticks: 0
    meter.stopLiveRefresh();
    EXPECT_FALSE(meter.isSampling());
    EXPECT_TRUE(meter.systemInfo()); // the last sample stays
}

TEST_F(SystemInfoManagerTest, LoadIsClampedWhenCountersGoBack)
{
    // Each case is compared with this one reading. Counters that went back count as no change, so
    // one bad field cannot push the load outside 0 to 100.
    const CpuTicks before{100, 10, 100, 800, 10, 5, 5, 0};
    struct Case
    {
        CpuTicks after;
        double load;
    };
    // In the fourth row the first, sixth and eighth counters gain 10 each and idle gains 10, so 30
    // of 40 ticks are busy, or 75 %. In the third, idle fell and counts 0, leaving 100 busy ticks
    // of 100.
    const Case cases[] = {
        {CpuTicks{100, 10, 100, 800, 10, 5, 5, 0}, 0.0},   // no time passed
        {CpuTicks{50, 10, 100, 900, 10, 5, 5, 0}, 0.0},    // user went back: counts 0
        {CpuTicks{200, 10, 100, 700, 10, 5, 5, 0}, 100.0}, // idle went back
        {CpuTicks{110, 10, 100, 810, 10, 15, 5, 10}, 75.0},
        {CpuTicks{100, 10, 100, 800, 110, 5, 5, 0}, 0.0}, // waiting is not busy
    };
    for (const Case& c : cases) {
        const double load = SystemInfoManager::cpuLoad(before, c.after);
        EXPECT_DOUBLE_EQ(load, c.load);
        EXPECT_GE(load, 0.0);
        EXPECT_LE(load, 100.0);
    }
}

TEST_F(SystemInfoManagerTest, FailedReadingsDegradeTheSample)
{
    test::LogCapture capture;
    Defaults::instance().setValue(QStringLiteral("SystemInfoDisplayMode"), QStringLiteral("discreet"));
    // Both paths point to a folder that does not exist, so the CPU, memory and disk readings fail
    // together.
    SystemInfoManager& meter =
        make(m_env.filesDir() + QStringLiteral("/none"), m_env.filesDir() + QStringLiteral("/none"));
    meter.startLiveRefresh();
    ASSERT_TRUE(meter.systemInfo());
    // This refers into the manager's current sample, so it is read out here, before the next
    // startLiveRefresh replaces that sample.
    const SystemInfoData& data = *meter.systemInfo();
    EXPECT_EQ(data.cpuUsage, 0.0);
    EXPECT_EQ(data.freeRAM, 0u);
    // Total memory has a source besides meminfo, so it survives the failure, while free memory and
    // both disk figures drop to 0.
    EXPECT_EQ(data.totalRAM, SystemSampler::physicalMemory());
    EXPECT_EQ(data.freeDisk, 0u);
    EXPECT_EQ(data.totalDisk, 0u);
    // The order matches the order of the readings within a sample. The disk message shows
    // <private> where the others show a number.
    const QStringList failures{QStringLiteral("Failed to get CPU info: 2"),
                               QStringLiteral("Failed to get RAM info: 2"),
                               QStringLiteral("Failed to get disk info: <private>")};
    EXPECT_EQ(capture.messages(QStringLiteral("SystemInfo")), failures);
    EXPECT_TRUE(meter.isSampling()); // the next second tries again

    // Sampled every second while a menu is open: a failure that lasts is written once, its
    // end once, and its return once more.
    meter.startLiveRefresh();
    // Each call samples at once, so repeated calls imitate timer ticks without running the event
    // loop.
    meter.startLiveRefresh();
    EXPECT_EQ(capture.messages(QStringLiteral("SystemInfo")), failures);
    // Writing the files also creates the folder itself, which makes the disk reading work again;
    // that is why three recoveries are expected from two files.
    m_env.writeFile(QStringLiteral("none/stat"), "cpu  1 0 1 8 0 0 0 0 0 0\n");
    m_env.writeFile(QStringLiteral("none/meminfo"), "MemTotal: 8000 kB\nMemAvailable: 2000 kB\n");
    meter.startLiveRefresh();
    meter.startLiveRefresh();
    // Removing the whole folder breaks the three readings together again, and the second failure
    // must be logged afresh because a success came in between.
    ASSERT_TRUE(QDir(m_env.filesDir() + QStringLiteral("/none")).removeRecursively());
    meter.startLiveRefresh();
    meter.startLiveRefresh();
    const QStringList recovered{QStringLiteral("CPU info read again"), QStringLiteral("RAM info read again"),
                                QStringLiteral("Disk info read again")};
    EXPECT_EQ(capture.messages(QStringLiteral("SystemInfo")), failures + recovered + failures);
}

TEST_F(SystemInfoManagerTest, StartingTwiceKeepsOneTimerAndSamplesEachTime)
{
    SystemInfoManager& meter = makeEnabled();
    // With a minute between ticks, the two direct calls are the only source of samples, so exactly
    // two signals are expected.
    Timings::current().systemSampleIntervalMs = 60000;
    QSignalSpy posted(&meter, &SystemInfoManager::systemInfoChanged);
    meter.startLiveRefresh();
    meter.startLiveRefresh();
    EXPECT_EQ(posted.count(), 2);
    EXPECT_TRUE(meter.isSampling());
}

TEST_F(SystemInfoManagerTest, DisablingStopsClearsWritesAndPosts)
{
    SystemInfoManager& meter = makeEnabled();
    meter.startLiveRefresh();
    QSignalSpy posted(&AppEvents::instance(), &AppEvents::systemInfoChanged);
    QSignalSpy syncable(&AppEvents::instance(), &AppEvents::syncableSettingsChanged);
    meter.setDisplayMode(SystemInfoDisplayMode::Discreet);
    // Terminal and Discreet share the running timer; only Disabled stops it and drops the sample.
    EXPECT_TRUE(meter.isSampling()); // switching styles does not touch sampling
    meter.setDisplayMode(SystemInfoDisplayMode::Disabled);
    EXPECT_FALSE(meter.isSampling());
    EXPECT_FALSE(meter.systemInfo());
    EXPECT_EQ(Defaults::instance().stringValue(QStringLiteral("SystemInfoDisplayMode")),
              QStringLiteral("disabled"));
    // One post for each of the two assignments; stopping and clearing add none of their own.
    EXPECT_EQ(posted.count(), 2);
    EXPECT_EQ(syncable.count(), 2);
    meter.setDisplayMode(SystemInfoDisplayMode::Terminal);
    EXPECT_FALSE(meter.isSampling()); // turning on starts nothing before the next menu
}

TEST_F(SystemInfoManagerTest, ScreensGoingDarkStopSampling)
{
    // The session's slots are called by name, as if the desktop had reported a screen saver or a
    // coming sleep. The direct connection means the effect is complete when invokeMethod returns.
    const char* slots[] = {"onScreenSaverActiveChanged", "onPrepareForSleep"};
    for (const char* slot : slots) {
        SCOPED_TRACE(slot);
        SystemInfoManager& meter = makeEnabled();
        meter.startLiveRefresh();
        ASSERT_TRUE(meter.isSampling());
        ASSERT_TRUE(
            QMetaObject::invokeMethod(&Session::instance(), slot, Qt::DirectConnection, Q_ARG(bool, true)));
        EXPECT_FALSE(meter.isSampling());
        ASSERT_TRUE(
            QMetaObject::invokeMethod(&Session::instance(), slot, Qt::DirectConnection, Q_ARG(bool, false)));
        EXPECT_FALSE(meter.isSampling()); // waking starts nothing; the next menu does
    }
}

TEST_F(SystemInfoManagerTest, DebugModeReloadKeepsTheLaunchDefaults)
{
    SystemInfoManager& meter = makeEnabled();
    // Stored under the normal key before the spies exist, so this post is not counted and the
    // value is there to come back to after debug mode.
    meter.setMenuBarOnly(false);
    QSignalSpy posted(&AppEvents::instance(), &AppEvents::systemInfoChanged);
    QSignalSpy syncable(&AppEvents::instance(), &AppEvents::syncableSettingsChanged);
    DebugModeManager::shared().enableDebugMode();
    EXPECT_EQ(meter.displayMode(), SystemInfoDisplayMode::Disabled);
    EXPECT_TRUE(meter.menuBarOnly()); // as at launch
    // Both settings are written back during the reload, each counted among the syncable posts; one
    // of the three systemInfoChanged posts has no syncable partner.
    EXPECT_EQ(posted.count(), 3);
    EXPECT_EQ(syncable.count(), 2);
    EXPECT_EQ(Defaults::instance().stringValue(QStringLiteral("debug_SystemInfoDisplayMode")),
              QStringLiteral("disabled"));
    EXPECT_EQ(Defaults::instance().boolValue(QStringLiteral("debug_SystemInfoMenuBarOnly")), true);
    DebugModeManager::shared().disableDebugMode();
    // The debug values went to prefixed keys, so the normal ones still hold terminal and false,
    // and leaving debug mode brings them back.
    EXPECT_EQ(meter.displayMode(), SystemInfoDisplayMode::Terminal);
    EXPECT_FALSE(meter.menuBarOnly());
}

} // namespace
} // namespace marbletray
