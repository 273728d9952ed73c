/*
 * Works out what one tree row may do from its node, the shared editor state and the store, and
 * turns menu commands into store edits. The queries read the node's parent, children and position,
 * and ask the store's canMove where a link would change parent. The moving actions run in a fixed
 * order: copy what the move needs, select the link, then call the store. The row holds references
 * to the model and the node, so it must not be kept across a rebuild of the tree.
 */
#include "views/HierarchicalLinkRow.h"

#include "model/LinkStore.h"
#include "platform/look/PlainText.h"
#include "views/LinksEditorState.h"

namespace marbletray {

HierarchicalLinkRow::HierarchicalLinkRow(const LinksTreeModel& model, LinksEditorState& state,
                                         const LinksTreeModel::Node& node, int maxLevel)
    : m_model(model)
    , m_store(model.store())
    , m_state(state)
    , m_node(node)
    , m_maxLevel(maxLevel)
{}

std::optional<QUuid> HierarchicalLinkRow::parentId() const
{
    return m_node.parent ? std::optional<QUuid>(m_node.parent->link->id) : std::nullopt;
}

HierarchicalLinkRow::DropPosition HierarchicalLinkRow::dropPosition() const
{
    // The drop target is shared by all rows, so a row shows a marker only when the target's id is
    // its own. The dragged row is left out because a link cannot land relative to itself.
    const std::optional<QUuid> dragged = m_state.draggedLinkId();
    if (!dragged || *dragged == link().id || m_state.dropTargetId() != link().id) {
        return DropPosition::None;
    }
    return m_state.dropTargetPosition();
}

QColor HierarchicalLinkRow::dropSectionColor(const QColor& accent) const
{
    switch (dropPosition()) {
    case DropPosition::None:
        return accent;
    case DropPosition::Inside:
        return link().displayColor();
    case DropPosition::Before:
    case DropPosition::After:
        // A link dropped before or after this row joins its siblings, so the marker takes the
        // colour of the group that would hold it.
        return m_node.parent ? m_node.parent->link->displayColor() : accent;
    }
    return accent;
}

bool HierarchicalLinkRow::isSelected() const
{
    // Compared by id alone, so the row still counts as selected when the state's copy has an older
    // name or path.
    const std::optional<LinkItem>& selected = m_state.selectedLink();
    return selected && selected->id == link().id;
}

int HierarchicalLinkRow::siblingCount() const
{
    return static_cast<int>(m_node.parent ? m_node.parent->children.size() : m_model.topLevel().size());
}

bool HierarchicalLinkRow::canMoveUp() const
{
    return indexInSiblings() > 0;
}

bool HierarchicalLinkRow::canMoveDown() const
{
    return indexInSiblings() < siblingCount() - 1;
}

bool HierarchicalLinkRow::canIndent() const
{
    // The first sibling has nothing above it to move into; this check also keeps the index below
    // from becoming -1.
    if (indexInSiblings() == 0) {
        return false;
    }
    const std::vector<LinksTreeModel::Node*>& siblings =
        m_node.parent ? m_node.parent->children : m_model.topLevel();
    const LinksTreeModel::Node* above = siblings[static_cast<size_t>(indexInSiblings() - 1)];
    return above->link->isGroup() && m_store.canMove(link().id, above->link->id);
}

bool HierarchicalLinkRow::canOutdent() const
{
    if (!m_node.parent) {
        return false;
    }
    // Outdenting puts the link beside its parent, so the new parent is the grandparent. For a
    // child of a top-level group there is none, and the store is asked about the top level.
    const LinksTreeModel::Node* grandparent = m_node.parent->parent;
    return m_store.canMove(link().id,
                           grandparent ? std::optional<QUuid>(grandparent->link->id) : std::nullopt);
}

bool HierarchicalLinkRow::isDescendantOf(const QUuid& parentId, const QUuid& childId) const
{
    const LinksTreeModel::Node* child = m_model.node(childId);
    if (!child || !m_model.node(parentId)) {
        return false;
    }
    // The walk starts at the child's parent, so a link does not count as its own descendant.
    for (const LinksTreeModel::Node* up = child->parent; up; up = up->parent) {
        if (up->link->id == parentId) {
            return true;
        }
    }
    return false;
}

bool HierarchicalLinkRow::canAcceptDrop(const QUuid& draggedId, DropPosition position) const
{
    // A group dropped into its own subtree would become its own ancestor, so this is ruled out
    // before the position is looked at.
    if (draggedId == link().id || isDescendantOf(draggedId, link().id)) {
        return false;
    }
    switch (position) {
    case DropPosition::Inside:
        // With a limit of 4, a group at level 2 takes members (2 < 3), while one at level 3
        // refuses them, since they would land at level 4.
        return link().isGroup() && level() < m_maxLevel - 1 && m_store.canMove(draggedId, link().id);
    case DropPosition::Before:
    case DropPosition::After:
        return m_store.canMove(draggedId, parentId());
    case DropPosition::None:
        return true;
    }
    return false;
}

void HierarchicalLinkRow::selectThisLink() const
{
    // A copy: selecting flushes an open editor, whose save rebuilds the model under this row.
    const LinkItem selected = link();
    // The selection changes before the fields are filled, so the flush is over by the time the new
    // name and path are loaded.
    m_state.setSelectedLink(selected);
    m_state.setEditingName(selected.name);
    m_state.setEditingURL(selected.path);
    m_state.setIsEditingURL(false);
}

QString HierarchicalLinkRow::deleteTitleKey(const LinkItem& link)
{
    if (link.isGroup())
        return QStringLiteral("edit.deleteGroup");
    if (link.type == LinkType::Note)
        return QStringLiteral("edit.deleteNote");
    return QStringLiteral("edit.deleteLink");
}

QString HierarchicalLinkRow::deleteQuestionKey(const LinkItem& link)
{
    if (link.isGroup())
        return QStringLiteral("delete.confirmTitleGroup");
    if (link.type == LinkType::Note)
        return QStringLiteral("delete.confirmTitleNote");
    return QStringLiteral("delete.confirmTitle");
}

QString HierarchicalLinkRow::menuSafe(const QString& name)
{
    QString safe = name;
    // Qt menus show the text after a tab as a shortcut. Tabs go before oneLine runs, because it
    // would show them as control characters instead of dropping them.
    safe.remove(QLatin1Char('\t'));
    safe = PlainText::oneLine(safe);
    // A single ampersand marks a mnemonic in a Qt menu: "R&D" becomes "R&&D" and is shown as
    // "R&D".
    safe.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return safe;
}

std::vector<HierarchicalLinkRow::MoveTarget> HierarchicalLinkRow::moveTargets() const
{
    std::vector<MoveTarget> targets;
    for (const LinksTreeModel::Node* group : m_model.groupsInOrder()) {
        if (group->link->id == link().id || !m_store.canMove(link().id, group->link->id)) {
            continue;
        }
        // The index equals the group's member count, so the link is appended. A group at depth 2
        // gets four leading spaces.
        targets.push_back(MoveTarget{
            group->link->id, QString(2 * group->depth, QLatin1Char(' ')) + menuSafe(group->link->name),
            static_cast<qint64>(group->children.size())});
    }
    return targets;
}

void HierarchicalLinkRow::moveUp() const
{
    // Copies: the store's change rebuilds the model this row reads from.
    const QUuid id = link().id;
    const std::optional<QUuid> parent = parentId();
    const qint64 index = indexInSiblings();
    selectThisLink();
    // Expects canMoveUp to hold. Taking the link out does not shift the places before it, so one
    // less is enough: index 2 becomes 1.
    m_store.moveLink(id, parent, index - 1);
}

void HierarchicalLinkRow::moveDown() const
{
    const QUuid id = link().id;
    const std::optional<QUuid> parent = parentId();
    // In A, B, C, moving B passes 1 + 2 = 3, the place behind C; with B taken out of its old place
    // the order is A, C, B.
    const qint64 index = indexInSiblings();
    selectThisLink();
    // The store counts the index before removing the link: + 2 lands one place lower.
    m_store.moveLink(id, parent, index + 2);
}

void HierarchicalLinkRow::outdent() const
{
    const QUuid id = link().id;
    selectThisLink();
    // The id is enough here, as the store finds the new parent and place itself.
    m_store.outdentLink(id);
}

void HierarchicalLinkRow::indent() const
{
    const QUuid id = link().id;
    selectThisLink();
    m_store.indentLink(id);
}

void HierarchicalLinkRow::moveToRoot() const
{
    const QUuid id = link().id;
    selectThisLink();
    // The size is read after selecting, so it counts the list as the flush left it.
    m_store.moveLink(id, std::nullopt, static_cast<qint64>(m_store.links().size()));
}

void HierarchicalLinkRow::moveTo(const MoveTarget& target) const
{
    const QUuid id = link().id;
    // Copied before selecting, so the move does not depend on the caller's target staying alive
    // through the flush.
    const MoveTarget chosen = target;
    selectThisLink();
    m_store.moveLink(id, chosen.groupId, chosen.index);
}

// Deletes nothing itself. The link is stored before the confirmation flag is raised, so code
// reacting to the flag finds it in place.
void HierarchicalLinkRow::requestDelete() const
{
    selectThisLink();
    m_state.setLinkToDelete(link());
    m_state.setShowingDeleteConfirmation(true);
}

} // namespace marbletray
