/*
 * Draws and measures the plain items of a menu through `MenuRowView`, so that they match its
 * widget rows. `sizeFromContents` and `drawControl` sort an item the same way: not a row (left to
 * the base style), a scroll arrow, or an ordinary row. Both pass the text through `shownText`, so
 * the width measured is that of the text drawn. Changing the sorting in one of them alone would
 * make sizes and drawing disagree.
 */
#include "menu/MenuRowStyle.h"

#include "menu/LinkMenu.h"
#include "menu/MenuRowView.h"

#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QStyleFactory>
#include <QStyleOptionMenuItem>

namespace marbletray {

namespace {

constexpr int arrowSide = 9;

bool isRow(const QStyleOptionMenuItem* item)
{
    return item != nullptr && (item->menuItemType == QStyleOptionMenuItem::Normal ||
                               item->menuItemType == QStyleOptionMenuItem::DefaultItem ||
                               item->menuItemType == QStyleOptionMenuItem::SubMenu);
}

bool isArrow(const QStyleOptionMenuItem* item)
{
    // A style option does not name its action, so an arrow is told by having neither text nor
    // icon. An ordinary item with neither would be sized as an arrow too.
    return item->text.isEmpty() && item->icon.isNull() && item->menuItemType == QStyleOptionMenuItem::Normal;
}

} // namespace

MenuRowStyle* MenuRowStyle::instance()
{
    static QPointer<MenuRowStyle> style;
    // A proxy style takes ownership of its base, so it gets a new style of the same name rather
    // than the application's own object. The `QPointer` turns null when the application deletes
    // the instance, and the next call makes another.
    if (style.isNull()) {
        // Over the application's own style, whatever it is.
        style = new MenuRowStyle(QStyleFactory::create(QApplication::style()->name()));
        style->setParent(QCoreApplication::instance());
    }
    return style;
}

QString MenuRowStyle::shownText(const QString& menuText)
{
    const qsizetype tab = menuText.indexOf(QLatin1Char('\t'));
    const QString text = tab < 0 ? menuText : menuText.left(tab);
    QString shown;
    shown.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // "&File && More" becomes "File & More": a single mark is skipped and the character after
        // it kept, a pair yields one "&", and a mark at the very end is dropped.
        if (text.at(i) == QLatin1Char('&')) {
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('&'))
                shown += QLatin1Char('&');
            ++i;
            if (i < text.size() && text.at(i) != QLatin1Char('&'))
                shown += text.at(i);
            continue;
        }
        shown += text.at(i);
    }
    return shown;
}

QSize MenuRowStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contentsSize,
                                     const QWidget* widget) const
{
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    // `isRow` is false for a null item, so options of another type also go to the base style.
    if (type != CT_MenuItem || !isRow(item))
        return QProxyStyle::sizeFromContents(type, option, contentsSize, widget);
    if (isArrow(item))
        return {MenuRowView::defaultWidth, arrowRowHeight};
    return MenuRowView::sizeFor(shownText(item->text), item->font,
                                item->menuItemType == QStyleOptionMenuItem::SubMenu);
}

void MenuRowStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                               const QWidget* widget) const
{
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (element != CE_MenuItem || !isRow(item)) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    if (isArrow(item)) {
        // The direction comes from where the row lies in its `LinkMenu`. In a menu of another kind
        // it is 0 and the row stays blank.
        const auto* menu = qobject_cast<const LinkMenu*>(widget);
        const int direction = menu != nullptr ? menu->arrowDirectionAt(item->rect.center()) : 0;
        if (direction == 0)
            return;
        // Copying into a plain `QStyleOption` keeps the state and palette and drops the menu item
        // fields, which an arrow primitive does not need.
        QStyleOption arrow = *option;
        arrow.rect = QRect(item->rect.center().x() - arrowSide / 2, item->rect.center().y() - arrowSide / 2,
                           arrowSide, arrowSide);
        // Dimmed at the end it cannot scroll past.
        arrow.state = menu->canScroll(direction) ? State_Enabled : State_None;
        arrow.palette.setCurrentColorGroup(menu->canScroll(direction) ? QPalette::Active
                                                                      : QPalette::Disabled);
        QProxyStyle::drawPrimitive(direction < 0 ? PE_IndicatorArrowUp : PE_IndicatorArrowDown, &arrow,
                                   painter, widget);
        return;
    }
    MenuRowView::Look look;
    look.title = shownText(item->text);
    look.icon = item->icon;
    look.showsChevron = item->menuItemType == QStyleOptionMenuItem::SubMenu;
    look.enabled = (item->state & State_Enabled) != 0;
    if (const auto* menu = qobject_cast<const QMenu*>(widget)) {
        // The action is looked up by the row's centre, since the lead text and the submenu's side
        // are not in the style option.
        if (QAction* action = menu->actionAt(item->rect.center())) {
            look.lead = shownText(action->property(MenuRowView::leadProperty).toString());
            if (look.showsChevron)
                look.chevronPointsLeft = LinkMenu::arrowPointsLeft(*menu, action);
        }
    }
    // A disabled row can be the selected one, for instance by keyboard, but is not painted as
    // highlighted.
    const bool highlighted = look.enabled && (item->state & State_Selected) != 0;
    MenuRowView::paintLook(*painter, item->rect, look, item->palette, item->font, highlighted);
}

} // namespace marbletray
