#pragma once

#include "views/DropIndicator.h"
#include "views/DropPosition.h"
#include "views/HierarchicalLinkRow.h"
#include "views/TypeToFindNames.h"

#include <QElapsedTimer>
#include <QPoint>
#include <QTableView>
#include <QUuid>

#include <memory>
#include <optional>
#include <vector>

class QMenu;

namespace marbletray {

class DragEdgeScroller;
class DragRunner;
class ExistenceChecker;
class HierarchicalLinkRowDelegate;
class LinkDropDelegate;
class LinksEditorState;
class LinksTreeModel;
class LinkStore;

/// The links editor's tree: every link of the store, each group shown open (the model's rows
/// are flat, each indented by its level), without branch decorations. A click selects a
/// link, the context menu restructures the tree, a drag moves a link with one numbered
/// marker at its landing place, and a double click asks to rename the row's link. Drops are
/// taken only from a drag that started in this tree; the move follows the drop event, queued.
/// The selection follows the keys that move the current row, as in any list; the current
/// row shows a focus frame while the tree has the focus. A drag held near the top or bottom
/// edge scrolls the tree, the landing place following the row under the pointer.
/// Left and Right walk the tree (to a link's group, to a group's first member) and assistive
/// technologies are told each row's level and group (`LinksTreeAccessible`), from the model's
/// groups rather than from the kind of item view.
///
/// The rows are laid out as a table of one column whose rows all have the delegate's height:
/// a tree view lays every row out again after any removal, so a delete in a large tree would
/// cost as much as the tree; fixed rows are placed by their number alone.
class LinksTreeView final : public QTableView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LinksTreeView)

public:
    LinksTreeView(LinkStore& store, LinksEditorState& state, QWidget* parent = nullptr,
                  ExistenceChecker* checker = nullptr);
    ~LinksTreeView() override;

    LinksTreeModel& linksModel() const { return *m_model; }
    LinksEditorState& state() const { return m_state; }
    /// Replaces the runner of drags (tests script the drag events with it).
    void setDragRunner(std::unique_ptr<DragRunner> runner);

    /// The rules of the row of `id`, read from the current tree; none when it is not shown.
    std::optional<HierarchicalLinkRow> row(const QUuid& id) const;
    /// The context menu of the row of `id` as it would open now; null when there is no row.
    std::unique_ptr<QMenu> contextMenu(const QUuid& id);
    /// Where the marker of the current landing place is drawn (empty when none).
    QRect dropMarkerRect() const;
    /// The marker of the current landing place; none while no row shows one.
    std::optional<DropIndicator> dropMarker() const;

Q_SIGNALS:
    /// A row was double-clicked (and selected): the user asks to rename its link.
    void renameRequested(const QUuid& id);

protected:
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyboardSearch(const QString& search) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    /// Gives every row the delegate's height for the view's font.
    void updateRowHeight();
    void handleUpdated();
    void handleSelectionChanged();
    void startLinkDrag(const QUuid& id);
    std::optional<LinkDropDelegate> dropDelegate(const QUuid& id) const;
    void leaveDropRow();
    /// The landing place for a drag at `pos`; whether a drop is allowed there.
    bool dragOver(const QPoint& pos);
    /// Selects the current row's link when a key moved the current row away from `before`.
    void selectMovedCurrent(const QModelIndex& before);

    LinkStore& m_store;
    LinksEditorState& m_state;
    LinksTreeModel* m_model;
    HierarchicalLinkRowDelegate* m_delegate;
    std::unique_ptr<DragRunner> m_dragRunner;
    DragEdgeScroller* m_edgeScroller;
    int m_maxLevel = HierarchicalLinkRow::defaultMaxLevel;
    /// The row a left press started on, and where.
    std::optional<QUuid> m_pressedId;
    QPoint m_pressPos;
    /// The row under the pointer of the running drag.
    std::optional<QUuid> m_dropRowId;
    /// Between the model's announcement of a removal and its end.
    bool m_removingRows = false;
    /// The names of the model's rows [first, last], in order.
    std::vector<QString> namesOf(int first, int last) const;
    /// Whether the names are to be read again once the model has taken in the edit under
    /// way: so they are from a change of rows [first, last] that are too many to read now.
    bool namesGoStale(int first, int last);

    /// What was typed to find a row, and when the last key of it came.
    QString m_typed;
    QElapsedTimer m_typedAt;
    /// The rows' names for type-to-find, read on a worker as the view is made and kept current
    /// as the rows change: a key reads no name from the rows.
    TypeToFindNames m_names;
    /// Rows changed past what `m_names` takes in one by one (see `namesGoStale`).
    bool m_namesStale = false;
    /// How many rows a change reads on the main thread at most: beyond, the names are read
    /// on a worker (a few hundred microseconds of the main thread's time).
    static constexpr int manyRowsForNames = 2048;
};

} // namespace marbletray
