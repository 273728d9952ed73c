/*
 * Runs the menu's live rows for system info, network and Wi-Fi against their real managers, with
 * made-up readings below them. System figures come from files written under a temporary directory,
 * and Wi-Fi readings from a fake reader that answers when the test says so. The Wi-Fi tests share
 * one order: wifi() builds the manager, startLiveRefresh() makes it ask for a reading, answer()
 * completes that request, and stopLiveRefresh() ends the refresh before the row is checked.
 * Settings and timings are shared by the whole process, so the tests set the ones they depend on
 * and the fixture puts the timings back.
 */
#include "menu/NetworkRowView.h"
#include "menu/SystemInfoRowView.h"
#include "menu/WiFiRowView.h"
#include "platform/AppEvents.h"
#include "platform/Timings.h"
#include "platform/settings/Defaults.h"
#include "platform/system/WiFiReader.h"
#include "support/TempEnvironment.h"
#include "support/Waits.h"
#include "widgets/NetworkManager.h"
#include "widgets/WiFiManager.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace marbletray {
namespace {

using marbletray::test::waitMs;

// Readings the test hands out.
class FakeReader final : public WiFiReader
{
public:
    // Requests not yet answered, oldest first. A read stays open until answer() is called, so no
    // test depends on how fast a real reader would be.
    std::vector<Completion> pending;
    void read(Completion completion) override { pending.push_back(std::move(completion)); }
    void answer(ConnectionReading reading)
    {
        // Fails when the manager has not asked for a reading. The assertion leaves just this
        // function, so the test body goes on after it.
        ASSERT_FALSE(pending.empty());
        Completion completion = std::move(pending.front());
        // Taken out of the list before it is called: a completion that asks for the next reading
        // would add to the vector while its own entry was still in use.
        pending.erase(pending.begin());
        completion(std::move(reading));
    }
};

// A complete reading for one network. Passing std::nullopt leaves out the BSSID and keeps the
// network name, which is how a connection with an unknown access point is made.
WirelessReading wireless(std::optional<QString> bssid = QStringLiteral("AA:BB:CC:00:11:22"))
{
    WirelessReading r;
    r.interfaceName = QStringLiteral("wlan0");
    r.ssid = QByteArray("Home & Garden");
    r.bssid = bssid;
    r.frequencyMHz = 5180;
    r.strengthPercent = 70;
    r.signalDbm = -55;
    r.ipv4 = QStringLiteral("192.168.1.20");
    return r;
}

class LiveRowsTest : public ::testing::Test
{
protected:
    void SetUp() override { m_saved = Timings::current(); }
    void TearDown() override
    {
        // The manager goes before the timings change back, so it does not live on under intervals
        // that are not the test's.
        m_wifi.reset();
        Timings::current() = m_saved;
    }

    WiFiManager& wifi()
    {
        // Written before the manager is built, so that it finds Wi-Fi switched on from its first
        // look at the settings.
        Defaults::instance().setValue(QStringLiteral("WiFiEnabled"), true);
        auto reader = std::make_unique<FakeReader>();
        // The manager takes over the reader, so this plain pointer is valid just as long as m_wifi
        // holds that manager.
        m_reader = reader.get();
        m_wifi = std::make_unique<WiFiManager>(Defaults::instance(), std::move(reader));
        return *m_wifi;
    }

