#include "views/DragEdgeScroller.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace marbletray {

DragEdgeScroller::DragEdgeScroller(QObject* parent)
    : QObject(parent)
{
    m_timer.setInterval(intervalMs);
    connect(&m_timer, &QTimer::timeout, this, &DragEdgeScroller::scrollOnce);
}

DragEdgeScroller::~DragEdgeScroller() = default;

int DragEdgeScroller::stepAt(int y, int height)
{
    // A short view keeps a still middle: the margins never take more than a third each.
    const int zone = std::max(1, std::min(margin, height / 3));
    int depth = 0;
    int sign = 0;
    if (y < zone) {
        depth = zone - y;
        sign = -1;
    } else if (y >= height - zone) {
        depth = y - (height - zone) + 1;
        sign = 1;
    } else {
        return 0;
    }
    // Past the edge (over the frame) counts as at it. Squared: slow near the margin's inner
    // end, for a row or two, and fast at the very edge.
    const double closeness = std::clamp(depth / double(zone), 0.0, 1.0);
    const double step = slowestStep + (fastestStep - slowestStep) * closeness * closeness;
    return sign * int(std::lround(step));
}

void DragEdgeScroller::follow(QAbstractScrollArea* area, const QPoint& inViewport)
{
    if (!area || stepAt(inViewport.y(), area->viewport()->height()) == 0) {
        stop();
        return;
    }
    if (m_area != area) {
        m_carry = 0;
    }
    m_area = area;
    m_pos = inViewport;
    if (!m_timer.isActive()) {
        m_held.start();
        m_carry = 0;
        m_timer.start();
    }
}

void DragEdgeScroller::stop()
{
    m_timer.stop();
    m_area = nullptr;
    m_carry = 0;
}

void DragEdgeScroller::scrollOnce()
{
    if (!m_area) {
        stop();
        return;
    }
    const int step = stepAt(m_pos.y(), m_area->viewport()->height());
    if (step == 0) {
        stop();
        return;
    }
    const double seconds = m_held.isValid() ? m_held.elapsed() / 1000.0 : 0.0;
    const double speedUp = 1.0 + std::min(mostSpeedUp - 1.0, seconds * speedUpPerSecond);
    m_carry += step * speedUp;
    // An item view that scrolls by items counts its scroll bar in rows.
    int unit = 1;
    if (auto* view = qobject_cast<QAbstractItemView*>(m_area.data());
        view && view->verticalScrollMode() == QAbstractItemView::ScrollPerItem) {
        const QModelIndex top = view->indexAt(QPoint(0, 0));
        unit = std::max(1, top.isValid() ? view->visualRect(top).height() : 1);
    }
    const int units = int(m_carry / unit);
    if (units == 0) {
        return;
    }
    m_carry -= units * unit;
    QScrollBar* bar = m_area->verticalScrollBar();
    const int before = bar->value();
    bar->setValue(before + units);
    if (bar->value() == before) {
        // At the end: nothing more to show.
        m_carry = 0;
        return;
    }
    Q_EMIT scrolled(m_pos);
    pointerStandsStill();
}

void DragEdgeScroller::pointerStandsStill() const
{
    // Qt's drag loop watches the application's pointer moves and asks the window under the
    // pointer again on each; a move to where the pointer already is makes it answer for the
    // row now there (whether a drop is allowed), as it would after a real move.
    QWidget* viewport = m_area ? m_area->viewport() : nullptr;
    QWindow* window = viewport && viewport->window() ? viewport->window()->windowHandle() : nullptr;
    if (!window) {
        return;
    }
    const QPointF global = viewport->mapToGlobal(QPointF(m_pos));
    const QPointF local = window->mapFromGlobal(global);
    QCoreApplication::postEvent(window, new QMouseEvent(QEvent::MouseMove, local, local, global, Qt::NoButton,
                                                        QGuiApplication::mouseButtons(),
                                                        QGuiApplication::keyboardModifiers()));
}

} // namespace marbletray
