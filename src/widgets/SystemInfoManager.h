#pragma once

#include "platform/FailureEpisode.h"
#include "platform/system/SystemSampler.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <optional>

namespace marbletray {

class Defaults;

/// One sample of the system meter.
struct SystemInfoData
{
    double cpuUsage = 0;  ///< processor load of all processors, 0 to 100
    quint64 freeRAM = 0;  ///< bytes available to programs
    quint64 totalRAM = 0; ///< bytes of physical memory
    quint64 freeDisk = 0; ///< free bytes of the file system holding "/"
    quint64 totalDisk = 0;
};

/// What the system row shows; "disabled" switches the widget off.
enum class SystemInfoDisplayMode
{
    Disabled,
    Terminal,
    Discreet,
};

QString rawValue(SystemInfoDisplayMode mode);
std::optional<SystemInfoDisplayMode> systemInfoDisplayModeFrom(const QString& raw);

/// The system meter: while a menu is open (between `startLiveRefresh()` and
/// `stopLiveRefresh()`), samples the processor load, memory and disk once a second and
/// publishes the latest sample. Stops when the screens sleep. Its settings
/// ("SystemInfoDisplayMode", "SystemInfoMenuBarOnly") live under debug-aware keys. Main
/// thread only.
class SystemInfoManager final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SystemInfoManager)
    Q_PROPERTY(bool menuBarOnly READ menuBarOnly WRITE setMenuBarOnly NOTIFY menuBarOnlyChanged)
    Q_PROPERTY(bool isEnabled READ isEnabled NOTIFY displayModeChanged)

public:
    static constexpr const char* baseDisplayModeKey = "SystemInfoDisplayMode";
    static constexpr const char* baseMenuBarOnlyKey = "SystemInfoMenuBarOnly";

    static SystemInfoManager& shared();
    /// Drops the shared instance; for tests.
    static void resetForTesting();

    /// Reads the settings (plain keys); samples nothing. `sampler` reads the figures.
    explicit SystemInfoManager(Defaults& defaults, SystemSampler sampler = SystemSampler(),
                               QObject* parent = nullptr);
    ~SystemInfoManager() override;

    SystemInfoDisplayMode displayMode() const { return m_displayMode; }
    /// Stores the mode and posts, also when it does not change; "disabled" stops sampling
    /// and clears the sample.
    void setDisplayMode(SystemInfoDisplayMode mode);
    bool menuBarOnly() const { return m_menuBarOnly; }
    void setMenuBarOnly(bool menuBarOnly);
    bool isEnabled() const { return m_displayMode != SystemInfoDisplayMode::Disabled; }
    const std::optional<SystemInfoData>& systemInfo() const { return m_systemInfo; }

    /// Samples at once, then every second; nothing when disabled.
    void startLiveRefresh();
    void stopLiveRefresh();
    void stopMonitoring();
    bool isSampling() const { return m_refreshTimer.isActive(); }

    /// The load between two tick readings: busy (user, nice, system, irq, softirq, steal)
    /// over busy plus idle and iowait, each field's difference clamped at 0; 0 when no
    /// time passed. Always 0 to 100.
    static double cpuLoad(const CpuTicks& previous, const CpuTicks& current);

Q_SIGNALS:
    void displayModeChanged();
    void menuBarOnlyChanged();
    void systemInfoChanged();

private:
    QString displayModeKey() const;
    QString menuBarOnlyKey() const;
    void reloadForDebugMode();
    void refreshSystemInfo();
    double fetchCPUUsage();
    MemoryInfo fetchRAMInfo();
    DiskSpace fetchDiskInfo();

    Defaults& m_defaults;
    SystemSampler m_sampler;
    SystemInfoDisplayMode m_displayMode = SystemInfoDisplayMode::Disabled;
    bool m_menuBarOnly = true;
    std::optional<SystemInfoData> m_systemInfo;
    QTimer m_refreshTimer;
    std::optional<CpuTicks> m_previousCPUTicks;
    // Sampled every second while a menu is open: a reading that fails is logged once.
    FailureEpisode m_cpuFailure;
    FailureEpisode m_memoryFailure;
    FailureEpisode m_diskFailure;
};

} // namespace marbletray
