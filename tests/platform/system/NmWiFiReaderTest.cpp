/*
 * Drives NmWiFiReader against a fake NetworkManager on a private D-Bus, with the route table and
 * link speeds taken from files in a temporary folder. A test sets the primary connection and the
 * association on the fake, then calls readOnce, which runs the event loop until the asynchronous
 * answer arrives. One test puts WiFiManager on top of the reader to check repeated sampling and
 * change signals. The PrimaryInterface tests use no bus and check the route and speed parsing
 * directly.
 */
#include "platform/system/NmWiFiReader.h"

#include "platform/AppEvents.h"
#include "platform/Timings.h"
#include "platform/settings/Defaults.h"
#include "platform/system/PrimaryInterface.h"
#include "support/FakeNetworkManager.h"
#include "support/NetFixture.h"
#include "support/PrivateBus.h"
#include "support/TempEnvironment.h"
#include "support/Waits.h"
#include "widgets/WiFiManager.h"

#include <QDBusConnection>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace marbletray {
namespace {

using marbletray::test::waitMs;

class NmWiFiReaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Skipping here returns from SetUp before the connections exist and keeps the test body
        // from running. TearDown still runs, hence its null checks.
        if (m_bus.address().isEmpty())
            GTEST_SKIP() << "no dbus-daemon";
        // Two named connections make the fake and the reader separate peers, so calls between them
        // really cross the bus.
        m_service = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(m_bus.address(), QStringLiteral("fake-nm")));
        m_client = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(m_bus.address(), QStringLiteral("reader")));
        ASSERT_TRUE(m_service->isConnected());
        m_net.setInterface(QStringLiteral("eth0"), 0, 0);
        m_net.setSpeed(QStringLiteral("eth0"), "2500\n");
        // Two default routes (destination 0), both up. wlan0 comes first but has metric 600, so
        // eth0 with metric 100 is the one to be chosen.
        m_env.writeFile(
            QStringLiteral("proc/net/route"),
            "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
            "wlan0\t00000000\t0101A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n"
            "eth0\t00000000\t0101A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n");
    }
    void TearDown() override
    {
        // The fake was built on the service connection and goes before it. The names must then be
        // released: Qt keeps connections by name for the whole process, and connectToBus would
        // otherwise hand the next test the old connection to a bus that is gone.
        m_fake.reset();
        if (m_service)
            QDBusConnection::disconnectFromBus(QStringLiteral("fake-nm"));
        if (m_client)
            QDBusConnection::disconnectFromBus(QStringLiteral("reader"));
    }

    // Not part of SetUp, so that a test can run with no NetworkManager on the bus. Call it once
    // per test: a second call destroys the earlier fake and leaves the first reference dangling.
    test::FakeNetworkManager& fake()
    {
        m_fake = std::make_unique<test::FakeNetworkManager>(*m_service);
        EXPECT_TRUE(m_fake->registered);
        return *m_fake;
    }

    // Makes one reading with a new reader and waits for its callback. After a timeout the failure
    // is recorded and an empty reading returned; the checks are EXPECT because ASSERT cannot be
    // used in a function that returns a value.
    ConnectionReading readOnce()
    {
        NmWiFiReader reader(*m_client, m_env.filesDir() + QStringLiteral("/proc"), m_net.root());
        std::optional<ConnectionReading> result;
        reader.read([&](ConnectionReading reading) { result = std::move(reading); });
        EXPECT_FALSE(result); // never inside the call
        EXPECT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, waitMs));
        return result.value_or(ConnectionReading{});
    }

    // The order of declaration matters: m_net takes its path from m_env, and the bus, declared
    // first, is destroyed last, after the connections that use it.
    test::PrivateBus m_bus;
    test::TempEnvironment m_env;
    test::NetFixture m_net{m_env.filesDir() + QStringLiteral("/net")};
    std::unique_ptr<QDBusConnection> m_service;
    std::unique_ptr<QDBusConnection> m_client;
    std::unique_ptr<test::FakeNetworkManager> m_fake;
};

TEST_F(NmWiFiReaderTest, WiredPrimaryWhileWiFiIsUpReadsEthernetOnly)
{
    test::FakeNetworkManager& nm = fake();
    nm.setPrimary(nm.wiredPath);
    nm.associate(true);
    const ConnectionReading reading = readOnce();
    ASSERT_TRUE(reading.wired);
    EXPECT_EQ(reading.wired->interfaceName, QStringLiteral("eth0"));
    EXPECT_EQ(reading.wired->speedMbps, 2500);
    EXPECT_FALSE(reading.wireless);
}

