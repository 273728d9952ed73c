/*
 * Exercises the edits LinkStore makes to its tree of links and groups: inserting, adding,
 * removing, updating, moving and relocating. Each test starts from the same small saved tree,
 * makes edits through the store, and compares the tree in memory, often along with the copy in the
 * settings, the tombstones or the signals sent. Nodes are found by name in the current tree, while
 * ids and stable identifiers tie a node to its earlier self. Edits that are refused or change
 * nothing must leave the stored bytes as they were.
 */
#include "model/LinkStore.h"
#include "platform/desktop/FileChooser.h"
#include "platform/settings/Defaults.h"
#include "support/LinkTrees.h"
#include "support/TempEnvironment.h"

#include <QDir>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace marbletray {
namespace {

using test::byName;
using test::group;
using test::names;
using test::webLink;

// Stands in for the file dialogs: it returns a prepared answer and remembers what kind of item was
// asked for.
class ScriptedChooser final : public FileChooser
{
public:
    // Empty means the user cancelled, which is also the starting state.
    std::optional<QString> answer;
    // Stays empty until a relocation is asked for, so comparing it with false also proves that the
    // question was put.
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
    // Some tests call this again for each case, so it has to rebuild all it relies on: a new store
    // and a new tree, saved over what the last case left in the settings.
    void SetUp() override
    {
        store = std::make_unique<LinkStore>(Defaults::instance());
        // A, G1 { B, G2 { C } }, D
        G2 = group(QStringLiteral("G2"), {webLink(QStringLiteral("C"))});
        // G1 and G2 stay as they were here while the store's nodes change. Tests take ids and
        // stable identifiers from them, not the current members.
        G1 = group(QStringLiteral("G1"), {webLink(QStringLiteral("B")), G2});
        store->setLinks({webLink(QStringLiteral("A")), G1, webLink(QStringLiteral("D"))});
        // Puts the starting tree into the settings, so that storedBytes() has a baseline.
        store->saveLinks(false);
    }

    // Gives the store's own node, not a copy, and looks it up afresh at each call. The name must
    // exist, as the result is dereferenced unchecked; after a rename only the new name finds the
    // node.
    const LinkItem& node(const QString& name) const { return *byName(store->links(), name); }
    // The tree as stored, or no bytes if there is none. Equal bytes before and after an edit show
    // that the saved tree did not change.
    QByteArray storedBytes() const
    {
        return Defaults::instance().dataValue(store->linksKey()).value_or(QByteArray());
    }

