/*
 * Checks the widget part of the two menus that MenuBarManager builds, the main menu and the
 * hot-key menu. A test creates a Fixture, writes raw settings, calls start() to get a store with
 * one link and a controller, then builds a menu and reads its actions. That one link is item 0, so
 * the widgets begin at index 1 throughout. Settings go in before start(), while the clipboard,
 * weather, calendar and brisk-launch managers are reached through shared() and are fed or queried
 * directly. Network lookups are pointed at a closed local port, so their failure does not depend
 * on the outside world.
 */
#include "app/MenuBarManager.h"
#include "launch/BriskLaunchManager.h"
#include "menu/LinkMenu.h"
#include "menu/WeatherRowView.h"
#include "model/LinkStore.h"
#include "platform/desktop/DesktopApps.h"
#include "platform/settings/Defaults.h"
#include "settings/SettingsController.h"
#include "settings/SettingsView.h"
#include "support/FakeWorkspace.h"
#include "support/Images.h"
#include "support/LinkTrees.h"
#include "support/TempEnvironment.h"
#include "support/Waits.h"
#include "widgets/CalendarManager.h"
#include "widgets/ClipboardManager.h"
#include "widgets/WeatherManager.h"
#include "widgets/WidgetOrderManager.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QToolButton>
#include <QWidgetAction>

#include <gtest/gtest.h>

#include <memory>

using namespace marbletray;

namespace {

// Bypasses the settings classes and writes the stored value itself, so key and value type must be
// exactly what the reading side expects. A misspelt key raises no error here.
void set(const char* key, const QVariant& value)
{
    Defaults::instance().setValue(QString::fromLatin1(key), value);
}

// Gives the weather widget a reading to show. The cached city and the manual city are the same
// string and the reading is dated now, so cache and location settings agree.
void storeWeather(const QString& city = QStringLiteral("Lyon"))
{
    WeatherData data;
    data.temperatureCurrent = 12;
    data.cityName = city;
    data.fetchDate = QDateTime::currentDateTimeUtc();
    set("WeatherCache", *data.encode());
    set("WeatherLocationMode", QStringLiteral("manual"));
    set("WeatherManualCity", city);
}

void setOrder(const QStringList& order)
{
    set("WidgetOrder", order);
}

// What each item of a menu is: a row by its object name, the clipboard submenu, a
// separator, or an item's text.
QString kindOf(const QAction* action)
{
    if (action->isSeparator())
        return QStringLiteral("separator");
    // Tested before the submenu and the text, because a row is identified by its widget. A widget
    // action without a default widget falls through to the checks below.
    if (const auto* row = qobject_cast<const QWidgetAction*>(action); row && row->defaultWidget())
        return row->defaultWidget()->objectName();
    if (action->menu() != nullptr)
        return action->menu()->objectName();
    return action->text();
}

// Skips the first `links` actions and names the rest in menu order. With one link and one widget,
// a hot-key menu that carries the closing trio has 1 + 1 + 3 = 5 actions; it is trimmed to 2, and
// the loop returns the single widget.
QStringList section(const QMenu* menu, int links)
{
    QStringList kinds;
    // A copy of the list, so the trimming below shortens only what is inspected and leaves the
    // menu as it was built.
    QList<QAction*> actions = menu->actions();
    // A hot-key menu ends with a separator, Settings… and Quit where no tray icon shows (as
    // here): they follow the widgets and are none.
    if (actions.size() >= links + 3 && actions.last()->objectName() == QLatin1String("quitAction"))
        actions.resize(actions.size() - 3);
    for (qsizetype i = links; i < actions.size(); ++i)
        kinds << kindOf(actions[i]);
    return kinds;
}

// Stands in for the desktop: it knows no application and starts none, but notes what it was asked
// to launch. The Launched callbacks are ignored, so code that waits for one gets no answer from
// this class.
class RecordingApps final : public DesktopApps
{
public:
    std::optional<DesktopAppEntry> find(const QString&) const override { return std::nullopt; }
    std::optional<QString> idForFile(const QString&) const override { return std::nullopt; }
    std::vector<DesktopAppEntry> applications() const override { return {}; }
    void launch(const QString& id, Launched) override { launched << id; }
    void launchDefaultFor(const QString& mimeType, Launched) override { launched << mimeType; }
    // Application ids and MIME types share this list, in call order. An empty list therefore
    // proves that neither kind of launch was requested.
    QStringList launched;
};

// Holds what a menu needs. Members are destroyed in reverse order, so the controller goes before
// the store and the workspace it was handed; keep it declared last.
struct Fixture
{
    test::TempEnvironment env;
    test::FakeWorkspace workspace;
    std::unique_ptr<LinkStore> store;
    std::unique_ptr<MenuBarManager> controller;

