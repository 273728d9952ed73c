/*
 * Checks how byte counters of network interfaces become speeds, and when the meter samples,
 * publishes, clears and stores its state. The first test hands counter maps straight to the
 * calculation; the others run a whole NetworkManager on counters from a fixture folder. Where
 * speeds matter, a test changes the counters, advances a fake clock and then lets the event loop
 * run until a sample is published. Settings, timings, debug mode and application events are shared
 * by the process, so the order of set-up and clean-up matters.
 */
#include "widgets/NetworkManager.h"

#include "model/DebugModeManager.h"
#include "platform/AppEvents.h"
#include "platform/Timings.h"
#include "platform/desktop/Session.h"
#include "platform/settings/Defaults.h"
#include "support/LogCapture.h"
#include "support/NetFixture.h"
#include "support/TempEnvironment.h"
#include "support/Waits.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace marbletray {
namespace {

using marbletray::test::waitMs;

using Counters = NetworkManager::Counters;

// Each item is a name, the bytes received and the bytes sent, in that order.
Counters counters(std::initializer_list<std::tuple<const char*, quint64, quint64>> list)
{
    Counters out;
    for (const auto& [name, rx, tx] : list)
        out.emplace(QString::fromLatin1(name), InterfaceCounters{rx, tx});
    return out;
}

TEST(NetworkThroughputTest, PerInterfaceDeltas)
{
    struct Case
    {
        const char* name;
        Counters before;
        Counters after;
        qint64 elapsedMs;
        std::optional<std::pair<double, double>> expected;
    };
    // Differences are taken per interface and per direction, then summed and scaled to a second:
    // "steady" is (3000 - 1000) + (1000 - 0) = 3000 in, and 500 bytes in half a second are 1000
    // per second. A counter that fell adds 0 for its own direction only: eth0 drops from 5000 to
    // 100 received, yet its 1000 sent bytes still count. Without positive elapsed time there is no
    // speed at all.
    const Case cases[] = {
        {"steady", counters({{"eth0", 1000, 500}, {"wlan0", 0, 0}}),
         counters({{"eth0", 3000, 1500}, {"wlan0", 1000, 0}}), 1000, std::pair(3000.0, 1000.0)},
        {"half a second", counters({{"eth0", 0, 0}}), counters({{"eth0", 500, 100}}), 500,
         std::pair(1000.0, 200.0)},
        {"counter reset counts 0", counters({{"eth0", 5000, 5000}, {"wlan0", 0, 0}}),
         counters({{"eth0", 100, 6000}, {"wlan0", 300, 0}}), 1000, std::pair(300.0, 1000.0)},
        {"vanished interface counts 0", counters({{"eth0", 0, 0}, {"usb0", 0, 0}}),
         counters({{"eth0", 10, 10}}), 1000, std::pair(10.0, 10.0)},
        {"new interface counts 0", counters({{"eth0", 0, 0}}),
         counters({{"eth0", 10, 10}, {"usb0", 99999999, 99999999}}), 1000, std::pair(10.0, 10.0)},
        {"64-bit counters", counters({{"eth0", 0xFFFFFFFF00000000ull, 0}}),
         counters({{"eth0", 0xFFFFFFFF00001000ull, 0}}), 1000, std::pair(4096.0, 0.0)},
        {"no time passed", counters({{"eth0", 0, 0}}), counters({{"eth0", 10, 10}}), 0, std::nullopt},
        {"clock went back", counters({{"eth0", 0, 0}}), counters({{"eth0", 10, 10}}), -5, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<NetworkSpeed> speed = NetworkManager::throughput(c.before, c.after, c.elapsedMs);
        // Must end the test on a mismatch, since the expected value is dereferenced below whenever
        // a speed came back.
        ASSERT_EQ(speed.has_value(), c.expected.has_value());
        if (speed) {
            EXPECT_DOUBLE_EQ(speed->bytesInPerSec, c.expected->first);
            EXPECT_DOUBLE_EQ(speed->bytesOutPerSec, c.expected->second);
        }
    }
}

class NetworkManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_saved = Timings::current();
        // The sampling timer runs in real time even under a fake clock, so a short interval keeps
        // the waits short.
        Timings::current().networkSampleIntervalMs = 20;
        // Both interfaces start at 1000 bytes each way; the speeds expected in the tests are
        // differences from that.
        m_net.setInterface(QStringLiteral("eth0"), 1000, 1000);
        m_net.setInterface(QStringLiteral("br0"), 1000, 1000, true, true);
    }
    void TearDown() override
    {
        // The manager goes first, so that it no longer reacts while the shared state below is put
        // back.
        m_manager.reset();
        Timings::current() = m_saved;
        // A test that stopped at a failed assertion may have left debug mode on, which would carry
        // over into the next test.
        if (DebugModeManager::shared().isDebugMode())
            DebugModeManager::shared().disableDebugMode();
    }

