/*
 * Wraps a preview widget and a round mark into one checkless button. The constructor fixes the
 * preview at its natural size inside a frame of set width; after that setSelected changes the
 * flag, redraws the mark's pixmap and asks for a repaint of the card's background. The owner
 * decides which card is selected, since a click here changes nothing by itself.
 */
#include "settings/WidgetStyleCard.h"

#include "platform/Palette.h"
#include "platform/Symbols.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace marbletray {

WidgetStyleCard::WidgetStyleCard(QWidget* preview, bool neutralBackdrop, QWidget* parent)
    : QAbstractButton(parent)
    , m_preview(preview)
    , m_mark(new QLabel(this))
{
    setCheckable(false);
    setFocusPolicy(Qt::StrongFocus);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(8);
    // The frame cuts a wider row off at its right end; a narrower one sits at the left.
    auto* frame = new QWidget(this);
    // The style sheet below selects by this name, which keeps the backdrop off the preview inside
    // the frame.
    frame->setObjectName(QStringLiteral("previewFrame"));
    frame->setFixedWidth(previewWidth);
    if (neutralBackdrop) {
        const QColor backdrop = Palette::withAlpha(palette().color(QPalette::WindowText), 0.06);
        frame->setStyleSheet(QStringLiteral("#previewFrame { background: %1; border-radius: 8px; }")
                                 .arg(backdrop.name(QColor::HexArgb)));
        frame->setAttribute(Qt::WA_StyledBackground);
    }
    preview->setParent(frame);
    // Mouse events pass through the preview to the card, which then reports the click.
    preview->setAttribute(Qt::WA_TransparentForMouseEvents);
    const QSize natural = preview->sizeHint();
    // The frame has no layout, so the preview keeps its own width: a hint of 300 by 22 is cut to
    // 240 by 22. The minimum of 1 covers an invalid hint, whose sides are -1.
    preview->setGeometry(0, 0, std::max(natural.width(), 1), std::max(natural.height(), 1));
    frame->setFixedHeight(std::max(natural.height(), 1));
    row->addWidget(frame);
    row->addStretch(1);
    row->addWidget(m_mark);
    drawMark();
}

void WidgetStyleCard::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    drawMark();
    update();
}

QSize WidgetStyleCard::sizeHint() const
{
    return layout()->sizeHint();
}

// The colours are baked into the pixmap, so this must run again after a change of selection or
// palette.
void WidgetStyleCard::drawMark()
{
    const QColor accent = palette().color(QPalette::Highlight);
    m_mark->setPixmap(QPixmap::fromImage(Symbols::image(
        m_selected ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle"), 16,
        m_selected ? accent : Palette::withAlpha(Palette::secondaryLabel(), 0.4), devicePixelRatioF())));
}

void WidgetStyleCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = palette().color(QPalette::Highlight);
    // The inset is half of the 1.5 pen, so the outer edge of the ring stays inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    painter.setBrush(m_selected ? Palette::withAlpha(accent, 0.1)
                                : Palette::withAlpha(Palette::secondaryLabel(), 0.05));
    painter.setPen(m_selected ? QPen(accent, 1.5) : QPen(Qt::NoPen));
    painter.drawRoundedRect(box, 10, 10);
    if (hasFocus()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Palette::withAlpha(accent, 0.5), 1, Qt::DotLine));
        painter.drawRoundedRect(box.adjusted(2, 2, -2, -2), 8, 8);
    }
}

void WidgetStyleCard::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange)
        drawMark();
    QAbstractButton::changeEvent(event);
}

} // namespace marbletray
