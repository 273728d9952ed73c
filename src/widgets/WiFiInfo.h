#pragma once

#include <QString>

#include <optional>

namespace marbletray {

/// The current Wi-Fi association.
struct WiFiInfo
{
    std::optional<QString> ssid;
    std::optional<QString> bssid;
    qint64 rssi = 0; ///< dBm, negative; closer to 0 is stronger
    std::optional<qint64> channelNumber;
    std::optional<QString> band;    ///< "2,4 GHz", "5 GHz", "6 GHz" or empty
    std::optional<QString> phyMode; ///< "Wi-Fi 6 (ax)"…, or "Wi-Fi"
    std::optional<QString> ipAddress;

    /// The signal from 0 (−90 dBm or weaker) to 1 (−40 dBm or stronger), linear between.
    double signalFraction() const;
    /// The PHY mode and the localised channel (with its band), joined by " · "; none when
    /// there is neither.
    std::optional<QString> technicalSummary() const;

    bool operator==(const WiFiInfo&) const = default;
};

} // namespace marbletray
