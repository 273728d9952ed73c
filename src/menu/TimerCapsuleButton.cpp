/*
 * Paints a capsule-shaped button whose hover state drives both its size and its brightness. Enter
 * and leave events set a flag and run one animation between 0 and 1; each step asks for a repaint,
 * which reads the current scale and derives the overlay's opacity from it. While the animation is
 * not running the flag alone decides, so the button also works with reduced motion, where the
 * animation is never started.
 */
#include "menu/TimerCapsuleButton.h"

#include "platform/look/Motion.h"
#include "platform/look/Palette.h"
#include "platform/look/Symbols.h"

#include <QEnterEvent>
#include <QPainter>
#include <QPainterPath>

namespace marbletray {
namespace {

constexpr int timerHoverMs = 120;
constexpr int contentGap = 3;

// Shared by sizeHint() and paintEvent(), so that the label is measured in the font it is drawn in.
QFont labelFont(const QFont& base)
{
    QFont font = base;
    font.setPixelSize(12);
    font.setWeight(QFont::DemiBold);
    return font;
}

} // namespace

TimerCapsuleButton::TimerCapsuleButton(const QString& icon, const QString& label, bool light,
                                       std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent)
    , m_icon(icon)
    , m_label(label)
    , m_light(light)
{
    setText(label);
    // With a symbol alone, its name is what assistive tools can announce.
    setAccessibleName(label.isEmpty() ? icon : label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(buttonHeight);
    m_hoverAnimation.setStartValue(0.0);
    m_hoverAnimation.setEndValue(1.0);
    m_hoverAnimation.setDuration(timerHoverMs);
    m_hoverAnimation.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_hoverAnimation, &QVariantAnimation::valueChanged, this, [this] { update(); });
    // Calling an empty std::function throws, so the click is connected only when there is an
    // action.
    if (action)
        connect(this, &QAbstractButton::clicked, this, [action] { action(); });
}

double TimerCapsuleButton::scale() const
{
    // The animation's value counts only while it runs; at rest the flag gives the end state, which
    // also holds before the first hover and with reduced motion.
    const double t = m_hoverAnimation.state() == QAbstractAnimation::Running
                         ? m_hoverAnimation.currentValue().toDouble()
                         : (m_hovering ? 1.0 : 0.0);
    return 1.0 + (hoverScale - 1.0) * t;
}

double TimerCapsuleButton::overlayOpacity() const
{
    // Turns the scale back into the 0 to 1 hover progress, so size and brightness cannot drift
    // apart. At a scale of 1.03 the progress is 0.5, giving 0.125 in the light look and 0.09 in
    // the orange one.
    const double t = (scale() - 1.0) / (hoverScale - 1.0);
    return m_light ? 0.09 + (0.16 - 0.09) * t : 0.18 * t;
}

QSize TimerCapsuleButton::sizeHint() const
{
    const QFontMetrics fm(labelFont(font()));
    // A symbol and a label 40 wide give 16 + 9 + 3 + 40 = 68. paintEvent() then finds 68 - 12 - 11
    // - 3 = 42 available, so at this width the label need not shrink.
    int width = 16;
    if (!m_icon.isEmpty())
        width += m_label.isEmpty() ? 12 : 9;
    if (!m_icon.isEmpty() && !m_label.isEmpty())
        width += contentGap;
    if (!m_label.isEmpty())
        width += fm.horizontalAdvance(m_label);
    return {width, buttonHeight};
}

QSize TimerCapsuleButton::minimumSizeHint() const
{
    // Narrower than most labels need: a layout may squeeze the button, and paintEvent() then
    // shrinks the text.
    return {buttonHeight, buttonHeight};
}

void TimerCapsuleButton::setHovering(bool hovering)
{
    if (m_hovering == hovering)
        return;
    m_hovering = hovering;
    // Read before stop(), since only a running animation has a position to go on from. If the
    // pointer leaves at 0.4, the way back starts at 0.4 instead of jumping to 1.
    const double from = m_hoverAnimation.state() == QAbstractAnimation::Running
                            ? m_hoverAnimation.currentValue().toDouble()
                            : (hovering ? 0.0 : 1.0);
    m_hoverAnimation.stop();
    // With less motion asked for, the capsule takes its size at once.
    if (!Motion::reduced()) {
        m_hoverAnimation.setStartValue(from);
        m_hoverAnimation.setEndValue(hovering ? 1.0 : 0.0);
        m_hoverAnimation.start();
    }
    // Needed where no animation was started, as no value change then asks for a repaint.
    update();
}

void TimerCapsuleButton::enterEvent(QEnterEvent* event)
{
    setHovering(true);
    QAbstractButton::enterEvent(event);
}

void TimerCapsuleButton::leaveEvent(QEvent* event)
{
    setHovering(false);
    QAbstractButton::leaveEvent(event);
}

void TimerCapsuleButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double s = scale();
    const QPointF centre = QRectF(rect()).center();
    // Moves the origin to the centre, scales and moves back, so the capsule and its content grow
    // evenly around the middle.
    painter.translate(centre);
    painter.scale(s, s);
    painter.translate(-centre);