TEST_F(NmWiFiReaderTest, WiFiPrimaryReadsTheAccessPoint)
{
    test::FakeNetworkManager& nm = fake();
    nm.setPrimary(nm.wifiPath);
    nm.associate(true);
    const ConnectionReading reading = readOnce();
    EXPECT_FALSE(reading.wired);
    ASSERT_TRUE(reading.wireless);
    EXPECT_EQ(reading.wireless->interfaceName, QStringLiteral("wlan0"));
    EXPECT_EQ(reading.wireless->ssid, QByteArray("Maison"));
    EXPECT_EQ(reading.wireless->bssid, QStringLiteral("AA:BB:CC:DD:EE:01"));
    EXPECT_EQ(reading.wireless->frequencyMHz, 2437u);
    EXPECT_EQ(reading.wireless->strengthPercent, 80);
    // There is no such Wi-Fi device here: nl80211 does not answer.
    EXPECT_FALSE(reading.wireless->signalDbm);
    EXPECT_FALSE(reading.wireless->phyMode);
}

// Wi-Fi is primary but not associated. The reading must stay empty on both sides: the default
// route through eth0 does not step in once a primary connection is known.
TEST_F(NmWiFiReaderTest, NoAccessPointReadsNothing)
{
    test::FakeNetworkManager& nm = fake();
    nm.setPrimary(nm.wifiPath);
    nm.associate(false);
    const ConnectionReading reading = readOnce();
    EXPECT_FALSE(reading.wired);
    EXPECT_FALSE(reading.wireless);
}

TEST_F(NmWiFiReaderTest, WithoutAPrimaryConnectionTheDefaultRouteDecides)
{
    test::FakeNetworkManager& nm = fake();
    // setPrimary is not called, so the reader has to fall back on the route table, which wins over
    // the associated Wi-Fi.
    nm.associate(true);
    // The route table's lowest metric is eth0: wired.
    ConnectionReading reading = readOnce();
    ASSERT_TRUE(reading.wired);
    EXPECT_EQ(reading.wired->interfaceName, QStringLiteral("eth0"));

    // No default route at all: the Wi-Fi device is read.
    m_env.writeFile(QStringLiteral("proc/net/route"), "Iface\tDestination\n");
    reading = readOnce();
    EXPECT_FALSE(reading.wired);
    ASSERT_TRUE(reading.wireless);
}

TEST_F(NmWiFiReaderTest, TheServicePublishesEachChangeOnceOverTheBus)
{
    test::FakeNetworkManager& nm = fake();
    nm.setPrimary(nm.wifiPath);
    nm.associate(true);
    Defaults::instance().setValue(QStringLiteral("WiFiEnabled"), true);
    // At 30 ms a sample, the 300 ms wait below spans about ten intervals, enough to show that
    // equal readings stay silent.
    Timings::current().wifiSampleIntervalMs = 30;
    auto reader =
        std::make_unique<NmWiFiReader>(*m_client, m_env.filesDir() + QStringLiteral("/proc"), m_net.root());
    WiFiManager wifi(Defaults::instance(), std::move(reader));
    // Connected before the refresh starts, so that the first signal is counted too.
    QSignalSpy changed(&AppEvents::instance(), &AppEvents::wifiChanged);
    wifi.startLiveRefresh();
    ASSERT_TRUE(QTest::qWaitFor([&] { return wifi.currentInfo().has_value(); }, waitMs));
    EXPECT_EQ(wifi.currentInfo()->ssid, QStringLiteral("Maison"));
    // Derived from the access point's 2437 MHz: (2437 − 2407) / 5 = 6.
    EXPECT_EQ(wifi.currentInfo()->channelNumber, 6);
    EXPECT_EQ(wifi.currentInfo()->band, QStringLiteral("2,4 GHz"));
    EXPECT_EQ(wifi.currentInfo()->rssi, -40); // estimated from 80 %
    EXPECT_EQ(wifi.currentInfo()->phyMode, QStringLiteral("Wi-Fi"));
    // Several more readings of the same association post nothing.
    QTest::qWait(300);
    EXPECT_EQ(changed.count(), 1);

    // The user plugs a cable in: Ethernet only, posted once per value.
    nm.setPrimary(nm.wiredPath);
    ASSERT_TRUE(QTest::qWaitFor([&] { return wifi.ethernetInfo().has_value(); }, waitMs));
    EXPECT_FALSE(wifi.currentInfo());
    EXPECT_EQ(wifi.ethernetInfo()->speedLabel(), QStringLiteral("2.5 Gbps"));
    QTest::qWait(200);
    // The spy counts from the start: one signal for the first association, then two for the
    // switch, as the Wi-Fi value is cleared and the Ethernet value set.
    EXPECT_EQ(changed.count(), 3);
    wifi.stopLiveRefresh();
}

