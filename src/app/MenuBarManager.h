#pragma once

#include "launch/BriskLaunchApp.h"
#include "menu/LinkMenu.h"
#include "menu/MenuIconCache.h"
#include "model/LinkItem.h"
#include "platform/desktop/LaunchToken.h"
#include "widgets/WeatherData.h"
#include "widgets/WidgetType.h"

#include <QHash>
#include <QIcon>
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
class AuxiliaryWindow;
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
    /// The one-shot flag with which the menu's Quit skips the quit confirmation.
    static inline const QString skipQuitConfirmationKey = QStringLiteral("SkipQuitConfirmation");
    /// The user asked not to be told again that no tray host runs (this machine only).
    static inline const QString noTrayHostNoticeHiddenKey = QStringLiteral("NoTrayHostNoticeHidden");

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
    /// The hot-key menu: links and the widgets allowed outside the tray menu; while no tray
    /// icon is shown, also Settings… and Quit, which are then nowhere else.
    QMenu* buildLinksOnlyMenu();
    /// Whether the tray icon is shown on a tray host.
    bool hasTrayIcon() const;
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
    /// Registers the hot key again when it is wanted but could not be had (another program
    /// held it): called when a menu opens and when a settings window takes the focus, so
    /// a key that was let go works again without any polling.
    void retryGlobalShortcut();
    /// Does Qt's one-time set-up of menus (style, fonts, glyph caches, the popup's window)
    /// off the user's first click: builds and renders the tray menu once, widgets
    /// included, without showing it.
    void warmUpMenus();

    /// Pops the links menu up at the pointer (the hot key, and `marbletray --popup`), unless
    /// a menu of ours is open.
    void showMenuAtMouseLocation();
    /// Whether a menu of ours (tray, right-click or hot key) is open: asked of the menu itself,
    /// so it holds however the menu was closed (a choice in it, Escape, another window).
    bool isMenuOpen() const;
    /// Whether the hot key's menu is open or still closing.
    bool isShowingPopupMenu() const;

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

    /// The links editor window; an open one comes forward.
    void openSettings();
    /// The links editor window for another start of the program: opened, or brought
    /// forward when open, and activated with that start's `token`.
    void bringSettingsForward(const LaunchToken& token);
    /// The preferences window; an open one comes forward.
    void openAppSettings();
    /// The links editor with the pane of widget `kind` shown (its access, its options).
    void openWidgetSettings(WidgetType kind);
    /// Brings the open settings windows forward when the application becomes active.
    void handleAppDidBecomeActive();
    /// The brisk-add window for a new link in `preselectedGroupId` (the top level when
    /// none); an open one comes forward unchanged.
    void openBriskAdd(std::optional<QUuid> preselectedGroupId);
    /// The window of a note; an open one comes forward.
    void openNoteEditor(const LinkItem& note);
    /// Adds a new note at the end of the top level and opens it.
    void createAndOpenBriskNote();
    /// Replaces any timer-done panel by one for a countdown of `seconds`.
    void handleTimerFinished(qint64 seconds);
    /// The custom-timer panel; an open one comes forward.
    void handleOpenTimerCustom();
    /// Replaces any access-point naming panel by one for `bssid`.
    void handleOpenWiFiAPNaming(const QString& bssid);

    /// The content of a settings window: the links editor (`content`) or the preferences
    /// (`settings`), built for the store.
    enum class SettingsMode
    {
        Content,
        Settings
    };
    using SettingsContentFactory = std::function<QWidget*(SettingsMode mode, LinkStore& store)>;
    /// Where the settings windows take their content from.
    void setSettingsContentFactory(SettingsContentFactory factory)
    {
        m_settingsContentFactory = std::move(factory);
    }

    using NoteEditorFactory = std::function<QWidget*(const QUuid& noteId, LinkStore& store)>;
    /// Where note windows take the editor of a note from.
    void setNoteEditorFactory(NoteEditorFactory factory) { m_noteEditorFactory = std::move(factory); }

    /// A frameless, fixed panel centred on the screen under the pointer, not yet shown; it
    /// owns `content` and deletes itself once closed.
    static AuxiliaryWindow* makeFixedPopup(QWidget* content);
    /// Runs `handler` once, inside the first accepted `close()` of `window`.
    static void onWindowClose(AuxiliaryWindow* window, std::function<void()> handler);
    /// Raises `window` and asks for it to become active; with the `token` of another start
    /// of the program when it is that start that asks.
    static void activateApp(QWidget* window, const LaunchToken& token = {});
    /// The screen under `point` (global coordinates), else the primary, else the first.
    static QScreen* screenForMouseLocation(const QPoint& point);

    QWidget* brokenLinkWindow() const { return m_brokenLinkWindow; }
    QWidget* settingsWindow() const { return m_settingsWindow; }
    QWidget* appSettingsWindow() const { return m_appSettingsWindow; }
    QWidget* briskAddWindow() const { return m_briskAddWindow; }
    QWidget* customTimerWindow() const { return m_customTimerWindow; }
    QWidget* timerDoneWindow() const { return m_timerDoneWindow; }
    QWidget* wifiAPNameWindow() const { return m_wifiAPNameWindow; }
    /// The open window of a note, or null.
    QWidget* noteWindow(const QUuid& noteId) const { return m_noteWindows.value(noteId); }
    qsizetype noteWindowCount() const { return m_noteWindows.size(); }

    /// The status-item icon's symbol for an icon key ("link" for unknown keys).
    static QString menuletSymbol(const QString& iconKey);
    /// Redraws the tray icon from "MenuletIcon".
    void updateMenuletIcon();
    /// Asks to quit without the confirmation alert.
    void quitApp();
    /// A few seconds after start: without a tray host, says once how to reach the menu and
    /// opens the links editor, so the program is not invisible.
    void checkTrayHost();
    /// The notice of a missing tray host while it is open.
    QWidget* noTrayHostNotice() const { return m_noTrayHostNotice; }

    /// Called with every menu that is about to be shown; for tests.
    std::function<void(QMenu*)> menuShownHookForTesting;

