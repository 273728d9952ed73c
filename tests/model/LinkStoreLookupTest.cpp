#include "model/LinkStore.h"
#include "platform/settings/Defaults.h"
#include "support/LinkTrees.h"
#include "support/LogCapture.h"
#include "support/TempEnvironment.h"
#include "sync/ExportData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace marbletray {

/// The store's look-ups by id and a way into its tree that bypasses its edits.
class LinkStoreTestAccess
{
public:
    static std::vector<size_t> pathTo(const LinkStore& store, const QUuid& id) { return store.pathTo(id); }

    struct Place
    {
        const std::vector<LinkItem>* list = nullptr;
        qint64 index = -1;
        const LinkItem* parent = nullptr;
        qint64 depth = -1;
    };
    static Place constSlot(const LinkStore& store, const QUuid& id)
    {
        const LinkStore::ConstSlot slot = store.findSlot(id);
        return {slot.list, slot.index, slot.parent, slot.depth};
    }
    static Place slot(LinkStore& store, const QUuid& id)
    {
        const LinkStore::Slot slot = store.findSlot(id);
        return {slot.list, slot.index, slot.parent, slot.depth};
    }
    static bool isDescendant(const LinkStore& store, const QUuid& parentId, const QUuid& childId)
    {
        return store.isDescendant(parentId, childId);
    }

    /// The tree to change as an edit does before it announces what it did.
    static std::vector<LinkItem>& tree(LinkStore& store) { return store.m_links.edit(); }
    /// The first half of putting a node into the tree, as a move or an insert does it.
    static void put(LinkStore& store, const LinkItem& link, const std::optional<QUuid>& toGroupId, qint64 at)
    {
        s_pending = LinkStore::changeAt(LinkTreeChange::Kind::Inserted, store.putLink(link, toGroupId, at));
    }
    /// The second half: the change announced.
    static void announcePut(LinkStore& store) { store.announce(s_pending); }
    static void announce(LinkStore& store, const LinkTreeChange& change) { store.announce(change); }

private:
    static inline LinkTreeChange s_pending;
};

namespace {

using Access = LinkStoreTestAccess;
using test::group;
using test::webLink;

/// What the index says when it is made anew at a look-up (the debug log): a tree that holds
/// an id twice makes it so; an edit of a tree without one never does.
const QString indexMadeAnew = QStringLiteral("Link index made anew");

// The plain walk the store's look-ups answer as: the top level first, then each group's own
// members before the groups nested in them, one top-level group after the other.
bool walkMembers(const std::vector<LinkItem>& items, const QUuid& id, std::vector<size_t>& path)
{
    for (size_t i = 0; i < items.size(); ++i) {
        if (!items[i].isGroup() || !items[i].children) {
            continue;
        }
        const std::vector<LinkItem>& members = *items[i].children;
        path.push_back(i);
        for (size_t k = 0; k < members.size(); ++k) {
            if (members[k].id == id) {
                path.push_back(k);
                return true;
            }
        }
        if (walkMembers(members, id, path)) {
            return true;
        }
        path.pop_back();
    }
    return false;
}

std::vector<size_t> walkPath(const std::vector<LinkItem>& top, const QUuid& id)
{
    for (size_t i = 0; i < top.size(); ++i) {
        if (top[i].id == id) {
            return {i};
        }
    }
    std::vector<size_t> path;
    return walkMembers(top, id, path) ? path : std::vector<size_t>{};
}

/// The ids of `items` and their members; with `groups`, only the members of groups (those a
/// look-up finds), and the groups among them there.
void collectIds(const std::vector<LinkItem>& items, std::vector<QUuid>& ids, std::vector<QUuid>* groups)
{
    for (const LinkItem& item : items) {
        ids.push_back(item.id);
        if (groups && item.isGroup()) {
            groups->push_back(item.id);
        }
        if (item.children && (!groups || item.isGroup())) {
            collectIds(*item.children, ids, groups);
        }
    }
}

std::string describe(const std::vector<size_t>& path)
{
    std::string out = "[";
    for (size_t row : path) {
        out += std::to_string(row) + ' ';
    }
    return out + ']';
}

/// Every look-up by id of the store answers for `id` what the plain walk finds.
void expectLookupsAsTheWalk(LinkStore& store, const QUuid& id, const std::string& when)
{
    SCOPED_TRACE(when + " id " + id.toString().toStdString());
    const std::vector<LinkItem>& top = store.links();
    const std::vector<size_t> expected = walkPath(top, id);
    ASSERT_EQ(describe(Access::pathTo(store, id)), describe(expected));

    const LinkItem* node = nullptr;
    const LinkItem* parent = nullptr;
    const std::vector<LinkItem>* list = &top;
    for (size_t level = 0; level < expected.size(); ++level) {
        node = &(*list)[expected[level]];
        if (level + 1 < expected.size()) {
            parent = node;
            list = &node->children->items();
        }
    }
    EXPECT_EQ(store.link(id), node);

    const Access::Place place = Access::constSlot(store, id);
    if (!node) {
        EXPECT_EQ(place.list, nullptr);
        EXPECT_EQ(store.getDepth(id), -1);
        EXPECT_FALSE(store.findLinkLocation(id).link.has_value());
        return;
    }
    EXPECT_EQ(place.list, list);
    EXPECT_EQ(place.index, static_cast<qint64>(expected.back()));
    EXPECT_EQ(place.parent, parent);
    EXPECT_EQ(place.depth, static_cast<qint64>(expected.size()) - 1);
    EXPECT_EQ(store.getDepth(id), static_cast<qint64>(expected.size()) - 1);
    const LinkLocation location = store.findLinkLocation(id);
    ASSERT_TRUE(location.link.has_value());
    EXPECT_EQ(location.link->id, id);
    EXPECT_EQ(location.index, static_cast<qint64>(expected.back()));
    EXPECT_EQ(location.parent ? std::optional<QUuid>(location.parent->id) : std::nullopt,
              parent ? std::optional<QUuid>(parent->id) : std::nullopt);
}

class LinkStoreLookupTest : public ::testing::Test
{
protected:
    void SetUp() override { store = std::make_unique<LinkStore>(Defaults::instance()); }

