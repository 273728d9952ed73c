/*
 * Checks that WidgetOrderManager keeps a complete order of the eight widget kinds, whatever is
 * stored or assigned. Known kinds keep their first position, repeats and unknown names are
 * dropped, and missing kinds are appended in default order. Loading in the constructor is silent,
 * while an assignment that changes the order writes the store and posts events. Two tables drive
 * the parameterised load and move tests. Tests that use the store create a TempEnvironment before
 * touching Defaults, so it outlives the manager.
 */
#include "widgets/WidgetOrderManager.h"

#include "model/DebugModeManager.h"
#include "platform/AppEvents.h"
#include "platform/settings/Defaults.h"
#include "support/TempEnvironment.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace marbletray;
using W = WidgetType;

namespace {

const QString key = QStringLiteral("WidgetOrder");

struct OrderLoadCase
{
    // Also becomes the test's name through the generator of the suite, so it must be unique within
    // its table and made of letters, digits or underscores.
    const char* name;
    QVariant stored; // invalid: nothing stored
    std::vector<WidgetType> expected;
};

// Both the order expected from an empty store and the order in which missing kinds are appended.
// It is spelled out here, and the last test compares WidgetTypes::defaultOrder() with it.
const std::vector<WidgetType> defaults{W::clipboard,  W::briskLaunch, W::calendar, W::weather,
                                       W::systemInfo, W::network,     W::wifi,     W::timer};

class WidgetOrderLoadTest : public ::testing::TestWithParam<OrderLoadCase>
{};

TEST_P(WidgetOrderLoadTest, repairsWhatIsStored)
{
    test::TempEnvironment env;
    Defaults& store = Defaults::instance();
    // An invalid value is not stored, so the key is really absent in that case.
    if (GetParam().stored.isValid())
        store.setValue(key, GetParam().stored);
    const QVariant before = store.value(key);

    // The spies have to exist before the manager, because the load they watch happens in its
    // constructor.
    QSignalSpy changed(&AppEvents::instance(), &AppEvents::widgetOrderChanged);
    QSignalSpy syncable(&AppEvents::instance(), &AppEvents::syncableSettingsChanged);
    WidgetOrderManager manager(store);
    EXPECT_EQ(manager.order(), GetParam().expected);
    // Loading is not an assignment: nothing is written or posted.
    EXPECT_EQ(store.value(key), before);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(syncable.count(), 0);
}

// With "timer" and "weather" stored, those two lead and the other six follow in default order.
// "Timer" is not a known name, so that case puts timer last, where the default order has it. A
// value that is no list, or a list of numbers, gives the default order.
INSTANTIATE_TEST_SUITE_P(
    Table, WidgetOrderLoadTest,
    ::testing::Values(OrderLoadCase{"nothing", QVariant(), defaults},
                      OrderLoadCase{"empty", QVariantList{}, defaults},
                      OrderLoadCase{"two",
                                    QStringList{"timer", "weather"},
                                    {W::timer, W::weather, W::clipboard, W::briskLaunch, W::calendar,
                                     W::systemInfo, W::network, W::wifi}},
                      OrderLoadCase{"unknownDropped",
                                    QStringList{"timer", "Nope", "clipboard"},
                                    {W::timer, W::clipboard, W::briskLaunch, W::calendar, W::weather,
                                     W::systemInfo, W::network, W::wifi}},
                      OrderLoadCase{"caseSensitive",
                                    QStringList{"Timer", "wifi"},
                                    {W::wifi, W::clipboard, W::briskLaunch, W::calendar, W::weather,
                                     W::systemInfo, W::network, W::timer}},
                      OrderLoadCase{"duplicatesDropped",
                                    QStringList{"wifi", "timer", "wifi", "timer"},
                                    {W::wifi, W::timer, W::clipboard, W::briskLaunch, W::calendar, W::weather,
                                     W::systemInfo, W::network}},
                      OrderLoadCase{"aString", QStringLiteral("timer"), defaults},
                      OrderLoadCase{"aNumber", QVariant(qint64(3)), defaults},
                      OrderLoadCase{"arrayOfNumbers", QVariantList{qint64(1), qint64(2)}, defaults}),
    [](const ::testing::TestParamInfo<OrderLoadCase>& info) { return std::string(info.param.name); });

struct MoveCase
{
    const char* name;
    WidgetType from;
    WidgetType to;
    std::vector<WidgetType> expected;
    // Either 0 or 1. It is also the number of times each of the two events is expected.
    int writes; // assignments made
};

class WidgetOrderMoveTest : public ::testing::TestWithParam<MoveCase>
{};

TEST_P(WidgetOrderMoveTest, putsTheKindBeforeTheTarget)
{
    test::TempEnvironment env;
    WidgetOrderManager manager(Defaults::instance());
    QSignalSpy changed(&AppEvents::instance(), &AppEvents::widgetOrderChanged);
    QSignalSpy syncable(&AppEvents::instance(), &AppEvents::syncableSettingsChanged);
    std::vector<std::vector<WidgetType>> seen;
    // Records the whole order at the moment of each signal, so a move made of a removal and a
    // separate insertion would show up as two entries.
    QObject::connect(&manager, &WidgetOrderManager::orderChanged, &manager,
                     [&] { seen.push_back(manager.order()); });

    manager.move(GetParam().from, GetParam().to);

    EXPECT_EQ(manager.order(), GetParam().expected);
    EXPECT_EQ(changed.count(), GetParam().writes);
    EXPECT_EQ(syncable.count(), GetParam().writes);
    // The store starts without the key, so a move that changes nothing must leave it absent rather
    // than write the default order.
    if (GetParam().writes == 0) {
        EXPECT_FALSE(Defaults::instance().contains(key));
    } else {
        EXPECT_EQ(Defaults::instance().value(key).toStringList(),
                  WidgetTypes::rawValues(GetParam().expected));
        // One assignment: observers never see a list without the moved kind.
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0], GetParam().expected);
    }
}

