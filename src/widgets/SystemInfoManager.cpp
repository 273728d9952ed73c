/*
 * Samples processor load, memory and disk space on a timer and publishes them together as one
 * SystemInfoData. Each refresh runs the three fetch methods in turn, replaces the whole record and
 * then signals, so listeners never see a mix of old and new figures. Memory and disk are momentary
 * values, while the load is a difference and needs the ticks of the previous sample. A source that
 * fails supplies a fallback and does not hold up the other two.
 */
#include "widgets/SystemInfoManager.h"

#include "model/DebugModeManager.h"
#include "platform/AppEvents.h"
#include "platform/Log.h"
#include "platform/Timings.h"
#include "platform/desktop/Session.h"
#include "platform/settings/Defaults.h"

#include <algorithm>
#include <cstring>

namespace marbletray {
namespace {

const Log systemInfoManagerLog("SystemInfo");

// Hands out the pointer by reference so that creation and reset work on the same slot.
SystemInfoManager*& sharedSystemInfoManager()
{
    static SystemInfoManager* instance = nullptr;
    return instance;
}

// The subtraction is unsigned: going from 500 to 480 would wrap to nearly 2^64 and swamp the sums
// in cpuLoad().
quint64 delta(quint64 previous, quint64 current)
{
    // A counter that went back (hot-unplugged processor, reset) counts nothing.
    return current >= previous ? current - previous : 0;
}

} // namespace

QString rawValue(SystemInfoDisplayMode mode)
{
    // These names are what the settings store, so renaming one makes values already saved under it
    // read as unknown.
    switch (mode) {
    case SystemInfoDisplayMode::Disabled:
        return QStringLiteral("disabled");
    case SystemInfoDisplayMode::Terminal:
        return QStringLiteral("terminal");
    case SystemInfoDisplayMode::Discreet:
        return QStringLiteral("discreet");
    }
    return QStringLiteral("disabled");
}

std::optional<SystemInfoDisplayMode> systemInfoDisplayModeFrom(const QString& raw)
{
    // Reverses rawValue() by trying each mode, which keeps the spellings in one place. A new mode
    // must be added to this list as well, or its stored name will not be recognised.
    for (SystemInfoDisplayMode mode : {SystemInfoDisplayMode::Disabled, SystemInfoDisplayMode::Terminal,
                                       SystemInfoDisplayMode::Discreet}) {
        if (raw == rawValue(mode))
            return mode;
    }
    return std::nullopt;
}

SystemInfoManager& SystemInfoManager::shared()
{
    SystemInfoManager*& instance = sharedSystemInfoManager();
    if (!instance)
        instance = new SystemInfoManager(Defaults::instance());
    return *instance;
}

void SystemInfoManager::resetForTesting()
{
    // Clearing the slot after the delete lets the next shared() build a fresh instance from the
    // stored settings. Earlier references are invalid from here on.
    delete sharedSystemInfoManager();
    sharedSystemInfoManager() = nullptr;
}

SystemInfoManager::SystemInfoManager(Defaults& defaults, SystemSampler sampler, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_sampler(std::move(sampler))
{
    // Plain keys: debug mode is off at every launch. Nothing is written back.
    m_displayMode =
        systemInfoDisplayModeFrom(
            m_defaults.stringValue(QLatin1String(baseDisplayModeKey)).value_or(QStringLiteral("disabled")))
            .value_or(SystemInfoDisplayMode::Disabled);
    // A missing key means true; reloadForDebugMode() has to use the same default.
    m_menuBarOnly = m_defaults.boolValue(QLatin1String(baseMenuBarOnlyKey)).value_or(true);

    // Qt's default coarse timer may drift by 5 percent of the interval; a precise one aims at
    // millisecond accuracy.
    m_refreshTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_refreshTimer, &QTimer::timeout, this, &SystemInfoManager::refreshSystemInfo);
    connect(&AppEvents::instance(), &AppEvents::debugModeChanged, this,
            &SystemInfoManager::reloadForDebugMode);
    connect(&Session::instance(), &Session::screensDidSleep, this, &SystemInfoManager::stopMonitoring);
}

SystemInfoManager::~SystemInfoManager() = default;

QString SystemInfoManager::displayModeKey() const
{
    // Resolved on every call, not cached, because the key depends on the current debug state.
    return DebugModeManager::shared().key(QLatin1String(baseDisplayModeKey));
}

QString SystemInfoManager::menuBarOnlyKey() const
{
    return DebugModeManager::shared().key(QLatin1String(baseMenuBarOnlyKey));
}

void SystemInfoManager::setDisplayMode(SystemInfoDisplayMode mode)
{
    // Taken before the assignment, which would make the two equal. An unchanged value is still
    // stored and signalled, but does not count as a change to sync.
    const bool changed = m_displayMode != mode;
    m_displayMode = mode;
    m_defaults.setValue(displayModeKey(), rawValue(mode));
    Q_EMIT displayModeChanged();
    // Switching off stops the timer before the record is cleared, so no later tick fills it again.
    // Switching on leaves sampling to startLiveRefresh().
    if (!isEnabled()) {
        stopMonitoring();
        m_systemInfo.reset();
        Q_EMIT systemInfoChanged();
    }
    Q_EMIT AppEvents::instance().systemInfoChanged();
    if (changed)
        Q_EMIT AppEvents::instance().syncableSettingsChanged();
}

void SystemInfoManager::setMenuBarOnly(bool menuBarOnly)
{
    const bool changed = m_menuBarOnly != menuBarOnly;
    m_menuBarOnly = menuBarOnly;
    m_defaults.setValue(menuBarOnlyKey(), menuBarOnly);
    Q_EMIT menuBarOnlyChanged();
    Q_EMIT AppEvents::instance().systemInfoChanged();
    if (changed)
        Q_EMIT AppEvents::instance().syncableSettingsChanged();
}

void SystemInfoManager::reloadForDebugMode()
{
    // An absent or unknown name becomes Disabled, which through the setter also stops sampling and
    // clears the record. The setter stores the outcome under the current key.
    setDisplayMode(systemInfoDisplayModeFrom(
                       m_defaults.stringValue(displayModeKey()).value_or(QStringLiteral("disabled")))
                       .value_or(SystemInfoDisplayMode::Disabled));
    // The same default as at launch, so that a data set without the key reads alike.
    setMenuBarOnly(m_defaults.boolValue(menuBarOnlyKey()).value_or(true));
    Q_EMIT AppEvents::instance().systemInfoChanged();
}

void SystemInfoManager::startLiveRefresh()
{
    if (!isEnabled())
        return;
    m_refreshTimer.stop();
    // Samples at once so that figures exist before the first interval has passed; starting the
    // timer afterwards makes the next tick a full interval away.
    refreshSystemInfo();
    m_refreshTimer.start(Timings::current().systemSampleIntervalMs);
}

void SystemInfoManager::stopLiveRefresh()
{
    stopMonitoring();
}

void SystemInfoManager::stopMonitoring()
{
    // The previous processor ticks are kept, so the first load after a pause is the average over
    // the whole pause.
    m_refreshTimer.stop();
}

void SystemInfoManager::refreshSystemInfo()
{
    const double cpu = fetchCPUUsage();
    const MemoryInfo memory = fetchRAMInfo();
    const DiskSpace disk = fetchDiskInfo();
    // Filled by position, so the order must follow the members of SystemInfoData.
    m_systemInfo = SystemInfoData{cpu, memory.available, memory.total, disk.free, disk.total};
    Q_EMIT systemInfoChanged();
    Q_EMIT AppEvents::instance().systemInfoChanged();
}

double SystemInfoManager::cpuLoad(const CpuTicks& previous, const CpuTicks& current)
{
    // Ticks are cumulative, so only their growth between two samples says anything about load. If
    // user grows by 30, system by 10 and idle by 60, busy is 40 of 100 and the load is 40 percent.
    const quint64 busy = delta(previous.user, current.user) + delta(previous.nice, current.nice) +
                         delta(previous.system, current.system) + delta(previous.irq, current.irq) +
                         delta(previous.softirq, current.softirq) + delta(previous.steal, current.steal);
    // Waiting for I/O counts as idle time: it enlarges the total but not the busy share.
    const quint64 total = busy + delta(previous.idle, current.idle) + delta(previous.iowait, current.iowait);
    // No counter has advanced, as when two samples fall within the same tick; this avoids dividing
    // zero by zero.
    if (total == 0)
        return 0.0;
    return std::clamp(static_cast<double>(busy) / static_cast<double>(total) * 100.0, 0.0, 100.0);
}

double SystemInfoManager::fetchCPUUsage()
{
    int error = 0;
    const std::optional<CpuTicks> ticks = m_sampler.readCpuTicks(&error);
    if (!ticks) {
        if (m_cpuFailure.begins(QString::number(error)))
            systemInfoManagerLog.error("Failed to get CPU info: %d", error);
        // The previous ticks are left alone, so the next good reading covers the time since the
        // last successful one.
        return 0.0;
    }
    if (m_cpuFailure.ends())
        systemInfoManagerLog.notice("CPU info read again");
    // Must come before the previous ticks are replaced, or each sample would be compared with
    // itself. The very first sample has nothing to compare with and reports 0.
    const double load = m_previousCPUTicks ? cpuLoad(*m_previousCPUTicks, *ticks) : 0.0;
    m_previousCPUTicks = ticks;
    return load;
}

MemoryInfo SystemInfoManager::fetchRAMInfo()
{
    int error = 0;
    if (const std::optional<MemoryInfo> memory = m_sampler.readMemory(&error)) {
        if (m_memoryFailure.ends())
            systemInfoManagerLog.notice("RAM info read again");
        return *memory;
    }
    if (m_memoryFailure.begins(QString::number(error)))
        systemInfoManagerLog.error("Failed to get RAM info: %d", error);
    // The physical size comes from a separate static helper, so the row still has a total when the
    // reading fails.
    return MemoryInfo{0, SystemSampler::physicalMemory()};
}

DiskSpace SystemInfoManager::fetchDiskInfo()
{
    int error = 0;
    if (const std::optional<DiskSpace> disk = m_sampler.readDisk(&error)) {
        if (m_diskFailure.ends())
            systemInfoManagerLog.notice("Disk info read again");
        return *disk;
    }
    // The strerror() text is in the locale's encoding and its buffer may be reused by a later
    // call, so it is converted to a QString right here.
    if (m_diskFailure.begins(QString::number(error)))
        systemInfoManagerLog.error("Failed to get disk info: %s",
                                   QString::fromLocal8Bit(std::strerror(error)));
    return DiskSpace{};
}

} // namespace marbletray
