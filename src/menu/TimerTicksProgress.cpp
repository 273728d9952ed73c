/*
 * Draws a bar of separate ticks whose number follows from the width and whose lit part follows
 * from the progress. The widget only holds the values and asks for repaints. Counting and painting
 * are static functions without widget state, so other rows get the same bar from their own
 * painter.
 */
#include "menu/TimerTicksProgress.h"

#include "platform/look/Palette.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace marbletray {

TimerTicksProgress::TimerTicksProgress(double progress, const QColor& tint, double tickWidth, double spacing,
                                       QWidget* parent)
    : QWidget(parent)
    , m_progress(progress)
    , m_tint(tint)
    , m_tickWidth(tickWidth)
    , m_spacing(spacing)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(14);
}

void TimerTicksProgress::setProgress(double progress)
{
    if (progress == m_progress)
        return;
    m_progress = progress;
    update();
}

QColor TimerTicksProgress::tint() const
{
    // Looked up on each call instead of being stored, so a repaint uses the palette's current
    // orange.
    return m_tint.isValid() ? m_tint : Palette::system(Palette::SystemColor::Orange);
}

// n ticks need n * tickWidth + (n - 1) * spacing, hence the one spacing added to the width. For
// 100 points with ticks of 3 and gaps of 4, 104 / 7 gives 14 ticks, which take up 94. Tick and gap
// together must be more than zero.
int TimerTicksProgress::tickCount(double width, double tickWidth, double spacing)
{
    const double step = tickWidth + spacing;
    return std::max(2, static_cast<int>((width + spacing) / step));
}

int TimerTicksProgress::filledCount(int count, double progress)
{
    // With the arguments in this order a NaN becomes 0. Of 14 ticks, 0.25 lights 4 (3.5 rounded
    // up) and 0.03 lights none.
    const double p = std::min(1.0, std::max(0.0, progress));
    return static_cast<int>(std::round(count * p));
}

void TimerTicksProgress::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintTicks(painter, QRectF(rect()), m_progress, tint(), m_tickWidth, m_spacing);
}

void TimerTicksProgress::paintTicks(QPainter& painter, const QRectF& area, double progress,
                                    const QColor& tint, double tickWidth, double spacing)
{
    // The painter may belong to another widget's paint code, so its hints and pen are put back at
    // the end.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const double step = tickWidth + spacing;
    const int count = tickCount(area.width(), tickWidth, spacing);
    const int filled = filledCount(count, progress);
    QColor dim = tint;
    dim.setAlphaF(0.25F);
    // One path per state keeps a bar of any width to two fills.
    QPainterPath litPath;
    QPainterPath dimPath;
    const double radius = tickWidth / 2;
    for (int i = 0; i < count; ++i) {
        const QRectF tick(area.left() + i * step, area.top(), tickWidth, area.height());
        (i < filled ? litPath : dimPath).addRoundedRect(tick, radius, radius);
    }
    painter.fillPath(dimPath, dim);
    painter.fillPath(litPath, tint);
    painter.restore();
}

} // namespace marbletray
