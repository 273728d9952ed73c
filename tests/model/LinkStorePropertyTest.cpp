/*
 * Applies long runs of random edits to a LinkStore and checks after each one that the tree is
 * still sound. RandomEdits keeps its own account of the ids that should be present and the
 * stableIds that were removed; step() makes an edit and updates the account, and check() holds the
 * store against it. The helpers walk the tree by themselves, so an error in the store's look-ups
 * cannot hide itself. That account starts empty, so the store must start without links or
 * tombstones. Choices come from a seeded generator, which lets a failing run be repeated.
 */
#include "model/LinkStore.h"
#include "platform/settings/Defaults.h"
#include "support/LinkTrees.h"
#include "support/TempEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>

namespace marbletray {
namespace {

using test::group;
using test::webLink;

// What the tree holds, walked independently of the store's own look-ups.
struct Snapshot
{
    // Top-level nodes have depth 0 and, in the next map, no parent.
    std::map<QUuid, qint64> depth;
    std::map<QUuid, std::optional<QUuid>> parent;
    std::map<QUuid, QString> stableId;
    std::vector<QUuid> nodes;  // pre-order
    std::vector<QUuid> groups; // pre-order
    qint64 duplicates = 0;
};

void walk(const std::vector<LinkItem>& items, qint64 depth, const std::optional<QUuid>& parent, Snapshot& out)
{
    for (const LinkItem& item : items) {
        // The maps hold one entry per id, so a repeated id would overwrite the earlier entry
        // unnoticed. It has to be counted before the entries are written.
        if (out.depth.contains(item.id)) {
            ++out.duplicates;
        }
        out.depth[item.id] = depth;
        out.parent[item.id] = parent;
        out.stableId[item.id] = item.stableId;
        out.nodes.push_back(item.id);
        if (item.isGroup()) {
            out.groups.push_back(item.id);
        }
        // Looks at the members themselves and not at the type, so nodes below something that is
        // not a group are seen too.
        if (item.children) {
            walk(*item.children, depth + 1, item.id, out);
        }
    }
}

Snapshot snapshot(const std::vector<LinkItem>& links)
{
    Snapshot out;
    walk(links, 0, std::nullopt, out);
    return out;
}

// The result points into the given list and is good only until that list changes. Callers that
// edit the store afterwards must copy what they need first.
const LinkItem* find(const std::vector<LinkItem>& items, const QUuid& id)
{
    for (const LinkItem& item : items) {
        if (item.id == id) {
            return &item;
        }
        if (item.children) {
            if (const LinkItem* found = find(*item.children, id)) {
                return found;
            }
        }
    }
    return nullptr;
}

// Takes in the node and everything below it, which is what adding or removing that node should
// change.
void collect(const LinkItem& item, std::set<QUuid>& ids, std::set<QString>& stableIds)
{
    ids.insert(item.id);
    stableIds.insert(item.stableId);
    if (item.children) {
        for (const LinkItem& child : *item.children) {
            collect(child, ids, stableIds);
        }
    }
}

// The seeds of the regular run; MARBLETRAY_PROPERTY_SEED runs one other seed instead.
std::vector<quint32> seeds()
{
    // Text that does not start with a number gives seed 0 and is not reported.
    if (const char* given = std::getenv("MARBLETRAY_PROPERTY_SEED")) {
        return {static_cast<quint32>(std::strtoul(given, nullptr, 10))};
    }
    return {20261213u, 7u, 4242u};
}

constexpr int editsPerSeed = 1500;

class LinkStorePropertyTest : public ::testing::Test
{
protected:
    test::TempEnvironment env;
    // The guard is held for the whole test, and the test moves the clock forward by hand.
    test::FakeClock::Guard clock = test::FakeClock::install();
};

class RandomEdits
{
public:
    RandomEdits(LinkStore& store, quint32 seed)
        : m_store(store)
        , m_random(seed)
    {}

