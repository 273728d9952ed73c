#include "views/LinksTreeView.h"

#include "model/LinkStore.h"
#include "platform/Dispatch.h"
#include "platform/Strings.h"
#include "platform/look/Palette.h"
#include "platform/look/Symbols.h"
#include "views/DragEdgeScroller.h"
#include "views/DragRunner.h"
#include "views/DropIndicator.h"
#include "views/HierarchicalLinkRowDelegate.h"
#include "views/LinkDropDelegate.h"
#include "views/LinksEditorState.h"
#include "views/LinksTreeAccessible.h"
#include "views/LinksTreeModel.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include <algorithm>

namespace marbletray {
namespace {
QIcon menuIcon(const QString& symbol, const QColor& color)
{
    return QIcon(QPixmap::fromImage(Symbols::image(symbol, 16, color, 2.0)));
}
} // namespace

LinksTreeView::LinksTreeView(LinkStore& store, LinksEditorState& state, QWidget* parent,
                             ExistenceChecker* checker)
    : QTableView(parent)
    , m_store(store)
    , m_state(state)
    , m_model(new LinksTreeModel(store, checker, this))
    , m_delegate(new HierarchicalLinkRowDelegate(state, HierarchicalLinkRow::defaultMaxLevel, this))
    , m_dragRunner(std::make_unique<DragRunner>())
    , m_edgeScroller(new DragEdgeScroller(this))
{
    LinksTreeAccessible::installFactory();
    setObjectName(QStringLiteral("linksTreeView"));
    setModel(m_model);
    setItemDelegate(m_delegate);
    // One column as wide as the view, rows of one height, no headers, grid or corner button.
    horizontalHeader()->hide();
    horizontalHeader()->setStretchLastSection(true);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    updateRowHeight();
    setShowGrid(false);
    setCornerButtonEnabled(false);
    setWordWrap(false);
    // A table's own habits undone, as a tree view has them: Tab moves the focus on, and
    // typing goes to the search for a row, not to an editor.
    setTabKeyNavigation(false);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    // Selection lives in the editor state and is painted by the rows.
    setSelectionMode(QAbstractItemView::NoSelection);
    setDragDropMode(QAbstractItemView::NoDragDrop);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_Hover);
    setFrameShape(QFrame::NoFrame);

    connect(m_model, &LinksTreeModel::updated, this, &LinksTreeView::handleUpdated);
    // Connected after the view's own handling of removals: the rows are gone by now.
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, [this] {
        m_removingRows = false;
        viewport()->update();
    });
    connect(&m_state, &LinksEditorState::dragStateChanged, viewport(), qOverload<>(&QWidget::update));
    connect(&m_state, &LinksEditorState::selectedLinkChanged, this, &LinksTreeView::handleSelectionChanged);
    // The names type-to-find reads: read on a worker from the tree the model was just made of
    // (its rows are its nodes in pre-order), then following the rows' changes, each at the
    // cost of what it changed (the model moves rows by rotating them, signalled as changed
    // data). A change of many rows (a whole tree replaced, a large group moved) is read on a
    // worker again once the model has taken in the whole edit (`handleUpdated`).
    m_names.build(m_store.links(), this, Dispatch::backgroundPool());
    connect(m_model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) {
                if (!namesGoStale(first, last)) {
                    m_names.insertRows(first, namesOf(first, last));
                }
            });
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex&, int first, int last) {
        if (!m_namesStale) {
            m_names.removeRows(first, last - first + 1);
        }
    });
    connect(m_model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                if (!namesGoStale(topLeft.row(), bottomRight.row())) {
                    m_names.changeRows(topLeft.row(), namesOf(topLeft.row(), bottomRight.row()));
                }
            });
    // Never sent by the model; were they, every name is read again.
    const auto readAllNames = [this] { m_namesStale = true; };
    connect(m_model, &QAbstractItemModel::rowsMoved, this, readAllNames);
    connect(m_model, &QAbstractItemModel::modelReset, this, readAllNames);
    connect(m_model, &QAbstractItemModel::layoutChanged, this, readAllNames);
    // The rows under a still pointer changed: its landing place is the row now there.
    connect(m_edgeScroller, &DragEdgeScroller::scrolled, this, [this](const QPoint& pos) { dragOver(pos); });
}

