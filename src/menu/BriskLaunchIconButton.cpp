/*
 * Shows a ready-made slot picture over a highlight that fades with the pointer. Enter and leave
 * events call fadeTo(), which drives one animation; its value lands in m_highlight, and the paint
 * handler uses that as the background's opacity. The picture comes in finished through the
 * constructor and is not rebuilt here.
 */
#include "menu/BriskLaunchIconButton.h"

#include "menu/MenuRowHost.h"
#include "platform/look/Motion.h"
#include "platform/look/PlainText.h"

#include <QPainter>
#include <QVariantAnimation>

namespace marbletray {

BriskLaunchIconButton::BriskLaunchIconButton(const QUuid& slotId, const QString& name, const QPixmap& picture,
                                             QWidget* parent)
    : QAbstractButton(parent)
    , m_slotId(slotId)
    , m_picture(picture)
{
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(buttonHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The name is the user's: shown as plain text, never as markup.
    setToolTip(PlainText::toolTip(name));
    setAccessibleName(name);
    m_fade = new QVariantAnimation(this);
    m_fade->setDuration(150);
    m_fade->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_highlight = value.toReal();
        update();
    });
}

void BriskLaunchIconButton::fadeTo(qreal opacity)
{
    // Stopped first in both cases: with reduced motion, a fade still running would overwrite the
    // value set below.
    m_fade->stop();
    if (Motion::reduced()) {
        m_highlight = opacity;
        update();
        return;
    }
    // Starts from the opacity shown now, not from 0 or 0.1: a pointer that leaves when the
    // highlight is at 0.04 fades it from there without a jump.
    m_fade->setStartValue(m_highlight);
    m_fade->setEndValue(opacity);
    m_fade->start();
}

void BriskLaunchIconButton::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    fadeTo(0.1);
    QAbstractButton::enterEvent(event);
}

void BriskLaunchIconButton::leaveEvent(QEvent* event)
{
    m_hovered = false;
    fadeTo(0);
    QAbstractButton::leaveEvent(event);
}

void BriskLaunchIconButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (m_highlight > 0) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(MenuRowHost::primary(this, m_highlight));
        painter.drawRoundedRect(QRectF(rect()), 4, 4);
    }
    // Centres the picture however wide the layout makes the button: at 60 wide it starts at 14,
    // and at the fixed height of 42 it starts 5 from the top.
    const QRect picture((width() - pictureSide) / 2, (height() - pictureSide) / 2, pictureSide, pictureSide);
    painter.drawPixmap(picture, m_picture);
}

} // namespace marbletray
