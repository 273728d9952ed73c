#include "model/LinkStore.h"
#include "platform/Log.h"
#include "platform/files/FileCoordinator.h"
#include "sync/ExportCoding.h"
#include "sync/ExportData.h"

#include <algorithm>
#include <utility>

namespace marbletray {
namespace {

const Log linkStoreKeptVersionsLog("LinkStore");

// The log's name for what a merge of a kept version reads.
const QString keptVersionSource = QStringLiteral("version mise de côté");

/// A version kept aside as the IO worker read it, decoded when it could be.
struct KeptVersionRead
{
    WriteRecords::KeptRead read;
    std::optional<LinkStore::RemoteSyncFile> file;
};

} // namespace

void LinkStore::noteSyncVersionsKeptAside(const QStringList& paths)
{
    // Gone from the folder, or no longer as it was kept: no longer this machine's to name.
    QList<UnreadKeptVersion> named;
    for (const UnreadKeptVersion& version : std::as_const(m_syncVersionsKeptAside)) {
        if (paths.contains(version.path)) {
            named << version;
        }
    }
    if (named != m_syncVersionsKeptAside) {
        m_syncVersionsKeptAside = std::move(named);
        Q_EMIT syncVersionsKeptAsideChanged();
    }
    const auto syncPath = syncFilePath();
    if (!syncPath) {
        return;
    }
    for (const QString& path : paths) {
        // One the merge could not read stays so while it is as it was kept.
        const bool unread =
            std::any_of(m_syncVersionsKeptAside.cbegin(), m_syncVersionsKeptAside.cend(),
                        [&path](const UnreadKeptVersion& version) { return version.path == path; });
        if (unread || m_keptSyncVersionsUnderWay.contains(path)) {
            continue;
        }
        m_keptSyncVersionsUnderWay.insert(path);
        readKeptSyncVersion(*syncPath, path);
    }
}

void LinkStore::noteOldSyncLeftovers(const QStringList& paths)
{
    if (paths != m_oldSyncLeftovers) {
        m_oldSyncLeftovers = paths;
        Q_EMIT oldSyncLeftoversChanged();
    }
}

void LinkStore::readKeptSyncVersion(const QString& syncPath, const QString& kept)
{
    const quint64 generation = m_dataSetGeneration;
    FileCoordinator::run(
        this,
        [syncPath, kept] {
            KeptVersionRead result;
            result.read = FileCoordinator::readKept(syncPath, kept, ExportCoding::maxDocumentBytes);
            if (result.read.ours && !result.read.tooLarge && result.read.error.isEmpty()) {
                result.file = decodeRemoteSyncFile(result.read.bytes, result.read.stamp);
                // Whatever was merged last: this version is merged in any case.
                keepLeftOutAside(*result.file, std::nullopt);
                result.read.bytes.clear();
            }
            return result;
        },
        [this, syncPath, kept, generation](const KeptVersionRead& result) {
            const WriteRecords::KeptRead& read = result.read;
            if (generation != m_dataSetGeneration || syncFilePath() != syncPath || !read.ours) {
                // The other data set's, or gone, changed, or the lock busy: the next look says.
                m_keptSyncVersionsUnderWay.remove(kept);
                return;
            }
            std::optional<UnreadKeptVersion> unread;
            if (read.tooLarge) {
                unread = UnreadKeptVersion{kept, SyncFileProblem::TooLarge, read.stamp.size};
            } else if (!read.error.isEmpty()) {
                linkStoreKeptVersionsLog.error("Version du fichier de synchro mise de côté illisible: %s",
                                               read.error);
                unread = UnreadKeptVersion{kept, SyncFileProblem::Unreadable, read.stamp.size};
            } else if (!result.file->document) {
                unread = UnreadKeptVersion{kept,
                                           result.file->problem == SyncFileProblem::NewerFormat
                                               ? SyncFileProblem::NewerFormat
                                               : SyncFileProblem::Unreadable,
                                           read.stamp.size};
            }
            if (unread) {
                linkStoreKeptVersionsLog.notice(
                    "Version du fichier de synchro mise de côté, que la fusion ne peut lire: %{public}s",
                    kept);
                m_keptSyncVersionsUnderWay.remove(kept);
                m_syncVersionsKeptAside << *unread;
                Q_EMIT syncVersionsKeptAsideChanged();
                return;
            }
            QStringList keptNow;
            QString keepError;
            if (!keepLeftOutOf(*result.file, keptVersionSource, &keptNow, &keepError)) {
                // Read again at the next write or start, once what it leaves out can be kept.
                m_keptSyncVersionsUnderWay.remove(kept);
                return;
            }
            // As any arriving version: newer edits come in, deletions hold, nothing older comes
            // back; the sync file's own bookkeeping is not this version's.
            mergeSyncDocument(*result.file->document, keptVersionSource, {});
            armSyncWriteIfContentDiffers();
            moveKeptSyncVersion(syncPath, kept, read.stamp);
        });
}

void LinkStore::moveKeptSyncVersion(const QString& syncPath, const QString& kept, const FileStamp& read)
{
    FileCoordinator::run(
        this,
        [syncPath, kept, read, backups = backupFolder()] {
            QString movedTo;
            QString error = FileCoordinator::moveKept(syncPath, kept, read, backups, &movedTo);
            return std::pair{std::move(error), std::move(movedTo)};
        },
        [this, kept](const std::pair<QString, QString>& moved) {
            m_keptSyncVersionsUnderWay.remove(kept);
            if (!moved.first.isEmpty()) {
                // Merged: the next look merges it again, which changes nothing, and tries again.
                linkStoreKeptVersionsLog.error(
                    "Version du fichier de synchro mise de côté fusionnée, mais laissée dans le dossier: %s",
                    moved.first);
                return;
            }
            linkStoreKeptVersionsLog.notice(
                "Version du fichier de synchro mise de côté fusionnée, puis rangée dans %{public}s",
                moved.second);
        });
}

void LinkStore::lookAgainAtKeptSyncVersions()
{
    const auto path = syncFilePath();
    if (!path) {
        return;
    }
    FileCoordinator::run(
        this, [p = *path] { return FileCoordinator::settle(p); },
        [this, p = *path](const std::optional<WriteRecords::Settled>& settled) {
            if (settled && syncFilePath() == p) {
                noteSyncVersionsKeptAside(settled->keptAside);
                noteOldSyncLeftovers(settled->oldLeftovers);
            }
        });
}

} // namespace marbletray
