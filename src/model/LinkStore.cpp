#include "model/LinkStore.h"

#include "platform/Dispatch.h"

#include "model/DebugModeManager.h"
#include "platform/AppEvents.h"
#include "platform/Log.h"
#include "platform/Timings.h"
#include "platform/desktop/Session.h"
#include "platform/settings/Defaults.h"

namespace marbletray {
namespace {
const Log linkStoreLog("LinkStore");

QString effectiveKey(const char* baseKey)
{
    return DebugModeManager::shared().key(QString::fromLatin1(baseKey));
}
} // namespace

LinkStore::LinkStore(Defaults& defaults, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
{
    m_autoSyncWorkItem.setSingleShot(true);
    connect(&m_autoSyncWorkItem, &QTimer::timeout, this, &LinkStore::runAutoSync);
    m_autoSyncRetryTimer.setSingleShot(true);
    connect(&m_autoSyncRetryTimer, &QTimer::timeout, this, &LinkStore::autoSyncRetryTimerFired);

    m_machineId = loadOrCreateMachineId(m_defaults);
    // Root folders first: their access must be open before any file link is used.
    restoreRootAccess();
    loadTombstones();
    loadLinks();
    hydrateFaviconsFromDisk();
    // An unreadable tree reads as empty; cleaning up against it would delete every icon.
    if (!m_lastLoadFailed) {
        cleanupOrphanFavicons();
    }
    loadSyncState();
    migrateFromBookmarkIfNeeded();
    findKeptAside();

    connect(&AppEvents::instance(), &AppEvents::debugModeChanged, this, &LinkStore::reloadForModeChange);
    connect(&AppEvents::instance(), &AppEvents::syncableSettingsChanged, this, [this] {
        // A switch of data set reloads every service from the other set: that changes no
        // setting, and stamping it would let these settings beat a peer's real change.
        if (DebugModeManager::shared().isSwitching()) {
            return;
        }
        touchSettingsModifiedAt();
        scheduleAutoSync();
    });
    connect(&Session::instance(), &Session::didWake, this, [this] {
        linkStoreLog.notice("☀︎ Réveil système (didWake)");
        handleSystemDidWake();
    });

    m_isInitialized = true;
    // A chosen folder that is not there yet is waited for by the monitoring itself.
    if (m_autoSyncEnabled && isSyncFolderChosen()) {
        startSyncFileMonitoring();
    }
}

LinkStore::~LinkStore()
{
    m_autoSyncWorkItem.stop();
    m_autoSyncRetryTimer.stop();
    stopSyncFileMonitoring();
}

// ---- Published state ----------------------------------------------------------------

void LinkStore::setLinks(std::vector<LinkItem> links, std::optional<LinkTreeIndex> index)
{
    // The tree replaced is let go on a worker once the listeners have taken the new one:
    // freeing every node of a large tree is most of what a replace costs the main thread.
    LinkList previous = std::exchange(m_links, LinkList(std::move(links)));
    // Indexed before anybody hears of it, so that no later edit pays for it. Every other
    // change is taken in by the edit that makes it.
    if (index) {
        takeIndex(std::move(*index));
    } else {
        rebuildIndex();
    }
    announce(LinkTreeChange::replaced());
    Dispatch::letGo(std::move(previous));
}

void LinkStore::setCloudSyncLastSyncDate(std::optional<QDateTime> date)
{
    m_cloudSyncLastSyncDate = std::move(date);
    Q_EMIT cloudSyncLastSyncDateChanged();
}

void LinkStore::setAutoSyncEnabled(bool enabled)
{
    // Runs on every assignment, also of the same value: an assignment of true restarts
    // the monitoring.
    const bool changed = m_autoSyncEnabled != enabled;
    m_autoSyncEnabled = enabled;
    m_defaults.setValue(autoSyncEnabledKey(), enabled);
    if (changed) {
        Q_EMIT autoSyncEnabledChanged(enabled);
    }
    if (!m_isInitialized) {
        return;
    }
    if (enabled && isSyncFolderChosen()) {
        startSyncFileMonitoring();
    } else {
        if (!enabled) {
            // Sync switched off: an armed write must not write the file after all, and what
            // kept the writes back is no longer news.
            m_autoSyncWorkItem.stop();
            clearSyncTooLarge();
        }
        stopSyncFileMonitoring();
    }
}

void LinkStore::setLastSyncedFromDevice(std::optional<QString> device, std::optional<QDateTime> at)
{
    m_lastSyncedFromDevice = std::move(device);
    m_lastSyncedFromDeviceAt = m_lastSyncedFromDevice && at && at->isValid() ? at : std::nullopt;
    if (m_lastSyncedFromDevice) {
        m_defaults.setValue(syncFileModifiedByKey(), *m_lastSyncedFromDevice);
    } else {
        m_defaults.remove(syncFileModifiedByKey());
    }
    if (m_lastSyncedFromDeviceAt) {
        m_defaults.setValue(syncFileModifiedAtKey(), *m_lastSyncedFromDeviceAt);
    } else {
        m_defaults.remove(syncFileModifiedAtKey());
    }
    Q_EMIT lastSyncedFromDeviceChanged();
}

void LinkStore::setLastSyncError(std::optional<QString> error)
{
    m_lastSyncError = std::move(error);
    Q_EMIT lastSyncErrorChanged();
}

// ---- Keys ----------------------------------------------------------------------------

QString LinkStore::linksKey() const
{
    return effectiveKey(baseLinksKey);
}
QString LinkStore::rootBookmarksKey() const
{
    return effectiveKey(baseRootBookmarksKey);
}
QString LinkStore::cloudSyncBookmarkKey() const
{
    return effectiveKey(baseCloudSyncBookmarkKey);
}
QString LinkStore::cloudSyncLastSyncDateKey() const
{
    return effectiveKey(baseCloudSyncLastSyncDateKey);
}
QString LinkStore::autoSyncEnabledKey() const
{
    return effectiveKey(baseAutoSyncEnabledKey);
}
QString LinkStore::syncFileModifiedByKey() const
{
    return effectiveKey(baseSyncFileModifiedByKey);
}
QString LinkStore::syncFileModifiedAtKey() const
{
    return effectiveKey(baseSyncFileModifiedAtKey);
}
QString LinkStore::lastWrittenChecksumKey() const
{
    return effectiveKey(baseLastWrittenChecksumKey);
}
QString LinkStore::settingsModifiedAtKey() const
{
    return effectiveKey(baseSettingsModifiedAtKey);
}
QString LinkStore::deletedTombstonesKey() const
{
    return effectiveKey(baseDeletedTombstonesKey);
}

QString LinkStore::syncFileName() const
{
    return DebugModeManager::shared().isDebugMode() ? QStringLiteral("marbletray-sync-debug.mtexport")
                                                    : QStringLiteral("marbletray-sync.mtexport");
}

QString LinkStore::loadOrCreateMachineId(Defaults& defaults)
{
    const QString key = QString::fromLatin1(machineIdKey);
    if (const auto stored = defaults.stringValue(key)) {
        return *stored;
    }
    const QString id = newUuidString();
    defaults.setValue(key, id);
    return id;
}

// ---- Life cycle ----------------------------------------------------------------------

void LinkStore::loadSyncState()
{
    setCloudSyncLastSyncDate(m_defaults.dateValue(cloudSyncLastSyncDateKey()));
    setAutoSyncEnabled(m_defaults.boolValue(autoSyncEnabledKey()).value_or(false));
    m_lastWrittenSyncChecksum = m_defaults.stringValue(lastWrittenChecksumKey());
    // The sync file's last change as it was before the restart, until the file is read again.
    const std::optional<QString> device = m_defaults.stringValue(syncFileModifiedByKey());
    const std::optional<QDateTime> at = device ? m_defaults.dateValue(syncFileModifiedAtKey()) : std::nullopt;
    m_lastSyncedFromDevice = device;
    m_lastSyncedFromDeviceAt = at && at->isValid() ? at : std::nullopt;
    Q_EMIT lastSyncedFromDeviceChanged();
}

void LinkStore::reloadForModeChange()
{
    ++m_dataSetGeneration;
    // A sync armed for the other data set must not run against this one.
    m_autoSyncWorkItem.stop();
    m_autoSyncRetryTimer.stop();
    // What was merged or written belongs to the other data set's file.
    m_lastImportedSyncHash.reset();
    m_lastSyncedContentHash.reset();
    clearSyncTooLarge();
    restoreRootAccess();
    loadTombstones();
    loadLinks();
    hydrateFaviconsFromDisk();
    loadSyncState();
    fetchAllFavicons();
}

void LinkStore::handleSystemDidWake()
{
    if (!m_autoSyncEnabled || !isSyncFolderChosen()) {
        return;
    }
    linkStoreLog.notice("Réveil système — relance du monitoring de synchro iCloud");
    startSyncFileMonitoring();
}

} // namespace marbletray
