/*
 * Drives LinkStore through events from outside: the debug switch, system wake and a change of
 * synced settings. Settings are seeded in Defaults before a store is built, because the store
 * loads them on construction; shared signals are then emitted and the outcome is read from the
 * store, Defaults or the log. Plain and debug data live side by side under separate keys, the
 * latter starting with "debug_", and switching must not mix them.
 */
#include "model/DebugModeManager.h"
#include "model/LinkStore.h"
#include "platform/AppEvents.h"
#include "platform/desktop/Session.h"
#include "platform/settings/Defaults.h"
#include "support/LinkTrees.h"
#include "support/LogCapture.h"
#include "support/TempEnvironment.h"

#include <gtest/gtest.h>

namespace marbletray {
namespace {

using test::names;
using test::webLink;

const QString didWakeLine = QStringLiteral("☀︎ Réveil système (didWake)");
const QString restartLine = QStringLiteral("Réveil système — relance du monitoring de synchro iCloud");

// Debug mode is shared by the process, so it is switched off before each test and again
// afterwards; a test that ends in debug mode would otherwise pass it on.
class LinkStoreLifecycleTest : public ::testing::Test
{
protected:
    void SetUp() override { DebugModeManager::shared().disableDebugMode(); }
    void TearDown() override { DebugModeManager::shared().disableDebugMode(); }

    test::TempEnvironment env;
    test::LogCapture logs;
};

TEST_F(LinkStoreLifecycleTest, DebugSwitchReloadsTheOtherDataSet)
{
    Defaults& defaults = Defaults::instance();
    test::seedTree(defaults, {webLink(QStringLiteral("plain"))});
    test::seedTree(defaults, {webLink(QStringLiteral("debug one")), webLink(QStringLiteral("debug two"))},
                   QStringLiteral("debug_marbleTray_savedLinks"));
    // Set for the plain data only, so a store that kept its old value after the switch would
    // wrongly report sync as on.
    defaults.setValue(QStringLiteral("marbleTray_autoSyncEnabled"), true);
    defaults.setValue(QStringLiteral("debug_marbleTray_lastWrittenChecksum"), QStringLiteral("debug-hash"));
    const QDateTime debugDate = QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
    defaults.setValue(QStringLiteral("debug_marbleTray_iCloudLastSyncDate"), debugDate);

    LinkStore store(defaults);
    // Remembered because the machine id belongs to the machine and must be the same in both data
    // sets.
    const QString machineId = store.machineId();
    EXPECT_EQ(names(store.links()), QStringList{"plain"});
    EXPECT_TRUE(store.autoSyncEnabled());

    DebugModeManager::shared().toggle();
    EXPECT_EQ(names(store.links()), (QStringList{"debug one", "debug two"}));
    EXPECT_FALSE(store.autoSyncEnabled());
    // The debug key was never seeded; after the switch it holds false, while the plain key checked
    // below keeps its true.
    EXPECT_EQ(defaults.boolValue(QStringLiteral("debug_marbleTray_autoSyncEnabled")), false);
    EXPECT_EQ(store.cloudSyncLastSyncDate(), debugDate);
    EXPECT_EQ(defaults.boolValue(QStringLiteral("marbleTray_autoSyncEnabled")), true);
    EXPECT_EQ(store.machineId(), machineId);

    DebugModeManager::shared().toggle();
    EXPECT_EQ(names(store.links()), QStringList{"plain"});
    EXPECT_TRUE(store.autoSyncEnabled());
    // The plain set has no sync date, so the one loaded from the debug set has to be cleared and
    // not merely left in place.
    EXPECT_FALSE(store.cloudSyncLastSyncDate());
}

TEST_F(LinkStoreLifecycleTest, SwitchingDataSetsCancelsAnArmedSync)
{
    LinkStore store(Defaults::instance());
    store.setCloudSyncAvailableForTesting(true);
    store.setAutoSyncEnabled(true);
    store.addLink(webLink(QStringLiteral("x")));
    // Fatal, because without an armed sync the final check would hold even if switching cancelled
    // nothing.
    ASSERT_TRUE(store.isAutoSyncPending());
    DebugModeManager::shared().toggle();
    EXPECT_FALSE(store.isAutoSyncPending());
}

TEST_F(LinkStoreLifecycleTest, WakeRestartsMonitoringOnlyWhenSyncCanRun)
{
    // Stored before the store exists, so sync is on from loading and not through the setter.
    Defaults::instance().setValue(QStringLiteral("marbleTray_autoSyncEnabled"), true);
    LinkStore store(Defaults::instance());
    EXPECT_TRUE(store.autoSyncEnabled());

    // Sync is enabled but not available here, so the wake is logged and monitoring isn't
    // restarted.
    Q_EMIT Session::instance().didWake();
    EXPECT_EQ(logs.count(didWakeLine), 1);
    EXPECT_EQ(logs.count(restartLine), 0);

    // Forgets the first wake, so the two lines expected next come from the second one, in the
    // order of wake and then restart.
    logs.clear();
    store.setCloudSyncAvailableForTesting(true);
    Q_EMIT Session::instance().didWake();
    const QStringList lines = logs.messages(QStringLiteral("LinkStore"));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], didWakeLine);
    EXPECT_EQ(lines[1], restartLine);
}

TEST_F(LinkStoreLifecycleTest, SyncedSettingsStampTheModificationDateAndArmASync)
{
    // Holds the time still, so the stored date can be compared exactly with the clock.
    auto clock = test::FakeClock::install();
    LinkStore store(Defaults::instance());
    store.setCloudSyncAvailableForTesting(true);
    store.setAutoSyncEnabled(true);
    // The signal alone has to do both: stamp the settings date and arm a sync, with no change to
    // the links.
    Q_EMIT AppEvents::instance().syncableSettingsChanged();
    EXPECT_EQ(Defaults::instance().dateValue(QStringLiteral("marbleTray_settingsModifiedAt")), clock->now());
    EXPECT_TRUE(store.isAutoSyncPending());
}

} // namespace
} // namespace marbletray
