/*
 * Runs NmWiFiReader against objects published on a private D-Bus, and PrimaryInterface against
 * route tables and link speeds written by the tests. The adaptors hold plain property values.
 * FakeNetworkManager publishes them on one connection while the reader asks through a second, and
 * both belong to the test's thread, so answers arrive only while its event loop turns. A test
 * calls fake(), sets the primary connection and the association, then calls readOnce(), which
 * waits for the callback. The PrimaryInterface tests need neither bus nor event loop.
 */
#include "platform/NmWiFiReader.h"

#include "platform/PrimaryInterface.h"
#include "support/NetFixture.h"
#include "support/PrivateBus.h"
#include "support/TempEnvironment.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

namespace marbletray {
namespace {

// Upper bound in milliseconds. The waits end as soon as their condition holds, so only a failing
// test takes this long.
constexpr int waitMs = 5000;
const QString nmService = QStringLiteral("org.freedesktop.NetworkManager");

// ---- A stand-in for NetworkManager on a private bus ------------------------------------------

class ManagerAdaptor final : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.NetworkManager")
    Q_PROPERTY(QDBusObjectPath PrimaryConnection MEMBER primaryConnection)
    Q_PROPERTY(QList<QDBusObjectPath> Devices MEMBER devices)

public:
    // The parent is the object that gets exported: Qt finds adaptors among its children, and it
    // deletes them.
    explicit ManagerAdaptor(QObject* parent)
        : QDBusAbstractAdaptor(parent)
    {}
    // D-Bus has no empty object path, so "/" stands for no primary connection.
    QDBusObjectPath primaryConnection{QStringLiteral("/")};
    QList<QDBusObjectPath> devices;
};

// The middle step from the manager to a device: PrimaryConnection names this object, and its
// Devices name the hardware in use.
class ActiveAdaptor final : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.NetworkManager.Connection.Active")
    Q_PROPERTY(QList<QDBusObjectPath> Devices MEMBER devices)

public:
    explicit ActiveAdaptor(QObject* parent)
        : QDBusAbstractAdaptor(parent)
    {}
    QList<QDBusObjectPath> devices;
};

// Used twice, for eth0 and for wlan0. ipInterface stays empty in these tests, so the names they
// expect match the interface field.
class DeviceAdaptor final : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.NetworkManager.Device")
    Q_PROPERTY(QString Interface MEMBER interface)
    Q_PROPERTY(QString IpInterface MEMBER ipInterface)
    Q_PROPERTY(uint DeviceType MEMBER deviceType)

public:
    explicit DeviceAdaptor(QObject* parent)
        : QDBusAbstractAdaptor(parent)
    {}
    QString interface;
    QString ipInterface;
    uint deviceType = 0;
};

// Shares its parent object with the Wi-Fi DeviceAdaptor, so a single path answers for both D-Bus
// interfaces.
class WirelessAdaptor final : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.NetworkManager.Device.Wireless")
    Q_PROPERTY(QDBusObjectPath ActiveAccessPoint MEMBER activeAccessPoint)

public:
    explicit WirelessAdaptor(QObject* parent)
        : QDBusAbstractAdaptor(parent)
    {}
    QDBusObjectPath activeAccessPoint{QStringLiteral("/")};
};

// The property types decide the D-Bus types: Ssid travels as bytes because a network name need not
// be valid text, and Strength as a single byte.
class AccessPointAdaptor final : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.NetworkManager.AccessPoint")
    Q_PROPERTY(QByteArray Ssid MEMBER ssid)
    Q_PROPERTY(QString HwAddress MEMBER hwAddress)
    Q_PROPERTY(uint Frequency MEMBER frequency)
    Q_PROPERTY(uchar Strength MEMBER strength)

public:
    explicit AccessPointAdaptor(QObject* parent)
        : QDBusAbstractAdaptor(parent)
    {}
    QByteArray ssid;
    QString hwAddress;
    uint frequency = 0;
    uchar strength = 0;
};