LinksTreeView::~LinksTreeView() = default;

void LinksTreeView::updateRowHeight()
{
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const int height = m_delegate->sizeHint(option, QModelIndex()).height();
    // The minimum first: a header may refuse sections smaller than its minimum.
    verticalHeader()->setMinimumSectionSize(height);
    verticalHeader()->setDefaultSectionSize(height);
}

void LinksTreeView::changeEvent(QEvent* event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        updateRowHeight();
    }
}

void LinksTreeView::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end)
{
    m_removingRows = true;
    QTableView::rowsAboutToBeRemoved(parent, start, end);
}

void LinksTreeView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    // While rows are being removed the current row moves to a neighbour; drawing or scrolling
    // to it would read the rows as they were just before they go. The selection that follows
    // the removal scrolls and draws once the rows are gone.
    if (m_removingRows) {
        return;
    }
    // Not QTableView's own: besides what every item view does it only tells assistive
    // technologies of the new row by its cell in Qt's table, which our rows are not.
    QAbstractItemView::currentChanged(current, previous);
    if (const LinksTreeModel::Node* node = m_model->node(current); node && hasFocus()) {
        LinksTreeAccessible::announceFocus(*this, node->link->id);
    }
}

QModelIndex LinksTreeView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    // Every group is drawn open and none collapses, so Left goes to the row's group and Right
    // to a group's first member, as in a tree whose groups are all expanded. Read from the
    // model's groups: the rows themselves are flat.
    const QModelIndex current = currentIndex();
    if ((cursorAction == MoveLeft || cursorAction == MoveRight) && m_model->node(current)) {
        const bool inwards = (cursorAction == MoveRight) != isRightToLeft();
        const QModelIndex next = inwards ? m_model->firstMemberIndex(current) : m_model->groupIndex(current);
        return next.isValid() ? next : current;
    }
    // The other keys as in a tree: Home and End go to the first and the last row (a table
    // goes to the row's first and last cell, which is the row itself here), a page is the
    // view's height from the current row's top, and the next and previous row are those
    // below and above, without wrapping round.
    switch (cursorAction) {
    case MoveHome:
    case MoveEnd:
        return QTableView::moveCursor(cursorAction, modifiers | Qt::ControlModifier);
    case MovePageUp:
    case MovePageDown: {
        if (!current.isValid()) {
            return QTableView::moveCursor(cursorAction, modifiers);
        }
        const bool up = cursorAction == MovePageUp;
        const int top = visualRect(current).top();
        const int row = rowAt(up ? top - viewport()->height() : top + viewport()->height());
        if (row >= 0) {
            return m_model->index(row, 0);
        }
        return m_model->index(up ? 0 : m_model->rowCount() - 1, 0);
    }
    case MoveNext:
        return QTableView::moveCursor(MoveDown, modifiers);
    case MovePrevious:
        return QTableView::moveCursor(MoveUp, modifiers);
    default:
        return QTableView::moveCursor(cursorAction, modifiers);
    }
}

void LinksTreeView::keyPressEvent(QKeyEvent* event)
{
    const QModelIndex before = currentIndex();
    QTableView::keyPressEvent(event);
    selectMovedCurrent(before);
}

bool LinksTreeView::namesGoStale(int first, int last)
{
    if (!m_namesStale && last - first + 1 > manyRowsForNames) {
        m_namesStale = true;
    }
    return m_namesStale;
}

std::vector<QString> LinksTreeView::namesOf(int first, int last) const
{
    std::vector<QString> names;
    names.reserve(static_cast<size_t>(std::max(0, last - first + 1)));
    for (int row = first; row <= last; ++row) {
        const LinksTreeModel::Node* node = m_model->node(m_model->index(row, 0));
        names.push_back(node ? node->link->name : QString());
    }
    return names;
}