    // One random edit; its description.
    std::string step()
    {
        const Snapshot before = snapshot(m_store.links());
        // Keep the tree small enough to stay fast, big enough to nest.
        const int roll = below(before.nodes.size() > 60 ? 140 : 100);
        if (roll < 30) {
            return add(before);
        }
        if (roll < 40 || roll >= 100) {
            return remove(before);
        }
        if (roll < 50) {
            return update(before);
        }
        if (roll < 75) {
            return move(before);
        }
        if (roll < 92) {
            return indentOrOutdent(before);
        }
        return reorderTopLevel(before);
    }

    // Whether the tree is whole: nothing lost or gained but by removal, depths and ids
    // sound, tombstones exactly the removed stableIds, the saved tree the one in memory.
    ::testing::AssertionResult check() const
    {
        const Snapshot now = snapshot(m_store.links());
        if (now.duplicates != 0) {
            return ::testing::AssertionFailure() << now.duplicates << " duplicate ids";
        }
        std::set<QUuid> ids(now.nodes.begin(), now.nodes.end());
        // Compares the ids, not just their number, so a lost node and a stray one cannot cancel
        // out. In that case the message shows two equal sizes.
        if (ids != m_live) {
            return ::testing::AssertionFailure()
                   << "the tree holds " << ids.size() << " nodes, expected " << m_live.size();
        }
        for (const auto& [id, depth] : now.depth) {
            if (depth > LinkItem::maxTreeDepth) {
                return ::testing::AssertionFailure() << "a node at depth " << depth;
            }
            if (m_store.getDepth(id) != depth) {
                return ::testing::AssertionFailure()
                       << "getDepth says " << m_store.getDepth(id) << ", the tree says " << depth;
            }
        }
        std::set<QString> tombstoned;
        for (const auto& [stableId, date] : m_store.deletedTombstones()) {
            tombstoned.insert(stableId);
        }
        // A removed group needs a tombstone for each node below it too, and a node that was only
        // moved must have none.
        if (tombstoned != m_removed) {
            return ::testing::AssertionFailure()
                   << tombstoned.size() << " tombstones for " << m_removed.size() << " removed nodes";
        }
        // Holds after every edit, so each path through step() must end with the tree saved.
        const std::optional<std::vector<LinkItem>> saved = test::storedTree(Defaults::instance(), m_store);
        if (!saved || *saved != m_store.links()) {
            return ::testing::AssertionFailure() << "the saved tree differs from the tree in memory";
        }
        return ::testing::AssertionSuccess();
    }

private:
    // A value from 0 to n - 1. n must be at least 1, because 0 - 1 wraps to the largest size_t;
    // callers rule out empty lists first.
    int below(size_t n)
    {
        return static_cast<int>(std::uniform_int_distribution<size_t>(0, n - 1)(m_random));
    }
    // below(100) gives 0 to 99, so chance(30) is true for the 30 values under 30.
    bool chance(int percent) { return below(100) < percent; }
    QString name() { return QStringLiteral("n%1").arg(++m_counter); }

    // Returns a reference into the given list, which must not be empty.
    template <typename T> const T& any(const std::vector<T>& items)
    {
        return items[static_cast<size_t>(below(items.size()))];
    }

    LinkItem newNode()
    {
        // One in four is a note, one in four a group with up to two links, and the remaining half
        // are web links.
        switch (below(4)) {
        case 0:
            return LinkItem::makeNote(name());
        case 1: {
            std::vector<LinkItem> members;
            for (int i = below(3); i > 0; --i) {
                members.push_back(webLink(name()));
            }
            return group(name(), std::move(members));
        }
        default:
            return webLink(name());
        }
    }

    // A target group: often the deepest one, so the tree grows to its limit.
    std::optional<QUuid> anyGroup(const Snapshot& tree)
    {
        // No value means the top level.
        if (tree.groups.empty() || chance(15)) {
            return std::nullopt;
        }
        if (chance(30)) {
            QUuid deepest = tree.groups.front();
            for (const QUuid& id : tree.groups) {
                // The strict comparison keeps the first group in pre-order when several are
                // equally deep.
                if (tree.depth.at(id) > tree.depth.at(deepest)) {
                    deepest = id;
                }
            }
            return deepest;
        }
        return any(tree.groups);
    }