Q_SIGNALS:
    /// The Quit command: quit without the confirmation alert (the skip flag is stored).
    void quitRequested();

private:
    void statusItemClicked(bool rightClick);
    void showRightClickMenu();
    /// Appends Settings… and Quit to `menu`.
    void addSettingsAndQuit(QMenu* menu);
    void handleHotKeyFired();
    void handleOpenNoteEditor(const QUuid& noteId);
    /// Closes an open menu of ours at once (a window is about to open from it).
    static void closeOpenMenus();
    /// Opens the links editor, or brings it forward, activated with `token`.
    void showSettingsWindow(const LaunchToken& token);
    /// Builds one settings window, or none without a store.
    AuxiliaryWindow* makeSettingsWindow(SettingsMode mode);
    /// Logs once where the desktop keeps window placement and activation to itself.
    static void noteWindowPlacementLimits();
    void startLiveWidgets();
    void stopLiveWidgets();
    /// What every item of one menu shares: the screen density and the rows that fit.
    struct MenuContext
    {
        qreal devicePixelRatio = 1.0;
        int capacity = LinkMenu::minimumCapacity;
    };
    /// The widget rows of `addWidgets`; with `refreshStale`, stale weather and calendar
    /// lists are fetched for the next menu.
    void appendWidgetRows(QMenu* menu, bool menuBarOnly, bool refreshStale);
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
    /// Says in the tray icon's tool tip why the hot key does not work, and once per key and
    /// reason in a notice, with the way to choose another key; clears it once it works.
    void updateHotKeyNotice();
    /// Says in the tool tip why sync waits: links of the sync file could not be kept aside
    /// (`LinkStore::isSyncMergeHeld`), this machine's links and notes are larger than any
    /// machine reads (`LinkStore::syncTooLarge`), or the sync file is
    /// (`LinkStore::isSyncFileTooLarge`); each once in a notice when it begins.
    void updateSyncNotice();
    /// Says in the tool tip that settings changes do not reach the disk
    /// (`Defaults::savesChanges`), and once in a notice when it begins.
    void updateSettingsNotice();
    /// "marbleTray", then each notice that holds.
    void refreshToolTip();
    /// Where a menu of the tray icon opens: beside the icon, never over it.
    QPoint trayMenuPosition(const QMenu& menu) const;

    Workspace& m_workspace;
    HotKey* m_hotKey = nullptr;
    LinkStore* m_linkStore = nullptr;
    QMetaObject::Connection m_linksChangedConnection;
    QMetaObject::Connection m_syncProblemConnection;
    QMetaObject::Connection m_syncTooLargeConnection;
    MenuIconCache m_iconCache;
    /// The icons of the clipboard history's thumbnails, by entry id.
    QHash<QString, QIcon> m_clipboardThumbnails;
    bool m_iconCacheStale = false;
    Tray* m_tray = nullptr;
    QPointer<QWidget> m_settingsWindow;
    QPointer<QWidget> m_appSettingsWindow;
    QPointer<QWidget> m_briskAddWindow;
    QPointer<QWidget> m_brokenLinkWindow;
    QPointer<QWidget> m_customTimerWindow;
    QPointer<QWidget> m_timerDoneWindow;
    QPointer<QWidget> m_wifiAPNameWindow;
    SettingsContentFactory m_settingsContentFactory;
    NoteEditorFactory m_noteEditorFactory;
    QHash<QUuid, QPointer<QWidget>> m_noteWindows;
    std::unique_ptr<DesktopApps> m_ownDesktopApps;
    DesktopApps* m_desktopApps = nullptr;
    bool m_hotKeyRegistered = false;
    /// The shortcut recorder has the keys: nothing is grabbed meanwhile.
    bool m_isRecordingShortcut = false;
    /// The tray host check has run (it speaks at most once).
    bool m_trayHostChecked = false;
    QPointer<QWidget> m_noTrayHostNotice;
    /// The last menu popped up, until it is gone; `isMenuOpen` asks it whether it is open.
    QPointer<QMenu> m_openMenu;
    /// The key and reason last told in a notice ("" while the key works).
    QString m_toldHotKeyFailure;
    /// What the tool tip says besides the name: why the hot key, the sync or the saving of
    /// settings does not work.
    QString m_hotKeyNotice;
    QString m_syncNotice;
    QString m_settingsNotice;
    /// Why sync waits, as told in a notice (each until it ends).
    QStringList m_toldSyncNotices;
    /// Settings that are not saved were told in a notice (until they are saved again).
    bool m_toldSettingsNotSaved = false;
};

} // namespace marbletray

// Menu items carry their link value (`QAction::data`).
Q_DECLARE_METATYPE(marbletray::LinkItem)
