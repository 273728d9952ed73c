#pragma once

#include "widgets/WiFiDisplayMode.h"
#include "widgets/WiFiInfo.h"

#include <QColor>
#include <QString>

#include <functional>
#include <optional>

namespace marbletray {

/// The figures and texts the live menu rows show, as pure functions of their inputs, so
/// that the rows only draw them.
namespace MenuRowValues {

// ---- System row ------------------------------------------------------------------------

/// The colour band of a processor load in percent: below 60, below 85, else (and for a
/// value that is not a number) high.
enum class LoadLevel
{
    Low,
    Medium,
    High,
};
LoadLevel loadLevel(double cpuPercent);
/// "37%" for 37.8: the whole part, never rounded up.
QString cpuText(double cpuPercent);
/// The used share of `physicalMemory` when `freeRAM` is free, clamped to 0…1; 0 without a
/// physical size.
double ramUsedFraction(quint64 freeRAM, quint64 physicalMemory);
/// "0.0G", "10G", "999G", "1.0T": GiB below 1000, TiB from there; never localised.
QString formatBytes(quint64 bytes);

// ---- Network row -----------------------------------------------------------------------

/// "0 B/s", "1 KB/s", "1.0 MB/s", "1.0 GB/s": powers of 1024, bounds included.
QString formatSpeed(double bytesPerSecond);

// ---- Wi-Fi row -------------------------------------------------------------------------

/// The user's name of an access point by BSSID, or none.
using APNameLookup = std::function<std::optional<QString>(const QString& bssid)>;
/// The Wi-Fi text of `info` in `mode`; "wifi.noIP" and "wifi.channel %lld" are looked up
/// in the string table.
QString wifiLabel(const WiFiInfo& info, WiFiDisplayMode mode, const APNameLookup& apName);
/// The mode a click on the Wi-Fi text moves to.
WiFiDisplayMode nextDisplayMode(WiFiDisplayMode mode);
/// Lit bars of a meter of `count` bars: none at 0, else at least one.
int litBars(double fraction, int count);
/// The whole part of the signal in percent.
int signalPercent(double fraction);

// ---- Brisk-launch chips ----------------------------------------------------------------

/// Whether a chip's glyph is drawn as an emoji: some scalar has Emoji_Presentation or lies
/// above U+238C.
bool isEmoji(const QString& glyph);
/// Whether a letter on `base` is drawn black (luminance above 0.7) rather than white.
bool letterIsBlack(const QColor& base);

} // namespace MenuRowValues
} // namespace marbletray
