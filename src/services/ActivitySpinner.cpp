/*
 * Draws a three-quarter arc that a timer turns clockwise while the widget is shown; reduced motion
 * is looked up at each show.
 */
#include "services/ActivitySpinner.h"

#include "platform/look/Motion.h"

#include <QPainter>
#include <QPen>

#include <algorithm>

namespace marbletray {
namespace {
// 50 ms at 30 degrees each gives 12 steps, one turn in 600 ms.
constexpr int frameIntervalMs = 50;
constexpr int stepDegrees = 30;
} // namespace

ActivitySpinner::ActivitySpinner(int diameter, QWidget* parent)
    : QWidget(parent)
{
    setFixedSize(diameter, diameter);
    m_timer.setInterval(frameIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + stepDegrees) % 360;
        update();
    });
}

void ActivitySpinner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal penWidth = std::max(1.5, width() / 8.0);
    QPen pen(palette().color(QPalette::WindowText), penWidth);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    const QRectF box = QRectF(rect()).adjusted(penWidth, penWidth, -penWidth, -penWidth);
    // Qt counts arcs in sixteenths of a degree, counter-clockwise; the negated start makes growing
    // angles turn clockwise: 30 starts at -480.
    painter.drawArc(box, -m_angle * 16, 270 * 16);
}

void ActivitySpinner::showEvent(QShowEvent* event)
{
    if (!Motion::reduced()) {
        m_timer.start();
    }
    QWidget::showEvent(event);
}

void ActivitySpinner::hideEvent(QHideEvent* event)
{
    m_timer.stop();
    QWidget::hideEvent(event);
}

} // namespace marbletray
