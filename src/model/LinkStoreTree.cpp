/*
 * Finds nodes of the link tree by id and carries out additions, removals and updates on it. A
 * look-up turns the id into a path of row numbers and walks it down to a slot: the list that holds
 * the node, its row, its parent group and its depth. An edit then checks the depth limit where the
 * tree could grow, changes the list, brings the id index in line, announces the change and saves.
 * That order matters, because listeners receive pointers into the tree and must find list and
 * index already agreeing. Slots hold raw pointers too, so one must be looked up again once the
 * lists it points into may have moved.
 */
#include "model/LinkStore.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/Strings.h"
#include "platform/desktop/FileChooser.h"
#include "platform/files/Bookmarks.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace marbletray {
namespace {
const Log linkStoreTreeLog("LinkStore");

// Parents come before their subgroups, in display order. `depth` is the level of `items`, and
// links that are not groups are skipped.
void collectGroups(const std::vector<LinkItem>& items, qint64 depth, std::vector<GroupEntry>& out)
{
    for (const LinkItem& node : items) {
        if (!node.isGroup()) {
            continue;
        }
        out.push_back({node, depth});
        if (node.children) {
            collectGroups(*node.children, depth + 1, out);
        }
    }
}

} // namespace

// `count` itself is a valid result and means appending: in a list of 4, index 9 gives 4 and -3
// gives 0.
qint64 LinkStore::clampIndexForList(qint64 index, size_t count)
{
    return std::clamp<qint64>(index, 0, static_cast<qint64>(count));
}

// An unknown id gives a slot whose `list` is null, which callers must test before using the row.
LinkStore::Slot LinkStore::findSlot(const QUuid& id)
{
    const std::vector<size_t> path = pathTo(id);
    if (path.empty()) {
        return {};
    }
    // Only the lists on the way down are made the store's own (copied when shared).
    Slot slot{&m_links.edit(), 0, nullptr, 0};
    // The last path entry is the node's own row, so the walk stops before it: path {2, 0, 1}
    // enters row 2, then its member 0, and ends with index 1 at depth 2.
    for (size_t level = 0; level + 1 < path.size(); ++level) {
        LinkItem& group = (*slot.list)[path[level]];
        slot.parent = &group;
        slot.list = &group.children->edit();
    }
    slot.index = static_cast<qint64>(path.back());
    slot.depth = static_cast<qint64>(path.size()) - 1;
    return slot;
}

// Same walk through `items()`, so a look-up never copies a shared list.
LinkStore::ConstSlot LinkStore::findSlot(const QUuid& id) const
{
    const std::vector<size_t> path = pathTo(id);
    if (path.empty()) {
        return {};
    }
    ConstSlot slot{&m_links.items(), 0, nullptr, 0};
    for (size_t level = 0; level + 1 < path.size(); ++level) {
        const LinkItem& group = (*slot.list)[path[level]];
        slot.parent = &group;
        slot.list = &group.children->items();
    }
    slot.index = static_cast<qint64>(path.back());
    slot.depth = static_cast<qint64>(path.size()) - 1;
    return slot;
}

LinkItem* LinkStore::findNode(const QUuid& id)
{
    const Slot slot = findSlot(id);
    return slot.list ? &(*slot.list)[static_cast<size_t>(slot.index)] : nullptr;
}

const LinkItem* LinkStore::findNode(const QUuid& id) const
{
    const ConstSlot slot = findSlot(id);
    return slot.list ? &(*slot.list)[static_cast<size_t>(slot.index)] : nullptr;
}

const LinkItem* LinkStore::link(const QUuid& id) const
{
    return findNode(id);
}

// Call this once the node is in its final place: the change points at the node and its parent
// inside the tree, and holds good only until those lists are edited again.
LinkTreeChange LinkStore::changeAt(LinkTreeChange::Kind kind, const Slot& slot)
{
    LinkTreeChange change;
    change.kind = kind;
    const LinkItem& node = (*slot.list)[static_cast<size_t>(slot.index)];
    change.id = node.id;
    change.link = &node;
    change.row = slot.index;
    if (slot.parent) {
        change.parent = slot.parent->id;
        change.parentLink = slot.parent;
    }
    return change;
}

