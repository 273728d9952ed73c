#include "views/CapsuleButton.h"

#include "platform/Strings.h"
#include "platform/Symbols.h"

#include <QEnterEvent>
#include <QPainter>
#include <QPainterPath>

namespace marbletray {
namespace {
constexpr int symbolGap = 5;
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
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    QFont f = font();
    f.setPointSizeF(f.pointSizeF() * (compact ? 0.9 : 1.0));
    f.setWeight(QFont::DemiBold);
    setFont(f);
    if (action) {
        connect(this, &QAbstractButton::clicked, this, [action] { action(); });
    }
}

QColor CapsuleButton::tint() const
{
    return m_tint.isValid() ? m_tint : palette().color(QPalette::Highlight);
}

QSize CapsuleButton::sizeHint() const
{
    const QFontMetrics fm(font());
    const int height = m_compact ? fm.height() + 8 : fm.height() + 12;
    const int padding = m_compact ? 10 : 14;
    int width = fm.horizontalAdvance(text()) + 2 * padding;
    if (!m_symbol.isEmpty()) {
        width += fm.height() + symbolGap;
    }
    return {width, height};
}

void CapsuleButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath pill;
    pill.addRoundedRect(r, r.height() / 2, r.height() / 2);

    QColor base = tint();
    if (!isEnabled()) {
        base.setAlphaF(0.4);
    }
    QColor fill = base;
    QColor foreground = Qt::white;
    if (m_filled) {
        if (m_hovered || isDown()) {
            fill = base.lighter(isDown() ? 90 : 112);
        }
    } else {
        fill.setAlphaF(base.alphaF() * ((m_hovered || isDown()) ? 0.22 : 0.12));
        foreground = base;
    }
    p.fillPath(pill, fill);
    if (hasFocus()) {
        p.setPen(QPen(palette().color(QPalette::Highlight), 1.5));
        p.drawPath(pill);
    }

    const QFontMetrics fm(font());
    const int symbolSize = m_symbol.isEmpty() ? 0 : fm.height();
    const int contentWidth = fm.horizontalAdvance(text()) + (symbolSize ? symbolSize + symbolGap : 0);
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
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void CapsuleButton::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace marbletray
