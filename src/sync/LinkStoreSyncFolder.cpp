#include "model/LinkStore.h"
#include "platform/Log.h"
#include "platform/files/Bookmarks.h"
#include "platform/files/FileCoordinator.h"
#include "platform/settings/Defaults.h"

#include <QFile>
#include <QFileInfo>

namespace marbletray {
namespace {
const Log linkStoreSyncFolderLog("LinkStore");
} // namespace

bool LinkStore::isCloudSyncAvailable()
{
    if (m_cloudAvailableOverride) {
        return *m_cloudAvailableOverride;
    }
    return m_syncFolder.isAvailable();
}

bool LinkStore::isSyncFolderChosen() const
{
    if (m_cloudAvailableOverride) {
        return *m_cloudAvailableOverride;
    }
    return m_syncFolder.path().has_value();
}

std::optional<QString> LinkStore::syncFilePath()
{
    if (m_cloudAvailableOverride && !*m_cloudAvailableOverride) {
        return std::nullopt;
    }
    return m_syncFolder.filePath(syncFileName());
}

bool LinkStore::syncFileExists()
{
    const auto path = syncFilePath();
    return path && QFileInfo(*path).isFile();
}

void LinkStore::setSyncFolderPath(const std::optional<QString>& path)
{
    if (path != m_syncFolder.path()) {
        // What the last folder's file held says nothing of the new one: its file is written
        // at once rather than at the next edit, and whatever it holds is merged.
        m_lastSyncedContentHash.reset();
        m_lastImportedSyncHash.reset();
        m_lastKnownSyncFileModDate.reset();
        setLastSyncedFromDevice(std::nullopt);
    }
    m_syncFolder.setPath(path);
    if (m_isInitialized) {
        // A start stops first and stays stopped when sync cannot run.
        startSyncFileMonitoring();
    }
}

void LinkStore::migrateFromBookmarkIfNeeded()
{
    const QString key = cloudSyncBookmarkKey();
    const auto bookmark = m_defaults.dataValue(key);
    if (!bookmark) {
        return;
    }
    const auto destination = syncFilePath();
    if (!destination) {
        // Tried again at the next start, once a sync folder is chosen and reachable.
        return;
    }
    // Anything already in the file's place is kept (one that is no regular file is reported
    // as a problem by the sync itself).
    if (FileStamp::ofPath(*destination).exists) {
        m_defaults.remove(key);
        linkStoreSyncFolderLog.info(
            "Migration: ancien bookmark supprimé (fichier déjà dans le dossier de synchro)");
        return;
    }
    const Bookmarks::Resolved resolved = Bookmarks::resolve(*bookmark);
    if (!resolved.ok()) {
        m_defaults.remove(key);
        return;
    }
    const bool accessing = Bookmarks::startAccess(resolved.path);
    QFile source(resolved.path);
    QByteArray bytes;
    bool readOk = source.open(QIODevice::ReadOnly);
    if (readOk) {
        bytes = source.readAll();
        readOk = source.error() == QFile::NoError;
    }
    if (!readOk) {
        // A copy that failed keeps the key: dropping it would lose the only way to the file.
        linkStoreSyncFolderLog.error("Migration: lecture de l'ancien fichier de synchro impossible: %s",
                                     source.errorString());
        if (accessing) {
            Bookmarks::stopAccess(resolved.path);
        }
        return;
    }
    // Expects no file: one a peer wrote meanwhile is kept, as in the case above.
    const auto written = FileCoordinator::write(*destination, bytes, FileStamp{});
    if (written.outcome != FileCoordinator::WriteOutcome::Written &&
        written.outcome != FileCoordinator::WriteOutcome::Conflict) {
        linkStoreSyncFolderLog.error("Migration: copie impossible: %s", written.error);
        if (accessing) {
            Bookmarks::stopAccess(resolved.path);
        }
        return;
    }
    if (written.outcome == FileCoordinator::WriteOutcome::Written) {
        linkStoreSyncFolderLog.info("Migration: fichier de synchro copié vers le dossier de synchro");
    }
    m_defaults.remove(key);
    linkStoreSyncFolderLog.info("Migration: ancien bookmark supprimé");
    if (accessing) {
        Bookmarks::stopAccess(resolved.path);
    }
}

} // namespace marbletray
