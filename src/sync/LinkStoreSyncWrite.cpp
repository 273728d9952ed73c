#include "model/LinkCoding.h"
#include "model/LinkStore.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/Strings.h"
#include "platform/TimerTypes.h"
#include "platform/Timings.h"
#include "platform/files/FileCoordinator.h"
#include "platform/look/Sentence.h"
#include "sync/ExportCoding.h"
#include "sync/ExportData.h"
#include "sync/ExportLimit.h"

#include <QDateTime>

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
    /// The bytes of a file that is there but is no sync document, for its backup.
    QByteArray unusableBytes;

    bool unusable() const { return file && !file->document; }
    /// A file larger than any machine reads: its bytes are read for its backup only once
    /// the user agreed to replace it.
    bool tooLarge() const { return file && file->problem == LinkStore::SyncFileProblem::TooLarge; }
};

/// A write of the sync file made on the IO worker from a document taken on the main thread:
/// what was written, and the content hash of that document.
struct SnapshotWrite
{
    /// None when the file held this content already, or nothing could be written.
    std::optional<FileCoordinator::WriteResult> written;
    QString contentHash;
    /// The document's size, when it is larger than any machine reads: nothing was written.
    std::optional<qint64> tooLarge;
    /// The size of a sync file too large even to keep a copy of: it was not replaced.
    std::optional<qint64> copyTooLarge;
    /// The sync file being replaced changed while it was copied: it was not replaced.
    bool changing = false;
};

// On the IO worker, which also keeps what the file leaves out unless it is the file merged
// last (`mergedHash`): finding a copy reads files.
RemoteRead readRemote(const QString& path, const std::optional<QString>& mergedHash)
{
    RemoteRead remote;
    if (!FileStamp::ofPath(path).exists) {
        return remote;
    }
    FileCoordinator::ReadResult read = FileCoordinator::read(path);
    if (read.tooLarge) {
        // No machine reads it: it is said, and written over only when the user agrees.
        remote.expected = read.stamp;
        remote.file = LinkStore::RemoteSyncFile::tooLarge(read.stamp);
        return remote;
    }
    if (!read.ok()) {
        // Gone meanwhile is no file; anything else must not be written over unread.
        if (FileStamp::ofPath(path).exists) {
            remote.error = read.error;
        }
        return remote;
    }
    remote.expected = read.stamp;
    remote.file = LinkStore::decodeRemoteSyncFile(read.bytes, read.stamp);
    LinkStore::keepLeftOutAside(*remote.file, mergedHash);
    if (!remote.file->document) {
        remote.unusableBytes = read.bytes;
    }
    return remote;
}

/// A replace that found another version than the one agreed to, or a file that changed as
/// it was copied.
CloudSyncError fileChangingError()
{
    linkStoreSyncWriteLog.info("Fichier de synchro modifié depuis la question — il arrive peut-être encore, "
                               "rien n'est remplacé");
    return CloudSyncError::fileChanging(Strings::text(QStringLiteral("cloudSync.error.fileChanging")));
}

