/*
 * Draws a row of rising bars through two static functions that need no widget: one works out the
 * rectangles, the other fills them lit or faint in a given area. The paint event only hands the
 * widget's own rectangle and stored values to the second.
 */
#include "menu/SignalBarsView.h"

#include "platform/look/Palette.h"
#include "widgets/MenuRowValues.h"

#include <QPainter>

#include <algorithm>

namespace marbletray {

SignalBarsView::SignalBarsView(double fraction, const QColor& tint, int count, QWidget* parent)
    : QWidget(parent)
    , m_fraction(fraction)
    , m_tint(tint.isValid() ? tint : Palette::system(Palette::SystemColor::Cyan))
    , m_count(std::max(2, count))
{}

void SignalBarsView::setFraction(double fraction)
{
    m_fraction = fraction;
    update();
}

QList<QRectF> SignalBarsView::barRects(const QSizeF& size, int count)
{
    // At least two bars, since the height step below divides by count - 1.
    count = std::max(2, count);
    const double w = std::max(1.0, (size.width() - gap * (count - 1)) / count);
    QList<QRectF> bars;
    for (int i = 0; i < count; ++i) {
        // Heights rise evenly from 30 % to the full height: 6 bars in an area 8 high are 2.4, 3.52
        // and so on up to 8.
        const double h = size.height() * (0.3 + 0.7 * i / (count - 1));
        bars << QRectF(i * (w + gap), size.height() - h, w, h);
    }
    return bars;
}

void SignalBarsView::paint(QPainter& painter, const QRectF& area, double fraction, const QColor& tint,
                           int count)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const int lit = MenuRowValues::litBars(fraction, count);
    const QList<QRectF> bars = barRects(area.size(), count);
    for (int i = 0; i < bars.size(); ++i) {
        painter.setBrush(i < lit ? tint : Palette::withAlpha(tint, 0.25));
        painter.drawRoundedRect(bars[i].translated(area.topLeft()), 1, 1);
    }
    painter.restore();
}

void SignalBarsView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, QRectF(rect()), m_fraction, m_tint, m_count);
}

} // namespace marbletray
