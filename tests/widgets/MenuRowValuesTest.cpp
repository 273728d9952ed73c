/*
 * Checks the functions that turn raw readings into the texts, levels and bars of the menu rows:
 * processor load, memory, network speed, Wi-Fi, signal strength and glyph chips. Most tests walk a
 * table of inputs placed on both sides of a limit, where rounding, cutting and the choice of a
 * unit are easiest to get wrong. The functions are called directly, with no fixture and no shared
 * state, and a failing row prints its input.
 */
#include "widgets/MenuRowValues.h"

#include <gtest/gtest.h>

#include <limits>

using namespace marbletray;
using namespace marbletray::MenuRowValues;

TEST(MenuRowValuesTest, ProcessorLoad)
{
    struct Case
    {
        double load;
        LoadLevel level;
        const char* text;
    };
    // The percentage is cut, not rounded, so the text agrees with the level: 59.99 is still Low
    // and reads "59%", where rounding would show "60%" beside Low. The limits 60 and 85 themselves
    // belong to the higher level.
    const Case cases[] = {{0, LoadLevel::Low, "0%"},      {59.99, LoadLevel::Low, "59%"},
                          {60, LoadLevel::Medium, "60%"}, {84.99, LoadLevel::Medium, "84%"},
                          {85, LoadLevel::High, "85%"},   {99.9, LoadLevel::High, "99%"},
                          {100, LoadLevel::High, "100%"}, {37.8, LoadLevel::Low, "37%"}};
    for (const Case& c : cases) {
        EXPECT_EQ(loadLevel(c.load), c.level) << c.load;
        EXPECT_EQ(cpuText(c.load), QString::fromLatin1(c.text)) << c.load;
    }
    // NaN compares false with any limit; the level expected for it is High.
    EXPECT_EQ(loadLevel(std::numeric_limits<double>::quiet_NaN()), LoadLevel::High);
}

TEST(MenuRowValuesTest, Memory)
{
    const quint64 gib = 1073741824ULL;
    // The arguments are the free and the total bytes: 4 of 16 GiB free gives 1 - 4/16 = 0.75 used.
    // More free than total is held at 0, and a total of 0 gives 0 instead of a division by zero.
    EXPECT_DOUBLE_EQ(ramUsedFraction(0, 16 * gib), 1.0);
    EXPECT_DOUBLE_EQ(ramUsedFraction(32 * gib, 16 * gib), 0.0);
    EXPECT_DOUBLE_EQ(ramUsedFraction(4 * gib, 0), 0.0);
    EXPECT_DOUBLE_EQ(ramUsedFraction(4 * gib, 16 * gib), 0.75);

    struct Case
    {
        quint64 bytes;
        const char* text;
    };
    // Below 10 GiB one decimal is kept and rounded, so 9.96 reads "10.0G" while exactly 10 reads
    // "10G". From there on decimals are cut: 10.9 gives "10G". The unit changes at 1000 GiB but
    // the divisor stays 1024, so 1000 / 1024 = 0.98 reads "1.0T".
    const Case cases[] = {{0, "0.0G"},
                          {10 * gib, "10G"},
                          {quint64(9.96 * double(gib)), "10.0G"},
                          {quint64(10.9 * double(gib)), "10G"},
                          {quint64(999.9 * double(gib)), "999G"},
                          {1000 * gib, "1.0T"},
                          {2048 * gib, "2.0T"}};
    for (const Case& c : cases)
        EXPECT_EQ(formatBytes(c.bytes), QString::fromLatin1(c.text)) << c.bytes;
}

TEST(MenuRowValuesTest, NetworkSpeed)
{
    struct Case
    {
        double rate;
        const char* text;
    };
    // The unit is chosen before rounding: 1023.6 is below 1024, so it stays in bytes and reads
    // "1024 B/s", and 1048575 reads "1024 KB/s" in the same way. Only MB and GB show a decimal.
    const Case cases[] = {{0, "0 B/s"},
                          {1023.6, "1024 B/s"},
                          {1024, "1 KB/s"},
                          {1048575, "1024 KB/s"},
                          {1048576, "1.0 MB/s"},
                          {1073741824, "1.0 GB/s"},
                          {999.9 * 1048576, "999.9 MB/s"}};
    for (const Case& c : cases)
        EXPECT_EQ(formatSpeed(c.rate), QString::fromLatin1(c.text)) << c.rate;
}

