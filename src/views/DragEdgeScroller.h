#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QTimer>

class QAbstractScrollArea;

namespace marbletray {

/// Scrolls a scroll area while a drag holds the pointer near its top or bottom edge, faster
/// nearer the edge and the longer it is held there, so that a drag reaches any row of a
/// long list. After each step the drag is made to look again where the pointer stands: the
/// content under it moved, and a drag asks its target only when the pointer moves. Main
/// thread only.
class DragEdgeScroller final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DragEdgeScroller)

public:
    /// Distance from an edge, in pixels, within which a drag scrolls.
    static constexpr int margin = 32;
    static constexpr int intervalMs = 16;
    /// Pixels a step moves at the margin's inner end and at the very edge.
    static constexpr int slowestStep = 2;
    static constexpr int fastestStep = 24;
    /// How much faster a step gets for each second the pointer stays near the edge, and at most.
    static constexpr double speedUpPerSecond = 1.0;
    static constexpr double mostSpeedUp = 4.0;

    explicit DragEdgeScroller(QObject* parent = nullptr);
    ~DragEdgeScroller() override;

    /// A drag over `area` stands at `inViewport` (viewport coordinates): scrolling starts
    /// near an edge and stops away from both.
    void follow(QAbstractScrollArea* area, const QPoint& inViewport);
    /// The drag left, dropped or ended: no more scrolling.
    void stop();
    bool isScrolling() const { return m_timer.isActive(); }

    /// Signed pixels a step moves for a pointer at `y` in a viewport `height` tall, before any
    /// speed-up: 0 away from the edges, growing towards an edge, negative upwards.
    static int stepAt(int y, int height);

    /// One step; exposed for tests.
    void scrollOnce();

Q_SIGNALS:
    /// The content moved under the pointer at `inViewport`: the landing place follows.
    void scrolled(const QPoint& inViewport);

private:
    /// Asks the platform's drag to look again at where the pointer stands.
    void pointerStandsStill() const;

    QPointer<QAbstractScrollArea> m_area;
    QPoint m_pos;
    QTimer m_timer;
    QElapsedTimer m_held;
    /// Pixels not yet scrolled, where the scroll bar counts rows.
    double m_carry = 0;
};

} // namespace marbletray