void LinkStore::announce(const LinkTreeChange& change)
{
    emitTreeChange(change);
    Q_EMIT linksChanged();
}

// Hands out copies of the node and its parent, so the result outlives later edits; an unknown id
// gives an empty location.
LinkLocation LinkStore::findLinkLocation(const QUuid& id) const
{
    const ConstSlot slot = findSlot(id);
    if (!slot.list) {
        return {};
    }
    LinkLocation location;
    location.link = (*slot.list)[static_cast<size_t>(slot.index)];
    if (slot.parent) {
        location.parent = *slot.parent;
    }
    location.index = slot.index;
    location.depth = slot.depth;
    return location;
}

// Top-level nodes are at depth 0; -1 means the id is not in the tree.
qint64 LinkStore::getDepth(const QUuid& id) const
{
    const ConstSlot slot = findSlot(id);
    return slot.list ? slot.depth : -1;
}

// A null `items` means the store's own tree; `depth` is the number given to the first level.
std::vector<GroupEntry> LinkStore::allGroups(const std::vector<LinkItem>* items, qint64 depth) const
{
    std::vector<GroupEntry> out;
    collectGroups(items ? *items : m_links.items(), depth, out);
    return out;
}

// `depth` is where the link itself would sit, and its height is added for what hangs below: height
// 1 at depth 1 reaches 2. Depths start at 0, hence the extra level in the message.
bool LinkStore::fitsTreeDepth(const LinkItem& link, qint64 depth)
{
    if (depth + link.subtreeHeight() <= LinkItem::maxTreeDepth) {
        return true;
    }
    linkStoreTreeLog.info("Ajout refusé: l'arborescence dépasserait %d niveaux", LinkItem::maxTreeDepth + 1);
    return false;
}

void LinkStore::addLink(const LinkItem& link)
{
    if (!fitsTreeDepth(link, 0)) {
        return;
    }
    announce(changeAt(LinkTreeChange::Kind::Inserted, putLink(link, std::nullopt, qint64(m_links.size()))));
    saveLinks(true);
}

// The index needs no check here: putLink clamps it to the list.
void LinkStore::insertLink(const LinkItem& link, qint64 index)
{
    if (!fitsTreeDepth(link, 0)) {
        return;
    }
    announce(changeAt(LinkTreeChange::Kind::Inserted, putLink(link, std::nullopt, index)));
    saveLinks(true);
}

void LinkStore::removeLink(const LinkItem& link)
{
    // The store's own node decides what is deleted: a caller's copy may be out of date.
    // `link` may also be a reference into this tree, which the first erase shifts: the
    // loop keeps its own copy of the id.
    const QUuid id = link.id;
    const QDateTime date = now();
    bool removed = false;
    // Looked up afresh each round, since an erase makes the old slot stale; it ends when no node
    // carries the id, so duplicates go as well.
    for (Slot slot = findSlot(id); slot.list; slot = findSlot(id)) {
        auto position = slot.list->begin() + slot.index;
        // Tombstones and index entries are taken from the node and its members, so both steps must
        // come before the erase.
        recordTombstones(*position, date);
        LinkTreeChange change;
        change.kind = LinkTreeChange::Kind::Removed;
        change.id = id;
        change.row = slot.index;
        if (slot.parent) {
            change.parent = slot.parent->id;
            change.parentLink = slot.parent;
        }
        forgetSubtree(*position);
        slot.list->erase(position);
        emitTreeChange(change);
        removed = true;
    }
    if (!removed) {
        return;
    }
    // Sent once after the loop, whereas each removed row had its own tree change.
    Q_EMIT linksChanged();
    saveLinks(true);
}