/// Why a write of the sync file failed, in words.
QString writeFailedWords(const FileCoordinator::WriteResult& written)
{
    // The system's "Operation not permitted" says nothing of why, nor what to do.
    if (!written.anothersFile.isEmpty()) {
        return Sentence::text("cloudSync.error.anothersFile %@", written.anothersFile);
    }
    return written.error;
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
        // Missing or read-only: the write waits, without an error, for the folder's return.
        if (isMonitoringSyncFile()) {
            waitForSyncFolder();
        }
        return;
    }
    if (m_isSavingToCloudSilently) {
        linkStoreSyncWriteLog.info("Autosync silencieux déjà en cours — re-planification dans 5s");
        scheduleAutoSync();
        return;
    }
    if (isKnownTooLarge()) {
        // Encoded again it would be as large: the write waits for the tree to change.
        return;
    }
    m_isSavingToCloudSilently = true;
    const quint64 generation = m_dataSetGeneration;

    // Every path ends here; a hop for the other data set only lets the flag go.
    auto release = [this] { m_isSavingToCloudSilently = false; };
    auto failed = [this](const QString& error) {
        if (isMonitoringSyncFile() && !isCloudSyncAvailable()) {
            // The folder went away or became read-only under the write: no fault of the
            // file, nothing to report; the write is made once the folder is back.
            linkStoreSyncWriteLog.info("Dossier de synchro indisponible — écriture en attente (%s)", error);
            waitForSyncFolder();
            return;
        }
        // Tried again every 30 s: said when the writes start failing, or fail otherwise.
        if (m_syncWriteFailure.begins(error)) {
            linkStoreSyncWriteLog.error("Autosync write failed: %s", error);
        }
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

    // Nothing to write when the file holds our content as far as we know. What we wrote last
    // is no measure: a peer may have written since, and a merge that keeps our tree must
    // still put it back. The content hash follows the tree's size: the worker's, from the
    // state taken now.
    FileCoordinator::run(
        this,
        [p = *path, document = unencodedExport(), last = m_lastSyncedContentHash,
         merged = m_lastImportedSyncHash]() mutable -> std::optional<RemoteRead> {
            if (last && *last == snapshotOf(std::move(document)).contentHash) {
                return std::nullopt;
            }
            return readRemote(p, merged);
        },
        [this, p = *path, generation, release, failed, busy](std::optional<RemoteRead> read) {
            if (generation != m_dataSetGeneration) {
                release();
                return;
            }
            if (!read) {
                // The content of the file merged or written last: one any machine reads.
                clearSyncTooLarge();
                release();
                return;
            }
            RemoteRead& remote = *read;
            if (!remote.error.isEmpty()) {
                failed(remote.error);
                release();
                return;
            }
            if (remote.file &&
                !mergeRemoteSyncFile(*remote.file, QStringLiteral("autosync silencieux"), true)) {
                // Written over now, the file would lose for every machine what this one
                // could not keep: the write waits with the merge.
                linkStoreSyncWriteLog.info(
                    "Merge du fichier de synchro en attente — écriture automatique en attente");
                release();
                return;
            }
            if (remote.unusable()) {
                // A newer program's file, or one damaged or still arriving: an older or partial
                // view must not replace it. The write waits for a file that can be read, or
                // for the user's "Sync now".
                linkStoreSyncWriteLog.info(
                    "Fichier de synchro inutilisable — écriture automatique en attente");
                release();
                return;
            }
            // The state after the merge; made portable, hashed and encoded by the worker.
            std::optional<QString> remoteHash;
            if (remote.file && remote.file->document) {
                remoteHash = remote.file->contentHash;
            }
            ExportData document = unencodedExport();
            const std::optional<QString> writtenBy = document.lastModifiedBy;
            const QDateTime writtenAt = document.exportDate;
            FileCoordinator::run(
                this,
                [p, document = std::move(document), expected = remote.expected, remoteHash,
                 own = m_ownSyncFileVersion]() mutable {
                    ExportSnapshot exported = snapshotOf(std::move(document));
                    SnapshotWrite result;
                    result.contentHash = exported.contentHash;
                    // The file already holds this content: writing it again is an echo.
                    if (remoteHash != exported.contentHash) {
                        const QByteArray bytes =
                            ExportCoding::encode(exported.document, LinkCoding::exportEncoder());
                        if (!ExportLimit::fits(bytes.size())) {
                            result.tooLarge = bytes.size();
                            return result;
                        }
                        result.written = FileCoordinator::write(p, bytes, expected, own);
                    }
                    return result;
                },
                [this, generation, release, failed, busy, writtenBy, writtenAt,
                 tree = m_links](SnapshotWrite write) {
                    if (generation != m_dataSetGeneration) {
                        release();
                        return;
                    }
                    if (write.tooLarge) {
                        // Written, the file would stop sync on every machine: said, and the
                        // write waits for a tree that fits.
                        noteSyncTooLarge(*write.tooLarge, tree);
                        release();
                        return;
                    }
                    clearSyncTooLarge();
                    if (!write.written) {
                        release();
                        return;
                    }
                    const QString& hash = write.contentHash;
                    const FileCoordinator::WriteResult& written = *write.written;
                    if (written.keptAside) {
                        noteSyncVersionsKeptAside(*written.keptAside);
                    }
                    if (written.oldLeftovers) {
                        noteOldSyncLeftovers(*written.oldLeftovers);
                    }
                    if (written.outcome != FileCoordinator::WriteOutcome::Busy) {
                        m_syncLockBusySinceMs.reset();
                    }
                    switch (written.outcome) {
                    case FileCoordinator::WriteOutcome::Written:
                        recordSyncFileWritten(hash, written.stamp, writtenBy, writtenAt);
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
                        failed(writeFailedWords(written));
                        break;
                    }
                    release();
                });
        });
}

