/*
 * Runs one reordering drag at a time and changes the widget order while the pointer moves.
 * startDrag records the kind and then stays inside the drag runner, and the enter, move, leave and
 * drop handlers are called during that time. They act only on a payload that matches the recorded
 * kind, so they refuse everything outside a startDrag call. Both a drop and the return of the
 * runner lead to finish, which clears the state and signals only if there was some.
 */
#include "settings/widgets/WidgetReorderController.h"

#include "views/DragEdgeScroller.h"
#include "views/DragRunner.h"
#include "widgets/WidgetOrderManager.h"

#include <QAbstractScrollArea>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QWidget>

namespace marbletray {

WidgetReorderController::WidgetReorderController(WidgetOrderManager& order, QObject* parent)
    : QObject(parent)
    , m_order(order)
    , m_runner(std::make_unique<DragRunner>())
    , m_edgeScroller(new DragEdgeScroller(this))
{}

// Defined here because the header only declares DragRunner, and unique_ptr needs the complete type
// to delete it.
WidgetReorderController::~WidgetReorderController() = default;

// The runner is never null afterwards, which startDrag relies on when it calls exec without a
// check.
void WidgetReorderController::setDragRunner(std::unique_ptr<DragRunner> runner)
{
    m_runner = runner ? std::move(runner) : std::make_unique<DragRunner>();
}

std::unique_ptr<QMimeData> WidgetReorderController::payload(WidgetType kind)
{
    auto data = std::make_unique<QMimeData>();
    data->setData(QString::fromLatin1(mimeType), WidgetTypes::rawValue(kind).toUtf8());
    return data;
}

std::optional<WidgetType> WidgetReorderController::payloadKind(const QMimeData* data)
{
    if (!data || !data->hasFormat(QString::fromLatin1(mimeType)))
        return std::nullopt;
    const QByteArray raw = data->data(QString::fromLatin1(mimeType));
    // A kind's name is short; anything longer is not ours.
    if (raw.size() > 32)
        return std::nullopt;
    return WidgetTypes::fromRawValue(QString::fromUtf8(raw));
}

// The test for a running drag must come first: with no drag and a foreign payload both sides would
// be empty, and two empty optionals compare equal.
bool WidgetReorderController::accepts(const QMimeData* data) const
{
    // Only the drag this pane started: plain text, another pane's drag or a stale kind is refused.
    return m_dragged && payloadKind(data) == m_dragged;
}

Qt::DropAction WidgetReorderController::startDrag(WidgetType kind, QWidget* source)
{
    // A second drag during the first, or a missing source, is refused before any state changes.
    if (m_dragged || !source)
        return Qt::IgnoreAction;
    m_dragged = kind;
    Q_EMIT stateChanged();

    // The source may be deleted while the drag runs. The QDrag is its child and goes with it, so
    // it may be touched afterwards only if the guard still holds.
    QPointer<QWidget> guard(source);
    auto* drag = new QDrag(source);
    drag->setMimeData(payload(kind).release());
    drag->setPixmap(source->grab());
    const Qt::DropAction action = m_runner->exec(*drag, Qt::MoveAction);
    // A cancelled drag, or one released outside the pane, leaves nothing behind either.
    finish();
    if (guard)
        drag->deleteLater();
    return action;
}

void WidgetReorderController::finish()
{
    m_edgeScroller->stop();
    // Noted before the reset, so the second call after a drop emits nothing. Both values are empty
    // by the time listeners read them.
    const bool changed = m_dragged || m_target;
    m_dragged.reset();
    m_target.reset();
    if (changed)
        Q_EMIT stateChanged();
}

void WidgetReorderController::setTarget(std::optional<WidgetType> target)
{
    if (m_target == target)
        return;
    m_target = target;
    Q_EMIT stateChanged();
}

void WidgetReorderController::dragEnter(WidgetType target, QDragEnterEvent* event)
{
    if (!accepts(event->mimeData())) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
    // Copied before setTarget, whose signal runs other code. Dragging the timer onto the calendar
    // makes the calendar the target and moves the timer before it; entering the timer's own card
    // clears the target and moves nothing.
    const WidgetType dragged = *m_dragged;
    setTarget(dragged == target ? std::nullopt : std::optional<WidgetType>(target));
    if (dragged != target)
        m_order.move(dragged, target);
}

// Only accepts the event and updates the scrolling; the order changes on entering an item, not on
// moving within it.
void WidgetReorderController::dragMove(WidgetType, QWidget* item, QDragMoveEvent* event)
{
    if (!accepts(event->mimeData())) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
    updateAutoScroll(item, event->position().toPoint());
}

void WidgetReorderController::dragLeave(WidgetType target)
{
    // If another item has already become the target, a late leave from the old one must not clear
    // it.
    if (m_target == target)
        setTarget(std::nullopt);
    m_edgeScroller->stop();
}

void WidgetReorderController::drop(WidgetType, QDropEvent* event)
{
    if (!accepts(event->mimeData())) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
    // The order already holds its final state; the drop only ends the drag.
    finish();
}

void WidgetReorderController::updateAutoScroll(QWidget* item, const QPoint& position)
{
    QAbstractScrollArea* area = nullptr;
    // The search starts at the item's parent and stops at the nearest scroll area, so an outer one
    // is not scrolled.
    for (QWidget* w = item ? item->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto* candidate = qobject_cast<QAbstractScrollArea*>(w)) {
            area = candidate;
            break;
        }
    }
    if (!area) {
        m_edgeScroller->stop();
        return;
    }
    // The position is converted from the item to the viewport: 10 down in an item that starts 300
    // down the viewport becomes 310. mapTo needs the viewport to be an ancestor of the item.
    m_edgeScroller->follow(area, item->mapTo(area->viewport(), position));
}

} // namespace marbletray