void LinksTreeView::keyboardSearch(const QString& search)
{
    // Not Qt's own search, which asks every row for its text through the model (a variant
    // each): the names are kept folded and sorted as the rows change (`m_names`), so that a
    // key is a binary search at 50,000 links, however long the letters the names share. As
    // in Qt's, the keys typed in quick succession make one search, a new one starts after the
    // current row and a longer one at it, the first row round the end whose name begins with
    // what was typed, case aside, and a key typed again and again ("aaa") goes from one row
    // starting with it to the next.
    if (search.isEmpty()) {
        m_typed.clear();
        return;
    }
    const QModelIndex before = currentIndex();
    const bool fresh = !m_typedAt.isValid() || m_typedAt.elapsed() > QApplication::keyboardInputInterval();
    m_typedAt.start();
    if (fresh) {
        m_typed.clear();
    }
    m_typed += search;
    const bool sameKey = m_typed.size() > 1 && m_typed.count(m_typed.back()) == m_typed.size();
    const QString wanted = sameKey ? QString(m_typed.back()) : m_typed;
    if (m_model->rowCount() == 0) {
        return;
    }
    if (m_namesStale || m_names.index().rowCount() != m_model->rowCount()) {
        // Not so between the model's edits: but a search never reads stale rows.
        m_namesStale = false;
        m_names.reset(namesOf(0, m_model->rowCount() - 1));
    }
    int start = before.isValid() ? before.row() : 0;
    if (before.isValid() && (fresh || sameKey)) {
        ++start;
    }
    if (const int row = m_names.index().find(wanted, start); row >= 0) {
        setCurrentIndex(m_model->index(row, 0));
    }
    selectMovedCurrent(before);
}

void LinksTreeView::selectMovedCurrent(const QModelIndex& before)
{
    // The row the keys reached is the selected one, as a click would make it: the inspector
    // shows what the highlight shows.
    const QModelIndex current = currentIndex();
    if (current == before) {
        return;
    }
    const LinksTreeModel::Node* node = m_model->node(current);
    if (!node) {
        return;
    }
    const std::optional<LinkItem>& selected = m_state.selectedLink();
    if (selected && selected->id == node->link->id) {
        return;
    }
    if (std::optional<HierarchicalLinkRow> reached = row(node->link->id)) {
        reached->selectThisLink();
    }
}

void LinksTreeView::setDragRunner(std::unique_ptr<DragRunner> runner)
{
    m_dragRunner = runner ? std::move(runner) : std::make_unique<DragRunner>();
}

std::optional<HierarchicalLinkRow> LinksTreeView::row(const QUuid& id) const
{
    const LinksTreeModel::Node* node = m_model->node(id);
    if (!node) {
        return std::nullopt;
    }
    return HierarchicalLinkRow(*m_model, m_state, *node, m_maxLevel);
}

void LinksTreeView::handleUpdated()
{
    // The model shows the store's tree again: the names are read from it on a worker.
    if (m_namesStale) {
        m_namesStale = false;
        m_names.build(m_store.links(), this, Dispatch::backgroundPool());
    }
    // The selected link is found again by its id; a link that is gone is no longer selected.
    const std::optional<LinkItem>& selected = m_state.selectedLink();
    if (selected) {
        const LinksTreeModel::Node* node = m_model->node(selected->id);
        m_state.setSelectedLink(node ? std::optional<LinkItem>(*node->link) : std::nullopt);
    }
    // A landing place on a row that is gone shows nothing.
    if (m_dropRowId && !m_model->node(*m_dropRowId)) {
        m_dropRowId.reset();
    }
    viewport()->update();
}

void LinksTreeView::handleSelectionChanged()
{
    const std::optional<LinkItem>& selected = m_state.selectedLink();
    if (selected) {
        const QModelIndex index = m_model->indexOf(selected->id);
        if (index.isValid()) {
            setCurrentIndex(index);
        }
    } else if (selectionModel()) {
        selectionModel()->clear();
    }
    viewport()->update();
}

// ---- Click, context menu ------------------------------------------------------------