void LinkStore::recordSyncFileWritten(const QString& contentHash, const FileStamp& stamp,
                                      const std::optional<QString>& writtenBy, const QDateTime& writtenAt)
{
    setLastWrittenSyncChecksum(contentHash);
    updateLastSyncDate();
    setLastSyncedFromDevice(writtenBy, writtenAt);
    m_lastKnownSyncFileModDate = stamp;
    // Where others may write the folder, anyone may move any file of the user's onto the name:
    // only the very file written passes its permissions on.
    m_ownSyncFileVersion = stamp;
    m_lastSyncedContentHash = contentHash;
    m_autoSyncRetryTimer.stop();
    if (m_syncWriteFailure.ends()) {
        linkStoreSyncWriteLog.notice("Autosync write works again");
    }
    setLastSyncError(std::nullopt);
    setSyncFileProblem(SyncFileProblem::None);
}

// ---- Manual save -------------------------------------------------------------------------

void LinkStore::saveToCloud(int retriesOnConflict, SaveCompletion completion)
{
    saveToCloudAttempt(retriesOnConflict,
                       Clock::current().monotonicMs() + Timings::current().syncLockPatienceMs, std::nullopt,
                       std::move(completion));
}

void LinkStore::replaceUnusableSyncFile(const FileStamp& asked, SaveCompletion completion)
{
    saveToCloudAttempt(2, Clock::current().monotonicMs() + Timings::current().syncLockPatienceMs, asked,
                       std::move(completion));
}

