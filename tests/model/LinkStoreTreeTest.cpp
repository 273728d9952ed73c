#include "model/FileChooser.h"
#include "model/LinkStore.h"
#include "platform/Defaults.h"
#include "support/LinkTrees.h"
#include "support/TempEnvironment.h"

#include <QDir>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace marbletray {
namespace {

using test::byName;
using test::group;
using test::names;
using test::webLink;

class ScriptedChooser final : public FileChooser
{
public:
    std::optional<QString> answer;
    std::optional<bool> askedForFolders;

    std::optional<QString> chooseRelocation(bool folders, const QString&, const QString&) override
    {
        askedForFolders = folders;
        return answer;
    }
    std::optional<QString> chooseRootFolder(const QString&, const QString&, const QString&) override
    {
        return answer;
    }
};

class LinkStoreTreeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        store = std::make_unique<LinkStore>(Defaults::instance());
        // A, G1 { B, G2 { C } }, D
        G2 = group(QStringLiteral("G2"), {webLink(QStringLiteral("C"))});
        G1 = group(QStringLiteral("G1"), {webLink(QStringLiteral("B")), G2});
        store->setLinks({webLink(QStringLiteral("A")), G1, webLink(QStringLiteral("D"))});
        store->saveLinks(false);
    }

    const LinkItem& node(const QString& name) const { return *byName(store->links(), name); }
    QByteArray storedBytes() const
    {
        return Defaults::instance().dataValue(store->linksKey()).value_or(QByteArray());
    }

    test::TempEnvironment env;
    test::FakeClock::Guard clock = test::FakeClock::install();
    std::unique_ptr<LinkStore> store;
    LinkItem G1;
    LinkItem G2;
};

TEST_F(LinkStoreTreeTest, InsertLinkClampsItsPosition)
{
    struct Case
    {
        qint64 index;
        QStringList expected;
    };
    const Case cases[] = {
        {-5, {"X", "A", "G1", "D"}},
        {1, {"A", "X", "G1", "D"}},
        {3, {"A", "G1", "D", "X"}},
        {99, {"A", "G1", "D", "X"}},
    };
    for (const Case& c : cases) {
        SetUp();
        store->insertLink(webLink(QStringLiteral("X")), c.index);
        EXPECT_EQ(names(store->links()), c.expected) << "index " << c.index;
        EXPECT_EQ(names(*test::storedTree(Defaults::instance(), *store)), c.expected);
    }
}

TEST_F(LinkStoreTreeTest, AddLinkToGroupCreatesAMissingMemberList)
{
    LinkItem empty = LinkItem::makeGroup(QStringLiteral("E"));
    empty.children.reset();
    store->addLink(empty);
    store->addLinkToGroup(webLink(QStringLiteral("X")), empty.id);
    ASSERT_TRUE(node(QStringLiteral("E")).children);
    EXPECT_EQ(names(*node(QStringLiteral("E")).children), QStringList{"X"});

    // At any depth, no depth limit: creation is not a move.
    store->addLinkToGroup(webLink(QStringLiteral("Y")), G2.id);
    EXPECT_EQ(names(*node(QStringLiteral("G2")).children), (QStringList{"C", "Y"}));
}

TEST_F(LinkStoreTreeTest, AddLinkToGroupNamingNoGroupChangesNothing)
{
    const QByteArray before = storedBytes();
    QSignalSpy changed(store.get(), &LinkStore::linksChanged);
    store->addLinkToGroup(webLink(QStringLiteral("X")), node(QStringLiteral("A")).id);
    store->addLinkToGroup(webLink(QStringLiteral("X")), QUuid::createUuid());
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(storedBytes(), before);
    EXPECT_EQ(byName(store->links(), QStringLiteral("X")), nullptr);
}

TEST_F(LinkStoreTreeTest, RemoveLinkTombstonesTheStoredSubtreeWithOneDate)
{
    // The caller's copy is out of date: it knows neither C nor the later member Z.
    LinkItem staleCopy = G1;
    staleCopy.children->pop_back();
    store->addLinkToGroup(webLink(QStringLiteral("Z")), G2.id);
    const QString zStableId = node(QStringLiteral("Z")).stableId;

    clock->advanceMs(1000);
    store->removeLink(staleCopy);

    EXPECT_EQ(names(store->links()), (QStringList{"A", "D"}));
    EXPECT_EQ(names(*test::storedTree(Defaults::instance(), *store)), (QStringList{"A", "D"}));
    const auto& tombstones = store->deletedTombstones();
    const QDateTime date = clock->now();
    for (const QString& stableId :
         {G1.stableId, G1.children->at(0).stableId, G2.stableId, G2.children->at(0).stableId, zStableId}) {
        ASSERT_TRUE(tombstones.contains(stableId));
        EXPECT_EQ(tombstones.at(stableId), date);
    }
    EXPECT_EQ(tombstones.size(), 5u);
}

TEST_F(LinkStoreTreeTest, RemoveLinkOfAnUnknownIdChangesNothing)
{
    const QByteArray before = storedBytes();
    store->removeLink(webLink(QStringLiteral("Stranger")));
    EXPECT_TRUE(store->deletedTombstones().empty());
    EXPECT_EQ(storedBytes(), before);
    EXPECT_EQ(names(store->links()), (QStringList{"A", "G1", "D"}));
}

