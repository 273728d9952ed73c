#include "model/LinkCoding.h"
#include "model/LinkStore.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "platform/files/Bookmarks.h"
#include "platform/settings/Defaults.h"

#include <QSet>
#include <QVariantMap>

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
    loadTree();
    Q_EMIT unreadableCopyChanged();
}

void LinkStore::loadTree()
{
    const std::optional<QByteArray> stored = m_defaults.dataValue(linksKey());
    if (!stored) {
        setLinks({});
        return;
    }
    // Our own stored tree: every record that reads is loaded, one that does not costs only
    // itself (a hand edit, a newer version's record, a damaged disk block).
    LinkCoding::DecodedLinks decoded = LinkCoding::decodeLinks(*stored, LinkCoding::userDefaultsDecoder(),
                                                               LinkCoding::UnreadableRecords::SkipEach);
    if (!decoded.links) {
        const QString backupKey = keepUnreadableCopy(*stored, std::nullopt);
        linkStorePersistenceLog.error("Décodage des liens impossible (%s) — blob sauvegardé sous %s",
                                      decoded.error, backupKey);
        m_lastLoadFailed = true;
        setLinks({});
        return;
    }
    const LinkCoding::ReadReport& report = decoded.report;
    const qint64 leftOut =
        report.unreadableLinks + countAllLinks(report.tooDeep) + countAllLinks(report.strayMembers);
    if (leftOut > 0) {
        // The rest of the tree loads; the stored bytes, with all that was left out, stay
        // aside, and the icons of the links left out are not cleaned up.
        const QString backupKey = keepUnreadableCopy(*stored, leftOut);
        if (report.unreadableLinks > 0) {
            linkStorePersistenceLog.error(
                "Liens illisibles écartés (%{public}lld lien(s), %s) — blob sauvegardé sous %s",
                static_cast<long long>(report.unreadableLinks), report.firstUnreadableError, backupKey);
        }
        if (!report.tooDeep.empty()) {
            linkStorePersistenceLog.error(
                "Liens trop profonds écartés (%{public}lld branche(s)) — blob sauvegardé sous %s",
                static_cast<long long>(report.tooDeep.size()), backupKey);
        }
        if (!report.strayMembers.empty()) {
            linkStorePersistenceLog.error(
                "Membres de liens qui ne sont pas des groupes écartés (%{public}lld) — blob sauvegardé sous %s",
                static_cast<long long>(report.strayMembers.size()), backupKey);
        }
        m_lastLoadFailed = true;
    }
    setLinks(migrateLinksIfNeeded(std::move(*decoded.links), decoded.report.generatedIdentity));
}

QString LinkStore::unreadableCopyKey(int slot) const
{
    const QString key = linksKey() + QLatin1String(corruptedBackupSuffix);
    return slot == 0 ? key : key + QString::number(slot + 1);
}

QVariantList LinkStore::pendingUnreadableCopies() const
{
    return m_defaults.arrayValue(linksKey() + QLatin1String(pendingBackupsSuffix)).value_or(QVariantList());
}

QString LinkStore::keepUnreadableCopy(const QByteArray& bytes, std::optional<qint64> links)
{
    // The same bytes failing again (no save came in between) are kept already, whether the
    // user has dealt with them or not: no second copy, no second notice.
    for (int slot = 0;; ++slot) {
        const std::optional<QByteArray> kept = m_defaults.dataValue(unreadableCopyKey(slot));
        if (!kept) {
            break;
        }
        if (*kept == bytes) {
            return unreadableCopyKey(slot);
        }
    }
    // A copy that waits for the user is never written over (it may hold links that the
    // newer bytes lack): the new one takes the first key that holds none waiting.
    QVariantList pending = pendingUnreadableCopies();
    QSet<QString> waiting;
    for (const QVariant& entry : std::as_const(pending)) {
        waiting.insert(entry.toMap().value(QStringLiteral("key")).toString());
    }
    int slot = 0;
    while (waiting.contains(unreadableCopyKey(slot))) {
        ++slot;
    }
    const QString key = unreadableCopyKey(slot);
    m_defaults.setValue(key, bytes);
    QVariantMap entry{{QStringLiteral("key"), key}};
    if (links) {
        entry.insert(QStringLiteral("links"), *links);
    }
    pending.append(entry);
    m_defaults.setValue(linksKey() + QLatin1String(pendingBackupsSuffix), pending);
    return key;
}

std::optional<LinkStore::UnreadableCopy> LinkStore::pendingUnreadableCopy() const
{
    for (const QVariant& value : pendingUnreadableCopies()) {
        const QVariantMap entry = value.toMap();
        const QString key = entry.value(QStringLiteral("key")).toString();
        if (key.isEmpty() || !m_defaults.dataValue(key)) {
            continue;
        }
        UnreadableCopy copy{key, std::nullopt};
        const QVariant links = entry.value(QStringLiteral("links"));
        if (links.typeId() == QMetaType::LongLong || links.typeId() == QMetaType::Int) {
            copy.links = links.toLongLong();
        }
        return copy;
    }
    return std::nullopt;
}

std::optional<QByteArray> LinkStore::unreadableCopyData(const QString& key) const
{
    return m_defaults.dataValue(key);
}

void LinkStore::settleUnreadableCopy(const QString& key)
{
    QVariantList pending = pendingUnreadableCopies();
    const qsizetype before = pending.size();
    pending.removeIf(
        [&key](const QVariant& entry) { return entry.toMap().value(QStringLiteral("key")).toString() == key; });
    if (pending.size() == before) {
        return;
    }
    const QString listKey = linksKey() + QLatin1String(pendingBackupsSuffix);
    if (pending.isEmpty()) {
        m_defaults.remove(listKey);
    } else {
        m_defaults.setValue(listKey, pending);
    }
    Q_EMIT unreadableCopyChanged();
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
