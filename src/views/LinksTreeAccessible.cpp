/*
 * Presents the links tree to Qt's accessibility layer in two shapes at once: a hierarchy, where a
 * group holds its members, and a one-column table of the rows as drawn. The factory makes one tree
 * interface for a view, and the tree makes a row interface when a row is first asked for, keeping
 * only its Qt id in a hash. Rows hold a link id instead of a node and look the node up on each
 * call, so they survive edits to the model. Selection is read from the editor state, focus from
 * the view's current index. The factory has to be installed before the casts to the tree interface
 * can succeed.
 */
#include "views/LinksTreeAccessible.h"

#include "platform/look/Sentence.h"
#include "views/HierarchicalLinkRow.h"
#include "views/LinksEditorState.h"
#include "views/LinksTreeModel.h"
#include "views/LinksTreeView.h"

#include <QPointer>
#include <QWindow>

namespace marbletray {
namespace {

using Node = LinksTreeModel::Node;

/// Rows of removed links kept before they are looked for and forgotten.
constexpr qsizetype staleRowsBeforeSweep = 64;

LinksTreeAccessible* treeInterface(LinksTreeView* view)
{
    // Qt may hand back another kind of interface for the view, for instance when the factory was
    // not installed; the cast then gives null, and callers have to check for it.
    return view ? dynamic_cast<LinksTreeAccessible*>(QAccessible::queryAccessibleInterface(view)) : nullptr;
}

bool isSelectedLink(const LinksTreeView& view, const Node& node)
{
    // The state holds a copy of the link, so the ids are compared: the copy's other fields may
    // differ from the model's record.
    const std::optional<LinkItem>& selected = view.state().selectedLink();
    return selected && selected->id == node.link->id;
}

/// The rectangle of the node's row on the screen; empty when it has none.
QRect screenRect(const LinksTreeView& view, const Node& node)
{
    const QRect r = view.visualRect(view.linksModel().indexOf(node.link->id));
    if (!r.isValid()) {
        return {};
    }
    return QRect(view.viewport()->mapToGlobal(r.topLeft()), r.size());
}

/// The node of the row at a point on the screen.
const Node* nodeAt(const LinksTreeView& view, int x, int y)
{
    const QPoint local = view.viewport()->mapFromGlobal(QPoint(x, y));
    // A point on the scroll bars or frame lies outside the viewport and belongs to no row.
    if (!view.viewport()->rect().contains(local)) {
        return nullptr;
    }
    return view.linksModel().node(view.indexAt(local));
}

/// `node` or its ancestor whose group is `group` (the top level when null); null when the
/// node does not lie below it.
const Node* ancestorIn(const Node* node, const Node* group)
{
    // With A holding B and B holding C, asking for C within A gives B, and C at the top level
    // gives A. Asking for A within A climbs past the top and gives null, so a group is never its
    // own member.
    while (node && node->parent != group) {
        node = node->parent;
    }
    return node;
}

/// One row: a tree item inside the row of its group, addressed by its link's id.
class LinksRowAccessible final : public QAccessibleInterface, public QAccessibleTableCellInterface
{
public:
    LinksRowAccessible(LinksTreeView* view, const QUuid& id)
        : m_view(view)
        , m_model(&view->linksModel())
        , m_id(id)
    {}

    /// The row's node; null once the link is gone, or the model with the view.
    const Node* node() const { return m_view && m_model ? m_model->node(m_id) : nullptr; }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TableCellInterface) {
            // The cast to the second base has to happen here: that base sits at another address in
            // the object, and a plain void pointer to the row would be read wrongly.
            return static_cast<QAccessibleTableCellInterface*>(this);
        }
        return nullptr;
    }
    bool isValid() const override { return node() != nullptr; }
    // A row has no QObject behind it, so Qt cannot find or delete its interface through one; the
    // tree registers and deletes it by id instead.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_view ? m_view->window()->windowHandle() : nullptr; }

    QAccessibleInterface* parent() const override
    {
        const Node* n = node();
        LinksTreeAccessible* tree = treeInterface(m_view);
        if (!n || !tree) {
            return nullptr;
        }
        // Must mirror child() and indexOfChild(): a member's parent is its group's row, and only a
        // top-level row has the tree itself as parent.
        return n->parent ? tree->row(n->parent->link->id) : tree;
    }
    QAccessibleInterface* child(int index) const override
    {
        const Node* n = node();
        LinksTreeAccessible* tree = treeInterface(m_view);
        if (!n || !tree || index < 0 || index >= static_cast<int>(n->children.size())) {
            return nullptr;
        }
        return tree->row(n->children[static_cast<size_t>(index)]->link->id);
    }
    int childCount() const override
    {
        const Node* n = node();
        return n ? static_cast<int>(n->children.size()) : 0;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        const auto* row = dynamic_cast<const LinksRowAccessible*>(child);
        const Node* member = row ? row->node() : nullptr;
        return member && member->parent == node() ? member->row : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        const Node* n = node();
        LinksTreeAccessible* tree = treeInterface(m_view);
        if (!n || !tree) {
            return nullptr;
        }
        // Gives the direct member whose branch holds the point, not the deepest row; a caller
        // reaches a nested row by asking again on each result.
        const Node* member = ancestorIn(nodeAt(*m_view, x, y), n);
        return member ? tree->row(member->link->id) : nullptr;
    }

