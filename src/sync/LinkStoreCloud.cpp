#include "model/LinkStore.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/Log.h"
#include "platform/Timings.h"

namespace marbletray {
namespace {
const Log log("LinkStore");
} // namespace

// The sync folder, its monitoring and the sync-file writer arrive with the sync engine.
// Until then no sync folder is ever available, so the monitoring never starts and no
// automatic sync is ever armed; the members below keep the store's own rules meanwhile.

bool LinkStore::isCloudSyncAvailable()
{
    return m_cloudAvailableOverride.value_or(false);
}

void LinkStore::startSyncFileMonitoring()
{
    stopSyncFileMonitoring();
    if (!m_autoSyncEnabled || !isCloudSyncAvailable()) {
        return;
    }
    m_autoSyncWorkItem.stop();
    m_isInitialSyncComplete = false;
}

void LinkStore::stopSyncFileMonitoring()
{
    m_syncFileMonitorTimer.stop();
}

void LinkStore::touchSettingsModifiedAt()
{
    if (m_isApplyingRemoteSettings) {
        return;
    }
    m_defaults.setValue(settingsModifiedAtKey(), now());
}

void LinkStore::scheduleAutoSync()
{
    if (!m_autoSyncEnabled || !isCloudSyncAvailable() || m_isAutoSyncingFromFile) {
        return;
    }
    m_autoSyncWorkItem.start(Timings::current().autoSyncDelayMs);
}

void LinkStore::runAutoSync()
{
    if (!m_isInitialSyncComplete) {
        log.info("AutoSync reporté — check initial pas encore terminé");
        return;
    }
}

void LinkStore::checkSyncIfNeeded() {}

void LinkStore::migrateFromBookmarkIfNeeded() {}

} // namespace marbletray
