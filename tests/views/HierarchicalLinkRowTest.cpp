/*
 * Checks what one row of the link tree derives from the model and the shared editor state: drop
 * marker and colour, indentation, selection, accepted drops, move targets and menu actions. Rows
 * are short-lived: `row` builds a new one from the current model node for each question, so
 * whatever must last between calls lives in `state` or in the store. Actions change the store, and
 * the tests read the result back with topNames and childNames. The drop tests set the target,
 * position and dragged id in `state` by hand, with no real drag.
 */
#include "views/HierarchicalLinkRow.h"

#include "views/LinksTreeFixture.h"

#include <QSignalSpy>

namespace marbletray {
namespace {

class HierarchicalLinkRowTest : public test::LinksTreeFixture
{
protected:
    void SetUp() override
    {
        // The base setup has to run first, because the next line dereferences `store`. Tests also
        // call SetUp themselves to start again from the original tree.
        LinksTreeFixture::SetUp();
        model = std::make_unique<LinksTreeModel>(*store, &checker);
    }

    // `name` must be in the model, since the node pointer is dereferenced unchecked. Ask for a new
    // row after every change rather than keeping one, so that it reads the current node.
    HierarchicalLinkRow row(const char* name)
    {
        return HierarchicalLinkRow(*model, state, *model->node(id(name)));
    }