    test::TempEnvironment env;
    test::FakeClock::Guard clock = test::FakeClock::install();
    // Declared after env and clock, so it is destroyed while both are still in place.
    std::unique_ptr<LinkStore> store;
    LinkItem G1;
    LinkItem G2;
};

TEST_F(LinkStoreTreeTest, InsertLinkClampsItsPosition)
{
    struct Case
    {
        // Signed, so that a position before the start can be asked for.
        qint64 index;
        QStringList expected;
    };
    // The top level holds three nodes, so positions are brought into 0 to 3: -5 becomes 0 and 99
    // becomes 3, the same as asking for the end.
    const Case cases[] = {
        {-5, {"X", "A", "G1", "D"}},
        {1, {"A", "X", "G1", "D"}},
        {3, {"A", "G1", "D", "X"}},
        {99, {"A", "G1", "D", "X"}},
    };
    for (const Case& c : cases) {
        // Without a fresh tree the X of one case would still be there in the next.
        SetUp();
        store->insertLink(webLink(QStringLiteral("X")), c.index);
        EXPECT_EQ(names(store->links()), c.expected) << "index " << c.index;
        // The insertion saves by itself; no call to saveLinks() is made here.
        EXPECT_EQ(names(*test::storedTree(Defaults::instance(), *store)), c.expected);
    }
}

TEST_F(LinkStoreTreeTest, AddLinkToGroupCreatesAMissingMemberList)
{
    LinkItem empty = LinkItem::makeGroup(QStringLiteral("E"));
    // Leaves the group with no member list at all, which is not the same as an empty one.
    empty.children.reset();
    store->addLink(empty);
    EXPECT_TRUE(store->addLinkToGroup(webLink(QStringLiteral("X")), empty.id));
    // Stops the test here if the list is still missing, since the next line dereferences it.
    ASSERT_TRUE(node(QStringLiteral("E")).children);
    EXPECT_EQ(names(*node(QStringLiteral("E")).children), QStringList{"X"});

    // Deeper than a move may go: creation is not a move.
    EXPECT_TRUE(store->addLinkToGroup(webLink(QStringLiteral("Y")), G2.id));
    EXPECT_EQ(names(*node(QStringLiteral("G2")).children), (QStringList{"C", "Y"}));
}

TEST_F(LinkStoreTreeTest, AddLinkToGroupNamingNoGroupChangesNothing)
{
    const QByteArray before = storedBytes();
    QSignalSpy changed(store.get(), &LinkStore::linksChanged);
    // A exists but is a plain link, so it cannot take members; the id on the next line belongs to
    // no node.
    EXPECT_FALSE(store->addLinkToGroup(webLink(QStringLiteral("X")), node(QStringLiteral("A")).id));
    EXPECT_FALSE(store->addLinkToGroup(webLink(QStringLiteral("X")), QUuid::createUuid()));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(storedBytes(), before);
    EXPECT_EQ(byName(store->links(), QStringLiteral("X")), nullptr);
}

TEST_F(LinkStoreTreeTest, RemoveLinkTombstonesTheStoredSubtreeWithOneDate)
{
    // The caller's copy is out of date: it knows neither C nor the later member Z.
    LinkItem staleCopy = G1;
    // Drops G2, the last member, so the copy knows only B.
    staleCopy.children->pop_back();
    store->addLinkToGroup(webLink(QStringLiteral("Z")), G2.id);
    // Read now, because the node can no longer be looked up once G1 is removed.
    const QString zStableId = node(QStringLiteral("Z")).stableId;

    // Sets the deletion date apart from the time the nodes were made.
    clock->advanceMs(1000);
    store->removeLink(staleCopy);

    EXPECT_EQ(names(store->links()), (QStringList{"A", "D"}));
    EXPECT_EQ(names(*test::storedTree(Defaults::instance(), *store)), (QStringList{"A", "D"}));
    const auto& tombstones = store->deletedTombstones();
    const QDateTime date = clock->now();
    // G1, B, G2, C and Z: the store walks its own subtree, not the caller's copy. Going by the
    // copy would leave G2, C and Z without a tombstone.
    for (const QString& stableId :
         {G1.stableId, G1.children->at(0).stableId, G2.stableId, G2.children->at(0).stableId, zStableId}) {
        ASSERT_TRUE(tombstones.contains(stableId));
        EXPECT_EQ(tombstones.at(stableId), date);
    }
    // Five and no more, so A and D were not marked.
    EXPECT_EQ(tombstones.size(), 5u);
}

TEST_F(LinkStoreTreeTest, RemoveLinkOfAnUnknownIdChangesNothing)
{
    const QByteArray before = storedBytes();
    // The link was never added, so its id matches nothing and no tombstone may be written for it
    // either.
    store->removeLink(webLink(QStringLiteral("Stranger")));
    EXPECT_TRUE(store->deletedTombstones().empty());
    EXPECT_EQ(storedBytes(), before);
    EXPECT_EQ(names(store->links()), (QStringList{"A", "G1", "D"}));
}

// The argument can be a node inside the list being changed. Once A is erased, the first place
// holds G1, so code that went on reading the id through the reference could take out a second node
// or record the wrong one.
TEST_F(LinkStoreTreeTest, RemoveLinkGivenAReferenceIntoTheTreeRemovesOnlyThatNode)
{
    struct Case
    {
        const char* name;
        // A function, because each case has a new store and the reference must point into that
        // store's tree.
        std::function<const LinkItem&(const std::vector<LinkItem>&)> reference;
        QStringList top;
        QStringList g1;
    };
    // The return type is spelled out because a lambda would otherwise return a copy, and the case
    // would no longer test a reference into the tree.
    const Case cases[] = {
        {"A",
         [](const std::vector<LinkItem>& links) -> const LinkItem& { return links[0]; },
         {"G1", "D"},
         {"B", "G2"}},
        {"B",
         [](const std::vector<LinkItem>& links) -> const LinkItem& { return links[1].children->at(0); },
         {"A", "G1", "D"},
         {"G2"}},
    };
    for (const Case& c : cases) {
        SetUp();
        // Taken before the removal, after which neither the name nor the reference leads to this
        // node.
        const QString stableId = node(QString::fromLatin1(c.name)).stableId;
        // The links editor hands over the store's own node, not a copy.
        store->removeLink(c.reference(store->links()));
        EXPECT_EQ(names(store->links()), c.top) << c.name;
        EXPECT_EQ(names(*node(QStringLiteral("G1")).children), c.g1) << c.name;
        EXPECT_EQ(names(*test::storedTree(Defaults::instance(), *store)), c.top) << c.name;
        // Both nodes are plain links with no members, so one removal leaves one tombstone.
        ASSERT_EQ(store->deletedTombstones().size(), 1u) << c.name;
        EXPECT_TRUE(store->deletedTombstones().contains(stableId)) << c.name;
        // The next case starts from a clean set.
        Defaults::instance().setValue(store->deletedTombstonesKey(), QVariantMap());
    }
}

TEST_F(LinkStoreTreeTest, UpdateLinkIgnoresAndKeepsTheInMemoryFavicon)
{
    std::vector<LinkItem> tree = store->links();
    // The icon is put into the store's tree itself, so that later copies can lack it.
    tree[0].faviconData = QByteArray("icon bytes");
    store->setLinks(tree);
    store->saveLinks(false);
    const QByteArray before = storedBytes();
    const auto stamp = node(QStringLiteral("A")).modifiedAt;
    // A minute later, so a needless new stamp would show.
    clock->advanceMs(60'000);

    // A copy made before the icon arrived differs from the store's node only by it.
    LinkItem copy = node(QStringLiteral("A"));
    copy.faviconData.reset();
    QSignalSpy changed(store.get(), &LinkStore::linksChanged);
    store->updateLink(copy);
    // A difference in the icon alone is no edit: no signal, no new date, no write, and the store's
    // icon is not erased by the copy that lacks it.
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(node(QStringLiteral("A")).modifiedAt, stamp);
    EXPECT_EQ(storedBytes(), before);
    EXPECT_EQ(node(QStringLiteral("A")).faviconData, QByteArray("icon bytes"));

    // A real edit from such a copy keeps the icon too.
    copy.name = QStringLiteral("A2");
    store->updateLink(copy);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(node(QStringLiteral("A2")).modifiedAt, clock->now());
    // The name comes from the copy, but the icon is still taken from the store's node.
    EXPECT_EQ(node(QStringLiteral("A2")).faviconData, QByteArray("icon bytes"));
}

TEST_F(LinkStoreTreeTest, UpdateLinkStampsOnlyARealChange)
{
    LinkItem b = node(QStringLiteral("B"));
    const auto originalDate = b.modifiedAt;
    const QByteArray before = storedBytes();
    // Moves the clock on, so an unwanted stamp could not pass for the original date.
    clock->advanceMs(60'000);

    store->updateLink(b); // unchanged copy: no edit
    EXPECT_EQ(node(QStringLiteral("B")).modifiedAt, originalDate);
    EXPECT_EQ(storedBytes(), before);

    b.name = QStringLiteral("B2");
    store->updateLink(b);
    EXPECT_EQ(node(QStringLiteral("B2")).modifiedAt, clock->now());
    // The new date is saved with the node, not only held in memory.
    EXPECT_EQ(byName(*test::storedTree(Defaults::instance(), *store), QStringLiteral("B2"))->modifiedAt,
              clock->now());

    LinkItem c = node(QStringLiteral("C"));
    c.name = QStringLiteral("C2");
    const QDateTime callerDate = QDateTime(QDate(2020, 1, 2), QTime(3, 4), Qt::UTC);
    c.modifiedAt = callerDate;
    // With false the store does not stamp the node, so the caller's date stands, even one years in
    // the past.
    store->updateLink(c, false);
    EXPECT_EQ(node(QStringLiteral("C2")).modifiedAt, callerDate);
}

TEST_F(LinkStoreTreeTest, UpdateLinkKeepsTheStoredMembersUnlessAskedToReplaceThem)
{
    // Copied before New is added, so its member list is out of date.
    LinkItem staleGroup = node(QStringLiteral("G1"));
    store->addLinkToGroup(webLink(QStringLiteral("New")), G1.id);

    staleGroup.name = QStringLiteral("Renamed");
    // By default only the group's own fields are taken. Were the list taken too, this rename would
    // silently drop New.
    store->updateLink(staleGroup);
    EXPECT_EQ(names(*node(QStringLiteral("Renamed")).children), (QStringList{"B", "G2", "New"}));

    // Sorting is an operation about members: the caller's list is taken.
    LinkItem sorted = node(QStringLiteral("Renamed"));
    std::reverse(sorted.children->begin(), sorted.children->end());
    // Replace makes the caller's list the new one, so such a copy has to be up to date.
    store->updateLink(sorted, true, LinkStore::Children::Replace);
    EXPECT_EQ(names(*node(QStringLiteral("Renamed")).children), (QStringList{"New", "G2", "B"}));
}

TEST_F(LinkStoreTreeTest, ATreeAtTheDepthLimitSavesAndLoadsBackAndNothingGoesDeeper)
{
    // The greatest depth a node may have, counted from 0 at the top level.
    constexpr qint64 limit = LinkItem::maxTreeDepth;
    // A chain of groups made through the store, down to nodes at the deepest depth.
    store->setLinks({});
    LinkItem top = group(QStringLiteral("level 0"));
    store->addLink(top);
    QUuid parent = top.id;
    // Leaves parent at the group of depth limit - 1. If the limit were 3, the chain would be
    // levels 0, 1 and 2, and members of level 2 would sit at depth 3.
    for (qint64 depth = 1; depth < limit; ++depth) {
        LinkItem next = group(QStringLiteral("level %1").arg(depth));
        store->addLinkToGroup(next, parent);
        parent = next.id;
    }
    const LinkItem deepestGroup = group(QStringLiteral("deepest group"));
    // A group and a link both go to the deepest depth; the empty group is used below to try one
    // level more.
    store->addLinkToGroup(deepestGroup, parent);
    store->addLinkToGroup(webLink(QStringLiteral("leaf")), parent);
    ASSERT_EQ(store->getDepth(node(QStringLiteral("leaf")).id), limit);
    ASSERT_EQ(store->getDepth(deepestGroup.id), limit);

    // Saved, and read back as it is.
    {
        LinkStore reloaded(Defaults::instance());
        // The reader has to accept the depth the edits allow, or a tree could be saved that does
        // not load again.
        EXPECT_FALSE(reloaded.lastLoadFailed());
        EXPECT_EQ(reloaded.links(), store->links());
    }

    // No edit that creates nodes goes one level deeper.
    const auto chainOf = [](qint64 height) {
        // A height of h gives h groups around one link, so at the top level that link sits at
        // depth h, and a height of 0 is the bare link.
        LinkItem node = webLink(QStringLiteral("x"));
        for (qint64 level = 0; level < height; ++level) {
            node = group(QStringLiteral("g"), {node});
        }
        return node;
    };
    const QUuid lastGroup = parent;
    struct Case
    {
        const char* what;
        std::function<void(LinkStore&)> edit;
    };
    // Each edit would put a node at limit + 1. The deepest group is already at the limit, a group
    // with a member goes one level below lastGroup and takes its member one further, and a chain
    // of height limit + 1 is too deep even at the top.
    const Case cases[] = {
        {"addLinkToGroup into the deepest group",
         [&](LinkStore& s) { s.addLinkToGroup(webLink(QStringLiteral("x")), deepestGroup.id); }},
        {"addLinkToGroup of a group with a member",
         [&](LinkStore& s) { s.addLinkToGroup(chainOf(1), lastGroup); }},
        {"insertLinkAtDestination",
         [&](LinkStore& s) { s.insertLinkAtDestination(webLink("x"), deepestGroup.id, 0); }},
        {"addLink", [&](LinkStore& s) { s.addLink(chainOf(limit + 1)); }},
        {"insertLink", [&](LinkStore& s) { s.insertLink(chainOf(limit + 1), 0); }},
        {"updateLink replacing members",
         [&](LinkStore& s) {
             // Starts from the store's own node, so the new member list is the only difference.
             LinkItem filled = *byName(s.links(), QStringLiteral("deepest group"));
             filled.children = std::vector<LinkItem>{webLink(QStringLiteral("x"))};
             s.updateLink(filled, true, LinkStore::Children::Replace);
         }},
    };
    const std::vector<LinkItem> tree = store->links();
    const QByteArray before = storedBytes();
    for (const Case& c : cases) {
        c.edit(*store);
        // The whole edit is refused: no part of a chain that is too deep is kept, in memory or in
        // the settings.
        EXPECT_EQ(store->links(), tree) << c.what;
        EXPECT_EQ(storedBytes(), before) << c.what;
    }
    // At the limit itself, the same edits are allowed.
    store->addLinkToGroup(webLink(QStringLiteral("y")), lastGroup);
    // The innermost link lands exactly at the limit.
    store->addLink(chainOf(limit));
    EXPECT_EQ(test::storedTree(Defaults::instance(), *store), store->links());
}

TEST_F(LinkStoreTreeTest, FindLinkLocationReportsParentPositionAndDepth)
{
    const LinkLocation top = store->findLinkLocation(node(QStringLiteral("D")).id);
    EXPECT_EQ(top.link->name, QStringLiteral("D"));
    // A top-level node has no parent, and its index counts within the top-level list.
    EXPECT_FALSE(top.parent);
    EXPECT_EQ(top.index, 2);
    EXPECT_EQ(top.depth, 0);

    const LinkLocation nested = store->findLinkLocation(node(QStringLiteral("C")).id);
    EXPECT_EQ(nested.parent->name, QStringLiteral("G2"));
    EXPECT_EQ(nested.index, 0);
    // G1 is at depth 0, G2 at 1 and C at 2.
    EXPECT_EQ(nested.depth, 2);
    EXPECT_EQ(store->getDepth(node(QStringLiteral("G2")).id), 1);

    // An unknown id gives empty pointers and -1 for both numbers, so callers must check before
    // using them as a row.
    const LinkLocation missing = store->findLinkLocation(QUuid::createUuid());
    EXPECT_FALSE(missing.link);
    EXPECT_FALSE(missing.parent);
    EXPECT_EQ(missing.index, -1);
    EXPECT_EQ(missing.depth, -1);
}

TEST_F(LinkStoreTreeTest, AllGroupsListsGroupsInPreOrderWithDepth)
{
    // Adds a third level, so that order and depth can be told apart from a flat list.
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
    // Given a list, the search runs over that one and not over the store's tree.
    EXPECT_TRUE(store->allGroups(&flat).empty());
}

TEST_F(LinkStoreTreeTest, RelocateLinkTakesTheChosenItem)
{
    ScriptedChooser chooser;
    store->setFileChooser(&chooser);
    LinkItem broken =
        LinkItem::make(QStringLiteral("Old"), env.filesDir() + QStringLiteral("/gone.txt"), LinkType::File);
    // Nothing was written at this path, so the link points to a missing file.
    store->addLink(broken);

    EXPECT_FALSE(store->relocateLink(broken)); // cancelled
    // A link to a file asks for a file and not a folder, even though the choice was then
    // cancelled.
    EXPECT_EQ(chooser.askedForFolders, false);
    EXPECT_EQ(node(QStringLiteral("Old")).path, broken.path);

    const QString moved = env.writeFile(QStringLiteral("sub/Found it.txt"), "x");
    chooser.answer = moved;
    // Makes the date of the relocation differ from the date the link was added.
    clock->advanceMs(5000);
    const std::optional<LinkItem> relocated = store->relocateLink(broken);
    ASSERT_TRUE(relocated);
    // The link takes its name from the chosen file, so it is no longer found as Old.
    const LinkItem& stored = node(QStringLiteral("Found it.txt"));
    EXPECT_EQ(stored.path, moved);
    EXPECT_EQ(stored.type, LinkType::File);
    EXPECT_TRUE(stored.bookmarkData);
    // Relocation changes where the link points, not which link it is: both identifiers stay.
    EXPECT_EQ(stored.id, broken.id);
    EXPECT_EQ(stored.stableId, broken.stableId);
    EXPECT_EQ(stored.modifiedAt, clock->now());

    LinkItem folder =
        LinkItem::make(QStringLiteral("Dir"), env.filesDir() + QStringLiteral("/nothing"), LinkType::Folder);
    store->addLink(folder);
    // Cancels again, as only the kind of item asked for matters here.
    chooser.answer.reset();
    store->relocateLink(folder);
    EXPECT_EQ(chooser.askedForFolders, true);
}

// What each edit announces, in the store's own terms: which node, which list, which row.
TEST_F(LinkStoreTreeTest, EachEditAnnouncesWhatItChanged)
{
    // Holds plain values, because the change refers to nodes in the store's tree and later edits
    // alter that tree.
    struct Seen
    {
        LinkTreeChange::Kind kind;
        QUuid id;
        std::optional<QUuid> parent;
        qint64 row;
        std::optional<QUuid> toParent;
        qint64 toRow;
        QString name; // of the store's node as the signal ran
    };
    std::vector<Seen> seen;
    int coarse = 0;
    // Both connections end with this object. Declared after seen and coarse, it is destroyed
    // before them, so no handler can write to a variable that is gone, although the store lives
    // on.
    QObject context;
    QObject::connect(store.get(), &LinkStore::linkTreeChanged, &context, [&](const LinkTreeChange& change) {
        seen.push_back({change.kind, change.id, change.parent, change.row, change.toParent, change.toRow,
                        change.link ? change.link->name : QString()});
        // Where the parent node is given, it must be the one the parent id names.
        if (change.parentLink) {
            EXPECT_EQ(change.parentLink->id, *change.parent);
        }
    });
    // The general signal is counted apart, to show that it comes once with each detailed one.
    QObject::connect(store.get(), &LinkStore::linksChanged, &context, [&] { ++coarse; });
    // Kept as ids, since the nodes are renamed and moved below.
    const QUuid a = node(QStringLiteral("A")).id;
    const QUuid c = node(QStringLiteral("C")).id;
    const QUuid d = node(QStringLiteral("D")).id;
    using Kind = LinkTreeChange::Kind;

    LinkItem renamed = node(QStringLiteral("C"));
    renamed.name = QStringLiteral("C2");
    store->updateLink(renamed);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].kind, Kind::Changed);
    EXPECT_EQ(seen[0].id, c);
    EXPECT_EQ(seen[0].parent, G2.id);
    EXPECT_EQ(seen[0].row, 0);
    // The signal runs after the edit, so the handler already sees the new name.
    EXPECT_EQ(seen[0].name, QStringLiteral("C2"));

    store->moveLink(d, G1.id, 1); // A, G1 { B, D, G2 { C2 } }
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].kind, Kind::Moved);
    // No parent means the top-level list, both here and for the target of a move.
    EXPECT_EQ(seen[1].parent, std::nullopt);
    EXPECT_EQ(seen[1].row, 2);
    EXPECT_EQ(seen[1].toParent, G1.id);
    EXPECT_EQ(seen[1].toRow, 1);

    store->moveLink(a, std::nullopt, 2); // G1 { B, D, G2 { C2 } }, A
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[2].kind, Kind::Moved);
    EXPECT_EQ(seen[2].row, 0);
    // The position asked for counts the list before the move: 2 is the end of A, G1. With A taken
    // out it ends at row 1, and that final row is what is announced.
    EXPECT_EQ(seen[2].toRow, 1);

    const LinkItem added = webLink(QStringLiteral("E"));
    store->addLinkToGroup(added, G2.id);
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[3].kind, Kind::Inserted);
    EXPECT_EQ(seen[3].id, added.id);
    EXPECT_EQ(seen[3].parent, G2.id);
    // C2 holds row 0, so a node added at the end gets row 1.
    EXPECT_EQ(seen[3].row, 1);

    store->removeLink(node(QStringLiteral("G1")));
    // One announcement for the whole subtree; the members of G1 get none of their own.
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen[4].kind, Kind::Removed);
    EXPECT_EQ(seen[4].id, G1.id);
    EXPECT_EQ(seen[4].parent, std::nullopt);
    // G1 is first by now, because A was moved behind it.
    EXPECT_EQ(seen[4].row, 0);

    store->setLinks({webLink(QStringLiteral("Z"))});
    ASSERT_EQ(seen.size(), 6u);
    EXPECT_EQ(seen[5].kind, Kind::Replaced);
    // Replacing the whole tree concerns no single node, so no id is given.
    EXPECT_TRUE(seen[5].id.isNull());
    EXPECT_EQ(coarse, 6);

    // No edit, no announcement.
    store->moveLink(node(QStringLiteral("Z")).id, std::nullopt, 0);
    // An update with nothing different, like the move to its present place above it, must stay
    // silent.
    store->updateLink(node(QStringLiteral("Z")));
    EXPECT_EQ(seen.size(), 6u);
}

