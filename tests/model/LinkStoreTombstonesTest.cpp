/*
 * Exercises the record of deleted links, a map from stable identifier to deletion date that lets a
 * deletion win over an older copy of the link. The static functions are checked on hand-made sets,
 * for which entries expire and which links count as deleted. The other tests add and remove links
 * through a store, then compare its set in memory with the dictionary in the settings. All dates
 * come from a fake clock that moves only when a test moves it, so they can be compared exactly.
 */
#include "model/DebugModeManager.h"
#include "model/LinkCoding.h"
#include "model/LinkStore.h"
#include "platform/settings/Defaults.h"
#include "support/LinkTrees.h"
#include "support/TempEnvironment.h"

#include <gtest/gtest.h>

#include <memory>

namespace marbletray {
namespace {

using test::webLink;

// The name without the debug_ prefix; the debug test adds that itself.
const QString tombstonesKey = QString::fromLatin1(LinkStore::baseDeletedTombstonesKey);
constexpr qint64 retention = LinkStore::tombstoneRetentionSeconds;

class LinkStoreTombstonesTest : public ::testing::Test
{
protected:
    void SetUp() override { DebugModeManager::shared().disableDebugMode(); }
    void TearDown() override { DebugModeManager::shared().disableDebugMode(); }

    test::TempEnvironment env;
    // Declared after env, so it is installed later and released earlier.
    test::FakeClock::Guard clock = test::FakeClock::install();
};

TEST_F(LinkStoreTombstonesTest, PruningKeepsOnlyEntriesLaterThanTheCutoff)
{
    // Taken once, so the entries keep their dates when the clock is moved further down.
    const QDateTime now = clock->now();
    // The cutoff is now minus the retention, and an entry must be strictly later to stay. One
    // second after it is kept, while the cutoff itself and one second before it are dropped.
    const LinkStore::Tombstones set{
        {"atCutoff", now.addSecs(-retention)},
        {"justAfter", now.addSecs(-retention + 1)},
        {"future", now.addDays(400)},
        {"old", now.addSecs(-retention - 1)},
    };
    const LinkStore::Tombstones pruned = LinkStore::prunedTombstones(set);
    EXPECT_EQ(pruned.size(), 2u);
    EXPECT_TRUE(pruned.contains("justAfter"));
    EXPECT_TRUE(pruned.contains("future"));

    // A future entry lasts until it has fallen the whole retention behind.
    clock->set(now.addDays(400).addSecs(retention));
    // The cutoff has now reached now + 400 days, the entry's own date, and an equal date is not
    // later.
    EXPECT_FALSE(LinkStore::prunedTombstones(set).contains("future"));
}

TEST_F(LinkStoreTombstonesTest, IsTombstonedComparesWithTheLastChange)
{
    const QDateTime t = clock->now();
    const LinkStore::Tombstones set{{"S", t}};
    struct Case
    {
        std::optional<QDateTime> created;
        std::optional<QDateTime> modified;
        bool tombstoned;
        // Defaulted, so rows that do not concern a note's text can leave it out.
        std::optional<QDateTime> content = std::nullopt;
    };
    // The link's last change is compared with the deletion at t, and it is deleted only if that
    // change came earlier. The creation date counts when there is no modification date, and a
    // content date at or after t saves the link even if the others are nine days old.
    const Case cases[] = {
        {t.addDays(-9), t, false},            // changed at the very instant: survives
        {t.addDays(-9), t.addSecs(-1), true}, // one second earlier: deleted
        {t.addSecs(1), std::nullopt, false},  // judged by its creation
        {t.addSecs(-1), std::nullopt, true},
        {std::nullopt, std::nullopt, true}, // neither date: any tombstone wins
        // A note's text saved after the deletion is a change after it, whatever its own date.
        {t.addDays(-9), t.addDays(-9), false, t.addSecs(10)},
        {t.addDays(-9), std::nullopt, false, t},
        {t.addDays(-9), t.addDays(-9), true, t.addSecs(-1)},
        {std::nullopt, std::nullopt, false, t.addMSecs(900)}, // whole seconds
    };
    for (const Case& c : cases) {
        LinkItem item = webLink(QStringLiteral("x"));
        // The set is searched by this identifier, so it has to match the key above.
        item.stableId = QStringLiteral("S");
        item.createdAt = c.created;
        item.modifiedAt = c.modified;
        item.contentModifiedAt = c.content;
        EXPECT_EQ(LinkStore::isTombstoned(item, set), c.tombstoned);
    }
    LinkItem other = webLink(QStringLiteral("y"));
    // Without an entry for its identifier a link is not deleted, whatever its dates.
    EXPECT_FALSE(LinkStore::isTombstoned(other, set));
}

TEST_F(LinkStoreTombstonesTest, RecordingReplacesAnEarlierEntryWhateverItsDate)
{
    auto store = std::make_unique<LinkStore>(Defaults::instance());
    LinkItem first = webLink(QStringLiteral("a"));
    // Both links carry this stable identifier, so the second removal writes to the same entry as
    // the first.
    first.stableId = QStringLiteral("same");
    store->addLink(first);
    // One hour on, so the deletion date differs from the time the link was added.
    clock->advanceMs(3'600'000);
    store->removeLink(first);
    const QDateTime later = clock->now();
    EXPECT_EQ(store->deletedTombstones().at("same"), later);

    LinkItem second = webLink(QStringLiteral("b"));
    second.stableId = QStringLiteral("same");
    store->addLink(second);
    // Two hours back, which leaves the clock one hour before its start and the second removal
    // dated earlier than the first.
    clock->advanceMs(-7'200'000);
    store->removeLink(second);
    // The latest removal wins, not the latest date; keeping the greater of the two would fail
    // here.
    EXPECT_EQ(store->deletedTombstones().at("same"), clock->now());
    EXPECT_LT(clock->now(), later);

    // The settings must agree with memory, since a later store starts from them.
    const QVariantMap stored = *Defaults::instance().dictValue(tombstonesKey);
    EXPECT_EQ(stored.value(QStringLiteral("same")).toDateTime(), clock->now());
}

TEST_F(LinkStoreTombstonesTest, AMalformedEntryDropsOnlyItself)
{
    const QDateTime earlier = clock->now().addDays(-2);
    // Two entries hold dates, the other two a string and a number. One bad value must not cost the
    // whole set, or links deleted earlier could come back.
    Defaults::instance().setValue(tombstonesKey, QVariantMap{{"good", clock->now()},
                                                             {"bad", QStringLiteral("x")},
                                                             {"number", 42},
                                                             {"alsoGood", earlier}});
    auto store = std::make_unique<LinkStore>(Defaults::instance());
    const LinkStore::Tombstones expected{{"good", clock->now()}, {"alsoGood", earlier}};
    EXPECT_EQ(store->deletedTombstones(), expected);
    // Loading writes nothing back.
    EXPECT_EQ(Defaults::instance().dictValue(tombstonesKey)->size(), 4);

    // The next removal keeps the good entries: the deleted links stay deleted.
    clock->advanceMs(1000);
    LinkItem gone = webLink(QStringLiteral("gone"));
    store->addLink(gone);
    store->removeLink(gone);
    const QVariantMap stored = *Defaults::instance().dictValue(tombstonesKey);
    // good, alsoGood and the new removal. The save writes the set held in memory, which never took
    // in the malformed two.
    EXPECT_EQ(stored.size(), 3);
    EXPECT_EQ(stored.value(QStringLiteral("good")).toDateTime(), expected.at("good"));
    EXPECT_EQ(stored.value(QStringLiteral("alsoGood")).toDateTime(), earlier);
    EXPECT_TRUE(stored.contains(gone.stableId));
}

TEST_F(LinkStoreTombstonesTest, ExpiredEntriesAreHiddenAtLoadAndDroppedAtTheNextSave)
{
    // Dated exactly at the cutoff, the latest date that still counts as expired.
    Defaults::instance().setValue(tombstonesKey, QVariantMap{{"expired", clock->now().addSecs(-retention)},
                                                             {"recent", clock->now().addDays(-1)}});
    auto store = std::make_unique<LinkStore>(Defaults::instance());
    EXPECT_EQ(store->deletedTombstones().size(), 1u);
    // Loading filters only the copy in memory; the settings still hold both entries.
    EXPECT_EQ(Defaults::instance().dictValue(tombstonesKey)->size(), 2);

    LinkItem gone = webLink(QStringLiteral("gone"));
    store->addLink(gone);
    // A removal is used here because it makes the store write its set.
    store->removeLink(gone);
    const QVariantMap stored = *Defaults::instance().dictValue(tombstonesKey);
    EXPECT_FALSE(stored.contains(QStringLiteral("expired")));
    EXPECT_TRUE(stored.contains(QStringLiteral("recent")));
}

TEST_F(LinkStoreTombstonesTest, DebugModeKeepsItsOwnSet)
{
    auto store = std::make_unique<LinkStore>(Defaults::instance());
    LinkItem plain = webLink(QStringLiteral("plain"));
    store->addLink(plain);
    store->removeLink(plain);
    // A copy from before the switch, to show later that work in debug mode did not touch the plain
    // set.
    const QVariantMap plainSet = *Defaults::instance().dictValue(tombstonesKey);

    DebugModeManager::shared().enableDebugMode();
    // The store that just recorded a removal now shows the debug set, which is still empty.
    EXPECT_TRUE(store->deletedTombstones().empty());
    LinkItem debug = webLink(QStringLiteral("debug"));
    store->addLink(debug);
    store->removeLink(debug);

    EXPECT_EQ(*Defaults::instance().dictValue(tombstonesKey), plainSet);
    const QVariantMap debugSet = *Defaults::instance().dictValue(QStringLiteral("debug_") + tombstonesKey);
    // Exactly one key: the plain removal was not carried over into the debug set.
    EXPECT_EQ(debugSet.keys(), QStringList{debug.stableId});

    DebugModeManager::shared().disableDebugMode();
    // Switching back brings the plain set into view again, without the debug removal.
    EXPECT_EQ(store->deletedTombstones().size(), 1u);
    EXPECT_TRUE(store->deletedTombstones().contains(plain.stableId));
}

} // namespace
} // namespace marbletray