TEST(MenuRowValuesTest, WiFiTexts)
{
    const APNameLookup names = [](const QString& bssid) -> std::optional<QString> {
        if (bssid == QStringLiteral("aa:bb:cc:dd:ee:ff"))
            return QStringLiteral("Kitchen");
        return std::nullopt;
    };
    WiFiInfo full;
    full.ssid = QStringLiteral("Home");
    full.bssid = QStringLiteral("aa:bb:cc:dd:ee:ff");
    full.phyMode = QStringLiteral("Wi-Fi 6 (ax)");
    full.channelNumber = 36;
    full.ipAddress = QStringLiteral("192.168.1.5");
    WiFiInfo bssidOnly;
    bssidOnly.bssid = QStringLiteral("11:22:33:44:55:66");
    WiFiInfo channelOnly;
    channelOnly.ssid = QStringLiteral("Cafe");
    channelOnly.channelNumber = 6;
    WiFiInfo nothing;
    WiFiInfo plainPhy;
    plainPhy.phyMode = QStringLiteral("Wi-Fi");

    struct Case
    {
        const WiFiInfo* info;
        WiFiDisplayMode mode;
        QString expected;
    };
    // Each mode has its own order of fallbacks. Network takes the ssid, then the bssid, then
    // "Wi-Fi"; AccessPoint takes the looked-up name, then the bssid, then the ssid. Details joins
    // the mode, without its part in parentheses, to the channel, and falls back to "Wi-Fi" when it
    // has neither.
    const Case cases[] = {
        {&full, WiFiDisplayMode::Network, QStringLiteral("Home")},
        {&bssidOnly, WiFiDisplayMode::Network, QStringLiteral("11:22:33:44:55:66")},
        {&nothing, WiFiDisplayMode::Network, QStringLiteral("Wi-Fi")},
        {&full, WiFiDisplayMode::AccessPoint, QStringLiteral("Kitchen")},
        {&bssidOnly, WiFiDisplayMode::AccessPoint, QStringLiteral("11:22:33:44:55:66")},
        {&channelOnly, WiFiDisplayMode::AccessPoint, QStringLiteral("Cafe")},
        {&full, WiFiDisplayMode::Details, QStringLiteral("Wi-Fi 6 · ") + qtTrId("wifi.channel %lld").arg(36)},
        {&channelOnly, WiFiDisplayMode::Details, qtTrId("wifi.channel %lld").arg(6)},
        {&plainPhy, WiFiDisplayMode::Details, QStringLiteral("Wi-Fi")},
        {&bssidOnly, WiFiDisplayMode::Details, QStringLiteral("Wi-Fi")},
        {&full, WiFiDisplayMode::Ip, QStringLiteral("192.168.1.5")},
        {&nothing, WiFiDisplayMode::Ip, qtTrId("wifi.noIP")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wifiLabel(*c.info, c.mode, names), c.expected) << int(c.mode);

    WiFiDisplayMode mode = WiFiDisplayMode::Network;
    // The modes form a ring: four steps lead back to the start.
    for (int i = 0; i < 4; ++i)
        mode = nextDisplayMode(mode);
    EXPECT_EQ(mode, WiFiDisplayMode::Network);
    EXPECT_EQ(nextDisplayMode(WiFiDisplayMode::AccessPoint), WiFiDisplayMode::Details);
}

TEST(MenuRowValuesTest, SignalMeter)
{
    struct Case
    {
        qint64 rssi;
        int bars;
        int percent;
    };
    // The fraction runs from 0 at -90 to 1 at -40 and is held at those ends: -65 gives 25/50 =
    // 0.5, so 3 of 6 bars and 50%. Bars are rounded, but any signal above 0 lights at least one:
    // -89 gives 0.12 of a bar and shows 1. The percentage is cut, and 0.58 * 100 falls just under
    // 58 in floating point, hence 57 for -61.
    const Case cases[] = {{-95, 0, 0},  {-90, 0, 0},  {-89, 1, 2},   {-65, 3, 50},
                          {-61, 3, 57}, {-51, 5, 78}, {-40, 6, 100}, {-30, 6, 100}};
    for (const Case& c : cases) {
        WiFiInfo info;
        info.rssi = c.rssi;
        EXPECT_EQ(litBars(info.signalFraction(), 6), c.bars) << c.rssi;
        EXPECT_EQ(signalPercent(info.signalFraction()), c.percent) << c.rssi;
    }
    EXPECT_EQ(litBars(std::numeric_limits<double>::quiet_NaN(), 6), 0);
}

TEST(MenuRowValuesTest, GlyphChips)
{
    struct Case
    {
        QString glyph;
        bool emoji;
    };
    // A single character counts as an emoji above U+238C, which is why the ideograph does too. At
    // or below that limit it needs emoji presentation, as U+231A has. Two letters do not count.
    const Case cases[] = {{QStringLiteral("A"), false},
                          {QStringLiteral("é"), false},
                          {QString::fromUtf8("\xF0\x9F\x98\x80"), true}, // grinning face
                          {QString::fromUtf8("\xE6\xBC\xA2"), true},     // CJK ideograph, above U+238C
                          {QString(QChar(0x238C)), false},
                          {QString(QChar(0x238D)), true},
                          {QString(QChar(0x231A)), true}, // watch: emoji presentation
                          {QStringLiteral("Ab"), false}};
    for (const Case& c : cases)
        EXPECT_EQ(isEmoji(c.glyph), c.emoji) << c.glyph.toStdString();

    EXPECT_TRUE(letterIsBlack(Qt::white));
    EXPECT_FALSE(letterIsBlack(Qt::black));
    // The switch from a white to a black letter lies between these two greys. An invalid colour
    // has zero components and is treated like black.
    EXPECT_FALSE(letterIsBlack(QColor::fromRgbF(0.69F, 0.69F, 0.69F)));
    EXPECT_TRUE(letterIsBlack(QColor::fromRgbF(0.71F, 0.71F, 0.71F)));
    EXPECT_FALSE(letterIsBlack(QColor()));
}
