#pragma once

#include <QString>

#include <optional>

namespace marbletray {

/// The current wired connection.
struct EthernetInfo
{
    QString interfaceName;
    qint64 linkSpeedBps = 0; ///< bits per second; 0 or less: unknown
    std::optional<QString> ipAddress;

    /// "100 Mbps", "2.5 Gbps", "1 Gbps", or "—" when the speed is unknown.
    QString speedLabel() const;

    bool operator==(const EthernetInfo&) const = default;
};

} // namespace marbletray
