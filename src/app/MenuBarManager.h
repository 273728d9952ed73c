#pragma once

#include "launch/BriskLaunchApp.h"
#include "menu/LinkMenu.h"
#include "menu/MenuIconCache.h"
#include "model/LinkItem.h"
#include "widgets/WeatherData.h"
#include "widgets/WidgetType.h"

#include <QHash>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QMenu;
class QScreen;

namespace marbletray {

class DesktopApps;
class HotKey;
class LinkStore;
class Tray;
class Workspace;

/// The one controller of everything the user sees: the tray icon and the menus it builds
/// on every click, the global hot key, the opening of links and every window and panel.
/// Main thread only.
class MenuBarManager final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MenuBarManager)

public:
    /// `workspace` opens files and addresses; `hotKey` may be null where no global key can
    /// be grabbed. Neither is owned.
    MenuBarManager(Workspace& workspace, HotKey* hotKey, QObject* parent = nullptr);
    ~MenuBarManager() override;

    LinkStore* linkStore() const { return m_linkStore; }
    /// Sets the store whose tree the menus show; its changes retire cached menu images.
    void setLinkStore(LinkStore* store);

    /// Tray icon, observers, delayed bookmark check, first-run links editor, hot key.
    void setupMenuBar();

    // ---- Menus ---------------------------------------------------------------------------

    /// The menu of a left click: links, widgets, bottom row. The caller owns it.
    QMenu* buildMainMenu();
    /// The hot-key menu: links and the widgets allowed outside the tray menu.
    QMenu* buildLinksOnlyMenu();
    /// Appends the item of `link` (a submenu for a group) to `menu`.
    void addMenuItems(const LinkItem& link, QMenu* menu);
    /// The images of link rows, kept between menus.
    MenuIconCache& menuIconCache() { return m_iconCache; }
    /// Whether the link's row is drawn in its colour.
    static bool coloredInMenu(const LinkItem& link);
    /// The one way a menu item gets its image.
    static void setMenuImage(QAction* action, const QIcon& icon);
    /// The link value carried by a menu item built by `addMenuItems`.
    static std::optional<LinkItem> linkOf(const QAction* action);

    // ---- Widget section ------------------------------------------------------------------

    /// Appends the enabled widgets in the user's order: all of them for the tray menu
    /// (`menuBarOnly` false), those not kept to the tray menu for the hot-key menu.
    void addWidgets(QMenu* menu, bool menuBarOnly);
    /// One widget the section will show, and the height it takes.
    struct PlannedWidget
    {
        WidgetType type;
        int height = 0;
    };
    /// The widgets `addWidgets` shows now, in order, with their heights.
    std::vector<PlannedWidget> plannedWidgets(bool menuBarOnly) const;
    /// Whether a widget is shown: enabled, and not kept to the tray menu when building the
    /// hot-key menu.
    static bool isWidgetShown(bool isEnabled, bool serviceMenuBarOnly, bool menuBarOnly);

    // Row hosts: each returns a new row, sized to the height it keeps.
    QWidget* createBriskLaunchRowView(const std::vector<BriskLaunchApp>& apps);
    QWidget* createWeatherRowView(const WeatherData& weather);
    QWidget* createSystemInfoRowView();
    QWidget* createNetworkRowView();
    QWidget* createWiFiRowView();
    QWidget* createTimerRowView();
    QWidget* createBottomRowView();
    /// The clipboard item with the history as its submenu; its items name their entry by id.
    QAction* createClipboardMenuItem(QMenu* parent);
    /// One item per upcoming event, the access request, or nothing.
    QList<QAction*> createCalendarMenuItems(QMenu* parent);
    /// Where calendar clicks find the desktop's calendar; not owned. Null: GIO's.
    void setDesktopApps(DesktopApps* desktopApps);

    // ---- Hot key -------------------------------------------------------------------------

    /// (Re)registers the hot key from the settings.
    void setupGlobalShortcut();
    void removeGlobalShortcut();
    /// Does Qt's one-time set-up of menus (style, fonts, glyph caches) off the user's first
    /// click: builds and renders the links menu once, without showing it.
    void warmUpMenus();

    /// Pops the links menu up at the pointer (the hot key, and `marbletray --popup`).
    void showMenuAtMouseLocation();
    bool isShowingPopupMenu() const { return m_isShowingPopupMenu; }

    // ---- Opening links ------------------------------------------------------------------------

    /// Opens the link of a menu item by its kind.
    void openLink(const QAction* action);
    void openLink(const LinkItem& link);
    void openFileLink(const LinkItem& link);
    /// The broken-link panel for a link whose file is missing.
    void presentBrokenLink(const LinkItem& link);
    /// At start-up: refresh bookmarks, and offer the root-folder repair when some link
    /// cannot be reached.
    void checkAndRepairBookmarks();

    // ---- Windows ------------------------------------------------------------------------

    void openSettings();
    void openAppSettings();
    void openBriskAdd(std::optional<QUuid> preselectedGroupId);
    void openNoteEditor(const LinkItem& note);
    /// Creates a new note at the top level and opens its window.
    void createAndOpenBriskNote();

    /// A frameless, fixed panel centred on the screen under the pointer, not yet shown.
    static QWidget* makeFixedPopup(QWidget* content);
    /// Runs `handler` once, when `window` closes.
    static void onWindowClose(QWidget* window, std::function<void()> handler);
    static void activateApp(QWidget* window);
    static QScreen* screenForMouseLocation(const QPoint& point);

    QWidget* brokenLinkWindow() const { return m_brokenLinkWindow; }

    /// The status-item icon's symbol for an icon key ("link" for unknown keys).
    static QString menuletSymbol(const QString& iconKey);
    /// Redraws the tray icon from "MenuletIcon".
    void updateMenuletIcon();
    /// Asks to quit without the confirmation alert.
    void quitApp();

    /// Called with every menu that is about to be shown; for tests.
    std::function<void(QMenu*)> menuShownHookForTesting;

