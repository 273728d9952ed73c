#include "model/DebugModeManager.h"
#include "model/LinkStore.h"
#include "platform/settings/Defaults.h"
#include "support/Dates.h"
#include "support/LinkTrees.h"
#include "support/LogCapture.h"
#include "support/TempEnvironment.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

namespace marbletray {
namespace {

using test::FakeClock;
using test::names;

using test::t0;

LinkItem item(const QString& id, int second = 0, LinkType type = LinkType::Url)
{
    LinkItem link;
    link.id = QUuid::createUuid();
    link.name = id;
    link.path = type == LinkType::Group ? QString() : QStringLiteral("https://example.org/") + id;
    link.type = type;
    link.stableId = id;
    link.createdAt = t0;
    link.modifiedAt = t0.addSecs(second);
    if (type == LinkType::Group) {
        link.children = std::vector<LinkItem>{};
    }
    return link;
}

LinkItem groupOf(const QString& id, std::vector<LinkItem> members, int second = 0)
{
    LinkItem g = item(id, second, LinkType::Group);
    g.children = std::move(members);
    return g;
}

class LinkStoreMergeTest : public ::testing::Test
{
protected:
    void SetUp() override { DebugModeManager::shared().disableDebugMode(); }

    test::TempEnvironment env;
    FakeClock::Guard clock = FakeClock::install(t0.addDays(1));
    LinkStore store{Defaults::instance()};
};

TEST_F(LinkStoreMergeTest, OrderOfTheTwoSides)
{
    const std::vector<LinkItem> local{item("A"), item("B"), item("C")};
    const std::vector<LinkItem> remote{item("A"), item("X"), item("B"), item("Y")};
    EXPECT_EQ(names(store.autoMergeLinks(local, remote, {}, false)), (QStringList{"A", "X", "B", "Y", "C"}));
    EXPECT_EQ(names(store.autoMergeLinks(local, remote, {}, true)), (QStringList{"A", "X", "B", "C", "Y"}));
    // Secondary-only items ahead of every shared item open the level.
    EXPECT_EQ(names(store.autoMergeLinks({item("A")}, {item("P"), item("A")}, {}, false)),
              (QStringList{"P", "A"}));
}

TEST_F(LinkStoreMergeTest, TombstoneAtOrAfterTheItemsDate)
{
    struct Case
    {
        const char* what;
        QDateTime tombstone;
        bool survives;
    };
    const Case cases[] = {
        {"equal", t0, true},
        {"one second later", t0.addSecs(1), false},
        // Milliseconds in memory are not in the file: the same second is no later.
        {"same second, later milliseconds", t0.addMSecs(900), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString id = QString::fromLatin1(c.what);
        const auto merged = store.autoMergeLinks({item(id)}, {item(id)}, {{id, c.tombstone}});
        EXPECT_EQ(merged.size(), c.survives ? 1u : 0u);
        EXPECT_EQ(store.deletedTombstones().contains(id), !c.survives);
    }
    // A dropped shared item lets the secondary item after it follow the previous anchor.
    const auto merged =
        store.autoMergeLinks({item("A"), item("B"), item("C")}, {item("A"), item("B"), item("X"), item("C")},
                             {{"B", t0.addSecs(5)}});
    EXPECT_EQ(names(merged), (QStringList{"A", "X", "C"}));
}

TEST_F(LinkStoreMergeTest, EarlierRemoteTombstoneKeepsTheLocalDate)
{
    store.autoMergeLinks({}, {}, {{"Z", t0.addSecs(50)}});
    store.autoMergeLinks({}, {}, {{"Z", t0.addSecs(10)}});
    EXPECT_EQ(store.deletedTombstones().at("Z"), t0.addSecs(50));
}

TEST_F(LinkStoreMergeTest, TombstonesAtEveryDepthAndEditsAfterTheDeletion)
{
    const QDateTime deleted = t0.addSecs(10);
    // A one-sided subtree: its tombstoned members go, an edited one keeps its group.
    const std::vector<LinkItem> remote{
        groupOf("G", {item("g1"), item("g2", 20), groupOf("H", {item("h1")})}),
        groupOf("Gone", {item("x1")}),
    };
    const LinkStore::Tombstones tombstones{{"G", deleted}, {"g1", deleted}, {"g2", deleted},
                                           {"H", deleted}, {"h1", deleted}, {"Gone", deleted},
                                           {"x1", deleted}};
    const auto merged = store.autoMergeLinks({}, remote, tombstones);
    ASSERT_EQ(names(merged), QStringList{"G"});
    EXPECT_EQ(names(*merged[0].children), QStringList{"g2"});
    // A shared group: the same rule.
    const auto shared =
        store.autoMergeLinks({groupOf("S", {item("s1"), item("s2", 30)})}, {groupOf("S", {item("s1")})},
                             {{"S", deleted}, {"s1", deleted}, {"s2", deleted}});
    ASSERT_EQ(names(shared), QStringList{"S"});
    EXPECT_EQ(names(*shared[0].children), QStringList{"s2"});
}

TEST_F(LinkStoreMergeTest, ANoteTypedIntoAfterItsDeletionSurvivesWithItsText)
{
    // Machine A deletes note N at t0+10; machine B types into it at t0+20, which moves only
    // its content date.
    const QDateTime deleted = t0.addSecs(10);
    LinkItem typed = item("N", 0, LinkType::Note);
    typed.noteContent = QStringLiteral("typed after the deletion");
    typed.contentModifiedAt = t0.addSecs(20);

    // B merges A's file: N is B's alone, A's tombstone comes with the file.
    auto onB = store.autoMergeLinks({item("K"), typed}, {item("K")}, {{"N", deleted}});
    ASSERT_EQ(names(onB), (QStringList{"K", "N"}));
    EXPECT_EQ(onB[1].noteContent, typed.noteContent);
    EXPECT_FALSE(store.deletedTombstones().contains("N"));

    // A merges B's file: A holds the tombstone, the note comes back with its text.
    store.autoMergeLinks({}, {}, {{"N", deleted}});
    const auto onA = store.autoMergeLinks({item("K")}, {item("K"), typed});
    ASSERT_EQ(names(onA), (QStringList{"K", "N"}));
    EXPECT_EQ(onA[1].noteContent, typed.noteContent);
    EXPECT_FALSE(store.deletedTombstones().contains("N"));

    // Both sides hold it (a third machine deleted it): the newer text is a change after that.
    LinkItem old = item("N", 0, LinkType::Note);
    old.noteContent = QStringLiteral("before");
    const auto shared = store.autoMergeLinks({old}, {typed}, {{"N", deleted}});
    ASSERT_EQ(shared.size(), 1u);
    EXPECT_EQ(shared[0].noteContent, typed.noteContent);
    // Inside a group only one side has, too.
    const auto nested = store.autoMergeLinks({}, {groupOf("G", {typed})}, {{"G", deleted}, {"N", deleted}});
    ASSERT_EQ(names(nested), QStringList{"G"});
    EXPECT_EQ(names(*nested[0].children), QStringList{"N"});
    // Text saved before the deletion does not keep it.
    LinkItem before = typed;
    before.contentModifiedAt = t0.addSecs(9);
    EXPECT_TRUE(store.autoMergeLinks({before}, {}, {{"N", deleted}}).empty());
}

TEST_F(LinkStoreMergeTest, EqualDatesSettleAlikeOnBothMachines)
{
    LinkItem mine = item("A");
    LinkItem theirs = item("A");
    theirs.id = mine.id;
    mine.name = QStringLiteral("Mine");
    theirs.name = QStringLiteral("Theirs");
    const auto onA = store.autoMergeLinks({mine}, {theirs});
    const auto onB = store.autoMergeLinks({theirs}, {mine});
    ASSERT_EQ(onA.size(), 1u);
    EXPECT_EQ(onA[0].name, onB[0].name);

    LinkItem noteA = item("N", 0, LinkType::Note);
    LinkItem noteB = noteA;
    noteA.noteContent = QStringLiteral("alpha");
    noteB.noteContent = QStringLiteral("beta");
    noteA.contentModifiedAt = noteB.contentModifiedAt = t0.addSecs(3);
    EXPECT_EQ(store.autoMergeLinks({noteA}, {noteB})[0].noteContent,
              store.autoMergeLinks({noteB}, {noteA})[0].noteContent);
}

TEST_F(LinkStoreMergeTest, NoteTextFollowsItsOwnDateAndBookmarksStayLocal)
{
    LinkItem local = item("N", 10, LinkType::Note);
    local.noteContent = QStringLiteral("old");
    local.contentModifiedAt = t0.addSecs(1);
    local.bookmarkData = QByteArray("local-bookmark");
    LinkItem remote = item("N", 5, LinkType::Note);
    remote.name = QStringLiteral("remote name");
    remote.noteContent = QStringLiteral("new");
    remote.noteRTFData = QByteArray("{\\rtf1 new}");
    remote.contentModifiedAt = t0.addSecs(8);
    const LinkItem merged = store.autoMergeLinks({local}, {remote})[0];
    EXPECT_EQ(merged.name, QStringLiteral("N"));
    EXPECT_EQ(merged.noteContent, QStringLiteral("new"));
    EXPECT_EQ(merged.noteRTFData, remote.noteRTFData);
    EXPECT_EQ(merged.contentModifiedAt, remote.contentModifiedAt);
    EXPECT_EQ(merged.bookmarkData, local.bookmarkData);

    LinkItem file = item("F", 0, LinkType::File);
    file.bookmarkData = QByteArray("mine");
    LinkItem newer = item("F", 9, LinkType::File);
    newer.name = QStringLiteral("renamed");
    newer.bookmarkData = QByteArray("theirs");
    const LinkItem won = store.autoMergeLinks({file}, {newer})[0];
    EXPECT_EQ(won.name, QStringLiteral("renamed"));
    EXPECT_EQ(won.bookmarkData, QByteArray("mine"));
}

TEST_F(LinkStoreMergeTest, LosingGroupCopiesGiveTheirMembersToTheWinner)
{
    // "M" was moved into "P" on one machine and edited there; the other still holds the
    // older copy at the top level with a member added since.
    const std::vector<LinkItem> local{groupOf("M", {item("m1"), item("m2")}, 1)};
    const std::vector<LinkItem> remote{groupOf("P", {groupOf("M", {item("m1")}, 5)})};
    const auto merged = store.autoMergeLinks(local, remote);
    ASSERT_EQ(names(merged), QStringList{"P"});
    const LinkItem& moved = (*merged[0].children)[0];
    EXPECT_EQ(moved.name, QStringLiteral("M"));
    EXPECT_EQ(names(*moved.children), (QStringList{"m1", "m2"}));
}

TEST_F(LinkStoreMergeTest, ANoteMovedOnOneMachineKeepsTheTextTypedOnTheOther)
{
    // A moved N into P at t0+5; B typed into N, still at the top level, at t0+9.
    LinkItem moved = item("N", 5, LinkType::Note);
    moved.noteContent = QStringLiteral("old text");
    moved.contentModifiedAt = t0;
    LinkItem typed = item("N", 0, LinkType::Note);
    typed.noteContent = QStringLiteral("typed on B");
    typed.noteRTFData = QByteArray("{\\rtf1 typed on B}");
    typed.contentModifiedAt = t0.addSecs(9);
    const std::vector<LinkItem> a{groupOf("P", {moved})};
    const std::vector<LinkItem> b{groupOf("P", {}), typed};
    for (const auto& [local, remote] : {std::pair{a, b}, std::pair{b, a}}) {
        const auto merged = store.autoMergeLinks(local, remote);
        ASSERT_EQ(names(merged), QStringList{"P"});
        ASSERT_EQ(names(*merged[0].children), QStringList{"N"});
        const LinkItem& note = (*merged[0].children)[0];
        EXPECT_EQ(note.noteContent, typed.noteContent);
        EXPECT_EQ(note.noteRTFData, typed.noteRTFData);
        EXPECT_EQ(note.contentModifiedAt, typed.contentModifiedAt);
        EXPECT_EQ(note.modifiedAt, moved.modifiedAt);
    }
}

TEST_F(LinkStoreMergeTest, MembersGivenBelowTheDepthLimitMoveUpToIt)
{
    // "M" was moved into the deepest group on one machine and edited there; the other holds
    // the older copy at the top level, with members two levels deep: given to the winner,
    // they would lie below the deepest level a tree holds.
    const qint64 limit = LinkItem::maxTreeDepth;
    LinkItem bottom = groupOf("bottom", {groupOf("M", {}, 5)});
    for (qint64 level = limit - 2; level >= 0; --level) {
        bottom = groupOf(QStringLiteral("level %1").arg(level), {bottom});
    }
    const std::vector<LinkItem> local{bottom};
    const std::vector<LinkItem> remote{groupOf("M", {groupOf("sub", {item("leaf")}), item("m1")}, 1)};
    test::LogCapture logs;

    const auto merged = store.autoMergeLinks(local, remote);

    EXPECT_EQ(test::deepestDepth(merged), limit);
    const LinkItem* holder = test::byName(merged, QStringLiteral("bottom"));
    ASSERT_TRUE(holder);
    // Walk order, right after the group they lay in, each keeping an empty member list.
    EXPECT_EQ(names(*holder->children), (QStringList{"M", "sub", "leaf", "m1"}));
    for (const LinkItem& member : *holder->children) {
        EXPECT_TRUE(!member.isGroup() || (member.children && member.children->empty()))
            << member.name.toStdString();
    }
    EXPECT_EQ(logs.count(QStringLiteral("Auto-merge: 3 lien(s) remonté(s)")), 1);

    // Both machines settle on the same tree.
    const auto other = store.autoMergeLinks(remote, local);
    EXPECT_EQ(LinkCoding::encodeLinks(LinkStore::makePortable(merged), LinkCoding::checksumEncoder()),
              LinkCoding::encodeLinks(LinkStore::makePortable(other), LinkCoding::checksumEncoder()));
}

TEST_F(LinkStoreMergeTest, ALinkMovedApartInOneSecondSettlesAlikeOnBothMachines)
{
    // Moved into P on one machine and into Q on the other in the same second. Each machine
    // keeps its own order, so the two walks meet the copies in opposite orders.
    for (bool renamed : {false, true}) {
        SCOPED_TRACE(renamed);
        LinkItem inP = item("L", 7);
        LinkItem inQ = item("L", 7);
        if (renamed) {
            inQ.name = QStringLiteral("renamed");
        }
        const std::vector<LinkItem> a{groupOf("P", {inP}), groupOf("Q", {})};
        const std::vector<LinkItem> b{groupOf("Q", {inQ}), groupOf("P", {})};
        const auto onA = store.autoMergeLinks(a, b, {}, false);
        const auto onB = store.autoMergeLinks(b, a, {}, false);
        // The group that holds L, and L's name.
        auto place = [](const std::vector<LinkItem>& tree) {
            QStringList found;
            for (const LinkItem& group : tree) {
                for (const LinkItem& member : group.children.value_or(std::vector<LinkItem>{})) {
                    if (member.stableId == QStringLiteral("L")) {
                        found << group.stableId + QLatin1Char('/') + member.name;
                    }
                }
            }
            return found;
        };
        ASSERT_EQ(place(onA).size(), 1) << place(onA).join(u' ').toStdString();
        EXPECT_EQ(place(onA), place(onB));
    }
}

TEST_F(LinkStoreMergeTest, BothDirectionsGiveOnePortableTree)
{
    const std::vector<LinkItem> a{item("A", 3), groupOf("G", {item("g1", 2), item("g2")}), item("C")};
    const std::vector<LinkItem> b{item("A", 1), item("D"), groupOf("G", {item("g1", 4), item("g3")}, 2)};
    for (bool remoteLeads : {false, true}) {
        SCOPED_TRACE(remoteLeads);
        // The same side leads the order on both machines.
        const auto onA = store.autoMergeLinks(a, b, {}, remoteLeads);
        const auto onB = store.autoMergeLinks(b, a, {}, !remoteLeads);
        EXPECT_EQ(LinkCoding::encodeLinks(LinkStore::makePortable(onA), LinkCoding::checksumEncoder()),
                  LinkCoding::encodeLinks(LinkStore::makePortable(onB), LinkCoding::checksumEncoder()));
    }
}

// Every stableId that is not tombstoned after its newest date survives exactly once.
TEST_F(LinkStoreMergeTest, SeededPropertyEveryLiveIdentitySurvivesOnce)
{
    std::mt19937 random(1313);
    auto pick = [&random](int n) { return int(random() % unsigned(n)); };
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        const int pool = 12;
        auto makeTree = [&](auto& self, int depth) -> std::vector<LinkItem> {
            std::vector<LinkItem> level;
            const int count = pick(4);
            for (int i = 0; i < count; ++i) {
                const QString id = QStringLiteral("id%1").arg(pick(pool));
                if (depth < 3 && pick(3) == 0) {
                    level.push_back(groupOf(id, self(self, depth + 1), pick(6)));
                } else {
                    level.push_back(item(id, pick(6)));
                }
            }
            return level;
        };
        const std::vector<LinkItem> local = makeTree(makeTree, 0);
        const std::vector<LinkItem> remote = makeTree(makeTree, 0);
        LinkStore::Tombstones tombstones;
        for (int i = 0; i < 4; ++i) {
            tombstones[QStringLiteral("id%1").arg(pick(pool))] = t0.addSecs(pick(7));
        }
        const LinkStore::Tombstones localTombstones = store.deletedTombstones();
        std::map<QString, qint64> newest;
        for (const auto* tree : {&local, &remote}) {
            for (const LinkItem& node : LinkStore::flattenLinks(*tree)) {
                const qint64 s = node.modifiedAt->toSecsSinceEpoch();
                newest[node.stableId] = std::max(newest.count(node.stableId) ? newest[node.stableId] : s, s);
            }
        }
        const bool remoteLeads = pick(2) == 1;
        const auto merged = store.autoMergeLinks(local, remote, tombstones, remoteLeads);
        auto dump = [](const std::vector<LinkItem>& tree) {
            return QString::fromUtf8(LinkCoding::encodeLinks(tree, LinkCoding::checksumEncoder()))
                .toStdString();
        };
        SCOPED_TRACE("local " + dump(local) + "\nremote " + dump(remote) + "\nmerged " + dump(merged));
        std::map<QString, int> seen;
        for (const LinkItem& node : LinkStore::flattenLinks(merged)) {
            ++seen[node.stableId];
        }
        for (const auto& [id, date] : newest) {
            qint64 deletedAt = std::numeric_limits<qint64>::min();
            for (const LinkStore::Tombstones* set :
                 std::initializer_list<const LinkStore::Tombstones*>{&tombstones, &localTombstones}) {
                if (set->contains(id)) {
                    deletedAt = std::max(deletedAt, set->at(id).toSecsSinceEpoch());
                }
            }
            if (deletedAt <= date) {
                EXPECT_EQ(seen[id], 1) << id.toStdString();
            } else {
                EXPECT_LE(seen[id], 1) << id.toStdString();
            }
        }
    }
}

} // namespace
} // namespace marbletray
