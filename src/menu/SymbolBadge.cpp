/*
 * Paints a filled circle over the whole fixed-size widget and then a white symbol image centred on
 * it.
 */
#include "menu/SymbolBadge.h"

#include "platform/look/Symbols.h"

#include <QPainter>

namespace marbletray {

SymbolBadge::SymbolBadge(const QColor& color, const QString& symbol, int symbolSize, QWidget* parent)
    : QWidget(parent)
    , m_color(color)
    , m_symbol(symbol)
    , m_symbolSize(symbolSize)
{
    setFixedSize(40, 40);
}

void SymbolBadge::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(m_color);
    p.drawEllipse(rect());
    const int size = m_symbolSize;
    // Asked for at the screen's pixel ratio but drawn into a rectangle in logical units, so the
    // symbol keeps its size on dense screens.
    const QImage symbol = Symbols::image(m_symbol, size, Qt::white, devicePixelRatioF());
    p.drawImage(QRectF((width() - size) / 2.0, (height() - size) / 2.0, size, size), symbol);
}

} // namespace marbletray