    NetworkManager& make(const QString& root = {})
    {
        // Replaces the manager of an earlier call, so a reference returned before is no longer
        // valid.
        m_manager = std::make_unique<NetworkManager>(Defaults::instance(),
                                                     NetworkSampler(root.isEmpty() ? m_net.root() : root));
        return *m_manager;
    }
    NetworkManager& makeEnabled()
    {
        // Stored before the manager is built, which takes its mode from the settings.
        Defaults::instance().setValue(QStringLiteral("NetworkDisplayMode"), QStringLiteral("discreet"));
        return make();
    }

    test::TempEnvironment m_env;
    // Its initializer uses m_env, so it has to be declared after it.
    test::NetFixture m_net{m_env.filesDir() + QStringLiteral("/net")};
    Timings m_saved;
    std::unique_ptr<NetworkManager> m_manager;
};

TEST_F(NetworkManagerTest, StoredModes)
{
    // "graph" is accepted as another word for Discreet. The comparison heeds case, and an unknown,
    // empty, missing or non-text value means Disabled.
    const std::pair<QVariant, NetworkDisplayMode> cases[] = {
        {QStringLiteral("graph"), NetworkDisplayMode::Discreet},
        {QStringLiteral("discreet"), NetworkDisplayMode::Discreet},
        {QStringLiteral("Discreet"), NetworkDisplayMode::Disabled},
        {QString(), NetworkDisplayMode::Disabled},
        {QVariant(), NetworkDisplayMode::Disabled},
        {true, NetworkDisplayMode::Disabled},
    };
    for (const auto& [stored, mode] : cases) {
        Defaults::instance().setValue(QStringLiteral("NetworkDisplayMode"), stored);
        // Taken before the manager is built, to show that loading settings writes no new key.
        const QStringList keys = Defaults::instance().keys();
        NetworkManager& meter = make();
        EXPECT_EQ(meter.displayMode(), mode) << stored.toString().toStdString();
        EXPECT_TRUE(meter.menuBarOnly());
        EXPECT_EQ(Defaults::instance().keys(), keys);
    }
}

