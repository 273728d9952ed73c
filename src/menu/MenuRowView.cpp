#include "menu/MenuRowView.h"

#include "platform/Symbols.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWidgetAction>

namespace marbletray {

namespace {

constexpr int insetX = 4;
constexpr int insetY = 1;
constexpr qreal cornerRadius = 5;
constexpr int chevronSide = 11;
constexpr int chevronRightMargin = 10;
constexpr int titleRightPadding = 12;
constexpr qreal tertiaryAlpha = 0.26;

const QString& chevronSymbol()
{
    static const QString name = QStringLiteral("chevron.right");
    return name;
}

} // namespace

MenuRowView::MenuRowView(const QString& title, const QIcon& icon, std::optional<QColor> tint, bool italic,
                         bool showsChevron, bool interactive, QWidget* parent)
    : QWidget(parent)
    , m_title(title)
    , m_icon(icon)
    , m_tint(std::move(tint))
    , m_italic(italic)
    , m_showsChevron(showsChevron)
    , m_interactive(interactive)
{
    resize(defaultWidth, rowHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Hover is the menu's business: moves pass through to it, so it keeps the active item.
    setMouseTracking(true);
}

QSize MenuRowView::sizeHint() const
{
    const int chevronSpace = m_showsChevron ? chevronSide + chevronRightMargin + 4 : 0;
    const int titleWidth = QFontMetrics(titleFont()).horizontalAdvance(m_title);
    return {std::max(defaultWidth, titleX + titleWidth + titleRightPadding + chevronSpace), rowHeight};
}

QSize MenuRowView::minimumSizeHint() const
{
    return sizeHint();
}

QMenu* MenuRowView::enclosingMenu() const
{
    return qobject_cast<QMenu*>(parentWidget());
}

QAction* MenuRowView::enclosingAction() const
{
    const QMenu* menu = enclosingMenu();
    if (menu == nullptr)
        return nullptr;
    const QList<QAction*> actions = menu->actions();
    for (QAction* action : actions) {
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
    return action != nullptr && menu->activeAction() == action;
}

QFont MenuRowView::titleFont() const
{
    // The menu's own font, so custom rows read like the items around them.
    QFont font = QApplication::font("QMenu");
    font.setItalic(m_italic);
    return font;
}

void MenuRowView::paintRow(QPainter& painter, const QRect& rect, bool highlighted) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);

    const QRectF background = QRectF(rect).adjusted(insetX, insetY, -insetX, -insetY);
    std::optional<QColor> fill;
    if (highlighted) {
        fill = palette().color(QPalette::Active, QPalette::Highlight);
    } else if (m_tint) {
        QColor tint = *m_tint;
        tint.setAlphaF(float(tintAlpha));
        fill = tint;
    }
    if (fill) {
        QPainterPath path;
        path.addRoundedRect(background, cornerRadius, cornerRadius);
        painter.fillPath(path, *fill);
    }

    const QRect iconRect(rect.x() + iconX, rect.y() + (rect.height() - iconSide) / 2, iconSide, iconSide);
    m_icon.paint(&painter, iconRect);

    const QColor label = palette().color(QPalette::Active, QPalette::WindowText);
    const QFont font = titleFont();
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(highlighted ? QColor(Qt::white) : label);
    // One line from x = 39, never elided: the row is made wide enough for it.
    const qreal top = rect.y() + (rect.height() - metrics.height()) / 2;
    painter.drawText(QPointF(rect.x() + titleX, top + metrics.ascent()), m_title);

    if (m_showsChevron && Symbols::contains(chevronSymbol())) {
        QColor color = label;
        color.setAlphaF(float(tertiaryAlpha));
        if (highlighted)
            color = Qt::white;
        const qreal ratio = painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;
        const QImage chevron = Symbols::image(chevronSymbol(), chevronSide, color, ratio);
        const QRectF target(rect.x() + rect.width() - chevronSide - chevronRightMargin,
                            rect.y() + (rect.height() - chevronSide) / 2.0, chevronSide, chevronSide);
        painter.drawImage(target, chevron);
    }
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
