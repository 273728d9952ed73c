#pragma once

#include <QString>

#include <map>
#include <optional>

namespace marbletray {

/// Received and sent bytes of one interface since it came up (64-bit kernel counters).
struct InterfaceCounters
{
    quint64 rxBytes = 0;
    quint64 txBytes = 0;
};

/// Reads the byte counters of the machine's physical network interfaces from
/// `/sys/class/net/<if>/statistics/{rx,tx}_bytes`. Physical means the interface has a
/// `device` link: loopback, bridges, veth pairs and tunnels have none (and a bridge, which
/// can, is left out by its `bridge` folder). The folder is an argument so tests hand in a
/// copy. Any thread; no state.
class NetworkSampler
{
public:
    explicit NetworkSampler(QString classNetRoot = QStringLiteral("/sys/class/net"));

    /// Counters by interface name; none when the folder cannot be listed (`error` set). An
    /// interface whose counters cannot be read is left out.
    std::optional<std::map<QString, InterfaceCounters>> read(int* error = nullptr) const;

private:
    QString m_root;
};

} // namespace marbletray
