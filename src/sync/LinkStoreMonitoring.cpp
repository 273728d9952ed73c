#include "model/LinkStore.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/TimerTypes.h"
#include "platform/Timings.h"
#include "platform/files/FileCoordinator.h"

#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace marbletray {
namespace {
const Log linkStoreMonitoringLog("LinkStore");

/// At most a few of `names`, for a log line: others may make as many as they like.
QString someOf(const QStringList& names)
{
    constexpr int shown = 5;
    QString text = names.mid(0, shown).join(QStringLiteral(", "));
    if (names.size() > shown) {
        text += QStringLiteral("… (%1 en tout)").arg(names.size());
    }
    return text;
}

/// "Current" on a sync folder: the file exists and can be read.
bool isCurrent(const QString& path)
{
    const QByteArray encoded = QFile::encodeName(path);
    return FileStamp::ofPath(path).exists && ::access(encoded.constData(), R_OK) == 0;
}
} // namespace

void LinkStore::startSyncFileMonitoring()
{
    stopSyncFileMonitoring();
    // A chosen folder that is missing or read-only is waited for, not given up on.
    if (!m_autoSyncEnabled || !isSyncFolderChosen()) {
        return;
    }
    m_autoSyncWorkItem.stop();
    ++m_monitoringGeneration;
    m_lastKnownSyncFileModDate.reset();
    m_isInitialSyncComplete = false;
    m_waitingForSyncFolder = false;
    if (isCloudSyncAvailable()) {
        startSyncMetadataQuery();
        beginInitialSyncLook();
    } else {
        waitForSyncFolder();
    }

    m_syncFileMonitorTimer.setTimerType(coarsestTimerType(Timings::current().syncPollIntervalMs));
    m_syncFileMonitorTimer.setSingleShot(false);
    connect(&m_syncFileMonitorTimer, &QTimer::timeout, this, &LinkStore::syncFileMonitorTimerFired,
            Qt::UniqueConnection);
    m_syncFileMonitorTimer.start(Timings::current().syncPollIntervalMs);
}

void LinkStore::beginInitialSyncLook()
{
    const auto path = syncFilePath();
    if (path) {
        // A write killed midway (a crash, a kill) left its temporary file, which the sync
        // tool copies to every machine, or, right after its exchange, a version the sync tool
        // had brought in: settled before anything else is looked at.
        FileCoordinator::run(
            this, [p = *path] { return FileCoordinator::settle(p); },
            [this, p = *path](const std::optional<WriteRecords::Settled>& settled) {
                if (!settled) {
                    return;
                }
                if (!settled->removed.isEmpty()) {
                    linkStoreMonitoringLog.info("Fichiers temporaires abandonnés supprimés: %ld",
                                                static_cast<qint64>(settled->removed.size()));
                }
                if (!settled->putBack.isEmpty()) {
                    linkStoreMonitoringLog.info(
                        "Versions déplacées par une écriture interrompue remises en place: %ld",
                        static_cast<qint64>(settled->putBack.size()));
                }
                if (!settled->notOurs.isEmpty()) {
                    // Another machine's, copied by the sync tool, which that machine removes, or
                    // one of this machine's whose record a restart of the computer took.
                    linkStoreMonitoringLog.info(
                        "Fichiers temporaires qu'aucune écriture notée de cette machine "
                        "ne nomme (d'une autre machine, ou d'une écriture coupée par un "
                        "arrêt de l'ordinateur) laissés: %{public}s",
                        someOf(settled->notOurs));
                }
                if (!settled->keptAsideNotOurs.isEmpty()) {
                    // Anyone may give an entry such a name: it is none of this machine's versions.
                    linkStoreMonitoringLog.info(
                        "Entrées au nom d'une version mise de côté qu'aucun "
                        "enregistrement de cette machine ne nomme, laissées: %{public}s",
                        someOf(settled->keptAsideNotOurs));
                }
                if (syncFilePath() == p) {
                    noteSyncVersionsKeptAside(settled->keptAside);
                    noteOldSyncLeftovers(settled->oldLeftovers);
                }
            });
    }
    if (!path) {
        m_isInitialSyncComplete = true;
    } else if (isCurrent(*path)) {
        checkSyncFileForExternalChanges(false);
    } else if (FileStamp::ofPath(*path).exists) {
        linkStoreMonitoringLog.info(
            "Fichier de synchro pas encore lisible, attente avant d'autoriser les writes locales");
        performInitialDownloadAndMerge(*path, Timings::current().syncInitialWaitExistingMs / 1000);
    } else {
        linkStoreMonitoringLog.info(
            "Fichier de synchro non visible localement, attente avant d'autoriser les writes");
        performInitialDownloadAndMerge(*path, Timings::current().syncInitialWaitMissingMs / 1000);
    }
}

void LinkStore::waitForSyncFolder()
{
    if (m_waitingForSyncFolder) {
        return;
    }
    m_waitingForSyncFolder = true;
    // When it is back, it is looked at first, as at a start: writes wait for that look.
    m_isInitialSyncComplete = false;
    ++m_monitoringGeneration;
    linkStoreMonitoringLog.info("Dossier de synchro indisponible — la synchro attend son retour");
    // Watches the folder's parent until it is back.
    startSyncMetadataQuery();
}

void LinkStore::syncFolderMayBeBack()
{
    if (!m_waitingForSyncFolder || !isCloudSyncAvailable()) {
        return;
    }
    m_waitingForSyncFolder = false;
    linkStoreMonitoringLog.info("Dossier de synchro disponible — premier check");
    // The watcher looked at the folder's parent until now.
    startSyncMetadataQuery();
    beginInitialSyncLook();
}