    /// Every id in the tree, the ids that left it and ids it never held.
    void expectEveryLookupAsTheWalk(const std::string& when)
    {
        std::vector<QUuid> ids;
        collectIds(store->links(), ids, nullptr);
        ids.insert(ids.end(), gone.begin(), gone.end());
        ids.push_back(QUuid::createUuid());
        ids.push_back(QUuid());
        for (const QUuid& id : ids) {
            expectLookupsAsTheWalk(*store, id, when);
            if (::testing::Test::HasFatalFailure()) {
                return;
            }
        }
    }

    test::TempEnvironment env;
    test::FakeClock::Guard clock = test::FakeClock::install();
    std::unique_ptr<LinkStore> store;
    std::vector<QUuid> gone;
};

// ---- Every kind of edit, at random --------------------------------------------------------

struct RandomCase
{
    const char* name;
    unsigned seed;
    bool duplicateIds; ///< the tree holds one id twice, as a damaged file may
};

void PrintTo(const RandomCase& c, std::ostream* out)
{
    *out << c.name;
}

class LinkStoreRandomLookupTest : public LinkStoreLookupTest, public ::testing::WithParamInterface<RandomCase>
{
protected:
    std::mt19937 rng{GetParam().seed};
    int made = 0;
    /// Nodes that left the tree, with the group and row they left, for an undo-like restore.
    struct Left
    {
        LinkItem node;
        std::optional<QUuid> parent;
        qint64 row = 0;
    };
    std::vector<Left> left;

    qint64 below(qint64 count) { return count <= 0 ? 0 : std::uniform_int_distribution<qint64>(0, count - 1)(rng); }
    bool chance(int percent) { return below(100) < percent; }
    LinkItem newLink() { return webLink(QStringLiteral("L%1").arg(++made)); }
    LinkItem newGroup(int members)
    {
        std::vector<LinkItem> links;
        for (int i = 0; i < members; ++i) {
            links.push_back(newLink());
        }
        return group(QStringLiteral("G%1").arg(++made), std::move(links));
    }

