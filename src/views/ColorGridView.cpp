/*
 * Shows the palette of `LinkItem` as centred rows of round swatches and reports the one clicked.
 * No positions are stored: `swatchRect` works them out from the palette and the current width, and
 * painting, hit testing and tooltips all go through it, so they agree. A click only calls
 * `m_onSelect`; the ring moves when `setSelectedKey` is called.
 */
#include "views/ColorGridView.h"

#include "model/LinkItem.h"
#include "model/LinkItemTables.h"
#include "platform/Strings.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace marbletray {
namespace {
// One gap fewer than swatches: five swatches have four gaps between them.
int rowWidth(size_t count)
{
    return static_cast<int>(count) * ColorGridView::swatchSize +
           (static_cast<int>(count) - 1) * ColorGridView::spacing;
}

int gridWidth()
{
    size_t widest = 0;
    for (const auto& row : LinkItem::availableColors()) {
        widest = std::max(widest, row.size());
    }
    return rowWidth(widest);
}
} // namespace

ColorGridView::ColorGridView(const QString& selectedKey, std::function<void(const QString& key)> onSelect,
                             QWidget* parent)
    : QWidget(parent)
    , m_selectedKey(selectedKey)
    , m_onSelect(std::move(onSelect))
{
    setObjectName(QStringLiteral("colorGridView"));
    // The size hint is the only size a layout may give, so the grid is neither stretched nor
    // squeezed.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ColorGridView::setSelectedKey(const QString& key)
{
    if (key != m_selectedKey) {
        m_selectedKey = key;
        update();
    }
}

QSize ColorGridView::sizeHint() const
{
    const int rows = static_cast<int>(LinkItem::availableColors().size());
    return {gridWidth() + 2 * margin, rows * swatchSize + (rows - 1) * spacing + 2 * margin};
}

// Row and column, from 0, of the first entry with the selected key; none when the palette lacks
// that key.
std::optional<std::pair<int, int>> ColorGridView::selectedPosition() const
{
    const auto& palette = LinkItem::availableColors();
    for (size_t r = 0; r < palette.size(); ++r) {
        for (size_t c = 0; c < palette[r].size(); ++c) {
            if (palette[r][c].key == m_selectedKey) {
                return std::pair<int, int>(static_cast<int>(r), static_cast<int>(c));
            }
        }
    }
    return std::nullopt;
}

QRect ColorGridView::swatchRect(const QString& key) const
{
    const auto& palette = LinkItem::availableColors();
    // Equals `margin` at the hinted width; in a wider widget the grid stays centred. Vertically it
    // starts at `margin` whatever the height.
    const int left = (width() - gridWidth()) / 2;
    for (size_t r = 0; r < palette.size(); ++r) {
        // Each row is centred under the widest.
        const int x0 = left + (gridWidth() - rowWidth(palette[r].size())) / 2;
        const int y = margin + static_cast<int>(r) * (swatchSize + spacing);
        for (size_t c = 0; c < palette[r].size(); ++c) {
            if (palette[r][c].key == key) {
                return QRect(x0 + static_cast<int>(c) * (swatchSize + spacing), y, swatchSize, swatchSize);
            }
        }
    }
    // A key outside the palette gets a null rectangle, which contains no point, so `keyAt` cannot
    // return it.
    return {};
}

// Tests the square around each swatch, so the corners outside the circle count as a hit while the
// gaps between swatches do not.
std::optional<QString> ColorGridView::keyAt(const QPoint& point) const
{
    for (const ColorEntry& entry : LinkItem::allColors()) {
        if (swatchRect(entry.key).contains(point)) {
            return entry.key;
        }
    }
    return std::nullopt;
}

bool ColorGridView::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const std::optional<QString> key = keyAt(help->pos());
        for (const ColorEntry& entry : LinkItem::allColors()) {
            if (key && entry.key == *key) {
                // Given the swatch's rectangle, Qt hides the tooltip once the pointer leaves it,
                // so a neighbour's name can follow.
                QToolTip::showText(help->globalPos(), Strings::text(entry.nameKey), this, swatchRect(*key));
                return true;
            }
        }
        QToolTip::hideText();
        // An ignored tooltip event is offered to the parent widget, which may have a tooltip of
        // its own for this place.
        event->ignore();
        return true;
    }
    return QWidget::event(event);
}

void ColorGridView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor outline = palette().color(QPalette::WindowText);
    // Copied before the alpha is lowered: the ring is drawn in the full text colour, the thin
    // outline at 30 %.
    const QColor ring = outline;
    outline.setAlphaF(0.3);
    for (const ColorEntry& entry : LinkItem::allColors()) {
        const QRectF swatch = QRectF(swatchRect(entry.key));
        painter.setPen(Qt::NoPen);
        painter.setBrush(entry.color());
        painter.drawEllipse(swatch);
        // Otherwise the next ellipse would be filled too, and the larger ring would cover the
        // swatch.
        painter.setBrush(Qt::NoBrush);
        if (entry.key == m_selectedKey) {
            // Half the difference on each side gives a circle of diameter `ringSize` around the
            // same centre.
            const qreal grow = (ringSize - swatchSize) / 2.0;
            painter.setPen(QPen(ring, 2.5));
            painter.drawEllipse(swatch.adjusted(-grow, -grow, grow, grow));
        } else {
            painter.setPen(QPen(outline, 0.5));
            painter.drawEllipse(swatch);
        }
    }
}

void ColorGridView::mousePressEvent(QMouseEvent* event)
{
    // A press in a gap or with another button clears the remembered key, so no selection can
    // follow from it.
    m_pressedKey = event->button() == Qt::LeftButton ? keyAt(event->position().toPoint()) : std::nullopt;
}

void ColorGridView::mouseReleaseEvent(QMouseEvent* event)
{
    // Taken and cleared before anything is tested, so every release ends the press, and the
    // callback runs with none pending. The key is reported only if the left button is released
    // over the swatch it was pressed on; sliding off cancels the click.
    const std::optional<QString> pressed = std::exchange(m_pressedKey, std::nullopt);
    if (pressed && event->button() == Qt::LeftButton && keyAt(event->position().toPoint()) == pressed &&
        m_onSelect) {
        m_onSelect(*pressed);
    }
}

} // namespace marbletray