    // Room for the shadow below the orange look.
    const QRectF frame = QRectF(rect()).adjusted(1.5, 0.5, -1.5, m_light ? -0.5 : -1.5);
    QPainterPath capsule;
    capsule.addRoundedRect(frame, frame.height() / 2, frame.height() / 2);
    const QColor orange = Palette::system(Palette::SystemColor::Orange);
    QColor content;
    if (m_light) {
        QColor fill = palette().color(QPalette::WindowText);
        fill.setAlphaF(overlayOpacity());
        painter.fillPath(capsule, fill);
        content = Palette::secondaryLabel();
    } else {
        // The shadow is the same shape one unit lower, painted first so that the gradient covers
        // all but its lower rim.
        painter.fillPath(capsule.translated(0, 1), QColor(0, 0, 0, qRound(0.18 * 255)));
        QLinearGradient gradient(frame.topLeft(), frame.bottomLeft());
        QColor bottom = orange;
        bottom.setAlphaF(0.82);
        gradient.setColorAt(0, orange);
        gradient.setColorAt(1, bottom);
        painter.fillPath(capsule, gradient);
        // The hover brightening: a white layer that is fully transparent at rest.
        painter.fillPath(capsule, QColor(255, 255, 255, qRound(overlayOpacity() * 255)));
        painter.setPen(QPen(QColor(255, 255, 255, qRound(0.55 * 255)), 1.0));
        painter.drawPath(capsule);
        content = Qt::white;
    }

    const QFont font = labelFont(this->font());
    const QFontMetrics fm(font);
    const int symbolSide = m_icon.isEmpty() ? 0 : (m_label.isEmpty() ? 14 : 11);
    // What is left for the text after 6 at either side, the symbol and the gap, which counts only
    // when both symbol and label are there.
    const int available = width() - 12 - symbolSide - (symbolSide && !m_label.isEmpty() ? contentGap : 0);
    QFont fitted = font;
    // One line, shrinking to no less than three quarters of the size.
    if (!m_label.isEmpty() && fm.horizontalAdvance(m_label) > available) {
        // A label 65 wide with 60 available gives a factor of 0.92 and a font of 11 pixels. Below
        // 0.75 the size stays at 9, and the text may then be wider than the space.
        const double factor = std::max(0.75, double(available) / fm.horizontalAdvance(m_label));
        fitted.setPixelSize(std::max(9, int(12 * factor)));
    }
    // Measured again, since the centring below needs the width in the font finally used.
    const QFontMetrics fittedMetrics(fitted);
    const int labelWidth = m_label.isEmpty() ? 0 : fittedMetrics.horizontalAdvance(m_label);
    const int total = symbolSide + labelWidth + (symbolSide && labelWidth ? contentGap : 0);
    // Symbol, gap and label are centred as one group, then drawn from left to right with x moving
    // along.
    double x = (width() - total) / 2.0;
    if (symbolSide) {
        const QImage image = Symbols::image(m_icon, symbolSide, content, devicePixelRatioF());
        painter.drawImage(QRectF(x, (height() - symbolSide) / 2.0, symbolSide, symbolSide), image);
        x += symbolSide + contentGap;
    }
    if (labelWidth) {
        painter.setFont(fitted);
        painter.setPen(content);
        painter.drawText(QRectF(x, 0, labelWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, m_label);
    }
}

} // namespace marbletray
