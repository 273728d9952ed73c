/*
 * Checks how a drag over a row becomes a landing place and then a move: the vertical position
 * picks before, inside or after, an acceptance callback allows or refuses it, and the store
 * carries out the move. A drag is known by the dragged id in `state`, not by its payload alone.
 * performDrop clears that state at once but queues the move, so tests must run the event loop
 * before looking at the tree. The payload format and the painted drop indicator are checked on
 * their own.
 */
#include "views/LinkDropDelegate.h"

#include "views/DropIndicator.h"
#include "views/HierarchicalLinkRow.h"
#include "views/LinksTreeFixture.h"
#include "views/LinksTreeModel.h"

#include <QCoreApplication>
#include <QImage>
#include <QMimeData>
#include <QPainter>

namespace marbletray {
namespace {

using test::group;
using test::webLink;

TEST(LinkDropDelegatePositionTest, ThresholdsByRowKind)
{
    // Declared before the store, so it is set up first and torn down last.
    test::TempEnvironment env;
    LinkStore store(Defaults::instance());
    LinksEditorState state;
    const LinkItem plain = webLink("w");
    const LinkItem full = group(QStringLiteral("g"), {webLink("c")});
    const LinkItem empty = group(QStringLiteral("e"));
    struct Case
    {
        const LinkItem* link;
        int level;
        qreal height;
        qreal y;
        DropPosition expected;
    };
    // A plain row splits at half its height: 15 of 30, 20 of 40. A group that can nest gives the
    // top quarter to Before, so 9.9 of 40 is Before and 10 is Inside; an empty one also offers
    // After below three quarters, from 30.1. A height of zero or less counts as 30.
    const Case cases[] = {
        // Not measured yet: 30 points.
        {&plain, 0, 0, 10, DropPosition::Before},
        {&plain, 0, 0, 14.9, DropPosition::Before},
        {&plain, 0, 0, 15, DropPosition::After},
        {&plain, 0, -5, 20, DropPosition::After},
        // A group with members that can nest never offers after.
        {&full, 0, 40, 9, DropPosition::Before},
        {&full, 0, 40, 10, DropPosition::Inside},
        {&full, 0, 40, 30, DropPosition::Inside},
        {&full, 0, 40, 39, DropPosition::Inside},
        // An empty group that can nest.
        {&empty, 0, 40, 9.9, DropPosition::Before},
        {&empty, 0, 40, 10, DropPosition::Inside},
        {&empty, 0, 40, 30, DropPosition::Inside},
        {&empty, 0, 40, 30.1, DropPosition::After},
        // A group at the last level is a plain row.
        {&full, 3, 40, 19, DropPosition::Before},
        {&full, 3, 40, 20, DropPosition::After},
        {&empty, 3, 0, 14, DropPosition::Before},
    };
    for (const Case& c : cases) {
        // The callback accepts everything, so only the row's kind, level, height and y decide the
        // result.
        const LinkDropDelegate delegate(*c.link, c.level, HierarchicalLinkRow::defaultMaxLevel, store,
                                        c.height, state, [](const QUuid&, DropPosition) { return true; });
        EXPECT_EQ(delegate.position(c.y), c.expected)
            << c.link->name.toStdString() << " level " << c.level << " h " << c.height << " y " << c.y;
    }
}

// QUuid::toString adds braces and makes 38 characters, which is refused; letter case does not
// matter.
TEST(LinkDropDelegatePayloadTest, OnlyThe36CharacterFormIsALink)
{
    const QUuid id = QUuid::createUuid();
    EXPECT_EQ(LinkDropDelegate::parsePayload(uuidString(id)), id);
    EXPECT_EQ(LinkDropDelegate::parsePayload(uuidString(id).toLower()), id);
    EXPECT_FALSE(LinkDropDelegate::parsePayload(id.toString()));        // braces
    EXPECT_FALSE(LinkDropDelegate::parsePayload(uuidString(id) + ' ')); // no trimming
    EXPECT_FALSE(LinkDropDelegate::parsePayload(QStringLiteral("https://example.org/")));
    EXPECT_FALSE(LinkDropDelegate::parsePayload(QString()));
}

TEST(DropIndicatorTest, BadgeShowsTheOneBasedLevelInTheMarkerColour)
{
    for (const int level : {0, 1, 2}) {
        EXPECT_EQ((DropIndicator{level, Qt::red}).number(), level + 1);
    }
    // numberText takes the number already counted from one, so 3 stays "3" and is not raised
    // again.
    EXPECT_EQ(DropIndicator::numberText(3), QStringLiteral("3"));
    const QColor accent(0, 0, 255);
    // The second colour is invalid, which makes the indicator fall back to the accent.
    for (const QColor& colour : {QColor(Qt::red), QColor()}) {
        QImage image(200, 20, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        DropIndicator{1, colour}.paint(painter, QRectF(0, 0, 200, 20), accent);
        painter.end();
        const QColor expected = colour.isValid() ? colour : accent;
        // The bar, right of the badge, in the marker colour; nothing outside the insets.
        EXPECT_EQ(image.pixelColor(100, 10), expected);
        // The image starts transparent, so alpha 0 proves that nothing was painted near the right
        // edge or above the bar.
        EXPECT_EQ(image.pixelColor(195, 10).alpha(), 0);
        EXPECT_EQ(image.pixelColor(100, 2).alpha(), 0);
    }
}

class LinkDropDelegateTest : public test::LinksTreeFixture
{
protected:
    void SetUp() override
    {
        // Must come before the model, which is built on the store dereferenced below.
        LinksTreeFixture::SetUp();
        model = std::make_unique<LinksTreeModel>(*store, &checker);
    }

    // The delegate of a row, as the view builds it: its acceptance test reads the row anew.
    LinkDropDelegate delegate(const char* name, qreal height = 30)
    {
        // The callback keeps the id rather than the node pointer, so it does not depend on that
        // node staying alive while the tree changes.
        const QUuid rowId = id(name);
        const LinksTreeModel::Node* node = model->node(rowId);
        return LinkDropDelegate(
            *node->link, node->depth, HierarchicalLinkRow::defaultMaxLevel, *store, height, state,
            [this, rowId](const QUuid& dragged, DropPosition p) {
                const LinksTreeModel::Node* current = model->node(rowId);
                // A row that has left the model accepts nothing.
                return current && HierarchicalLinkRow(*model, state, *current).canAcceptDrop(dragged, p);
            });
    }

    // Drags `dragged` over `row` at `y` and drops it there; the queued move then runs.
    bool drop(const char* dragged, const char* row, qreal y)
    {
        state.setDraggedLinkId(id(dragged));
        LinkDropDelegate d = delegate(row);
        d.dropEntered(y);
        d.dropUpdated(y);
        QMimeData mime;
        mime.setText(uuidString(id(dragged)));
        // True means the drop was taken, not that the link moved: A dropped beside x returns true
        // and stays where it is.
        const bool taken = d.performDrop(&mime, y, &context);
        // Cleared at once, before the move.
        EXPECT_FALSE(state.draggedLinkId());
        EXPECT_FALSE(state.dropTargetId());
        EXPECT_EQ(state.dropTargetPosition(), DropPosition::None);
        // Runs the queued move, so callers can check the tree as soon as this returns.
        QCoreApplication::processEvents();
        return taken;
    }

    // Passed to performDrop; as a fixture member it outlives the test body and the events
    // processed there.
    QObject context;
    std::unique_ptr<LinksTreeModel> model;
};

TEST_F(LinkDropDelegateTest, ReordersSiblings)
{
    struct Case
    {
        const char* dragged;
        const char* row;
        qreal y;
        QStringList expected;
    };
    // Rows here are 30 high and split at 15, so y 20 means after and y 5 means before. The third
    // case is a drop that is taken although the order stays the same.
    const Case cases[] = {
        {"A", "B", 20, {"B", "A", "C"}}, // after B
        {"C", "B", 5, {"A", "C", "B"}},  // before B
        {"A", "B", 5, {"A", "B", "C"}},  // before B: already there
        {"C", "A", 5, {"C", "A", "B"}},  // before the first top-level row
    };
    for (const Case& c : cases) {
        // Each case needs the original order, as the drops before it have changed the tree.
        SetUp();
        EXPECT_TRUE(drop(c.dragged, c.row, c.y));
        EXPECT_EQ(topNames().mid(0, 3), c.expected) << c.dragged << " on " << c.row;
    }
}

TEST_F(LinkDropDelegateTest, DropInsideAGroupAppends)
{
    // At height 30 the inside zone of G0 starts at 7.5, so y 20 is inside; the link goes behind
    // the existing members.
    EXPECT_TRUE(drop("A", "G0", 20));
    EXPECT_EQ(childNames("G0"), QStringList({"G1", "m", "A"}));
    EXPECT_TRUE(drop("B", "Empty", 15));
    EXPECT_EQ(childNames("Empty"), QStringList({"B"}));
}

TEST_F(LinkDropDelegateTest, RefusedPlacesShowNoMarkerAndMoveNothing)
{
    const QStringList before = topNames();
    // Over its own descendant: forbidden, no landing place.
    state.setDraggedLinkId(id("G0"));
    LinkDropDelegate overDescendant = delegate("x");
    EXPECT_EQ(overDescendant.dropUpdated(5), Qt::IgnoreAction);
    EXPECT_FALSE(state.dropTargetId());
    // A place the store refuses (beside x, at depth 3).
    state.setDraggedLinkId(id("A"));
    // y 25 is in the lower half of x, so this asks for a place after it in G2.
    EXPECT_EQ(delegate("x").dropUpdated(25), Qt::IgnoreAction);
    EXPECT_FALSE(state.dropTargetId());
    // Released there anyway: the state is clear and nothing moved.
    EXPECT_TRUE(drop("A", "x", 25));
    EXPECT_EQ(topNames(), before);
    EXPECT_EQ(childNames("G2"), QStringList({"x"}));
}

TEST_F(LinkDropDelegateTest, AForeignDragIsForbidden)
{
    // No dragged id is set in `state`, so the drag counts as foreign even though its text names an
    // existing link.
    LinkDropDelegate d = delegate("B");
    QMimeData mime;
    mime.setText(uuidString(id("A")));
    // This static check sees only the mime data, so it passes here; the missing dragged id is what
    // stops the drop later.
    EXPECT_TRUE(LinkDropDelegate::validateDrop(&mime));
    // A target left from earlier has to be cleared by the refused update, or its marker would
    // stay.
    state.setDropTargetId(id("B"));
    EXPECT_EQ(d.dropUpdated(20), Qt::IgnoreAction);
    EXPECT_FALSE(state.dropTargetId());
    EXPECT_FALSE(d.performDrop(&mime, 20, &context));
    QCoreApplication::processEvents();
    EXPECT_EQ(topNames().mid(0, 3), QStringList({"A", "B", "C"}));
    QMimeData noText;
    EXPECT_FALSE(LinkDropDelegate::validateDrop(&noText));
}

TEST_F(LinkDropDelegateTest, LeavingARowKeepsANeighboursLandingPlace)
{
    state.setDraggedLinkId(id("A"));
    LinkDropDelegate b = delegate("B");
    LinkDropDelegate c = delegate("C");
    EXPECT_EQ(c.dropUpdated(5), Qt::MoveAction);
    // Leaving clears the target only when it is the row's own. Otherwise a late exit from B would
    // wipe the place that C has just set.
    b.dropExited();
    EXPECT_EQ(state.dropTargetId(), id("C"));
    EXPECT_EQ(state.dropTargetPosition(), DropPosition::Before);
    c.dropExited();
    EXPECT_FALSE(state.dropTargetId());
}

TEST_F(LinkDropDelegateTest, TheMoveIsCheckedAgainWhenItRuns)
{
    state.setDraggedLinkId(id("A"));
    LinkDropDelegate d = delegate("G1");
    // Allowed at this moment: G1 is at depth 1, so A inside it would be at depth 2.
    EXPECT_EQ(d.dropUpdated(20), Qt::MoveAction);
    QMimeData mime;
    mime.setText(uuidString(id("A")));
    EXPECT_TRUE(d.performDrop(&mime, 20, &context));
    // Before the queued move runs, G1 is moved where A inside it would be too deep.
    store->moveLink(id("G2"), std::nullopt, 0);
    store->moveLink(id("Empty"), id("G0"), 0);
    // Works only because G2 has already been taken out: G1 now lands at depth 2 alone, and A
    // inside it would be at depth 3.
    store->moveLink(id("G1"), id("Empty"), 0);
    // Stops the test if one of the moves above was refused, since the check below would then prove
    // nothing.
    ASSERT_EQ(store->findLinkLocation(id("G1")).depth, 2);
    QCoreApplication::processEvents();
    // A is still at the top level: the acceptance given at drop time does not carry over to the
    // queued move.
    EXPECT_EQ(store->findLinkLocation(id("A")).depth, 0);
}

} // namespace
} // namespace marbletray
