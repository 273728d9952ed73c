#include "model/LinkStore.h"
#include "platform/settings/Defaults.h"
#include "support/LinkTrees.h"
#include "support/LogCapture.h"
#include "support/TempEnvironment.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace marbletray {
namespace {

using test::byName;
using test::group;
using test::names;
using test::webLink;

const QString tooDeep = QStringLiteral("Déplacement refusé: profondeur maximale atteinte (3 niveaux)");
const QString intoItself =
    QStringLiteral("Déplacement refusé: impossible de déplacer un groupe dans ses propres enfants");

// Top level: A, B, C, G0 { G1 { G2 { x, y, z } }, m }, E
class LinkStoreMovesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        store = std::make_unique<LinkStore>(Defaults::instance());
        LinkItem g2 = group(QStringLiteral("G2"), {webLink("x"), webLink("y"), webLink("z")});
        LinkItem g1 = group(QStringLiteral("G1"), {g2});
        LinkItem g0 = group(QStringLiteral("G0"), {g1, webLink("m")});
        store->setLinks({webLink("A"), webLink("B"), webLink("C"), g0, webLink("E")});
        store->saveLinks(false);
    }

    QUuid id(const QString& name) const { return byName(store->links(), name)->id; }
    const LinkItem& node(const QString& name) const { return *byName(store->links(), name); }
    QByteArray stored() const
    {
        return Defaults::instance().dataValue(store->linksKey()).value_or(QByteArray());
    }

    test::TempEnvironment env;
    test::FakeClock::Guard clock = test::FakeClock::install();
    test::LogCapture logs;
    std::unique_ptr<LinkStore> store;
};

TEST_F(LinkStoreMovesTest, ReorderingWithinOneList)
{
    struct Case
    {
        const char* name;
        qint64 at;
        QStringList expected;
        bool edited;
    };
    const Case cases[] = {
        {"B", 1, {"A", "B", "C", "G0", "E"}, false}, // its own place
        {"B", 2, {"A", "B", "C", "G0", "E"}, false}, // position + 1 lands in the same place
        {"B", 3, {"A", "C", "B", "G0", "E"}, true},  // position + 2 swaps with the next
        {"B", 0, {"B", "A", "C", "G0", "E"}, true},  // position - 1 swaps with the previous
        {"B", 5, {"A", "C", "G0", "E", "B"}, true},  // the list's length puts it last
        {"B", 42, {"A", "C", "G0", "E", "B"}, true}, {"E", -3, {"E", "A", "B", "C", "G0"}, true},
    };
    for (const Case& c : cases) {
        SetUp();
        const QByteArray before = stored();
        const auto stamp = node(c.name).modifiedAt;
        clock->advanceMs(1000);
        store->moveLink(id(c.name), std::nullopt, c.at);
        EXPECT_EQ(names(store->links()), c.expected) << c.name << " to " << c.at;
        if (c.edited) {
            EXPECT_EQ(node(c.name).modifiedAt, clock->now());
            EXPECT_NE(stored(), before);
        } else {
            EXPECT_EQ(node(c.name).modifiedAt, stamp);
            EXPECT_EQ(stored(), before);
        }
    }
}

TEST_F(LinkStoreMovesTest, ReorderingInsideTheDeepestGroupWorks)
{
    // G2 lies at depth 2: its members are reordered, not moved into it.
    store->moveLink(id("z"), id("G2"), 0);
    EXPECT_EQ(names(*node("G2").children), (QStringList{"z", "x", "y"}));
    EXPECT_EQ(logs.count(tooDeep), 0);
}

TEST_F(LinkStoreMovesTest, MovingIntoAGroupClampsThePosition)
{
    store->moveLink(id("A"), id("G0"), 99);
    EXPECT_EQ(names(*node("G0").children), (QStringList{"G1", "m", "A"}));
    store->moveLink(id("B"), id("G0"), -1);
    EXPECT_EQ(names(*node("G0").children), (QStringList{"B", "G1", "m", "A"}));
    EXPECT_EQ(names(store->links()), (QStringList{"C", "G0", "E"}));
}

TEST_F(LinkStoreMovesTest, RefusedMovesLoseNothing)
{
    struct Case
    {
        const char* moved;
        const char* target;
        QString message;
    };
    const Case cases[] = {
        {"A", "G2", tooDeep},     // a link would land at depth 3
        {"G0", "G1", intoItself}, // into its own subgroup
        {"G0", "G2", tooDeep},    // deep targets refuse first
        {"G0", "G0", intoItself}, // into itself
    };
    for (const Case& c : cases) {
        SetUp();
        logs.clear();
        const QByteArray before = stored();
        const std::vector<LinkItem> tree = store->links();
        EXPECT_FALSE(store->canMove(id(c.moved), id(c.target))) << c.moved << " into " << c.target;
        store->moveLink(id(c.moved), id(c.target), 0);
        EXPECT_EQ(store->links(), tree) << c.moved << " into " << c.target;
        EXPECT_EQ(stored(), before);
        EXPECT_EQ(logs.count(c.message), 1) << c.moved << " into " << c.target;
    }

    // An unknown target group: nothing moves, nothing is lost.
    const std::vector<LinkItem> tree = store->links();
    store->moveLink(id("A"), QUuid::createUuid(), 0);
    EXPECT_EQ(store->links(), tree);
}