/// One wired device (eth0) and one Wi-Fi device (wlan0) with an access point.
class FakeNetworkManager
{
public:
    // The paths and the QObjects have member initializers, so they exist before this body uses
    // them, although they are declared further down.
    explicit FakeNetworkManager(QDBusConnection bus)
        : m_bus(std::move(bus))
    {
        // The QObject members own the adaptors and delete them. The public pointers only let tests
        // change values.
        manager = new ManagerAdaptor(&m_root);
        active = new ActiveAdaptor(&m_active);
        wired = new DeviceAdaptor(&m_wired);
        wired->interface = QStringLiteral("eth0");
        // NetworkManager numbers its device types: 1 is Ethernet and 2 is Wi-Fi.
        wired->deviceType = 1;
        wifi = new DeviceAdaptor(&m_wifi);
        wifi->interface = QStringLiteral("wlan0");
        wifi->deviceType = 2;
        wireless = new WirelessAdaptor(&m_wifi);
        accessPoint = new AccessPointAdaptor(&m_accessPoint);
        accessPoint->ssid = "Maison";
        accessPoint->hwAddress = QStringLiteral("AA:BB:CC:DD:EE:01");
        accessPoint->frequency = 2437;
        accessPoint->strength = 80;
        manager->devices = {QDBusObjectPath(wiredPath), QDBusObjectPath(wifiPath)};
        // Publishes the adaptors' interfaces only, not the members of the plain QObject that
        // carries them.
        const auto options = QDBusConnection::ExportAdaptors;
        // The service name is taken last, so a client that finds the name also finds every object.
        // The chain stops at the first failure and leaves registered false, which fake() reports.
        registered =
            m_bus.registerObject(QStringLiteral("/org/freedesktop/NetworkManager"), &m_root, options) &&
            m_bus.registerObject(activePath, &m_active, options) &&
            m_bus.registerObject(wiredPath, &m_wired, options) &&
            m_bus.registerObject(wifiPath, &m_wifi, options) &&
            m_bus.registerObject(accessPointPath, &m_accessPoint, options) &&
            m_bus.registerService(nmService);
    }
    // Gives up the name while the connection is still open. The objects leave the bus when their
    // QObjects are destroyed.
    ~FakeNetworkManager() { m_bus.unregisterService(nmService); }

    // Changes stored values and emits no change signal, so it has to come before the read that
    // should see it. The reader then follows the manager to activePath, and from there to
    // devicePath.
    void setPrimary(const QString& devicePath)
    {
        manager->primaryConnection = QDBusObjectPath(activePath);
        active->devices = {QDBusObjectPath(devicePath)};
    }
    // Independent of setPrimary: Wi-Fi can be associated while the wired device is primary.
    void associate(bool on)
    {
        wireless->activeAccessPoint = QDBusObjectPath(on ? accessPointPath : QStringLiteral("/"));
    }

    const QString activePath = QStringLiteral("/org/freedesktop/NetworkManager/ActiveConnection/1");
    const QString wiredPath = QStringLiteral("/org/freedesktop/NetworkManager/Devices/1");
    const QString wifiPath = QStringLiteral("/org/freedesktop/NetworkManager/Devices/2");
    const QString accessPointPath = QStringLiteral("/org/freedesktop/NetworkManager/AccessPoint/7");

    bool registered = false;
    ManagerAdaptor* manager = nullptr;
    ActiveAdaptor* active = nullptr;
    DeviceAdaptor* wired = nullptr;
    DeviceAdaptor* wifi = nullptr;
    WirelessAdaptor* wireless = nullptr;
    AccessPointAdaptor* accessPoint = nullptr;

private:
    // A handle to the connection the fixture opened, so a copy refers to that same connection.
    QDBusConnection m_bus;
    QObject m_root;
    QObject m_active;
    QObject m_wired;
    QObject m_wifi;
    QObject m_accessPoint;
};

// Member order matters: m_net takes its folder from m_env, and the bus is declared first so that
// it outlives the connections to it.
class NmWiFiReaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Skipping leaves both connection pointers null, and TearDown still runs, hence its
        // checks.
        if (m_bus.address().isEmpty())
            GTEST_SKIP() << "no dbus-daemon";
        // Separate named connections make the reader's calls pass through the bus daemon, as they
        // would between two processes.
        m_service = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(m_bus.address(), QStringLiteral("fake-nm")));
        m_client = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(m_bus.address(), QStringLiteral("reader")));
        ASSERT_TRUE(m_service->isConnected());
        m_net.setInterface(QStringLiteral("eth0"), 0, 0);
        m_net.setSpeed(QStringLiteral("eth0"), "2500\n");
        // Two default routes, with wlan0 listed first at metric 600 and eth0 second at metric 100.
        // Taking the first row would give wlan0; comparing metrics gives eth0.
        m_env.writeFile(
            QStringLiteral("proc/net/route"),
            "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
            "wlan0\t00000000\t0101A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n"
            "eth0\t00000000\t0101A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n");
    }
    void TearDown() override
    {
        // The fake goes first because its destructor still needs the service connection to release
        // the name.
        m_fake.reset();
        if (m_service)
            QDBusConnection::disconnectFromBus(QStringLiteral("fake-nm"));
        if (m_client)
            QDBusConnection::disconnectFromBus(QStringLiteral("reader"));
    }

    // Call it at most once in a test: a second fake would be built before the first is dropped,
    // and would find its paths taken. A test that does not call it runs with no NetworkManager on
    // the bus.
    FakeNetworkManager& fake()
    {
        m_fake = std::make_unique<FakeNetworkManager>(*m_service);
        EXPECT_TRUE(m_fake->registered);
        return *m_fake;
    }

    ConnectionReading readOnce()
    {
        // A new reader for each call, kept alive until the wait below is over.
        NmWiFiReader reader(*m_client, m_env.filesDir() + QStringLiteral("/proc"), m_net.root());
        // Tells a callback that has not come yet from one that brought an empty reading.
        std::optional<ConnectionReading> result;
        reader.read([&](ConnectionReading reading) { result = std::move(reading); });
        EXPECT_FALSE(result); // never inside the call
        // Turns the event loop that serves both the fake's answers and the reader's callback. On a
        // timeout the expectation fails and the caller gets an empty reading.
        EXPECT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, waitMs));
        return result.value_or(ConnectionReading{});
    }

    test::PrivateBus m_bus;
    test::TempEnvironment m_env;
    test::NetFixture m_net{m_env.filesDir() + QStringLiteral("/net")};
    std::unique_ptr<QDBusConnection> m_service;
    std::unique_ptr<QDBusConnection> m_client;
    std::unique_ptr<FakeNetworkManager> m_fake;
};

