#include "app/MenuBarManager.h"

#include "menu/BottomRowView.h"
#include "menu/MenuRowHost.h"
#include "menu/MenuRowView.h"
#include "model/LinkStore.h"
#include "platform/look/PlainText.h"
#include "widgets/ClipboardManager.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QImage>
#include <QMenu>
#include <QScreen>
#include <QVariant>
#include <QWidgetAction>

#include <memory>

namespace marbletray {

namespace {

constexpr int menuIconSize = 16;

// User text as a row title: one line, no tab stops, control and direction characters shown.
QString plainTitle(const QString& name)
{
    QString title = name;
    title.remove(QLatin1Char('\t'));
    return PlainText::oneLine(title);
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

void MenuBarManager::setLinkStore(LinkStore* store)
{
    disconnect(m_linksChangedConnection);
    disconnect(m_syncProblemConnection);
    disconnect(m_syncTooLargeConnection);
    m_linkStore = store;
    m_iconCache.clear();
    m_iconCacheStale = false;
    if (store != nullptr) {
        // Pruned at the next menu, once for any number of changes.
        m_linksChangedConnection =
            connect(store, &LinkStore::linksChanged, this, [this] { m_iconCacheStale = true; });
        m_syncProblemConnection =
            connect(store, &LinkStore::syncFileProblemChanged, this, &MenuBarManager::updateSyncNotice);
        m_syncTooLargeConnection =
            connect(store, &LinkStore::syncTooLargeChanged, this, &MenuBarManager::updateSyncNotice);
    }
    updateSyncNotice();
}

QMenu* MenuBarManager::buildMainMenu()
{
    if (m_linkStore == nullptr)
        return new QMenu;
    m_linkStore->checkSyncIfNeeded();
    ClipboardManager::shared().checkNow();
    int reserved = BottomRowView::rowHeight;
    for (const PlannedWidget& widget : plannedWidgets(false))
        reserved += widget.height;
    QMenu* menu = buildLinksSection(reserved);
    addWidgets(menu, false);
    menu->addAction(MenuRowHost::makeAction(createBottomRowView(), MenuRowHost::rowWidth,
                                            BottomRowView::rowHeight, menu));
    return menu;
}

QMenu* MenuBarManager::buildLinksOnlyMenu()
{
    if (m_linkStore == nullptr)
        return new QMenu;
    // Without a tray icon this menu is the only one: the settings window and Quit must be
    // reachable from it. With one, its right click offers them, and this menu keeps to links.
    const bool withSettingsAndQuit = !hasTrayIcon();
    int reserved = withSettingsAndQuit ? 3 * MenuRowView::rowHeight : 0;
    for (const PlannedWidget& widget : plannedWidgets(true))
        reserved += widget.height;
    QMenu* menu = buildLinksSection(reserved);
    addWidgets(menu, true);
    if (withSettingsAndQuit) {
        menu->addSeparator();
        addSettingsAndQuit(menu);
    }
    return menu;
}

MenuBarManager::MenuContext MenuBarManager::menuContext(int reservedHeight) const
{
    // Menus open at the pointer: their images are made for that screen.
    const QPoint pointer = QCursor::pos();
    const QScreen* screen = QGuiApplication::screenAt(pointer);
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    MenuContext context;
    context.devicePixelRatio = screen != nullptr ? screen->devicePixelRatio() : qApp->devicePixelRatio();
    context.capacity = LinkMenu::fittingCapacity(pointer, reservedHeight);
    return context;
}

void MenuBarManager::warmUpMenus()
{
    if (!m_linkStore) {
        return;
    }
    // The tray menu as a click builds it, widget rows and bottom row included, so that their
    // fonts, symbols and styles are loaded now; the services are not asked for fresh data.
    int reserved = BottomRowView::rowHeight;
    for (const PlannedWidget& widget : plannedWidgets(false))
        reserved += widget.height;
    const std::unique_ptr<QMenu> menu(buildLinksSection(reserved));
    appendWidgetRows(menu.get(), false, false);
    menu->addAction(MenuRowHost::makeAction(createBottomRowView(), MenuRowHost::rowWidth,
                                            BottomRowView::rowHeight, menu.get()));
    menu->ensurePolished();
    const QSize size = menu->sizeHint().boundedTo(QSize(2048, 2048));
    if (size.isEmpty()) {
        return;
    }
    // Its native window is made too, as a popup needs one, but never shown.
    menu->resize(size);
    menu->winId();
    // In the format of the window's backing store: glyphs are cached per target format.
    QImage image(size, menu->testAttribute(Qt::WA_TranslucentBackground) ? QImage::Format_ARGB32_Premultiplied
                                                                         : QImage::Format_RGB32);
    image.fill(Qt::transparent);
    menu->render(&image);
}

LinkMenu* MenuBarManager::buildLinksSection(int reservedHeight)
{
    if (m_iconCacheStale) {
        // Each image asks the store's index: a large tree is not walked after every edit.
        const LinkStore* store = m_linkStore;
        m_iconCache.retainOnly([store](const QUuid& id) { return store->link(id) != nullptr; });
        m_iconCacheStale = false;
    }
    // The tree as it is at the click; submenus and rows made later read this copy.
    auto tree = std::make_shared<const std::vector<LinkItem>>(m_linkStore->links());
    LinkMenu* menu = newLinkMenu(std::move(tree), menuContext(reservedHeight), nullptr);
    if (!menu->populate())
        addDisabledItem(menu, "menu.noLinks");
    return menu;
}

LinkMenu* MenuBarManager::newLinkMenu(LinkMenu::Links links, const MenuContext& context, QWidget* parent)
{
    const QPointer<MenuBarManager> self(this);
    auto factory = [self, context](LinkMenu* menu, qsizetype index) -> QAction* {
        const LinkItem& link = menu->linkAt(index);
        if (self.isNull()) {
            auto* gone = new QAction(menuTitle(link.name), menu);
            gone->setEnabled(false);
            return gone;
        }
        return self->makeMenuItem(link, link.isGroup() ? menu->childrenOf(index) : nullptr, menu, context);
    };
    return new LinkMenu(std::move(links), std::move(factory), context.capacity, parent);
}

void MenuBarManager::addMenuItems(const LinkItem& link, QMenu* menu)
{
    const auto holder = std::make_shared<const std::vector<LinkItem>>(1, link);
    const LinkItem& held = holder->front();
    LinkMenu::Links children;
    if (held.isGroup())
        children = held.children ? LinkMenu::Links(holder, &held.children->items()) : nullptr;
    menu->addAction(makeMenuItem(held, std::move(children), menu, menuContext()));
}

QAction* MenuBarManager::makeMenuItem(const LinkItem& link, LinkMenu::Links children, QMenu* parent,
                                      const MenuContext& context)
{
    const QIcon icon = m_iconCache.icon(link, menuIconSize, context.devicePixelRatio);
    const std::optional<QColor> color = menuColor(link);

    if (link.isGroup()) {
        LinkMenu* submenu = newLinkMenu(std::move(children), context, parent);
        submenu->setTitle(menuTitle(link.name));
        // Filled the first time it is about to show, from the members as they were when the
        // menu was built: a large tree then costs only its top level per click.
        connect(submenu, &QMenu::aboutToShow, submenu, [submenu] {
            if (!submenu->isPopulated() && !submenu->populate())
                addDisabledItem(submenu, "menu.empty");
        });

        QAction* item = nullptr;
        if (color) {
            auto* rowItem = new QWidgetAction(parent);
            rowItem->setText(menuTitle(link.name));
            rowItem->setDefaultWidget(
                new MenuRowView(plainTitle(link.name), icon, color, false, true, false));
            rowItem->setMenu(submenu);
            item = rowItem;
        } else {
            item = submenu->menuAction();
        }
        setMenuImage(item, icon);
        return item;
    }

    QAction* item = nullptr;
    if (link.type == LinkType::Note || color) {
        auto* rowItem = new QWidgetAction(parent);
        const bool note = link.type == LinkType::Note;
        rowItem->setDefaultWidget(new MenuRowView(plainTitle(link.name), icon, color, note, false, true));
        item = rowItem;
    } else {
        item = new QAction(parent);
    }
    item->setText(menuTitle(link.name));
    setMenuImage(item, icon);
    item->setData(QVariant::fromValue(link));
    connect(item, &QAction::triggered, this, [this, item] { openLink(item); });
    return item;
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

} // namespace marbletray
