#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace marbletray {

/// What the Wi-Fi driver says of our link to the access point (nl80211 station info).
struct StationInfo
{
    std::optional<int> signalDbm;
    /// CoreWLAN's PHY numbering (1 a, 2 b, 3 g, 4 n, 5 ac, 6 ax, 7 be).
    std::optional<int> phyMode;
};

/// Asks the kernel's nl80211 interface (libnl-genl-3) about one station. Blocks for the
/// kernel's answer, so callers run it off the main thread. None where nl80211 does not
/// answer (no such interface, not a Wi-Fi driver, no permission).
namespace Nl80211Station {

/// `bssid` in the colon form, `frequencyMHz` of the channel (tells 802.11a from g).
std::optional<StationInfo> query(const QString& interfaceName, const QString& bssid, quint32 frequencyMHz);
/// "aa:bb:cc:dd:ee:ff" as six bytes; none for anything else.
std::optional<QByteArray> macBytes(const QString& bssid);

} // namespace Nl80211Station
} // namespace marbletray
