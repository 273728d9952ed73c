#include "launch/BriskLaunchManager.h"
#include "model/DebugModeManager.h"
#include "model/LinkCoding.h"
#include "model/LinkStore.h"
#include "platform/Clock.h"
#include "platform/FileWriter.h"
#include "platform/Sha256.h"
#include "platform/files/PrivateFolder.h"
#include "platform/settings/Defaults.h"
#include "platform/system/HostName.h"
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
#include <QFileInfo>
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

// The parts of the content hash that follow the links' checksum encoding: the settings, the
// settings date and the tombstones.
void addContentParts(Sha256& hash, const ExportData& document)
{
    const LinkCoding::Coder& coder = LinkCoding::checksumEncoder();
    hash.add(ExportCoding::settingsEncoding(document));
    if (document.settingsModifiedAt) {
        hash.add(LinkCoding::dump(
            LinkCoding::encodeDate(*document.settingsModifiedAt, LinkCoding::DateStyle::Iso8601), coder));
    } else {
        hash.add("null");
    }
    hash.add(LinkCoding::dump(
        ExportCoding::toJson(document.deletedTombstones.value_or(LinkStore::Tombstones{})), coder));
}

// Sets the checksum of `document` from its links' checksum encoding `links`, and gives the
// content hash when asked: the links are hashed once for both.
// `links` are the pieces of the links' compact encoding (`LinkCoding::encodeLinkPieces`),
// hashed as the array they make together without joining them.
QString checksumAndContentHash(ExportData& document, const std::vector<QByteArray>& links,
                               bool withContentHash)
{
    Sha256 hash;
    LinkCoding::forEachPart(links, [&hash](QByteArrayView part) { hash.add(part); });
    document.checksum = hash.hex();
    if (!withContentHash) {
        return {};
    }
    addContentParts(hash, document);
    return hash.hex();
}

} // namespace

QString LinkStore::contentHash(const ExportData& document)
{
    Sha256 hash;
    hash.add(LinkCoding::encodeLinks(document.links, LinkCoding::checksumEncoder()));
    addContentParts(hash, document);
    return hash.hex();
}

LinkStore::ExportData LinkStore::currentExportData() const
{
    return exportSnapshot().document;
}

LinkStore::ExportData LinkStore::unencodedExport() const
{
    ExportData d = currentSettingsExport();
    // The top level is copied; the member lists are shared with the store, and whoever makes
    // the links portable copies them (a shared list is never written through).
    d.links = m_links;
    return d;
}

ExportSnapshot LinkStore::exportSnapshot() const
{
    return snapshotOf(unencodedExport());
}

ExportSnapshot LinkStore::snapshotOf(ExportData document)
{
    document.links = makePortable(document.links);
    // One encoding of the links serves the checksum and the content hash.
    QString hash = checksumAndContentHash(
        document, LinkCoding::encodeLinkPieces(document.links, LinkCoding::checksumEncoder()), true);
    return ExportSnapshot{std::move(document), std::move(hash)};
}

LinkStore::ExportResult LinkStore::encodeExport(ExportData document, bool withContentHash)
{
    document.links = makePortable(document.links);
    // The links are encoded once, compactly: that text gives the checksum (and the content
    // hash), and indented it is the file's. Both passes are nearly all of the work: a large
    // tree is encoded and indented in pieces of its top level on several threads.
    const std::vector<QByteArray> pieces =
        LinkCoding::encodeLinkPieces(document.links, LinkCoding::checksumEncoder());
    QString hash = checksumAndContentHash(document, pieces, withContentHash);
    return ExportResult{ExportCoding::encode(document, LinkCoding::exportEncoder(), &pieces),
                        std::move(hash)};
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
    return encodeExport(unencodedExport(), true);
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

namespace {

// One file of `name` in the backup folder, written whole or not at all; its path.
std::optional<QString> writeBackupFileNamed(const QString& name, const QByteArray& data, QString* error)
{
    // A backup holds the whole tree, notes included: for this user's eyes only.
    const QString folder = LinkStore::backupFolder();
    QString folderError;
    if (!PrivateFolder::ensure(folder, PrivateFolder::Links::Follow, &folderError)) {
        *error = QStringLiteral("cannot create the backup folder %1: %2").arg(folder, folderError);
        return std::nullopt;
    }
    const QString path = folder + QLatin1Char('/') + name;
    const FileWriter::Result written = FileWriter::write(path, data);
    if (!written.ok()) {
        *error = QStringLiteral("cannot write the backup %1: %2").arg(path, written.reason);
        return std::nullopt;
    }
    return path;
}

} // namespace

QString LinkStore::backupNameNow()
{
    return QStringLiteral("marbletray-backup-") + now().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz")) +
           QStringLiteral(".mtexport");
}

bool LinkStore::writeBackup(QString* error) const
{
    return writeBackupFileNamed(backupNameNow(), encodeExport(unencodedExport(), false).data, error)
        .has_value();
}

std::optional<QString> LinkStore::keepLinksAside(const std::vector<LinkItem>& links,
                                                 const std::vector<QByteArray>& stored, LeftOut why,
                                                 QString* error)
{
    // Named by the member lists as the document holds them: a file that brings the same
    // branch again (every start, every change of a peer's file) finds it kept already, even
    // when its records have no identity and get a new one at each read; distinct branches
    // each get their own file. What was made of them differs at every read, so it is not
    // what names them.
    Sha256 hash;
    for (const QByteArray& list : stored) {
        hash.add(list);
        hash.add("\n");
    }
    const QString digest = hash.hex().left(keptAsideDigestLength);
    const QString prefix = why == LeftOut::TooDeep ? QStringLiteral("marbletray-too-deep-")
                                                   : QStringLiteral("marbletray-outside-groups-");
    const QString name = prefix + digest + QStringLiteral(".mtexport");
    const QString path = backupFolder() + QLatin1Char('/') + name;
    const QFileInfo existing(path);
    if (existing.isFile() && !existing.isSymLink() && existing.size() > 0) {
        return path;
    }
    // A document of the links alone: importing it brings them back and changes no setting.
    ExportData document;
    document.appVersion = versionText(MARBLETRAY_VERSION);
    document.appBuild = versionText(MARBLETRAY_BUILD_NUMBER);
    document.exportDate = now();
    document.links = makePortable(links);
    return writeBackupFileNamed(name, ExportCoding::encode(document, LinkCoding::exportEncoder()), error);
}

void LinkStore::noteKeptAside(const QString& path)
{
    if (m_keptAsideFiles.contains(path)) {
        return;
    }
    m_keptAsideFiles.append(path);
    Q_EMIT keptAsideFilesChanged();
}

} // namespace marbletray
