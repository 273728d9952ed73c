#pragma once

#include "platform/system/WiFiReader.h"

#include <QDBusConnection>

#include <memory>

class QDBusPendingCall;

namespace marbletray {

/// Reads the connection from the desktop's NetworkManager service over D-Bus (system bus),
/// with asynchronous calls only: the primary connection's device (type 1 wired, 2 Wi-Fi),
/// else the interface of the default route; for a wired primary its link speed and IPv4
/// address; otherwise the Wi-Fi device's active access point (SSID, BSSID, frequency,
/// strength), with the signal in dBm and the PHY generation from nl80211 where the driver
/// answers. Without NetworkManager the reading is empty, at once.
class NmWiFiReader final : public WiFiReader
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NmWiFiReader)

public:
    /// `procRoot` and `classNetRoot` are the kernel's folders (copies in tests).
    explicit NmWiFiReader(QDBusConnection bus = QDBusConnection::systemBus(),
                          QString procRoot = QStringLiteral("/proc"),
                          QString classNetRoot = QStringLiteral("/sys/class/net"), QObject* parent = nullptr);
    ~NmWiFiReader() override;

    void read(Completion completion) override;

    /// The longest wait for one D-Bus answer.
    static constexpr int callTimeoutMs = 1000;

private:
    struct Job;

    void readDevices(std::shared_ptr<Job> job);
    void choosePrimary(std::shared_ptr<Job> job);
    void readAccessPoint(std::shared_ptr<Job> job, const QString& devicePath, const QString& interfaceName);
    void readStation(std::shared_ptr<Job> job, WirelessReading reading);
    void finish(const std::shared_ptr<Job>& job, ConnectionReading reading);
    QDBusPendingCall getAll(const QString& path, const QString& interface);
    QDBusPendingCall get(const QString& path, const QString& interface, const QString& property);
    template <typename Handler> void whenDone(const QDBusPendingCall& call, Handler handler);

    QDBusConnection m_bus;
    QString m_procRoot;
    QString m_classNetRoot;
};

} // namespace marbletray
