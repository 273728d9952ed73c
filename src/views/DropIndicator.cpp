/*
 * Draws the marker from left to right: a filled circle, a bar in the width left over, then the
 * number over the circle.
 */
#include "views/DropIndicator.h"

#include "platform/Strings.h"
#include "views/TextStyles.h"

#include <QPainter>

namespace marbletray {

QString DropIndicator::numberText(int value)
{
    return Strings::number(value);
}

void DropIndicator::paint(QPainter& painter, const QRectF& area, const QColor& accent) const
{
    const QColor fill = color.isValid() ? color : accent;
    const qreal top = area.center().y() - height / 2;
    const QRectF badge(area.left() + inset, top, height, height);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(badge);
    const qreal barLeft = badge.right() + spacing;
    const qreal barRight = area.right() - inset;
    // The bar starts 8 + 14 + 4 = 26 in and ends 8 short of the right edge, so an area 34 wide or
    // less shows the badge alone.
    if (barRight > barLeft) {
        painter.drawRect(QRectF(barLeft, area.center().y() - barHeight / 2, barRight - barLeft, barHeight));
    }
    QFont font = TextStyles::font(TextStyles::Style::Badge, painter.font());
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(badge, Qt::AlignCenter, numberText(number()));
    painter.restore();
}

} // namespace marbletray
