#include "launch/BriskLaunchManager.h"
#include "model/DebugModeManager.h"
#include "model/LinkCoding.h"
#include "model/LinkDates.h"
#include "model/LinkStore.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/FileWriter.h"
#include "platform/Log.h"
#include "platform/OwnTemporaryFile.h"
#include "platform/Sha256.h"
#include "platform/Timings.h"
#include "platform/files/FileCoordinator.h"
#include "platform/files/PrivateFolder.h"
#include "platform/files/WriteRecords.h"
#include "platform/settings/Defaults.h"
#include "platform/system/HostName.h"
#include "sync/BackupAhead.h"
#include "sync/ExportCoding.h"
#include "sync/ExportData.h"
#include "sync/ExportLimit.h"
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

#include <nlohmann/json.hpp>

#include <string_view>

#ifndef MARBLETRAY_BUILD_NUMBER
#define MARBLETRAY_BUILD_NUMBER ""
#endif

namespace marbletray {
namespace {

const Log linkStoreExportLog("LinkStore");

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
    // The links in pieces on several threads, hashed as the array they make: every file
    // read back or merged is hashed so.
    Sha256 hash;
    LinkCoding::forEachPart(LinkCoding::encodeLinkPieces(document.links, LinkCoding::checksumEncoder()),
                            [&hash](QByteArrayView part) { hash.add(part); });
    addContentParts(hash, document);
    return hash.hex();
}

std::function<QString(const QByteArray&)> LinkStore::readsBackAs(const QString& expected)
{
    return [expected](const QByteArray& bytes) {
        QString error;
        const std::optional<ExportData> document =
            ExportCoding::decode(bytes, &error, LinkCoding::DateSource::Own);
        if (!document) {
            return QStringLiteral("the file written does not read back as an export file (%1)").arg(error);
        }
        if (contentHash(*document) != expected) {
            return QStringLiteral(
                "the file written does not read back as the links and settings it was to hold");
        }
        return QString();
    };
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
    // One form of the path, whatever form the variable has ("/data/", "//data", "a/../data"):
    // the copies are listed and compared by it.
    return QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                           QStringLiteral("/marbleTray/Backups"));
}

namespace {

const QString datedBackupPrefix = QStringLiteral("marbletray-backup-");
const QString replacedSyncFilePrefix = QStringLiteral("marbletray-sync-replaced-");
const QString backupDateFormat = QStringLiteral("yyyyMMdd-HHmmss-zzz");
const QString backupSuffix = QStringLiteral(".mtexport");

// `prefix`, `date` to the millisecond, ".mtexport".
QString datedBackupName(const QString& prefix, const QDateTime& date)
{
    return prefix + date.toString(backupDateFormat) + backupSuffix;
}

// One file of `name` in the backup folder, written whole or not at all; its path. `check`,
// when given, must find the file read back from the disk right before it takes the name.
std::optional<QString> writeBackupFileNamed(const QString& name, const QByteArray& data, QString* error,
                                            std::function<QString(const QByteArray&)> check = {})
{
    // A backup holds the whole tree, notes included: for this user's eyes only.
    const QString folder = LinkStore::backupFolder();
    QString folderError;
    if (!PrivateFolder::ensure(folder, PrivateFolder::Links::Follow, &folderError)) {
        *error = QStringLiteral("cannot create the backup folder %1: %2").arg(folder, folderError);
        return std::nullopt;
    }
    LinkStore::removeBackupLeftovers(folder, Timings::current().syncTemporaryMaxAgeMs);
    const QString path = folder + QLatin1Char('/') + name;
    FileWriter::Options options;
    options.check = std::move(check);
    const FileWriter::Result written = FileWriter::write(path, data, options);
    if (!written.ok()) {
        *error = QStringLiteral("cannot write the backup %1: %2").arg(path, written.reason);
        return std::nullopt;
    }
    return path;
}

} // namespace

QString LinkStore::backupNameNow()
{
    return datedBackupName(datedBackupPrefix, now());
}

bool LinkStore::writeBackup(ImportError* error) const
{
    // A backup that does not read back as the links it keeps is none.
    const ExportResult exported = encodeExport(unencodedExport(), true);
    if (!ExportLimit::fits(exported.data.size())) {
        // It could not be read back: said as the limit it is, before anything is written, and
        // as no fault of the file.
        error->message =
            ExportLimit::tooLargeText("import.replaceTooLarge %@ %@", exported.data.size(), m_links.items());
        error->linksTooLarge = true;
        return false;
    }
    return writeBackupFileNamed(backupNameNow(), exported.data, &error->message,
                                readsBackAs(exported.contentHash))
        .has_value();
}

QString LinkStore::backUpReplacedSyncFile(const QByteArray& bytes)
{
    // Kept only once the disk gives back the very bytes: the file is written over next.
    QString error;
    return writeBackupFileNamed(datedBackupName(replacedSyncFilePrefix, QDateTime::currentDateTimeUtc()),
                                bytes, &error, FileWriter::readsBackAsWritten(bytes))
               ? QString()
               : error;
}

