#include "model/LinkCoding.h"
#include "model/LinkStore.h"
#include "platform/Bookmarks.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"

#include <memory>

namespace marbletray {
namespace {
const Log linkStorePersistenceLog("LinkStore");

// Fills in what records of older versions lack. `identityMade` is set when a new
// `stableId` had to be made, at any depth.
LinkItem migrateRecord(const LinkItem& item, bool& identityMade)
{
    LinkItem migrated = item;
    if ((item.type == LinkType::File || item.type == LinkType::Folder) && !item.bookmarkData) {
        const Bookmarks::Created bookmark = Bookmarks::create(item.path);
        if (bookmark.ok()) {
            migrated.bookmarkData = bookmark.data;
        } else {
            linkStorePersistenceLog.error("Erreur migration bookmark pour %s: %s", item.name, bookmark.error);
        }
    }
    if (migrated.stableId.isEmpty()) {
        migrated.stableId = newUuidString();
        identityMade = true;
    }
    if (!migrated.createdAt) {
        migrated.createdAt = now();
    }
    if (!migrated.modifiedAt) {
        migrated.modifiedAt = LinkCoding::distantPast();
    }
    if (migrated.children) {
        for (LinkItem& child : *migrated.children) {
            child = migrateRecord(child, identityMade);
        }
    }
    return migrated;
}
} // namespace

void LinkStore::saveLinks(bool triggerSync)
{
    if (m_isApplyingBatchChanges) {
        return;
    }
    // The tree is encoded by the settings writer, off the main thread, from this copy.
    auto tree = std::make_shared<const std::vector<LinkItem>>(m_links);
    m_defaults.setDeferredData(linksKey(), [tree = std::move(tree)] {
        return LinkCoding::encodeLinks(*tree, LinkCoding::userDefaultsEncoder());
    });
    if (triggerSync && !m_isAutoSyncingFromFile) {
        scheduleAutoSync();
    }
}

void LinkStore::loadLinks()
{
    m_lastLoadFailed = false;
    const std::optional<QByteArray> stored = m_defaults.dataValue(linksKey());
    if (!stored) {
        setLinks({});
        return;
    }
    LinkCoding::DecodedLinks decoded = LinkCoding::decodeLinks(*stored, LinkCoding::userDefaultsDecoder());
    if (!decoded.links) {
        const QString backupKey = linksKey() + QLatin1String(corruptedBackupSuffix);
        m_defaults.setValue(backupKey, *stored);
        linkStorePersistenceLog.error("Décodage des liens impossible (%s) — blob sauvegardé sous %s",
                                      decoded.error, backupKey);
        m_lastLoadFailed = true;
        setLinks({});
        return;
    }
    if (!decoded.report.tooDeep.empty()) {
        // The rest of the tree loads; the stored bytes, deep branches included, stay aside,
        // and the icons of the branches left out are not cleaned up.
        const QString backupKey = linksKey() + QLatin1String(corruptedBackupSuffix);
        m_defaults.setValue(backupKey, *stored);
        linkStorePersistenceLog.error(
            "Liens trop profonds écartés (%{public}lld branche(s)) — blob sauvegardé sous %s",
            static_cast<long long>(decoded.report.tooDeep.size()), backupKey);
        m_lastLoadFailed = true;
    }
    setLinks(migrateLinksIfNeeded(std::move(*decoded.links), decoded.report.generatedIdentity));
}

std::vector<LinkItem> LinkStore::migrateLinksIfNeeded(std::vector<LinkItem> decoded, bool identityGenerated)
{
    bool changed = false;
    bool identityMade = identityGenerated;
    for (LinkItem& record : decoded) {
        LinkItem migrated = migrateRecord(record, identityMade);
        changed |= (migrated.bookmarkData && !record.bookmarkData) || !record.createdAt || !record.modifiedAt;
        record = std::move(migrated);
    }
    // Identities made while reading must be the same at the next launch: write them back.
    changed |= identityMade;
    if (changed) {
        linkStorePersistenceLog.info("Migration effectuée (bookmarks + stableId/timestamps)");
        // The tree in memory already holds the migrated records; write back whatever the
        // tree is at the next turn, so an edit made in between is never overwritten.
        Dispatch::later(this, [this] { saveLinks(false); });
    }
    return decoded;
}

LinkItem LinkStore::migrateLinkIfNeeded(const LinkItem& item)
{
    bool identityMade = false;
    return migrateRecord(item, identityMade);
}

} // namespace marbletray
