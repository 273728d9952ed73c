#include "model/LinkCoding.h"
#include "model/LinkStore.h"
#include "platform/Clock.h"
#include "platform/FileCoordinator.h"
#include "platform/Log.h"
#include "platform/Strings.h"
#include "platform/TimerTypes.h"
#include "platform/Timings.h"
#include "sync/ExportCoding.h"
#include "sync/ExportData.h"

namespace marbletray {
namespace {

const Log linkStoreSyncWriteLog("LinkStore");

/// The sync file as a write finds it before merging: the stamp the write must find again,
/// and the decoded file when there was one.
struct RemoteRead
{
    FileStamp expected; ///< of exactly the bytes read; absent when there was no file
    std::optional<LinkStore::RemoteSyncFile> file;
    QString error; ///< a file that is there but could not be read
};

// On the IO worker.
RemoteRead readRemote(const QString& path)
{
    RemoteRead remote;
    if (!FileStamp::ofPath(path).exists) {
        return remote;
    }
    FileCoordinator::ReadResult read = FileCoordinator::read(path);
    if (!read.ok()) {
        // Gone meanwhile is no file; anything else must not be written over unread.
        if (FileStamp::ofPath(path).exists) {
            remote.error = read.error;
        }
        return remote;
    }
    remote.expected = read.stamp;
    remote.file = LinkStore::decodeRemoteSyncFile(read.bytes, read.stamp);
    return remote;
}

} // namespace

// ---- Automatic sync --------------------------------------------------------------------

void LinkStore::scheduleAutoSync()
{
    if (!m_autoSyncEnabled || !isCloudSyncAvailable() || m_isAutoSyncingFromFile) {
        return;
    }
    m_autoSyncWorkItem.setTimerType(coarsestTimerType(Timings::current().autoSyncDelayMs));
    m_autoSyncWorkItem.start(Timings::current().autoSyncDelayMs);
}

void LinkStore::runAutoSync()
{
    if (!m_isInitialSyncComplete) {
        // Not re-armed here: the end of the initial phase arms a write when one is due.
        linkStoreSyncWriteLog.info("AutoSync reporté — check initial pas encore terminé");
        return;
    }
    saveToCloudSilently();
}

void LinkStore::autoSyncRetryTimerFired()
{
    if (m_lastSyncError) {
        scheduleAutoSync();
    }
}

void LinkStore::saveToCloudSilently()
{
    const auto path = syncFilePath();
    if (!path) {
        return;
    }
    if (m_isSavingToCloudSilently) {
        linkStoreSyncWriteLog.info("Autosync silencieux déjà en cours — re-planification dans 5s");
        scheduleAutoSync();
        return;
    }
    // Nothing to write when the file holds our content as far as we know. What we wrote last
    // is no measure: a peer may have written since, and a merge that keeps our tree must
    // still put it back.
    if (m_lastSyncedContentHash && *m_lastSyncedContentHash == exportSnapshot().contentHash) {
        return;
    }
    m_isSavingToCloudSilently = true;
    const quint64 generation = m_dataSetGeneration;

    // Every path ends here; a hop for the other data set only lets the flag go.
    auto release = [this] { m_isSavingToCloudSilently = false; };
    auto failed = [this](const QString& error) {
        linkStoreSyncWriteLog.error("Autosync write failed: %s", error);
        setLastSyncError(error);
        m_autoSyncRetryTimer.setTimerType(coarsestTimerType(Timings::current().autoSyncRetryDelayMs));
        m_autoSyncRetryTimer.start(Timings::current().autoSyncRetryDelayMs);
    };
    // Another process of this machine is writing: soon done, unless it hangs.
    auto busy = [this, failed](const QString& error) {
        const qint64 nowMs = Clock::current().monotonicMs();
        if (!m_syncLockBusySinceMs) {
            m_syncLockBusySinceMs = nowMs;
        }
        if (nowMs - *m_syncLockBusySinceMs >= Timings::current().syncLockPatienceMs) {
            failed(Strings::text(QStringLiteral("cloudSync.error.locked")));
            return;
        }
        linkStoreSyncWriteLog.info("Fichier de synchro en cours d'écriture par un autre programme — nouvel "
                                   "essai: %s",
                                   error);
        if (m_autoSyncEnabled) {
            m_autoSyncWorkItem.setTimerType(coarsestTimerType(Timings::current().syncLockRetryMs));
            m_autoSyncWorkItem.start(Timings::current().syncLockRetryMs);
        }
    };

    FileCoordinator::run(
        this, [p = *path] { return readRemote(p); },
        [this, p = *path, generation, release, failed, busy](RemoteRead remote) {
            if (generation != m_dataSetGeneration) {
                release();
                return;
            }
            if (!remote.error.isEmpty()) {
                failed(remote.error);
                release();
                return;
            }
            if (remote.file) {
                mergeRemoteSyncFile(*remote.file, QStringLiteral("autosync silencieux"), true);
            }
            ExportSnapshot exported = exportSnapshot();
            // The file already holds this content: writing it again is an echo.
            if (remote.file && remote.file->document && remote.file->contentHash == exported.contentHash) {
                release();
                return;
            }
            // The file's encoding, the largest part of a write, is the worker's.
            FileCoordinator::run(
                this,
                [p, document = std::move(exported.document), expected = remote.expected] {
                    return FileCoordinator::write(
                        p, ExportCoding::encode(document, LinkCoding::exportEncoder()), expected);
                },
                [this, generation, hash = exported.contentHash, release, failed,
                 busy](FileCoordinator::WriteResult written) {
                    if (generation != m_dataSetGeneration) {
                        release();
                        return;
                    }
                    if (written.outcome != FileCoordinator::WriteOutcome::Busy) {
                        m_syncLockBusySinceMs.reset();
                    }
                    switch (written.outcome) {
                    case FileCoordinator::WriteOutcome::Written:
                        recordSyncFileWritten(hash, written.stamp);
                        break;
                    case FileCoordinator::WriteOutcome::Conflict:
                        linkStoreSyncWriteLog.info(
                            "Fichier de synchro modifié pendant l'autosync — re-planification");
                        scheduleAutoSync();
                        break;
                    case FileCoordinator::WriteOutcome::Busy:
                        busy(written.error);
                        break;
                    case FileCoordinator::WriteOutcome::NotRegular:
                    case FileCoordinator::WriteOutcome::Failed:
                        failed(written.error);
                        break;
                    }
                    release();
                });
        });
}

void LinkStore::recordSyncFileWritten(const QString& contentHash, const FileStamp& stamp)
{
    setLastWrittenSyncChecksum(contentHash);
    updateLastSyncDate();
    m_lastKnownSyncFileModDate = stamp;
    m_lastSyncedContentHash = contentHash;
    m_autoSyncRetryTimer.stop();
    setLastSyncError(std::nullopt);
}

// ---- Manual save -------------------------------------------------------------------------

void LinkStore::saveToCloud(int retriesOnConflict, SaveCompletion completion)
{
    saveToCloudAttempt(retriesOnConflict,
                       Clock::current().monotonicMs() + Timings::current().syncLockPatienceMs,
                       std::move(completion));
}

void LinkStore::saveToCloudAttempt(int retriesOnConflict, qint64 lockDeadlineMs, SaveCompletion completion)
{
    const auto path = syncFilePath();
    if (!path) {
        completion(
            CloudSyncError::writeFailed(Strings::text(QStringLiteral("cloudSync.error.folderUnavailable"))));
        return;
    }
    const quint64 generation = m_dataSetGeneration;
    FileCoordinator::run(
        this, [p = *path] { return readRemote(p); },
        [this, p = *path, generation, retriesOnConflict, lockDeadlineMs,
         completion = std::move(completion)](RemoteRead remote) {
            if (generation != m_dataSetGeneration) {
                // The data set switched: this save was for the other one.
                completion(CloudSyncError::userCancelled());
                return;
            }
            if (!remote.error.isEmpty()) {
                // Writing over a file that could not be read would drop its changes.
                completion(CloudSyncError::readFailed(remote.error));
                return;
            }
            if (remote.file) {
                mergeRemoteSyncFile(*remote.file, QStringLiteral("saveToCloud manuel"));
            }
            ExportResult exported = exportJSON();
            FileCoordinator::run(
                this,
                [p, data = std::move(exported.data), expected = remote.expected] {
                    return FileCoordinator::write(p, data, expected);
                },
                [this, generation, retriesOnConflict, lockDeadlineMs, hash = exported.contentHash,
                 completion](FileCoordinator::WriteResult written) {
                    if (generation != m_dataSetGeneration) {
                        completion(CloudSyncError::userCancelled());
                        return;
                    }
                    switch (written.outcome) {
                    case FileCoordinator::WriteOutcome::Written:
                        recordSyncFileWritten(hash, written.stamp);
                        completion(std::nullopt);
                        return;
                    case FileCoordinator::WriteOutcome::Conflict:
                        if (retriesOnConflict > 0) {
                            linkStoreSyncWriteLog.info(
                                "Conflit pendant saveToCloud — nouveau cycle (%ld restant·s)",
                                static_cast<qint64>(retriesOnConflict));
                            saveToCloud(retriesOnConflict - 1, completion);
                        } else {
                            completion(CloudSyncError::writeFailed(
                                Strings::text(QStringLiteral("cloudSync.error.repeatedConflict"))));
                        }
                        return;
                    case FileCoordinator::WriteOutcome::Busy:
                        if (Clock::current().monotonicMs() >= lockDeadlineMs) {
                            completion(CloudSyncError::writeFailed(
                                Strings::text(QStringLiteral("cloudSync.error.locked"))));
                            return;
                        }
                        // Read, merged and exported again: the other writer may change the file.
                        QTimer::singleShot(Timings::current().syncLockRetryMs, this,
                                           [this, retriesOnConflict, lockDeadlineMs, completion] {
                                               saveToCloudAttempt(retriesOnConflict, lockDeadlineMs,
                                                                  completion);
                                           });
                        return;
                    case FileCoordinator::WriteOutcome::NotRegular:
                    case FileCoordinator::WriteOutcome::Failed:
                        completion(CloudSyncError::writeFailed(written.error));
                        return;
                    }
                });
        });
}

} // namespace marbletray