namespace {

using ojson = nlohmann::ordered_json;

const QString tooDeepPrefix = QStringLiteral("marbletray-too-deep-");
const QString outsideGroupsPrefix = QStringLiteral("marbletray-outside-groups-");
const QString keptAsideSuffix = QStringLiteral(".mtexport");
// Other copies of one set of links: a file of another program's or of an older version's
// at the first name is never written over.
constexpr int keptAsideVariants = 20;

// A copy's bytes: a document of its own under `header` (version, versions of the program,
// date) and `links`.
QByteArray keptAsideBytes(ojson header, ojson links)
{
    header["links"] = std::move(links);
    return LinkCoding::dump(header, LinkCoding::exportEncoder());
}

// A copy's bytes with its links the member lists as the file held them, records the tree
// could not read included. Made from those lists alone, never from what a read made of them
// (whose identities are new at every read), they are the same at every read of the same file.
QByteArray keptAsideBytes(const ojson& header, const std::vector<QByteArray>& stored)
{
    ojson links = ojson::array();
    for (const QByteArray& list : stored) {
        std::optional<ojson> records = LinkCoding::parseJson(list);
        if (records && records->is_array()) {
            for (ojson& record : *records) {
                links.push_back(std::move(record));
            }
        }
    }
    return keptAsideBytes(header, std::move(links));
}

// The regular file at `path` read as a copy: its bytes, its header and its links, when it
// holds a document of exactly a copy's keys, of a copy's types.
struct CopyRead
{
    QByteArray bytes;
    ojson header;
    ojson links;
};
std::optional<CopyRead> readAsCopy(const QString& path)
{
    // The read refuses a link, anything but a regular file, and a file too large to be one.
    FileCoordinator::ReadResult read = FileCoordinator::read(path, ExportCoding::maxDocumentBytes);
    if (!read.ok()) {
        return std::nullopt;
    }
    std::optional<ojson> document = LinkCoding::parseJson(read.bytes);
    if (!document || !document->is_object() || document->size() != 5) {
        return std::nullopt;
    }
    CopyRead copy{std::move(read.bytes), ojson::object(), {}};
    for (const char* key : {"appBuild", "appVersion", "exportDate", "version"}) {
        const auto value = document->find(key);
        if (value == document->end() ||
            (std::string_view(key) == "version" ? !value->is_number_integer() : !value->is_string())) {
            return std::nullopt;
        }
        copy.header[key] = *value;
    }
    const auto links = document->find("links");
    if (links == document->end() || !links->is_array()) {
        return std::nullopt;
    }
    copy.links = std::move(*links);
    return copy;
}

// Whether the regular file at `path` holds a copy of `stored`: the very bytes this program
// writes for them, under the date and versions the file gives.
bool holdsCopyOf(const QString& path, const std::vector<QByteArray>& stored)
{
    const std::optional<CopyRead> copy = readAsCopy(path);
    return copy && keptAsideBytes(copy->header, stored) == copy->bytes;
}

// Whether the regular file at `path` holds a copy of whatever links: the very bytes this
// program writes for the links, under the date and versions the file gives. A file that
// `holdsCopyOf` takes for a copy is one by this rule too.
bool holdsACopy(const QString& path)
{
    std::optional<CopyRead> copy = readAsCopy(path);
    return copy && keptAsideBytes(std::move(copy->header), std::move(copy->links)) == copy->bytes;
}

// Whether `name` is one `datedBackupName` makes with `prefix`.
bool isDatedName(QStringView name, const QString& prefix)
{
    // `backupDateFormat`'s digits and dashes.
    static const QString pattern = QStringLiteral("00000000-000000-000");
    if (!name.startsWith(prefix) || !name.endsWith(backupSuffix) ||
        name.size() != prefix.size() + pattern.size() + backupSuffix.size()) {
        return false;
    }
    const QStringView date = name.mid(prefix.size(), pattern.size());
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const char16_t c = date.at(i).unicode();
        if (pattern.at(i) == u'-' ? c != u'-' : (c < u'0' || c > u'9')) {
            return false;
        }
    }
    return true;
}

} // namespace

bool LinkStore::isKeptAsideName(const QString& name)
{
    QStringView rest(name);
    if (rest.startsWith(tooDeepPrefix)) {
        rest = rest.mid(tooDeepPrefix.size());
    } else if (rest.startsWith(outsideGroupsPrefix)) {
        rest = rest.mid(outsideGroupsPrefix.size());
    } else {
        return false;
    }
    if (!rest.endsWith(keptAsideSuffix) || rest.size() < keptAsideDigestLength + keptAsideSuffix.size()) {
        return false;
    }
    rest.chop(keptAsideSuffix.size());
    for (qsizetype i = 0; i < keptAsideDigestLength; ++i) {
        const char16_t c = rest.at(i).unicode();
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'))) {
            return false;
        }
    }
    // The first copy, or a later one: "-2", "-3"…
    const QStringView variant = rest.mid(keptAsideDigestLength);
    if (variant.isEmpty()) {
        return true;
    }
    bool ok = false;
    const int number = variant.mid(1).toInt(&ok);
    return variant.at(0) == u'-' && ok && number >= 2 && variant.mid(1) == QString::number(number);
}

