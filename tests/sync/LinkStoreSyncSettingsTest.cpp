/*
 * Checks how the store takes settings from a sync document: when the document wins over this
 * machine's settings, which modification date is left afterwards, and what absent or odd fields
 * turn into. Each test puts the shared widget managers into a known state, applies an ExportData
 * through LinkStoreTestAccess, then reads the managers, the store's date and the posted events.
 * The managers and Defaults are singletons, so a test sets the values it relies on. Setters must
 * run before the local date is forced, because a real change dates the settings itself. The event
 * loop must run after an applied document before a local change is dated again.
 */
#include "launch/BriskLaunchManager.h"
#include "model/DebugModeManager.h"
#include "model/LinkStore.h"
#include "platform/AppEvents.h"
#include "platform/settings/Defaults.h"
#include "support/Dates.h"
#include "support/TempEnvironment.h"
#include "sync/ExportData.h"
#include "sync/SyncTestAccess.h"
#include "widgets/CalendarManager.h"
#include "widgets/ClipboardManager.h"
#include "widgets/NetworkManager.h"
#include "widgets/SystemInfoManager.h"
#include "widgets/WeatherManager.h"
#include "widgets/WiFiManager.h"
#include "widgets/WidgetOrderManager.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace marbletray {
namespace {

using test::FakeClock;
using test::t0;

// Gives "purple" the flags false and false, and other colours true and true. So documentWith(t0,
// "purple") equals the state DateGuard resets to, while "green" differs in all three clipboard
// fields. The export date stays t0 whatever the settings date is, so only settingsModifiedAt
// varies between cases.
ExportData documentWith(std::optional<QDateTime> settingsDate, const QString& clipboardColor)
{
    ExportData d;
    d.exportDate = t0;
    d.settingsModifiedAt = settingsDate;
    // "purple" stands for this machine's own settings, unchanged.
    const bool same = clipboardColor == QLatin1String("purple");
    d.clipboardSettings = ExportClipboardSettings{!same, !same, clipboardColor};
    return d;
}

// Members are built in declaration order and destroyed in reverse: the environment is in place
// before the store is built over Defaults, and outlives it. Debug mode is switched off first
// because the manager is shared and could still be on from an earlier test.
class LinkStoreSyncSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override { DebugModeManager::shared().disableDebugMode(); }

    test::TempEnvironment env;
    // One day past t0, so a date stamped by a local change cannot be mistaken for one of the
    // document dates, which lie within seconds of t0.
    FakeClock::Guard clock = FakeClock::install(t0.addDays(1));
    LinkStore store{Defaults::instance()};
};