TEST_F(NetworkManagerTest, FirstReadingIsABaselineThenEachIntervalIsPublished)
{
    // Installed before sampling starts, so that the baseline and the later readings take their
    // time from the same clock.
    auto clock = test::FakeClock::install();
    NetworkManager& meter = makeEnabled();
    QSignalSpy published(&meter, &NetworkManager::currentSpeedChanged);
    meter.startLiveRefresh();
    EXPECT_TRUE(meter.isSampling());
    EXPECT_FALSE(meter.currentSpeed());
    EXPECT_EQ(published.count(), 0);

    m_net.setInterface(QStringLiteral("eth0"), 3000, 1500);
    m_net.setInterface(QStringLiteral("br0"), 900000, 900000, true, true); // a bridge is left out
    // The counters are changed before the clock moves, and no event is handled in between, so one
    // sample sees both. That gives 2000 bytes in 2 s = 1000 per second in, and 500 in 2 s = 250
    // out.
    clock->advanceMs(2000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return published.count() > 0; }, waitMs));
    ASSERT_TRUE(meter.currentSpeed());
    EXPECT_DOUBLE_EQ(meter.currentSpeed()->bytesInPerSec, 1000.0);
    EXPECT_DOUBLE_EQ(meter.currentSpeed()->bytesOutPerSec, 250.0);

    // The clock does not move: nothing more is published.
    QTest::qWait(100);
    // Several timer ticks have passed by now, each with no time elapsed on the fake clock, and
    // such a reading yields no speed.
    EXPECT_EQ(published.count(), 1);

    // An interface comes and the first one resets: no spike.
    m_net.setInterface(QStringLiteral("eth0"), 10, 10);
    // A gibibyte on an interface with no earlier reading: counted from 0 it would show as a huge
    // speed.
    m_net.setInterface(QStringLiteral("wlan0"), 1u << 30, 1u << 30);
    clock->advanceMs(1000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return published.count() > 1; }, waitMs));
    EXPECT_DOUBLE_EQ(meter.currentSpeed()->bytesInPerSec, 0.0);

    // It vanishes again: still nothing counted for it.
    m_net.removeInterface(QStringLiteral("wlan0"));
    // From 10 to 110 received is 100 bytes in one second; the sent counter stays at 10.
    m_net.setInterface(QStringLiteral("eth0"), 110, 10);
    clock->advanceMs(1000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return published.count() > 2; }, waitMs));
    EXPECT_DOUBLE_EQ(meter.currentSpeed()->bytesInPerSec, 100.0);
    EXPECT_DOUBLE_EQ(meter.currentSpeed()->bytesOutPerSec, 0.0);
}

TEST_F(NetworkManagerTest, StoppingDropsTheBaselineAndKeepsTheLastSample)
{
    auto clock = test::FakeClock::install();
    NetworkManager& meter = makeEnabled();
    QSignalSpy published(&meter, &NetworkManager::currentSpeedChanged);
    meter.startLiveRefresh();
    m_net.setInterface(QStringLiteral("eth0"), 2000, 1000);
    clock->advanceMs(1000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return published.count() > 0; }, waitMs));
    meter.stopLiveRefresh();
    EXPECT_FALSE(meter.isSampling());
    ASSERT_TRUE(meter.currentSpeed());

    // Minutes later: the restart takes a new baseline instead of averaging the pause.
    m_net.setInterface(QStringLiteral("eth0"), 900000, 1000);
    // Measured against the old baseline, the pause would come out as 898000 bytes in 300 s, about
    // 2993 per second.
    clock->advanceMs(300000);
    meter.startLiveRefresh();
    // The restart publishes nothing by itself, so the value shown is still the sample from before
    // the stop: 1000 bytes in 1 s.
    EXPECT_EQ(published.count(), 1);
    EXPECT_DOUBLE_EQ(meter.currentSpeed()->bytesInPerSec, 1000.0);
}

TEST_F(NetworkManagerTest, DisabledMeterSamplesNothingAndDisablingClears)
{
    // Nothing is stored yet, so this manager is disabled. The reference ends when makeEnabled()
    // below replaces the manager.
    NetworkManager& off = make();
    off.startLiveRefresh();
    EXPECT_FALSE(off.isSampling());

    auto clock = test::FakeClock::install();
    NetworkManager& meter = makeEnabled();
    meter.startLiveRefresh();
    m_net.setInterface(QStringLiteral("eth0"), 5000, 5000);
    clock->advanceMs(1000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return meter.currentSpeed().has_value(); }, waitMs));
    // The spies are created after the first sample, so they count only what disabling the meter
    // sends.
    QSignalSpy posted(&AppEvents::instance(), &AppEvents::networkChanged);
    QSignalSpy syncable(&AppEvents::instance(), &AppEvents::syncableSettingsChanged);
    meter.setDisplayMode(NetworkDisplayMode::Disabled);
    EXPECT_FALSE(meter.isSampling());
    EXPECT_FALSE(meter.currentSpeed());
    EXPECT_EQ(posted.count(), 1);
    EXPECT_EQ(syncable.count(), 1);
    EXPECT_EQ(Defaults::instance().stringValue(QStringLiteral("NetworkDisplayMode")),
              QStringLiteral("disabled"));
}