TEST_F(LinkStoreMovesTest, TheSubtreeOfTheMovedNodeCountsForDepth)
{
    // H { I { j } } has two levels below it.
    store->addLink(group(QStringLiteral("H"), {group(QStringLiteral("I"), {webLink("j")})}));
    store->addLink(group(QStringLiteral("K"), {webLink("l")}));
    EXPECT_FALSE(store->canMove(id("H"), id("G0"))); // j would land at depth 3
    EXPECT_TRUE(store->canMove(id("K"), id("G0")));  // l lands at depth 2
    EXPECT_FALSE(store->canMove(id("K"), id("G1")));
    EXPECT_TRUE(store->canMove(id("I"), id("G0")));

    store->moveLink(id("H"), id("G0"), 0);
    EXPECT_EQ(logs.count(tooDeep), 1);
    store->moveLink(id("K"), id("G0"), 0);
    EXPECT_EQ(store->getDepth(id("l")), 2);
}

TEST_F(LinkStoreMovesTest, IndentAndOutdentAskTheSamePredicate)
{
    EXPECT_FALSE(store->canIndent(id("A")));  // first of its list
    EXPECT_FALSE(store->canIndent(id("B")));  // previous is a link
    EXPECT_TRUE(store->canIndent(id("E")));   // previous is G0 at depth 0
    EXPECT_FALSE(store->canOutdent(id("A"))); // top level
    EXPECT_FALSE(store->canOutdent(QUuid::createUuid()));

    // m follows G1 (depth 1): it may go to the end of G1.
    EXPECT_TRUE(store->canIndent(id("m")));
    store->indentLink(id("m"));
    EXPECT_EQ(names(*node("G1").children), (QStringList{"G2", "m"}));

    // m now follows G2 at depth 2: the store would refuse, so indent is not offered.
    EXPECT_FALSE(store->canIndent(id("m")));
    const std::vector<LinkItem> tree = store->links();
    store->indentLink(id("m"));
    EXPECT_EQ(store->links(), tree);

    store->outdentLink(id("m"));
    EXPECT_EQ(names(*node("G0").children), (QStringList{"G1", "m"}));
    store->outdentLink(id("G1"));
    EXPECT_EQ(names(store->links()), (QStringList{"A", "B", "C", "G0", "G1", "E"}));
}

TEST_F(LinkStoreMovesTest, IndentAndOutdentAreOfferedExactlyWhereTheyMoveInATreeBeyondTheLimit)
{
    // A tree deeper than moves allow, as an older version or an import could leave it:
    // D0 { D1 { D2 { D3 { D4 { leaf }, l3 }, l2 }, l1 }, l0 }, top
    const QStringList all{"D0", "D1", "D2", "D3", "D4", "leaf", "l3", "l2", "l1", "l0", "top"};
    const auto build = [this] {
        LinkItem d4 = group(QStringLiteral("D4"), {webLink("leaf")});
        LinkItem d3 = group(QStringLiteral("D3"), {d4, webLink("l3")});
        LinkItem d2 = group(QStringLiteral("D2"), {d3, webLink("l2")});
        LinkItem d1 = group(QStringLiteral("D1"), {d2, webLink("l1")});
        LinkItem d0 = group(QStringLiteral("D0"), {d1, webLink("l0")});
        store->setLinks({d0, webLink("top")});
    };
    for (const QString& name : all) {
        for (const bool outdent : {true, false}) {
            build();
            const std::vector<LinkItem> before = store->links();
            const bool offered = outdent ? store->canOutdent(id(name)) : store->canIndent(id(name));
            outdent ? store->outdentLink(id(name)) : store->indentLink(id(name));
            EXPECT_EQ(offered, store->links() != before)
                << (outdent ? "outdent " : "indent ") << name.toStdString();
        }
    }
    // Outdenting the leaf would put it into D3 at depth 4: not offered.
    build();
    EXPECT_FALSE(store->canOutdent(id("leaf")));
    // l1 goes into D0, at depth 1: offered.
    EXPECT_TRUE(store->canOutdent(id("l1")));
}

TEST_F(LinkStoreMovesTest, IndentIntoAGroupWithoutMemberList)
{
    LinkItem bare = LinkItem::makeGroup(QStringLiteral("Bare"));
    bare.children.reset();
    store->insertLink(bare, 0);
    store->indentLink(id("A"));
    ASSERT_TRUE(node("Bare").children);
    EXPECT_EQ(names(*node("Bare").children), QStringList{"A"});
}

TEST_F(LinkStoreMovesTest, MoveLinksByOffsets)
{
    store->setLinks({webLink("A"), webLink("B"), webLink("C"), webLink("D"), webLink("E")});
    store->moveLinks({1, 3}, 0);
    EXPECT_EQ(names(store->links()), (QStringList{"B", "D", "A", "C", "E"}));
    store->moveLinks({0}, 2);
    EXPECT_EQ(names(store->links()), (QStringList{"D", "B", "A", "C", "E"}));
    store->moveLinks({4}, 0);
    EXPECT_EQ(names(store->links()), (QStringList{"E", "D", "B", "A", "C"}));

    QSignalSpy changed(store.get(), &LinkStore::linksChanged);
    store->moveLinks({1}, 2); // lands where it was
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(LinkStoreMovesTest, MaxNestedDepthCountsGroupLevels)
{
    EXPECT_EQ(LinkStore::maxNestedDepth(node("G2")), 0);
    EXPECT_EQ(LinkStore::maxNestedDepth(node("G1")), 1);
    EXPECT_EQ(LinkStore::maxNestedDepth(node("G0")), 2);
    EXPECT_EQ(LinkStore::maxNestedDepth(node("A")), 0);
}

} // namespace
} // namespace marbletray
