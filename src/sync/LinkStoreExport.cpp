#include "launch/BriskLaunchManager.h"
#include "model/DebugModeManager.h"
#include "model/LinkCoding.h"
#include "model/LinkStore.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/HostName.h"
#include "platform/PrivateFolder.h"
#include "platform/Sha256.h"
#include "sync/ExportCoding.h"
#include "sync/ExportData.h"
#include "widgets/CalendarManager.h"
#include "widgets/ClipboardManager.h"
#include "widgets/NetworkManager.h"
#include "widgets/SystemInfoManager.h"
#include "widgets/WeatherManager.h"
#include "widgets/WiFiManager.h"
#include "widgets/WidgetOrderManager.h"
#include "widgets/WidgetType.h"

#include <QDir>
#include <QSaveFile>
#include <QStandardPaths>

#ifndef MARBLETRAY_BUILD_NUMBER
#define MARBLETRAY_BUILD_NUMBER ""
#endif

namespace marbletray {
namespace {

QString versionText(const char* value)
{
    const QString text = QString::fromUtf8(value);
    return text.isEmpty() ? QStringLiteral("unknown") : text;
}

} // namespace

QString LinkStore::sha256Hex(const QByteArray& bytes)
{
    return marbletray::sha256Hex(bytes);
}

namespace {

// The content hash of `document` whose links' checksum encoding is `input`.
QString contentHashOf(const ExportData& document, QByteArray input)
{
    const LinkCoding::Coder& coder = LinkCoding::checksumEncoder();
    input.append(ExportCoding::settingsEncoding(document));
    if (document.settingsModifiedAt) {
        input.append(LinkCoding::dump(
            LinkCoding::encodeDate(*document.settingsModifiedAt, LinkCoding::DateStyle::Iso8601), coder));
    } else {
        input.append("null");
    }
    input.append(LinkCoding::dump(
        ExportCoding::toJson(document.deletedTombstones.value_or(LinkStore::Tombstones{})), coder));
    return LinkStore::sha256Hex(input);
}

} // namespace

QString LinkStore::contentHash(const ExportData& document)
{
    return contentHashOf(document, LinkCoding::encodeLinks(document.links, LinkCoding::checksumEncoder()));
}

LinkStore::ExportData LinkStore::currentExportData() const
{
    return exportSnapshot().document;
}

ExportSnapshot LinkStore::exportSnapshot() const
{
    ExportData d = currentSettingsExport();
    d.links = makePortable(m_links);
    // One encoding of the links serves the checksum and the content hash.
    const QByteArray links = LinkCoding::encodeLinks(d.links, LinkCoding::checksumEncoder());
    d.checksum = sha256Hex(links);
    QString hash = contentHashOf(d, links);
    return ExportSnapshot{std::move(d), std::move(hash)};
}

LinkStore::ExportData LinkStore::currentSettingsExport() const
{
    ExportData d;
    d.appVersion = versionText(MARBLETRAY_VERSION);
    d.appBuild = versionText(MARBLETRAY_BUILD_NUMBER);

    const BriskLaunchManager& brisk = BriskLaunchManager::shared();
    d.briskLaunchEnabled = brisk.isEnabled();
    d.briskLaunchApps = brisk.apps();

    const WeatherManager& weather = WeatherManager::shared();
    d.weatherSettings =
        ExportWeatherSettings{rawValue(weather.locationMode()), weather.manualCity(), std::nullopt,
                              weather.menuBarOnly(), rawValue(weather.displayStyle())};
    const SystemInfoManager& system = SystemInfoManager::shared();
    d.systemInfoSettings = ExportSystemInfoSettings{rawValue(system.displayMode()), system.menuBarOnly()};
    const NetworkManager& network = NetworkManager::shared();
    d.networkSettings = ExportNetworkSettings{rawValue(network.displayMode()), network.menuBarOnly()};
    const WiFiManager& wifi = WiFiManager::shared();
    d.wifiSettings = ExportWiFiSettings{wifi.isEnabled(), wifi.apNames()};
    const ClipboardManager& clipboard = ClipboardManager::shared();
    d.clipboardSettings =
        ExportClipboardSettings{clipboard.isEnabled(), clipboard.menuBarOnly(), clipboard.iconColor()};
    const CalendarManager& calendar = CalendarManager::shared();
    d.calendarSettings =
        ExportCalendarSettings{calendar.isEnabled(), calendar.menuBarOnly(), calendar.iconColor(),
                               calendar.maxEvents(), calendar.displayScope()};

    // The general settings are the machine's, never the debug data set's.
    ExportGeneralSettings general;
    general.confirmBeforeQuit = m_defaults.boolValue(QStringLiteral("ConfirmBeforeQuit")).value_or(true);
    general.menuletIcon =
        m_defaults.stringValue(QStringLiteral("MenuletIcon")).value_or(QStringLiteral("link"));
    general.globalShortcutEnabled =
        m_defaults.boolValue(QStringLiteral("GlobalShortcutEnabled")).value_or(true);
    general.globalShortcutKeyCode = m_defaults.intValue(QStringLiteral("GlobalShortcutKeyCode")).value_or(0);
    general.globalShortcutModifiers =
        m_defaults.intValue(QStringLiteral("GlobalShortcutModifiers")).value_or(0);
    d.generalSettings = general;

    d.exportDate = now();
    d.widgetOrder = WidgetTypes::rawValues(WidgetOrderManager::shared().order());
    d.lastModifiedBy = HostName::displayName();
    d.lastModifiedByMachineId = m_machineId;
    d.settingsModifiedAt = localSettingsModifiedAt();
    d.deletedTombstones = prunedTombstones(m_deletedTombstones);
    d.version = ExportData::currentVersion;
    return d;
}

LinkStore::ExportResult LinkStore::exportJSON() const
{
    ExportSnapshot snapshot = exportSnapshot();
    return ExportResult{ExportCoding::encode(snapshot.document, LinkCoding::exportEncoder()),
                        std::move(snapshot.contentHash)};
}

std::optional<QDateTime> LinkStore::localSettingsModifiedAt() const
{
    return m_defaults.dateValue(settingsModifiedAtKey());
}

void LinkStore::setLocalSettingsModifiedAt(const std::optional<QDateTime>& date)
{
    if (date) {
        m_defaults.setValue(settingsModifiedAtKey(), *date);
    } else {
        m_defaults.remove(settingsModifiedAtKey());
    }
}

QString LinkStore::backupFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/marbleTray/Backups");
}

bool LinkStore::writeBackup(QString* error) const
{
    // A backup holds the whole tree, notes included: for this user's eyes only.
    const QString folder = backupFolder();
    QString folderError;
    if (!PrivateFolder::ensure(folder, PrivateFolder::Links::Follow, &folderError)) {
        *error = QStringLiteral("cannot create the backup folder %1: %2").arg(folder, folderError);
        return false;
    }
    const QString path = folder + QStringLiteral("/marbletray-backup-") +
                         now().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz")) + QStringLiteral(".mtexport");
    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("cannot write the backup %1: %2").arg(path, file.errorString());
        return false;
    }
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        *error = QStringLiteral("cannot restrict the backup %1: %2").arg(path, file.errorString());
        file.cancelWriting();
        return false;
    }
    const QByteArray data = exportJSON().data;
    if (file.write(data) != data.size()) {
        *error = QStringLiteral("cannot write the backup %1: %2").arg(path, file.errorString());
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        *error = QStringLiteral("cannot write the backup %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

} // namespace marbletray