// The moved kind is taken out and put right before the target: clipboard onto calendar gives
// briskLaunch, clipboard, calendar. Clipboard already stands right before briskLaunch, so that
// move changes nothing, and neither does moving a kind onto itself.
INSTANTIATE_TEST_SUITE_P(
    Table, WidgetOrderMoveTest,
    ::testing::Values(MoveCase{"clipboardOntoCalendar",
                               W::clipboard,
                               W::calendar,
                               {W::briskLaunch, W::clipboard, W::calendar, W::weather, W::systemInfo,
                                W::network, W::wifi, W::timer},
                               1},
                      MoveCase{"timerOntoWeather",
                               W::timer,
                               W::weather,
                               {W::clipboard, W::briskLaunch, W::calendar, W::timer, W::weather,
                                W::systemInfo, W::network, W::wifi},
                               1},
                      MoveCase{"ontoTheNextOne", W::clipboard, W::briskLaunch, defaults, 0},
                      MoveCase{"ontoItself", W::wifi, W::wifi, defaults, 0}),
    [](const ::testing::TestParamInfo<MoveCase>& info) { return std::string(info.param.name); });

TEST(WidgetOrderManagerTest, anAssignmentIsCompletedAndStored)
{
    test::TempEnvironment env;
    WidgetOrderManager manager(Defaults::instance());
    // The second wifi is dropped and the six missing kinds are appended, 2 + 6 = 8. The completed
    // list is what gets stored, not the three entries passed in.
    manager.setOrder({W::wifi, W::wifi, W::timer});
    EXPECT_EQ(manager.order().size(), 8u);
    EXPECT_EQ(manager.order()[0], W::wifi);
    EXPECT_EQ(manager.order()[1], W::timer);
    EXPECT_EQ(Defaults::instance().value(key).toStringList().size(), 8);
}

TEST(WidgetOrderManagerTest, debugModeReloadsFromTheDebugKey)
{
    test::TempEnvironment env;
    // Debug mode is process-wide and decides which key is read, so it is switched off before the
    // ordinary key is filled.
    DebugModeManager::shared().disableDebugMode();
    // Must come before the manager is built, since the constructor is what loads it.
    Defaults::instance().setValue(key, QStringList{"timer"});
    WidgetOrderManager manager(Defaults::instance());
    EXPECT_EQ(manager.order()[0], W::timer);

    QSignalSpy changed(&AppEvents::instance(), &AppEvents::widgetOrderChanged);
    QSignalSpy syncable(&AppEvents::instance(), &AppEvents::syncableSettingsChanged);
    // Nothing is stored under the debug key, so the order falls back to the default. Unlike the
    // load in the constructor, this reload writes its result and posts both events once.
    DebugModeManager::shared().enableDebugMode();
    EXPECT_EQ(manager.order(), defaults);
    EXPECT_EQ(Defaults::instance().value(QStringLiteral("debug_WidgetOrder")).toStringList(),
              WidgetTypes::rawValues(defaults));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(syncable.count(), 1);

    // The ordinary key was not overwritten, so timer leads again. This also leaves debug mode off
    // for the tests that follow.
    DebugModeManager::shared().disableDebugMode();
    EXPECT_EQ(manager.order()[0], W::timer);
}

TEST(WidgetTypeTest, rawStringsRoundTrip)
{
    for (WidgetType type : WidgetTypes::allCases())
        EXPECT_EQ(WidgetTypes::fromRawValue(WidgetTypes::rawValue(type)), type);
    EXPECT_EQ(WidgetTypes::rawValue(W::briskLaunch), QStringLiteral("briskLaunch"));
    // Raw strings match by exact case, which is why a stored name in another case is dropped on
    // loading.
    EXPECT_EQ(WidgetTypes::fromRawValue(QStringLiteral("systeminfo")), std::nullopt);
    EXPECT_EQ(WidgetTypes::defaultOrder(), defaults);
}

} // namespace
