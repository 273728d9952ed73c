/*
 * Paints a pill button whose changing looks all derive from one number, `emphasis()`, between 0
 * and 1. Enter and leave events go to `setHovering`, which starts the animation; each of its steps
 * merely asks for a repaint, and `paintEvent` then reads scale and colours afresh. Size hint and
 * painting measure the text in the same font, so the content fits the padding worked out for it.
 */
#include "views/CapsuleButton.h"

#include "platform/Strings.h"
#include "platform/look/Motion.h"
#include "platform/look/Palette.h"
#include "platform/look/Symbols.h"

#include <QEnterEvent>
#include <QPainter>
#include <QPainterPath>

namespace marbletray {
namespace {

constexpr int symbolGap = 4;
constexpr int capsuleHoverMs = 120;

// Interpolates each channel linearly, alpha included: `t` 0 gives `from`, 1 gives `to`, and alphas
// of 0.12 and 0.22 at `t` 0.5 give 0.17.
QColor mix(const QColor& from, const QColor& to, double t)
{
    return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * t),
                            float(from.greenF() + (to.greenF() - from.greenF()) * t),
                            float(from.blueF() + (to.blueF() - from.blueF()) * t),
                            float(from.alphaF() + (to.alphaF() - from.alphaF()) * t));
}

} // namespace

CapsuleButton::CapsuleButton(const QString& titleKey, const QString& symbol, const QColor& tint, bool filled,
                             bool compact, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent)
    , m_symbol(symbol)
    , m_tint(tint)
    , m_filled(filled)
    , m_compact(compact)
{
    setText(Strings::text(titleKey));
    setCursor(Qt::PointingHandCursor);
    // Reached with the Tab key, but a click does not take the focus from another widget.
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    // `paintEvent` draws with `font()` while `sizeHint` measures with `contentFont()`; setting the
    // one from the other keeps them equal.
    setFont(contentFont());
    m_hoverAnimation.setDuration(capsuleHoverMs);
    m_hoverAnimation.setEasingCurve(QEasingCurve::OutCubic);
    m_hoverAnimation.setStartValue(0.0);
    m_hoverAnimation.setEndValue(0.0);
    connect(&m_hoverAnimation, &QVariantAnimation::valueChanged, this, [this] { update(); });
    // Calling an empty `std::function` throws, so a button without an action gets no connection.
    if (action) {
        connect(this, &QAbstractButton::clicked, this, [action] { action(); });
    }
}

QFont CapsuleButton::contentFont() const
{
    QFont f = font();
    if (m_compact) {
        f.setPixelSize(11); // 11.5 points of the original, at whole pixels
        f.setWeight(QFont::Medium);
    } else {
        f.setPixelSize(13);
        f.setWeight(QFont::DemiBold);
    }
    return f;
}

QColor CapsuleButton::tint() const
{
    // The fallback is looked up at each call, so it follows a change of palette.
    return m_tint.isValid() ? m_tint : palette().color(QPalette::Highlight);
}

// Being disabled wins over a running animation. While that runs its value counts, otherwise the
// hover state alone decides, which also covers the case where no animation was started.
double CapsuleButton::emphasis() const
{
    if (!isEnabled())
        return 0.0;
    if (m_hoverAnimation.state() == QAbstractAnimation::Running)
        return m_hoverAnimation.currentValue().toDouble();
    return m_hovering ? 1.0 : 0.0;
}

double CapsuleButton::scale() const
{
    return 1.0 + (m_compact ? 0.04 : 0.03) * emphasis();
}

QColor CapsuleButton::backgroundColor() const
{
    const double t = emphasis();
    // Filled is tested before compact, here and in `contentColor`, so a button that is both takes
    // the filled colours and only the compact measures.
    if (m_filled)
        return mix(Palette::withAlpha(tint(), 0.88), Palette::withAlpha(tint(), 1.0), t);
    if (m_compact)
        return mix(Palette::withAlpha(tint(), 0.12), Palette::withAlpha(tint(), 0.22), t);
    const QColor primary = palette().color(QPalette::WindowText);
    return mix(Palette::withAlpha(primary, 0.08), Palette::withAlpha(primary, 0.14), t);
}