    std::string add(const Snapshot& tree)
    {
        const LinkItem node = newNode();
        const std::optional<QUuid> target = anyGroup(tree);
        const qint64 depth = target ? tree.depth.at(*target) + 1 : 0;
        std::string what;
        if (!target) {
            if (chance(50)) {
                m_store.addLink(node);
                what = "addLink";
            } else {
                // With n nodes the index runs from -2 to n + 1, so positions before the start and
                // past the end are tried as well.
                m_store.insertLink(node, below(tree.nodes.size() + 4) - 2);
                what = "insertLink";
            }
        } else if (chance(70)) {
            m_store.addLinkToGroup(node, *target);
            what = "addLinkToGroup";
        } else {
            m_store.insertLinkAtDestination(node, target, below(6) - 1);
            // Saved explicitly, unlike after the other calls here, because check() expects the
            // stored tree to match.
            m_store.saveLinks(true);
            what = "insertLinkAtDestination";
        }
        // What counts is the lowest level of the new node, not only its top: a group that would
        // fit alone is refused whole if its members would lie too deep. In that case the account
        // is left unchanged, and check() fails if any part of it got in.
        const bool fits = depth + node.subtreeHeight() <= LinkItem::maxTreeDepth;
        if (fits) {
            std::set<QString> unused;
            collect(node, m_live, unused);
        }
        return what + " at depth " + std::to_string(depth) + (fits ? "" : " (refused)");
    }

    std::string remove(const Snapshot& tree)
    {
        if (tree.nodes.empty() || chance(5)) {
            // The account is not touched, so this must neither remove a node nor leave a
            // tombstone.
            m_store.removeLink(webLink(QStringLiteral("stranger")));
            return "removeLink of an unknown id";
        }
        const QUuid id = any(tree.nodes);
        const LinkItem& stored = *find(m_store.links(), id);
        std::set<QUuid> ids;
        std::set<QString> stableIds;
        // Must come before the removal: "stored" refers into the store's tree, and afterwards
        // there is nothing left to read.
        collect(stored, ids, stableIds);
        std::string what;
        switch (below(3)) {
        case 0:
            // The store's own node, as the links editor passes it.
            m_store.removeLink(stored);
            what = "removeLink of a reference into the tree";
            break;
        case 1: {
            LinkItem stale = stored;
            // The caller's copy shows no members, yet all of them are expected to go and to get
            // tombstones. The store has to take them from its own tree.
            stale.children.reset();
            m_store.removeLink(stale);
            what = "removeLink of a copy without members";
            break;
        }
        default: {
            const LinkItem copy = stored;
            m_store.removeLink(copy);
            what = "removeLink of a copy";
            break;
        }
        }
        for (const QUuid& gone : ids) {
            m_live.erase(gone);
        }
        m_removed.insert(stableIds.begin(), stableIds.end());
        return what;
    }

    std::string update(const Snapshot& tree)
    {
        if (tree.nodes.empty()) {
            return "nothing to update";
        }
        LinkItem copy = *find(m_store.links(), any(tree.nodes));
        if (chance(70)) {
            copy.name = name();
        }
        if (copy.isGroup() && copy.children && chance(40)) {
            std::reverse(copy.children->begin(), copy.children->end());
            // The new order of members counts only with Replace. The set of ids stays the same, so
            // the account needs no change.
            m_store.updateLink(copy, true, LinkStore::Children::Replace);
            return "updateLink sorting members";
        }
        if (chance(30)) {
            // Members the caller knows nothing of: the store's stay.
            copy.children.reset();
        }
        // Whatever the copy holds in place of members, none may be lost, and the tree must be
        // saved with either value of the second argument.
        m_store.updateLink(copy, chance(80));
        return "updateLink";
    }

