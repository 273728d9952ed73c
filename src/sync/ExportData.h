#pragma once

#include "launch/BriskLaunchApp.h"
#include "model/LinkItem.h"
#include "sync/ExportSettingsBlocks.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <vector>

namespace marbletray {

/// The export document: the one file that machines exchange (the sync file, a file the
/// user opens, the input of import). Required: `version`, `appVersion`, `appBuild`,
/// `exportDate`, `links`; every other field may be absent.
struct ExportData
{
    /// The version this program writes.
    static constexpr qint64 currentVersion = 6;

    qint64 version = currentVersion;
    QString appVersion;
    QString appBuild;
    QDateTime exportDate;
    /// The portable tree: no bookmarks, home paths written "~".
    std::vector<LinkItem> links;
    std::optional<bool> briskLaunchEnabled;
    /// The slots in order, an empty slot as none.
    std::optional<std::vector<std::optional<BriskLaunchApp>>> briskLaunchApps;
    std::optional<ExportWeatherSettings> weatherSettings;
    std::optional<ExportSystemInfoSettings> systemInfoSettings;
    std::optional<ExportNetworkSettings> networkSettings;
    std::optional<ExportWiFiSettings> wifiSettings;
    std::optional<ExportClipboardSettings> clipboardSettings;
    std::optional<ExportCalendarSettings> calendarSettings;
    /// Widget kinds by raw value, in the user's order.
    std::optional<QStringList> widgetOrder;
    std::optional<ExportGeneralSettings> generalSettings;
    std::optional<QString> lastModifiedBy;
    std::optional<QString> lastModifiedByMachineId;
    /// SHA-256 (lower-case hex) of the checksum encoding of `links`.
    std::optional<QString> checksum;
    std::optional<QDateTime> settingsModifiedAt;
    /// `stableId` to deletion date.
    std::optional<std::map<QString, QDateTime>> deletedTombstones;

    /// Whether any settings block is present (slots, widgets, order, general settings).
    bool carriesSettings() const
    {
        return briskLaunchEnabled || briskLaunchApps || weatherSettings || systemInfoSettings ||
               networkSettings || wifiSettings || clipboardSettings || calendarSettings || widgetOrder ||
               generalSettings;
    }

    bool operator==(const ExportData&) const = default;
};

/// An export document with its content hash.
struct ExportSnapshot
{
    ExportData document;
    QString contentHash;
};

} // namespace marbletray
