/*
 * Sets cloud sync up, loads the sync file on request and turns sync off again. Set-up and load
 * share one path: poll on the worker until the file can be read or the wait runs out, read it
 * whole, then answer on the store with bytes or an error. Set-up either hands the existing file's
 * bytes to its caller or goes through the manual save, and asks which when a file is already
 * there. Nothing is merged from the bytes here; only the last device and date are noted. Turning
 * off stops the watching and the writes before it forgets what was last synced.
 */
#include "model/LinkStore.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/Strings.h"
#include "platform/Timings.h"
#include "platform/files/FileCoordinator.h"
#include "platform/settings/Defaults.h"
#include "sync/ExportData.h"
#include "sync/ExportLimit.h"
#include "sync/SyncSetupPrompt.h"

#include <QFile>

#include <unistd.h>

namespace marbletray {
namespace {

const Log linkStoreSyncSetupLog("LinkStore");

QString noDataText()
{
    return QStringLiteral("Lecture du fichier de synchro impossible (aucune donnée)");
}

/// A whole read of the sync file for the set-up and the load, on the worker.
struct SetupRead
{
    // Kept apart from error, so that an absent file gets its own text.
    bool missing = false;
    QByteArray bytes;
    QString error;
    /// The size of a file larger than any machine reads, which is not read.
    std::optional<qint64> tooLarge;
    /// The machine and date of the document read, when the bytes are a sync document: the
    /// file's last change.
    std::shared_ptr<const ExportData> document;
};

// Fills exactly one outcome: missing, tooLarge, error, or bytes that are not empty. The bytes are
// returned even when they do not decode as a sync document; then document stays null and the
// caller must judge them.
SetupRead readForSetup(const QString& path)
{
    SetupRead result;
    if (!FileStamp::ofPath(path).exists) {
        result.missing = true;
        return result;
    }
    FileCoordinator::ReadResult read = FileCoordinator::read(path);
    if (read.tooLarge) {
        result.tooLarge = read.stamp.size;
    } else if (!read.ok()) {
        result.error = read.error;
    } else if (read.bytes.isEmpty()) {
        result.error = noDataText();
    } else {
        // Decoded before the bytes are moved out on the next line, and here on the worker so that
        // a big file does not hold up the store's thread.
        result.document = LinkStore::decodeRemoteSyncFile(read.bytes, read.stamp).document;
        result.bytes = std::move(read.bytes);
    }
    return result;
}

// Looks on the worker and polls by timer, so no thread sleeps while a share is slow.
void pollReadable(QObject* context, const QString& path, qint64 deadline, std::function<void(bool)> done)
{
    FileCoordinator::run(
        context,
        [path] {
            // Both tests are needed: a file can be there while this process may not read it yet.
            const QByteArray encoded = QFile::encodeName(path);
            return FileStamp::ofPath(path).exists && ::access(encoded.constData(), R_OK) == 0;
        },
        [context, path, deadline, done = std::move(done)](bool current) {
            // The deadline is tested only after a look, so even a wait of 0 looks once. With a
            // wait of 1000 ms and a poll of 300 ms, looks at about 0, 300, 600 and 900 fail, and
            // the one at about 1200 ends the wait whatever it finds.
            if (current || Clock::current().monotonicMs() >= deadline) {
                done(current);
                return;
            }
            // Bound to context: once that object is destroyed the timer does not fire, and done is
            // not called.
            QTimer::singleShot(
                Timings::current().syncDownloadPollMs, context,
                [context, path, deadline, done] { pollReadable(context, path, deadline, done); });
        });
}

} // namespace

void LinkStore::readSyncFileAfterWait(const QString& path, qint64 timeoutMs, LoadCompletion done)
{
    // Taken before the wait, to be compared when the read comes back.
    const quint64 generation = m_dataSetGeneration;
    // Whether the wait succeeded is ignored: the read is tried in either case, and its own failure
    // gives the more exact error.
    pollReadable(this, path, Clock::current().monotonicMs() + timeoutMs,
                 [this, path, generation, done = std::move(done)](bool) {
                     FileCoordinator::run(
                         this, [path] { return readForSetup(path); },
                         [this, generation, done](SetupRead read) {
                             // If the generation moved during the wait or the read, the bytes
                             // belong to an earlier state: the caller is told of a cancellation
                             // and the last device is left as it was.
                             if (generation != m_dataSetGeneration) {
                                 done(CloudSyncError::userCancelled());
                             } else if (read.missing) {
                                 done(CloudSyncError::readFailed(
                                     Strings::text(QStringLiteral("cloudSync.error.fileNotFound"))));
                             } else if (read.tooLarge) {
                                 done(CloudSyncError::fileTooLargeToRead(
                                     ExportLimit::fileTooLargeText(*read.tooLarge), *read.tooLarge));
                             } else if (!read.error.isEmpty()) {
                                 done(CloudSyncError::readFailed(read.error));
                             } else {
                                 if (read.document) {
                                     setLastSyncedFromDevice(read.document->lastModifiedBy,
                                                             read.document->exportDate);
                                 }
                                 done(std::move(read.bytes));
                             }
                         });
                 });
}

void LinkStore::configureCloudSync(ConfigureCompletion completion)
{
    if (!isCloudSyncAvailable()) {
        completion(
            CloudSyncError::writeFailed(Strings::text(QStringLiteral("cloudSync.error.setupUnavailable"))));
        return;
    }
    // Holds its own copy of completion, since the save may answer after this method has returned.
    auto createNew = [this, completion] {
        saveToCloud(2, [completion](std::optional<CloudSyncError> error) {
            if (error) {
                completion(*error);
            } else {
                completion(ConfigureCloudSyncResult{ConfigureCloudSyncResult::Kind::CreatedNew, {}});
            }
        });
    };
    // Only a regular file counts as existing, so anything else in its place goes to the save
    // without a question.
    if (!syncFileExists()) {
        createNew();
        return;
    }
    // Cancel is the default: with no prompt to ask, an existing file is neither imported nor
    // replaced.
    SyncSetupPrompt::ConfigureChoice choice = SyncSetupPrompt::ConfigureChoice::Cancel;
    if (m_syncSetupPrompt) {
        choice = m_syncSetupPrompt->askConfigureChoice();
    } else {
        linkStoreSyncSetupLog.info("Configuration de la synchro : aucune question possible — annulée");
    }
    switch (choice) {
    case SyncSetupPrompt::ConfigureChoice::UseExisting: {
        // Asked for again, as the folder may have become unreachable while the question was open.
        const auto path = syncFilePath();
        if (!path) {
            completion(
                CloudSyncError::writeFailed(Strings::text(QStringLiteral("cloudSync.error.fileMissing"))));
            return;
        }
        readSyncFileAfterWait(
            *path, Timings::current().syncSetupWaitMs,
            [completion](std::variant<QByteArray, CloudSyncError> read) {
                if (auto* error = std::get_if<CloudSyncError>(&read)) {
                    completion(*error);
                } else {
                    // The bytes only travel in the result; applying them is left to whoever
                    // called.
                    completion(ConfigureCloudSyncResult{ConfigureCloudSyncResult::Kind::ImportedExisting,
                                                        std::get<QByteArray>(std::move(read))});
                }
            });
        return;
    }
    case SyncSetupPrompt::ConfigureChoice::CreateNew:
        // The manual save merges the file first, then replaces it.
        createNew();
        return;
    case SyncSetupPrompt::ConfigureChoice::Cancel:
        break;
    }
    completion(ConfigureCloudSyncResult{ConfigureCloudSyncResult::Kind::Cancelled, {}});
}

void LinkStore::loadFromCloud(LoadCompletion completion)
{
    const auto path = syncFilePath();
    if (!path) {
        completion(
            CloudSyncError::writeFailed(Strings::text(QStringLiteral("cloudSync.error.folderUnavailable"))));
        return;
    }
    // On a folder there is nothing to evict: the fresh copy is whatever is there once the
    // file is readable, or when the wait is over.
    readSyncFileAfterWait(*path, Timings::current().syncLoadWaitMs, std::move(completion));
}

void LinkStore::disableCloudSync()
{
    // Stopped first, so that no change seen in the file starts a sync while the state below is
    // being cleared.
    stopSyncFileMonitoring();
    // Its change handler also cancels an armed write.
    setAutoSyncEnabled(false);
    m_autoSyncRetryTimer.stop();
    m_defaults.remove(cloudSyncLastSyncDateKey());
    setCloudSyncLastSyncDate(std::nullopt);
    setLastSyncedFromDevice(std::nullopt);
    setLastWrittenSyncChecksum(std::nullopt);
    // Were this hash kept, turning sync on again with an unchanged file would skip it as already
    // imported instead of merging it. Likewise, without the content hash below, the next
    // comparison counts the local content as different and arms a write.
    m_lastImportedSyncHash.reset();
    m_lastSyncedContentHash.reset();
}

void LinkStore::clearCloudSyncBookmark()
{
    disableCloudSync();
}

} // namespace marbletray