// What the settings writer holds is the tree as it was saved: later edits, at any depth,
// never reach into it.
TEST_F(LinkStoreTreeTest, ATakenTreeStaysAsItWasThroughLaterEdits)
{
    // The list as a holder such as the settings writer would have it, taken before any edit.
    const LinkList taken = store->sharedLinks();
    // A second record of the starting tree, to compare the taken list with.
    const std::vector<LinkItem> deepCopy = store->links();

    LinkItem renamed = node(QStringLiteral("C"));
    renamed.name = QStringLiteral("C2");
    store->updateLink(renamed);
    // These edits reach different levels: C lies at depth 2, D leaves the top level for G2, B
    // leaves G1 and E joins it.
    store->moveLink(node(QStringLiteral("D")).id, G2.id, 0);
    store->removeLink(node(QStringLiteral("B")));
    store->addLinkToGroup(webLink(QStringLiteral("E")), G1.id);

    EXPECT_EQ(taken.items(), deepCopy);
    EXPECT_EQ(names(taken.items()), QStringList({"A", "G1", "D"}));
    EXPECT_EQ(names(*taken.at(1).children), QStringList({"B", "G2"}));
    // Down through G1 and G2 to C, which keeps its old name here though the store's node is now
    // C2.
    EXPECT_EQ(taken.at(1).children->at(1).children->at(0).name, QStringLiteral("C"));
    // The store itself did change, so the taken list is not the same merely because the edits had
    // no effect.
    EXPECT_EQ(names(store->links()), QStringList({"A", "G1"}));
    EXPECT_EQ(names(*node(QStringLiteral("G1")).children), QStringList({"G2", "E"}));
}

} // namespace
} // namespace marbletray
