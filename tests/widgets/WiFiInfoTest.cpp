/*
 * Checks what the Wi-Fi and Ethernet records work out for display, how they compare, and how a
 * display mode is read from its raw string. The Wi-Fi tests start from one complete record and
 * then change or remove single fields. The technical summary contains a translated word, so its
 * test installs a language before comparing text.
 */
#include "widgets/WiFiInfo.h"
#include "platform/Strings.h"
#include "widgets/EthernetInfo.h"
#include "widgets/WiFiDisplayMode.h"

#include <QCoreApplication>
#include <QLocale>

#include <gtest/gtest.h>

namespace marbletray {
namespace {

// Fills the record by position, so the values must follow the field order of WiFiInfo. Signal
// strength is the one value a test can choose.
WiFiInfo info(qint64 rssi = -60)
{
    return WiFiInfo{QStringLiteral("Home"),
                    QStringLiteral("aa:bb:cc:dd:ee:ff"),
                    rssi,
                    36,
                    QStringLiteral("5 GHz"),
                    QStringLiteral("Wi-Fi 6 (ax)"),
                    QStringLiteral("192.168.1.20")};
}

TEST(WiFiInfoTest, SignalFraction)
{
    // The fraction rises in a straight line from -90 to -40 and is clamped outside: -65 gives 25 /
    // 50 = 0.5, -80 gives 10 / 50 = 0.2, and -100 stays at 0.
    const std::pair<qint64, double> cases[] = {{-100, 0.0}, {-90, 0.0}, {-65, 0.5},
                                               {-40, 1.0},  {-30, 1.0}, {-80, 0.2}};
    for (const auto& [rssi, fraction] : cases)
        EXPECT_DOUBLE_EQ(info(rssi).signalFraction(), fraction) << rssi;
}

TEST(WiFiInfoTest, TechnicalSummary)
{
    ASSERT_TRUE(Strings::install(*QCoreApplication::instance(), QLocale(QLocale::English)));
    WiFiInfo full = info();
    EXPECT_EQ(full.technicalSummary(), QStringLiteral("Wi-Fi 6 (ax) \u00b7 Channel 36 (5 GHz)"));
    WiFiInfo noBand = full;
    // An empty band string drops the brackets too, not just the text inside them.
    noBand.band = QString();
    EXPECT_EQ(noBand.technicalSummary(), QStringLiteral("Wi-Fi 6 (ax) \u00b7 Channel 36"));
    WiFiInfo phyOnly = full;
    phyOnly.channelNumber.reset();
    EXPECT_EQ(phyOnly.technicalSummary(), QStringLiteral("Wi-Fi 6 (ax)"));
    WiFiInfo neither = phyOnly;
    neither.phyMode.reset();
    EXPECT_FALSE(neither.technicalSummary()); // the band alone is never shown
    WiFiInfo channelOnly = full;
    channelOnly.phyMode.reset();
    EXPECT_EQ(channelOnly.technicalSummary(), QStringLiteral("Channel 36 (5 GHz)"));
    // The same record is asked again after the language change: the word is looked up at each
    // call, not kept in the record.
    ASSERT_TRUE(Strings::install(*QCoreApplication::instance(), QLocale(QLocale::French)));
    EXPECT_EQ(full.technicalSummary(), QStringLiteral("Wi-Fi 6 (ax) \u00b7 Canal 36 (5 GHz)"));
}

TEST(WiFiInfoTest, EqualityLooksAtEveryField)
{
    EXPECT_EQ(info(), info());
    WiFiInfo other = info();
    other.ipAddress.reset();
    EXPECT_NE(info(), other);
    other = info();
    other.band = QString();
    EXPECT_NE(info(), other);
}

TEST(EthernetInfoTest, SpeedLabel)
{
    // Zero and negative speeds show a dash. Below 1000000000 the value is cut to whole Mbps, so
    // 999999 gives 0. From there on it is in Gbps, with one decimal unless the division is exact:
    // 1000000001 gives "1.0", 1000000000 gives "1".
    const std::pair<qint64, const char*> cases[] = {
        {0, "\u2014"},          {-5, "\u2014"},           {100000000, "100 Mbps"},  {999999, "0 Mbps"},
        {1000000000, "1 Gbps"}, {2500000000, "2.5 Gbps"}, {10000000000, "10 Gbps"}, {1000000001, "1.0 Gbps"},
    };
    for (const auto& [bps, label] : cases)
        EXPECT_EQ(EthernetInfo({QStringLiteral("eth0"), bps, std::nullopt}).speedLabel(),
                  QString::fromUtf8(label))
            << bps;
    // Name and speed are equal here, so the address alone must make the two records differ.
    EXPECT_NE(EthernetInfo({QStringLiteral("eth0"), 1, std::nullopt}),
              EthernetInfo({QStringLiteral("eth0"), 1, QStringLiteral("10.0.0.2")}));
}

TEST(WiFiDisplayModeTest, RawValuesMatchExactly)
{
    // Matching is case-sensitive, and text that matches no mode gives no value instead of a
    // default; choosing a fallback is left to the caller.
    EXPECT_EQ(wifiDisplayModeFrom(QStringLiteral("accessPoint")), WiFiDisplayMode::AccessPoint);
    EXPECT_EQ(wifiDisplayModeFrom(QStringLiteral("AccessPoint")), std::nullopt);
    EXPECT_EQ(wifiDisplayModeFrom(QString()), std::nullopt);
    EXPECT_EQ(rawValue(WiFiDisplayMode::Ip), QStringLiteral("ip"));
}

} // namespace
} // namespace marbletray
