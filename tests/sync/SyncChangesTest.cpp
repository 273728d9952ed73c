/*
 * Checks that sync categories and their raw strings map one to one in both directions, and that
 * changes, duplicate groups and analyses carry identities of their own.
 */
#include "sync/SyncChanges.h"

namespace marbletray {
namespace {

TEST(SyncChangesTest, CategoryRawValuesRoundTripAndNothingElseParses)
{
    const QStringList raw{"identical", "updatedRemote", "updatedLocal", "added", "removed", "duplicate"};
    // The loop below indexes both lists with one counter, so a size mismatch must end the test
    // here.
    ASSERT_EQ(raw.size(), static_cast<qsizetype>(allSyncCategories.size()));
    for (size_t i = 0; i < allSyncCategories.size(); ++i) {
        EXPECT_EQ(rawValue(allSyncCategories[i]), raw[static_cast<qsizetype>(i)]);
        EXPECT_EQ(syncCategoryFromRaw(raw[static_cast<qsizetype>(i)]), allSyncCategories[i]);
    }
    for (const QString& other :
         {QString(), QStringLiteral("Added"), QStringLiteral("updated"), QStringLiteral(" added")}) {
        EXPECT_EQ(syncCategoryFromRaw(other), std::nullopt) << other.toStdString();
    }
}

TEST(SyncChangesTest, EveryValueGetsItsOwnIdentity)
{
    const SyncChange a(std::nullopt, std::nullopt, SyncCategory::Added, true);
    const SyncChange b(std::nullopt, std::nullopt, SyncCategory::Added, true);
    const DuplicateGroup g("/x", LinkType::File, {});
    const SyncAnalysis analysis({a, b}, {g});
    EXPECT_NE(a.id, b.id);
    EXPECT_FALSE(g.id.isNull());
    EXPECT_EQ(g.keepIndex, 0);
    EXPECT_NE(analysis.id, SyncAnalysis().id);
    // The analysis holds a copy of `b`, which must keep the id it was made with.
    EXPECT_EQ(analysis.changes[1].id, b.id);
}

} // namespace
} // namespace marbletray