    std::vector<QUuid> ids(std::vector<QUuid>* groups = nullptr) const
    {
        std::vector<QUuid> out;
        std::vector<QUuid> ignored;
        collectIds(store->links(), out, groups ? groups : &ignored);
        return out;
    }
    std::optional<QUuid> anyNode()
    {
        const std::vector<QUuid> all = ids();
        return all.empty() ? std::nullopt : std::optional<QUuid>(all[size_t(below(qint64(all.size())))]);
    }
    std::optional<QUuid> anyGroup()
    {
        std::vector<QUuid> groups;
        ids(&groups);
        return groups.empty() ? std::nullopt : std::optional<QUuid>(groups[size_t(below(qint64(groups.size())))]);
    }
    /// A group at random, or the top level.
    std::optional<QUuid> anyContainer() { return chance(25) ? std::nullopt : anyGroup(); }
    qint64 childCount(const std::optional<QUuid>& groupId) const
    {
        if (!groupId) {
            return qint64(store->links().size());
        }
        const LinkItem* g = store->link(*groupId);
        return g && g->children ? qint64(g->children->size()) : 0;
    }

    void seedTree()
    {
        std::vector<LinkItem> top;
        for (int i = 0; i < 6; ++i) {
            top.push_back(newLink());
            LinkItem g = newGroup(3);
            g.children->push_back(newGroup(2));
            g.children->edit().back().children->push_back(newGroup(2));
            top.push_back(g);
        }
        if (GetParam().duplicateIds) {
            // The same id at the top and deep in a later group, and twice in one group.
            LinkItem twin = top[3].children->at(1);
            top[11].children->edit().back().children->push_back(twin);
            top.push_back(twin);
            top[1].children->push_back(top[1].children->at(0));
        }
        store->setLinks(std::move(top));
    }

    /// Takes the node out as the user deletes it, remembering where it was.
    void removeSome(bool groupsOnly)
    {
        const std::optional<QUuid> id = groupsOnly ? anyGroup() : anyNode();
        if (!id) {
            return;
        }
        const LinkLocation location = store->findLinkLocation(*id);
        left.push_back({*location.link, location.parent ? std::optional<QUuid>(location.parent->id) : std::nullopt,
                        location.index});
        std::vector<QUuid> subtree;
        collectIds({*location.link}, subtree, nullptr);
        store->removeLink(*location.link);
        gone.insert(gone.end(), subtree.begin(), subtree.end());
    }

