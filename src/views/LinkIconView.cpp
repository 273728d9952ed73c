/*
 * Shows one link's picture and keeps track of whether its target is missing. setLink stores the
 * link, decodes its favicon and asks the existence watch when the view is visible; showing the
 * view asks as well. The answer arrives in setBroken, which repaints and signals a change. The
 * static paint works from its arguments alone, so it can draw without a widget instance.
 */
#include "views/LinkIconView.h"

#include "platform/files/ExistenceChecker.h"
#include "platform/look/Palette.h"
#include "platform/look/Symbols.h"
#include "views/LinksTreeModel.h"

#include <QPainter>
#include <QShowEvent>

#include <cmath>

namespace marbletray {
namespace {
QRectF fitted(const QSizeF& image, const QRectF& square)
{
    if (image.isEmpty()) {
        return square;
    }
    // Scales to fit and centres: a 32 by 16 image in a square of 16 becomes 16 by 8, with 4 free
    // above and below.
    const QSizeF size = image.scaled(square.size(), Qt::KeepAspectRatio);
    return QRectF(square.center() - QPointF(size.width() / 2, size.height() / 2), size);
}

// Symbols are drawn at twice their size for sharp edges on dense screens.
constexpr qreal iconSymbolRatio = 2.0;
} // namespace

LinkIconView::LinkIconView(const LinkItem& link, qreal size, ExistenceChecker* checker, QWidget* parent)
    : QWidget(parent)
    , m_size(size)
    , m_existence(this, checker, [this](bool broken) { setBroken(broken); })
{
    setLink(link);
}

qreal LinkIconView::badgeOverflow(qreal size)
{
    // The badge circle is 0.55 × size wide, centred 0.15 × size beyond the corner of a
    // 0.5 × size frame: it reaches 0.175 × size past the edges.
    return size * 0.175;
}

QSize LinkIconView::sizeHint() const
{
    // Leaves room for the badge on one side of each axis: size 16 needs 16 + 2.8, rounded up to
    // 19.
    const int side = static_cast<int>(std::ceil(m_size + badgeOverflow(m_size)));
    return {side, side};
}

void LinkIconView::setLink(const LinkItem& link)
{
    // Both comparisons must come before m_link is overwritten. A null id marks the first link,
    // which is checked whatever its path.
    const bool recheck = link.path != m_link.path || link.type != m_link.type || m_link.id.isNull();
    const bool newFavicon = link.faviconData != m_link.faviconData;
    m_link = link;
    // Decoding is skipped while the data is unchanged and an image is held, so repeated calls with
    // the same link stay cheap.
    if (newFavicon || m_favicon.isNull()) {
        m_favicon = (link.type == LinkType::Url && link.faviconData)
                        ? LinksTreeModel::decodeFavicon(*link.faviconData)
                        : QImage();
    }
    if (recheck) {
        if (isVisible()) {
            m_existence.start(m_link);
        } else {
            m_existence.cancel(); // checked when shown; a pending answer is stale now
        }
    }
    update();
}

void LinkIconView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Coming on screen checks again (a file may have gone meanwhile).
    if (!event->spontaneous()) {
        // Spontaneous show events come from the window system, such as when a minimized window is
        // restored, and start no check.
        m_existence.start(m_link);
    }
}

void LinkIconView::setBroken(bool broken)
{
    // Repeated answers stop here, so brokenChanged is sent only for a real change.
    if (m_isBroken == broken) {
        return;
    }
    m_isBroken = broken;
    update();
    Q_EMIT brokenChanged(broken);
}

void LinkIconView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const qreal overflow = badgeOverflow(m_size);
    // The square is moved down by the overflow, so the badge fits above it; the spare width is on
    // the right.
    paint(painter, QRectF(0, overflow, m_size, m_size), m_link, m_favicon, m_isBroken,
          palette().color(QPalette::Base));
}

void LinkIconView::paint(QPainter& painter, const QRectF& square, const LinkItem& link, const QImage& favicon,
                         bool broken, const QColor& badgeBackground)
{
    // The painter belongs to the caller, so its hints, pen and brush are put back at the end.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const qreal size = square.width();
    if (link.type == LinkType::Url && !favicon.isNull()) {
        painter.drawImage(fitted(favicon.size(), square), favicon);
    } else if (link.isGroup() || link.type == LinkType::Url || link.type == LinkType::Note) {
        // Symbols fill three quarters of the square: 12 of 16, leaving 2 on each side.
        const qreal side = size * 0.75;
        const QImage symbol = Symbols::image(link.sfSymbolName(), std::max(1, qRound(side)),
                                             link.displayColor(), iconSymbolRatio);
        painter.drawImage(QRectF(square.center() - QPointF(side / 2, side / 2), QSizeF(side, side)), symbol);
    } else {
        const QPixmap pixmap = link.icon(size).pixmap(QSize(qRound(size), qRound(size)), iconSymbolRatio);
        painter.drawPixmap(fitted(pixmap.deviceIndependentSize(), square).toRect(), pixmap);
    }
    if (broken) {
        // The centre ends up 0.1 × size inside the top and right edges; with a radius of 0.275 ×
        // size, the circle reaches 0.175 × size beyond them.
        const QPointF centre(square.right() - size * 0.25 + size * 0.15,
                             square.top() + size * 0.25 - size * 0.15);
        const qreal circle = size * 0.55;
        painter.setPen(Qt::NoPen);
        // The filled circle sets the badge off from the picture beneath it.
        painter.setBrush(badgeBackground);
        painter.drawEllipse(centre, circle / 2, circle / 2);
        const qreal glyph = size * 0.5;
        const QImage badge =
            Symbols::image(QStringLiteral("exclamationmark.circle.fill"), std::max(1, qRound(glyph)),
                           Palette::system(Palette::SystemColor::Orange), iconSymbolRatio);
        painter.drawImage(QRectF(centre - QPointF(glyph / 2, glyph / 2), QSizeF(glyph, glyph)), badge);
    }
    painter.restore();
}

} // namespace marbletray