void LinksTreeView::mousePressEvent(QMouseEvent* event)
{
    m_pressedId.reset();
    const QModelIndex index = indexAt(event->position().toPoint());
    const LinksTreeModel::Node* node = m_model->node(index);
    if (node && event->button() == Qt::LeftButton) {
        m_pressedId = node->link->id;
        m_pressPos = event->position().toPoint();
        if (std::optional<HierarchicalLinkRow> pressed = row(node->link->id)) {
            pressed->selectThisLink();
        }
    } else if (!node && event->button() == Qt::LeftButton) {
        // A click beside the rows selects nothing, so a new group or note goes to the top
        // level rather than into the group selected last.
        m_state.setSelectedLink(std::nullopt);
        m_state.setEditingName(QString());
        m_state.setEditingURL(QString());
        m_state.setIsEditingURL(false);
    }
    event->accept();
}

void LinksTreeView::mouseMoveEvent(QMouseEvent* event)
{
    if (m_pressedId && event->buttons().testFlag(Qt::LeftButton) &&
        (event->position().toPoint() - m_pressPos).manhattanLength() >= QApplication::startDragDistance()) {
        const QUuid id = *m_pressedId;
        m_pressedId.reset();
        startLinkDrag(id);
        return;
    }
    QTableView::mouseMoveEvent(event);
}

void LinksTreeView::mouseReleaseEvent(QMouseEvent* event)
{
    m_pressedId.reset();
    event->accept();
}

void LinksTreeView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press selects like the first; then the link is renamed, as a file
    // manager does on a double click.
    mousePressEvent(event);
    if (event->button() == Qt::LeftButton && m_pressedId) {
        const QUuid id = *m_pressedId;
        // No drag starts from the double click.
        m_pressedId.reset();
        Q_EMIT renameRequested(id);
    }
}

std::unique_ptr<QMenu> LinksTreeView::contextMenu(const QUuid& id)
{
    const std::optional<HierarchicalLinkRow> r = row(id);
    if (!r) {
        return nullptr;
    }
    auto menu = std::make_unique<QMenu>(this);
    menu->setObjectName(QStringLiteral("linkContextMenu"));
    const QColor ink = palette().color(QPalette::Text);
    // Each action reads the row again when chosen: the tree may have changed meanwhile.
    QPointer<LinksTreeView> self(this);
    auto act = [self, id](void (HierarchicalLinkRow::*action)() const) {
        return [self, id, action] {
            if (!self) {
                return;
            }
            if (const std::optional<HierarchicalLinkRow> current = self->row(id)) {
                ((*current).*action)();
            }
        };
    };
    if (r->canMoveUp()) {
        menu->addAction(menuIcon(QStringLiteral("chevron.up"), ink),
                        Strings::text(QStringLiteral("edit.moveUp")), this,
                        act(&HierarchicalLinkRow::moveUp));
    }
    if (r->canMoveDown()) {
        menu->addAction(menuIcon(QStringLiteral("chevron.down"), ink),
                        Strings::text(QStringLiteral("edit.moveDown")), this,
                        act(&HierarchicalLinkRow::moveDown));
    }
    if (r->canMoveUp() || r->canMoveDown()) {
        menu->addSeparator();
    }
    if (r->canOutdent()) {
        menu->addAction(menuIcon(QStringLiteral("arrow.left.to.line"), ink),
                        Strings::text(QStringLiteral("edit.outdent")), this,
                        act(&HierarchicalLinkRow::outdent));
    }
    if (r->canIndent()) {
        menu->addAction(menuIcon(QStringLiteral("arrow.right.to.line"), ink),
                        Strings::text(QStringLiteral("edit.indent")), this,
                        act(&HierarchicalLinkRow::indent));
    }
    if (r->canOutdent() || r->canIndent()) {
        menu->addSeparator();
    }
    const std::vector<HierarchicalLinkRow::MoveTarget> targets = r->moveTargets();
    if (!targets.empty() || r->offersMoveToRoot()) {
        QMenu* moveTo = menu->addMenu(menuIcon(QStringLiteral("arrow.right"), ink),
                                      Strings::text(QStringLiteral("edit.moveTo")));
        moveTo->setObjectName(QStringLiteral("moveToMenu"));
        if (r->offersMoveToRoot()) {
            moveTo->addAction(menuIcon(QStringLiteral("arrow.uturn.left"), ink),
                              Strings::text(QStringLiteral("edit.moveToRoot")), this,
                              act(&HierarchicalLinkRow::moveToRoot));
            moveTo->addSeparator();
        }
        for (const HierarchicalLinkRow::MoveTarget& target : targets) {
            QAction* entry = moveTo->addAction(target.label);
            entry->setData(QVariant::fromValue(target.groupId));
            connect(entry, &QAction::triggered, this, [self, id, target] {
                if (!self) {
                    return;
                }
                if (const std::optional<HierarchicalLinkRow> current = self->row(id)) {
                    current->moveTo(target);
                }
            });
        }
        menu->addSeparator();
    }
    QAction* remove = menu->addAction(
        menuIcon(QStringLiteral("trash"), Palette::system(Palette::SystemColor::Red)),
        Strings::text(HierarchicalLinkRow::deleteTitleKey(r->link())), this,
        act(&HierarchicalLinkRow::requestDelete));
    remove->setObjectName(QStringLiteral("deleteLinkAction"));
    return menu;
}

