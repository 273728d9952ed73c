/*
 * Measures and paints menu rows, both for the row widget here and for plain items that
 * `MenuRowStyle` hands to `sizeFor` and `paintLook`. Width and drawing rest on the same title
 * limit and the same elision, so a title drawn in one piece fits the row measured for it. The
 * widget finds its menu through its parent and its action by searching that menu, and takes
 * highlight and chevron direction from them at paint time. Two static hashes keep chevron images
 * and title widths between calls, without locks, so this belongs on the main thread.
 */
#include "menu/MenuRowView.h"

#include "menu/LinkMenu.h"
#include "platform/look/Symbols.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QHash>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWidgetAction>

#include <cmath>

namespace marbletray {

namespace {

constexpr int insetX = 4;
constexpr int insetY = 1;
constexpr qreal rowCornerRadius = 5;
constexpr int chevronSide = 11;
constexpr int chevronRightMargin = 10;
constexpr int titleRightPadding = 12;
constexpr qreal tertiaryAlpha = 0.26;
constexpr qreal secondaryAlpha = 0.55;
// Checked when a `Widths` is made, not at each insertion, so a long run through one may go past
// it.
constexpr qsizetype maxKnownTitles = 4096;

const QString& chevronSymbol(bool left)
{
    static const QString right = QStringLiteral("chevron.right");
    static const QString leftward = QStringLiteral("chevron.left");
    return left ? leftward : right;
}

// Chevrons come in two colours and two directions per screen density: drawn once each, not
// on every paint.
QImage chevronImage(bool left, const QColor& color, qreal ratio)
{
    static QHash<QPair<QRgb, int>, QImage> images;
    // The direction sits in the lowest bit beside the density: at ratio 1.25 the right chevron has
    // 250 and the left 251, so no two pairs of density and direction share a number.
    const QPair<QRgb, int> key(color.rgba(), qRound(ratio * 100) * 2 + (left ? 1 : 0));
    auto found = images.constFind(key);
    if (found == images.constEnd())
        found = images.insert(key, Symbols::image(chevronSymbol(left), chevronSide, color, ratio));
    return *found;
}

// Past this width a title is elided in the middle (`shownTitle`).
qreal titleLimit(const QFont& font)
{
    // `QFontInfo` gives a pixel size even for a font set in points, where `QFont::pixelSize` would
    // be -1. At 13 pixels and 45 ems the limit is 585.
    return MenuRowView::maxTitleEms * QFontInfo(font).pixelSize();
}

// The width a title takes in a row, elided or not, rounded up.
int titleWidth(const QFontMetricsF& metrics, qreal limit, const QString& title)
{
    qreal advance = metrics.horizontalAdvance(title);
    // Elided text usually ends a little short of the limit, so it is measured again instead of
    // taking the limit as its width.
    if (advance > limit)
        advance = metrics.horizontalAdvance(metrics.elidedText(title, Qt::ElideMiddle, limit));
    return int(std::ceil(advance));
}

int rowWidth(int titleWidth, bool showsChevron)
{
    // Chevron, right margin and a gap of 4 make 25 pixels. A title 200 wide then needs 39 + 200 +
    // 12 + 25 = 276, or 251 without a chevron; `defaultWidth` is the floor for both.
    const int chevronSpace = showsChevron ? chevronSide + chevronRightMargin + 4 : 0;
    return std::max(MenuRowView::defaultWidth,
                    MenuRowView::titleX + titleWidth + titleRightPadding + chevronSpace);
}

QFont rowFont(const QFont& font, bool italic)
{
    QFont shown = font;
    shown.setItalic(italic);
    return shown;
}

} // namespace

MenuRowView::MenuRowView(const QString& title, const QIcon& icon, std::optional<QColor> tint, bool italic,
                         bool showsChevron, bool interactive, QWidget* parent)
    : QWidget(parent)
    , m_look{title, icon, std::move(tint), italic, showsChevron, false, true, QString()}
    , m_interactive(interactive)
{
    resize(defaultWidth, rowHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Hover is the menu's business: moves pass through to it, so it keeps the active item.
    setMouseTracking(true);
}

// Uses the limit that `titleWidth` measures with; with different limits, the drawn title could run
// past its row or be cut too early.
QString MenuRowView::shownTitle(const QString& title, const QFont& font)
{
    const QFontMetricsF metrics(font);
    const qreal limit = titleLimit(font);
    if (metrics.horizontalAdvance(title) <= limit)
        return title;
    return metrics.elidedText(title, Qt::ElideMiddle, limit);
}

QSize MenuRowView::sizeFor(const QString& title, const QFont& font, bool showsChevron)
{
    return {rowWidth(titleWidth(QFontMetricsF(font), titleLimit(font), title), showsChevron), rowHeight};
}

MenuRowView::Widths::Widths(const QFont& font)
    : m_metrics(font)
    , m_limit(titleLimit(font))
{
    // Per font; a few thousand titles at most, then started afresh.
    static QHash<QString, QHash<QString, int>> known;
    // This points into the outer hash, where adding another font may move the entries. Finish with
    // one `Widths` before making one for a new font.
    m_known = &known[font.key()];
    if (m_known->size() > maxKnownTitles)
        m_known->clear();
}

int MenuRowView::Widths::of(const QString& title, bool showsChevron) const
{
    // What is kept is the width of the title alone, so one entry serves rows with and without a
    // chevron.
    auto found = m_known->constFind(title);
    if (found == m_known->cend())
        found = m_known->insert(title, titleWidth(m_metrics, m_limit, title));
    return rowWidth(*found, showsChevron);
}

// An upper bound for rows in this font, found without measuring a title: the longest title
// allowed, with a chevron.
int MenuRowView::widestWidth(const QFont& font)
{
    // A pixel more than the elided title's limit, for its rounding up.
    return rowWidth(int(std::ceil(titleLimit(font))) + 1, true);
}

QSize MenuRowView::sizeHint() const
{
    // Measured in `titleFont`, since italic letters can have other widths than upright ones.
    return sizeFor(m_look.title, titleFont(), m_look.showsChevron);
}

QSize MenuRowView::minimumSizeHint() const
{
    return sizeHint();
}

QMenu* MenuRowView::enclosingMenu() const
{
    // Null while the row has no parent or sits in something other than a menu; callers have to
    // allow for that.
    return qobject_cast<QMenu*>(parentWidget());
}

QAction* MenuRowView::enclosingAction() const
{
    const QMenu* menu = enclosingMenu();
    if (menu == nullptr)
        return nullptr;
    const QList<QAction*> actions = menu->actions();
    for (QAction* action : actions) {
        // A match is the action whose default widget is this very row. The search goes through the
        // menu's actions at each call, so nothing has to be updated when items are added or
        // removed.
        const auto* widgetAction = qobject_cast<QWidgetAction*>(action);
        if (widgetAction != nullptr && widgetAction->defaultWidget() == this)
            return action;
    }
    return nullptr;
}

bool MenuRowView::isHighlighted() const
{
    const QMenu* menu = enclosingMenu();
    const QAction* action = enclosingAction();
    // A non-null action implies a non-null menu, so `menu` needs no check of its own.
    return action != nullptr && menu->activeAction() == action;
}

QFont MenuRowView::titleFont() const
{
    // The menu's own font, so custom rows read like the items around them.
    return rowFont(QApplication::font("QMenu"), m_look.italic);
}

void MenuRowView::paintRow(QPainter& painter, const QRect& rect, bool highlighted) const
{
    // A copy, because the chevron's direction depends on where the menu is now and is worked out
    // at each paint; `m_look` keeps what the row was made with.
    Look look = m_look;
    if (look.showsChevron) {
        const QMenu* menu = enclosingMenu();
        look.chevronPointsLeft =
            menu != nullptr ? LinkMenu::arrowPointsLeft(*menu, enclosingAction()) : isRightToLeft();
    }
    // The upright menu font is passed on; `paintLook` applies the italic itself.
    paintLook(painter, rect, look, palette(), QApplication::font("QMenu"), highlighted);
}

void MenuRowView::paintLook(QPainter& painter, const QRect& rect, const Look& look, const QPalette& palette,
                            const QFont& font, bool highlighted)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);

