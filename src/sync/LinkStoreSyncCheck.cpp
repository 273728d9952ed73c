#include "model/LinkStore.h"
#include "platform/Log.h"
#include "platform/files/FileCoordinator.h"

#include <QFile>

#include <unistd.h>

namespace marbletray {
namespace {
const Log linkStoreSyncCheckLog("LinkStore");

struct FileLook
{
    FileStamp stamp;
    bool current = false;
};
} // namespace

void LinkStore::checkSyncFileForExternalChanges(bool force)
{
    if (m_isAutoSyncingFromFile || m_isCheckingSyncFile || !m_autoSyncEnabled || !isCloudSyncAvailable()) {
        return;
    }
    const auto path = syncFilePath();
    if (!path) {
        if (m_autoSyncWorkItem.isActive()) {
            linkStoreSyncCheckLog.info(
                "Annulation de l'autoSync en attente — un check distant prend la priorité");
            m_autoSyncWorkItem.stop();
        }
        return;
    }
    // The stamp is read on the IO worker: a hung share must not freeze the menu that asked.
    const quint64 generation = m_dataSetGeneration;
    ++m_pendingSyncFileLooks;
    FileCoordinator::run(
        this,
        [p = *path] {
            const QByteArray encoded = QFile::encodeName(p);
            FileLook look;
            look.stamp = FileStamp::ofPath(p);
            look.current = look.stamp.exists && ::access(encoded.constData(), R_OK) == 0;
            return look;
        },
        [this, force, generation](FileLook look) {
            --m_pendingSyncFileLooks;
            continueSyncFileCheck(force, generation, look.stamp, look.current);
        });
}

bool LinkStore::isSyncBusy() const
{
    return (isMonitoringSyncFile() && !m_isInitialSyncComplete) || m_pendingSyncFileLooks > 0 ||
           m_isCheckingSyncFile || m_autoSyncWorkItem.isActive() || m_isSavingToCloudSilently ||
           m_autoSyncRetryTimer.isActive();
}

void LinkStore::continueSyncFileCheck(bool force, quint64 generation, const FileStamp& stamp, bool current)
{
    // The guards again: the state may have moved while the stamp was read.
    if (generation != m_dataSetGeneration || m_isAutoSyncingFromFile || m_isCheckingSyncFile ||
        !m_autoSyncEnabled || !isCloudSyncAvailable()) {
        return;
    }
    // A held merge is tried again at every check: the copy it waits for may be possible now.
    if (!force && m_isInitialSyncComplete && m_lastKnownSyncFileModDate && stamp.exists &&
        stamp == *m_lastKnownSyncFileModDate && !isSyncMergeHeld()) {
        return;
    }
    // A cancelled write is armed again once the file is looked at, so no edit is stranded.
    bool cancelledWrite = false;
    if (m_autoSyncWorkItem.isActive()) {
        linkStoreSyncCheckLog.info(
            "Annulation de l'autoSync en attente — un check distant prend la priorité");
        m_autoSyncWorkItem.stop();
        cancelledWrite = true;
    }
    const auto path = syncFilePath();
    if (!path) {
        return;
    }
    if (!current) {
        // Looked at every 30 s and on every menu: said when it stops being readable.
        if (m_syncFileReadFailure.begins(QStringLiteral("not readable"))) {
            linkStoreSyncCheckLog.info(
                "Fichier de synchro pas encore lisible, lecture remise au prochain check");
        }
        if (stamp.exists && !stamp.isRegular()) {
            // A dangling link, say: nothing to read, and nothing to write through.
            setSyncFileProblem(SyncFileProblem::NotRegular);
        }
        const bool unusableFileGone = !stamp.exists && m_syncFileProblem.has_value();
        if (unusableFileGone) {
            // Nothing is in the way of the writes any more.
            setSyncFileProblem(SyncFileProblem::None);
        }
        if (cancelledWrite || unusableFileGone) {
            armSyncWriteIfContentDiffers();
        }
        return;
    }
    m_isCheckingSyncFile = true;
    // Read and decoded on the worker, and what it leaves out kept there (finding a copy
    // reads files): only the merge runs here.
    struct CheckRead
    {
        QString error;
        bool notRegular = false;
        RemoteSyncFile file;
    };
    FileCoordinator::run(
        this,
        [p = *path, merged = m_lastImportedSyncHash] {
            CheckRead result;
            FileCoordinator::ReadResult read = FileCoordinator::read(p);
            if (read.tooLarge) {
                // No read error: a file that is there and that no machine reads, said as such.
                result.file = RemoteSyncFile::tooLarge(read.stamp);
                return result;
            }
            if (read.ok() && read.bytes.isEmpty()) {
                read.error = QStringLiteral("Lecture du fichier de synchro impossible (aucune donnée)");
            }
            if (read.ok()) {
                result.file = decodeRemoteSyncFile(read.bytes, read.stamp);
                keepLeftOutAside(result.file, merged);
            } else {
                result.error = read.error;
                result.notRegular = read.notRegular();
            }
            return result;
        },
        [this, generation, cancelledWrite](CheckRead read) {
            // A read for the other data set is dropped.
            if (generation == m_dataSetGeneration) {
                if (read.error.isEmpty()) {
                    if (m_syncFileReadFailure.ends()) {
                        linkStoreSyncCheckLog.notice("Fichier de synchro de nouveau lisible");
                    }
                    const bool initialPhaseEnds = !m_isInitialSyncComplete;
                    m_isInitialSyncComplete = true;
                    mergeRemoteSyncFile(read.file, QStringLiteral("background check"));
                    // The merge arms a write itself; a file it ignored does not.
                    if ((initialPhaseEnds || cancelledWrite) && !read.file.document) {
                        armSyncWriteIfContentDiffers();
                    }
                } else {
                    if (m_syncFileReadFailure.begins(read.error)) {
                        linkStoreSyncCheckLog.error("Check sync échoué: %s", read.error);
                    }
                    if (read.notRegular) {
                        setSyncFileProblem(SyncFileProblem::NotRegular);
                    }
                    // The first read failing would otherwise leave writes held back without a word.
                    if (!m_isInitialSyncComplete) {
                        setLastSyncError(read.error);
                    } else if (cancelledWrite) {
                        armSyncWriteIfContentDiffers();
                    }
                }
            }
            m_isCheckingSyncFile = false;
        });
}

} // namespace marbletray