// fake() is not called, so nobody answers for NetworkManager. The elapsed time is only recorded;
// the limit is the wait inside readOnce.
TEST_F(NmWiFiReaderTest, NetworkManagerAbsentReadsNothingQuickly)
{
    QElapsedTimer timer;
    timer.start();
    const ConnectionReading reading = readOnce();
    EXPECT_FALSE(reading.wired);
    EXPECT_FALSE(reading.wireless);
    RecordProperty("milliseconds", static_cast<int>(timer.elapsed()));
}

TEST(NmWiFiReaderNoBusTest, NoBusReadsNothing)
{
    // A QDBusConnection made from an unknown name is simply not connected. The callback must still
    // come later, from the event loop, as it does with a bus.
    NmWiFiReader reader(QDBusConnection(QStringLiteral("not-connected")));
    std::optional<ConnectionReading> result;
    reader.read([&](ConnectionReading reading) { result = std::move(reading); });
    EXPECT_FALSE(result);
    ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, waitMs));
    EXPECT_FALSE(result->wired);
    EXPECT_FALSE(result->wireless);
}

TEST(PrimaryInterfaceTest, DefaultRoute)
{
    const QByteArray header =
        "Iface\tDestination\tGateway\tFlags\tRefCnt\tUse\tMetric\tMask\tMTU\tWindow\tIRTT\n";
    struct Case
    {
        QByteArray rows;
        std::optional<QString> expected;
    };
    // Flags are hexadecimal bits, 1 for up and 2 for gateway. 0003 qualifies, while 0002 is a
    // gateway route that is not up. The third row is up but has a nonzero destination, and "zz" is
    // not a hexadecimal number.
    const Case cases[] = {
        {"eth0\t00000000\t0101A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n", QStringLiteral("eth0")},
        {"wlan0\t00000000\t01\t0003\t0\t0\t600\t00000000\t0\t0\t0\n"
         "eth0\t00000000\t01\t0003\t0\t0\t100\t00000000\t0\t0\t0\n",
         QStringLiteral("eth0")},
        {"eth0\t0000A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n", std::nullopt}, // not a default
        {"eth0\t00000000\t01\t0002\t0\t0\t100\t00000000\t0\t0\t0\n", std::nullopt},       // not up
        {"eth0\tzz\t01\t0003\t0\t0\t100\t00000000\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PrimaryInterface::fromRouteTable(header + c.rows), c.expected) << c.rows.toStdString();
    EXPECT_EQ(PrimaryInterface::fromRouteTable(QByteArrayView()), std::nullopt);
}

TEST(PrimaryInterfaceTest, LinkSpeed)
{
    test::TempEnvironment env;
    const test::NetFixture net(env.filesDir() + QStringLiteral("/net"));
    net.setSpeed(QStringLiteral("eth0"), "1000\n");
    // The kernel reports -1 when the speed is unknown, which must become no value rather than a
    // negative speed.
    net.setSpeed(QStringLiteral("eth1"), "-1\n");
    EXPECT_EQ(PrimaryInterface::linkSpeedMbps(QStringLiteral("eth0"), net.root()), 1000);
    EXPECT_EQ(PrimaryInterface::linkSpeedMbps(QStringLiteral("eth1"), net.root()), std::nullopt);
    EXPECT_EQ(PrimaryInterface::linkSpeedMbps(QStringLiteral("eth9"), net.root()), std::nullopt);
    // The root ends in /net, so this path leads back to the existing eth0 folder and would give
    // 1000 if the name were joined on unchecked.
    EXPECT_EQ(PrimaryInterface::linkSpeedMbps(QStringLiteral("../net/eth0"), net.root()), std::nullopt);
    EXPECT_EQ(PrimaryInterface::ipv4Address(QStringLiteral("lo")), std::nullopt); // loopback never counts
}

} // namespace
} // namespace marbletray
