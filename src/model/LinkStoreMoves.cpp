#include "model/LinkStore.h"
#include "platform/Clock.h"
#include "platform/Log.h"

#include <algorithm>

namespace marbletray {
namespace {
const Log linkStoreMovesLog("LinkStore");

bool containsId(const std::vector<LinkItem>& items, const QUuid& id)
{
    return std::any_of(items.begin(), items.end(), [&](const LinkItem& child) {
        return child.id == id || (child.children && containsId(*child.children, id));
    });
}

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
    const LinkItem* parent = findNode(parentId);
    return parent && parent->children && containsId(*parent->children, childId);
}

LinkStore::MoveVerdict LinkStore::moveVerdict(const QUuid& id, const std::optional<QUuid>& toGroupId) const
{
    const Slot source = const_cast<LinkStore*>(this)->findSlot(id);
    if (!source.list) {
        return MoveVerdict::NoNode;
    }
    // Reordering within the list that holds the node, or moving out to the top level,
    // never makes the tree deeper.
    if (!toGroupId || (source.parent && source.parent->id == *toGroupId)) {
        return MoveVerdict::Allowed;
    }
    const Slot target = const_cast<LinkStore*>(this)->findSlot(*toGroupId);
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
    const Slot source = findSlot(id);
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
    LinkItem moved = std::move((*source.list)[static_cast<size_t>(source.index)]);
    source.list->erase(source.list->begin() + source.index);
    moved.modifiedAt = now();
    placeLink(moved, toGroupId, insertion);
    saveLinks(true);
}

void LinkStore::insertLinkAtDestination(const LinkItem& link, const std::optional<QUuid>& toGroupId,
                                        qint64 at)
{
    qint64 depth = 0;
    if (toGroupId) {
        const Slot target = findSlot(*toGroupId);
        if (target.list && (*target.list)[static_cast<size_t>(target.index)].isGroup()) {
            depth = target.depth + 1;
        }
    }
    if (fitsTreeDepth(link, depth)) {
        placeLink(link, toGroupId, at);
    }
}

void LinkStore::placeLink(const LinkItem& link, const std::optional<QUuid>& toGroupId, qint64 at)
{
    std::vector<LinkItem>* list = &m_links;
    if (toGroupId) {
        LinkItem* group = findNode(*toGroupId);
        if (group && group->isGroup()) {
            if (!group->children) {
                group->children.emplace();
            }
            list = &*group->children;
        } else {
            // No such group: the top level keeps the node rather than losing it.
            at = static_cast<qint64>(m_links.size());
        }
    }
    list->insert(list->begin() + clampIndexForList(at, list->size()), link);
    Q_EMIT linksChanged();
}

void LinkStore::moveLinks(const std::set<qint64>& from, qint64 to)
{
    const qint64 count = static_cast<qint64>(m_links.size());
    to = clampIndexForList(to, m_links.size());
    std::vector<LinkItem> before;
    std::vector<LinkItem> moved;
    std::vector<LinkItem> after;
    for (qint64 i = 0; i < count; ++i) {
        LinkItem& item = m_links[static_cast<size_t>(i)];
        if (from.contains(i)) {
            moved.push_back(item);
        } else if (i < to) {
            before.push_back(item);
        } else {
            after.push_back(item);
        }
    }
    std::vector<LinkItem> reordered;
    reordered.reserve(m_links.size());
    for (auto* part : {&before, &moved, &after}) {
        std::move(part->begin(), part->end(), std::back_inserter(reordered));
    }
    const bool unchanged = std::equal(reordered.begin(), reordered.end(), m_links.begin(), m_links.end(),
                                      [](const LinkItem& a, const LinkItem& b) { return a.id == b.id; });
    if (unchanged) {
        return;
    }
    m_links = std::move(reordered);
    Q_EMIT linksChanged();
    saveLinks(true);
}

bool LinkStore::canIndent(const QUuid& id) const
{
    const Slot slot = const_cast<LinkStore*>(this)->findSlot(id);
    if (!slot.list || slot.index == 0) {
        return false;
    }
    const LinkItem& previous = (*slot.list)[static_cast<size_t>(slot.index - 1)];
    return previous.isGroup() && canMove(id, previous.id);
}

bool LinkStore::canOutdent(const QUuid& id) const
{
    const Slot slot = const_cast<LinkStore*>(this)->findSlot(id);
    if (!slot.list || !slot.parent) {
        return false;
    }
    // Offered only where the move itself is allowed: in a tree deeper than the limit, the
    // grandparent may still be too deep to take the node.
    const Slot parentSlot = const_cast<LinkStore*>(this)->findSlot(slot.parent->id);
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
