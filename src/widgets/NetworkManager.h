#pragma once

#include "platform/FailureEpisode.h"
#include "platform/system/NetworkSampler.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <map>
#include <optional>

namespace marbletray {

class Defaults;

/// One throughput sample in bytes per second.
struct NetworkSpeed
{
    double bytesInPerSec = 0;
    double bytesOutPerSec = 0;
};

/// The network row's mode; "disabled" switches the widget off.
enum class NetworkDisplayMode
{
    Disabled,
    Discreet,
};

QString rawValue(NetworkDisplayMode mode);
std::optional<NetworkDisplayMode> networkDisplayModeFrom(const QString& raw);
/// A stored mode: "graph" (an earlier mode) reads as discreet, anything unknown as disabled.
NetworkDisplayMode networkDisplayModeFromStored(const std::optional<QString>& stored);

/// The network throughput meter (not to be confused with the desktop's NetworkManager
/// service): while a menu is open, reads the byte counters of the physical interfaces once
/// a second and publishes the bytes per second in and out since the previous reading. Each
/// interface counts its own 64-bit difference over a monotonic interval; a counter that went
/// back, or an interface that came or went, counts 0. Stops when the screens sleep. Its
/// settings ("NetworkDisplayMode", "NetworkMenuBarOnly") live under debug-aware keys. Main
/// thread only.
class NetworkManager final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NetworkManager)
    Q_PROPERTY(bool menuBarOnly READ menuBarOnly WRITE setMenuBarOnly NOTIFY menuBarOnlyChanged)
    Q_PROPERTY(bool isEnabled READ isEnabled NOTIFY displayModeChanged)

public:
    static constexpr const char* baseDisplayModeKey = "NetworkDisplayMode";
    static constexpr const char* baseMenuBarOnlyKey = "NetworkMenuBarOnly";
    using Counters = std::map<QString, InterfaceCounters>;

    static NetworkManager& shared();
    /// Drops the shared instance; for tests.
    static void resetForTesting();

    explicit NetworkManager(Defaults& defaults, NetworkSampler sampler = NetworkSampler(),
                            QObject* parent = nullptr);
    ~NetworkManager() override;

    NetworkDisplayMode displayMode() const { return m_displayMode; }
    void setDisplayMode(NetworkDisplayMode mode);
    bool menuBarOnly() const { return m_menuBarOnly; }
    void setMenuBarOnly(bool menuBarOnly);
    bool isEnabled() const { return m_displayMode != NetworkDisplayMode::Disabled; }
    const std::optional<NetworkSpeed>& currentSpeed() const { return m_currentSpeed; }

    /// Takes a baseline at once, then samples every second; nothing when disabled.
    void startLiveRefresh();
    void stopLiveRefresh();
    /// Stops sampling and drops the baseline.
    void stopMonitoring();
    bool isSampling() const { return m_refreshTimer.isActive(); }

    /// The throughput between two readings `elapsedMs` apart: none when no time passed.
    static std::optional<NetworkSpeed> throughput(const Counters& previous, const Counters& current,
                                                  qint64 elapsedMs);

Q_SIGNALS:
    void displayModeChanged();
    void menuBarOnlyChanged();
    void currentSpeedChanged();

private:
    QString displayModeKey() const;
    QString menuBarOnlyKey() const;
    void reloadForDebugMode();
    void refreshNetworkSpeed();
    Counters readTotalBytes();

    Defaults& m_defaults;
    NetworkSampler m_sampler;
    NetworkDisplayMode m_displayMode = NetworkDisplayMode::Disabled;
    bool m_menuBarOnly = true;
    std::optional<NetworkSpeed> m_currentSpeed;
    QTimer m_refreshTimer;
    Counters m_previousCounters;
    /// Monotonic time of the baseline; none when there is none.
    std::optional<qint64> m_previousTimestampMs;
    FailureEpisode m_readFailure;
};

} // namespace marbletray
