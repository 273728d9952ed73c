#include "model/LinkStore.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"

namespace marbletray {

void LinkStore::touchSettingsModifiedAt()
{
    if (m_isApplyingRemoteSettings) {
        return;
    }
    m_defaults.setValue(settingsModifiedAtKey(), now());
}

void LinkStore::updateLastSyncDate()
{
    const QDateTime date = now();
    m_defaults.setValue(cloudSyncLastSyncDateKey(), date);
    setCloudSyncLastSyncDate(date);
}

void LinkStore::setLastWrittenSyncChecksum(const std::optional<QString>& checksum)
{
    m_lastWrittenSyncChecksum = checksum;
    if (checksum) {
        m_defaults.setValue(lastWrittenChecksumKey(), *checksum);
    } else {
        m_defaults.remove(lastWrittenChecksumKey());
    }
}

} // namespace marbletray
