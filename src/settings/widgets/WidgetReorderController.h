#pragma once

#include "widgets/WidgetType.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>

class QAbstractScrollArea;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QMimeData;
class QWidget;

namespace marbletray {

class DragEdgeScroller;
class DragRunner;
class WidgetOrderManager;

/// The reordering drags of one widgets pane. A drag carries its kind in a private MIME type;
/// a row or card accepts only the drag this pane started, and entering another row or card
/// moves the dragged kind just before it at once (the order changes live, not on release).
/// The state is cleared when the drag ends, dropped or cancelled. The scroll area holding
/// the rows scrolls while the pointer hovers near its top or bottom edge. Main thread only.
class WidgetReorderController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WidgetReorderController)

public:
    static constexpr const char* mimeType = "application/x-marbletray-widget-kind";

    explicit WidgetReorderController(WidgetOrderManager& order, QObject* parent = nullptr);
    ~WidgetReorderController() override;

    /// Replaces the drag loop (tests deliver scripted events); null restores the platform's.
    void setDragRunner(std::unique_ptr<DragRunner> runner);

    /// The kind being dragged, none between drags.
    std::optional<WidgetType> draggedWidget() const { return m_dragged; }
    /// The row or card that an accepted drag hovers, none otherwise.
    std::optional<WidgetType> dropTarget() const { return m_target; }

    /// Runs a reordering drag of `kind` with `source` as its picture; returns when it ends.
    Qt::DropAction startDrag(WidgetType kind, QWidget* source);

    /// The payload of a drag of `kind`.
    static std::unique_ptr<QMimeData> payload(WidgetType kind);
    /// The kind a payload of ours carries; none for anything else.
    static std::optional<WidgetType> payloadKind(const QMimeData* data);

    /// Event handlers of the row or card of `target` (`item`).
    void dragEnter(WidgetType target, QDragEnterEvent* event);
    void dragMove(WidgetType target, QWidget* item, QDragMoveEvent* event);
    void dragLeave(WidgetType target);
    void drop(WidgetType target, QDropEvent* event);

Q_SIGNALS:
    /// `draggedWidget` or `dropTarget` changed: rows and cards refresh their look.
    void stateChanged();

private:
    /// Whether `data` is the payload of the drag under way.
    bool accepts(const QMimeData* data) const;
    void setTarget(std::optional<WidgetType> target);
    /// Scrolls the area holding `item` while the drag at `position` (in `item`) is near its edge.
    void updateAutoScroll(QWidget* item, const QPoint& position);
    void finish();

    WidgetOrderManager& m_order;
    std::unique_ptr<DragRunner> m_runner;
    std::optional<WidgetType> m_dragged;
    std::optional<WidgetType> m_target;
    DragEdgeScroller* m_edgeScroller;
};

} // namespace marbletray