    QString text(QAccessible::Text t) const override
    {
        const Node* n = node();
        if (!n) {
            return {};
        }
        switch (t) {
        case QAccessible::Name:
            return n->link->name;
        case QAccessible::Description:
            // The model counts depth from 0 and the spoken level from 1: a member of a top-level
            // group has depth 1 and is read as level 2.
            return LinksTreeAccessible::placeText(n->depth + 1, n->parent ? &n->parent->link->name : nullptr);
        default:
            return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        const Node* n = node();
        return n ? screenRect(*m_view, *n) : QRect();
    }
    QAccessible::Role role() const override { return QAccessible::TreeItem; }
    QAccessible::State state() const override
    {
        QAccessible::State st;
        const Node* n = node();
        if (!n) {
            st.invalid = true;
            return st;
        }
        st.focusable = true;
        st.selectable = true;
        st.selected = isSelectedLink(*m_view, *n);
        // Focus follows the view's current row and selection the state's link, so the two flags
        // can be set on different rows.
        st.focused = m_view->currentIndex() == m_view->linksModel().indexOf(m_id);
        // Groups are always shown open.
        st.expandable = !n->children.empty();
        st.expanded = !n->children.empty();
        const QRect shown = screenRect(*m_view, *n);
        const QRect viewport(m_view->viewport()->mapToGlobal(QPoint(0, 0)), m_view->viewport()->size());
        // Both rectangles are in screen coordinates. A row without a rectangle intersects nothing
        // and so counts as invisible, as does one scrolled out of sight.
        st.invisible = !m_view->isVisible() || !shown.intersects(viewport);
        return st;
    }

    // The cell of the view's table: its row among every row shown.
    bool isSelected() const override
    {
        const Node* n = node();
        return n && isSelectedLink(*m_view, *n);
    }
    QList<QAccessibleInterface*> columnHeaderCells() const override { return {}; }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return 0; }
    int rowIndex() const override
    {
        const Node* n = node();
        // This is the row among all rows, unlike the position within a group that indexOfChild()
        // gives. If A holds B and C and is followed by D, D is child 1 of the tree but table row
        // 3.
        return n ? m_view->linksModel().rowOf(*n) : -1;
    }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return treeInterface(m_view); }

private:
    QPointer<LinksTreeView> m_view;
    // The view's child: gone before the view is, while the view is destroyed.
    QPointer<const LinksTreeModel> m_model;
    // An id, not a node pointer: the model frees the nodes of removed rows, and a larger reorder
    // can make a new node for the same link.
    QUuid m_id;
};

QAccessibleInterface* linksTreeFactory(const QString& className, QObject* object)
{
    // The text has to match the class name with its namespace as Qt's meta-object reports it. For
    // other classes the null result lets Qt go on to its other factories.
    if (className == QLatin1String("marbletray::LinksTreeView") && object && object->isWidgetType()) {
        return new LinksTreeAccessible(static_cast<LinksTreeView*>(object));
    }
    return nullptr;
}

} // namespace

LinksTreeAccessible::LinksTreeAccessible(LinksTreeView* view)
    : QAccessibleWidget(view, QAccessible::Tree)
{}

LinksTreeAccessible::~LinksTreeAccessible()
{
    // Qt's cache owns the registered rows, and no QObject's end would release them, so they are
    // deleted along with the tree.
    for (const QAccessible::Id id : std::as_const(m_rows)) {
        QAccessible::deleteAccessibleInterface(id);
    }
}