TEST_F(NmWiFiReaderTest, WiredPrimaryWhileWiFiIsUpReadsEthernetOnly)
{
    FakeNetworkManager& nm = fake();
    nm.setPrimary(nm.wiredPath);
    // Wi-Fi has an access point to report, so its absence from the reading comes from the choice
    // of device.
    nm.associate(true);
    const ConnectionReading reading = readOnce();
    ASSERT_TRUE(reading.wired);
    EXPECT_EQ(reading.wired->interfaceName, QStringLiteral("eth0"));
    EXPECT_EQ(reading.wired->speedMbps, 2500);
    EXPECT_FALSE(reading.wireless);
}

TEST_F(NmWiFiReaderTest, WiFiPrimaryReadsTheAccessPoint)
{
    FakeNetworkManager& nm = fake();
    // The route table still prefers eth0, so a wireless result shows that the primary connection
    // outranks the default route.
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

TEST_F(NmWiFiReaderTest, NoAccessPointReadsNothing)
{
    FakeNetworkManager& nm = fake();
    nm.setPrimary(nm.wifiPath);
    // The primary device has no access point, and the eth0 route must not be used in its place.
    nm.associate(false);
    const ConnectionReading reading = readOnce();
    EXPECT_FALSE(reading.wired);
    EXPECT_FALSE(reading.wireless);
}

TEST_F(NmWiFiReaderTest, WithoutAPrimaryConnectionTheDefaultRouteDecides)
{
    // setPrimary is not called, so PrimaryConnection stays "/" and the route table has to decide.
    FakeNetworkManager& nm = fake();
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

// Nothing owns the service name, and the route through eth0 must not yield a reading by itself.
// The elapsed time is recorded, not checked; only waitMs bounds it.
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
    // The name was never opened, so this is a disconnected connection. The callback must still
    // come later, not from inside read().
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
    // Flags are hexadecimal bits: 1 means up and 2 means gateway, so 0003 qualifies and 0002 does
    // not. A default route has destination 00000000. In the second row metric 100 beats 600,
    // giving eth0; "zz" is no destination at all.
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
    // The rows above all follow a header; here even that is absent.
    EXPECT_EQ(PrimaryInterface::fromRouteTable(QByteArrayView()), std::nullopt);
}

TEST(PrimaryInterfaceTest, LinkSpeed)
{
    test::TempEnvironment env;
    const test::NetFixture net(env.filesDir() + QStringLiteral("/net"));
    net.setSpeed(QStringLiteral("eth0"), "1000\n");
    net.setSpeed(QStringLiteral("eth1"), "-1\n");
    EXPECT_EQ(PrimaryInterface::linkSpeedMbps(QStringLiteral("eth0"), net.root()), 1000);
    EXPECT_EQ(PrimaryInterface::linkSpeedMbps(QStringLiteral("eth1"), net.root()), std::nullopt);
    EXPECT_EQ(PrimaryInterface::linkSpeedMbps(QStringLiteral("eth9"), net.root()), std::nullopt);
    // Joined to the root, this name would lead back to eth0 and its 1000, so no value means that
    // the name itself is refused.
    EXPECT_EQ(PrimaryInterface::linkSpeedMbps(QStringLiteral("../net/eth0"), net.root()), std::nullopt);
    EXPECT_EQ(PrimaryInterface::ipv4Address(QStringLiteral("lo")), std::nullopt); // loopback never counts
}

} // namespace
} // namespace marbletray

#include "NmWiFiReaderTest.moc"