    std::unique_ptr<LinksTreeModel> model;
};

TEST_F(HierarchicalLinkRowTest, MarkerShowsOnlyOnTheTargetWhileADragRuns)
{
    const QColor accent(1, 2, 3);
    state.setDropTargetId(id("B"));
    state.setDropTargetPosition(DropPosition::Before);
    // A stale target without a drag shows nothing, in the accent colour.
    EXPECT_EQ(row("B").dropPosition(), DropPosition::None);
    // With no marker to show, the colour falls back to the accent passed in.
    EXPECT_EQ(row("B").dropSectionColor(accent), accent);

    state.setDraggedLinkId(id("A"));
    EXPECT_EQ(row("B").dropPosition(), DropPosition::Before);
    EXPECT_EQ(row("C").dropPosition(), DropPosition::None);
    // Never on the dragged row itself.
    state.setDropTargetId(id("A"));
    // The position is still Before from above, so only the match of target and dragged id hides
    // the marker.
    EXPECT_EQ(row("A").dropPosition(), DropPosition::None);
}

TEST_F(HierarchicalLinkRowTest, MarkerColourFollowsTheGroupTheLinkLandsIn)
{
    const QColor accent(1, 2, 3);
    const QColor orange = *LinkItem::colorForKey(QStringLiteral("orange"));
    const QColor green = *LinkItem::colorForKey(QStringLiteral("green"));
    struct Case
    {
        const char* row;
        DropPosition position;
        QColor expected;
    };
    // Before and After take the colour of the group around the row: orange for m in G0, the accent
    // at the top level. Inside takes the colour of the row's own group, green for G1.
    const Case cases[] = {
        {"B", DropPosition::Before, accent}, {"B", DropPosition::After, accent},
        {"m", DropPosition::Before, orange}, {"m", DropPosition::After, orange},
        {"G1", DropPosition::Inside, green}, {"G0", DropPosition::Inside, orange},
    };
    // E is none of the rows in the table, so no marker is hidden for being on the dragged row.
    state.setDraggedLinkId(id("E"));
    for (const Case& c : cases) {
        state.setDropTargetId(id(c.row));
        state.setDropTargetPosition(c.position);
        EXPECT_EQ(row(c.row).dropSectionColor(accent), c.expected) << c.row;
    }
}

TEST_F(HierarchicalLinkRowTest, IndentationSelectionAndSiblings)
{
    EXPECT_EQ(row("A").indentationPadding(), 0);
    // Each level adds 16 points: G2 at depth 2 gets 32, x at depth 3 gets 48.
    EXPECT_EQ(row("G2").indentationPadding(), 32);
    EXPECT_EQ(row("x").indentationPadding(), 48);

    struct Case
    {
        const char* name;
        bool up;
        bool down;
    };
    // First, middle and last of the top level; the only member of a group.
    for (const Case& c : {Case{"A", false, true}, Case{"B", true, true}, Case{"Empty", true, false},
                          Case{"x", false, false}, Case{"G1", false, true}, Case{"m", true, false}}) {
        EXPECT_EQ(row(c.name).canMoveUp(), c.up) << c.name;
        EXPECT_EQ(row(c.name).canMoveDown(), c.down) << c.name;
    }

    EXPECT_FALSE(row("G0").isSelected());
    // The row that selects is gone after this line; the next one sees the selection because it is
    // kept in `state`.
    row("G0").selectThisLink();
    EXPECT_TRUE(row("G0").isSelected());
    EXPECT_FALSE(row("A").isSelected());
    EXPECT_EQ(state.editingName(), QStringLiteral("G0"));

    LinkItem note = LinkItem::makeNote(QStringLiteral("N"));
    store->addLink(note);
    // Set beforehand to show that selecting a link ends URL editing as well as loading its path.
    state.setIsEditingURL(true);
    // This relies on the model having taken in the new link at once, as no event loop runs between
    // addLink and the lookup.
    row("N").selectThisLink();
    EXPECT_EQ(state.editingURL(), note.path);
    EXPECT_FALSE(state.isEditingURL());
}

TEST_F(HierarchicalLinkRowTest, AcceptsOnlyDropsTheStoreWouldTake)
{
    struct Case
    {
        const char* dragged;
        const char* row;
        DropPosition position;
        bool expected;
    };
    // The depth check counts the whole dragged subtree. G1 in Empty would put G1 at 1, G2 at 2 and
    // x at 3, which is refused; G2 in Empty ends with x at 2, which is accepted.
    const Case cases[] = {
        {"A", "A", DropPosition::Before, false}, // onto itself
        {"A", "A", DropPosition::None, false},
        {"G0", "x", DropPosition::Before, false}, // into its own subtree, at any depth
        {"G0", "G1", DropPosition::Inside, false},
        {"G0", "m", DropPosition::After, false},
        {"A", "G1", DropPosition::Inside, true},  // lands at depth 2
        {"A", "G2", DropPosition::Inside, false}, // would land at depth 3
        {"A", "x", DropPosition::Before, false},  // likewise, beside x
        {"A", "m", DropPosition::After, true},
        {"A", "B", DropPosition::Inside, false},      // not a group
        {"G1", "A", DropPosition::Before, true},      // a deep group to the top level
        {"G1", "Empty", DropPosition::Inside, false}, // its subtree would go past depth 2
        {"G2", "Empty", DropPosition::Inside, true},
        {"x", "A", DropPosition::After, true},
        {"B", "A", DropPosition::None, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(row(c.row).canAcceptDrop(id(c.dragged), c.position), c.expected)
            << c.dragged << " on " << c.row << " " << static_cast<int>(c.position);
    }
    // An unknown dragged id is refused only where the store refuses it.
    EXPECT_FALSE(row("A").isDescendantOf(QUuid::createUuid(), id("A")));
}

TEST_F(HierarchicalLinkRowTest, MoveTargetsAreTheAcceptedGroupsWithDepthSpaces)
{
    auto labels = [&](const char* name) {
        QStringList out;
        for (const HierarchicalLinkRow::MoveTarget& target : row(name).moveTargets()) {
            out << target.label;
        }
        return out;
    };
    // Two spaces per depth, in tree order. G2 is left out because A inside it would land at depth
    // 3.
    EXPECT_EQ(labels("A"), QStringList({"G0", "  G1", "Empty"}));
    // G1 holds two levels: it may stay in its own group only.
    EXPECT_EQ(labels("G1"), QStringList({"G0"}));
    // G0 holds three levels: no group can take it.
    EXPECT_TRUE(labels("G0").isEmpty());
    EXPECT_TRUE(row("x").offersMoveToRoot());
    EXPECT_FALSE(row("A").offersMoveToRoot());

    // Qt menus read a single "&" as a mnemonic mark and a tab as the start of the shortcut column,
    // so the one is doubled and the other dropped.
    EXPECT_EQ(HierarchicalLinkRow::menuSafe(QStringLiteral("R&D\tteam")), QStringLiteral("R&&Dteam"));
}

TEST_F(HierarchicalLinkRowTest, MovesUpAndDownAmongSiblings)
{
    struct Case
    {
        const char* name;
        bool up;
        QStringList expected;
    };
    const Case cases[] = {
        {"B", true, {"B", "A", "C"}},
        {"A", false, {"B", "A", "C"}},
        {"B", false, {"A", "C", "B"}},
        {"C", true, {"A", "C", "B"}},
    };
    for (const Case& c : cases) {
        // Starts each case from A, B, C again; otherwise the moves would add up.
        SetUp();
        c.up ? row(c.name).moveUp() : row(c.name).moveDown();
        EXPECT_EQ(topNames().mid(0, 3), c.expected) << c.name;
        // A moved link ends up selected. The assertion also guards the dereference below.
        ASSERT_TRUE(state.selectedLink());
        EXPECT_EQ(state.selectedLink()->name, QString::fromUtf8(c.name));
    }
}

TEST_F(HierarchicalLinkRowTest, MenuActionsGoThroughTheStore)
{
    row("A").indent(); // nothing: the link above is not a group
    EXPECT_EQ(topNames().first(), QStringLiteral("A"));
    // E follows G0 directly, so indenting makes it the last member of that group.
    row("E").indent();
    EXPECT_EQ(childNames("G0"), QStringList({"G1", "m", "E"}));
    row("E").outdent();
    EXPECT_EQ(childNames("G0"), QStringList({"G1", "m"}));
    // Outdenting puts E right behind the group it left, back at index 4 after A, B, C and G0.
    EXPECT_EQ(topNames().at(4), QStringLiteral("E"));
    row("x").moveToRoot();
    EXPECT_EQ(topNames().last(), QStringLiteral("x"));
    // x is now at the top level and holds nothing, so G0 is its first target.
    const HierarchicalLinkRow::MoveTarget target = row("x").moveTargets().front();
    row("x").moveTo(target);
    EXPECT_EQ(childNames("G0").last(), QStringLiteral("x"));

    const QStringList before = topNames();
    // Only records the link and asks for confirmation; the tree stays as it was.
    row("C").requestDelete();
    EXPECT_TRUE(state.showingDeleteConfirmation());
    ASSERT_TRUE(state.linkToDelete());
    EXPECT_EQ(state.linkToDelete()->name, QStringLiteral("C"));
    EXPECT_EQ(topNames(), before);
}

TEST_F(HierarchicalLinkRowTest, IndentAndOutdentAgreeWithTheStore)
{
    // x sits in G2 at depth 3; m would go into G1 (depth 2): allowed. The store decides.
    for (const char* name : {"A", "B", "E", "Empty", "m", "x", "G1", "G2"}) {
        // Compares the row with the store instead of fixed answers, so the two cannot drift apart
        // when the rule changes.
        EXPECT_EQ(row(name).canIndent(), store->canIndent(id(name))) << name;
    }
    EXPECT_FALSE(row("A").canOutdent());
    EXPECT_TRUE(row("m").canOutdent());
}

} // namespace
} // namespace marbletray