    // Separate from construction so that a test can write its settings and environment variables
    // in between.
    void start()
    {
        store = std::make_unique<LinkStore>(Defaults::instance());
        // The single link behind the `1` passed to section() and the at(1) lookups. Adding another
        // here would shift all of those indexes.
        store->addLink(test::webLink(QStringLiteral("Site")));
        controller = std::make_unique<MenuBarManager>(workspace, nullptr);
        controller->setLinkStore(store.get());
    }
    // The builder returns a raw pointer that the caller must delete. Each call builds a new menu,
    // so tests can compare one with the next.
    std::unique_ptr<QMenu> mainMenu() { return std::unique_ptr<QMenu>(controller->buildMainMenu()); }
    std::unique_ptr<QMenu> hotKeyMenu() { return std::unique_ptr<QMenu>(controller->buildLinksOnlyMenu()); }
};

} // namespace

TEST(MenuBarManagerWidgetsTest, TheSectionFollowsTheUsersOrderWithoutSeparators)
{
    Fixture f;
    // Eight widgets are named but only timer, clipboard and weather are set up to show. The other
    // five must leave neither an item nor a separator, and the three must keep their relative
    // order.
    setOrder({QStringLiteral("timer"), QStringLiteral("clipboard"), QStringLiteral("weather"),
              QStringLiteral("briskLaunch"), QStringLiteral("calendar"), QStringLiteral("systemInfo"),
              QStringLiteral("network"), QStringLiteral("wifi")});
    set("TimerEnabled", true);
    set("TimerMenuBarOnly", false);
    set("ClipboardEnabled", true);
    storeWeather();
    f.start();
    const auto menu = f.mainMenu();
    EXPECT_EQ(section(menu.get(), 1),
              (QStringList{QStringLiteral("timerRowView"), QStringLiteral("clipboardMenu"),
                           QStringLiteral("weatherRowView"), QStringLiteral("bottomRowView")}));
    // The hot-key menu ends with the widgets: no bottom row.
    const auto hotKey = f.hotKeyMenu();
    EXPECT_EQ(section(hotKey.get(), 1),
              (QStringList{QStringLiteral("timerRowView"), QStringLiteral("clipboardMenu"),
                           QStringLiteral("weatherRowView")}));
}

