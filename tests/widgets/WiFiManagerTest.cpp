/*
 * Follows WiFiManager from its stored settings through sampling to the events it posts, with a
 * fake reader that answers when the test says so. The manager owns the reader, and the fixture
 * keeps a plain pointer to it for counting reads and completing them. Signal spies on the shared
 * AppEvents object tell a visible change from one that must also be synced. Timings and debug mode
 * are process-wide, so TearDown puts them back. The label and conversion tests call static
 * functions and need no manager.
 */
#include "widgets/WiFiManager.h"

#include "model/DebugModeManager.h"
#include "platform/AppEvents.h"
#include "platform/Timings.h"
#include "platform/settings/Defaults.h"
#include "support/TempEnvironment.h"
#include "support/Waits.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace marbletray {
namespace {

using marbletray::test::waitMs;

/// A reader whose readings the test hands out.
class FakeReader final : public WiFiReader
{
    Q_OBJECT

public:
    // Completions of reads not yet answered, oldest first.
    std::vector<Completion> pending;
    // Counts the reads ever asked for and does not go down when one is answered.
    int reads = 0;

    void read(Completion completion) override
    {
        ++reads;
        // Keeping the completion instead of calling it leaves the read in flight, which lets a
        // test stop or wait in the meantime.
        pending.push_back(std::move(completion));
    }
    void answer(ConnectionReading reading)
    {
        // Taking the front of an empty vector is undefined. The assertion leaves this method only,
        // so the calling test still runs on.
        ASSERT_FALSE(pending.empty());
        // The completion is moved out and its slot erased before the call, so it may ask for
        // another read, which appends to pending, without upsetting this one.
        Completion completion = std::move(pending.front());
        pending.erase(pending.begin());
        completion(std::move(reading));
    }
};

// A complete wireless reading. Strength and signal disagree on purpose: 70 percent would be
// estimated as -50, while the reported signal is -55, so a test can tell which of the two was
// used.
WirelessReading wireless()
{
    WirelessReading r;
    r.interfaceName = QStringLiteral("wlan0");
    r.ssid = QByteArray("Caf\xc3\xa9");
    r.bssid = QStringLiteral("AA:BB:CC:00:11:22");
    r.frequencyMHz = 5180;
    r.strengthPercent = 70;
    r.signalDbm = -55;
    r.phyMode = 6;
    r.ipv4 = QStringLiteral("192.168.1.20");
    return r;
}

class WiFiManagerTest : public ::testing::Test
{
protected:
    void SetUp() override { m_saved = Timings::current(); }
    void TearDown() override
    {
        // The manager goes first, so it is no longer there to react when the timings are restored
        // and debug mode is switched off.
        m_manager.reset();
        Timings::current() = m_saved;
        if (DebugModeManager::shared().isDebugMode())
            DebugModeManager::shared().disableDebugMode();
    }

    // Builds a manager on the current store. A second call destroys the earlier manager, so
    // references to it end there and m_reader then points to the new reader.
    WiFiManager& make()
    {
        auto reader = std::make_unique<FakeReader>();
        // The pointer has to be taken before the reader is moved into the manager.
        m_reader = reader.get();
        m_manager = std::make_unique<WiFiManager>(Defaults::instance(), std::move(reader));
        return *m_manager;
    }
    WiFiManager& makeEnabled()
    {
        // Written before construction, because the manager takes its settings from the store when
        // it is built.
        Defaults::instance().setValue(QStringLiteral("WiFiEnabled"), true);
        return make();
    }

