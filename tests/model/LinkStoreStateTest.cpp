/*
 * Exercises the scalar state LinkStore keeps beside its tree: the machine identifier, the setting
 * names, and the sync switch and date. Each test builds a store on the shared Defaults, then
 * compares what the store returns with what the settings hold. A second store on the same settings
 * shows what a later launch would read. The debug switch is shared by the whole process, so the
 * fixture turns it off before and after each test.
 */
#include "model/DebugModeManager.h"
#include "model/LinkStore.h"
#include "platform/settings/Defaults.h"
#include "support/TempEnvironment.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <memory>

namespace marbletray {
namespace {

const QString machineIdKey = QString::fromLatin1(LinkStore::machineIdKey);

class LinkStoreStateTest : public ::testing::Test
{
protected:
    // A store opened while the switch is on works with the debug_ names, so the plain names
    // expected below need it off first.
    void SetUp() override { DebugModeManager::shared().disableDebugMode(); }
    // Two of the tests end with debug mode on; without this it would reach whichever test runs
    // next.
    void TearDown() override { DebugModeManager::shared().disableDebugMode(); }

    test::TempEnvironment env;
};

TEST_F(LinkStoreStateTest, MachineIdentifierIsMadeOnceAndKept)
{
    QString first;
    {
        // This store is gone at the end of the block, so the next one can only learn the
        // identifier from the settings.
        LinkStore store(Defaults::instance());
        first = store.machineId();
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}$"))
                        .match(first)
                        .hasMatch())
            << first.toStdString();
        // Asking for the identifier is enough to have it stored; no separate save is needed.
        EXPECT_EQ(Defaults::instance().stringValue(machineIdKey), first);
    }
    LinkStore again(Defaults::instance());
    EXPECT_EQ(again.machineId(), first);

    // Whatever string is stored is this machine's identifier, even an empty one.
    Defaults::instance().setValue(machineIdKey, QString());
    LinkStore emptyId(Defaults::instance());
    EXPECT_EQ(emptyId.machineId(), QString());
    // Reading must not put a newly made identifier in place of the stored string.
    EXPECT_EQ(Defaults::instance().stringValue(machineIdKey), QString());
}

TEST_F(LinkStoreStateTest, EffectiveKeysFollowTheDebugSwitch)
{
    // One store is used on both sides of the switch, so its names must be worked out at each call
    // and not fixed at construction.
    LinkStore store(Defaults::instance());
    EXPECT_EQ(store.linksKey(), QStringLiteral("marbleTray_savedLinks"));
    EXPECT_EQ(store.syncFileName(), QStringLiteral("marbletray-sync.mtexport"));

    DebugModeManager::shared().enableDebugMode();
    const std::pair<QString, QString> keys[] = {
        {store.linksKey(), QStringLiteral("debug_marbleTray_savedLinks")},
        {store.rootBookmarksKey(), QStringLiteral("debug_marbleTray_rootBookmarks")},
        {store.cloudSyncBookmarkKey(), QStringLiteral("debug_marbleTray_iCloudSyncBookmark")},
        {store.cloudSyncLastSyncDateKey(), QStringLiteral("debug_marbleTray_iCloudLastSyncDate")},
        {store.autoSyncEnabledKey(), QStringLiteral("debug_marbleTray_autoSyncEnabled")},
        {store.lastWrittenChecksumKey(), QStringLiteral("debug_marbleTray_lastWrittenChecksum")},
        {store.settingsModifiedAtKey(), QStringLiteral("debug_marbleTray_settingsModifiedAt")},
        {store.deletedTombstonesKey(), QStringLiteral("debug_marbleTray_deletedTombstones")},
    };
    for (const auto& [actual, expected] : keys) {
        EXPECT_EQ(actual, expected);
    }
    // The file name carries its mark before the extension, not as a prefix like the keys.
    EXPECT_EQ(store.syncFileName(), QStringLiteral("marbletray-sync-debug.mtexport"));
    // The identifier is left out of the switch: no debug_ twin of its key appears.
    EXPECT_FALSE(Defaults::instance().contains(QStringLiteral("debug_") + machineIdKey));
}

TEST_F(LinkStoreStateTest, SyncStateIsReadWithTypes)
{
    Defaults& defaults = Defaults::instance();
    // A string where a bool belongs, and below it an integer where a date belongs.
    defaults.setValue(QStringLiteral("marbleTray_autoSyncEnabled"), QStringLiteral("yes"));
    defaults.setValue(QStringLiteral("marbleTray_iCloudLastSyncDate"), qint64(12345));
    defaults.setValue(QStringLiteral("marbleTray_lastWrittenChecksum"), QStringLiteral("abc"));

    LinkStore store(defaults);
    EXPECT_FALSE(store.autoSyncEnabled());
    // The text was not converted: the switch fell back to off, and that default replaced the
    // malformed value.
    EXPECT_EQ(defaults.boolValue(QStringLiteral("marbleTray_autoSyncEnabled")), false);
    EXPECT_FALSE(store.cloudSyncLastSyncDate());
    // The malformed date reads as no date, yet its stored value is left as it was.
    EXPECT_EQ(defaults.intValue(QStringLiteral("marbleTray_iCloudLastSyncDate")), 12345);

    const QDateTime date = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC);
    defaults.setValue(QStringLiteral("marbleTray_iCloudLastSyncDate"), date);
    LinkStore second(defaults);
    EXPECT_EQ(second.cloudSyncLastSyncDate(), date);
}

TEST_F(LinkStoreStateTest, FirstLaunchCreatesTheSwitchAndStartsNothing)
{
    LinkStore store(Defaults::instance());
    EXPECT_TRUE(store.isInitialized());
    EXPECT_TRUE(store.links().empty());
    // The value read is optional, so this also shows that the key now exists; an absent one would
    // not equal false.
    EXPECT_EQ(Defaults::instance().boolValue(QStringLiteral("marbleTray_autoSyncEnabled")), false);
    // Writing the default switch must not count as a change that schedules a sync.
    EXPECT_FALSE(store.isAutoSyncPending());
}

TEST_F(LinkStoreStateTest, AssigningTheSwitchStoresItEveryTime)
{
    LinkStore store(Defaults::instance());
    store.setAutoSyncEnabled(true);
    EXPECT_EQ(Defaults::instance().boolValue(QStringLiteral("marbleTray_autoSyncEnabled")), true);
    DebugModeManager::shared().enableDebugMode();
    // The same value again, but under another key: a setter that skipped equal values could leave
    // the debug switch unwritten.
    store.setAutoSyncEnabled(true);
    EXPECT_EQ(Defaults::instance().boolValue(QStringLiteral("debug_marbleTray_autoSyncEnabled")), true);
}

} // namespace
} // namespace marbletray
