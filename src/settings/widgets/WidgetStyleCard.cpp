/*
 * Wraps a preview widget in a card that acts as one button. The preview sits in a frame that lets
 * the mouse through, so a click anywhere on the card goes out through the signals of
 * QAbstractButton. A click does not select the card: the host calls setSelected, which repaints it
 * and swaps the mark. The card's colours are read at each paint, but the mark is a stored pixmap
 * and has to be made again when the selection or the palette changes.
 */
#include "settings/widgets/WidgetStyleCard.h"

#include "platform/look/Palette.h"
#include "settings/widgets/WidgetPanels.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace marbletray {

namespace {

constexpr int cardPadding = 8;
constexpr int markSize = 16;
constexpr qreal cardCornerRadius = 10;
constexpr qreal backdropRadius = 8;

} // namespace

WidgetStyleCard::WidgetStyleCard(QWidget* preview, bool backdrop, QWidget* parent)
    : QAbstractButton(parent)
    , m_preview(preview)
    , m_backdrop(backdrop)
{
    setCursor(Qt::PointingHandCursor);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(cardPadding, cardPadding, cardPadding, cardPadding);
    layout->setSpacing(8);

    // The frame cuts a wider row at 240 points; a narrower one sits at its leading edge.
    m_frame = new QWidget(this);
    m_frame->setFixedWidth(previewWidth);
    // Set on the frame too, so a press beside a narrow preview also goes straight to the card.
    m_frame->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* frameLayout = new QHBoxLayout(m_frame);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    // The preview now belongs to the frame and is deleted with the card.
    m_preview->setParent(m_frame);
    // The row's own click action (open the forecast page) must never fire from here.
    m_preview->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_preview->setFocusPolicy(Qt::NoFocus);
    frameLayout->addWidget(m_preview, 0, Qt::AlignLeft | Qt::AlignVCenter);
    frameLayout->addStretch(1);
    // The height is read once, here. The preview should have its content before it is passed in,
    // because later growth does not enlarge the frame.
    m_frame->setFixedHeight(m_preview->sizeHint().height());
    layout->addWidget(m_frame);
    layout->addStretch(1);

    m_mark = new QLabel(this);
    m_mark->setObjectName(QStringLiteral("markLabel"));
    m_mark->setFixedSize(markSize, markSize);
    layout->addWidget(m_mark);
    updateMark();
}

void WidgetStyleCard::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    updateMark();
    update();
}

// The layout alone decides the size; the button's text and icon play no part, since paintEvent
// does not draw them.
QSize WidgetStyleCard::sizeHint() const
{
    return layout()->sizeHint();
}

void WidgetStyleCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = WidgetPanelParts::accentColor(this);
    // Half of the 1.5 pen width, so the selection border is not clipped at the card's edge.
    const QRectF box = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    QPainterPath shape;
    shape.addRoundedRect(box, cardCornerRadius, cardCornerRadius);
    painter.fillPath(shape, m_selected ? Palette::withAlpha(accent, 0.1)
                                       : Palette::withAlpha(Palette::secondaryLabel(), 0.05));
    if (m_backdrop) {
        QPainterPath field;
        // The frame is a direct child, so its geometry is already in the card's coordinates. The
        // field is painted before the children and so lies behind the preview.
        field.addRoundedRect(QRectF(m_frame->geometry()), backdropRadius, backdropRadius);
        painter.fillPath(field, Palette::withAlpha(palette().color(QPalette::WindowText), 0.06));
    }
    if (m_selected) {
        painter.setPen(QPen(accent, 1.5));
        painter.drawPath(shape);
    }
    if (hasFocus()) {
        painter.setPen(QPen(Palette::withAlpha(accent, 0.6), 1));
        // The ring lies 2 inside the card's shape, and its radius shrinks by the same 2, from 10
        // to 8, so the corners stay parallel.
        painter.drawRoundedRect(box.adjusted(2, 2, -2, -2), cardCornerRadius - 2, cardCornerRadius - 2);
    }
}

void WidgetStyleCard::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        updateMark();
    QAbstractButton::changeEvent(event);
}

// The colour is baked into the pixmap, so both the selection and the palette have to lead here.
void WidgetStyleCard::updateMark()
{
    const QIcon icon = m_selected
                           ? WidgetPanelParts::glyph(QStringLiteral("checkmark.circle.fill"), markSize,
                                                     WidgetPanelParts::accentColor(this))
                           : WidgetPanelParts::glyph(QStringLiteral("circle"), markSize,
                                                     Palette::withAlpha(Palette::secondaryLabel(), 0.4));
    m_mark->setPixmap(icon.pixmap(markSize, markSize));
}

} // namespace marbletray