TEST(MenuBarManagerWidgetsTest, VisibilityRule)
{
    struct Case
    {
        bool enabled;
        bool serviceMenuBarOnly;
        bool menuBarOnly;
        bool shown;
    };
    // A widget is hidden when it is disabled or when both menu-bar-only flags are set; one flag
    // alone does not hide it. So {true, true, false} is shown and {true, true, true} is not.
    const Case cases[] = {{true, false, false, true},   {true, true, false, true},
                          {true, false, true, true},    {true, true, true, false},
                          {false, false, false, false}, {false, true, true, false}};
    for (const Case& c : cases)
        EXPECT_EQ(MenuBarManager::isWidgetShown(c.enabled, c.serviceMenuBarOnly, c.menuBarOnly), c.shown);

    // The same widgets through both menus.
    Fixture f;
    // Four different outcomes in one order: system info is confined to the main menu, network is
    // disabled, brisk launch is enabled but has nothing to show, and the timer appears in both
    // menus.
    setOrder({QStringLiteral("systemInfo"), QStringLiteral("network"), QStringLiteral("briskLaunch"),
              QStringLiteral("timer")});
    set("SystemInfoDisplayMode", QStringLiteral("discreet"));
    set("SystemInfoMenuBarOnly", true);
    set("NetworkDisplayMode", QStringLiteral("disabled"));
    set("BriskLaunchEnabled", true); // with five empty slots
    set("TimerEnabled", true);
    set("TimerMenuBarOnly", false);
    f.start();
    // The temporary menu lives until the end of the full expression, and section() returns plain
    // strings, so nothing refers to the menu once it is gone.
    EXPECT_EQ(section(f.mainMenu().get(), 1),
              (QStringList{QStringLiteral("systemInfoRowView"), QStringLiteral("timerRowView"),
                           QStringLiteral("bottomRowView")}));
    EXPECT_EQ(section(f.hotKeyMenu().get(), 1), QStringList{QStringLiteral("timerRowView")});

    // A filled slot brings the brisk-launch row.
    BriskLaunchApp slot;
    slot.name = QStringLiteral("Site");
    slot.urlString = QStringLiteral("https://example.org");
    // The controller is not restarted: the next menu must pick up the new slot by itself and put
    // its row ahead of the timer, as the stored order says.
    BriskLaunchManager::shared().setApps({slot});
    EXPECT_EQ(section(f.hotKeyMenu().get(), 1),
              (QStringList{QStringLiteral("briskLaunchRowView"), QStringLiteral("timerRowView")}));
}

TEST(MenuBarManagerWidgetsTest, WeatherWithoutDataAsksForARefreshAndShowsNoRow)
{
    Fixture f;
    // The lookup goes to a closed port on this machine.
    f.env.setVar("MARBLETRAY_GEOCODING_BASE", QStringLiteral("http://127.0.0.1:9"));
    // A city is configured but no reading is cached, which is the state that calls for a refresh.
    setOrder({QStringLiteral("weather")});
    set("WeatherLocationMode", QStringLiteral("manual"));
    set("WeatherManualCity", QStringLiteral("Lyon"));
    f.start();
    // Establishes that start() has not begun a lookup, so the one seen after the menu is built was
    // caused by building it.
    ASSERT_FALSE(WeatherManager::shared().isGeocodingCity());
    EXPECT_EQ(section(f.mainMenu().get(), 1), QStringList{QStringLiteral("bottomRowView")});
    // Read without spinning the event loop after the build, so the refused connection has had no
    // chance to be handled and the lookup still counts as running.
    EXPECT_TRUE(WeatherManager::shared().isGeocodingCity());
}

TEST(MenuBarManagerWidgetsTest, WeatherThatCouldNotBeHadSaysSoInTheMenu)
{
    Fixture f;
    // No network: the lookup goes to a closed port on this machine.
    f.env.setVar("MARBLETRAY_GEOCODING_BASE", QStringLiteral("http://127.0.0.1:9"));
    setOrder({QStringLiteral("weather")});
    set("WeatherLocationMode", QStringLiteral("manual"));
    set("WeatherManualCity", QStringLiteral("Lyon"));
    f.start();
    // Built only for its side effect, the weather request, and destroyed at the end of this
    // statement. The failure can show only in a menu built later.
    f.mainMenu();
    // Runs the event loop so that the network error can arrive, for ten seconds at most.
    ASSERT_TRUE(QTest::qWaitFor([] { return WeatherManager::shared().lastFetchFailed(); }, 10000));
    const std::unique_ptr<QMenu> menu = f.mainMenu();
    EXPECT_EQ(section(menu.get(), 1),
              (QStringList{qtTrId("weather.menuFailed"), QStringLiteral("bottomRowView")}));
    QAction* failed = menu->findChild<QAction*>(QStringLiteral("weatherFailedAction"));
    ASSERT_TRUE(failed);
    EXPECT_TRUE(failed->isEnabled());
}

