/*
 * Derives network speed from the growth of cumulative byte counters and keeps the meter's two
 * settings. Each timer tick reads the counters, compares them with the baseline through
 * throughput(), replaces the baseline and then signals the new speed. The baseline is the pair of
 * m_previousCounters and m_previousTimestampMs, and it counts only while the timestamp is set. The
 * setters update the member, store it and then signal, so listeners already see the new value.
 */
#include "widgets/NetworkManager.h"

#include "model/DebugModeManager.h"
#include "platform/AppEvents.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/Timings.h"
#include "platform/desktop/Session.h"
#include "platform/settings/Defaults.h"

namespace marbletray {
namespace {

const Log networkManagerLog("Network");

// Returns a reference to the pointer itself, so that shared() can fill the slot and
// resetForTesting() can clear it.
NetworkManager*& sharedNetworkManager()
{
    static NetworkManager* instance = nullptr;
    return instance;
}

} // namespace

QString rawValue(NetworkDisplayMode mode)
{
    return mode == NetworkDisplayMode::Discreet ? QStringLiteral("discreet") : QStringLiteral("disabled");
}

std::optional<NetworkDisplayMode> networkDisplayModeFrom(const QString& raw)
{
    if (raw == QLatin1String("disabled"))
        return NetworkDisplayMode::Disabled;
    if (raw == QLatin1String("discreet"))
        return NetworkDisplayMode::Discreet;
    return std::nullopt;
}

NetworkDisplayMode networkDisplayModeFromStored(const std::optional<QString>& stored)
{
    if (stored && *stored == QLatin1String("graph"))
        return NetworkDisplayMode::Discreet;
    // A missing value is treated like an unknown name, and both end as Disabled.
    return networkDisplayModeFrom(stored.value_or(QString())).value_or(NetworkDisplayMode::Disabled);
}

NetworkManager& NetworkManager::shared()
{
    NetworkManager*& instance = sharedNetworkManager();
    if (!instance)
        instance = new NetworkManager(Defaults::instance());
    return *instance;
}

void NetworkManager::resetForTesting()
{
    // Deleting null does nothing, so this may run before the first shared(). References obtained
    // earlier dangle afterwards.
    delete sharedNetworkManager();
    sharedNetworkManager() = nullptr;
}

NetworkManager::NetworkManager(Defaults& defaults, NetworkSampler sampler, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_sampler(std::move(sampler))
{
    // Read straight into the members under the plain keys: construction writes nothing back and
    // emits no change signal.
    m_displayMode = networkDisplayModeFromStored(m_defaults.stringValue(QLatin1String(baseDisplayModeKey)));
    m_menuBarOnly = m_defaults.boolValue(QLatin1String(baseMenuBarOnlyKey)).value_or(true);

    m_refreshTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_refreshTimer, &QTimer::timeout, this, &NetworkManager::refreshNetworkSpeed);
    connect(&AppEvents::instance(), &AppEvents::debugModeChanged, this, &NetworkManager::reloadForDebugMode);
    connect(&Session::instance(), &Session::screensDidSleep, this, &NetworkManager::stopMonitoring);
}

NetworkManager::~NetworkManager() = default;

QString NetworkManager::displayModeKey() const
{
    return DebugModeManager::shared().key(QLatin1String(baseDisplayModeKey));
}

QString NetworkManager::menuBarOnlyKey() const
{
    return DebugModeManager::shared().key(QLatin1String(baseMenuBarOnlyKey));
}

void NetworkManager::setDisplayMode(NetworkDisplayMode mode)
{
    // Must be compared before the member is overwritten. Storing and the other signals happen even
    // for an equal value; only the syncable-settings signal depends on a real change.
    const bool changed = m_displayMode != mode;
    m_displayMode = mode;
    m_defaults.setValue(displayModeKey(), rawValue(mode));
    Q_EMIT displayModeChanged();
    // Disabling also forgets the last speed, so no stale figure remains. Enabling does not begin
    // sampling; that takes a call to startLiveRefresh().
    if (!isEnabled()) {
        stopMonitoring();
        m_currentSpeed.reset();
        Q_EMIT currentSpeedChanged();
    }
    Q_EMIT AppEvents::instance().networkChanged();
    if (changed)
        Q_EMIT AppEvents::instance().syncableSettingsChanged();
}

void NetworkManager::setMenuBarOnly(bool menuBarOnly)
{
    const bool changed = m_menuBarOnly != menuBarOnly;
    m_menuBarOnly = menuBarOnly;
    m_defaults.setValue(menuBarOnlyKey(), menuBarOnly);
    Q_EMIT menuBarOnlyChanged();
    Q_EMIT AppEvents::instance().networkChanged();
    if (changed)
        Q_EMIT AppEvents::instance().syncableSettingsChanged();
}

void NetworkManager::reloadForDebugMode()
{
    // The key is resolved afresh for the current debug state. Going through the setter also writes
    // the value back, so a key that was absent is stored with its default.
    setDisplayMode(networkDisplayModeFromStored(m_defaults.stringValue(displayModeKey())));
    // The same default as at launch, so that a data set without the key reads alike.
    setMenuBarOnly(m_defaults.boolValue(menuBarOnlyKey()).value_or(true));
    Q_EMIT AppEvents::instance().networkChanged();
}

void NetworkManager::startLiveRefresh()
{
    if (!isEnabled())
        return;
    // When sampling already runs, the baseline survives this restart and the refresh below
    // publishes a speed at once. After stopMonitoring() the same refresh only records a baseline.
    m_refreshTimer.stop();
    refreshNetworkSpeed();
    m_refreshTimer.start(Timings::current().networkSampleIntervalMs);
}

void NetworkManager::stopLiveRefresh()
{
    stopMonitoring();
}

void NetworkManager::stopMonitoring()
{
    m_refreshTimer.stop();
    // The old counters stay in memory but are ignored, since a refresh without a timestamp
    // overwrites them. This keeps the pause out of the next speed.
    m_previousTimestampMs.reset();
}

std::optional<NetworkSpeed> NetworkManager::throughput(const Counters& previous, const Counters& current,
                                                       qint64 elapsedMs)
{
    // Also guards the division below against zero.
    if (elapsedMs <= 0)
        return std::nullopt;
    quint64 in = 0;
    quint64 out = 0;
    // Walking the current reading leaves out interfaces that have vanished. Received and sent
    // bytes are judged separately, so one counter going back does not discard the other. For
    // example, 1000 to 5000 received bytes over 2000 ms gives 4000 / 2 = 2000 bytes per second.
    for (const auto& [name, now] : current) {
        const auto before = previous.find(name);
        // A new interface has no baseline yet; one that reset (went down and up) went back.
        if (before == previous.end())
            continue;
        if (now.rxBytes >= before->second.rxBytes)
            in += now.rxBytes - before->second.rxBytes;
        if (now.txBytes >= before->second.txBytes)
            out += now.txBytes - before->second.txBytes;
    }
    const double seconds = static_cast<double>(elapsedMs) / 1000.0;
    return NetworkSpeed{static_cast<double>(in) / seconds, static_cast<double>(out) / seconds};
}

NetworkManager::Counters NetworkManager::readTotalBytes()
{
    int error = 0;
    std::optional<Counters> counters = m_sampler.read(&error);
    if (!counters) {
        // Sampled every second while a menu is open: said once until the counters come back.
        if (m_readFailure.begins())
            networkManagerLog.error("getifaddrs() failed");
        // An empty reading yields a speed of 0 and becomes the baseline. The first good reading
        // after it therefore finds no earlier counters and gives 0 too; real figures return with
        // the second.
        return {};
    }
    if (m_readFailure.ends())
        networkManagerLog.notice("Network counters read again");
    return std::move(*counters);
}

void NetworkManager::refreshNetworkSpeed()
{
    const qint64 nowMs = Clock::current().monotonicMs();
    Counters counters = readTotalBytes();
    // The first reading only sets the baseline and signals nothing, so a speed left from an
    // earlier run stays readable until the next sample.
    if (!m_previousTimestampMs) {
        m_previousCounters = std::move(counters);
        m_previousTimestampMs = nowMs;
        return;
    }
    const std::optional<NetworkSpeed> speed =
        throughput(m_previousCounters, counters, nowMs - *m_previousTimestampMs);
    if (!speed)
        return; // no time passed: the previous reading stays the baseline
    // Moved only after throughput() has used both readings; counters must not be read after this.
    m_previousCounters = std::move(counters);
    m_previousTimestampMs = nowMs;
    m_currentSpeed = speed;
    Q_EMIT currentSpeedChanged();
    Q_EMIT AppEvents::instance().networkChanged();
}

} // namespace marbletray