    const QRectF background = QRectF(rect).adjusted(insetX, insetY, -insetX, -insetY);
    std::optional<QColor> fill;
    // The highlight replaces a tint instead of mixing with it, so the active row looks the same
    // whatever its colour.
    if (highlighted) {
        fill = palette.color(QPalette::Active, QPalette::Highlight);
    } else if (look.tint) {
        QColor tint = *look.tint;
        // The tint's own alpha is overwritten, so tinted rows are equally strong.
        tint.setAlphaF(float(tintAlpha));
        fill = tint;
    }
    if (fill) {
        QPainterPath path;
        path.addRoundedRect(background, rowCornerRadius, rowCornerRadius);
        painter.fillPath(path, *fill);
    }

    const QRect iconRect(rect.x() + iconX, rect.y() + (rect.height() - iconSide) / 2, iconSide, iconSide);
    look.icon.paint(&painter, iconRect, Qt::AlignCenter, look.enabled ? QIcon::Normal : QIcon::Disabled);

    const QColor label =
        palette.color(look.enabled ? QPalette::Active : QPalette::Disabled, QPalette::WindowText);
    const QFont titleFont = rowFont(font, look.italic);
    const QFontMetricsF metrics(titleFont);
    painter.setFont(titleFont);
    painter.setPen(highlighted ? QColor(Qt::white) : label);
    // One line from x = 39; only a title wider than 45 ems is shortened, in the middle.
    const qreal top = rect.y() + (rect.height() - metrics.height()) / 2;
    // Centres the line by its full height: in a row 24 high, a font of height 16 and ascent 12 has
    // its top at 4 and its baseline at 16.
    const qreal baseline = top + metrics.ascent();
    // The lead has to be the exact start of the title, as the rest is cut off by its length. If it
    // is not, the title is drawn in one piece.
    if (!look.lead.isEmpty() && look.title.startsWith(look.lead)) {
        // Two styles: the lead (a time) stands out, the rest reads as secondary.
        QFont leadFont = titleFont;
        QFont restFont = titleFont;
        // A font set in pixels reports a point size of -1 and is scaled in pixels instead: 13
        // gives 12 for the lead and 11 for the rest. At least 1 is kept, because Qt refuses a
        // pixel size of 0.
        if (titleFont.pointSizeF() > 0) {
            leadFont.setPointSizeF(titleFont.pointSizeF() * 12.0 / 13.0);
            restFont.setPointSizeF(titleFont.pointSizeF() * 11.0 / 13.0);
        } else {
            leadFont.setPixelSize(std::max(1, qRound(titleFont.pixelSize() * 12.0 / 13.0)));
            restFont.setPixelSize(std::max(1, qRound(titleFont.pixelSize() * 11.0 / 13.0)));
        }
        leadFont.setWeight(QFont::Medium);
        QColor secondary = label;
        secondary.setAlphaF(label.alphaF() * float(secondaryAlpha));
        painter.setFont(leadFont);
        painter.drawText(QPointF(rect.x() + titleX, baseline), look.lead);
        // Measured in the lead's own font, so the rest starts right where the lead ends. Both
        // parts share one baseline despite their different sizes.
        const qreal restX = rect.x() + titleX + QFontMetricsF(leadFont).horizontalAdvance(look.lead);
        painter.setFont(restFont);
        painter.setPen(highlighted ? QColor(Qt::white) : secondary);
        painter.drawText(QPointF(restX, baseline), shownTitle(look.title.mid(look.lead.size()), restFont));
    } else {
        painter.drawText(QPointF(rect.x() + titleX, baseline), shownTitle(look.title, titleFont));
    }