TEST_F(LinkStoreTreeTest, UpdateLinkStampsOnlyARealChange)
{
    LinkItem b = node(QStringLiteral("B"));
    const auto originalDate = b.modifiedAt;
    const QByteArray before = storedBytes();
    clock->advanceMs(60'000);

    store->updateLink(b); // unchanged copy: no edit
    EXPECT_EQ(node(QStringLiteral("B")).modifiedAt, originalDate);
    EXPECT_EQ(storedBytes(), before);

    b.name = QStringLiteral("B2");
    store->updateLink(b);
    EXPECT_EQ(node(QStringLiteral("B2")).modifiedAt, clock->now());
    EXPECT_EQ(byName(*test::storedTree(Defaults::instance(), *store), QStringLiteral("B2"))->modifiedAt,
              clock->now());

    LinkItem c = node(QStringLiteral("C"));
    c.name = QStringLiteral("C2");
    const QDateTime callerDate = QDateTime(QDate(2020, 1, 2), QTime(3, 4), Qt::UTC);
    c.modifiedAt = callerDate;
    store->updateLink(c, false);
    EXPECT_EQ(node(QStringLiteral("C2")).modifiedAt, callerDate);
}

TEST_F(LinkStoreTreeTest, UpdateLinkKeepsTheStoredMembersUnlessAskedToReplaceThem)
{
    LinkItem staleGroup = node(QStringLiteral("G1"));
    store->addLinkToGroup(webLink(QStringLiteral("New")), G1.id);

    staleGroup.name = QStringLiteral("Renamed");
    store->updateLink(staleGroup);
    EXPECT_EQ(names(*node(QStringLiteral("Renamed")).children), (QStringList{"B", "G2", "New"}));

    // Sorting is an operation about members: the caller's list is taken.
    LinkItem sorted = node(QStringLiteral("Renamed"));
    std::reverse(sorted.children->begin(), sorted.children->end());
    store->updateLink(sorted, true, LinkStore::Children::Replace);
    EXPECT_EQ(names(*node(QStringLiteral("Renamed")).children), (QStringList{"New", "G2", "B"}));
}

TEST_F(LinkStoreTreeTest, FindLinkLocationReportsParentPositionAndDepth)
{
    const LinkLocation top = store->findLinkLocation(node(QStringLiteral("D")).id);
    EXPECT_EQ(top.link->name, QStringLiteral("D"));
    EXPECT_FALSE(top.parent);
    EXPECT_EQ(top.index, 2);
    EXPECT_EQ(top.depth, 0);

    const LinkLocation nested = store->findLinkLocation(node(QStringLiteral("C")).id);
    EXPECT_EQ(nested.parent->name, QStringLiteral("G2"));
    EXPECT_EQ(nested.index, 0);
    EXPECT_EQ(nested.depth, 2);
    EXPECT_EQ(store->getDepth(node(QStringLiteral("G2")).id), 1);

    const LinkLocation missing = store->findLinkLocation(QUuid::createUuid());
    EXPECT_FALSE(missing.link);
    EXPECT_FALSE(missing.parent);
    EXPECT_EQ(missing.index, -1);
    EXPECT_EQ(missing.depth, -1);
}

TEST_F(LinkStoreTreeTest, AllGroupsListsGroupsInPreOrderWithDepth)
{
    store->addLinkToGroup(group(QStringLiteral("G3")), G2.id);
    const std::vector<GroupEntry> groups = store->allGroups();
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].group.name, QStringLiteral("G1"));
    EXPECT_EQ(groups[0].depth, 0);
    EXPECT_EQ(groups[1].group.name, QStringLiteral("G2"));
    EXPECT_EQ(groups[1].depth, 1);
    EXPECT_EQ(groups[2].group.name, QStringLiteral("G3"));
    EXPECT_EQ(groups[2].depth, 2);

    const std::vector<LinkItem> flat{webLink(QStringLiteral("x"))};
    EXPECT_TRUE(store->allGroups(&flat).empty());
}

TEST_F(LinkStoreTreeTest, RelocateLinkTakesTheChosenItem)
{
    ScriptedChooser chooser;
    store->setFileChooser(&chooser);
    LinkItem broken =
        LinkItem::make(QStringLiteral("Old"), env.filesDir() + QStringLiteral("/gone.txt"), LinkType::File);
    store->addLink(broken);

    EXPECT_FALSE(store->relocateLink(broken)); // cancelled
    EXPECT_EQ(chooser.askedForFolders, false);
    EXPECT_EQ(node(QStringLiteral("Old")).path, broken.path);

    const QString moved = env.writeFile(QStringLiteral("sub/Found it.txt"), "x");
    chooser.answer = moved;
    clock->advanceMs(5000);
    const std::optional<LinkItem> relocated = store->relocateLink(broken);
    ASSERT_TRUE(relocated);
    const LinkItem& stored = node(QStringLiteral("Found it.txt"));
    EXPECT_EQ(stored.path, moved);
    EXPECT_EQ(stored.type, LinkType::File);
    EXPECT_TRUE(stored.bookmarkData);
    EXPECT_EQ(stored.id, broken.id);
    EXPECT_EQ(stored.stableId, broken.stableId);
    EXPECT_EQ(stored.modifiedAt, clock->now());

    LinkItem folder =
        LinkItem::make(QStringLiteral("Dir"), env.filesDir() + QStringLiteral("/nothing"), LinkType::Folder);
    store->addLink(folder);
    chooser.answer.reset();
    store->relocateLink(folder);
    EXPECT_EQ(chooser.askedForFolders, true);
}

} // namespace
} // namespace marbletray