TEST(MenuBarManagerWidgetsTest, WeatherRowsKeepTheirStylesHeight)
{
    const std::pair<const char*, int> cases[] = {
        {"aurora", 30}, {"brume", 28}, {"horizon", 44}, {"cristal", 44}, {"zephyr", 24}};
    for (const auto& [style, height] : cases) {
        // A new fixture for each style, so the style is in the settings before that round's
        // controller exists.
        Fixture f;
        setOrder({QStringLiteral("weather")});
        storeWeather();
        set("WeatherDisplayStyle", QString::fromLatin1(style));
        f.start();
        const auto menu = f.mainMenu();
        // Item 0 is the link, so the weather row is item 1. The style is streamed into each check
        // to tell which of the five cases failed.
        const auto* row = qobject_cast<QWidgetAction*>(menu->actions().at(1));
        ASSERT_NE(row, nullptr) << style;
        ASSERT_NE(qobject_cast<WeatherRowView*>(row->defaultWidget()), nullptr) << style;
        EXPECT_EQ(row->defaultWidget()->height(), height) << style;
        // Equal minimum and maximum make the height fixed, so the menu's layout can neither
        // stretch nor squeeze the row.
        EXPECT_EQ(row->defaultWidget()->minimumHeight(), height) << style;
        EXPECT_EQ(row->defaultWidget()->maximumHeight(), height) << style;
    }
}

TEST(MenuBarManagerWidgetsTest, LinkRowsLeaveRoomForTheWidgets)
{
    Fixture f;
    setOrder({QStringLiteral("systemInfo"), QStringLiteral("timer")});
    set("SystemInfoDisplayMode", QStringLiteral("discreet"));
    set("TimerEnabled", true);
    f.start();
    // A menu with no links whose capacity is computed with nothing reserved, used as the yardstick
    // for the last check.
    const auto bare = std::unique_ptr<LinkMenu>(new LinkMenu(
        std::make_shared<const std::vector<LinkItem>>(), [](LinkMenu*, qsizetype) { return nullptr; },
        LinkMenu::fittingCapacity(QPoint(0, 0))));
    const auto menu = f.mainMenu();
    const auto* links = qobject_cast<LinkMenu*>(menu.get());
    ASSERT_NE(links, nullptr);
    // 96 in all, the height that link rows must give up in this menu. A change to the height of a
    // row involved has to be followed here.
    const int reserved = 28 + 38 + 30;
    // The capacity never falls below minimumCapacity, even when the reserved height leaves room
    // for fewer links.
    EXPECT_EQ(links->capacity(),
              std::max(LinkMenu::minimumCapacity, LinkMenu::fittingCapacity(QPoint(0, 0), reserved)));
    // Compares the value before the minimum is applied. Without this check the equality above
    // could hold on a screen where reserving height made no difference.
    EXPECT_LT(LinkMenu::fittingCapacity(QPoint(0, 0), reserved), bare->capacity());
}

TEST(MenuBarManagerWidgetsTest, AClipboardClickPastesTheEntryItNames)
{
    Fixture f;
    setOrder({QStringLiteral("clipboard")});
    set("ClipboardEnabled", true);
    f.start();
    QClipboard* clipboard = QGuiApplication::clipboard();
    ClipboardManager& manager = ClipboardManager::shared();
    // What is on the clipboard when the service starts is not history.
    manager.checkNow();
    // Each text is checked in before the next replaces it, since the clipboard holds only the
    // latest one. The history then reads newest, older, secret.
    for (const char* text : {"secret", "older", "newest"}) {
        clipboard->setText(QString::fromLatin1(text));
        manager.checkNow();
    }
    ASSERT_EQ(manager.clipboardHistory().size(), 3U);
    const auto menu = f.mainMenu();
    QMenu* history = menu->actions().at(1)->menu();
    ASSERT_NE(history, nullptr);
    const QList<QAction*> items = history->actions();
    ASSERT_EQ(items.size(), 4); // current, separator, two older ones
    EXPECT_EQ(items[0]->text(), QStringLiteral("newest"));
    EXPECT_TRUE(items[0]->font().bold());
    EXPECT_TRUE(items[1]->isSeparator());
    QAction* older = items[2];
    ASSERT_EQ(older->text(), QStringLiteral("older"));

    // The history shifts under the open menu: the item still pastes its own entry.
    clipboard->setText(QStringLiteral("another"));
    // "another" now leads the history and "older" has moved from index 1 to index 2. An item that
    // remembered its position would paste "newest" instead.
    manager.checkNow();
    older->trigger();
    EXPECT_EQ(clipboard->text(), QStringLiteral("older"));
    // Pasting an entry also brings it to the front of the history.
    EXPECT_EQ(manager.clipboardHistory().front().displayText, QStringLiteral("older"));

    // An entry gone from the history pastes nothing.
    QAction* secret = items[3];
    // One more distinct text than the history can hold, which pushes out everything copied
    // earlier, "secret" included. The menu is still alive, so its item can still be triggered.
    for (int i = 0; i < ClipboardManager::maxHistoryCount + 1; ++i) {
        clipboard->setText(QStringLiteral("filler %1").arg(i));
        manager.checkNow();
    }
    const QString before = clipboard->text();
    secret->trigger();
    EXPECT_EQ(clipboard->text(), before);
}

