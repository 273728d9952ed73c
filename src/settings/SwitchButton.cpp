/*
 * Draws an on/off switch by hand over QAbstractButton, which keeps the checked state and turns
 * clicks and Space into toggles. The constructor fixes the size policy to the hint, and painting
 * reads the checked, enabled and focus states anew, so this code stores no state of its own.
 */
#include "settings/SwitchButton.h"

#include "platform/look/Palette.h"

#include <QPainter>
#include <QPainterPath>

namespace marbletray {

SwitchButton::SwitchButton(QWidget* parent)
    : QAbstractButton(parent)
{
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize SwitchButton::sizeHint() const
{
    // Room for the focus ring around the track.
    return {trackWidth + 4, trackHeight + 4};
}

bool SwitchButton::hitButton(const QPoint& pos) const
{
    return rect().contains(pos);
}

void SwitchButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // In a widget of the hinted 36 by 22 the track starts at (2, 2), which leaves the ring its two
    // pixels.
    const QRectF track(2, (height() - trackHeight) / 2.0, trackWidth, trackHeight);
    const qreal radius = trackHeight / 2.0;
    const QPalette& colors = palette();
    QColor fill = isChecked() ? colors.color(QPalette::Highlight)
                              : Palette::withAlpha(colors.color(QPalette::WindowText), 0.18);
    // Scales the alpha already there, so a disabled off track goes from 0.18 to 0.09.
    if (!isEnabled())
        fill = Palette::withAlpha(fill, fill.alphaF() * 0.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(track, radius, radius);

    const qreal knob = trackHeight - 4;
    // The knob is 14 wide: its left edge is at 4 when off and at 34 - 2 - 14 = 18 when on.
    const qreal x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
    painter.setBrush(Qt::white);
    painter.setPen(QPen(Palette::withAlpha(Qt::black, 0.15), 0.5));
    painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));

    if (hasFocus()) {
        QPen ring(Palette::withAlpha(colors.color(QPalette::Highlight), 0.6), 2);
        painter.setPen(ring);
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(track.adjusted(-1, -1, 1, 1), radius + 1, radius + 1);
    }
}

} // namespace marbletray