std::optional<QString> LinkStore::keepLinksAside(const std::vector<QByteArray>& stored, LeftOut why,
                                                 QString* error)
{
    // Named by the member lists as the document holds them: a file that brings the same
    // branch again (every start, every change of a peer's file) finds it kept already, even
    // when its records have no identity and get a new one at each read; distinct branches
    // each get their own file.
    Sha256 hash;
    for (const QByteArray& list : stored) {
        hash.add(list);
        hash.add("\n");
    }
    const QString stem = (why == LeftOut::TooDeep ? tooDeepPrefix : outsideGroupsPrefix) +
                         hash.hex().left(keptAsideDigestLength);
    // Kept already only where a file holds the copy's very bytes: whatever else lies at the
    // name (another program's file, a copy cut short) keeps no link.
    QString free;
    for (int variant = 1; variant <= keptAsideVariants; ++variant) {
        const QString name =
            stem + (variant == 1 ? QString() : QLatin1Char('-') + QString::number(variant)) + keptAsideSuffix;
        const QString path = backupFolder() + QLatin1Char('/') + name;
        const QFileInfo existing(path);
        if (existing.isSymLink() || !existing.exists()) {
            // A link at the name is replaced, never followed.
            if (free.isEmpty()) {
                free = name;
            }
            continue;
        }
        if (holdsCopyOf(path, stored)) {
            return path;
        }
    }
    if (free.isEmpty()) {
        *error = QStringLiteral("every name of the copy in %1 is taken by other files (%2…)")
                     .arg(backupFolder(), stem + keptAsideSuffix);
        return std::nullopt;
    }
    // A document of the links alone: importing it brings them back and changes no setting.
    ojson header = ojson::object();
    header["version"] = ExportData::currentVersion;
    header["appVersion"] = versionText(MARBLETRAY_VERSION).toStdString();
    header["appBuild"] = versionText(MARBLETRAY_BUILD_NUMBER).toStdString();
    header["exportDate"] = LinkCoding::encodeDate(now(), LinkCoding::DateStyle::Iso8601);
    return writeBackupFileNamed(free, keptAsideBytes(header, stored), error);
}

bool LinkStore::isOwnBackupName(const QString& name)
{
    // A version of the sync file kept aside keeps its name when it is moved here after its merge.
    return isKeptAsideName(name) || isDatedName(name, datedBackupPrefix) ||
           isDatedName(name, replacedSyncFilePrefix) || name == BackupAhead::temporaryTargetName() ||
           WriteRecords::isKeptAsideOf(name, QStringLiteral("marbletray-sync.mtexport")) ||
           WriteRecords::isKeptAsideOf(name, QStringLiteral("marbletray-sync-debug.mtexport"));
}

void LinkStore::removeBackupLeftovers(const QString& folder, qint64 maxAgeMs)
{
    OwnTemporaryFile::removeLeftovers(folder, &LinkStore::isOwnBackupName, maxAgeMs);
}

QStringList LinkStore::findKeptAsideFiles(const QString& folder)
{
    // Newest first: what is left out past the bound is the oldest.
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Files | QDir::NoSymLinks | QDir::NoDotAndDotDot, QDir::Time);
    QStringList found;
    int looked = 0;
    for (const QFileInfo& entry : entries) {
        if (!isKeptAsideName(entry.fileName())) {
            continue;
        }
        if (looked++ == maxListedKeptAside) {
            linkStoreExportLog.info("Copies mises de côté : seuls les %{public}d fichiers les plus récents "
                                    "au nom d'une copie sont examinés dans %s",
                                    maxListedKeptAside, folder);
            break;
        }
        // Named as the copies are made, so that each is listed once.
        const QString path = folder + QLatin1Char('/') + entry.fileName();
        if (holdsACopy(path)) {
            found.prepend(path);
        }
    }
    return found;
}

void LinkStore::findKeptAside()
{
    // As in the sync folder: only what no write has touched for long, since a write may be
    // under way meanwhile.
    const int age = Timings::current().syncTemporaryMaxAgeMs;
    Dispatch::background(
        this,
        [folder = backupFolder(), age] {
            removeBackupLeftovers(folder, age);
            return findKeptAsideFiles(folder);
        },
        [this](QStringList found) {
            for (const QString& path : std::as_const(m_keptAsideFiles)) {
                if (!found.contains(path)) {
                    found << path;
                }
            }
            if (found != m_keptAsideFiles) {
                m_keptAsideFiles = std::move(found);
                Q_EMIT keptAsideFilesChanged();
            }
        });
    // A write killed shortly before this start left what is too new to go now; by then it
    // is old enough, whether or not anything is written there meanwhile.
    QTimer::singleShot(age, this, [age] {
        Dispatch::backgroundPool().start(
            [folder = backupFolder(), age] { removeBackupLeftovers(folder, age); });
    });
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
