/*
 * Draws a link's path or address as a rounded, clickable capsule with a pencil at its right end.
 * The stored path and the current width together decide the visible text, which the painting and
 * the tool tip both take from `shownText`, so they agree on whether it is cut. Enter and leave
 * events drive a hover fade, whose progress the painting turns into the fill's and pencil's
 * colours. Clicks are left to the button base class.
 */
#include "settings/links/PathCapsule.h"

#include "platform/Strings.h"
#include "platform/look/Palette.h"
#include "platform/look/PlainText.h"
#include "platform/look/Symbols.h"
#include "views/HoverFade.h"

#include <QFontDatabase>
#include <QPainter>
#include <QPainterPath>

namespace marbletray {
namespace {
constexpr int sidePadding = 10;
constexpr int capsulePencilSize = 11;
constexpr int gap = 6;
} // namespace

PathCapsule::PathCapsule(const QString& path, QWidget* parent)
    : QAbstractButton(parent)
    , m_path(path)
{
    setObjectName(QStringLiteral("pathCapsuleButton"));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(fixedHeight);
    setAccessibleName(path);
    m_hover = new HoverFade(
        120, QEasingCurve::OutCubic, [this] { update(); }, this);
    // The width is not yet the laid-out one here; `resizeEvent` repeats this once it is.
    updateToolTip();
}

void PathCapsule::setPath(const QString& path)
{
    // An unchanged path returns early, so refreshing with the same value costs no repaint.
    if (m_path == path) {
        return;
    }
    m_path = path;
    setAccessibleName(path);
    updateToolTip();
    update();
}

void PathCapsule::resizeEvent(QResizeEvent* event)
{
    QAbstractButton::resizeEvent(event);
    updateToolTip();
}

// The result depends on path and width, so this must run after either changes.
void PathCapsule::updateToolTip()
{
    // A shortened address is read whole in the tool tip; a whole one is told what a click does.
    setToolTip(shownText(width()) == m_path ? Strings::text(QStringLiteral("edit.editURL"))
                                            : PlainText::toolTip(m_path));
}

QFont PathCapsule::pathFont() const
{
    QFont monospace = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    monospace.setPixelSize(12);
    return monospace;
}

QString PathCapsule::shownText(int width) const
{
    // The fixed parts take 2 * 10 + 6 + 11 = 37 pixels, so a width of 237 leaves 200 for text.
    // Below 37 the room is held at 0 rather than going negative.
    const int room = std::max(0, width - 2 * sidePadding - gap - capsulePencilSize);
    // Cutting in the middle keeps both the start and the end of the path readable.
    return QFontMetrics(pathFont()).elidedText(m_path, Qt::ElideMiddle, room);
}

QSize PathCapsule::sizeHint() const
{
    const int text = QFontMetrics(pathFont()).horizontalAdvance(m_path);
    // Text counts for at most 400 pixels: a 520-pixel path asks for 437 in all, and the rest is
    // elided.
    return {std::min(text, 400) + 2 * sidePadding + gap + capsulePencilSize, fixedHeight};
}

QSize PathCapsule::minimumSizeHint() const
{
    // Leaves 40 pixels for text, 77 in all, however long the path is.
    return {2 * sidePadding + gap + capsulePencilSize + 40, fixedHeight};
}

bool PathCapsule::isHovering() const
{
    return m_hover->isHovered();
}

void PathCapsule::enterEvent(QEnterEvent* event)
{
    m_hover->setHovered(true);
    QAbstractButton::enterEvent(event);
}

void PathCapsule::leaveEvent(QEvent* event)
{
    m_hover->setHovered(false);
    QAbstractButton::leaveEvent(event);
}

void PathCapsule::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = palette().color(QPalette::WindowText);
    fill.setAlphaF(m_hover->between(0.045, 0.08));
    QPainterPath capsule;
    // The half-pixel inset puts the outline on pixel centres; half the height as radius makes the
    // ends fully round.
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    capsule.addRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);
    painter.fillPath(capsule, fill);
    if (hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1.5));
        painter.drawPath(capsule);
    }

    painter.setFont(pathFont());
    painter.setPen(Palette::secondaryLabel());
    // This width must match the room computed in `shownText`, or the elided text would be clipped
    // or run under the pencil.
    const QRect textRect(sidePadding, 0, width() - 2 * sidePadding - gap - capsulePencilSize, height());
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, shownText(width()));

    // The pencil goes from a faint secondary to the text colour as the hover fades in.
    QColor faint = Palette::secondaryLabel();
    faint.setAlphaF(faint.alphaF() * 0.6);
    const QColor full = palette().color(QPalette::WindowText);
    // Each channel is blended separately, alpha included, since the two colours may differ in
    // opacity as well as hue.
    const QColor pencil = QColor::fromRgbF(float(m_hover->between(faint.redF(), full.redF())),
                                           float(m_hover->between(faint.greenF(), full.greenF())),
                                           float(m_hover->between(faint.blueF(), full.blueF())),
                                           float(m_hover->between(faint.alphaF(), full.alphaF())));
    const QRectF glyph(width() - sidePadding - capsulePencilSize, (height() - capsulePencilSize) / 2.0,
                       capsulePencilSize, capsulePencilSize);
    painter.drawImage(glyph, Symbols::image(QStringLiteral("pencil"), capsulePencilSize, pencil, 2.0));
}

} // namespace marbletray