void LinksTreeView::contextMenuEvent(QContextMenuEvent* event)
{
    const LinksTreeModel::Node* node = m_model->node(indexAt(event->pos()));
    if (!node) {
        return;
    }
    std::unique_ptr<QMenu> menu = contextMenu(node->link->id);
    menu->exec(event->globalPos());
}

// ---- Drag source --------------------------------------------------------------------

void LinksTreeView::startLinkDrag(const QUuid& id)
{
    m_state.setDraggedLinkId(id);
    m_state.clearDropTarget();
    auto* drag = new QDrag(this);
    auto* mime = new QMimeData;
    mime->setText(uuidString(id));
    drag->setMimeData(mime);
    const QModelIndex index = m_model->indexOf(id);
    if (index.isValid()) {
        drag->setPixmap(viewport()->grab(visualRect(index)));
    }
    QPointer<LinksTreeView> self(this);
    m_dragRunner->exec(*drag, Qt::MoveAction);
    drag->deleteLater();
    if (!self) {
        return;
    }
    // A drag that ended anywhere leaves no drag state behind, so that a later foreign
    // drag shows no marker.
    m_state.setDraggedLinkId(std::nullopt);
    m_state.clearDropTarget();
    m_dropRowId.reset();
    m_edgeScroller->stop();
}

// ---- Drop target --------------------------------------------------------------------

std::optional<LinkDropDelegate> LinksTreeView::dropDelegate(const QUuid& id) const
{
    const LinksTreeModel::Node* node = m_model->node(id);
    if (!node) {
        return std::nullopt;
    }
    const QRect rect = visualRect(m_model->indexOf(id));
    QPointer<const LinksTreeView> self(this);
    // The acceptance test reads the row from the tree as it is when asked.
    auto accept = [self, id](const QUuid& draggedId, DropPosition position) {
        if (!self) {
            return false;
        }
        const std::optional<HierarchicalLinkRow> current = self->row(id);
        return current && current->canAcceptDrop(draggedId, position);
    };
    return LinkDropDelegate(*node->link, node->depth, m_maxLevel, m_store, rect.height(), m_state, accept);
}

void LinksTreeView::leaveDropRow()
{
    if (m_dropRowId) {
        if (std::optional<LinkDropDelegate> previous = dropDelegate(*m_dropRowId)) {
            previous->dropExited();
        }
        m_dropRowId.reset();
    }
}

void LinksTreeView::dragEnterEvent(QDragEnterEvent* event)
{
    if (!LinkDropDelegate::validateDrop(event->mimeData())) {
        event->ignore();
        return;
    }
    // Admitted; each move then says whether a drop is allowed where the pointer is.
    event->accept();
    dragMoveEvent(event);
    event->accept();
}