QColor CapsuleButton::contentColor() const
{
    if (m_filled)
        return Qt::white;
    if (m_compact)
        return tint();
    return palette().color(QPalette::WindowText);
}

// A compact button with 60 pixels of text and a line height of 14 is 60 + 22 + 14 + 4 = 100 wide.
// A regular one with 40 pixels of text and no symbol comes to 68 and is raised to 90.
QSize CapsuleButton::sizeHint() const
{
    const QFontMetrics fm(contentFont());
    const int padding = m_compact ? 11 : 14;
    int width = fm.horizontalAdvance(text()) + 2 * padding;
    if (!m_symbol.isEmpty())
        width += fm.height() + symbolGap;
    if (!m_compact)
        width = std::max(width, regularMinimumWidth);
    return {width, m_compact ? compactHeight : regularHeight};
}

void CapsuleButton::setHovering(bool hovering)
{
    if (m_hovering == hovering)
        return;
    // Read before the state changes and the animation stops, so that a reversal goes on from what
    // is on screen: leaving at 0.6 animates from 0.6 down to 0.
    const double from = emphasis();
    m_hovering = hovering;
    m_hoverAnimation.stop();
    // With less motion asked for, the emphasis changes at once.
    if (!Motion::reduced()) {
        m_hoverAnimation.setStartValue(from);
        m_hoverAnimation.setEndValue(hovering ? 1.0 : 0.0);
        m_hoverAnimation.start();
    }
    // Without an animation no `valueChanged` arrives, so the repaint has to be asked for here.
    update();
}

void CapsuleButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        p.setOpacity(disabledOpacity);
    const double s = scale();
    const QPointF centre = QRectF(rect()).center();
    // Moving the origin to the centre and back makes the button grow evenly to all sides instead
    // of away from its top left corner.
    p.translate(centre);
    p.scale(s, s);
    p.translate(-centre);
    // Room for the growth inside the widget's own rectangle.
    const double inset = m_compact ? 0.5 : 1.0;
    const QRectF r = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    QPainterPath pill;
    pill.addRoundedRect(r, r.height() / 2, r.height() / 2);
    p.fillPath(pill, backgroundColor());
    if (hasFocus()) {
        p.setPen(QPen(palette().color(QPalette::Highlight), 1.5));
        p.drawPath(pill);
    }

    const QColor foreground = contentColor();
    p.setFont(font());
    const QFontMetrics fm(font());
    // A size of 0 stands for no symbol and drops the gap as well.
    const int symbolSize = m_symbol.isEmpty() ? 0 : fm.height();
    const int contentWidth = fm.horizontalAdvance(text()) + (symbolSize ? symbolSize + symbolGap : 0);
    // Symbol, gap and text are centred as one block: at a width of 100 with 78 of content, `x`
    // starts at 11, and after a 14-pixel symbol the text starts at 29.
    int x = (width() - contentWidth) / 2;
    if (symbolSize) {
        const qreal dpr = devicePixelRatioF();
        const QImage image = Symbols::image(m_symbol, symbolSize, foreground, dpr);
        p.drawImage(QRectF(x, (height() - symbolSize) / 2.0, symbolSize, symbolSize), image);
        x += symbolSize + symbolGap;
    }
    p.setPen(foreground);
    p.drawText(QRect(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
               text());
}

void CapsuleButton::enterEvent(QEnterEvent* event)
{
    setHovering(true);
    QAbstractButton::enterEvent(event);
}

void CapsuleButton::leaveEvent(QEvent* event)
{
    setHovering(false);
    QAbstractButton::leaveEvent(event);
}

// `m_hovering` stays as it is: `emphasis()` gives 0 while disabled and takes the hover state up
// again once enabled, so a repaint is enough.
void CapsuleButton::changeEvent(QEvent* event)
{
    // Enabling and disabling are not animated.
    if (event->type() == QEvent::EnabledChange)
        update();
    QAbstractButton::changeEvent(event);
}

} // namespace marbletray