    std::string move(const Snapshot& tree)
    {
        if (tree.nodes.empty()) {
            return "nothing to move";
        }
        const QUuid id = any(tree.nodes);
        std::optional<QUuid> target = anyGroup(tree);
        // A node cannot become its own parent, and no node has the made-up id as parent. If
        // canMove() allowed either, the check on the parent below would fail.
        if (chance(10)) {
            target = id; // into itself
        } else if (chance(10)) {
            target = QUuid::createUuid(); // no such group
        }
        // Asked before the move, while it still describes the tree the move will meet.
        const bool allowed = m_store.canMove(id, target);
        const std::vector<LinkItem> before = m_store.links();
        // The index runs from -2 to 5, often outside the members of the target.
        m_store.moveLink(id, target, below(8) - 2);
        const Snapshot after = snapshot(m_store.links());
        if (!allowed && m_store.links() != before) {
            ADD_FAILURE() << "a refused move changed the tree";
        }
        if (allowed && after.parent.at(id) != target) {
            ADD_FAILURE() << "an allowed move did not reach its target";
        }
        return std::string("moveLink") + (allowed ? "" : " (refused)");
    }

    std::string indentOrOutdent(const Snapshot& tree)
    {
        if (tree.nodes.empty()) {
            return "nothing to indent";
        }
        const QUuid id = any(tree.nodes);
        const bool outdent = chance(50);
        const bool offered = outdent ? m_store.canOutdent(id) : m_store.canIndent(id);
        const std::vector<LinkItem> before = m_store.links();
        outdent ? m_store.outdentLink(id) : m_store.indentLink(id);
        // Works in both directions: an offered step must change the tree, and one that is not
        // offered must leave it exactly as it was.
        if (offered != (m_store.links() != before)) {
            ADD_FAILURE() << (outdent ? "outdent" : "indent")
                          << (offered ? " offered but refused" : " done unoffered");
        }
        return outdent ? "outdentLink" : "indentLink";
    }

    std::string reorderTopLevel(const Snapshot&)
    {
        const size_t count = m_store.links().size();
        std::set<qint64> from;
        // Each position is picked with a chance of one in four, so the set may be empty or have
        // gaps.
        for (size_t i = 0; i < count; ++i) {
            if (chance(25)) {
                from.insert(static_cast<qint64>(i));
            }
        }
        // The target runs from 0 to count + 1, which includes the place after the last link and
        // one beyond it.
        m_store.moveLinks(from, below(count + 2));
        return "moveLinks";
    }

    LinkStore& m_store;
    std::mt19937 m_random;
    int m_counter = 0;
    // The ids expected in the tree. Only adding and removing change it; moves, updates and
    // reordering must leave the same set.
    std::set<QUuid> m_live;
    std::set<QString> m_removed;
};

TEST_F(LinkStorePropertyTest, RandomEditsKeepTheTreeWhole)
{
    for (const quint32 seed : seeds()) {
        SCOPED_TRACE("seed " + std::to_string(seed) +
                     " (rerun with MARBLETRAY_PROPERTY_SEED=" + std::to_string(seed) + ")");
        // Cleared before the store is built on these settings. Tombstones from the previous seed
        // would otherwise count against an account that starts with none.
        Defaults::instance().setValue(QString::fromLatin1(LinkStore::baseDeletedTombstonesKey),
                                      QVariantMap());
        auto store = std::make_unique<LinkStore>(Defaults::instance());
        store->setLinks({});
        // Stores the empty tree, so the saved and the live tree agree even if the first edit
        // changes nothing.
        store->saveLinks(false);
        RandomEdits edits(*store, seed);
        for (int i = 0; i < editsPerSeed; ++i) {
            // Puts each edit one second after the last, so no two share a clock reading.
            clock->advanceMs(1000);
            const std::string what = edits.step();
            ASSERT_TRUE(edits.check()) << "after edit " << i << ": " << what;
            // Failures added inside step() do not stop the test by themselves. This ends the run
            // at the edit that caused them and names it.
            if (::testing::Test::HasFailure()) {
                FAIL() << "at edit " << i << ": " << what;
            }
        }
        // What was saved is what the next launch reads.
        const LinkStore reloaded(Defaults::instance());
        EXPECT_EQ(reloaded.links(), store->links());
    }
}

} // namespace
} // namespace marbletray
