#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace marbletray {

/// The primary connection when it is wired.
struct WiredReading
{
    QString interfaceName;
    std::optional<qint64> speedMbps; ///< link speed in Mb/s when the driver tells it
    std::optional<QString> ipv4;
};

/// The Wi-Fi association.
struct WirelessReading
{
    QString interfaceName;
    std::optional<QByteArray> ssid;
    std::optional<QString> bssid; ///< as the platform gives it
    quint32 frequencyMHz = 0;     ///< 0 when unknown
    int strengthPercent = 0;      ///< NetworkManager's 0–100
    std::optional<int> signalDbm; ///< from the driver when it answers
    /// The PHY in CoreWLAN's numbering (1 a, 2 b, 3 g, 4 n, 5 ac, 6 ax, 7 be) when the driver
    /// tells it; none when unknown.
    std::optional<int> phyMode;
    std::optional<QString> ipv4;

    bool operator==(const WirelessReading&) const = default;
};

/// One look at the machine's connection: the wired primary connection, or the Wi-Fi
/// association (either may be absent, never both present).
struct ConnectionReading
{
    std::optional<WiredReading> wired;
    std::optional<WirelessReading> wireless;
};

/// Reads the connection without blocking: the answer comes later, once, on the main thread.
class WiFiReader : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WiFiReader)

public:
    using Completion = std::function<void(ConnectionReading reading)>;

    using QObject::QObject;
    ~WiFiReader() override = default;

    /// Starts one reading; `completion` runs on the main thread, never inside this call.
    virtual void read(Completion completion) = 0;
};

} // namespace marbletray
