#include "model/LinkStore.h"
#include "platform/Clock.h"
#include "platform/Log.h"

#include <algorithm>
#include <utility>

namespace marbletray {
namespace {
const Log linkStoreMovesLog("LinkStore");

constexpr qint64 maximumDepth = 2;
} // namespace

qint64 LinkStore::maxNestedDepth(const LinkItem& item)
{
    qint64 depth = 0;
    if (item.children) {
        for (const LinkItem& child : *item.children) {
            if (child.isGroup()) {
                depth = std::max(depth, 1 + maxNestedDepth(child));
            }
        }
    }
    return depth;
}

bool LinkStore::isDescendant(const QUuid& parentId, const QUuid& childId) const
{
    // The groups above the child, not the parent's whole subtree.
    const std::vector<size_t> path = pathTo(childId);
    const std::vector<LinkItem>* list = &m_links.items();
    for (size_t level = 0; level + 1 < path.size(); ++level) {
        const LinkItem& group = (*list)[path[level]];
        if (group.id == parentId) {
            return true;
        }
        list = &group.children->items();
    }
    return false;
}

LinkStore::MoveVerdict LinkStore::moveVerdict(const QUuid& id, const std::optional<QUuid>& toGroupId) const
{
    const ConstSlot source = findSlot(id);
    if (!source.list) {
        return MoveVerdict::NoNode;
    }
    // Reordering within the list that holds the node, or moving out to the top level,
    // never makes the tree deeper.
    if (!toGroupId || (source.parent && source.parent->id == *toGroupId)) {
        return MoveVerdict::Allowed;
    }
    const ConstSlot target = findSlot(*toGroupId);
    if (!target.list) {
        return MoveVerdict::NoTarget;
    }
    const LinkItem& group = (*target.list)[static_cast<size_t>(target.index)];
    if (!group.isGroup()) {
        return MoveVerdict::NoTarget;
    }
    // A group that is itself too deep refuses everything; otherwise a move into the node's
    // own subtree is named as such before its depth is measured.
    if (target.depth + 1 > maximumDepth) {
        return MoveVerdict::TooDeep;
    }
    if (*toGroupId == id || isDescendant(id, *toGroupId)) {
        return MoveVerdict::IntoItself;
    }
    const LinkItem& node = (*source.list)[static_cast<size_t>(source.index)];
    if (target.depth + 1 + node.subtreeHeight() > maximumDepth) {
        return MoveVerdict::TooDeep;
    }
    return MoveVerdict::Allowed;
}

bool LinkStore::canMove(const QUuid& id, const std::optional<QUuid>& toGroupId) const
{
    return moveVerdict(id, toGroupId) == MoveVerdict::Allowed;
}

void LinkStore::moveLink(const QUuid& id, const std::optional<QUuid>& toGroupId, qint64 at)
{
    switch (moveVerdict(id, toGroupId)) {
    case MoveVerdict::Allowed:
        break;
    case MoveVerdict::TooDeep:
        linkStoreMovesLog.info("Déplacement refusé: profondeur maximale atteinte (3 niveaux)");
        return;
    case MoveVerdict::IntoItself:
        linkStoreMovesLog.info(
            "Déplacement refusé: impossible de déplacer un groupe dans ses propres enfants");
        return;
    case MoveVerdict::NoNode:
    case MoveVerdict::NoTarget:
        // Nothing to move, or nowhere to put it: refusing loses nothing.
        return;
    }
    performMove(id, toGroupId, at);
}

void LinkStore::performMove(const QUuid& id, const std::optional<QUuid>& toGroupId, qint64 at)
{
    Slot source = findSlot(id);
    const bool sameContainer = source.parent ? (toGroupId && *toGroupId == source.parent->id) : !toGroupId;
    qint64 insertion = at;
    if (sameContainer) {
        insertion = clampIndexForList(at, source.list->size());
        if (source.index < insertion) {
            --insertion;
        }
        if (insertion == source.index) {
            return; // already there: no edit
        }
    }
    LinkTreeChange change;
    change.kind = LinkTreeChange::Kind::Moved;
    change.id = id;
    change.row = source.index;
    if (source.parent) {
        change.parent = source.parent->id;
    }
    LinkItem moved = std::move((*source.list)[static_cast<size_t>(source.index)]);
    source.list->erase(source.list->begin() + source.index);
    moved.modifiedAt = now();
    const Slot placed = destination(toGroupId, insertion);
    placed.list->insert(placed.list->begin() + placed.index, std::move(moved));
    indexMovedNode(id, placed.parent ? std::optional<QUuid>(placed.parent->id) : std::nullopt, placed.index);
    change.toRow = placed.index;
    change.link = &(*placed.list)[static_cast<size_t>(placed.index)];
    if (placed.parent) {
        change.toParent = placed.parent->id;
        change.toParentLink = placed.parent;
    }
    // The list the node left, as it is now (putting it may have copied that list).
    if (change.parent) {
        change.parentLink = link(*change.parent);
    }
    announce(change);
    saveLinks(true);
}

void LinkStore::insertLinkAtDestination(const LinkItem& link, const std::optional<QUuid>& toGroupId,
                                        qint64 at)
{
    qint64 depth = 0;
    if (toGroupId) {
        const ConstSlot target = std::as_const(*this).findSlot(*toGroupId);
        if (target.list && (*target.list)[static_cast<size_t>(target.index)].isGroup()) {
            depth = target.depth + 1;
        }
    }
    if (fitsTreeDepth(link, depth)) {
        placeLink(link, toGroupId, at);
    }
}

LinkStore::Slot LinkStore::destination(const std::optional<QUuid>& toGroupId, qint64 at)
{
    Slot slot{&m_links.edit(), 0, nullptr, 0};
    if (toGroupId) {
        const Slot target = findSlot(*toGroupId);
        LinkItem* group = target.list ? &(*target.list)[static_cast<size_t>(target.index)] : nullptr;
        if (group && group->isGroup()) {
            if (!group->children) {
                group->children.emplace();
            }
            slot = {&group->children->edit(), 0, group, target.depth + 1};
        } else {
            // No such group: the top level keeps the node rather than losing it.
            at = static_cast<qint64>(m_links.size());
        }
    }
    slot.index = clampIndexForList(at, slot.list->size());
    return slot;
}

LinkStore::Slot LinkStore::putLink(LinkItem link, const std::optional<QUuid>& toGroupId, qint64 at)
{
    const Slot slot = destination(toGroupId, at);
    const std::optional<QUuid> parent = slot.parent ? std::optional<QUuid>(slot.parent->id) : std::nullopt;
    slot.list->insert(slot.list->begin() + slot.index, std::move(link));
    indexSubtree((*slot.list)[static_cast<size_t>(slot.index)], parent, slot.index);
    return slot;
}

void LinkStore::placeLink(const LinkItem& link, const std::optional<QUuid>& toGroupId, qint64 at)
{
    announce(changeAt(LinkTreeChange::Kind::Inserted, putLink(link, toGroupId, at)));
}

void LinkStore::moveLinks(const std::set<qint64>& from, qint64 to)
{
    const qint64 count = static_cast<qint64>(m_links.size());
    to = clampIndexForList(to, m_links.size());
    // Ids, not references: the list changes under the moves.
    std::vector<QUuid> moved;
    std::optional<QUuid> anchor;
    for (qint64 i = 0; i < count; ++i) {
        const QUuid id = m_links.items()[static_cast<size_t>(i)].id;
        if (from.contains(i)) {
            moved.push_back(id);
        } else if (i < to) {
            anchor = id;
        }
    }
    // The new order is the rows before `to`, the moved rows, then the rest. The rows that
    // stay keep their order, so each moved row in turn goes right after the row it follows
    // in the new order (the last row before `to` for the first one): one move each.
    const auto rowOf = [this](const QUuid& id) {
        const std::vector<LinkItem>& current = m_links.items();
        const auto found = std::find_if(current.begin(), current.end(),
                                        [&id](const LinkItem& item) { return item.id == id; });
        return static_cast<qint64>(std::distance(current.begin(), found));
    };
    bool changed = false;
    for (const QUuid& id : moved) {
        const qint64 row = rowOf(id);
        const qint64 after = anchor ? rowOf(*anchor) + 1 : 0;
        anchor = id;
        if (row == after) {
            continue;
        }
        // Where the row lands once taken out of the list.
        const qint64 target = row < after ? after - 1 : after;
        std::vector<LinkItem>& list = m_links.edit();
        LinkItem item = std::move(list[static_cast<size_t>(row)]);
        list.erase(list.begin() + row);
        list.insert(list.begin() + target, std::move(item));
        indexMovedNode(id, std::nullopt, target);
        LinkTreeChange change;
        change.kind = LinkTreeChange::Kind::Moved;
        change.id = id;
        change.row = row;
        change.toRow = target;
        change.link = &list[static_cast<size_t>(target)];
        emitTreeChange(change);
        changed = true;
    }
    if (!changed) {
        return;
    }
    Q_EMIT linksChanged();
    saveLinks(true);
}

bool LinkStore::canIndent(const QUuid& id) const
{
    const ConstSlot slot = findSlot(id);
    if (!slot.list || slot.index == 0) {
        return false;
    }
    const LinkItem& previous = (*slot.list)[static_cast<size_t>(slot.index - 1)];
    return previous.isGroup() && canMove(id, previous.id);
}

bool LinkStore::canOutdent(const QUuid& id) const
{
    const ConstSlot slot = findSlot(id);
    if (!slot.list || !slot.parent) {
        return false;
    }
    // Offered only where the move itself is allowed: in a tree deeper than the limit, the
    // grandparent may still be too deep to take the node.
    const ConstSlot parentSlot = findSlot(slot.parent->id);
    const std::optional<QUuid> grandparent =
        parentSlot.parent ? std::optional<QUuid>(parentSlot.parent->id) : std::nullopt;
    return canMove(id, grandparent);
}

void LinkStore::indentLink(const QUuid& id)
{
    if (!canIndent(id)) {
        return;
    }
    const Slot slot = findSlot(id);
    const LinkItem& previous = (*slot.list)[static_cast<size_t>(slot.index - 1)];
    const qint64 end = previous.children ? static_cast<qint64>(previous.children->size()) : 0;
    moveLink(id, previous.id, end);
}

void LinkStore::outdentLink(const QUuid& id)
{
    if (!canOutdent(id)) {
        return;
    }
    const QUuid parentId = findSlot(id).parent->id;
    const Slot parentSlot = findSlot(parentId);
    const std::optional<QUuid> grandparent =
        parentSlot.parent ? std::optional<QUuid>(parentSlot.parent->id) : std::nullopt;
    moveLink(id, grandparent, parentSlot.index + 1);
}

} // namespace marbletray
