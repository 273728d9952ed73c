#include "model/LinkStore.h"
#include "platform/Log.h"

#include <algorithm>

namespace marbletray {
namespace {
const Log linkStoreIndexLog("LinkStore");

// Members of groups, searched level by level: a group's own members before the groups
// nested in them, the whole of one top-level group before the next. The search only reads;
// `path` gets the position of each node on the way down, the found node's last.
bool searchGroups(const std::vector<LinkItem>& items, const QUuid& id, std::vector<size_t>& path)
{
    for (size_t i = 0; i < items.size(); ++i) {
        const LinkItem& node = items[i];
        if (!node.isGroup() || !node.children) {
            continue;
        }
        const std::vector<LinkItem>& members = node.children->items();
        path.push_back(i);
        for (size_t k = 0; k < members.size(); ++k) {
            if (members[k].id == id) {
                path.push_back(k);
                return true;
            }
        }
        if (searchGroups(members, id, path)) {
            return true;
        }
        path.pop_back();
    }
    return false;
}

std::vector<size_t> walkTo(const std::vector<LinkItem>& top, const QUuid& id)
{
    for (size_t i = 0; i < top.size(); ++i) {
        if (top[i].id == id) {
            return {i};
        }
    }
    std::vector<size_t> path;
    if (!searchGroups(top, id, path)) {
        return {};
    }
    return path;
}

// Far more levels than a tree may have: an index whose parents lead further is stale.
constexpr int indexChainLimit = 256;

} // namespace

std::vector<size_t> LinkStore::pathTo(const QUuid& id) const
{
    if (!m_indexComplete) {
        // An edit put an id into the tree where the index holds it already (which of its
        // places a look-up finds depends on the whole tree), or moved a node it did not hold.
        linkStoreIndexLog.debug("Link index made anew: an id held twice, or a move it could not follow");
        rebuildIndex();
    }
    std::vector<size_t> path;
    switch (indexedPath(id, path)) {
    case IndexAnswer::Found:
        return path;
    case IndexAnswer::Absent:
        return {};
    case IndexAnswer::Stale:
        break;
    }
    // The tree changed in a way the index did not follow. Every edit of the store keeps it
    // in step, so this is the safety net, not a way of working: it says when it catches.
    linkStoreIndexLog.debug("Link index made anew: out of step with the tree at %{public}s", id.toString());
    rebuildIndex();
    path.clear();
    switch (indexedPath(id, path)) {
    case IndexAnswer::Found:
        return path;
    case IndexAnswer::Absent:
        return {};
    case IndexAnswer::Stale:
        break;
    }
    // Only a chain of groups longer than any tree may hold gets here.
    return walkTo(m_links.items(), id);
}

LinkStore::IndexAnswer LinkStore::indexedPath(const QUuid& id, std::vector<size_t>& path) const
{
    // The node and the groups above it, as the index has them, the node first.
    struct Level
    {
        QUuid id;
        QHash<QUuid, IndexEntry>::iterator entry;
    };
    std::vector<Level> chain;
    QUuid current = id;
    for (;;) {
        const auto found = m_index.find(current);
        if (found == m_index.end()) {
            // A node the index holds under a group it does not hold is stale.
            return chain.empty() ? IndexAnswer::Absent : IndexAnswer::Stale;
        }
        chain.push_back({current, found});
        if (found->topLevel) {
            break;
        }
        if (chain.size() >= indexChainLimit) {
            return IndexAnswer::Stale;
        }
        current = found->parent;
    }
    // Checked against the tree from the top down: each id must lie in the list of the
    // group above it, at its row or, after inserts and removals beside it, near it.
    const std::vector<LinkItem>* list = &m_links.items();
    path.reserve(chain.size());
    for (auto level = chain.rbegin(); level != chain.rend(); ++level) {
        const qint64 row = locateInIndex(*list, level->id, level->entry->row);
        if (row < 0) {
            return IndexAnswer::Stale;
        }
        level->entry->row = static_cast<qint32>(row);
        path.push_back(static_cast<size_t>(row));
        if (std::next(level) != chain.rend()) {
            const LinkItem& group = (*list)[static_cast<size_t>(row)];
            if (!group.isGroup() || !group.children) {
                return IndexAnswer::Stale;
            }
            list = &group.children->items();
        }
    }
    return IndexAnswer::Found;
}

qint64 LinkStore::locateInIndex(const std::vector<LinkItem>& list, const QUuid& id, qint64 hint) const
{
    const qint64 count = static_cast<qint64>(list.size());
    if (count == 0) {
        return -1;
    }
    hint = std::clamp<qint64>(hint, 0, count - 1);
    if (list[static_cast<size_t>(hint)].id == id) {
        return hint;
    }
    // With an id held twice, only the place the walk finds first is the answer: rows are
    // exact then (every move, insert or removal rebuilds), so a miss is stale.
    if (m_indexHasDuplicates) {
        return -1;
    }
    // Inserts and removals beside a node move it by a row each: look outwards from its row.
    for (qint64 distance = 1; distance < count; ++distance) {
        const qint64 before = hint - distance;
        const qint64 after = hint + distance;
        if (before < 0 && after >= count) {
            break;
        }
        if (before >= 0 && list[static_cast<size_t>(before)].id == id) {
            return before;
        }
        if (after < count && list[static_cast<size_t>(after)].id == id) {
            return after;
        }
    }
    return -1;
}

void LinkStore::rebuildIndex() const
{
    takeIndex(LinkTreeIndex::of(m_links.items()));
}

void LinkStore::takeIndex(LinkTreeIndex index) const
{
    m_index = std::move(index.entries);
    m_indexHasDuplicates = index.hasDuplicates;
    m_indexComplete = true;
}

void LinkStore::indexSubtree(const LinkItem& node, const std::optional<QUuid>& parent, qint64 row)
{
    if (!m_indexComplete) {
        return; // made anew at the next look-up
    }
    if (m_indexHasDuplicates) {
        // Which of the places of an id held twice a look-up finds depends on the whole tree.
        m_indexComplete = false;
        return;
    }
    const IndexEntry entry{parent.value_or(QUuid()), static_cast<qint32>(row), !parent};
    const auto existing = m_index.constFind(node.id);
    if (existing == m_index.constEnd()) {
        m_index.insert(node.id, entry);
    } else {
        const bool samePlace = existing->topLevel == entry.topLevel && existing->parent == entry.parent &&
                               existing->row == entry.row;
        if (!samePlace) {
            // The id is now held twice.
            m_indexComplete = false;
            return;
        }
    }
    indexMembers(node);
}

void LinkStore::indexMembers(const LinkItem& node)
{
    // Members of a record that is not a group are not in the tree for a look-up.
    if (!node.isGroup() || !node.children) {
        return;
    }
    const std::vector<LinkItem>& members = node.children->items();
    for (size_t k = 0; k < members.size() && m_indexComplete; ++k) {
        indexSubtree(members[k], node.id, static_cast<qint64>(k));
    }
}

void LinkStore::forgetSubtree(const LinkItem& node)
{
    if (m_indexHasDuplicates) {
        // Another node may hold the same id: only a rebuild knows.
        m_indexComplete = false;
        return;
    }
    m_index.remove(node.id);
    forgetMembers(node);
}

void LinkStore::forgetMembers(const LinkItem& node)
{
    // Members of a record that is not a group were never taken in; another node may hold
    // one of their ids.
    if (node.isGroup() && node.children) {
        for (const LinkItem& member : node.children->items()) {
            forgetSubtree(member);
        }
    }
}

void LinkStore::indexMovedNode(const QUuid& id, const std::optional<QUuid>& parent, qint64 row)
{
    const auto entry = m_index.find(id);
    if (m_indexHasDuplicates || entry == m_index.end()) {
        m_indexComplete = false;
        return;
    }
    // Its members move with it: their entries name it, not where it lies.
    *entry = IndexEntry{parent.value_or(QUuid()), static_cast<qint32>(row), !parent};
}

void LinkStore::emitTreeChange(const LinkTreeChange& change)
{
    // A write refused by hand is said while the tree is the one refused: any change of it is
    // the user's answer, and the next write tells anew.
    if (m_syncWriteRefusedTree && !m_links.sharesWith(*m_syncWriteRefusedTree)) {
        forgetSyncWriteRefusal();
    }
    Q_EMIT linkTreeChanged(change);
}

} // namespace marbletray
