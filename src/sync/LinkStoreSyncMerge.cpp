#include "model/LinkDates.h"
#include "model/LinkStore.h"
#include "platform/AppEvents.h"
#include "platform/Log.h"
#include "sync/ExportCoding.h"
#include "sync/ExportData.h"

#include <tuple>

namespace marbletray {
namespace {

const Log linkStoreSyncMergeLog("LinkStore");

} // namespace

LinkStore::RemoteSyncFile LinkStore::decodeRemoteSyncFile(const QByteArray& data, const FileStamp& stamp)
{
    RemoteSyncFile file;
    file.stamp = stamp;
    file.fileHash = sha256Hex(data);
    file.problem = SyncFileProblem::Unreadable;
    if (data.size() > ExportCoding::maxDocumentBytes) {
        return file;
    }
    const std::optional<nlohmann::ordered_json> json = LinkCoding::parseJson(data);
    if (!json) {
        return file;
    }
    // A newer program's file is not read with older rules, even where it would decode: what
    // this program does not know of would be lost at its next write.
    if (json->is_object()) {
        const auto version = json->find("version");
        if (version != json->end() && version->is_number_integer() &&
            version->get<qint64>() > ExportData::currentVersion) {
            file.problem = SyncFileProblem::NewerFormat;
            return file;
        }
    }
    // Dates as the file holds them: clamping a peer's future dates would make the two
    // machines disagree on every cycle and rewrite the file forever.
    // Names and paths are not judged: a peer's store may hold what an import refuses. A
    // branch deeper than any store holds is left out (and kept when the file is merged),
    // never the whole file: a file no machine reads would stop sync everywhere.
    LinkCoding::ReadReport report;
    std::optional<ExportData> document =
        ExportCoding::fromJson(*json, nullptr, LinkCoding::DateSource::Own, &report);
    if (!document) {
        return file;
    }
    file.tooDeep = std::move(report.tooDeep);
    file.strayMembers = std::move(report.strayMembers);
    file.tooDeepStored = std::move(report.tooDeepStored);
    file.strayMembersStored = std::move(report.strayMembersStored);
    file.problem = SyncFileProblem::None;
    file.contentHash = contentHash(*document);
    file.document = std::make_shared<const ExportData>(std::move(*document));
    return file;
}

LinkStore::RemoteSyncFile LinkStore::RemoteSyncFile::tooLarge(const FileStamp& stamp)
{
    RemoteSyncFile file;
    file.stamp = stamp;
    file.problem = SyncFileProblem::TooLarge;
    return file;
}

LinkStore::KeptAside LinkStore::keptAsideOf(const RemoteSyncFile& file)
{
    KeptAside kept;
    for (const auto& [leftOut, stored, why, copy] :
         {std::tuple{&file.tooDeep, &file.tooDeepStored, LeftOut::TooDeep, &kept.tooDeep},
          std::tuple{&file.strayMembers, &file.strayMembersStored, LeftOut::NotInGroup,
                     &kept.strayMembers}}) {
        if (leftOut->empty()) {
            continue;
        }
        const std::optional<QString> path = keepLinksAside(*stored, why, &kept.error);
        if (!path) {
            break;
        }
        *copy = *path;
    }
    return kept;
}

void LinkStore::keepLeftOutAside(RemoteSyncFile& file, const std::optional<QString>& mergedHash)
{
    if (file.document && (!file.tooDeep.empty() || !file.strayMembers.empty()) &&
        mergedHash != file.fileHash) {
        file.keptAside = keptAsideOf(file);
    }
}

bool LinkStore::isOwnLastWrite(const RemoteSyncFile& file) const
{
    // The machine id alone is not enough (a copied configuration folder gives two machines
    // one id): the content must be what we wrote. What this machine writes never holds
    // links its tree cannot hold, so a file that does was changed since (by hand, by another
    // program), whatever its content hash, which counts only the links read.
    const ExportData& document = *file.document;
    return document.lastModifiedByMachineId && *document.lastModifiedByMachineId == m_machineId &&
           m_lastWrittenSyncChecksum && *m_lastWrittenSyncChecksum == file.contentHash &&
           file.tooDeep.empty() && file.strayMembers.empty();
}

void LinkStore::mergeRemoteFileData(const QByteArray& data, const FileStamp& stamp, const QString& source)
{
    mergeRemoteSyncFile(decodeRemoteSyncFile(data, stamp), source);
}

bool LinkStore::mergeRemoteSyncFile(const RemoteSyncFile& file, const QString& source, bool callerWrites,
                                    QString* heldBecause)
{
    auto armWrite = [this, callerWrites] {
        if (!callerWrites) {
            armSyncWriteIfContentDiffers();
        }
    };
    if (!file.document) {
        if (file.problem == SyncFileProblem::TooLarge) {
            linkStoreSyncMergeLog.info("Fichier de synchro trop grand (%{public}lld octets) — ignoré [%s]",
                                       static_cast<long long>(file.stamp.size), source);
            setSyncFileProblem(file.problem, {}, file.stamp.size);
            // Looked at again only once it changes: as it is, it stays too large.
            m_lastKnownSyncFileModDate = file.stamp;
        } else if (!file.fileHash.isEmpty() && file.stamp.exists) {
            linkStoreSyncMergeLog.info("Fichier de synchro illisible ou trop imbriqué — ignoré [%s]", source);
            setSyncFileProblem(file.problem);
        }
        return true;
    }
    const ExportData& document = *file.document;

    if (isOwnLastWrite(file)) {
        setSyncFileProblem(SyncFileProblem::None);
        setLastSyncedFromDevice(document.lastModifiedBy, document.exportDate);
        m_lastKnownSyncFileModDate = file.stamp;
        // What this machine wrote last, read again (after a start): its permissions pass on.
        m_ownSyncFileVersion = file.stamp;
        m_lastSyncedContentHash = file.contentHash;
        armWrite();
        return true;
    }
    // The whole file: a change of settings alone is a change too.
    if (m_lastImportedSyncHash && *m_lastImportedSyncHash == file.fileHash) {
        setSyncFileProblem(SyncFileProblem::None);
        linkStoreSyncMergeLog.info("Fichier de synchro déjà importé (hash identique) — ignoré [%s]", source);
        setLastSyncedFromDevice(document.lastModifiedBy, document.exportDate);
        m_lastKnownSyncFileModDate = file.stamp;
        m_lastSyncedContentHash = file.contentHash;
        armWrite();
        return true;
    }

    // Kept before the merge leaves them out. Without the copy nothing is merged: this
    // machine's next write would drop them from the file, for every machine. The merge waits
    // until the copy can be made (each check tries again) or the file changes.
    const bool wasHeld = isSyncMergeHeld();
    QStringList keptNow;
    QString keepError;
    if (!keepLeftOutOf(file, source, &keptNow, &keepError)) {
        setSyncFileProblem(SyncFileProblem::LeftOutNotKept, keepError);
        if (heldBecause) {
            *heldBecause = keepError;
        }
        return false;
    }
    setSyncFileProblem(SyncFileProblem::None);
    if (wasHeld && !keptNow.isEmpty()) {
        Q_EMIT syncMergeHoldEnded(keptNow);
    }
    mergeSyncDocument(document, source, [this, &file, &document] {
        m_lastImportedSyncHash = file.fileHash;
        updateLastSyncDate();
        // The stamp of the bytes merged, not of whatever lies there now: a version written
        // meanwhile must still look new to the next check.
        m_lastKnownSyncFileModDate = file.stamp;
        setLastSyncedFromDevice(document.lastModifiedBy, document.exportDate);
    });
    m_lastSyncedContentHash = file.contentHash;
    armWrite();
    return true;
}

bool LinkStore::keepLeftOutOf(const RemoteSyncFile& file, const QString& source, QStringList* keptNow,
                              QString* error)
{
    const KeptAside kept = file.keptAside ? *file.keptAside : keptAsideOf(file);
    for (const auto& [leftOut, copy, why] :
         {std::tuple{&file.tooDeep, &kept.tooDeep, LeftOut::TooDeep},
          std::tuple{&file.strayMembers, &kept.strayMembers, LeftOut::NotInGroup}}) {
        if (leftOut->empty()) {
            continue;
        }
        const QString& keepError = kept.error;
        const auto count = static_cast<long long>(leftOut->size());
        if (copy->isEmpty()) {
            // Said once; the checks that try again meanwhile only note it.
            if (isSyncMergeHeld()) {
                linkStoreSyncMergeLog.info("Merge du fichier de synchro toujours en attente — %s [%s]",
                                           keepError, source);
            } else if (why == LeftOut::TooDeep) {
                linkStoreSyncMergeLog.error(
                    "Fichier de synchro : %{public}lld branche(s) trop profonde(s) non "
                    "sauvegardée(s), merge en attente — %s [%s]",
                    count, keepError, source);
            } else {
                linkStoreSyncMergeLog.error(
                    "Fichier de synchro : %{public}lld membre(s) d'un lien qui n'est pas un "
                    "groupe non sauvegardé(s), merge en attente — %s [%s]",
                    count, keepError, source);
            }
            *error = keepError;
            return false;
        }
        if (why == LeftOut::TooDeep) {
            linkStoreSyncMergeLog.error("Fichier de synchro : %{public}lld branche(s) trop profonde(s) "
                                        "écartée(s), gardée(s) dans %s [%s]",
                                        count, *copy, source);
        } else {
            linkStoreSyncMergeLog.error(
                "Fichier de synchro : %{public}lld membre(s) d'un lien qui n'est pas un "
                "groupe écarté(s), gardé(s) dans %s [%s]",
                count, *copy, source);
        }
        noteKeptAside(*copy);
        *keptNow << *copy;
    }
    return true;
}

void LinkStore::mergeSyncDocument(const ExportData& document, const QString& source,
                                  const std::function<void()>& record)
{
    linkStoreSyncMergeLog.info("Merge fichier distant [%s]…", source);
    std::vector<LinkItem> remote = recreateBookmarks(resolveHomePaths(document.links));
    m_isAutoSyncingFromFile = true;

    QDateTime newestLocal = LinkCoding::distantPast();
    for (const LinkItem& link : m_links) {
        if (link.modifiedAt && *link.modifiedAt > newestLocal) {
            newestLocal = *link.modifiedAt;
        }
    }
    const bool preferRemoteOrder = document.exportDate > newestLocal;
    std::vector<LinkItem> merged =
        autoMergeLinks(m_links, remote, document.deletedTombstones.value_or(Tombstones{}), preferRemoteOrder);
    setLinks(std::move(merged));
    saveLinks(false);
    applySyncSettings(document);
    if (record) {
        record();
    }
    fetchAllFavicons();
    m_isAutoSyncingFromFile = false;
    // Open note editors reload what the merge may have changed.
    Q_EMIT AppEvents::instance().noteContentDidChange(QUuid(), QUuid());
    linkStoreSyncMergeLog.info("Merge depuis fichier de synchro réussi [%s]", source);
}

void LinkStore::armSyncWriteIfContentDiffers()
{
    // A tree found too large is not encoded again to learn that its content differs.
    if (!m_autoSyncEnabled || m_isAutoSyncingFromFile || isKnownTooLarge()) {
        return;
    }
    const QString local = exportSnapshot().contentHash;
    if (m_lastSyncedContentHash && *m_lastSyncedContentHash == local) {
        return;
    }
    scheduleAutoSync();
}

} // namespace marbletray
