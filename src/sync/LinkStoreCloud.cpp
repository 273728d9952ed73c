#include "model/LinkDates.h"
#include "model/LinkStore.h"
#include "platform/Clock.h"
#include "platform/settings/Defaults.h"

namespace marbletray {

void LinkStore::touchSettingsModifiedAt()
{
    if (m_isApplyingRemoteSettings) {
        return;
    }
    // The file keeps whole seconds: a change in the same second as the settings date this
    // machine holds (often a peer's, just adopted) would tie with it, and the tie-break
    // could then drop the change on both machines. A local change is newer than any
    // settings it has seen.
    QDateTime date = now();
    if (const std::optional<QDateTime> held = localSettingsModifiedAt()) {
        const qint64 heldSeconds = LinkCoding::wholeSeconds(*held);
        if (LinkCoding::wholeSeconds(date) <= heldSeconds) {
            date = QDateTime::fromMSecsSinceEpoch((heldSeconds + 1) * 1000, Qt::UTC);
        }
    }
    m_defaults.setValue(settingsModifiedAtKey(), date);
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