void LinkStore::saveToCloudAttempt(int retriesOnConflict, qint64 lockDeadlineMs,
                                   const std::optional<FileStamp>& replacing, SaveCompletion completion)
{
    const auto path = syncFilePath();
    if (!path) {
        completion(
            CloudSyncError::writeFailed(Strings::text(QStringLiteral("cloudSync.error.folderUnavailable"))));
        return;
    }
    const quint64 generation = m_dataSetGeneration;
    FileCoordinator::run(
        this, [p = *path, merged = m_lastImportedSyncHash] { return readRemote(p, merged); },
        [this, p = *path, generation, retriesOnConflict, lockDeadlineMs, replacing,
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
            // The Sync tab says why the merge waits; the alert says what failed.
            QString heldBecause;
            if (remote.file && !mergeRemoteSyncFile(*remote.file, QStringLiteral("saveToCloud manuel"), false,
                                                    &heldBecause)) {
                completion(CloudSyncError::linksNotKeptAside(heldBecause));
                return;
            }
            if (remote.unusable() && !replacing) {
                if (remote.tooLarge() && !ExportLimit::keepsCopyOf(remote.expected.size)) {
                    // No copy of it would be kept, so it is never replaced: there is nothing
                    // to ask, only to say that the user moves it away.
                    completion(CloudSyncError::fileTooLargeToKeep(
                        ExportLimit::fileTooLargeText(remote.expected.size)));
                    return;
                }
                // Written over only once the user has agreed, knowing what is lost: that very
                // version.
                const QString why = m_syncFileProblem.value_or(QString());
                completion(remote.file->problem == SyncFileProblem::NewerFormat
                               ? CloudSyncError::fileNewer(why, remote.expected)
                               : CloudSyncError::fileUnusable(why, remote.expected));
                return;
            }
            if (remote.unusable() && remote.expected != *replacing) {
                // Another version than the one the user agreed to replace: a file still
                // arriving in place changes so, and its copy would hold only its beginning.
                completion(fileChangingError());
                return;
            }
            std::optional<QByteArray> backup;
            if (remote.unusable() && !remote.unusableBytes.isEmpty()) {
                backup = remote.unusableBytes;
            }
            const bool backupFromFile = remote.tooLarge();
            // The state after the merge; encoded by the worker.
            ExportData document = unencodedExport();
            const std::optional<QString> writtenBy = document.lastModifiedBy;
            const QDateTime writtenAt = document.exportDate;
            FileCoordinator::run(
                this,
                [p, document = std::move(document), expected = remote.expected, backup, backupFromFile,
                 own = m_ownSyncFileVersion]() mutable {
                    ExportResult exported = encodeExport(std::move(document), true);
                    SnapshotWrite result;
                    result.contentHash = exported.contentHash;
                    if (!ExportLimit::fits(exported.data.size())) {
                        result.tooLarge = exported.data.size();
                        return result;
                    }
                    if (backupFromFile) {
                        // Read whole only now, for its copy: the user agreed to replace it.
                        FileCoordinator::ReadResult read =
                            FileCoordinator::read(p, ExportLimit::maxKeptCopyBytes);
                        FileCoordinator::WriteResult refused;
                        if (read.tooLarge) {
                            result.copyTooLarge = read.stamp.size;
                            return result;
                        }
                        if (!read.ok()) {
                            refused.error = read.error;
                            result.written = refused;
                            return result;
                        }
                        if (read.stamp != expected) {
                            // It changed since it was looked at: it may still be arriving.
                            result.changing = true;
                            return result;
                        }
                        backup = std::move(read.bytes);
                    }
                    if (backup) {
                        // Taken again before and after the copy: a file still arriving changes.
                        if (FileStamp::ofPath(p) != expected) {
                            result.changing = true;
                            return result;
                        }
                        const QString error = backUpReplacedSyncFile(*backup);
                        if (!error.isEmpty()) {
                            FileCoordinator::WriteResult refused;
                            refused.error = error;
                            result.written = refused;
                            return result;
                        }
                        if (FileStamp::ofPath(p) != expected) {
                            result.changing = true;
                            return result;
                        }
                    }
                    result.written = FileCoordinator::write(p, exported.data, expected, own);
                    return result;
                },
                [this, generation, retriesOnConflict, lockDeadlineMs, replacing, completion, writtenBy,
                 writtenAt, tree = m_links](SnapshotWrite write) {
                    if (generation != m_dataSetGeneration) {
                        completion(CloudSyncError::userCancelled());
                        return;
                    }
                    if (write.tooLarge) {
                        const QString words = ExportLimit::tooLargeText("cloudSync.error.tooLarge %@ %@",
                                                                        *write.tooLarge, m_links.items());
                        if (m_autoSyncEnabled) {
                            noteSyncTooLarge(*write.tooLarge, tree);
                        } else {
                            // No automatic write says it again: the refusal itself stays said.
                            noteSyncWriteRefused(words, tree);
                        }
                        completion(CloudSyncError::tooLarge(words));
                        return;
                    }
                    clearSyncTooLarge();
                    if (write.changing) {
                        completion(fileChangingError());
                        return;
                    }
                    if (write.copyTooLarge) {
                        // It grew past what a copy is kept of since the user agreed: left as
                        // it is, and said as that from now on.
                        setSyncFileProblem(SyncFileProblem::TooLarge, {}, *write.copyTooLarge);
                        completion(CloudSyncError::fileTooLargeToKeep(
                            ExportLimit::fileTooLargeText(*write.copyTooLarge)));
                        return;
                    }
                    const QString& hash = write.contentHash;
                    const FileCoordinator::WriteResult& written = *write.written;
                    if (written.keptAside) {
                        noteSyncVersionsKeptAside(*written.keptAside);
                    }
                    if (written.oldLeftovers) {
                        noteOldSyncLeftovers(*written.oldLeftovers);
                    }
                    switch (written.outcome) {
                    case FileCoordinator::WriteOutcome::Written:
                        recordSyncFileWritten(hash, written.stamp, writtenBy, writtenAt);
                        completion(std::nullopt);
                        return;
                    case FileCoordinator::WriteOutcome::Conflict:
                        if (retriesOnConflict > 0) {
                            linkStoreSyncWriteLog.info(
                                "Conflit pendant saveToCloud — nouveau cycle (%ld restant·s)",
                                static_cast<qint64>(retriesOnConflict));
                            // A replace still writes over only the version agreed to.
                            saveToCloudAttempt(retriesOnConflict - 1,
                                               Clock::current().monotonicMs() +
                                                   Timings::current().syncLockPatienceMs,
                                               replacing, completion);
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
                                           [this, retriesOnConflict, lockDeadlineMs, replacing, completion] {
                                               saveToCloudAttempt(retriesOnConflict, lockDeadlineMs,
                                                                  replacing, completion);
                                           });
                        return;
                    case FileCoordinator::WriteOutcome::NotRegular:
                    case FileCoordinator::WriteOutcome::Failed:
                        completion(CloudSyncError::writeFailed(writeFailedWords(written)));
                        return;
                    }
                });
        });
}

} // namespace marbletray
