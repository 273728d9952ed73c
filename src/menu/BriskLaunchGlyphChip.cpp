/*
 * Paints a slot's character on a rounded, tinted square. The static paint() does the drawing and
 * asks the other static helpers for colours and font size, so it serves both this widget and code
 * that draws into a pixmap. The widget itself only stores the values and passes them on with its
 * palette's text colour.
 */
#include "menu/BriskLaunchGlyphChip.h"

#include "model/LinkItem.h"
#include "platform/look/Palette.h"
#include "widgets/MenuRowValues.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>

namespace marbletray {

BriskLaunchGlyphChip::BriskLaunchGlyphChip(const QString& glyph, const std::optional<QString>& colorKey,
                                           int size, QWidget* parent)
    : QWidget(parent)
    , m_glyph(glyph)
    , m_colorKey(colorKey)
    , m_size(size)
{
    setFixedSize(size, size);
}

QColor BriskLaunchGlyphChip::baseColor(const std::optional<QString>& colorKey)
{
    // A key that yields no colour falls back to grey as well, so callers need not check it first.
    return LinkItem::colorForKey(colorKey).value_or(Palette::system(Palette::SystemColor::Gray));
}

QColor BriskLaunchGlyphChip::glyphColor(const QString& glyph, const std::optional<QString>& colorKey,
                                        const QColor& primary)
{
    if (MenuRowValues::isEmoji(glyph))
        return primary;
    return MenuRowValues::letterIsBlack(baseColor(colorKey)) ? QColor(Qt::black) : QColor(Qt::white);
}

qreal BriskLaunchGlyphChip::glyphPixelSize(const QString& glyph, int size)
{
    return (MenuRowValues::isEmoji(glyph) ? 0.78 : 0.56) * size;
}

void BriskLaunchGlyphChip::paint(QPainter& painter, const QRectF& rect, const QString& glyph,
                                 const std::optional<QString>& colorKey, const QColor& primary)
{
    // Only the width is read: the corners, the font and the room for the text follow from it,
    // hence the need for a square. A side of 32 gives corners of 10.24.
    const qreal size = rect.width();
    // The painter belongs to the caller, so its pen, brush, font and hints are put back at the
    // end.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::withAlpha(baseColor(colorKey), 0.62));
    painter.drawRoundedRect(rect, 0.32 * size, 0.32 * size);

    QFont font = QApplication::font();
    font.setWeight(QFont::DemiBold);
    const qreal full = glyphPixelSize(glyph, int(size));
    font.setPixelSize(std::max(1, qRound(full)));
    // One line; shrinks down to half its size before it is cut.
    const qreal available = size - 2;
    const qreal width = QFontMetricsF(font).horizontalAdvance(glyph);
    // A letter glyph at size 32 starts at 17.92 with 30 available. Measured 45 wide, it shrinks to
    // 17.92 * 30 / 45, about 12 pixels; from 60 on it stops at half, 9 pixels, and the elision
    // below cuts the rest. The floor of 1 is there because Qt refuses a pixel size of zero.
    if (width > available && width > 0)
        font.setPixelSize(std::max(1, qRound(std::max(full / 2, full * available / width))));
    painter.setFont(font);
    painter.setPen(glyphColor(glyph, colorKey, primary));
    const QString shown = painter.fontMetrics().elidedText(glyph, Qt::ElideRight, int(available));
    painter.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, shown);
    painter.restore();
}

void BriskLaunchGlyphChip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, QRectF(0, 0, m_size, m_size), m_glyph, m_colorKey, palette().color(QPalette::WindowText));
}

} // namespace marbletray