    test::TempEnvironment m_env;
    Timings m_saved;
    FakeReader* m_reader = nullptr;
    std::unique_ptr<WiFiManager> m_wifi;
};

// A row in an open menu repaints when its service publishes a sample, and samples are
// taken only while the refresh runs.
TEST_F(LiveRowsTest, ASampleRepaintsTheShownSystemRow)
{
    Timings::current().systemSampleIntervalMs = 20;
    m_env.writeFile(QStringLiteral("proc/stat"), "cpu  100 0 100 800 0 0 0 0 0 0\n");
    m_env.writeFile(QStringLiteral("proc/meminfo"), "MemTotal: 8000 kB\nMemAvailable: 2000 kB\n");
    Defaults::instance().setValue(QStringLiteral("SystemInfoDisplayMode"), QStringLiteral("discreet"));
    SystemInfoManager manager(Defaults::instance(),
                              SystemSampler(m_env.filesDir() + QStringLiteral("/proc"), m_env.filesDir()));
    SystemInfoRowView row(manager);
    row.resize(225, SystemInfoRowView::rowHeight);
    row.show();
    QSignalSpy samples(&manager, &SystemInfoManager::systemInfoChanged);
    // Handles what show() has queued, so those paints are already part of the count taken next.
    QCoreApplication::processEvents();
    const int before = row.paintCount();

    manager.startLiveRefresh();
    // The signal and the paint it leads to may come in different turns of the event loop, so one
    // wait covers both.
    ASSERT_TRUE(QTest::qWaitFor([&] { return samples.count() >= 2 && row.paintCount() > before; }, waitMs));
    ASSERT_TRUE(row.info().has_value());
    manager.stopLiveRefresh();
    const qsizetype taken = samples.count();
    // 100 ms is five intervals of 20 ms: a refresh still running would add samples to the count
    // taken after the stop.
    QTest::qWait(100);
    EXPECT_EQ(samples.count(), taken);
    EXPECT_FALSE(manager.isSampling());
}

// No refresh is started here, so the manager has no speed to offer and both texts are the dash.
TEST_F(LiveRowsTest, NetworkRowShowsDashesUntilASpeedIsKnown)
{
    Defaults::instance().setValue(QStringLiteral("NetworkDisplayMode"), QStringLiteral("discreet"));
    NetworkManager manager(Defaults::instance(), NetworkSampler(m_env.filesDir()));
    NetworkRowView row(manager);
    EXPECT_EQ(row.downloadText(), QStringLiteral("—"));
    EXPECT_EQ(row.uploadText(), QStringLiteral("—"));
}

TEST_F(LiveRowsTest, WiFiRowFollowsItsServiceAndItsClicks)
{
    WiFiManager& manager = wifi();
    WiFiRowView row(manager);
    row.resize(225, WiFiRowView::rowHeight);
    row.show();
    // Nothing has been answered yet: the row has no network text, and so no area that could take a
    // click.
    EXPECT_EQ(row.content(), WiFiRowView::Content::NotConnected);
    EXPECT_TRUE(row.wifiTextRect().isEmpty());

    ASSERT_TRUE(QTest::qWaitForWindowExposed(&row, marbletray::test::waitMs));
    QCoreApplication::processEvents();
    // Counted after the window is exposed and its first paints are done. Otherwise one of those
    // could pass for the repaint awaited below.
    const int painted = row.paintCount();
    manager.startLiveRefresh();
    // The first half of the reading is the wired connection, the second the wireless one. The
    // completion runs inside this call, so the row's content can be checked without waiting.
    m_reader->answer({std::nullopt, wireless()});
    manager.stopLiveRefresh();
    ASSERT_EQ(row.content(), WiFiRowView::Content::WiFi);
    EXPECT_EQ(row.wifiText(), QStringLiteral("Home & Garden"));
    // The new connection is drawn in place.
    EXPECT_TRUE(QTest::qWaitFor([&] { return row.paintCount() > painted; }, waitMs));

    QSignalSpy naming(&AppEvents::instance(), &AppEvents::openWiFiAPNaming);
    const QPoint onText = row.wifiTextRect().center();
    // A right click outside the access-point mode does nothing.
    QTest::mouseClick(&row, Qt::RightButton, {}, onText);
    EXPECT_EQ(naming.count(), 0);
    QTest::mouseClick(&row, Qt::LeftButton, {}, onText);
    EXPECT_EQ(manager.defaultDisplay(), WiFiDisplayMode::AccessPoint);
    // The first click goes from the network name to the access point, which is shown by its BSSID.
    // The text's rectangle is therefore asked for again before the next click.
    EXPECT_EQ(row.wifiText(), QStringLiteral("AA:BB:CC:00:11:22"));
    QTest::mouseClick(&row, Qt::RightButton, {}, row.wifiTextRect().center());
    ASSERT_EQ(naming.count(), 1);
    EXPECT_EQ(naming.at(0).at(0).toString(), QStringLiteral("AA:BB:CC:00:11:22"));
    // A click beside the text is no click on it.
    QTest::mouseClick(&row, Qt::LeftButton, {}, QPoint(row.width() - 5, row.height() / 2));
    EXPECT_EQ(manager.defaultDisplay(), WiFiDisplayMode::AccessPoint);
    // Four clicks come back to where they started.
    for (int i = 0; i < 4; ++i)
        QTest::mouseClick(&row, Qt::LeftButton, {}, row.wifiTextRect().center());
    EXPECT_EQ(manager.defaultDisplay(), WiFiDisplayMode::AccessPoint);
}

// In access-point mode without a BSSID the row falls back to the network name, and a right click
// has no address to send with the signal.
TEST_F(LiveRowsTest, WiFiRowWithoutABssidAsksForNoName)
{
    WiFiManager& manager = wifi();
    manager.setDefaultDisplay(WiFiDisplayMode::AccessPoint);
    WiFiRowView row(manager);
    row.resize(225, WiFiRowView::rowHeight);
    manager.startLiveRefresh();
    m_reader->answer({std::nullopt, wireless(std::nullopt)});
    manager.stopLiveRefresh();
    EXPECT_EQ(row.wifiText(), QStringLiteral("Home & Garden"));
    QSignalSpy naming(&AppEvents::instance(), &AppEvents::openWiFiAPNaming);
    QTest::mouseClick(&row, Qt::RightButton, {}, row.wifiTextRect().center());
    EXPECT_EQ(naming.count(), 0);
}

TEST_F(LiveRowsTest, AWiredConnectionWinsOverWiFi)
{
    WiFiManager& manager = wifi();
    WiFiRowView row(manager);
    row.resize(225, WiFiRowView::rowHeight);
    manager.startLiveRefresh();
    // Just the wired half is filled in. The row then has no Wi-Fi text, so a click must leave the
    // display mode as it was.
    m_reader->answer({WiredReading{QStringLiteral("eth0"), 1000, QStringLiteral("10.0.0.2")}, std::nullopt});
    manager.stopLiveRefresh();
    EXPECT_EQ(row.content(), WiFiRowView::Content::Wired);
    EXPECT_TRUE(row.wifiTextRect().isEmpty());
    QSignalSpy naming(&AppEvents::instance(), &AppEvents::openWiFiAPNaming);
    const WiFiDisplayMode before = manager.defaultDisplay();
    // A fixed point inside the row, since the centre of an empty text rectangle would aim at
    // nothing.
    QTest::mouseClick(&row, Qt::LeftButton, {}, QPoint(60, 14));
    EXPECT_EQ(manager.defaultDisplay(), before);
}

} // namespace
} // namespace marbletray