void LinkStore::syncFileMonitorTimerFired()
{
    // The one periodic wake-up of monitoring: it looks for a missing folder, notices one
    // that went away, and otherwise checks the file (shares whose changes make no event).
    if (!m_syncVersionsKeptAside.isEmpty() || !m_oldSyncLeftovers.isEmpty()) {
        lookAgainAtKeptSyncVersions();
    }
    if (m_waitingForSyncFolder) {
        syncFolderMayBeBack();
        return;
    }
    if (!isCloudSyncAvailable()) {
        waitForSyncFolder();
        return;
    }
    checkSyncFileForExternalChanges(false);
}

void LinkStore::stopSyncFileMonitoring()
{
    m_syncFileMonitorTimer.stop();
    m_waitingForSyncFolder = false;
    stopSyncMetadataQuery();
}

void LinkStore::startSyncMetadataQuery()
{
    stopSyncMetadataQuery();
    const auto folder = m_syncFolder.path();
    if (!folder) {
        return;
    }
    connect(&m_syncMetadataQuery, &SyncFolderWatcher::gatheringFinished, this,
            &LinkStore::syncMetadataQueryDidFinishGathering, Qt::UniqueConnection);
    connect(&m_syncMetadataQuery, &SyncFolderWatcher::updated, this, &LinkStore::syncMetadataQueryDidUpdate,
            Qt::UniqueConnection);
    connect(&m_syncMetadataQuery, &SyncFolderWatcher::folderAppeared, this, &LinkStore::syncFolderMayBeBack,
            Qt::UniqueConnection);
    m_syncMetadataQuery.start(*folder, syncFileName());
    linkStoreMonitoringLog.info("Surveillance du dossier de synchro démarrée");
}

void LinkStore::stopSyncMetadataQuery()
{
    m_syncMetadataQuery.stop();
}

void LinkStore::syncMetadataQueryDidFinishGathering(int resultCount)
{
    linkStoreMonitoringLog.info("Surveillance: inventaire terminé, %ld résultat(s)",
                                static_cast<qint64>(resultCount));
    if (resultCount > 0) {
        checkSyncFileForExternalChanges(false);
    }
}

void LinkStore::syncMetadataQueryDidUpdate(bool current, const FileStamp& stamp)
{
    if (m_waitingForSyncFolder) {
        // The file showed up: so may have the folder (a share mounted makes no folder event).
        syncFolderMayBeBack();
        return;
    }
    if (current) {
        if (!stamp.exists) {
            return;
        }
        // Any other version than the one last seen is news, whichever way its date went.
        if (!m_lastKnownSyncFileModDate || *m_lastKnownSyncFileModDate != stamp) {
            m_lastKnownSyncFileModDate = stamp;
            checkSyncFileForExternalChanges(true);
        }
        return;
    }
    if (stamp.exists) {
        // Nothing to request on a plain folder: the next update reports it readable.
        linkStoreMonitoringLog.info("Surveillance: nouvelle version pas encore lisible, attente...");
    }
}

void LinkStore::performInitialDownloadAndMerge(const QString& path, int timeoutSeconds)
{
    const qint64 deadline = Clock::current().monotonicMs() + qint64(timeoutSeconds) * 1000;
    pollInitialDownload(path, timeoutSeconds, deadline, m_monitoringGeneration);
}

void LinkStore::pollInitialDownload(const QString& path, int timeoutSeconds, qint64 deadlineMs,
                                    quint64 generation)
{
    // The wait polls by timer and looks on the IO worker, so no thread sleeps.
    FileCoordinator::run(
        this, [path] { return isCurrent(path); },
        [this, path, timeoutSeconds, deadlineMs, generation](bool current) {
            if (generation != m_monitoringGeneration) {
                return; // a later start runs its own wait
            }
            if (current) {
                checkSyncFileForExternalChanges(false);
                return;
            }
            if (Clock::current().monotonicMs() >= deadlineMs) {
                linkStoreMonitoringLog.error(
                    "Timeout attente du fichier de synchro (%lds) — autorisation des writes locales sans "
                    "merge initial",
                    static_cast<qint64>(timeoutSeconds));
                m_isInitialSyncComplete = true;
                // Edits made meanwhile had their writes dropped: one write carries them.
                armSyncWriteIfContentDiffers();
                return;
            }
            QTimer::singleShot(Timings::current().syncDownloadPollMs, this,
                               [this, path, timeoutSeconds, deadlineMs, generation] {
                                   pollInitialDownload(path, timeoutSeconds, deadlineMs, generation);
                               });
        });
}

void LinkStore::checkSyncIfNeeded()
{
    if (!m_autoSyncEnabled || !isMonitoringSyncFile()) {
        return;
    }
    const qint64 nowMs = Clock::current().monotonicMs();
    if (m_lastSyncCheckMs && nowMs - *m_lastSyncCheckMs < Timings::current().syncMenuCheckSpacingMs) {
        return;
    }
    m_lastSyncCheckMs = nowMs;
    if (m_waitingForSyncFolder) {
        syncFolderMayBeBack();
        return;
    }
    checkSyncFileForExternalChanges(false);
}

void LinkStore::refreshSyncFileModDate()
{
    const auto path = syncFilePath();
    const FileStamp stamp = path ? FileStamp::ofPath(*path) : FileStamp{};
    m_lastKnownSyncFileModDate = stamp.exists ? std::optional<FileStamp>(stamp) : std::nullopt;
}

} // namespace marbletray