TEST_F(NetworkManagerTest, ScreensGoingDarkStopSampling)
{
    NetworkManager& meter = makeEnabled();
    meter.startLiveRefresh();
    // The slot is called by name, and the call returns false if no such slot exists. The direct
    // connection runs it before returning, so the result can be checked without waiting.
    ASSERT_TRUE(QMetaObject::invokeMethod(&Session::instance(), "onScreenSaverActiveChanged",
                                          Qt::DirectConnection, Q_ARG(bool, true)));
    EXPECT_FALSE(meter.isSampling());
    ASSERT_TRUE(QMetaObject::invokeMethod(&Session::instance(), "onScreenSaverActiveChanged",
                                          Qt::DirectConnection, Q_ARG(bool, false)));
    // The screens coming back do not resume sampling; it takes another startLiveRefresh().
    EXPECT_FALSE(meter.isSampling());
}

TEST_F(NetworkManagerTest, UnreadableCountersAreLoggedAndCountNothing)
{
    test::LogCapture capture;
    auto clock = test::FakeClock::install();
    Defaults::instance().setValue(QStringLiteral("NetworkDisplayMode"), QStringLiteral("discreet"));
    // Nothing has been written under this root, so the counters cannot be read from the first
    // reading on.
    NetworkManager& meter = make(m_env.filesDir() + QStringLiteral("/none"));
    QSignalSpy published(&meter, &NetworkManager::currentSpeedChanged);
    meter.startLiveRefresh();
    clock->advanceMs(1000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return published.count() > 0; }, waitMs));
    // Unreadable counters still publish a sample, with a speed of 0, rather than holding it back.
    EXPECT_DOUBLE_EQ(meter.currentSpeed()->bytesInPerSec, 0.0);
    // Read every second while a menu is open: written when it begins and when it ends.
    clock->advanceMs(1000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return published.count() > 1; }, waitMs));
    // The baseline and both later readings failed, but only the first failure is written.
    EXPECT_EQ(capture.messages(QStringLiteral("Network")),
              QStringList{QStringLiteral("getifaddrs() failed")});
    // This temporary fixture writes counters under the root the running meter already reads, so
    // its next reading succeeds.
    test::NetFixture(m_env.filesDir() + QStringLiteral("/none")).setInterface(QStringLiteral("eth0"), 10, 10);
    clock->advanceMs(1000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return published.count() > 2; }, waitMs));
    clock->advanceMs(1000);
    // A second good reading, to show that the recovery is written once and not with each success.
    ASSERT_TRUE(QTest::qWaitFor([&] { return published.count() > 3; }, waitMs));
    EXPECT_EQ(
        capture.messages(QStringLiteral("Network")),
        (QStringList{QStringLiteral("getifaddrs() failed"), QStringLiteral("Network counters read again")}));
}

TEST_F(NetworkManagerTest, DebugModeReloadKeepsTheLaunchDefaults)
{
    NetworkManager& meter = makeEnabled();
    // Set before the spies exist, so its own notices are not counted. False differs from the
    // default, so the reload below has something to change.
    meter.setMenuBarOnly(false);
    QSignalSpy posted(&AppEvents::instance(), &AppEvents::networkChanged);
    QSignalSpy syncable(&AppEvents::instance(), &AppEvents::syncableSettingsChanged);
    // Switching the mode makes the existing manager reload from keys with the prefix "debug_". The
    // normal keys stay as they were, which is why Discreet and false return once debug mode is
    // off.
    DebugModeManager::shared().enableDebugMode();
    EXPECT_EQ(meter.displayMode(), NetworkDisplayMode::Disabled);
    EXPECT_TRUE(meter.menuBarOnly());
    // The counts are exact: a notice added to or dropped from the reload changes them.
    EXPECT_EQ(posted.count(), 3);
    EXPECT_EQ(syncable.count(), 2);
    EXPECT_EQ(Defaults::instance().boolValue(QStringLiteral("debug_NetworkMenuBarOnly")), true);
    DebugModeManager::shared().disableDebugMode();
    EXPECT_EQ(meter.displayMode(), NetworkDisplayMode::Discreet);
    EXPECT_FALSE(meter.menuBarOnly());
}

} // namespace
} // namespace marbletray
