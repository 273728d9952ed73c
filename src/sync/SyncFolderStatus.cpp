#include "sync/SyncFolderStatus.h"

#include "model/DebugModeManager.h"
#include "model/LinkStore.h"
#include "platform/files/FileCoordinator.h"

#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace marbletray {

SyncFolderStatus::SyncFolderStatus(LinkStore& store, QObject* parent)
    : QObject(parent)
    , m_store(store)
{
    m_snapshot.folder = m_store.syncFolderPath();
    // Writes and merges of the sync file show in these values; the file may have appeared.
    connect(&m_store, &LinkStore::cloudSyncLastSyncDateChanged, this, &SyncFolderStatus::refresh);
    connect(&m_store, &LinkStore::lastSyncErrorChanged, this, &SyncFolderStatus::refresh);
    connect(&m_store, &LinkStore::lastSyncedFromDeviceChanged, this, &SyncFolderStatus::refresh);
    connect(&m_store, &LinkStore::autoSyncEnabledChanged, this, &SyncFolderStatus::refresh);
    // The other data set has a sync file of its own.
    connect(&DebugModeManager::shared(), &DebugModeManager::isDebugModeChanged, this,
            &SyncFolderStatus::refresh);
    refresh();
}

void SyncFolderStatus::refresh()
{
    const std::optional<QString> folder = m_store.syncFolderPath();
    const QString fileName = m_store.syncFileName();
    const quint64 generation = ++m_generation;
    if (folder != m_snapshot.folder) {
        // Another folder: nothing is known of it yet.
        m_snapshot = Snapshot{};
        m_snapshot.folder = folder;
        Q_EMIT changed();
    }
    // On the serial IO worker: after the sync writes asked for before this look.
    FileCoordinator::run(
        this, [folder, fileName] { return probe(folder, fileName); },
        [this, generation](Snapshot answer) {
            // Only the latest look counts: an earlier one may describe another folder.
            if (generation != m_generation || answer == m_snapshot) {
                return;
            }
            m_snapshot = std::move(answer);
            Q_EMIT changed();
        });
}

SyncFolderStatus::Snapshot SyncFolderStatus::probe(const std::optional<QString>& folder,
                                                   const QString& fileName)
{
    Snapshot answer;
    answer.folder = folder;
    answer.known = true;
    if (!folder) {
        return answer;
    }
    const QByteArray encoded = QFile::encodeName(*folder);
    // The store's own rule: an existing folder that access() lets us write into.
    answer.available = QFileInfo(*folder).isDir() && ::access(encoded.constData(), W_OK | X_OK) == 0;
    // Whatever is in the file's place (a link, a folder…) is shown with the sync's own rows,
    // where its problem is said, not as a folder waiting for its set-up.
    if (answer.available) {
        const FileStamp file = FileStamp::ofPath(*folder + QLatin1Char('/') + fileName);
        answer.fileExists = file.exists;
        answer.fileBytes = file.isRegular() ? file.size : 0;
    }
    return answer;
}

} // namespace marbletray
