#include "model/LinkStore.h"
#include "platform/AppEvents.h"
#include "platform/Log.h"
#include "platform/files/Bookmarks.h"
#include "sync/ImportValidation.h"
#include "sync/SyncChanges.h"

#include <QMultiHash>
#include <QScopeGuard>

namespace marbletray {
namespace {

const Log linkStoreSyncApplyLog("LinkStore");

// A link of the file may enter the tree only as an import would take it in: added links land
// at the top level with their members; an update takes only the link's own fields.
bool acceptedAsAdded(const LinkItem& imported)
{
    return ImportValidation::isValidLink(imported, 0);
}

bool acceptedAsUpdate(const LinkItem& imported)
{
    LinkItem own = imported;
    own.children.reset();
    return ImportValidation::isValidLink(own, 0);
}

// The identities a selected added group that will be taken in brings along with itself.
QSet<QString> broughtByAddedAncestors(const SyncAnalysis& analysis)
{
    QSet<QString> ids;
    for (const SyncChange& change : analysis.changes) {
        if (change.isSelected && change.category == SyncCategory::Added && change.importedLink &&
            change.importedLink->children && acceptedAsAdded(*change.importedLink)) {
            ids.unite(LinkStore::collectAllStableIds(*change.importedLink->children));
        }
    }
    return ids;
}

/// The nodes a tree holds as a batch of changes goes, told by `stableId`: the forest of the
/// tree and of the links added, each node alive until a removal takes it with its members.
class NodesLeft
{
public:
    void add(const LinkItem& link, qint64 parent = -1)
    {
        const qint64 index = qint64(m_nodes.size());
        m_nodes.push_back({link.stableId, {}, true});
        if (parent >= 0) {
            m_nodes[size_t(parent)].members.push_back(index);
        }
        m_byId.insert(link.id, index);
        ++m_count[link.stableId];
        if (link.children) {
            for (const LinkItem& member : *link.children) {
                add(member, index);
            }
        }
    }
    /// As `removeLink`: every node with `id`, wherever it is, with its members.
    void remove(const QUuid& id)
    {
        for (const qint64 index : m_byId.values(id)) {
            drop(index);
        }
        m_byId.remove(id);
    }
    bool holds(const QString& stableId) const { return m_count.value(stableId) > 0; }
    /// One node with `stableId` goes (a duplicate: a link without members).
    void removeOne(const QString& stableId) { --m_count[stableId]; }

private:
    struct Node
    {
        QString stableId;
        std::vector<qint64> members;
        bool alive;
    };
    void drop(qint64 index)
    {
        Node& node = m_nodes[size_t(index)];
        if (!node.alive) {
            return;
        }
        node.alive = false;
        --m_count[node.stableId];
        for (const qint64 member : node.members) {
            drop(member);
        }
    }

