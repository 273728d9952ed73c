/*
 * Fills a menu with the rows of the enabled widgets and connects them to the windows and
 * applications they open. plannedWidgets first decides, without touching a menu, which widgets
 * appear, in what order and how tall; appendWidgetRows then walks that plan and builds each entry.
 * Widgets with a view of their own go through a create function and addRow, while the clipboard,
 * the calendar and a failed weather fetch become plain actions. Content is read from the shared
 * service managers during building. Between menus the manager keeps an icon cache, the clipboard
 * thumbnails and the application launcher.
 */
#include "app/MenuBarManager.h"

#include "launch/BriskLaunchManager.h"
#include "menu/BottomRowView.h"
#include "menu/BriskLaunchRowView.h"
#include "menu/MenuRowHost.h"
#include "menu/MenuRowView.h"
#include "menu/NetworkRowView.h"
#include "menu/SymbolIconCache.h"
#include "menu/SystemInfoRowView.h"
#include "menu/TimerRowView.h"
#include "menu/WeatherRowView.h"
#include "menu/WiFiRowView.h"
#include "model/LinkItem.h"
#include "platform/Log.h"
#include "platform/desktop/DesktopApps.h"
#include "platform/look/Palette.h"
#include "platform/look/Symbols.h"
#include "widgets/CalendarManager.h"
#include "widgets/ClipboardManager.h"
#include "widgets/NetworkManager.h"
#include "widgets/SystemInfoManager.h"
#include "widgets/TimerManager.h"
#include "widgets/WeatherManager.h"
#include "widgets/WiFiManager.h"
#include "widgets/WidgetOrderManager.h"

#include <QMenu>
#include <QPointer>
#include <QWidgetAction>