// Without `touchModifiedAt`, the caller's own date is stored and a different date alone counts as
// an edit.
void LinkStore::updateLink(const LinkItem& link, bool touchModifiedAt, Children children)
{
    const Slot slot = findSlot(link.id);
    if (!slot.list) {
        return;
    }
    LinkItem* node = &(*slot.list)[static_cast<size_t>(slot.index)];
    LinkItem updated = link;
    // Keeping the members leaves the height as it was, so only a replacement has to pass the depth
    // check.
    if (children == Children::Keep) {
        updated.children = node->children;
    } else if (!fitsTreeDepth(updated, slot.depth)) {
        return;
    }
    // The icon is the store's in-memory cache, not a field the caller edits: a copy made
    // before it arrived must neither count as a change nor drop it.
    updated.faviconData = node->faviconData;
    if (touchModifiedAt) {
        // The stamp is ours to set; compare without it so an unchanged copy is no edit.
        updated.modifiedAt = node->modifiedAt;
    }
    if (updated == *node) {
        return;
    }
    if (touchModifiedAt) {
        updated.modifiedAt = now();
    }
    // Must be worked out before the assignment below, which overwrites the old members.
    const bool membersReplaced = children == Children::Replace && !(updated.children == node->children);
    // The members a look-up finds are a group's: they change with the members, and when the
    // record becomes a group or stops being one.
    const bool lookedUpMembersChange = membersReplaced || node->isGroup() != updated.isGroup();
    // The old members leave the index while the node still holds them; the new ones enter it after
    // the assignment.
    if (lookedUpMembersChange) {
        forgetMembers(*node);
    }
    *node = std::move(updated);
    if (lookedUpMembersChange) {
        indexMembers(*node);
    }
    LinkTreeChange change = changeAt(LinkTreeChange::Kind::Changed, slot);
    if (membersReplaced) {
        change.kind = LinkTreeChange::Kind::Replaced;
    }
    announce(change);
    saveLinks(true);
}

// Unlike putLink, which falls back to the top level, this refuses a missing target, a target that
// is not a group, or a link that would go too deep, and returns false with nothing changed.
bool LinkStore::addLinkToGroup(const LinkItem& link, const QUuid& groupId)
{
    const Slot slot = findSlot(groupId);
    if (!slot.list) {
        return false;
    }
    LinkItem* group = &(*slot.list)[static_cast<size_t>(slot.index)];
    if (!group->isGroup() || !fitsTreeDepth(link, slot.depth + 1)) {
        return false;
    }
    if (!group->children) {
        group->children.emplace();
    }
    group->children->push_back(link);
    // Built after the append, so the list pointer and the row are current: in a group that had 3
    // members the new row is 3.
    const Slot placed{&group->children->edit(), qint64(group->children->size()) - 1, group, slot.depth + 1};
    indexSubtree(link, groupId, placed.index);
    announce(changeAt(LinkTreeChange::Kind::Inserted, placed));
    saveLinks(true);
    return true;
}

// Returns nothing when there is no chooser or no choice was made. The returned copy keeps the
// caller's `modifiedAt`; the new stamp goes only to the stored node.
std::optional<LinkItem> LinkStore::relocateLink(const LinkItem& link)
{
    if (!m_fileChooser) {
        linkStoreTreeLog.error("Relocalisation impossible: aucun sélecteur de fichiers");
        return std::nullopt;
    }
    const std::optional<QString> chosen = m_fileChooser->chooseRelocation(
        link.type == LinkType::Folder, link.path, Strings::text(QStringLiteral("edit.brokenLink")));
    if (!chosen || chosen->isEmpty()) {
        return std::nullopt;
    }
    const QString path = QDir::cleanPath(QFileInfo(*chosen).absoluteFilePath());
    Bookmarks::startAccess(path);
    LinkItem relocated = link;
    // A path that maps to a network address becomes a URL link, which carries no bookmark.
    if (const std::optional<QUrl> address = LinkItem::networkURL(path)) {
        relocated.path = address->toString(QUrl::FullyEncoded);
        relocated.type = LinkType::Url;
        relocated.bookmarkData.reset();
    } else {
        relocated.path = path;
        const Bookmarks::Created bookmark = Bookmarks::create(path);
        // A failed bookmark clears the old one, which belonged to the previous path; the
        // relocation still goes ahead.
        relocated.bookmarkData = bookmark.ok() ? std::optional<QByteArray>(bookmark.data) : std::nullopt;
    }
    relocated.name = QFileInfo(path).fileName();
    Bookmarks::stopAccess(path);
    updateLink(relocated, true);
    return relocated;
}

} // namespace marbletray
