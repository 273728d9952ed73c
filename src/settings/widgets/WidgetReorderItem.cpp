/*
 * Makes a widget both the source and the target of a reordering drag. Left presses on the item
 * itself and on its watched children are remembered in item coordinates, and later moves from
 * either go through one distance test before the controller starts a drag. Incoming drag events
 * are handed to the controller together with the item's kind. The controller holds the drag state;
 * its stateChanged signal makes the item read that state again and redraw.
 */
#include "settings/widgets/WidgetReorderItem.h"

#include "settings/widgets/WidgetReorderController.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDragEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QPainter>

namespace marbletray {

WidgetReorderItem::WidgetReorderItem(WidgetType kind, WidgetReorderController& reorder, QWidget* parent)
    : QWidget(parent)
    , m_kind(kind)
    , m_reorder(reorder)
{
    setAcceptDrops(true);
    connect(&m_reorder, &WidgetReorderController::stateChanged, this, &WidgetReorderItem::refreshReorderLook);
}

qreal WidgetReorderItem::opacity() const
{
    // Without an effect, or with one of another class, the cast gives null and the item counts as
    // fully opaque.
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(graphicsEffect());
    return effect ? effect->opacity() : 1.0;
}

bool WidgetReorderItem::isDropHighlighted() const
{
    return m_reorder.dropTarget() == m_kind;
}

void WidgetReorderItem::watchForDrag(QWidget* child)
{
    child->installEventFilter(this);
    m_watched.append(child);
}

void WidgetReorderItem::refreshReorderLook()
{
    const bool dimmed = m_reorder.draggedWidget() == m_kind;
    // The presence of the effect is the dimmed flag, so a state change that concerns other items
    // neither rebuilds nor drops it.
    if (dimmed != (graphicsEffect() != nullptr)) {
        if (dimmed) {
            auto* effect = new QGraphicsOpacityEffect(this);
            effect->setOpacity(0.5);
            setGraphicsEffect(effect);
        } else {
            // Setting null also deletes the installed effect.
            setGraphicsEffect(nullptr);
        }
    }
    // Needed even when the dimming stays the same, because the drop target may have changed and
    // the outline is painted from it.
    update();
}

bool WidgetReorderItem::maybeStartDrag(const QPoint& position, Qt::MouseButtons buttons)
{
    // With a drag distance of 10, a press at (10, 10) and a move to (14, 15) adds up to 9 and
    // waits; (15, 15) adds up to 10 and starts the drag.
    if (!m_pressPos || !buttons.testFlag(Qt::LeftButton) ||
        (position - *m_pressPos).manhattanLength() < QApplication::startDragDistance())
        return false;
    // Cleared first, so the rest of this press can neither start a second drag nor end as a click.
    m_pressPos.reset();
    m_reorder.startDrag(m_kind, this);
    // A watched button saw the press but not the release: it must not stay down.
    for (QWidget* watched : std::as_const(m_watched)) {
        if (auto* button = qobject_cast<QAbstractButton*>(watched))
            button->setDown(false);
    }
    return true;
}

bool WidgetReorderItem::eventFilter(QObject* watched, QEvent* event)
{
    auto* child = qobject_cast<QWidget*>(watched);
    // Press and release still reach the child, so a button keeps working; only the move that
    // begins a drag is swallowed.
    if (!child || !m_watched.contains(child))
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton)
            m_pressPos = child->mapTo(this, mouse->position().toPoint());
    } else if (event->type() == QEvent::MouseMove) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (maybeStartDrag(child->mapTo(this, mouse->position().toPoint()), mouse->buttons()))
            return true;
    } else if (event->type() == QEvent::MouseButtonRelease) {
        m_pressPos.reset();
    }
    return QWidget::eventFilter(watched, event);
}

void WidgetReorderItem::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressPos = event->position().toPoint();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void WidgetReorderItem::mouseMoveEvent(QMouseEvent* event)
{
    if (maybeStartDrag(event->position().toPoint(), event->buttons()))
        return;
    QWidget::mouseMoveEvent(event);
}

void WidgetReorderItem::mouseReleaseEvent(QMouseEvent* event)
{
    // Must be worked out before the reset below. A release outside the item, or after a drag
    // began, is no click.
    const bool click = m_pressPos.has_value() && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    m_pressPos.reset();
    if (click) {
        clickedOnItem();
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void WidgetReorderItem::dragEnterEvent(QDragEnterEvent* event)
{
    m_reorder.dragEnter(m_kind, event);
}

void WidgetReorderItem::dragMoveEvent(QDragMoveEvent* event)
{
    m_reorder.dragMove(m_kind, this, event);
}

void WidgetReorderItem::dragLeaveEvent(QDragLeaveEvent*)
{
    m_reorder.dragLeave(m_kind);
}

void WidgetReorderItem::dropEvent(QDropEvent* event)
{
    m_reorder.drop(m_kind, event);
}

void WidgetReorderItem::paintDropOutline(QPainter& painter, qreal radius) const
{
    if (!isDropHighlighted())
        return;
    QPen pen(palette().color(QPalette::Highlight), 1.5);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // Inset by half the pen width: on an item 100 wide the line runs from 0.75 to 99.25, so its
    // stroke stays within 0 to 100.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), radius, radius);
}

} // namespace marbletray