TEST(MenuBarManagerWidgetsTest, ClipboardTitlesAreCutAndPlain)
{
    Fixture f;
    setOrder({QStringLiteral("clipboard")});
    set("ClipboardEnabled", true);
    f.start();
    QClipboard* clipboard = QGuiApplication::clipboard();
    ClipboardManager& manager = ClipboardManager::shared();
    // What is on the clipboard when the service starts is not history.
    manager.checkNow();
    // Exactly at the length limit: fifty characters stay whole, while the fifty-one of the first
    // copy are cut to fifty plus an ellipsis.
    const QString fifty(50, QLatin1Char('x'));
    // Listed oldest first, so the menu shows them in reverse: "current" at item 0, a separator,
    // "Tom" at item 2 and the overlong text at item 5.
    const QStringList copies{fifty + QStringLiteral("y"), fifty, QStringLiteral("two\nlines"),
                             QStringLiteral("Tom & Jerry\tTV"), QStringLiteral("current")};
    for (const QString& text : copies) {
        clipboard->setText(text);
        manager.checkNow();
    }
    const auto menu = f.mainMenu();
    const QList<QAction*> items = menu->actions().at(1)->menu()->actions();
    ASSERT_EQ(items.size(), 6);
    // Qt reads a single & in an action's text as a mnemonic marker and a tab as the start of the
    // shortcut column. The first is therefore doubled and the second dropped.
    EXPECT_EQ(items[2]->text(), QStringLiteral("Tom && JerryTV"));
    EXPECT_EQ(items[3]->text(), QStringLiteral("two lines"));
    EXPECT_EQ(items[4]->text(), fifty);
    EXPECT_EQ(items[5]->text(), fifty + QChar(0x2026));
}

TEST(MenuBarManagerWidgetsTest, EmptyHistoryAndCalendarWithoutAccess)
{
    Fixture f;
    // The calendar is enabled below without CalendarAccessConsent, so it gets a text item in place
    // of events.
    setOrder({QStringLiteral("clipboard"), QStringLiteral("calendar")});
    set("ClipboardEnabled", true);
    set("CalendarEnabled", true);
    f.start();
    RecordingApps apps;
    f.controller->setDesktopApps(&apps);
    const auto menu = f.mainMenu();
    const QList<QAction*> items = menu->actions();
    // The link, the clipboard submenu, the calendar item and the bottom row.
    ASSERT_EQ(items.size(), 4);
    const QList<QAction*> history = items[1]->menu()->actions();
    ASSERT_EQ(history.size(), 1);
    EXPECT_EQ(history[0]->text(), qtTrId("clipboard.empty"));
    EXPECT_FALSE(history[0]->isEnabled());
    EXPECT_EQ(items[2]->text(), qtTrId("calendar.accessRequired"));
    // It leads to the calendar's pane, where access is given.
    ASSERT_TRUE(items[2]->isEnabled());
    // The window's content comes from this factory, which maps the manager's mode to the view's
    // own. It captures the fixture by reference, so it must not be called after the fixture is
    // gone.
    f.controller->setSettingsContentFactory([&f](MenuBarManager::SettingsMode mode, LinkStore& store) {
        return new SettingsView(mode == MenuBarManager::SettingsMode::Content ? SettingsView::Mode::Content
                                                                              : SettingsView::Mode::Settings,
                                store, f.workspace);
    });
    items[2]->trigger();
    ASSERT_TRUE(f.controller->settingsWindow());
    auto* view = f.controller->settingsWindow()->findChild<SettingsView*>();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->controller().state().selectedWidget, WidgetType::calendar);
    // Without access the click must stay inside the program: it selects the calendar's pane and
    // does not start a calendar application.
    EXPECT_TRUE(apps.launched.isEmpty());
    f.controller->settingsWindow()->close();
    // The recorder is a local that is destroyed before the fixture, so the controller must let go
    // of it first.
    f.controller->setDesktopApps(nullptr);
}

