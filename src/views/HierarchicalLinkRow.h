#pragma once

#include "views/DropPosition.h"
#include "views/LinksTreeModel.h"

#include <QColor>
#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

namespace marbletray {

class LinksEditorState;
class LinkStore;

/// The rules of one row of the links tree: indentation, selection, siblings, which moves
/// it offers, which drops it accepts and the colour of its drop marker. Built per row from
/// the tree model's index (no rule walks the tree); every depth question is asked of the
/// store's one move predicate, so nothing is offered that the store would refuse. Writes
/// go to the editor state only; store edits are the actions below.
class HierarchicalLinkRow final
{
public:
    using DropPosition = marbletray::DropPosition;

    /// The nesting limit the links editor builds its rows with.
    static constexpr int defaultMaxLevel = 4;
    /// Points of indentation per level.
    static constexpr int indentStep = 16;

    /// One target of the "move to" menu.
    struct MoveTarget
    {
        QUuid groupId;
        /// Plain text: two spaces per depth level, then the group's name made safe for a
        /// menu (`&` doubled, tabs removed).
        QString label;
        qint64 index = 0; ///< the end of the group's members
    };

    HierarchicalLinkRow(const LinksTreeModel& model, LinksEditorState& state,
                        const LinksTreeModel::Node& node, int maxLevel = defaultMaxLevel);

    const LinkItem& link() const { return *m_node.link; }
    const LinksTreeModel::Node& node() const { return m_node; }
    int level() const { return m_node.depth; }
    int maxLevel() const { return m_maxLevel; }

    /// The marker this row shows: the shared position while a drag from the tree runs,
    /// this row is the landing place and it is not the dragged row; else none.
    DropPosition dropPosition() const;
    /// The marker's colour: `accent` for none and at the top level, the parent group's
    /// colour before or after a child row, the row's own colour inside.
    QColor dropSectionColor(const QColor& accent) const;
    int indentationPadding() const { return level() * indentStep; }
    bool isSelected() const;
    int indexInSiblings() const { return m_node.row; }
    int siblingCount() const;
    bool canMoveUp() const;
    bool canMoveDown() const;
    bool canIndent() const;
    bool canOutdent() const;
    /// Whether the link `draggedId` may land at `position` of this row.
    bool canAcceptDrop(const QUuid& draggedId, DropPosition position) const;
    /// Whether `childId` lies inside the subtree of `parentId` (false when either is unknown).
    bool isDescendantOf(const QUuid& parentId, const QUuid& childId) const;

    /// Selects the row's link and loads its name and path into the editor's fields.
    void selectThisLink() const;

    /// Targets of the "move to" menu, in tree order: the groups the store would accept,
    /// without the row's own link.
    std::vector<MoveTarget> moveTargets() const;
    /// Whether the "move to" menu starts with the top-level entry (the link is nested).
    bool offersMoveToRoot() const { return m_node.parent != nullptr; }

    // Actions of the context menu; each selects the link first.
    void moveUp() const;
    void moveDown() const;
    void outdent() const;
    void indent() const;
    void moveToRoot() const;
    void moveTo(const MoveTarget& target) const;
    void requestDelete() const;

    /// `name` made safe as a menu title: `&` doubled, tabs removed, on one line with control
    /// and direction characters shown (`PlainText::oneLine`).
    static QString menuSafe(const QString& name);

    /// The key of the delete command's title for `link`'s kind: a group and a note are not
    /// links ("Delete Group", "Delete Note", "Delete Link").
    static QString deleteTitleKey(const LinkItem& link);
    /// The key of the delete question's title for `link`'s kind.
    static QString deleteQuestionKey(const LinkItem& link);

private:
    std::optional<QUuid> parentId() const;

    const LinksTreeModel& m_model;
    LinkStore& m_store;
    LinksEditorState& m_state;
    const LinksTreeModel::Node& m_node;
    int m_maxLevel;
};

} // namespace marbletray