    // If the symbol is not available, nothing is drawn, but the row keeps the space measured for
    // it.
    if (look.showsChevron && Symbols::contains(chevronSymbol(look.chevronPointsLeft))) {
        QColor color = label;
        color.setAlphaF(float(tertiaryAlpha));
        if (highlighted)
            color = Qt::white;
        // The image is made for the density of the device painted on, then drawn into a target in
        // logical pixels, which keeps it sharp on dense screens.
        const qreal ratio = painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;
        // In a row 225 wide starting at 0, the chevron's left edge is at 225 - 11 - 10 = 204.
        const QRectF target(rect.x() + rect.width() - chevronSide - chevronRightMargin,
                            rect.y() + (rect.height() - chevronSide) / 2.0, chevronSide, chevronSide);
        painter.drawImage(target, chevronImage(look.chevronPointsLeft, color, ratio));
    }
    // Undoes the font, pen and render hints set above; the painter may be the caller's, with more
    // rows to draw.
    painter.restore();
}

void MenuRowView::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    paintRow(painter, rect(), isHighlighted());
}

void MenuRowView::mouseReleaseEvent(QMouseEvent* event)
{
    // Passed on, the release reaches the menu, which performs the item's action and closes
    // the whole chain of menus; kept, it does nothing.
    if (m_interactive && enclosingAction() != nullptr)
        event->ignore();
    else
        event->accept();
}

} // namespace marbletray
