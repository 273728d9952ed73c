#include "app/MenuBarManager.h"

#include "menu/MenuRowView.h"
#include "model/LinkStore.h"
#include "widgets/ClipboardManager.h"

#include <QAction>
#include <QMenu>
#include <QVariant>
#include <QWidgetAction>

namespace marbletray {

namespace {

constexpr qreal menuIconSize = 16;

// User text as a row title: one line, no tab stops.
QString plainTitle(const QString& name)
{
    QString title = name;
    title.remove(QLatin1Char('\t'));
    return title;
}

// User text as a menu item title: `&` would mark a mnemonic and a tab would start a
// shortcut column, so neither reaches the menu as such.
QString menuTitle(const QString& name)
{
    QString title = plainTitle(name);
    title.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return title;
}

void addDisabledItem(QMenu* menu, const char* key)
{
    auto* item = new QAction(menuTitle(qtTrId(key)), menu);
    item->setEnabled(false);
    menu->addAction(item);
}

// The row colour of a link: none unless it is coloured in menus and its key names a colour.
std::optional<QColor> menuColor(const LinkItem& link)
{
    if (!MenuBarManager::coloredInMenu(link))
        return std::nullopt;
    return LinkItem::colorForKey(link.customIconColor);
}

} // namespace

QMenu* MenuBarManager::buildMainMenu()
{
    auto* menu = new QMenu;
    if (m_linkStore == nullptr)
        return menu;
    m_linkStore->checkSyncIfNeeded();
    ClipboardManager::shared().checkNow();
    addLinksSection(menu);
    addWidgets(menu, false);
    return menu;
}

QMenu* MenuBarManager::buildLinksOnlyMenu()
{
    auto* menu = new QMenu;
    if (m_linkStore == nullptr)
        return menu;
    addLinksSection(menu);
    addWidgets(menu, true);
    return menu;
}

void MenuBarManager::addLinksSection(QMenu* menu)
{
    const std::vector<LinkItem>& links = m_linkStore->links();
    if (links.empty()) {
        addDisabledItem(menu, "menu.noLinks");
        return;
    }
    for (const LinkItem& link : links)
        addMenuItems(link, menu);
}

void MenuBarManager::addMenuItems(const LinkItem& link, QMenu* menu)
{
    const QIcon icon = link.icon(menuIconSize);
    const std::optional<QColor> color = menuColor(link);

    if (link.isGroup()) {
        auto* submenu = new QMenu(menu);
        submenu->setTitle(menuTitle(link.name));
        // Filled the first time it is about to show, from the members as they were when the
        // menu was built: a large tree then costs only its top level per click.
        const QPointer<MenuBarManager> self(this);
        connect(submenu, &QMenu::aboutToShow, submenu,
                [self, submenu, children = link.children.value_or(std::vector<LinkItem>())] {
                    if (self.isNull() || !submenu->isEmpty())
                        return;
                    for (const LinkItem& child : children)
                        self->addMenuItems(child, submenu);
                    if (submenu->isEmpty())
                        addDisabledItem(submenu, "menu.empty");
                });

        QAction* item = nullptr;
        if (color) {
            auto* rowItem = new QWidgetAction(menu);
            rowItem->setText(menuTitle(link.name));
            rowItem->setDefaultWidget(
                new MenuRowView(plainTitle(link.name), icon, color, false, true, false));
            rowItem->setMenu(submenu);
            item = rowItem;
        } else {
            item = submenu->menuAction();
        }
        setMenuImage(item, icon);
        menu->addAction(item);
        return;
    }

    QAction* item = nullptr;
    if (link.type == LinkType::Note || color) {
        auto* rowItem = new QWidgetAction(menu);
        const bool note = link.type == LinkType::Note;
        rowItem->setDefaultWidget(new MenuRowView(plainTitle(link.name), icon, color, note, false, true));
        item = rowItem;
    } else {
        item = new QAction(menu);
    }
    item->setText(menuTitle(link.name));
    setMenuImage(item, icon);
    item->setData(QVariant::fromValue(link));
    connect(item, &QAction::triggered, this, [this, item] { openLink(item); });
    menu->addAction(item);
}

bool MenuBarManager::coloredInMenu(const LinkItem& link)
{
    return link.noteColoredInMenu.value_or(link.type == LinkType::Note);
}

void MenuBarManager::setMenuImage(QAction* action, const QIcon& icon)
{
    action->setIcon(icon);
    action->setIconVisibleInMenu(true);
}

std::optional<LinkItem> MenuBarManager::linkOf(const QAction* action)
{
    if (action == nullptr)
        return std::nullopt;
    const QVariant data = action->data();
    if (data.metaType() != QMetaType::fromType<LinkItem>())
        return std::nullopt;
    return data.value<LinkItem>();
}

void MenuBarManager::addWidgets(QMenu* /*menu*/, bool /*menuBarOnly*/)
{
    // The widget rows arrive with the widgets subsystem.
}

QWidget* MenuBarManager::createBottomRowView()
{
    // The bottom row arrives with the menu rows subsystem.
    return nullptr;
}

} // namespace marbletray
