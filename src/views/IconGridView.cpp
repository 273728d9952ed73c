/*
 * Lays out, paints and hit-tests a fixed-size grid of icon cells. All geometry comes from
 * cellRect, which painting, tooltips and clicks share, so what is drawn and what reacts to the
 * pointer stay in step. A click is a left press and release in the same cell; it calls the
 * callback with the symbol, and the highlight moves only when setSelectedSymbol is called.
 */
#include "views/IconGridView.h"

#include "platform/Strings.h"
#include "platform/look/Palette.h"
#include "platform/look/Symbols.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

namespace marbletray {
namespace {
int runWidth(int count)
{
    // A run has one gap fewer than it has cells: 8 cells take 8 * 30 + 7 * 6 = 282. Zero is
    // handled apart, as the formula would give -6.
    return count > 0 ? count * IconGridView::cellSize + (count - 1) * IconGridView::spacing : 0;
}
} // namespace

IconGridView::IconGridView(std::vector<IconEntry> icons, const QString& selectedSymbol,
                           std::function<void(const QString& symbol)> onSelect, QWidget* parent)
    : QWidget(parent)
    , m_icons(std::move(icons))
    , m_selectedSymbol(selectedSymbol)
    , m_onSelect(std::move(onSelect))
{
    setObjectName(QStringLiteral("iconGridView"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

std::vector<IconGridView::Row> IconGridView::rows(int count)
{
    std::vector<Row> result;
    for (int start = 0; start < count; start += perRow) {
        // 19 icons give the runs {0, 8}, {8, 8} and {16, 3}; a count of zero gives no rows.
        result.push_back(Row{start, std::min(perRow, count - start)});
    }
    return result;
}

QSize IconGridView::gridSize(int count)
{
    const std::vector<Row> all = rows(count);
    if (all.empty()) {
        return {0, 0};
    }
    const int rowCount = static_cast<int>(all.size());
    // Only the last row can be short, so the first one is the widest. 19 icons need 282 by 3 * 30
    // + 2 * 6 = 102.
    return {runWidth(all.front().count), rowCount * cellSize + (rowCount - 1) * spacing};
}

QSize IconGridView::sizeHint() const
{
    return gridSize(static_cast<int>(m_icons.size()));
}

void IconGridView::setSelectedSymbol(const QString& symbol)
{
    if (symbol != m_selectedSymbol) {
        m_selectedSymbol = symbol;
        update();
    }
}

QRect IconGridView::cellRect(int index) const
{
    const int count = static_cast<int>(m_icons.size());
    if (index < 0 || index >= count) {
        return {};
    }
    const QSize grid = gridSize(count);
    const int left = (width() - grid.width()) / 2;
    const int rowIndex = index / perRow;
    const int inRow = std::min(perRow, count - rowIndex * perRow);
    // Centres a short row within the grid: 3 icons are 102 wide, so they start (282 - 102) / 2 =
    // 90 to the right of the full rows.
    const int x0 = left + (grid.width() - runWidth(inRow)) / 2;
    return QRect(x0 + (index % perRow) * (cellSize + spacing), rowIndex * (cellSize + spacing), cellSize,
                 cellSize);
}

std::optional<int> IconGridView::indexAt(const QPoint& point) const
{
    // The gaps between cells belong to no cell, so a point there finds nothing.
    for (int i = 0; i < static_cast<int>(m_icons.size()); ++i) {
        if (cellRect(i).contains(point)) {
            return i;
        }
    }
    return std::nullopt;
}

bool IconGridView::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        if (const std::optional<int> index = indexAt(help->pos())) {
            QToolTip::showText(help->globalPos(), Strings::text(m_icons[static_cast<size_t>(*index)].nameKey),
                               this, cellRect(*index));
        } else {
            QToolTip::hideText();
            event->ignore();
        }
        // True in both cases keeps the event from QWidget, which would otherwise handle the
        // tooltip itself.
        return true;
    }
    return QWidget::event(event);
}

void IconGridView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = palette().color(QPalette::Highlight);
    const QColor primary = palette().color(QPalette::WindowText);
    QColor faint = Palette::secondaryLabel();
    faint.setAlphaF(0.1);
    for (int i = 0; i < static_cast<int>(m_icons.size()); ++i) {
        const IconEntry& icon = m_icons[static_cast<size_t>(i)];
        const bool selected = icon.symbol == m_selectedSymbol;
        const QRectF cell = cellRect(i);
        QPainterPath shape;
        shape.addRoundedRect(cell, 6, 6);
        painter.fillPath(shape, selected ? accent : faint);
        const QRectF glyph(cell.center() - QPointF(glyphSize / 2.0, glyphSize / 2.0),
                           QSizeF(glyphSize, glyphSize));
        painter.drawImage(
            glyph, Symbols::image(icon.symbol, glyphSize, selected ? QColor(Qt::white) : primary, 2.0));
    }
}

void IconGridView::mousePressEvent(QMouseEvent* event)
{
    // A press with another button, or outside the cells, also drops a press remembered earlier.
    m_pressed = event->button() == Qt::LeftButton ? indexAt(event->position().toPoint()) : std::nullopt;
}

void IconGridView::mouseReleaseEvent(QMouseEvent* event)
{
    // The press is taken and cleared before the callback runs, so each press selects at most once,
    // and a release over a different cell selects nothing.
    const std::optional<int> pressed = std::exchange(m_pressed, std::nullopt);
    if (pressed && event->button() == Qt::LeftButton && indexAt(event->position().toPoint()) == pressed &&
        m_onSelect) {
        m_onSelect(m_icons[static_cast<size_t>(*pressed)].symbol);
    }
}

} // namespace marbletray