TEST(MenuBarManagerWidgetsTest, ACalendarItemOpensTheDefaultCalendarApplication)
{
    Fixture f;
    // Two events in the next hours, in the vdir tree the calendar reads by default.
    const QString folder = f.env.dataHome() + QStringLiteral("/calendars/personal");
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile ics(folder + QStringLiteral("/events.ics"));
    ASSERT_TRUE(ics.open(QIODevice::WriteOnly));
    // Times are relative to now and in UTC, as the trailing Z states. Event 1 runs from one to two
    // hours ahead and event 2 from two to three, so both are still to come.
    const auto at = [](int hours) {
        return QDateTime::currentDateTimeUtc()
            .addSecs(hours * 3600)
            .toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    };
    QString text = QStringLiteral("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//marbleTray tests//EN\r\n");
    for (int n = 1; n <= 2; ++n)
        text +=
            QStringLiteral("BEGIN:VEVENT\r\nUID:e%1\r\nSUMMARY:Event %1 & co\r\nDTSTART:%2\r\nDTEND:%3\r\n"
                           "END:VEVENT\r\n")
                .arg(n)
                .arg(at(n), at(n + 1));
    ics.write((text + QStringLiteral("END:VCALENDAR\r\n")).toUtf8());
    // Closing flushes the text to disk before monitoring starts to read the folder.
    ics.close();
    setOrder({QStringLiteral("calendar")});
    set("CalendarEnabled", true);
    set("CalendarAccessConsent", true);
    set("CalendarMaxEvents", 2);
    set("CalendarDisplayScope", 2);
    f.start();
    CalendarManager& calendar = CalendarManager::shared();
    calendar.startMonitoring();
    // The events are not expected to be there as soon as monitoring starts, so the event loop runs
    // until both have been read or the time limit passes.
    ASSERT_TRUE(QTest::qWaitFor([&] { return calendar.nextEvents().size() == 2; }, marbletray::test::waitMs));
    RecordingApps apps;
    f.controller->setDesktopApps(&apps);

    const auto menu = f.mainMenu();
    const QList<QAction*> items = menu->actions();
    ASSERT_EQ(items.size(), 4); // link, two events, bottom row
    // The title, set apart from the time before it.
    EXPECT_TRUE(items[1]->text().endsWith(QChar(0x2068) + QStringLiteral("Event 1 && co") + QChar(0x2069)))
        << items[1]->text().toStdString();
    items[2]->trigger();
    // The desktop's handler for calendars; no event address.
    EXPECT_EQ(apps.launched, QStringList{QStringLiteral("text/calendar")});
    f.controller->setDesktopApps(nullptr);
    // The manager is shared and outlives this test, so the monitoring started above is ended here.
    calendar.stopMonitoring();
}

