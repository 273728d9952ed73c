#pragma once

#include <QStyledItemDelegate>

namespace marbletray {

class LinksEditorState;

/// Paints the row line of one link of the links tree: indentation, icon, name, a group's
/// member count, the drop-inside arrow or the drag handle, and the row's highlight. The
/// markers between rows are painted by the view over all rows.
class HierarchicalLinkRowDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HierarchicalLinkRowDelegate)

public:
    static constexpr int verticalMargin = 6;
    static constexpr int horizontalMargin = 10;
    static constexpr int spacing = 4;
    static constexpr int fixedBlank = 12;
    static constexpr int iconSize = 16;
    static constexpr qreal cornerRadius = 6;
    /// The pen of the focus frame around the current row of a focused tree.
    static constexpr qreal focusRingWidth = 2;

    HierarchicalLinkRowDelegate(LinksEditorState& state, int maxLevel, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    /// The x where the icon starts in a row at `level`, from the row's left edge.
    static int iconLeft(int level);

private:
    LinksEditorState& m_state;
    int m_maxLevel;
};

} // namespace marbletray