    std::vector<Node> m_nodes;
    QMultiHash<QUuid, qint64> m_byId;
    QHash<QString, qint64> m_count;
};

} // namespace

std::vector<DuplicateGroup> LinkStore::duplicatesToCleanUp(const SyncAnalysis& analysis) const
{
    // The changes as `applySyncChanges` makes them, on the nodes alone.
    NodesLeft nodes;
    for (const LinkItem& link : m_links.items()) {
        nodes.add(link);
    }
    const QSet<QString> brought = broughtByAddedAncestors(analysis);
    for (const SyncChange& change : analysis.changes) {
        if (!change.isSelected) {
            continue;
        }
        if (change.category == SyncCategory::Added && change.importedLink &&
            acceptedAsAdded(*change.importedLink) && !brought.contains(change.importedLink->stableId) &&
            fitsTreeDepth(*change.importedLink, 0)) {
            nodes.add(*change.importedLink);
        } else if (change.category == SyncCategory::Removed && change.localLink) {
            nodes.remove(change.localLink->id);
        }
    }
    std::vector<DuplicateGroup> groups;
    for (const DuplicateGroup& group : analysis.duplicateGroups) {
        if (group.keepIndex < 0 || group.keepIndex >= qint64(group.links.size()) ||
            !nodes.holds(group.links[size_t(group.keepIndex)].stableId)) {
            continue;
        }
        bool removes = false;
        for (size_t i = 0; i < group.links.size(); ++i) {
            if (qint64(i) != group.keepIndex && nodes.holds(group.links[i].stableId)) {
                nodes.removeOne(group.links[i].stableId);
                removes = true;
            }
        }
        if (removes) {
            groups.push_back(group);
        }
    }
    return groups;
}

const LinkItem* LinkStore::findLinkByStableId(const QString& stableId, const std::vector<LinkItem>& links)
{
    for (const LinkItem& link : links) {
        if (link.stableId == stableId) {
            return &link;
        }
        if (link.children) {
            if (const LinkItem* found = findLinkByStableId(stableId, *link.children)) {
                return found;
            }
        }
    }
    return nullptr;
}

void LinkStore::applyRemoteUpdate(const LinkItem& local, const LinkItem& imported)
{
    // The node's own fields only: the group's members stay the tree's, since each member of
    // the file's group has its own change in the analysis. Each part comes in only where the
    // file's is newer, as the sync merge takes it: a note's text by its own date.
    LinkItem updated = local;
    if (fileFieldsAreNewer(local, imported)) {
        updated.name = imported.name;
        updated.path = imported.path;
        updated.customIconName = imported.customIconName;
        updated.customIconColor = imported.customIconColor;
        updated.modifiedAt = imported.modifiedAt;
        if (local.path != imported.path &&
            (imported.type == LinkType::File || imported.type == LinkType::Folder)) {
            const Bookmarks::Created bookmark = Bookmarks::create(imported.path);
            updated.bookmarkData = bookmark.ok() ? std::optional<QByteArray>(bookmark.data) : std::nullopt;
        }
    }
    if (fileNoteTextIsNewer(local, imported)) {
        updated.noteContent = imported.noteContent;
        updated.noteRTFData = imported.noteRTFData;
        updated.contentModifiedAt = imported.contentModifiedAt;
    }
    updateLink(updated, false, Children::Keep);
}

SyncResult LinkStore::applySyncChanges(const SyncAnalysis& analysis, const QByteArray&)
{
    SyncResult result;
    m_isApplyingBatchChanges = true;
    const auto finish = qScopeGuard([this, &result] {
        m_isApplyingBatchChanges = false;
        // Links now in the tree are no longer deleted: a link added back, or a group's member
        // that a removed copy of the group had tombstoned.
        bool restored = false;
        for (const QString& stableId : collectAllStableIds(m_links)) {
            restored = m_deletedTombstones.erase(stableId) > 0 || restored;
        }
        if (restored) {
            saveTombstones();
        }
        saveLinks(true);
        if (result.updatedCount + result.addedCount + result.removedCount + result.duplicatesResolved > 0) {
            // A null note id: every open note editor looks at its note again.
            Q_EMIT AppEvents::instance().noteContentDidChange(QUuid(), QUuid());
        }
        fetchAllFavicons();
    });

    const QSet<QString> brought = broughtByAddedAncestors(analysis);
    for (const SyncChange& change : analysis.changes) {
        if (!change.isSelected) {
            continue;
        }
        switch (change.category) {
        case SyncCategory::UpdatedRemote:
            if (change.localLink && change.importedLink) {
                if (!acceptedAsUpdate(*change.importedLink)) {
                    ++result.skippedCount;
                    break;
                }
                applyRemoteUpdate(*change.localLink, *change.importedLink);
                ++result.updatedCount;
            }
            break;
        case SyncCategory::Added:
            if (change.importedLink) {
                if (!acceptedAsAdded(*change.importedLink)) {
                    ++result.skippedCount;
                    break;
                }
                // A link whose added group brings it along arrives once, inside the group.
                if (brought.contains(change.importedLink->stableId)) {
                    ++result.addedCount;
                    break;
                }
                const std::vector<LinkItem> withBookmark = recreateBookmarks({*change.importedLink});
                const size_t before = m_links.size();
                addLink(withBookmark.empty() ? *change.importedLink : withBookmark.front());
                if (m_links.size() > before) {
                    ++result.addedCount;
                }
            }
            break;
        case SyncCategory::Removed:
            if (change.localLink) {
                removeLink(*change.localLink);
                ++result.removedCount;
            }
            break;
        case SyncCategory::Identical:
        case SyncCategory::UpdatedLocal:
        case SyncCategory::Duplicate:
            break;
        }
    }

    for (const DuplicateGroup& group : analysis.duplicateGroups) {
        // Only a kept link that is in the tree lets the others go: otherwise the path would
        // be lost altogether.
        if (group.keepIndex < 0 || group.keepIndex >= qint64(group.links.size()) ||
            !findLinkByStableId(group.links[size_t(group.keepIndex)].stableId, m_links)) {
            linkStoreSyncApplyLog.info("Doublons conservés : le lien à garder n'est pas dans l'arbre");
            continue;
        }
        for (size_t i = 0; i < group.links.size(); ++i) {
            if (qint64(i) == group.keepIndex) {
                continue;
            }
            if (const LinkItem* found = findLinkByStableId(group.links[i].stableId, m_links)) {
                removeLink(*found);
                ++result.duplicatesResolved;
            }
        }
    }
    return result;
}

} // namespace marbletray
