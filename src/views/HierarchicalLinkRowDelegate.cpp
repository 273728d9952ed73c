/*
 * Paints a row of the links tree from a HierarchicalLinkRow built afresh on each paint, so
 * selection and drop state are read at that moment and nothing is cached. The background and
 * outline come first, then the icon from the left and the symbol from the right. The name and the
 * member count share what remains between them, so both edges must be settled before the name is
 * shortened.
 */
#include "views/HierarchicalLinkRowDelegate.h"

#include "platform/look/Palette.h"
#include "platform/look/Symbols.h"
#include "views/DropIndicator.h"
#include "views/HierarchicalLinkRow.h"
#include "views/LinkIconView.h"
#include "views/LinksTreeModel.h"
#include "views/TextStyles.h"

#include <QPainter>
#include <QPainterPath>

namespace marbletray {
namespace {
constexpr qreal rowSymbolRatio = 2.0;
} // namespace

HierarchicalLinkRowDelegate::HierarchicalLinkRowDelegate(LinksEditorState& state, int maxLevel,
                                                         QObject* parent)
    : QStyledItemDelegate(parent)
    , m_state(state)
    , m_maxLevel(maxLevel)
{}

int HierarchicalLinkRowDelegate::iconLeft(int level)
{
    // Nested rows get one extra spacing on top of their steps: level 2 is indented by 2 * 16 plus
    // spacing, level 0 by nothing.
    const int indentation = level > 0 ? level * HierarchicalLinkRow::indentStep + spacing : 0;
    return horizontalMargin + indentation + fixedBlank + spacing;
}

QSize HierarchicalLinkRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    // The height follows the taller of icon and body font, so a larger font makes the row grow
    // instead of cutting its text.
    const QFontMetrics metrics(TextStyles::font(TextStyles::Style::Body, option.font));
    return {200, std::max(iconSize, metrics.height()) + 2 * verticalMargin};
}

void HierarchicalLinkRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const
{
    // An index of another model type, such as a proxy's, fails the cast, and the row is left
    // unpainted.
    const auto* model = qobject_cast<const LinksTreeModel*>(index.model());
    const LinksTreeModel::Node* node = model ? model->node(index) : nullptr;
    if (!node) {
        return;
    }
    const HierarchicalLinkRow row(*model, m_state, *node, m_maxLevel);
    const QPalette& palette = option.palette;
    const QColor accent = palette.color(QPalette::Highlight);
    const QColor primary = palette.color(QPalette::Text);
    const QColor secondary = Palette::secondaryLabel();
    const DropPosition drop = row.dropPosition();
    const QColor section = row.dropSectionColor(accent);
    const bool hovered = option.state.testFlag(QStyle::State_MouseOver);
    // The half-pixel inset puts a one-pixel outline on pixel centres, so it stays sharp with
    // antialiasing and keeps within the row.
    const QRectF rect = QRectF(option.rect).adjusted(0.5, 0.5, -0.5, -0.5);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(rect, cornerRadius, cornerRadius);
    QColor background = Qt::transparent;
    // The first match wins: selection hides the drop tint, and the drop tint hides the hover tint.
    if (row.isSelected()) {
        background = Palette::withAlpha(accent, 0.25);
    } else if (drop == DropPosition::Inside) {
        background = Palette::withAlpha(section, 0.12);
    } else if (hovered) {
        background = Palette::withAlpha(secondary, 0.08);
    }
    painter->fillPath(shape, background);
    // Tested apart from the background, so a selected row still shows that it would take the drop.
    // The drop outline replaces the focus ring.
    if (drop == DropPosition::Inside) {
        painter->setPen(QPen(section, 1.5));
        painter->drawPath(shape);
    } else if (option.state.testFlag(QStyle::State_HasFocus)) {
        // The current row of a focused tree: where the keys act.
        QPainterPath ring;
        // The radius shrinks by the same 1 as the rectangle, which keeps the ring's corners
        // parallel to the background's.
        ring.addRoundedRect(rect.adjusted(1, 1, -1, -1), cornerRadius - 1, cornerRadius - 1);
        painter->setPen(QPen(accent, focusRingWidth));
        painter->drawPath(ring);
    }

    // Leading part: indentation, fixed blank, icon, name, member count.
    const int left = option.rect.left() + iconLeft(row.level());
    const int centreY = option.rect.center().y();
    // QRect's centre is a whole number: a row 23 high starting at 0 gives 11, and the added 0.5
    // reaches its true middle, 11.5.
    const QRectF iconRect(left, centreY - iconSize / 2.0 + 0.5, iconSize, iconSize);
    LinkIconView::paint(*painter, iconRect, row.link(), model->favicon(*node), model->isBroken(*node),
                        palette.color(QPalette::Base));

    // Trailing part: the drop-inside arrow or the drag handle.
    const QFont caption = TextStyles::font(TextStyles::Style::Caption, option.font);
    const int trailingSide = QFontMetrics(caption).height();
    int right = option.rect.right() - horizontalMargin;
    QString trailing;
    QColor trailingColor;
    if (drop == DropPosition::Inside) {
        trailing = QStringLiteral("arrow.right.circle.fill");
        trailingColor = section;
    } else if (hovered && drop == DropPosition::None) {
        // The handle appears only under the pointer and gives way to any drop marker on this row.
        trailing = QStringLiteral("line.3.horizontal");
        trailingColor = Palette::withAlpha(secondary, secondary.alphaF() * 0.5);
    }
    if (!trailing.isEmpty()) {
        const QRectF glyph(right - trailingSide, centreY - trailingSide / 2.0, trailingSide, trailingSide);
        painter->drawImage(glyph, Symbols::image(trailing, trailingSide, trailingColor, rowSymbolRatio));
        // The right edge moves only when a symbol is drawn, so a row without one leaves the name
        // more room, and hovering can shorten a long name.
        right -= trailingSide + spacing;
    }

    int x = left + iconSize + spacing;
    QString badge;
    QFont badgeFont = TextStyles::font(TextStyles::Style::Badge, option.font);
    badgeFont.setWeight(QFont::DemiBold);
    int badgeWidth = 0;
    if (row.link().isGroup()) {
        badge = DropIndicator::numberText(static_cast<int>(node->children.size()));
        // The 10 extra pixels leave 5 on each side of the digits. An empty group still gets a
        // badge, showing zero.
        badgeWidth = QFontMetrics(badgeFont).horizontalAdvance(badge) + 10;
    }
    const QFont body = TextStyles::font(TextStyles::Style::Body, option.font);
    const QFontMetrics bodyMetrics(body);
    // The badge's width is set aside before the name is shortened, so a long name cannot push the
    // badge under the trailing symbol. In a very narrow column the result would be negative and is
    // held at 0.
    const int available = std::max(0, right - x - (badgeWidth > 0 ? badgeWidth + spacing : 0));
    const QString name = bodyMetrics.elidedText(row.link().name, Qt::ElideRight, available);
    painter->setFont(body);
    painter->setPen(primary);
    painter->drawText(QRect(x, option.rect.top(), available, option.rect.height()),
                      Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, name);
    if (badgeWidth > 0) {
        // Measured on the shortened name, so the badge sits right behind the visible text and not
        // at the column's edge.
        x += bodyMetrics.horizontalAdvance(name) + spacing;
        const int badgeHeight = QFontMetrics(badgeFont).height() + 3;
        const QRectF capsule(x, centreY - badgeHeight / 2.0, badgeWidth, badgeHeight);
        painter->setPen(Qt::NoPen);
        painter->setBrush(Palette::withAlpha(primary, 0.07));
        // A radius of half the height makes both ends of the capsule round.
        painter->drawRoundedRect(capsule, badgeHeight / 2.0, badgeHeight / 2.0);
        painter->setFont(badgeFont);
        painter->setPen(secondary);
        painter->drawText(capsule, Qt::AlignCenter, badge);
    }
    // The view passes one painter from row to row, so the font, pen, brush and antialiasing set
    // here must not carry over.
    painter->restore();
}

} // namespace marbletray