TEST_F(LinkStoreSyncSettingsTest, DateGuard)
{
    // A missing remote date loses to a present local one, but wins when neither side has a date.
    // In the two tie cases with different settings the documents differ only in colour, so "zzz"
    // beats "purple" and "aaa" loses to it on the colour alone.
    struct Case
    {
        const char* what;
        std::optional<QDateTime> local;
        std::optional<QDateTime> remote;
        QString remoteColor;
        bool applied;
    };
    // Local settings as the services hold them: clipboard colour "purple".
    const Case cases[] = {
        {"equal dates, same settings", t0, t0, QStringLiteral("purple"), false},
        {"local later", t0.addSecs(5), t0, QStringLiteral("green"), false},
        {"remote later", t0, t0.addSecs(5), QStringLiteral("green"), true},
        {"local only", t0, std::nullopt, QStringLiteral("green"), false},
        {"remote only", std::nullopt, t0, QStringLiteral("green"), true},
        {"none", std::nullopt, std::nullopt, QStringLiteral("green"), true},
        // Milliseconds are not in the file: the same second is equal.
        {"local later by milliseconds", t0.addMSecs(700), t0, QStringLiteral("aaa"), false},
        // Equal dates, different settings: the greater encoding wins on both machines.
        {"equal dates, greater remote", t0, t0, QStringLiteral("zzz"), true},
        {"equal dates, smaller remote", t0, t0, QStringLiteral("aaa"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Undoes what the previous case applied. These setters can date the settings with the
        // clock's time, so they have to come before the case's local date is set.
        ClipboardManager::shared().setIconColor(QStringLiteral("purple"));
        ClipboardManager::shared().setIsEnabled(false);
        ClipboardManager::shared().setMenuBarOnly(false);
        store.setLocalSettingsModifiedAt(c.local);
        LinkStoreTestAccess::applySyncSettings(store, documentWith(c.remote, c.remoteColor));
        // The colour alone cannot tell for the "purple" case, where it matches either way. There
        // isEnabled stays false, so the whole expression is false, as expected.
        EXPECT_EQ(ClipboardManager::shared().iconColor() == c.remoteColor &&
                      ClipboardManager::shared().isEnabled(),
                  c.applied);
        // The flag goes up only when the document is applied, and stays up after the call returns
        // until the event loop has run.
        EXPECT_EQ(store.isApplyingRemoteSettings(), c.applied);
        QCoreApplication::processEvents();
        EXPECT_FALSE(store.isApplyingRemoteSettings());
        if (c.applied) {
            // The fallback to the local date matters only for the "none" case, where both are
            // empty: applying an undated document leaves the settings undated.
            EXPECT_EQ(store.localSettingsModifiedAt(), c.remote ? c.remote : c.local);
        }
    }
}

TEST_F(LinkStoreSyncSettingsTest, OnlyARealChangeMovesTheSettingsDate)
{
    Defaults& defaults = Defaults::instance();
    const QString dateKey = QString::fromLatin1(LinkStore::baseSettingsModifiedAtKey);
    // Each data set keeps its own date, the debug one under the same key with the debug prefix.
    const QString debugDateKey = QLatin1String(DebugModeManager::debugPrefix) + dateKey;
    // The debug data set holds other values than the normal one.
    const QDateTime normalDate = t0.addSecs(-60);
    const QDateTime debugDate = t0.addSecs(-120);
    defaults.setValue(dateKey, normalDate);
    defaults.setValue(debugDateKey, debugDate);
    for (const auto& [key, value] : std::initializer_list<std::pair<const char*, QVariant>>{
             {"debug_ClipboardIconColor", QStringLiteral("green")},
             {"debug_ClipboardMenuBarOnly", true},
             {"debug_CalendarIconColor", QStringLiteral("blue")},
             {"debug_CalendarMaxEvents", qint64(4)},
             {"debug_CalendarDisplayScope", qint64(2)},
             {"debug_NetworkDisplayMode", QStringLiteral("discreet")},
             {"debug_SystemInfoDisplayMode", QStringLiteral("terminal")},
             {"debug_WeatherDisplayStyle", QStringLiteral("brume")},
             {"debug_WeatherManualCity", QStringLiteral("Lyon")},
             {"debug_WiFiMenuBarOnly", false},
             {"debug_WidgetOrder", QVariantList{QStringLiteral("timer"), QStringLiteral("clipboard")}},
             {"debug_BriskLaunchEnabled", false},
         }) {
        // Written straight to Defaults, not through the managers' setters, so the debug values are
        // in place before any service loads them.
        defaults.setValue(QString::fromLatin1(key), value);
    }
    ClipboardManager& clipboard = ClipboardManager::shared();
    CalendarManager& calendar = CalendarManager::shared();
    NetworkManager& network = NetworkManager::shared();
    SystemInfoManager& system = SystemInfoManager::shared();
    WeatherManager& weather = WeatherManager::shared();
    WiFiManager& wifi = WiFiManager::shared();
    WidgetOrderManager& order = WidgetOrderManager::shared();
    BriskLaunchManager& brisk = BriskLaunchManager::shared();
    // Gives the address a name for the later no-change calls to repeat. This is itself a change
    // and may move the date, so the normal date is put back on the next line.
    wifi.setAPName(QStringLiteral("Home"), QStringLiteral("aa:bb:cc:dd:ee:ff"));
    defaults.setValue(dateKey, normalDate);

    // A switch of data set and back reloads every service: neither date moves.
    DebugModeManager::shared().enableDebugMode();
    // Proves the service really reloaded; without a visible change of value, an unmoved date would
    // show nothing.
    EXPECT_EQ(clipboard.iconColor(), QStringLiteral("green"));
    EXPECT_EQ(defaults.dateValue(debugDateKey), debugDate);
    DebugModeManager::shared().disableDebugMode();
    EXPECT_EQ(clipboard.iconColor(), QStringLiteral("purple"));
    EXPECT_EQ(defaults.dateValue(debugDateKey), debugDate);
    EXPECT_EQ(defaults.dateValue(dateKey), normalDate);

    // Saving what every setting already holds posts nothing and dates nothing.
    QSignalSpy posts(&AppEvents::instance(), &AppEvents::syncableSettingsChanged);
    clipboard.setIsEnabled(clipboard.isEnabled());
    clipboard.setMenuBarOnly(clipboard.menuBarOnly());
    clipboard.setIconColor(clipboard.iconColor());
    calendar.setIsEnabled(calendar.isEnabled());
    calendar.setMenuBarOnly(calendar.menuBarOnly());
    calendar.setIconColor(calendar.iconColor());
    calendar.setMaxEvents(calendar.maxEvents());
    calendar.setDisplayScope(calendar.displayScope());
    calendar.setMaxEvents(0); // clamped back to the 1 it holds
    network.setDisplayMode(network.displayMode());
    network.setMenuBarOnly(network.menuBarOnly());
    system.setDisplayMode(system.displayMode());
    system.setMenuBarOnly(system.menuBarOnly());
    weather.setLocationMode(weather.locationMode());
    weather.setManualCity(weather.manualCity());
    weather.setMenuBarOnly(weather.menuBarOnly());
    weather.setDisplayStyle(weather.displayStyle());
    wifi.setIsEnabled(wifi.isEnabled());
    wifi.setMenuBarOnly(wifi.menuBarOnly());
    // Spaces around the name, upper case and dashes in the address are normalised, so this equals
    // the stored "Home" for aa:bb:cc:dd:ee:ff and counts as no change.
    wifi.setAPName(QStringLiteral(" Home "), QStringLiteral("AA-BB-CC-DD-EE-FF"));
    // An empty name for an address that has none leaves nothing to remove, so it posts nothing
    // either.
    wifi.setAPName(QString(), QStringLiteral("11:22:33:44:55:66"));
    order.setOrder(order.order());
    brisk.setIsEnabled(brisk.isEnabled());
    brisk.setMenuBarOnly(brisk.menuBarOnly());
    brisk.save();
    EXPECT_EQ(posts.count(), 0);
    EXPECT_EQ(defaults.dateValue(dateKey), normalDate);

    // A real change still does.
    clipboard.setIconColor(QStringLiteral("orange"));
    EXPECT_EQ(posts.count(), 1);
    EXPECT_EQ(defaults.dateValue(dateKey), clock->now());
}

TEST_F(LinkStoreSyncSettingsTest, TheFlagKeepsTheDocumentsDate)
{
    // The clock stands at t0 plus one day, so a date of t0 plus 30 seconds can only have come from
    // the document.
    ExportData d = documentWith(t0.addSecs(30), QStringLiteral("green"));
    d.calendarSettings = ExportCalendarSettings{true, std::nullopt, std::nullopt, 4, 2};
    LinkStoreTestAccess::applySyncSettings(store, d);
    // Every setter posted syncableSettingsChanged; the date stays the document's.
    EXPECT_EQ(store.localSettingsModifiedAt(), t0.addSecs(30));
    // Lets the applying flag drop; until then a local change would not be dated.
    QCoreApplication::processEvents();
    // A real change, since the document raised the maximum to 4.
    CalendarManager::shared().setMaxEvents(1);
    EXPECT_EQ(store.localSettingsModifiedAt(), clock->now());
}

TEST_F(LinkStoreSyncSettingsTest, ALocalChangeIsDatedAfterTheAdoptedDate)
{
    struct Case
    {
        const char* what;
        QDateTime changedAt;
        // With t0 adopted, a change at t0 plus 300 ms falls in the same whole second and would
        // tie, so it is dated t0 plus 1 s. A change at t0 plus 5 s is already later and keeps its
        // own time.
        QDateTime expectedDate;
    };
    // The peer's settings carry t0; the file keeps whole seconds.
    const Case cases[] = {
        {"same second as the adopted date", t0.addMSecs(300), t0.addSecs(1)},
        {"a later second", t0.addSecs(5), t0.addSecs(5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClipboardManager::shared().setIconColor(QStringLiteral("purple"));
        // Older than the document's t0, so the document is adopted in both rounds.
        store.setLocalSettingsModifiedAt(t0.addSecs(-60));
        LinkStoreTestAccess::applySyncSettings(store, documentWith(t0, QStringLiteral("green")));
        QCoreApplication::processEvents();
        ASSERT_EQ(store.localSettingsModifiedAt(), t0);

        clock->set(c.changedAt);
        ClipboardManager::shared().setIconColor(QStringLiteral("aaa"));
        EXPECT_EQ(store.localSettingsModifiedAt(), c.expectedDate);
        // The peer writes its settings back unchanged: the local change, newer, stays.
        LinkStoreTestAccess::applySyncSettings(store, documentWith(t0, QStringLiteral("green")));
        QCoreApplication::processEvents();
        // Had the change been dated t0, the tie would go to the greater encoding, and "green"
        // would overwrite "aaa".
        EXPECT_EQ(ClipboardManager::shared().iconColor(), QStringLiteral("aaa"));
    }
}

TEST_F(LinkStoreSyncSettingsTest, AbsentFieldsTakeTheirDefaults)
{
    // Values other than the defaults, so that a field merely left alone can be told from one reset
    // to its default.
    ClipboardManager::shared().setMenuBarOnly(true);
    CalendarManager::shared().setIconColor(QStringLiteral("blue"));
    NetworkManager::shared().setMenuBarOnly(true);
    // A document without a date applies only over settings without one.
    store.setLocalSettingsModifiedAt(std::nullopt);
    ExportData d;
    d.exportDate = t0;
    d.clipboardSettings = ExportClipboardSettings{false, std::nullopt, std::nullopt};
    d.calendarSettings =
        ExportCalendarSettings{false, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
    d.networkSettings = ExportNetworkSettings{QStringLiteral("graph"), std::nullopt};
    // The repeated "timer" and the unknown "nope" are dropped, leaving timer and weather; the
    // widgets not named are appended after them, which gives eight.
    d.widgetOrder = QStringList{QStringLiteral("timer"), QStringLiteral("weather"), QStringLiteral("timer"),
                                QStringLiteral("nope")};
    // Seven empty slots, two more than are kept: the list is cut to five.
    d.briskLaunchApps = std::vector<std::optional<BriskLaunchApp>>(7);
    // The last three values are shortcut fields, filled in to show that they are ignored while the
    // icon is taken.
    d.generalSettings = ExportGeneralSettings{std::nullopt, QStringLiteral("star"), false, 12, 0x40000};
    QSignalSpy icon(&AppEvents::instance(), &AppEvents::menuletIconChanged);
    QSignalSpy general(&AppEvents::instance(), &AppEvents::generalSettingsChanged);
    QSignalSpy shortcut(&AppEvents::instance(), &AppEvents::globalShortcutChanged);
    LinkStoreTestAccess::applySyncSettings(store, d);

    EXPECT_FALSE(ClipboardManager::shared().menuBarOnly());
    EXPECT_EQ(ClipboardManager::shared().iconColor(), QStringLiteral("purple"));
    EXPECT_EQ(CalendarManager::shared().iconColor(), QStringLiteral("red"));
    EXPECT_FALSE(NetworkManager::shared().menuBarOnly());
    EXPECT_EQ(NetworkManager::shared().displayMode(), NetworkDisplayMode::Discreet);
    const std::vector<WidgetType> order = WidgetOrderManager::shared().order();
    // Stops the test here on a wrong size, as the lines below index into the list.
    ASSERT_EQ(order.size(), 8u);
    EXPECT_EQ(order[0], WidgetType::timer);
    EXPECT_EQ(order[1], WidgetType::weather);
    EXPECT_EQ(order[2], WidgetType::clipboard);
    EXPECT_EQ(BriskLaunchManager::shared().apps().size(), 5u);
    EXPECT_EQ(Defaults::instance().stringValue(QStringLiteral("MenuletIcon")), QStringLiteral("star"));
    EXPECT_EQ(icon.count(), 1);
    EXPECT_EQ(general.count(), 1);
    // The shortcut never travels through sync.
    EXPECT_EQ(shortcut.count(), 0);
    // Looks for the key itself, because reading a value could not tell an unset key from a stored
    // default.
    EXPECT_FALSE(Defaults::instance().contains(QStringLiteral("GlobalShortcutKeyCode")));
    EXPECT_FALSE(Defaults::instance().contains(QStringLiteral("GlobalShortcutEnabled")));
}

} // namespace
} // namespace marbletray