    test::TempEnvironment m_env;
    Timings m_saved;
    // Not owned: valid only while the manager it was given to exists.
    FakeReader* m_reader = nullptr;
    std::unique_ptr<WiFiManager> m_manager;
};

TEST(WiFiBssidTest, NormalForm)
{
    // A BSSID is six groups of one or two hexadecimal digits, parted by colons or hyphens, which
    // may be mixed. Outer white space is dropped, letters become lower case and single digits are
    // padded, so "a" becomes "0a". An empty group, a third digit in a group, a missing or extra
    // group, and other separators are refused.
    const std::pair<QString, std::optional<QString>> cases[] = {
        {QStringLiteral("AA-BB-CC-DD-EE-FF"), QStringLiteral("aa:bb:cc:dd:ee:ff")},
        {QStringLiteral("a:b:c:d:e:f"), QStringLiteral("0a:0b:0c:0d:0e:0f")},
        {QStringLiteral("aa-bb:cc-dd:ee-ff"), QStringLiteral("aa:bb:cc:dd:ee:ff")},
        {QStringLiteral(" 0:1a:2B:3c:4D:5e\n"), QStringLiteral("00:1a:2b:3c:4d:5e")},
        {QStringLiteral("aa:bb:cc:dd:ee"), std::nullopt},
        {QStringLiteral("aa:bb:cc:dd:ee:ff:00"), std::nullopt},
        {QStringLiteral("aa:bb:cc:dd:ee:"), std::nullopt},
        {QStringLiteral("aa:bb::cc:dd:ee"), std::nullopt},
        {QStringLiteral("aab:bb:cc:dd:ee:ff"), std::nullopt},
        {QStringLiteral("ag:bb:cc:dd:ee:ff"), std::nullopt},
        {QString(), std::nullopt},
        {QStringLiteral("aa.bb.cc.dd.ee.ff"), std::nullopt},
        {QStringLiteral("aabbccddeeff"), std::nullopt},
        // Hexadecimal digits only in ASCII: full-width forms are no BSSID.
        {QStringLiteral("\uff21\uff21:bb:cc:dd:ee:ff"), std::nullopt},
        {QStringLiteral("\u0661\u0662:bb:cc:dd:ee:ff"), std::nullopt},
    };
    for (const auto& [text, normal] : cases)
        EXPECT_EQ(WiFiManager::normalizedBSSID(text), normal) << text.toStdString();
}

TEST(WiFiLabelsTest, BandsChannelsAndPhyModes)
{
    struct Case
    {
        quint32 frequency;
        std::optional<qint64> channel;
        QString band;
    };
    // Most channels are 5 MHz steps: (5180 - 5000) / 5 = 36 and (5955 - 5950) / 5 = 1. Two rows do
    // not fit their band's steps: 2484 is channel 14, and 5935 is channel 2 of the 6 GHz band
    // although it lies below that band's channel 1. The band labels here use a decimal comma.
    const Case cases[] = {
        {2412, 1, QStringLiteral("2,4 GHz")},  {2437, 6, QStringLiteral("2,4 GHz")},
        {2484, 14, QStringLiteral("2,4 GHz")}, {5180, 36, QStringLiteral("5 GHz")},
        {5825, 165, QStringLiteral("5 GHz")},  {5955, 1, QStringLiteral("6 GHz")},
        {5935, 2, QStringLiteral("6 GHz")},    {6415, 93, QStringLiteral("6 GHz")},
        {0, std::nullopt, QString()},          {60480, std::nullopt, QString()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WiFiManager::channelOf(c.frequency), c.channel) << c.frequency;
        EXPECT_EQ(WiFiManager::bandLabel(WiFiManager::bandOf(c.frequency)), c.band) << c.frequency;
    }
    // Zero means no label, and a number beyond the known ones gives plain "Wi-Fi". The numbers do
    // not follow the generations: 1 is Wi-Fi 2 and 2 is Wi-Fi 1.
    EXPECT_EQ(WiFiManager::phyLabel(0), std::nullopt);
    EXPECT_EQ(WiFiManager::phyLabel(1), QStringLiteral("Wi-Fi 2 (a)"));
    EXPECT_EQ(WiFiManager::phyLabel(2), QStringLiteral("Wi-Fi 1 (b)"));
    EXPECT_EQ(WiFiManager::phyLabel(5), QStringLiteral("Wi-Fi 5 (ac)"));
    EXPECT_EQ(WiFiManager::phyLabel(7), QStringLiteral("Wi-Fi 7 (be)"));
    EXPECT_EQ(WiFiManager::phyLabel(8), QStringLiteral("Wi-Fi"));
    // The estimate is the percentage minus 120, but no lower than -100: 30 gives -90, and 0 would
    // give -120 and is raised to -100.
    EXPECT_EQ(WiFiManager::estimatedDbm(100), -20);
    EXPECT_EQ(WiFiManager::estimatedDbm(30), -90);
    EXPECT_EQ(WiFiManager::estimatedDbm(0), -100);
}

// A network's name is bytes: a U+FEFF at their start is part of the name.
TEST(WiFiLabelsTest, NetworkNameReadsAsWritten)
{
    WirelessReading reading = wireless();
    reading.ssid = QByteArray("\xEF\xBB\xBF" "Office");
    EXPECT_EQ(WiFiManager::wifiInfoFrom(reading)->ssid, QStringLiteral("\ufeffOffice"));
}

TEST(WiFiLabelsTest, ReadingsBecomeRecords)
{
    const std::optional<WiFiInfo> full = WiFiManager::wifiInfoFrom(wireless());
    ASSERT_TRUE(full);
    // The BSSID stays in the spelling it was read in; it is not normalised in the record. The
    // reported -55 is used rather than the estimate, and 5180 MHz gives both channel 36 and the
    // band.
    EXPECT_EQ(*full, (WiFiInfo{QStringLiteral("Café"), QStringLiteral("AA:BB:CC:00:11:22"), -55, 36,
                               QStringLiteral("5 GHz"), QStringLiteral("Wi-Fi 6 (ax)"),
                               QStringLiteral("192.168.1.20")}));
    // Without the driver's word: the strength's estimate and plain "Wi-Fi".
    WirelessReading bare = wireless();
    bare.signalDbm.reset();
    bare.phyMode.reset();
    // A frequency of 0 stands for unknown and must leave both channel and band unset.
    bare.frequencyMHz = 0;
    bare.ssid.reset();
    const std::optional<WiFiInfo> estimated = WiFiManager::wifiInfoFrom(bare);
    // Estimated from the strength of 70 percent: 70 - 120 = -50.
    EXPECT_EQ(estimated->rssi, -50);
    EXPECT_EQ(estimated->phyMode, QStringLiteral("Wi-Fi"));
    EXPECT_FALSE(estimated->channelNumber);
    EXPECT_FALSE(estimated->band);
    EXPECT_FALSE(estimated->ssid);
    EXPECT_FALSE(WiFiManager::wifiInfoFrom(std::nullopt));

    // The wired reading gives its speed in Mbps and the record holds bits per second, so 1000
    // becomes 1000000000.
    EXPECT_EQ(
        WiFiManager::ethernetInfoFrom(WiredReading{QStringLiteral("eth0"), 1000, QStringLiteral("10.0.0.2")}),
        (EthernetInfo{QStringLiteral("eth0"), 1000000000, QStringLiteral("10.0.0.2")}));
    EXPECT_EQ(WiFiManager::ethernetInfoFrom(WiredReading{QStringLiteral("eth0"), std::nullopt, std::nullopt})
                  ->speedLabel(),
              QStringLiteral("\u2014"));
}

TEST_F(WiFiManagerTest, StartsFromTheStoredSettings)
{
    WiFiManager& wifi = make();
    EXPECT_FALSE(wifi.isEnabled());
    EXPECT_TRUE(wifi.menuBarOnly());
    EXPECT_EQ(wifi.defaultDisplay(), WiFiDisplayMode::Network);
    EXPECT_TRUE(wifi.apNames().isEmpty());
    // Falling back to defaults must not write them: building a manager on an empty store leaves it
    // empty.
    EXPECT_TRUE(Defaults::instance().keys().isEmpty());
    m_manager.reset();

    Defaults& defaults = Defaults::instance();
    defaults.setValue(QStringLiteral("WiFiEnabled"), true);
    // Neither this text, which is no boolean, nor the display mode below, in the wrong case, is
    // usable. Each falls back to its own default while the valid switch is still honoured.
    defaults.setValue(QStringLiteral("WiFiMenuBarOnly"), QStringLiteral("no"));
    defaults.setValue(QStringLiteral("WiFiDefaultDisplay"), QStringLiteral("AccessPoint"));
    WiFiManager& second = make();
    EXPECT_TRUE(second.isEnabled());
    EXPECT_TRUE(second.menuBarOnly());
    EXPECT_EQ(second.defaultDisplay(), WiFiDisplayMode::Network);
}

TEST_F(WiFiManagerTest, StoredNamesAreCleanedAndWrittenBackOnlyWhenNeeded)
{
    Defaults& defaults = Defaults::instance();
    // One entry survives: its key is normalised and its name trimmed. The invalid BSSID and the
    // blank name are dropped. Since the result differs from what was stored, it is written back.
    defaults.setValue(QStringLiteral("WiFiAPNames"),
                      QVariantMap{{QStringLiteral("AA-BB-CC-DD-EE-FF"), QStringLiteral("  Kitchen ")},
                                  {QStringLiteral("not a bssid"), QStringLiteral("Lost")},
                                  {QStringLiteral("11:22:33:44:55:66"), QStringLiteral("   ")}});
    WiFiManager& wifi = make();
    const WiFiManager::APNames expected{{QStringLiteral("aa:bb:cc:dd:ee:ff"), QStringLiteral("Kitchen")}};
    EXPECT_EQ(wifi.apNames(), expected);
    EXPECT_EQ(defaults.dictValue(QStringLiteral("WiFiAPNames")),
              (QVariantMap{{QStringLiteral("aa:bb:cc:dd:ee:ff"), QStringLiteral("Kitchen")}}));
    m_manager.reset();

    // A dictionary with a value that is no string reads as no names and stays as it is.
    const QVariantMap odd{{QStringLiteral("aa:bb:cc:dd:ee:ff"), 5}};
    defaults.setValue(QStringLiteral("WiFiAPNames"), odd);
    WiFiManager& again = make();
    EXPECT_TRUE(again.apNames().isEmpty());
    // One value of the wrong type rejects the whole dictionary, and leaving the store alone means
    // loading does not destroy what it could not read.
    EXPECT_EQ(defaults.dictValue(QStringLiteral("WiFiAPNames")), odd);
}

TEST_F(WiFiManagerTest, NamingAccessPoints)
{
    WiFiManager& wifi = make();
    // The spies start after the manager is built, so they count what the calls below cause and
    // nothing from loading.
    QSignalSpy changed(&AppEvents::instance(), &AppEvents::wifiChanged);
    QSignalSpy syncable(&AppEvents::instance(), &AppEvents::syncableSettingsChanged);

    wifi.setAPName(QStringLiteral("  Salon  "), QStringLiteral("AA-BB-CC-DD-EE-FF"));
    EXPECT_EQ(wifi.apName(QStringLiteral("aa:bb:cc:dd:ee:ff")), QStringLiteral("Salon"));
    // The BSSID is normalised when a name is set and again when it is looked up, so any accepted
    // spelling finds the name.
    EXPECT_EQ(wifi.apName(QStringLiteral("AA:bb-CC:dd-EE:ff")), QStringLiteral("Salon"));
    EXPECT_EQ(wifi.apName(QStringLiteral("nonsense")), std::nullopt);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(syncable.count(), 1);

    // An invalid BSSID is ignored without an event.
    wifi.setAPName(QStringLiteral("x"), QStringLiteral("zz:bb:cc:dd:ee:ff"));
    EXPECT_EQ(changed.count(), 1);

    // The name it has, or removing a name that is not there, is no change: nothing posted.
    wifi.setAPName(QStringLiteral("Salon "), QStringLiteral("aa:bb:cc:dd:ee:ff"));
    wifi.setAPName(QStringLiteral("  "), QStringLiteral("11:11:11:11:11:11"));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(syncable.count(), 1);
    // An empty name removes the entry. Here there is one to remove, so unlike the blank name above
    // this is a change and is posted.
    wifi.setAPName(QString(), QStringLiteral("aa:bb:cc:dd:ee:ff"));
    EXPECT_EQ(syncable.count(), 2);
    EXPECT_TRUE(wifi.apNames().isEmpty());
    EXPECT_EQ(Defaults::instance().dictValue(QStringLiteral("WiFiAPNames")), QVariantMap());
}

TEST_F(WiFiManagerTest, ReplacingNamesPostsOnlyARealChange)
{
    WiFiManager& wifi = make();
    wifi.setAPName(QStringLiteral("Salon"), QStringLiteral("aa:bb:cc:dd:ee:ff"));
    QSignalSpy changed(&AppEvents::instance(), &AppEvents::wifiChanged);
    QSignalSpy syncable(&AppEvents::instance(), &AppEvents::syncableSettingsChanged);
    // Key and name are cleaned before the comparison, so a different spelling of the same set is
    // no change.
    wifi.replaceAPNames({{QStringLiteral("AA-BB-CC-DD-EE-FF"), QStringLiteral(" Salon ")}});
    EXPECT_EQ(changed.count(), 0);
    // Both keys normalise to one BSSID. Upper-case A sorts before lower-case a, so Bureau is met
    // first and Chambre is dropped. Replacing the set posts wifiChanged alone, where setAPName
    // posts the syncable event as well.
    wifi.replaceAPNames({{QStringLiteral("AA-BB-CC-DD-EE-FF"), QStringLiteral("Bureau")},
                         {QStringLiteral("aa:bb:cc:dd:ee:ff"), QStringLiteral("Chambre")}});
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(syncable.count(), 0);
    EXPECT_EQ(wifi.apNames().size(), 1);
    // Of two spellings of one BSSID, the first in key order wins.
    EXPECT_EQ(wifi.apName(QStringLiteral("aa:bb:cc:dd:ee:ff")), QStringLiteral("Bureau"));
}

TEST_F(WiFiManagerTest, SettingsWriteAndPost)
{
    WiFiManager& wifi = make();
    QSignalSpy changed(&AppEvents::instance(), &AppEvents::wifiChanged);
    QSignalSpy syncable(&AppEvents::instance(), &AppEvents::syncableSettingsChanged);
    // Changing the display mode stores its raw string but does not post wifiChanged, unlike the
    // menu bar setting below.
    wifi.setDefaultDisplay(WiFiDisplayMode::Details);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(Defaults::instance().stringValue(QStringLiteral("WiFiDefaultDisplay")),
              QStringLiteral("details"));
    // Unchanged: shown again, nothing to sync; changed: synced.
    wifi.setMenuBarOnly(wifi.menuBarOnly());
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(syncable.count(), 0);
    wifi.setMenuBarOnly(!wifi.menuBarOnly());
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(syncable.count(), 1);
}

TEST_F(WiFiManagerTest, SamplingPublishesOnlyChanges)
{
    WiFiManager& wifi = makeEnabled();
    // Set before sampling starts, so that the ticks waited for below come quickly.
    Timings::current().wifiSampleIntervalMs = 20;
    QSignalSpy changed(&AppEvents::instance(), &AppEvents::wifiChanged);
    wifi.startLiveRefresh();
    EXPECT_TRUE(wifi.isSampling());
    // Starting reads at once and does not wait for the first tick.
    EXPECT_EQ(m_reader->reads, 1);
    // A reading gives the wired part first, then the wireless one.
    m_reader->answer({std::nullopt, wireless()});
    ASSERT_TRUE(wifi.currentInfo());
    EXPECT_EQ(wifi.currentInfo()->ssid, QStringLiteral("Café"));
    EXPECT_FALSE(wifi.ethernetInfo());
    EXPECT_EQ(changed.count(), 1);

    // The next tick reads again; an equal reading posts nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_reader->reads == 2; }, waitMs));
    // Three intervals pass while the second read is unanswered; the ticks in between must not
    // start another.
    QTest::qWait(60);
    EXPECT_EQ(m_reader->reads, 2); // one reading at a time
    m_reader->answer({std::nullopt, wireless()});
    EXPECT_EQ(changed.count(), 1);

    // A wired primary connection: Ethernet only.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_reader->reads == 3; }, waitMs));
    m_reader->answer({WiredReading{QStringLiteral("eth0"), 1000, std::nullopt}, std::nullopt});
    EXPECT_FALSE(wifi.currentInfo());
    ASSERT_TRUE(wifi.ethernetInfo());
    EXPECT_EQ(wifi.ethernetInfo()->speedLabel(), QStringLiteral("1 Gbps"));
    // Two more events: one for the Wi-Fi value going away and one for the Ethernet value arriving.
    EXPECT_EQ(changed.count(), 3);

    // Nothing to tell: both values go.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_reader->reads == 4; }, waitMs));
    m_reader->answer({});
    EXPECT_FALSE(wifi.currentInfo());
    EXPECT_FALSE(wifi.ethernetInfo());
    // One event this time, since Wi-Fi was already empty and only the Ethernet value goes.
    EXPECT_EQ(changed.count(), 4);
}

TEST_F(WiFiManagerTest, AReadingThatArrivesAfterTheMenuClosedIsDropped)
{
    WiFiManager& wifi = makeEnabled();
    wifi.startLiveRefresh();
    wifi.stopLiveRefresh();
    EXPECT_FALSE(wifi.isSampling());
    // The completion from before the stop is still held by the fake reader. Calling it now must
    // neither fail nor publish a value.
    m_reader->answer({std::nullopt, wireless()});
    EXPECT_FALSE(wifi.currentInfo());

    // The next menu reads afresh and keeps its values after it closes.
    wifi.startLiveRefresh();
    EXPECT_EQ(m_reader->reads, 2);
    m_reader->answer({std::nullopt, wireless()});
    wifi.stopLiveRefresh();
    EXPECT_TRUE(wifi.currentInfo());
}

TEST_F(WiFiManagerTest, DisablingStopsAndClears)
{
    WiFiManager& off = make();
    // While the feature is off, a start is ignored: no read and no sampling.
    off.startLiveRefresh();
    EXPECT_EQ(m_reader->reads, 0);
    EXPECT_FALSE(off.isSampling());

    // This destroys the first manager, so off must not be used from here on, and m_reader now
    // belongs to the new one.
    WiFiManager& wifi = makeEnabled();
    wifi.startLiveRefresh();
    m_reader->answer({std::nullopt, wireless()});
    ASSERT_TRUE(wifi.currentInfo());
    // Disabling clears the values at once, whereas closing the menu keeps them.
    wifi.setIsEnabled(false);
    EXPECT_FALSE(wifi.isSampling());
    EXPECT_FALSE(wifi.currentInfo());
    EXPECT_FALSE(wifi.ethernetInfo());
    EXPECT_EQ(Defaults::instance().boolValue(QStringLiteral("WiFiEnabled")), false);
}

TEST_F(WiFiManagerTest, DebugModeReloadsSettingsAndNames)
{
    WiFiManager& wifi = makeEnabled();
    wifi.setAPName(QStringLiteral("Salon"), QStringLiteral("aa:bb:cc:dd:ee:ff"));
    wifi.setDefaultDisplay(WiFiDisplayMode::Ip);
    QSignalSpy changed(&AppEvents::instance(), &AppEvents::wifiChanged);
    QSignalSpy syncable(&AppEvents::instance(), &AppEvents::syncableSettingsChanged);
    // Debug mode makes the manager reload from keys with the "debug_" prefix. None are stored yet,
    // so each setting takes its default.
    DebugModeManager::shared().enableDebugMode();
    EXPECT_FALSE(wifi.isEnabled());
    EXPECT_TRUE(wifi.menuBarOnly());
    EXPECT_EQ(wifi.defaultDisplay(), WiFiDisplayMode::Network);
    EXPECT_TRUE(wifi.apNames().isEmpty());
    EXPECT_EQ(changed.count(), 2);
    // Only the switch differs between the two sets (the store takes no date from a switch).
    EXPECT_EQ(syncable.count(), 1);
    Defaults& defaults = Defaults::instance();
    EXPECT_EQ(defaults.boolValue(QStringLiteral("debug_WiFiEnabled")), false);
    EXPECT_EQ(defaults.stringValue(QStringLiteral("debug_WiFiDefaultDisplay")), QStringLiteral("network"));
    // Switch and display mode are written under their debug keys, but an empty set of names is
    // not.
    EXPECT_FALSE(defaults.contains(QStringLiteral("debug_WiFiAPNames")));
    // The ordinary keys were left alone during debug mode, so the earlier switch, name and display
    // mode all come back.
    DebugModeManager::shared().disableDebugMode();
    EXPECT_TRUE(wifi.isEnabled());
    EXPECT_EQ(wifi.apName(QStringLiteral("aa:bb:cc:dd:ee:ff")), QStringLiteral("Salon"));
    EXPECT_EQ(wifi.defaultDisplay(), WiFiDisplayMode::Ip);
}

} // namespace
} // namespace marbletray

#include "WiFiManagerTest.moc"