namespace marbletray {

namespace {

const Log menuBarManagerWidgetsLog("MenuBarManager");

constexpr int itemIconSide = 16;
// Counted in characters and applied before line breaks are replaced; that replacement is one for
// one, so the limit still holds afterwards.
constexpr int clipboardTitleCharacters = 50;
constexpr int calendarTitleCharacters = 30;
// Used as the lookup key for the desktop's default calendar application; no file of this type is
// opened.
const QString calendarMimeType = QStringLiteral("text/calendar");

// Fixes the side at itemIconSide, so callers vary just name, colour and pixel ratio, and the
// shared cache is asked for each icon.
QIcon symbolIcon(const QString& name, const QColor& color, qreal ratio)
{
    return SymbolIconCache::icon(name, itemIconSide, color, ratio);
}

// Icons are drawn for the screen density of the menu they go into. Without a menu the ratio falls
// back to 1.0, one device pixel per logical pixel.
qreal menuRatio(const QMenu* menu)
{
    return menu != nullptr ? menu->devicePixelRatioF() : 1.0;
}

// The row comes in without a parent. The menu is passed to makeAction as well as receiving the
// finished action.
void addRow(QMenu* menu, QWidget* row, int width, int height)
{
    menu->addAction(MenuRowHost::makeAction(row, width, height, menu));
}

} // namespace

// A disabled service is never shown. An enabled one is left out just when its own menuBarOnly flag
// and the caller's are both set: (true, true, true) gives false, while (true, true, false) and
// (true, false, true) give true.
bool MenuBarManager::isWidgetShown(bool isEnabled, bool serviceMenuBarOnly, bool menuBarOnly)
{
    return isEnabled && !(menuBarOnly && serviceMenuBarOnly);
}

// Walks the user's widget order and keeps the widgets that have something to show, each with its
// height in pixels. It starts no fetch and creates no widget, so it can be called for measuring
// alone. The conditions here must stay in step with what appendWidgetRows builds, or the planned
// heights stop matching the menu.
std::vector<MenuBarManager::PlannedWidget> MenuBarManager::plannedWidgets(bool menuBarOnly) const
{
    std::vector<PlannedWidget> plan;
    for (const WidgetType type : WidgetOrderManager::shared().order()) {
        switch (type) {
        case WidgetType::clipboard: {
            const ClipboardManager& clipboard = ClipboardManager::shared();
            if (isWidgetShown(clipboard.isEnabled(), clipboard.menuBarOnly(), menuBarOnly))
                plan.push_back({type, MenuRowView::rowHeight});
            break;
        }
        case WidgetType::briskLaunch: {
            const BriskLaunchManager& brisk = BriskLaunchManager::shared();
            // With no configured apps the row would be blank, so the widget is left out even when
            // it is enabled.
            if (!brisk.configuredApps().empty() &&
                isWidgetShown(brisk.isEnabled(), brisk.menuBarOnly(), menuBarOnly))
                plan.push_back({type, BriskLaunchRowView::rowHeight});
            break;
        }
        case WidgetType::calendar: {
            const CalendarManager& calendar = CalendarManager::shared();
            if (!isWidgetShown(calendar.isEnabled(), calendar.menuBarOnly(), menuBarOnly))
                break;
            // Without access there is one row, the one that asks for it; the event list is then
            // not consulted. With access there is one row per event: three events plan 3 *
            // rowHeight, and none plan no entry.
            const qsizetype items = calendar.accessGranted() ? qsizetype(calendar.nextEvents().size()) : 1;
            if (items > 0)
                plan.push_back({type, int(items) * MenuRowView::rowHeight});
            break;
        }
        case WidgetType::weather: {
            const WeatherManager& weather = WeatherManager::shared();
            if (!isWidgetShown(weather.isEnabled(), weather.menuBarOnly(), menuBarOnly))
                break;
            // Three outcomes: data gives the forecast row at the height of its display style, a
            // failed fetch without data gives one plain row, and no data with no failure yet gives
            // nothing. Older data wins over a later failure, because it is tested first.
            if (weather.weatherData())
                plan.push_back({type, WeatherRowView::rowHeight(weather.displayStyle())});
            else if (weather.lastFetchFailed())
                plan.push_back({type, MenuRowView::rowHeight});
            break;
        }
        case WidgetType::systemInfo: {
            const SystemInfoManager& system = SystemInfoManager::shared();
            if (isWidgetShown(system.isEnabled(), system.menuBarOnly(), menuBarOnly))
                plan.push_back({type, SystemInfoRowView::rowHeight});
            break;
        }
        case WidgetType::network: {
            const NetworkManager& network = NetworkManager::shared();
            if (isWidgetShown(network.isEnabled(), network.menuBarOnly(), menuBarOnly))
                plan.push_back({type, NetworkRowView::rowHeight});
            break;
        }
        case WidgetType::wifi: {
            const WiFiManager& wifi = WiFiManager::shared();
            if (isWidgetShown(wifi.isEnabled(), wifi.menuBarOnly(), menuBarOnly))
                plan.push_back({type, WiFiRowView::rowHeight});
            break;
        }
        case WidgetType::timer: {
            const TimerManager& timer = TimerManager::shared();
            if (isWidgetShown(timer.isEnabled(), timer.menuBarOnly(), menuBarOnly))
                plan.push_back({type, TimerRowView::rowHeight});
            break;
        }
        }
    }
    return plan;
}

void MenuBarManager::addWidgets(QMenu* menu, bool menuBarOnly)
{
    appendWidgetRows(menu, menuBarOnly, true);
}

// Weather is refreshed before the plan is made and outside the loop. With no data and no failure
// the plan has no weather entry, so a refresh placed in the weather case would never bring in the
// first forecast.
void MenuBarManager::appendWidgetRows(QMenu* menu, bool menuBarOnly, bool refreshStale)
{
    // Stale weather and calendar lists are fetched now and show in the next menu; building
    // never waits for them.
    if (refreshStale)
        WeatherManager::shared().refreshIfNeeded();
    // The plan is a finished list by now, so its order and heights stay fixed while the rows are
    // added.
    for (const PlannedWidget& widget : plannedWidgets(menuBarOnly)) {
        switch (widget.type) {
        case WidgetType::clipboard:
            menu->addAction(createClipboardMenuItem(menu));
            break;
        case WidgetType::briskLaunch:
            addRow(menu, createBriskLaunchRowView(BriskLaunchManager::shared().configuredApps()),
                   MenuRowHost::rowWidth, widget.height);
            break;
        case WidgetType::calendar:
            if (refreshStale)
                CalendarManager::shared().refreshIfNeeded();
            // Adds as many actions as the plan counted rows: one per event, or the single access
            // item. The planned height is not passed on, since plain actions are not hosted rows.
            menu->addActions(createCalendarMenuItems(menu));
            break;
        case WidgetType::weather:
            // The data is read again here, as the plan carries just type and height. Weather is
            // planned without data only after a failed fetch, which is what the other branch
            // stands for.
            if (const std::optional<WeatherData>& weather = WeatherManager::shared().weatherData()) {
                addRow(menu, createWeatherRowView(*weather), MenuRowHost::rowWidth, widget.height);
            } else {
                // The forecast could not be had: the row says so and leads to the weather's pane.
                auto* item = new QAction(MenuRowHost::menuTitle(qtTrId("weather.menuFailed")), menu);
                item->setObjectName(QStringLiteral("weatherFailedAction"));
                setMenuImage(item, symbolIcon(QStringLiteral("exclamationmark.cloud"),
                                              Palette::system(Palette::SystemColor::Orange), menuRatio(menu)));
                // Opening the pane closes the open menus and brings up the settings window first;
                // if there is no window to show, nothing is selected.
                connect(item, &QAction::triggered, this, [this] { openWidgetSettings(WidgetType::weather); });
                menu->addAction(item);
            }
            break;
        case WidgetType::systemInfo:
            addRow(menu, createSystemInfoRowView(), MenuRowHost::rowWidth, widget.height);
            break;
        case WidgetType::network:
            addRow(menu, createNetworkRowView(), MenuRowHost::rowWidth, widget.height);
            break;
        case WidgetType::wifi:
            addRow(menu, createWiFiRowView(), MenuRowHost::rowWidth, widget.height);
            break;
        case WidgetType::timer:
            // The one hosted row that takes its width from its own view instead of
            // MenuRowHost::rowWidth. createTimerRowView resizes to the same pair, so host and row
            // agree.
            addRow(menu, createTimerRowView(), TimerRowView::initialWidth, widget.height);
            break;
        }
    }
}

// ---- Row hosts -----------------------------------------------------------------------------

QWidget* MenuBarManager::createBriskLaunchRowView(const std::vector<BriskLaunchApp>& apps)
{
    // The icon cache belongs to the manager and is passed by pointer, so app icons can be shared
    // between one menu's row and the next.
    auto* row = new BriskLaunchRowView(apps, BriskLaunchManager::shared(), &m_iconCache);
    row->resize(MenuRowHost::rowWidth, BriskLaunchRowView::rowHeight);
    return row;
}

QWidget* MenuBarManager::createWeatherRowView(const WeatherData& weather)
{
    // The style sets both the drawing and the height. plannedWidgets derives its height from the
    // same setting, so changing one place alone would leave the host and the row at different
    // sizes.
    const WeatherDisplayStyle style = WeatherManager::shared().displayStyle();
    auto* row = new WeatherRowView(weather, WeatherManager::temperatureUnit(), m_workspace, style);
    row->resize(MenuRowHost::rowWidth, WeatherRowView::rowHeight(style));
    return row;
}

QWidget* MenuBarManager::createSystemInfoRowView()
{
    // This row is given the manager itself, not a reading of its values, unlike the weather row,
    // which is given the data to show.
    auto* row = new SystemInfoRowView(SystemInfoManager::shared());
    row->resize(MenuRowHost::rowWidth, SystemInfoRowView::rowHeight);
    return row;
}

QWidget* MenuBarManager::createNetworkRowView()
{
    auto* row = new NetworkRowView(NetworkManager::shared());
    row->resize(MenuRowHost::rowWidth, NetworkRowView::rowHeight);
    return row;
}

QWidget* MenuBarManager::createWiFiRowView()
{
    auto* row = new WiFiRowView(WiFiManager::shared());
    row->resize(MenuRowHost::rowWidth, WiFiRowView::rowHeight);
    return row;
}

QWidget* MenuBarManager::createTimerRowView()
{
    auto* row = new TimerRowView;
    row->resize(TimerRowView::initialWidth, TimerRowView::rowHeight);
    return row;
}

QWidget* MenuBarManager::createBottomRowView()
{
    // The callbacks hold a guarded pointer because the row belongs to a menu and may outlive the
    // manager; after that a click does nothing. Each of the three calls closes the open menus
    // before it shows a window.
    const QPointer<MenuBarManager> self(this);
    auto* row = new BottomRowView(
        [self] {
            if (self)
                self->openBriskAdd(std::nullopt);
        },
        [self] {
            if (self)
                self->createAndOpenBriskNote();
        },
        [self] {
            if (self)
                self->openSettings();
        });
    row->resize(MenuRowHost::rowWidth, BottomRowView::rowHeight);
    return row;
}

// ---- Clipboard and calendar items ------------------------------------------------------------

QAction* MenuBarManager::createClipboardMenuItem(QMenu* parent)
{
    ClipboardManager& clipboard = ClipboardManager::shared();
    const qreal ratio = menuRatio(parent);
    // The submenu is a child of the menu it hangs in and goes away with it. Its title and icon
    // appear on its menuAction, which is what the caller adds.
    auto* submenu = new QMenu(parent);
    submenu->setObjectName(QStringLiteral("clipboardMenu"));
    submenu->setTitle(MenuRowHost::menuTitle(qtTrId("clipboard.title")));
    const QColor widgetColor =
        LinkItem::colorForKey(clipboard.iconColor()).value_or(Palette::system(Palette::SystemColor::Purple));
    QAction* parentItem = submenu->menuAction();
    setMenuImage(parentItem, symbolIcon(QStringLiteral("list.clipboard"), widgetColor, ratio));

    const std::vector<ClipboardEntry>& history = clipboard.clipboardHistory();
    // An empty history still yields the submenu, holding one disabled line, so the widget keeps
    // the row that was planned for it.
    if (history.empty()) {
        auto* empty = submenu->addAction(MenuRowHost::menuTitle(qtTrId("clipboard.empty")));
        empty->setEnabled(false);
        return parentItem;
    }
    const QColor iconColor = submenu->palette().color(QPalette::Text);
    // A thumbnail's icon is made once per entry and kept while the entry is in the history.
    QHash<QString, QIcon> thumbnails;
    for (size_t i = 0; i < history.size(); ++i) {
        const ClipboardEntry& entry = history[i];
        QString title = MenuRowHost::cutToCharacters(entry.displayText, clipboardTitleCharacters);
        // A line break inside copied text would break the single-line entry: "a", a break and "b"
        // becomes "a b".
        title.replace(QLatin1Char('\n'), QLatin1Char(' '));
        auto* item = new QAction(MenuRowHost::menuTitle(title), submenu);
        QIcon icon;
        if (!entry.thumbnail.isNull()) {
            // value() gives a null icon for an entry not seen before, and the image is converted
            // only then. Looking up by id lets an entry keep its icon when its position changes.
            icon = m_clipboardThumbnails.value(entry.id);
            if (icon.isNull())
                icon = QIcon(QPixmap::fromImage(entry.thumbnail));
            thumbnails.insert(entry.id, icon);
        } else {
            icon = symbolIcon(entry.iconName.isEmpty() ? QStringLiteral("doc.on.clipboard") : entry.iconName,
                              iconColor, ratio);
        }
        setMenuImage(item, icon);
        submenu->addAction(item);
        if (i == 0) {
            // The current content: shown in bold, enabled, and choosing it changes nothing.
            QFont bold = item->font();
            bold.setPixelSize(13);
            bold.setBold(true);
            item->setFont(bold);
            submenu->addSeparator();
            continue;
        }
        // Reached from the second entry on, so the current content stays enabled whatever its
        // payload. An entry that cannot be pasted is shown but gets no handler.
        if (!entry.payload.isPasteable()) {
            item->setEnabled(false);
            continue;
        }
        // The history can change under the open menu: the item names its entry, not a place.
        const QString id = entry.id;
        connect(item, &QAction::triggered, this, [id] {
            if (!ClipboardManager::shared().writeBack(id))
                menuBarManagerWidgetsLog.info("Clipboard entry no longer in the history; nothing pasted");
        });
    }
    // Replacing the whole map drops icons whose entries have left: with a and b kept and a history
    // of b and c, b is reused, c is added and a is released.
    m_clipboardThumbnails = std::move(thumbnails);
    return parentItem;
}

QList<QAction*> MenuBarManager::createCalendarMenuItems(QMenu* parent)
{
    CalendarManager& calendar = CalendarManager::shared();
    const qreal ratio = menuRatio(parent);
    const QColor widgetColor =
        LinkItem::colorForKey(calendar.iconColor()).value_or(Palette::system(Palette::SystemColor::Red));
    QList<QAction*> items;
    if (!calendar.accessGranted()) {
        // Leads to the calendar's pane, where access is given (or asked for again).
        auto* item = new QAction(MenuRowHost::menuTitle(qtTrId("calendar.accessRequired")), parent);
        setMenuImage(item, symbolIcon(QStringLiteral("calendar.badge.exclamationmark"), widgetColor, ratio));
        connect(item, &QAction::triggered, this, [this] { openWidgetSettings(WidgetType::calendar); });
        items << item;
        return items;
    }
    // Both icons are made once before the loop and shared by the events, which differ only in
    // being all-day or timed.
    const QIcon allDay = symbolIcon(QStringLiteral("calendar"), widgetColor, ratio);
    const QIcon timed = symbolIcon(QStringLiteral("clock"), widgetColor, ratio);
    for (const CalendarEventInfo& event : calendar.nextEvents()) {
        const QString time = calendar.formattedEventTime(event);
        const QString title = MenuRowHost::cutToCharacters(event.title, calendarTitleCharacters);
        auto* item = new QAction(time.isEmpty() ? MenuRowHost::menuTitle(title)
                                                : MenuRowHost::menuTitle(time + QLatin1Char(' ')) +
                                                      MenuRowHost::menuName(title),
                                 parent);
        // The time in its own style, the title secondary.
        if (!time.isEmpty()) {
            // The property repeats exactly the start of the item's text, including the trailing
            // space. For the time "10:00" both use menuTitle("10:00 "); if one changes, the other
            // must follow, or the lead no longer matches the text.
            item->setProperty(MenuRowView::leadProperty, MenuRowHost::menuTitle(time + QLatin1Char(' ')));
        }
        setMenuImage(item, event.isAllDay ? allDay : timed);
        // Every event opens the calendar application; none is selected in it.
        connect(item, &QAction::triggered, this,
                [this] { desktopApps().launchDefaultFor(calendarMimeType); });
        items << item;
    }
    return items;
}

// The given object replaces the built-in launcher and must stay alive while it is set. Passing
// null returns to the built-in one.
void MenuBarManager::setDesktopApps(DesktopApps* desktopApps)
{
    m_desktopApps = desktopApps;
}

// Resolved at each click rather than when the menu is built, so a launcher set in between is the
// one used. The built-in launcher is created on first need and then kept for later calls.
DesktopApps& MenuBarManager::desktopApps()
{
    if (m_desktopApps != nullptr)
        return *m_desktopApps;
    if (!m_ownDesktopApps)
        m_ownDesktopApps = std::make_unique<GioDesktopApps>();
    return *m_ownDesktopApps;
}

} // namespace marbletray
