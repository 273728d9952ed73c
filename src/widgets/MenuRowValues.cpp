/*
 * Turns raw readings into the short texts, fractions and choices that the menu rows draw. Nothing
 * is remembered between calls; only wifiLabel reaches beyond its arguments' values, through the
 * lookup it is handed and the string table. The percent and bar helpers bring a number into range
 * before casting it, because casting a NaN or an out-of-range double to an integer is undefined.
 */
#include "widgets/MenuRowValues.h"

#include "platform/look/Sentence.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

namespace marbletray::MenuRowValues {

LoadLevel loadLevel(double cpuPercent)
{
    // A NaN fails both comparisons and so reaches the last return. The bounds belong to the higher
    // band: exactly 60 is Medium, exactly 85 is High.
    if (cpuPercent < 60)
        return LoadLevel::Low;
    if (cpuPercent < 85)
        return LoadLevel::Medium;
    return LoadLevel::High;
}

QString cpuText(double cpuPercent)
{
    // The finite test comes first because std::clamp lets a NaN through; NaN and the infinities
    // show as 0%.
    const double whole = std::isfinite(cpuPercent) ? std::trunc(std::clamp(cpuPercent, -1e9, 1e9)) : 0;
    return QString::number(qint64(whole)) + QLatin1Char('%');
}

double ramUsedFraction(quint64 freeRAM, quint64 physicalMemory)
{
    const double physical = double(physicalMemory);
    if (physical <= 0)
        return 0;
    // The subtraction is done in doubles, so more free than physical memory goes negative and is
    // clamped to 0 instead of wrapping. With 4 GiB free of 16 the result is 0.75.
    return std::clamp(1.0 - double(freeRAM) / physical, 0.0, 1.0);
}

QString formatBytes(quint64 bytes)
{
    const double g = double(bytes) / 1073741824.0;
    // The switch comes at 1000, not 1024, to keep four-digit GiB figures out: 1000 GiB is 0.98 TiB
    // and prints as "1.0T".
    if (g >= 1000)
        return QString::asprintf("%.1fT", g / 1024);
    if (g >= 10)
        return QString::number(qint64(std::trunc(g))) + QLatin1Char('G');
    return QString::asprintf("%.1fG", g);
}

QString formatSpeed(double r)
{
    // Tested from the largest unit down, so the first match is the right one: 1600 fails the upper
    // two and prints 1.56 as "2 KB/s".
    if (r >= 1073741824.0)
        return QString::asprintf("%.1f GB/s", r / 1073741824.0);
    if (r >= 1048576.0)
        return QString::asprintf("%.1f MB/s", r / 1048576.0);
    if (r >= 1024.0)
        return QString::asprintf("%.0f KB/s", r / 1024.0);
    return QString::asprintf("%.0f B/s", r);
}

QString wifiLabel(const WiFiInfo& info, WiFiDisplayMode mode, const APNameLookup& apName)
{
    const QString fallback = info.ssid.value_or(QStringLiteral("Wi-Fi"));
    switch (mode) {
    case WiFiDisplayMode::Network:
        if (info.ssid)
            return *info.ssid;
        return info.bssid.value_or(QStringLiteral("Wi-Fi"));
    case WiFiDisplayMode::AccessPoint:
        if (info.bssid) {
            // Calling an empty std::function throws, so a missing lookup counts as no name and the
            // BSSID itself is shown.
            const std::optional<QString> name = apName ? apName(*info.bssid) : std::nullopt;
            return name.value_or(*info.bssid);
        }
        return fallback;
    case WiFiDisplayMode::Details: {
        QStringList parts;
        if (info.phyMode) {
            // Drops a bracketed suffix: "A (B)" becomes "A".
            const qsizetype cut = info.phyMode->indexOf(QStringLiteral(" ("));
            parts << (cut < 0 ? *info.phyMode : info.phyMode->left(cut));
        }
        if (info.channelNumber)
            parts << Sentence::text("wifi.channel %lld", *info.channelNumber);
        return parts.isEmpty() ? fallback : parts.join(QStringLiteral(" · "));
    }
    case WiFiDisplayMode::Ip:
        return info.ipAddress.value_or(qtTrId("wifi.noIP"));
    }
    return fallback;
}

WiFiDisplayMode nextDisplayMode(WiFiDisplayMode mode)
{
    switch (mode) {
    case WiFiDisplayMode::Network:
        return WiFiDisplayMode::AccessPoint;
    case WiFiDisplayMode::AccessPoint:
        return WiFiDisplayMode::Details;
    case WiFiDisplayMode::Details:
        return WiFiDisplayMode::Ip;
    case WiFiDisplayMode::Ip:
        return WiFiDisplayMode::Network;
    }
    return WiFiDisplayMode::Network;
}

int litBars(double fraction, int count)
{
    const double clamped = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0;
    if (clamped == 0)
        return 0;
    // Rounding alone would hide a weak signal: 0.05 of 4 bars is 0.2, which rounds to 0 and is
    // lifted to 1.
    return std::max(1, int(std::round(clamped * count)));
}

int signalPercent(double fraction)
{
    const double clamped = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0;
    return int(std::trunc(clamped * 100));
}

bool isEmoji(const QString& glyph)
{
    // Converting to UCS-4 joins surrogate pairs, so a character beyond the 16-bit range is
    // compared as one scalar.
    for (const char32_t scalar : glyph.toUcs4()) {
        // At or below U+238C only the watch and the hourglass are shown as emoji by default.
        if (scalar > 0x238C || scalar == 0x231A || scalar == 0x231B)
            return true;
    }
    return false;
}

bool letterIsBlack(const QColor& base)
{
    const QColor rgb = base.toRgb();
    if (!rgb.isValid())
        return false;
    // Green weighs most: pure yellow reaches 0.886 and gets a black letter, pure green only 0.587
    // and gets a white one.
    const double luminance = 0.299 * rgb.redF() + 0.587 * rgb.greenF() + 0.114 * rgb.blueF();
    return luminance > 0.7;
}

} // namespace marbletray::MenuRowValues