void LinksTreeView::dragMoveEvent(QDragMoveEvent* event)
{
    const QPoint pos = event->position().toPoint();
    m_edgeScroller->follow(this, pos);
    if (dragOver(pos)) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

bool LinksTreeView::dragOver(const QPoint& pos)
{
    const LinksTreeModel::Node* node = m_model->node(indexAt(pos));
    if (!node) {
        leaveDropRow();
        if (!m_state.draggedLinkId()) {
            m_state.clearDropTarget();
        }
        return false;
    }
    const QUuid id = node->link->id;
    std::optional<LinkDropDelegate> delegate = dropDelegate(id);
    if (m_dropRowId != id) {
        leaveDropRow();
        m_dropRowId = id;
        delegate->dropEntered(pos.y() - visualRect(m_model->indexOf(id)).top());
    }
    return delegate->dropUpdated(pos.y() - visualRect(m_model->indexOf(id)).top()) == Qt::MoveAction;
}

void LinksTreeView::dragLeaveEvent(QDragLeaveEvent* event)
{
    m_edgeScroller->stop();
    leaveDropRow();
    event->accept();
}

void LinksTreeView::dropEvent(QDropEvent* event)
{
    m_edgeScroller->stop();
    const QPoint pos = event->position().toPoint();
    const LinksTreeModel::Node* node = m_model->node(indexAt(pos));
    m_dropRowId.reset();
    if (!node) {
        m_state.clearDropTarget();
        m_state.setDraggedLinkId(std::nullopt);
        event->ignore();
        return;
    }
    const QUuid id = node->link->id;
    std::optional<LinkDropDelegate> delegate = dropDelegate(id);
    const qreal y = pos.y() - visualRect(m_model->indexOf(id)).top();
    if (delegate->performDrop(event->mimeData(), y, this)) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

// ---- Marker -------------------------------------------------------------------------

QRect LinksTreeView::dropMarkerRect() const
{
    const std::optional<QUuid> target = m_state.dropTargetId();
    if (!target) {
        return {};
    }
    const std::optional<HierarchicalLinkRow> r = row(*target);
    if (!r || r->dropPosition() == DropPosition::None) {
        return {};
    }
    const QRect rowRect = visualRect(m_model->indexOf(*target));
    if (!rowRect.isValid()) {
        return {};
    }
    const int half = static_cast<int>(DropIndicator::height / 2);
    int centre = 0;
    int inset = r->indentationPadding();
    switch (r->dropPosition()) {
    case DropPosition::Before:
        centre = rowRect.top();
        break;
    case DropPosition::After:
        centre = rowRect.bottom() + 1;
        break;
    case DropPosition::Inside:
        centre = rowRect.bottom() + 1 - half;
        inset = (r->level() + 1) * HierarchicalLinkRow::indentStep;
        break;
    case DropPosition::None:
        return {};
    }
    // Kept inside the viewport, so the first row's top marker is whole.
    centre = std::clamp(centre, half, std::max(half, viewport()->height() - half));
    return QRect(rowRect.left() + inset, centre - half, rowRect.width() - inset, 2 * half);
}

std::optional<DropIndicator> LinksTreeView::dropMarker() const
{
    const std::optional<QUuid> target = m_state.dropTargetId();
    const std::optional<HierarchicalLinkRow> r = target ? row(*target) : std::nullopt;
    if (!r || r->dropPosition() == DropPosition::None) {
        return std::nullopt;
    }
    // The level the dropped link gets: the row's own, or one deeper inside a group.
    const int level = r->dropPosition() == DropPosition::Inside ? r->level() + 1 : r->level();
    return DropIndicator{level, r->dropSectionColor(palette().color(QPalette::Highlight))};
}

void LinksTreeView::paintEvent(QPaintEvent* event)
{
    QTableView::paintEvent(event);
    const QRect marker = dropMarkerRect();
    const std::optional<DropIndicator> indicator = dropMarker();
    if (marker.isEmpty() || !indicator) {
        return;
    }
    QPainter painter(viewport());
    indicator->paint(painter, marker, palette().color(QPalette::Highlight));
}

} // namespace marbletray