Q_SIGNALS:
    /// The Quit command: quit without the confirmation alert (the skip flag is stored).
    void quitRequested();

private:
    void statusItemClicked(bool rightClick);
    void showRightClickMenu();
    void handleHotKeyFired();
    void handleOpenNoteEditor(const QUuid& noteId);
    void startLiveWidgets();
    void stopLiveWidgets();
    /// What every item of one menu shares: the screen density and the rows that fit.
    struct MenuContext
    {
        qreal devicePixelRatio = 1.0;
        int capacity = LinkMenu::minimumCapacity;
    };
    /// `reservedHeight`: what the rows below the links take of the screen.
    MenuContext menuContext(int reservedHeight = 0) const;
    /// A menu of the links of the tree as it is now, or with the disabled "menu.noLinks" item.
    LinkMenu* buildLinksSection(int reservedHeight = 0);
    DesktopApps& desktopApps();
    LinkMenu* newLinkMenu(LinkMenu::Links links, const MenuContext& context, QWidget* parent);
    /// The item of one link, made but not added; for a group `children` are its members.
    QAction* makeMenuItem(const LinkItem& link, LinkMenu::Links children, QMenu* parent,
                          const MenuContext& context);
    void popUp(QMenu* menu, const QPoint& at);

    Workspace& m_workspace;
    HotKey* m_hotKey = nullptr;
    LinkStore* m_linkStore = nullptr;
    QMetaObject::Connection m_linksChangedConnection;
    MenuIconCache m_iconCache;
    bool m_iconCacheStale = false;
    Tray* m_tray = nullptr;
    QPointer<QWidget> m_settingsWindow;
    QPointer<QWidget> m_appSettingsWindow;
    QPointer<QWidget> m_briskAddWindow;
    QPointer<QWidget> m_brokenLinkWindow;
    QHash<QUuid, QPointer<QWidget>> m_noteWindows;
    std::unique_ptr<DesktopApps> m_ownDesktopApps;
    DesktopApps* m_desktopApps = nullptr;
    bool m_isShowingPopupMenu = false;
    bool m_hotKeyRegistered = false;
};

} // namespace marbletray

// Menu items carry their link value (`QAction::data`).
Q_DECLARE_METATYPE(marbletray::LinkItem)