TEST(MenuBarManagerWidgetsTest, TheWarmUpMakesTheWidgetRowsOfTheFirstTrayMenu)
{
    Fixture f;
    setOrder({QStringLiteral("briskLaunch"), QStringLiteral("timer")});
    set("BriskLaunchEnabled", true);
    set("TimerEnabled", true);
    f.start();
    BriskLaunchApp slot;
    slot.name = QStringLiteral("Site");
    slot.urlString = QStringLiteral("https://example.org");
    slot.faviconData = test::pngBytes(Qt::blue, 32, 32);
    // The slot and its picture must be in place before the warm-up, which can only prepare what
    // exists by then.
    BriskLaunchManager::shared().setApps({slot});

    f.controller->warmUpMenus();
    // A reference, not a copy, so the counts read after the menu is built are the live ones.
    const MenuIconCache& cache = f.controller->menuIconCache();
    EXPECT_EQ(cache.slotImageCount(), 1);
    const qsizetype links = cache.size();
    EXPECT_GT(links, 0);
    // The first menu finds every picture made: nothing is decoded at the click.
    const std::unique_ptr<QMenu> menu = f.mainMenu();
    ASSERT_EQ(section(menu.get(), 1),
              (QStringList{QStringLiteral("briskLaunchRowView"), QStringLiteral("timerRowView"),
                           QStringLiteral("bottomRowView")}));
    EXPECT_EQ(cache.slotImageCount(), 1);
    // Unchanged counts show that building the menu added no picture to the cache.
    EXPECT_EQ(cache.size(), links);
}

TEST(MenuBarManagerWidgetsTest, TheWarmUpAsksNoServiceForFreshData)
{
    Fixture f;
    f.env.setVar("MARBLETRAY_GEOCODING_BASE", QStringLiteral("http://127.0.0.1:9"));
    setOrder({QStringLiteral("weather")});
    set("WeatherLocationMode", QStringLiteral("manual"));
    set("WeatherManualCity", QStringLiteral("Lyon"));
    f.start();
    f.controller->warmUpMenus();
    // The same settings make a real menu start a lookup at once. Warming up builds rows ahead of
    // time, so it must not send requests that nobody asked for.
    EXPECT_FALSE(WeatherManager::shared().isGeocodingCity());
}

namespace {

// Every icon of the widget rows, the clipboard history's included, by the key of what it draws.
QList<qint64> widgetIconKeys(const QMenu* menu)
{
    // Keys are gathered in menu order, depth first, so two lists are equal only if the same icons
    // sit in the same places. Copies of a QIcon share a cache key, while an icon made anew gets
    // another.
    QList<qint64> keys;
    for (const QAction* action : menu->actions()) {
        if (!action->icon().isNull())
            keys << action->icon().cacheKey();
        if (action->menu() != nullptr)
            keys << widgetIconKeys(action->menu());
        // Not an alternative to the checks above: an action may add its own icon and those of the
        // buttons inside its row. Null icons are left out, as they draw nothing.
        if (const auto* row = qobject_cast<const QWidgetAction*>(action); row && row->defaultWidget()) {
            for (const QToolButton* button : row->defaultWidget()->findChildren<QToolButton*>()) {
                if (!button->icon().isNull())
                    keys << button->icon().cacheKey();
            }
        }
    }
    return keys;
}

} // namespace

TEST(MenuBarManagerWidgetsTest, EveryMenuDrawsTheSameIconsNotNewOnes)
{
    // Qt keeps each pixmap an icon draws in its pixmap cache: icons made afresh for every
    // menu would leave new pixmaps there at every show.
    Fixture f;
    setOrder({QStringLiteral("clipboard"), QStringLiteral("calendar"), QStringLiteral("timer")});
    set("ClipboardEnabled", true);
    set("CalendarEnabled", true);
    set("TimerEnabled", true);
    f.start();
    QClipboard* clipboard = QGuiApplication::clipboard();
    ClipboardManager& manager = ClipboardManager::shared();
    manager.checkNow();
    for (const char* text : {"older", "newest"}) {
        clipboard->setText(QString::fromLatin1(text));
        manager.checkNow();
    }
    ASSERT_EQ(manager.clipboardHistory().size(), 2U);

    // This menu is destroyed within the statement, so the second one cannot borrow icons from a
    // menu still open; they have to be kept somewhere that outlasts both.
    const QList<qint64> first = widgetIconKeys(f.mainMenu().get());
    // clipboard item, two entries, calendar item, the timer's cancel button, the rows' buttons
    EXPECT_GE(first.size(), 5);
    EXPECT_EQ(widgetIconKeys(f.mainMenu().get()), first);
}
