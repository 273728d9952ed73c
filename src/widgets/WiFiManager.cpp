/*
 * Keeps the Wi-Fi widget's settings, the user's names for access points and the latest connection
 * reading. Settings are written to Defaults as they change and announced through the object's own
 * signals and AppEvents. While live refresh runs, a timer calls refresh(), whose asynchronous
 * reading is turned into a Wi-Fi or an Ethernet record and published only if it differs from the
 * last. A generation counter, raised by stopLiveRefresh(), marks readings still under way as
 * outdated.
 */
#include "widgets/WiFiManager.h"

#include "model/DebugModeManager.h"
#include "platform/AppEvents.h"
#include "platform/Timings.h"
#include "platform/Utf8Text.h"
#include "platform/settings/Defaults.h"
#include "platform/system/NmWiFiReader.h"

#include <QPointer>
#include <QStringList>

#include <algorithm>

namespace marbletray {
namespace {

// Returns a reference to the pointer itself, so that shared() can fill the slot and
// resetForTesting() can empty it.
WiFiManager*& sharedWiFiManager()
{
    static WiFiManager* instance = nullptr;
    return instance;
}

// Accepts lower case only; normalizedBSSID() lowers its text before it asks.
bool isAsciiHex(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
           (c >= QLatin1Char('a') && c <= QLatin1Char('f'));
}

QVariantMap toVariantMap(const WiFiManager::APNames& names)
{
    QVariantMap map;
    for (auto it = names.cbegin(); it != names.cend(); ++it)
        map.insert(it.key(), it.value());
    return map;
}

} // namespace

WiFiManager& WiFiManager::shared()
{
    WiFiManager*& instance = sharedWiFiManager();
    if (!instance)
        instance = new WiFiManager(Defaults::instance(), std::make_unique<NmWiFiReader>());
    return *instance;
}

void WiFiManager::resetForTesting()
{
    // References obtained from shared() before this call dangle afterwards; the next shared()
    // builds a new manager from the stored settings.
    delete sharedWiFiManager();
    sharedWiFiManager() = nullptr;
}

WiFiManager::WiFiManager(Defaults& defaults, std::unique_ptr<WiFiReader> reader, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_reader(std::move(reader))
{
    // The members are set directly, not through the setters, so loading emits no signals and
    // writes none of these three values back.
    m_isEnabled = m_defaults.boolValue(QLatin1String(baseEnabledKey)).value_or(false);
    m_menuBarOnly = m_defaults.boolValue(QLatin1String(baseMenuBarOnlyKey)).value_or(true);
    m_defaultDisplay =
        wifiDisplayModeFrom(m_defaults.stringValue(QLatin1String(baseDefaultDisplayKey)).value_or(QString()))
            .value_or(WiFiDisplayMode::Network);
    const APNames stored = storedAPNames(QLatin1String(baseAPNamesKey));
    m_apNames = sanitizedAPNames(stored);
    // Written back only when cleaning changed something, so names already in normal form cause no
    // write.
    if (m_apNames != stored)
        m_defaults.setValue(QLatin1String(baseAPNamesKey), toVariantMap(m_apNames));

    m_refreshTimer.setTimerType(Qt::CoarseTimer);
    connect(&m_refreshTimer, &QTimer::timeout, this, &WiFiManager::refresh);
    connect(&AppEvents::instance(), &AppEvents::debugModeChanged, this, &WiFiManager::reloadForDebugMode);
}

WiFiManager::~WiFiManager() = default;

// ---- Keys and settings ---------------------------------------------------------------------

QString WiFiManager::enabledKey() const
{
    // This and the other key functions ask afresh at each use, so a setter writes under the key
    // that applies at that moment.
    return DebugModeManager::shared().key(QLatin1String(baseEnabledKey));
}

QString WiFiManager::defaultDisplayKey() const
{
    return DebugModeManager::shared().key(QLatin1String(baseDefaultDisplayKey));
}

QString WiFiManager::apNamesKey() const
{
    return DebugModeManager::shared().key(QLatin1String(baseAPNamesKey));
}

QString WiFiManager::menuBarOnlyKey() const
{
    return DebugModeManager::shared().key(QLatin1String(baseMenuBarOnlyKey));
}

WiFiManager::APNames WiFiManager::storedAPNames(const QString& key) const
{
    // A dictionary with any value that is not a string counts as no names.
    APNames names;
    const std::optional<QVariantMap> stored = m_defaults.dictValue(key);
    if (!stored)
        return names;
    for (auto it = stored->cbegin(); it != stored->cend(); ++it) {
        // The type is compared strictly because toString() would also turn a number into text and
        // let it pass as a name.
        if (it.value().metaType() != QMetaType::fromType<QString>())
            return {};
        names.insert(it.key(), it.value().toString());
    }
    return names;
}

void WiFiManager::storeAPNames()
{
    m_defaults.setValue(apNamesKey(), toVariantMap(m_apNames));
}

void WiFiManager::setIsEnabled(bool enabled)
{
    // Compared before the assignment. Setting the same value again still stores it and emits the
    // other signals; only the sync signal depends on a real change.
    const bool changed = m_isEnabled != enabled;
    m_isEnabled = enabled;
    m_defaults.setValue(enabledKey(), enabled);
    Q_EMIT isEnabledChanged();
    // Stopping outdates a reading under way, so it cannot bring back the records cleared here.
    // Switching on starts no sampling; that takes a call to startLiveRefresh().
    if (!enabled) {
        stopLiveRefresh();
        m_currentInfo.reset();
        Q_EMIT currentInfoChanged();
        m_ethernetInfo.reset();
        Q_EMIT ethernetInfoChanged();
    }
    Q_EMIT AppEvents::instance().wifiChanged();
    if (changed)
        Q_EMIT AppEvents::instance().syncableSettingsChanged();
}

void WiFiManager::setMenuBarOnly(bool menuBarOnly)
{
    const bool changed = m_menuBarOnly != menuBarOnly;
    m_menuBarOnly = menuBarOnly;
    m_defaults.setValue(menuBarOnlyKey(), menuBarOnly);
    Q_EMIT menuBarOnlyChanged();
    Q_EMIT AppEvents::instance().wifiChanged();
    if (changed)
        Q_EMIT AppEvents::instance().syncableSettingsChanged();
}

void WiFiManager::setDefaultDisplay(WiFiDisplayMode mode)
{
    m_defaultDisplay = mode;
    m_defaults.setValue(defaultDisplayKey(), rawValue(mode));
    Q_EMIT defaultDisplayChanged();
}

void WiFiManager::reloadForDebugMode()
{
    // The setters store what they are given, so a key without a value receives its default here.
    setIsEnabled(m_defaults.boolValue(enabledKey()).value_or(false));
    setMenuBarOnly(m_defaults.boolValue(menuBarOnlyKey()).value_or(true));
    setDefaultDisplay(wifiDisplayModeFrom(m_defaults.stringValue(defaultDisplayKey()).value_or(QString()))
                          .value_or(WiFiDisplayMode::Network));
    m_apNames = sanitizedAPNames(storedAPNames(apNamesKey()));
    Q_EMIT apNamesChanged();
}

// ---- Access-point names --------------------------------------------------------------------

std::optional<QString> WiFiManager::normalizedBSSID(const QString& text)
{
    // Accepts either separator, either case and single digits: " A-B-0C-1-2-3" becomes
    // "0a:0b:0c:01:02:03".
    QString normal = text.trimmed().toLower();
    normal.replace(QLatin1Char('-'), QLatin1Char(':'));
    // Empty parts are kept so that a doubled separator is refused: "a::b:c:d:e:f" yields seven
    // pieces, where skipping the empty one would leave a valid-looking six.
    const QStringList pieces = normal.split(QLatin1Char(':'), Qt::KeepEmptyParts);
    if (pieces.size() != 6)
        return std::nullopt;
    QStringList padded;
    for (const QString& piece : pieces) {
        if (piece.isEmpty() || piece.size() > 2 || !std::all_of(piece.cbegin(), piece.cend(), isAsciiHex))
            return std::nullopt;
        padded.append(piece.size() == 1 ? QLatin1Char('0') + piece : piece);
    }
    return padded.join(QLatin1Char(':'));
}

WiFiManager::APNames WiFiManager::sanitizedAPNames(const APNames& names)
{
    APNames result;
    for (auto it = names.cbegin(); it != names.cend(); ++it) {
        const std::optional<QString> key = normalizedBSSID(it.key());
        const QString name = it.value().trimmed();
        // Two spellings of one address, such as "A:B:C:D:E:F" and "0a:0b:0c:0d:0e:0f", share a
        // key; the first one met in iteration keeps its name.
        if (!key || name.isEmpty() || result.contains(*key))
            continue;
        result.insert(*key, name);
    }
    return result;
}

std::optional<QString> WiFiManager::apName(const QString& bssid) const
{
    // m_apNames holds normalised keys only, so the address has to take the same form before the
    // lookup.
    const std::optional<QString> key = normalizedBSSID(bssid);
    if (!key)
        return std::nullopt;
    const auto it = m_apNames.constFind(*key);
    if (it == m_apNames.cend())
        return std::nullopt;
    return it.value();
}

void WiFiManager::setAPName(const QString& name, const QString& bssid)
{
    const std::optional<QString> key = normalizedBSSID(bssid);
    if (!key)
        return;
    const QString trimmed = name.trimmed();
    // The name it already has (or none again) is no change: nothing to store or sync.
    if (trimmed.isEmpty() ? !m_apNames.contains(*key) : m_apNames.value(*key) == trimmed)
        return;
    // A blank name means removal, so the map never stores an empty one.
    if (trimmed.isEmpty())
        m_apNames.remove(*key);
    else
        m_apNames.insert(*key, trimmed);
    storeAPNames();
    Q_EMIT apNamesChanged();
    Q_EMIT AppEvents::instance().wifiChanged();
    Q_EMIT AppEvents::instance().syncableSettingsChanged();
}

// Takes over a whole set of names after cleaning it. Unlike setAPName() it does not emit
// syncableSettingsChanged.
void WiFiManager::replaceAPNames(const APNames& names)
{
    APNames sanitized = sanitizedAPNames(names);
    if (sanitized == m_apNames)
        return;
    m_apNames = std::move(sanitized);
    storeAPNames();
    Q_EMIT apNamesChanged();
    Q_EMIT AppEvents::instance().wifiChanged();
}

// ---- Sampling ------------------------------------------------------------------------------

void WiFiManager::startLiveRefresh()
{
    if (!m_isEnabled)
        return;
    // Calling this again while it runs takes a sample at once and begins a fresh interval.
    m_refreshTimer.stop();
    refresh();
    m_refreshTimer.start(Timings::current().wifiSampleIntervalMs);
}

void WiFiManager::stopLiveRefresh()
{
    m_refreshTimer.stop();
    // Outdates the reading under way. It also frees refresh() to begin a new one at the next
    // start, without waiting for the old reply.
    ++m_samplingGeneration;
}

void WiFiManager::refresh()
{
    // One reading at a time: a slow bus delays the next sample, it never piles them up.
    if (!m_reader || m_readInFlight == m_samplingGeneration)
        return;
    // If reading 4 is still out when sampling stops and starts again, refresh() begins reading 5.
    // The late reply to 4 then neither clears the mark of 5 nor gets published.
    const quint64 generation = m_samplingGeneration;
    // Set before read() so that a reader answering at once clears a mark that is already there.
    m_readInFlight = generation;
    // The reply may come after the manager has been deleted; the guard is then null.
    QPointer<WiFiManager> guard(this);
    m_reader->read([guard, generation](ConnectionReading reading) {
        if (!guard)
            return;
        // Cleared before the checks below, so a discarded reading does not block later ones.
        if (guard->m_readInFlight == generation)
            guard->m_readInFlight.reset();
        if (generation != guard->m_samplingGeneration || !guard->m_isEnabled)
            return; // the menu closed or the widget went off meanwhile
        // A wired connection takes precedence: the Wi-Fi record is cleared even when the reading
        // has a wireless part.
        if (reading.wired) {
            guard->publishEthernet(ethernetInfoFrom(reading.wired));
            guard->publish(std::nullopt);
            return;
        }
        guard->publishEthernet(std::nullopt);
        guard->publish(wifiInfoFrom(reading.wireless));
    });
}

void WiFiManager::publish(const std::optional<WiFiInfo>& info)
{
    // The whole record is compared, so a change in signal strength alone is announced too.
    if (info == m_currentInfo)
        return;
    m_currentInfo = info;
    Q_EMIT currentInfoChanged();
    Q_EMIT AppEvents::instance().wifiChanged();
}

void WiFiManager::publishEthernet(const std::optional<EthernetInfo>& info)
{
    if (info == m_ethernetInfo)
        return;
    m_ethernetInfo = info;
    Q_EMIT ethernetInfoChanged();
    Q_EMIT AppEvents::instance().wifiChanged();
}

// ---- Readings to records -------------------------------------------------------------------

std::optional<EthernetInfo> WiFiManager::ethernetInfoFrom(const std::optional<WiredReading>& wired)
{
    if (!wired)
        return std::nullopt;
    const qint64 mbps = wired->speedMbps.value_or(0);
    // Mbit/s become bit/s: 1000 gives 1000000000. An absent, zero or negative speed gives 0.
    return EthernetInfo{wired->interfaceName, mbps > 0 ? mbps * 1000000 : 0, wired->ipv4};
}

std::optional<WiFiInfo> WiFiManager::wifiInfoFrom(const std::optional<WirelessReading>& wireless)
{
    if (!wireless)
        return std::nullopt;
    WiFiInfo info;
    if (wireless->ssid)
        info.ssid = Utf8Text::decode(*wireless->ssid);
    info.bssid = wireless->bssid;
    // A measured level is preferred; the percentage is only a fallback.
    info.rssi = wireless->signalDbm ? *wireless->signalDbm : estimatedDbm(wireless->strengthPercent);
    info.channelNumber = channelOf(wireless->frequencyMHz);
    // The band is set only along with a channel. bandOf() accepts some frequencies that
    // channelOf() does not: 4905 MHz is in band 2 but has no channel.
    if (info.channelNumber)
        info.band = bandLabel(bandOf(wireless->frequencyMHz));
    // Without the driver's word the generation is unknown: plain "Wi-Fi".
    info.phyMode =
        wireless->phyMode ? phyLabel(*wireless->phyMode) : std::optional<QString>(QStringLiteral("Wi-Fi"));
    info.ipAddress = wireless->ipv4;
    return info;
}

QString WiFiManager::bandLabel(int band)
{
    switch (band) {
    case 1:
        return QStringLiteral("2,4 GHz");
    case 2:
        return QStringLiteral("5 GHz");
    case 3:
        return QStringLiteral("6 GHz");
    default:
        return QString();
    }
}

// 0 gives none, which leaves the mode out of the technical summary; numbers not listed give plain
// "Wi-Fi".
std::optional<QString> WiFiManager::phyLabel(int phyMode)
{
    switch (phyMode) {
    case 0:
        return std::nullopt;
    case 1:
        return QStringLiteral("Wi-Fi 2 (a)");
    case 2:
        return QStringLiteral("Wi-Fi 1 (b)");
    case 3:
        return QStringLiteral("Wi-Fi 3 (g)");
    case 4:
        return QStringLiteral("Wi-Fi 4 (n)");
    case 5:
        return QStringLiteral("Wi-Fi 5 (ac)");
    case 6:
        return QStringLiteral("Wi-Fi 6 (ax)");
    case 7:
        return QStringLiteral("Wi-Fi 7 (be)");
    default:
        return QStringLiteral("Wi-Fi");
    }
}

int WiFiManager::bandOf(quint32 f)
{
    if (f >= 2401 && f <= 2495)
        return 1;
    // Must come before the 5 GHz test, whose range includes 5935.
    if (f == 5935 || (f >= 5950 && f <= 7125))
        return 3;
    if (f >= 4900 && f < 5950)
        return 2;
    return 0;
}

std::optional<qint64> WiFiManager::channelOf(quint32 f)
{
    // The IEEE 802.11 channel plans of the three bands.
    if (f == 2484)
        return 14;
    // Integer division drops any remainder: 2437 gives 30 / 5 = 6. 2484 is handled above because
    // the formula would make it 15.
    if (f >= 2407 && f < 2484)
        return (f - 2407) / 5;
    // Tested ahead of the 5000–5949 range, which would turn 5935 into channel 187.
    if (f == 5935)
        return 2;
    if (f >= 5950 && f <= 7125)
        return (f - 5950) / 5;
    // These channels count from 4000 MHz: 4920 gives 184. In the range after it, 5180 gives 36.
    if (f >= 4910 && f <= 4980)
        return (f - 4000) / 5;
    if (f >= 5000 && f < 5950)
        return (f - 5000) / 5;
    return std::nullopt;
}

qint64 WiFiManager::estimatedDbm(int strengthPercent)
{
    // 70 % gives -50 dBm and 100 % gives -20; 0 % would be -120 and is held at -100.
    return std::clamp(strengthPercent - 120, -100, -20);
}

} // namespace marbletray
