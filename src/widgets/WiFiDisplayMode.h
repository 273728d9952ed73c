#pragma once

#include <QString>

#include <optional>

namespace marbletray {

/// What the Wi-Fi row shows by default.
enum class WiFiDisplayMode
{
    Network,
    AccessPoint,
    Details,
    Ip,
};

inline QString rawValue(WiFiDisplayMode mode)
{
    switch (mode) {
    case WiFiDisplayMode::Network:
        return QStringLiteral("network");
    case WiFiDisplayMode::AccessPoint:
        return QStringLiteral("accessPoint");
    case WiFiDisplayMode::Details:
        return QStringLiteral("details");
    case WiFiDisplayMode::Ip:
        return QStringLiteral("ip");
    }
    return QStringLiteral("network");
}

/// The case whose raw value equals `raw` exactly; none otherwise.
inline std::optional<WiFiDisplayMode> wifiDisplayModeFrom(const QString& raw)
{
    for (WiFiDisplayMode mode : {WiFiDisplayMode::Network, WiFiDisplayMode::AccessPoint,
                                 WiFiDisplayMode::Details, WiFiDisplayMode::Ip}) {
        if (raw == rawValue(mode))
            return mode;
    }
    return std::nullopt;
}

} // namespace marbletray
