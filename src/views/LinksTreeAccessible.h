#pragma once

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QUuid>

namespace marbletray {

class LinksTreeView;

/// What assistive technologies are told of the links editor's tree. The view's rows are flat
/// (every group is drawn open, its members indented below it), so Qt's own item view would
/// present every row alike. Here each row is a tree item held by the row of its group, as the
/// links are, its description says its level and its group, and the view is also a table of
/// one column whose rows are every row in order (its items are then not cached by a screen
/// reader, as they come and go with edits). Everything is read from the view's model and
/// state, by link id, not from the kind of item view; main thread only.
class LinksTreeAccessible final : public QAccessibleWidget, public QAccessibleTableInterface
{
public:
    explicit LinksTreeAccessible(LinksTreeView* view);
    ~LinksTreeAccessible() override;

    /// Lets Qt make this interface for every links tree view (once per process).
    static void installFactory();
    /// Tells assistive technologies that the row of `id` has the keyboard focus (when one
    /// listens).
    static void announceFocus(LinksTreeView& view, const QUuid& id);
    /// What a screen reader says of a row after its name: its level (1 at the top level) and
    /// the name of its group (none at the top level).
    static QString placeText(int level, const QString* groupName);

    /// The interface of the row of `id`, made once and kept while the link is shown; null
    /// when no row shows it.
    QAccessibleInterface* row(const QUuid& id) const;
    LinksTreeView* view() const;

    void* interface_cast(QAccessible::InterfaceType type) override;
    QAccessibleInterface* focusChild() const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* child(int index) const override;
    int childCount() const override;
    int indexOfChild(const QAccessibleInterface* child) const override;

    // The table: one column, a row per link in the order shown.
    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override;
    int selectedCellCount() const override;
    QList<QAccessibleInterface*> selectedCells() const override;
    QString columnDescription(int) const override { return {}; }
    QString rowDescription(int) const override { return {}; }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return selectedCellCount(); }
    int columnCount() const override { return 1; }
    int rowCount() const override;
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override;
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int row) const override;
    /// Selects the row's link, as a click does.
    bool selectRow(int row) override;
    bool selectColumn(int) override { return false; }
    /// One link is always selectable; the selection is not taken away from the row alone.
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    /// Nothing to drop: rows are kept by link id and checked on each use.
    void modelChange(QAccessibleTableModelChangeEvent*) override {}

private:
    /// Forgets the rows of links no longer shown, once enough of them gathered.
    void sweep() const;

    mutable QHash<QUuid, QAccessible::Id> m_rows;
};

} // namespace marbletray
