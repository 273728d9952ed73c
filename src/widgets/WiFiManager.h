#pragma once

#include "platform/system/WiFiReader.h"
#include "widgets/EthernetInfo.h"
#include "widgets/WiFiDisplayMode.h"
#include "widgets/WiFiInfo.h"

#include <QMap>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>
#include <optional>

namespace marbletray {

class Defaults;

/// The Wi-Fi widget's service: its settings ("WiFiEnabled", "WiFiMenuBarOnly",
/// "WiFiDefaultDisplay"), the user's names for access points ("WiFiAPNames", keyed by BSSID
/// in one normal form), and, while a menu is open, the current Wi-Fi association or wired
/// primary connection read every two seconds and published only when it changes. Readings
/// are asynchronous: a menu never waits for one. Main thread only.
class WiFiManager final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WiFiManager)
    Q_PROPERTY(bool isEnabled READ isEnabled WRITE setIsEnabled NOTIFY isEnabledChanged)
    Q_PROPERTY(bool menuBarOnly READ menuBarOnly WRITE setMenuBarOnly NOTIFY menuBarOnlyChanged)

public:
    static constexpr const char* baseEnabledKey = "WiFiEnabled";
    static constexpr const char* baseDefaultDisplayKey = "WiFiDefaultDisplay";
    static constexpr const char* baseAPNamesKey = "WiFiAPNames";
    static constexpr const char* baseMenuBarOnlyKey = "WiFiMenuBarOnly";
    using APNames = QMap<QString, QString>;

    static WiFiManager& shared();
    /// Drops the shared instance; for tests.
    static void resetForTesting();

    /// Reads the settings and names (plain keys), writing the names back only when they
    /// needed cleaning; samples nothing. `reader` is owned.
    WiFiManager(Defaults& defaults, std::unique_ptr<WiFiReader> reader, QObject* parent = nullptr);
    ~WiFiManager() override;

    bool isEnabled() const { return m_isEnabled; }
    /// Off stops sampling and clears both live values.
    void setIsEnabled(bool enabled);
    bool menuBarOnly() const { return m_menuBarOnly; }
    void setMenuBarOnly(bool menuBarOnly);
    WiFiDisplayMode defaultDisplay() const { return m_defaultDisplay; }
    /// Stores the mode; posts nothing.
    void setDefaultDisplay(WiFiDisplayMode mode);
    const std::optional<WiFiInfo>& currentInfo() const { return m_currentInfo; }
    const std::optional<EthernetInfo>& ethernetInfo() const { return m_ethernetInfo; }
    const APNames& apNames() const { return m_apNames; }

    /// Six pairs of lower-case ASCII hexadecimal digits joined by colons; a one-digit pair
    /// gains a leading 0, dashes count as colons, white space around is ignored. None for
    /// anything else.
    static std::optional<QString> normalizedBSSID(const QString& text);
    std::optional<QString> apName(const QString& bssid) const;
    /// Sets, replaces or (empty after trimming) removes one name; nothing for an invalid BSSID.
    void setAPName(const QString& name, const QString& bssid);
    /// Replaces all names (import and sync); stores and posts only on a change.
    void replaceAPNames(const APNames& names);
    /// Keys normalised, names trimmed; invalid keys and blank names dropped; of keys that
    /// normalise alike, the first in key order wins.
    static APNames sanitizedAPNames(const APNames& names);

    /// Samples at once, then every two seconds; nothing when disabled.
    void startLiveRefresh();
    void stopLiveRefresh();
    bool isSampling() const { return m_refreshTimer.isActive(); }

    /// The records of one reading.
    static std::optional<EthernetInfo> ethernetInfoFrom(const std::optional<WiredReading>& wired);
    static std::optional<WiFiInfo> wifiInfoFrom(const std::optional<WirelessReading>& wireless);
    /// Band labels: 1 "2,4 GHz", 2 "5 GHz", 3 "6 GHz", otherwise empty.
    static QString bandLabel(int band);
    /// PHY labels in CoreWLAN's numbering: 0 none, 1–7 "Wi-Fi 2 (a)"…"Wi-Fi 7 (be)", other "Wi-Fi".
    static std::optional<QString> phyLabel(int phyMode);
    /// The band (1, 2, 3; 0 unknown) and channel number of a frequency in MHz.
    static int bandOf(quint32 frequencyMHz);
    static std::optional<qint64> channelOf(quint32 frequencyMHz);
    /// NetworkManager's strength percentage back to dBm (its scale: −90 dBm is 30 %).
    static qint64 estimatedDbm(int strengthPercent);

Q_SIGNALS:
    void isEnabledChanged();
    void menuBarOnlyChanged();
    void defaultDisplayChanged();
    void currentInfoChanged();
    void ethernetInfoChanged();
    void apNamesChanged();

private:
    QString enabledKey() const;
    QString defaultDisplayKey() const;
    QString apNamesKey() const;
    QString menuBarOnlyKey() const;
    APNames storedAPNames(const QString& key) const;
    void storeAPNames();
    void reloadForDebugMode();
    void refresh();
    void publish(const std::optional<WiFiInfo>& info);
    void publishEthernet(const std::optional<EthernetInfo>& info);

    Defaults& m_defaults;
    std::unique_ptr<WiFiReader> m_reader;
    bool m_isEnabled = false;
    bool m_menuBarOnly = true;
    WiFiDisplayMode m_defaultDisplay = WiFiDisplayMode::Network;
    std::optional<WiFiInfo> m_currentInfo;
    std::optional<EthernetInfo> m_ethernetInfo;
    APNames m_apNames;
    QTimer m_refreshTimer;
    /// Bumped by every stop: a reading that arrives after it is dropped.
    quint64 m_samplingGeneration = 0;
    std::optional<quint64> m_readInFlight;
};

} // namespace marbletray
