#pragma once

#include "widgets/WidgetType.h"

#include <QPoint>
#include <QWidget>

#include <optional>

namespace marbletray {

class WidgetReorderController;

/// What a sidebar row and a card share: each is a drag source and a drop target of the
/// pane's reordering, drawn at half opacity while its kind is dragged and outlined while an
/// accepted drag hovers it. A drag starts from anywhere on the item, also from its watched
/// buttons, once the pointer has moved the platform's drag distance with the button down.
class WidgetReorderItem : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WidgetReorderItem)

public:
    WidgetType kind() const { return m_kind; }
    /// 0.5 while this kind is dragged, else 1.
    qreal opacity() const;
    bool isDropHighlighted() const;

protected:
    WidgetReorderItem(WidgetType kind, WidgetReorderController& reorder, QWidget* parent);

    WidgetReorderController& reorder() const { return m_reorder; }
    /// Lets a drag start from `child` too (a button that takes the press).
    void watchForDrag(QWidget* child);
    /// A press and release without a drag on the item itself.
    virtual void clickedOnItem() {}

    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    /// Draws the drop outline over the item (the subclasses paint first).
    void paintDropOutline(QPainter& painter, qreal radius) const;

private:
    /// True when the move at `position` (item coordinates) began a drag.
    bool maybeStartDrag(const QPoint& position, Qt::MouseButtons buttons);
    void refreshReorderLook();

    WidgetType m_kind;
    WidgetReorderController& m_reorder;
    std::optional<QPoint> m_pressPos;
    QList<QWidget*> m_watched;
};

} // namespace marbletray
