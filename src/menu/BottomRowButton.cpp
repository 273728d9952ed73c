/*
 * Draws a pill button by hand: background, symbol, then an optional text cut to the room left. The
 * size hint and the painting share the same paddings, spacing and font, so a change to one must be
 * made in the other. Enter and leave events set the hover flag that picks the background's
 * strength.
 */
#include "menu/BottomRowButton.h"

#include "menu/MenuRowHost.h"
#include "platform/look/Symbols.h"

#include <QFontMetrics>
#include <QPainter>

namespace marbletray {

namespace {
constexpr int iconSide = 12;
constexpr int iconTextSpacing = 5;
} // namespace

BottomRowButton::BottomRowButton(const QString& systemName, const QString& label, const QColor& tint,
                                 QWidget* parent)
    : QAbstractButton(parent)
    , m_systemName(systemName)
    , m_label(label)
    , m_tint(tint)
{
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(buttonHeight);
    setAttribute(Qt::WA_Hover);
    // An icon-only button gets no accessible name here; its creator has to set one.
    if (!label.isEmpty())
        setAccessibleName(label);
}

QSize BottomRowButton::sizeHint() const
{
    // Icon only: 2 * 7 + 12 = 26, as wide as the button is high. A text 40 wide gives 2 * 10 + 12
    // + 5 + 40 = 77.
    int width = 2 * sidePadding() + iconSide;
    if (!m_label.isEmpty())
        width +=
            iconTextSpacing + QFontMetrics(MenuRowHost::font(12, QFont::Medium)).horizontalAdvance(m_label);
    return {width, buttonHeight};
}

void BottomRowButton::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void BottomRowButton::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void BottomRowButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(MenuRowHost::primary(this, m_hovered ? 0.12 : 0.06));
    painter.drawRoundedRect(QRectF(rect()), 7, 7);

    const QColor tint = m_tint.isValid() ? m_tint : MenuRowHost::primary(this);
    const int iconTop = (height() - iconSide) / 2;
    painter.drawImage(QRect(sidePadding(), iconTop, iconSide, iconSide),
                      Symbols::image(m_systemName, iconSide, tint, devicePixelRatioF()));
    if (m_label.isEmpty())
        return;
    painter.setFont(MenuRowHost::font(12, QFont::Medium));
    painter.setPen(MenuRowHost::primary(this));
    const int textLeft = sidePadding() + iconSide + iconTextSpacing;
    // At the hinted width of 77 the text starts at 27 and gets 77 - 27 - 10 + 1 = 41 for its 40;
    // the spare pixel keeps a text that just fits from being elided. A narrower button shortens it
    // with an ellipsis.
    const QRect textRect(textLeft, 0, width() - textLeft - sidePadding() + 1, height());
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                     painter.fontMetrics().elidedText(m_label, Qt::ElideRight, textRect.width()));
}

} // namespace marbletray
