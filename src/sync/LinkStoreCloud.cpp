#include "model/LinkStore.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/Log.h"
#include "platform/Timings.h"

namespace marbletray {
namespace {
const Log log("LinkStore");
} // namespace

// The sync-file writer and the merge of a remote document arrive with the export document;
// the members below keep the store's own rules meanwhile.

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

void LinkStore::mergeRemoteFileData(const QByteArray&, const FileStamp&, const QString&)
{
    // Seam: decoding and merging a remote document need the export document.
}

} // namespace marbletray