    /// One edit of a kind picked at random; its name.
    std::string editOnce()
    {
        switch (below(18)) {
        case 0:
            store->addLink(chance(30) ? newGroup(2) : newLink());
            return "addLink";
        case 1:
            store->insertLink(newLink(), below(qint64(store->links().size()) + 2));
            return "insertLink";
        case 2:
            if (const auto g = anyGroup()) {
                store->addLinkToGroup(chance(30) ? newGroup(1) : newLink(), *g);
            }
            return "addLinkToGroup";
        case 3: {
            const auto to = anyContainer();
            store->insertLinkAtDestination(newLink(), to, below(childCount(to) + 1));
            return "insertLinkAtDestination";
        }
        case 4:
            removeSome(false);
            return "removeLink";
        case 5:
            removeSome(true);
            return "removeLink of a group";
        case 6: {
            const auto id = anyNode();
            const auto to = anyContainer();
            if (id) {
                store->moveLink(*id, to, below(childCount(to) + 1));
            }
            return "moveLink";
        }
        case 7: {
            std::set<qint64> from;
            for (int i = 0; i < 3; ++i) {
                from.insert(below(qint64(store->links().size())));
            }
            store->moveLinks(from, below(qint64(store->links().size()) + 1));
            return "moveLinks";
        }
        case 8:
            if (const auto id = anyNode()) {
                chance(50) ? store->indentLink(*id) : store->outdentLink(*id);
            }
            return "indent or outdent";
        case 9:
            if (const auto id = anyNode()) {
                LinkItem changed = *store->link(*id);
                changed.name += QStringLiteral("'");
                store->updateLink(changed);
            }
            return "updateLink";
        case 10:
            if (const auto g = anyGroup()) {
                // Sorted, one member dropped, one added: the group's members replaced.
                LinkItem changed = *store->link(*g);
                std::vector<LinkItem> members = changed.children ? changed.children->items() : std::vector<LinkItem>{};
                std::shuffle(members.begin(), members.end(), rng);
                if (!members.empty() && chance(50)) {
                    collectIds({members.back()}, gone, nullptr);
                    members.pop_back();
                }
                members.push_back(newLink());
                changed.children = std::move(members);
                store->updateLink(changed, true, LinkStore::Children::Replace);
            }
            return "updateLink replacing the members";
        case 11: {
            std::vector<LinkItem> tree = store->links();
            std::shuffle(tree.begin(), tree.end(), rng);
            store->setLinks(std::move(tree));
            return "setLinks";
        }
        case 12:
            if (!left.empty()) {
                // Undo of a delete: the node comes back with its ids, where it was.
                const Left back = left.back();
                left.pop_back();
                store->insertLinkAtDestination(back.node, back.parent, back.row);
            }
            return "restore";
        case 13: {
            // What the sync file merge assigns: the local tree merged with a peer's.
            std::vector<LinkItem> remote = store->links();
            if (!remote.empty()) {
                remote.erase(remote.begin());
            }
            remote.push_back(newGroup(2));
            store->setLinks(store->autoMergeLinks(store->links(), remote));
            return "sync merge";
        }
        case 14: {
            ExportData document = store->currentExportData();
            document.links = LinkStore::makePortable({newLink(), newGroup(2)});
            store->importJSON(LinkStore::encodeExport(document, false).data, LinkStore::ImportMode::Merge);
            return "import";
        }
        case 15:
            if (const auto id = anyNode()) {
                store->removeFavicon(*store->link(*id));
            }
            return "favicon removed";
        case 16:
            if (const auto id = anyNode()) {
                // A group that becomes a link keeps members no look-up finds, until it is a
                // group again.
                LinkItem changed = *store->link(*id);
                changed.type = changed.isGroup() ? LinkType::Url : LinkType::Group;
                store->updateLink(changed);
            }
            return "group or not";
        default:
            // Several edits in a row that no look-up sees in between.
            for (int i = 0; i < 4; ++i) {
                store->insertLink(newLink(), 0);
            }
            removeSome(false);
            return "four inserts and a removal";
        }
    }
};

TEST_P(LinkStoreRandomLookupTest, LookupsAnswerAsTheWalkAfterEveryKindOfEdit)
{
    test::LogCapture log;
    seedTree();
    gone.push_back(QUuid::createUuid());
    expectEveryLookupAsTheWalk("seeded");
    for (int step = 0; step < 300; ++step) {
        const std::string edit = editOnce();
        // Now and then a few edits pass unseen, so that rows the index knows drift.
        if (chance(70) || step == 299) {
            expectEveryLookupAsTheWalk("step " + std::to_string(step) + " after " + edit);
            if (HasFatalFailure()) {
                return;
            }
        }
    }
    // Every edit, replaced trees among them, kept the index in step by itself.
    if (!GetParam().duplicateIds) {
        EXPECT_EQ(log.count(indexMadeAnew), 0)
            << log.messages(QStringLiteral("LinkStore")).join(u'\n').toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, LinkStoreRandomLookupTest,
                         ::testing::Values(RandomCase{"Seed1", 1, false}, RandomCase{"Seed2", 2, false},
                                           RandomCase{"Seed3", 3, false}, RandomCase{"Seed4", 4, false},
                                           RandomCase{"DuplicateIds1", 11, true},
                                           RandomCase{"DuplicateIds2", 12, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Every edit of the editor keeps the index in step -----------------------------------

/// The id of the node named `name` in the store's tree (read from the tree, not the index).
QUuid idOf(const LinkStore& store, const char* name)
{
    const LinkItem* node = test::byName(store.links(), QString::fromLatin1(name));
    return node ? node->id : QUuid();
}

/// A copy of the node named `name`; none once an earlier edit took it away or renamed it.
std::optional<LinkItem> copyOf(const LinkStore& store, const char* name)
{
    const LinkItem* node = test::byName(store.links(), QString::fromLatin1(name));
    return node ? std::optional<LinkItem>(*node) : std::nullopt;
}

std::optional<QUuid> groupOf(const LinkStore& store, const char* name)
{
    return idOf(store, name);
}

/// One edit (or a few in a row) of the small nested tree, as the links editor makes them.
struct IndexEdit
{
    const char* name;
    std::function<void(LinkStore&)> apply;
};

void PrintTo(const IndexEdit& edit, std::ostream* out)
{
    *out << edit.name;
}

// A, G1 { B, G2 { C, D, E }, F }, H, G4 { I, G5 { J } }, K
std::vector<LinkItem> nestedFixture()
{
    const auto link = [](const char* name) { return webLink(QString::fromLatin1(name)); };
    return {link("A"),
            group(QStringLiteral("G1"),
                  {link("B"), group(QStringLiteral("G2"), {link("C"), link("D"), link("E")}), link("F")}),
            link("H"), group(QStringLiteral("G4"), {link("I"), group(QStringLiteral("G5"), {link("J")})}),
            link("K")};
}

const std::vector<IndexEdit>& indexEdits()
{
    static const std::vector<IndexEdit> edits = {
        // Alt+Down and Alt+Up: in front of the row after next, in front of the row before.
        {"MoveDownInItsGroup", [](LinkStore& s) { s.moveLink(idOf(s, "C"), groupOf(s, "G2"), 2); }},
        {"MoveUpInItsGroup", [](LinkStore& s) { s.moveLink(idOf(s, "E"), groupOf(s, "G2"), 1); }},
        {"MoveDownAtTheTop", [](LinkStore& s) { s.moveLink(idOf(s, "A"), std::nullopt, 2); }},
        // Drops: before a row, after a row, inside a group (at its end).
        {"DropBeforeARowOfAnotherGroup", [](LinkStore& s) { s.moveLink(idOf(s, "B"), groupOf(s, "G4"), 0); }},
        {"DropAfterANestedRow", [](LinkStore& s) { s.moveLink(idOf(s, "K"), groupOf(s, "G2"), 3); }},
        {"DropInsideANestedGroup", [](LinkStore& s) { s.moveLink(idOf(s, "H"), groupOf(s, "G5"), 1); }},
        {"MoveAGroupWithItsMembers", [](LinkStore& s) { s.moveLink(idOf(s, "G2"), groupOf(s, "G4"), 0); }},
        {"MoveAGroupToTheTop", [](LinkStore& s) { s.moveLink(idOf(s, "G5"), std::nullopt, 0); }},
        {"Indent", [](LinkStore& s) { s.indentLink(idOf(s, "H")); }},
        {"Outdent", [](LinkStore& s) { s.outdentLink(idOf(s, "C")); }},
        {"ReorderTheTopLevel",
         [](LinkStore& s) {
             s.moveLinks({0, 2}, 5);
         }},
        {"DeleteAndUndo",
         [](LinkStore& s) {
             if (const std::optional<LinkItem> c = copyOf(s, "C")) {
                 s.removeLink(*c);
                 s.insertLinkAtDestination(*c, idOf(s, "G2"), 0);
             }
         }},
        {"InsertAtTheTop", [](LinkStore& s) { s.insertLink(webLink(QStringLiteral("new")), 1); }},
        {"AddAGroupAtTheEnd",
         [](LinkStore& s) {
             s.addLink(group(QStringLiteral("new group"), {webLink(QStringLiteral("new"))}));
         }},
        {"AddToANestedGroup",
         [](LinkStore& s) { s.addLinkToGroup(webLink(QStringLiteral("new")), idOf(s, "G5")); }},
        {"InsertIntoANestedGroup",
         [](LinkStore& s) { s.insertLinkAtDestination(webLink(QStringLiteral("new")), idOf(s, "G2"), 1); }},
        {"SortAGroupsMembers",
         [](LinkStore& s) {
             if (std::optional<LinkItem> g = copyOf(s, "G1")) {
                 std::vector<LinkItem> members = g->children->items();
                 std::reverse(members.begin(), members.end());
                 g->children = std::move(members);
                 s.updateLink(*g, true, LinkStore::Children::Replace);
             }
         }},
        {"AGroupBecomesALinkAndAGroupAgain",
         [](LinkStore& s) {
             if (std::optional<LinkItem> g = copyOf(s, "G5")) {
                 g->type = LinkType::Url;
                 s.updateLink(*g);
                 // Its member is no longer in the tree for a look-up, until it is a group again.
                 EXPECT_EQ(s.link(idOf(s, "J")), nullptr);
                 g->type = LinkType::Group;
                 s.updateLink(*g);
             }
         }},
        {"RenameLink",
         [](LinkStore& s) {
             if (std::optional<LinkItem> c = copyOf(s, "C")) {
                 c->name = QStringLiteral("C renamed");
                 s.updateLink(*c);
             }
         }},
        {"RenameGroup",
         [](LinkStore& s) {
             if (std::optional<LinkItem> g = copyOf(s, "G4")) {
                 g->name = QStringLiteral("G4 renamed");
                 s.updateLink(*g);
             }
         }},
        // Deletes last, so that the edits in a row above find what they name.
        {"DeleteALink",
         [](LinkStore& s) {
             if (const std::optional<LinkItem> d = copyOf(s, "D")) {
                 s.removeLink(*d);
             }
         }},
        {"DeleteAGroupWithItsMembers",
         [](LinkStore& s) {
             if (const std::optional<LinkItem> g = copyOf(s, "G2")) {
                 s.removeLink(*g);
             }
         }},
    };
    return edits;
}

class LinkStoreIndexEditTest : public LinkStoreLookupTest, public ::testing::WithParamInterface<IndexEdit>
{};

// Each edit is taken in by the index as the edit makes it: none walks the tree to make the
// index anew, and every look-up answers as the walk does.
TEST_P(LinkStoreIndexEditTest, EditKeepsTheIndexInStep)
{
    test::LogCapture log;
    store->setLinks(nestedFixture());
    log.clear();
    int changes = 0;
    QObject context;
    QObject::connect(store.get(), &LinkStore::linkTreeChanged, &context, [&changes] { ++changes; });
    std::vector<QUuid> before;
    collectIds(store->links(), before, nullptr);

    GetParam().apply(*store);

    ASSERT_GT(changes, 0) << "the edit changed nothing";
    std::vector<QUuid> after;
    collectIds(store->links(), after, nullptr);
    for (const QUuid& id : before) {
        if (std::find(after.begin(), after.end(), id) == after.end()) {
            gone.push_back(id);
        }
    }
    expectEveryLookupAsTheWalk(GetParam().name);
    EXPECT_EQ(log.count(indexMadeAnew), 0)
        << log.messages(QStringLiteral("LinkStore")).join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Edits, LinkStoreIndexEditTest, ::testing::ValuesIn(indexEdits()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LinkStoreLookupTest, EveryEditInARowKeepsTheIndexInStep)
{
    test::LogCapture log;
    store->setLinks(nestedFixture());
    log.clear();
    for (const IndexEdit& edit : indexEdits()) {
        std::vector<QUuid> before;
        collectIds(store->links(), before, nullptr);
        edit.apply(*store);
        std::vector<QUuid> after;
        collectIds(store->links(), after, nullptr);
        for (const QUuid& id : before) {
            if (std::find(after.begin(), after.end(), id) == after.end()) {
                gone.push_back(id);
            }
        }
        expectEveryLookupAsTheWalk(std::string("after ") + edit.name);
        if (HasFatalFailure()) {
            return;
        }
    }
    EXPECT_EQ(log.count(indexMadeAnew), 0)
        << log.messages(QStringLiteral("LinkStore")).join(u'\n').toStdString();
}

// ---- An edit between its change and its announcement ------------------------------------

TEST_F(LinkStoreLookupTest, LookupsBetweenAChangeAndItsAnnouncementFollowTheTree)
{
    // A, G1 { B, G2 { C, D } }, E
    const LinkItem G2 = group(QStringLiteral("G2"), {webLink(QStringLiteral("C")), webLink(QStringLiteral("D"))});
    const LinkItem G1 = group(QStringLiteral("G1"), {webLink(QStringLiteral("B")), G2});
    test::LogCapture log;
    store->setLinks({webLink(QStringLiteral("A")), G1, webLink(QStringLiteral("E"))});
    expectEveryLookupAsTheWalk("loaded");

    // A node put into a group and not yet announced is found, and so are those after it.
    const LinkItem N = webLink(QStringLiteral("N"));
    Access::put(*store, N, G2.id, 0);
    expectEveryLookupAsTheWalk("put, not announced");
    Access::announcePut(*store);
    expectEveryLookupAsTheWalk("put and announced");
    EXPECT_EQ(log.count(indexMadeAnew), 0);

    // G2 taken out of G1 to the top, with its members, as a move does before it announces.
    {
        std::vector<LinkItem>& top = Access::tree(*store);
        std::vector<LinkItem>& members = top[1].children->edit();
        LinkItem moved = std::move(members[1]);
        members.erase(members.begin() + 1);
        top.insert(top.begin(), std::move(moved));
    }
    expectEveryLookupAsTheWalk("moved, not announced");
    // A change made behind the index's back is caught, and says so.
    EXPECT_GT(log.count(QStringLiteral("out of step with the tree")), 0);
    LinkTreeChange change;
    change.kind = LinkTreeChange::Kind::Moved;
    change.id = G2.id;
    change.parent = G1.id;
    change.row = 1;
    change.toRow = 0;
    change.link = &store->links()[0];
    Access::announce(*store, change);
    expectEveryLookupAsTheWalk("moved and announced");

    // A group erased with its members, not yet announced: none of them is found any more.
    {
        std::vector<LinkItem>& top = Access::tree(*store);
        std::vector<QUuid> members;
        collectIds({top[0]}, members, nullptr);
        gone.insert(gone.end(), members.begin(), members.end());
        top.erase(top.begin());
    }
    expectEveryLookupAsTheWalk("removed, not announced");
    EXPECT_EQ(store->link(N.id), nullptr);
    change = {};
    change.kind = LinkTreeChange::Kind::Removed;
    change.id = G2.id;
    change.row = 0;
    Access::announce(*store, change);
    expectEveryLookupAsTheWalk("removed and announced");
}

TEST_F(LinkStoreLookupTest, LookupsDuringTheAnnouncementsOfADeleteAndAMoveFollowTheTree)
{
    const LinkItem G2 = group(QStringLiteral("G2"), {webLink(QStringLiteral("C"))});
    const LinkItem G1 = group(QStringLiteral("G1"), {webLink(QStringLiteral("B")), G2});
    store->setLinks({webLink(QStringLiteral("A")), G1, webLink(QStringLiteral("D"))});
    expectEveryLookupAsTheWalk("loaded");

    int seen = 0;
    QObject context;
    QObject::connect(store.get(), &LinkStore::linkTreeChanged, &context, [&](const LinkTreeChange& change) {
        ++seen;
        expectEveryLookupAsTheWalk("announcing " + change.id.toString().toStdString());
        if (change.link) {
            EXPECT_EQ(store->link(change.id), change.link);
        }
    });
    store->moveLink(G2.id, std::nullopt, 0);
    collectIds({G1}, gone, nullptr);
    store->removeLink(G1);
    store->moveLinks({2}, 0);
    EXPECT_EQ(seen, 3);
    expectEveryLookupAsTheWalk("after");
}

// ---- Reads that ask about places ----------------------------------------------------------

TEST_F(LinkStoreLookupTest, DescendantsAndTheMutableSlotAgreeWithTheTree)
{
    const LinkItem C = webLink(QStringLiteral("C"));
    const LinkItem G2 = group(QStringLiteral("G2"), {C});
    const LinkItem G1 = group(QStringLiteral("G1"), {webLink(QStringLiteral("B")), G2});
    const LinkItem G3 = group(QStringLiteral("G3"));
    store->setLinks({webLink(QStringLiteral("A")), G1, G3});

    EXPECT_TRUE(Access::isDescendant(*store, G1.id, C.id));
    EXPECT_TRUE(Access::isDescendant(*store, G2.id, C.id));
    EXPECT_FALSE(Access::isDescendant(*store, G3.id, C.id));
    EXPECT_FALSE(Access::isDescendant(*store, C.id, G1.id));
    EXPECT_FALSE(Access::isDescendant(*store, G1.id, G1.id));
    store->moveLink(G2.id, G3.id, 0);
    EXPECT_FALSE(Access::isDescendant(*store, G1.id, C.id));
    EXPECT_TRUE(Access::isDescendant(*store, G3.id, C.id));

    // The slot to change is the place the read found.
    const Access::Place place = Access::slot(*store, C.id);
    ASSERT_NE(place.list, nullptr);
    EXPECT_EQ(&(*place.list)[size_t(place.index)], store->link(C.id));
    EXPECT_EQ(place.depth, 2);
    EXPECT_EQ(place.parent, store->link(G2.id));
}

} // namespace
} // namespace marbletray