void LinksTreeAccessible::installFactory()
{
    static const bool installed = [] {
        QAccessible::installFactory(&linksTreeFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

void LinksTreeAccessible::announceFocus(LinksTreeView& view, const QUuid& id)
{
    // Returning early also avoids making row interfaces that nobody would read.
    if (!QAccessible::isActive()) {
        return;
    }
    LinksTreeAccessible* tree = treeInterface(&view);
    if (QAccessibleInterface* focused = tree ? tree->row(id) : nullptr) {
        QAccessibleEvent event(focused, QAccessible::Focus);
        QAccessible::updateAccessibility(&event);
    }
}

QString LinksTreeAccessible::placeText(int level, const QString* groupName)
{
    // The pointer decides, not the text: a group with an empty name still gets the sentence for a
    // member.
    if (!groupName) {
        return Sentence::text("edit.rowLevel %lld", level);
    }
    return Sentence::text("edit.rowLevelInGroup %lld %@", level, *groupName);
}

LinksTreeView* LinksTreeAccessible::view() const
{
    // The constructor accepts no other widget type, so the static cast holds. The result is null
    // once the view is gone.
    return static_cast<LinksTreeView*>(widget());
}

QAccessibleInterface* LinksTreeAccessible::row(const QUuid& id) const
{
    LinksTreeView* tree = view();
    if (!tree || !tree->linksModel().node(id)) {
        return nullptr;
    }
    if (const auto it = m_rows.constFind(id); it != m_rows.constEnd()) {
        // The kept id may no longer lead to an interface in Qt's cache; a new one is then made and
        // its id replaces the old entry below.
        if (QAccessibleInterface* known = QAccessible::accessibleInterface(it.value())) {
            return known;
        }
    }
    sweep();
    auto* made = new LinksRowAccessible(tree, id);
    // Registering hands ownership to Qt's cache; from here on the row may only be deleted through
    // its id.
    m_rows.insert(id, QAccessible::registerAccessibleInterface(made));
    return made;
}

void LinksTreeAccessible::sweep() const
{
    const LinksTreeView* tree = view();
    // With 10 rows shown, nothing happens until 74 are kept. As at most 10 of those can still be
    // shown, a pass over the hash then frees at least 64.
    if (!tree || m_rows.size() < tree->linksModel().rowCount() + staleRowsBeforeSweep) {
        return;
    }
    for (auto it = m_rows.begin(); it != m_rows.end();) {
        if (tree->linksModel().node(it.key())) {
            ++it;
            continue;
        }
        QAccessible::deleteAccessibleInterface(it.value());
        it = m_rows.erase(it);
    }
}

void* LinksTreeAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TableInterface) {
        return static_cast<QAccessibleTableInterface*>(this);
    }
    return QAccessibleWidget::interface_cast(type);
}

QAccessibleInterface* LinksTreeAccessible::focusChild() const
{
    const LinksTreeView* tree = view();
    const Node* current = tree ? tree->linksModel().node(tree->currentIndex()) : nullptr;
    return current ? row(current->link->id) : nullptr;
}

QAccessibleInterface* LinksTreeAccessible::childAt(int x, int y) const
{
    const LinksTreeView* tree = view();
    // A null group stops the climb at the top level, so a point on a nested member yields the
    // outermost group that holds it.
    const Node* top = tree ? ancestorIn(nodeAt(*tree, x, y), nullptr) : nullptr;
    return top ? row(top->link->id) : nullptr;
}

QAccessibleInterface* LinksTreeAccessible::child(int index) const
{
    const LinksTreeView* tree = view();
    if (!tree || index < 0 || index >= static_cast<int>(tree->linksModel().topLevel().size())) {
        return nullptr;
    }
    return row(tree->linksModel().topLevel()[static_cast<size_t>(index)]->link->id);
}

int LinksTreeAccessible::childCount() const
{
    const LinksTreeView* tree = view();
    return tree ? static_cast<int>(tree->linksModel().topLevel().size()) : 0;
}

int LinksTreeAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    const auto* r = dynamic_cast<const LinksRowAccessible*>(child);
    const Node* n = r ? r->node() : nullptr;
    // A nested row is refused because its number counts within its own group and would pass for
    // the index of some top-level row.
    return n && !n->parent ? n->row : -1;
}

QAccessibleInterface* LinksTreeAccessible::cellAt(int row, int column) const
{
    const LinksTreeView* tree = view();
    // The model gives an invalid index for a row out of range, and that leads to a null node, so
    // the row needs no check of its own here.
    const Node* n = tree && column == 0 ? tree->linksModel().node(tree->linksModel().index(row, 0)) : nullptr;
    return n ? this->row(n->link->id) : nullptr;
}

int LinksTreeAccessible::selectedCellCount() const
{
    return selectedRows().size();
}

QList<QAccessibleInterface*> LinksTreeAccessible::selectedCells() const
{
    QList<QAccessibleInterface*> cells;
    for (const int r : selectedRows()) {
        if (QAccessibleInterface* cell = cellAt(r, 0)) {
            cells << cell;
        }
    }
    return cells;
}

int LinksTreeAccessible::rowCount() const
{
    const LinksTreeView* tree = view();
    return tree ? tree->linksModel().rowCount() : 0;
}

QList<int> LinksTreeAccessible::selectedRows() const
{
    const LinksTreeView* tree = view();
    if (!tree || !tree->state().selectedLink()) {
        return {};
    }
    // The selected link may not be in the model; no row is then reported. Otherwise the list holds
    // exactly one row, on which the cell count and isRowSelected() rely.
    const Node* n = tree->linksModel().node(tree->state().selectedLink()->id);
    return n ? QList<int>{tree->linksModel().rowOf(*n)} : QList<int>();
}

bool LinksTreeAccessible::isRowSelected(int row) const
{
    return selectedRows().contains(row);
}

bool LinksTreeAccessible::selectRow(int row)
{
    const LinksTreeView* tree = view();
    const Node* n = tree ? tree->linksModel().node(tree->linksModel().index(row, 0)) : nullptr;
    // Selecting goes through the view's own row object, so the editor state is not written here;
    // false is returned when the number or the view yields no row.
    const std::optional<HierarchicalLinkRow> shown = n ? tree->row(n->link->id) : std::nullopt;
    if (!shown) {
        return false;
    }
    shown->selectThisLink();
    return true;
}

} // namespace marbletray
