/*
 * Checks that LinksTreeModel shows a LinkStore's nested tree as one flat list of rows in
 * pre-order, and keeps it so through edits. The tests change the store, not the model, then
 * compare modelText with treeText, two separate renderings of the same tree. KeptRows, built
 * before an edit, tells whether persistent indexes still name their links afterwards, and
 * ModelSignals records which row signals the edit caused. One suite runs a table of single edits
 * with their exact row spans; others chain edits, by hand or at random. Further tests cover
 * favicon decoding, missing files and tool tips.
 */
#include "views/LinksTreeModel.h"

#include "support/ShownText.h"
#include "views/LinksTreeFixture.h"

#include <QAbstractItemModelTester>
#include <QBuffer>
#include <QSignalSpy>

#include <algorithm>
#include <functional>
#include <random>

namespace marbletray {
namespace {

using test::group;
using test::webLink;

// Gives these tests a suite name of their own; the tree they start from has ten rows, from A at
// row 0 to Empty at row 9.
class LinksTreeModelTest : public test::LinksTreeFixture
{};

// Encodes a plain square in memory. PNG keeps the pixel size, so a test can tell which bytes an
// image was decoded from by its side alone.
QByteArray pngBytes(int side, QColor color = Qt::red)
{
    QImage image(side, side, QImage::Format_ARGB32);
    // A QImage made from a size starts with undefined pixels, so it is filled before it is saved.
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// "name:level" for every row, in order: what the view shows.
QString modelText(const LinksTreeModel& model)
{
    QStringList rows;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row, 0);
        const LinksTreeModel::Node* node = model.node(index);
        QString text = index.data().toString() + QLatin1Char(':') +
                       QString::number(index.data(LinksTreeModel::LevelRole).toInt());
        // Every row is a top-level row without members of its own, and its node answers
        // for it: its row, depth and place among its parent's members agree.
        const std::vector<LinksTreeModel::Node*>& siblings =
            node->parent ? node->parent->children : model.topLevel();
        // The range checks on the node's row come before the lookup in siblings and guard it: a
        // row of -1 or one past the end ends the condition there instead of reading outside the
        // vector.
        if (model.parent(index).isValid() || model.rowCount(index) != 0 || model.rowOf(*node) != row ||
            node->depth != index.data(LinksTreeModel::LevelRole).toInt() || model.indexOf(node->link->id) != index ||
            node->row < 0 || node->row >= static_cast<int>(siblings.size()) ||
            siblings[static_cast<size_t>(node->row)] != node ||
            node->depth != (node->parent ? node->parent->depth + 1 : 0) ||
            !model.flags(index).testFlag(Qt::ItemNeverHasChildren)) {
            // The mark makes the text differ from treeText, which adds none, so a broken row fails
            // the caller's comparison and shows in its message by name, as "G1:1!".
            text += QStringLiteral("!");
        }
        rows << text;
    }
    return rows.join(QLatin1Char(','));
}

// The store's tree in pre-order, as "name:depth".
QString treeText(const std::vector<LinkItem>& items, int depth = 0)
{
    QStringList rows;
    for (const LinkItem& item : items) {
        rows << item.name + QLatin1Char(':') + QString::number(depth);
        // An empty group adds no nested text. Without this check its empty string would be joined
        // as an entry of its own, and the tree would end in "Empty:0," with a stray comma that
        // modelText does not have.
        if (item.children && !item.children->empty()) {
            rows << treeText(*item.children, depth + 1);
        }
    }
    return rows.join(QLatin1Char(','));
}

// Every kind of row signal a view follows, counted.
struct ModelSignals
{
    // The spies record from here on, so this is built after the model and before the edit under
    // test; signals sent earlier are not counted.
    explicit ModelSignals(const QAbstractItemModel& model)
        : reset(&model, &QAbstractItemModel::modelReset)
        , layout(&model, &QAbstractItemModel::layoutChanged)
        , inserted(&model, &QAbstractItemModel::rowsInserted)
        , removed(&model, &QAbstractItemModel::rowsRemoved)
        , moved(&model, &QAbstractItemModel::rowsMoved)
        , changed(&model, &QAbstractItemModel::dataChanged)
    {}

    // "first-last" of each signal of `spy`, rows of the model's top level.
    static QStringList spans(const QSignalSpy& spy, int firstArgument)
    {
        QStringList out;
        // The row signals carry their parent index first and then the first and last row as
        // integers, hence firstArgument 1 for both callers. Rows 7 to 9 inserted in one go read
        // "7-9".
        for (const QList<QVariant>& signal : spy) {
            out << QStringLiteral("%1-%2")
                       .arg(signal.at(firstArgument).toInt())
                       .arg(signal.at(firstArgument + 1).toInt());
        }
        return out;
    }
    QStringList insertedRows() const { return spans(inserted, 1); }
    QStringList removedRows() const { return spans(removed, 1); }
    // Differs from spans because dataChanged carries two model indexes, top left and bottom right,
    // instead of row numbers. The recorded indexes are plain copies, so they keep the rows they
    // had when the signal was sent, whatever moves later.
    QStringList changedRows() const
    {
        QStringList out;
        for (const QList<QVariant>& signal : changed) {
            out << QStringLiteral("%1-%2")
                       .arg(signal.at(0).toModelIndex().row())
                       .arg(signal.at(1).toModelIndex().row());
        }
        return out;
    }

    QSignalSpy reset;
    QSignalSpy layout;
    QSignalSpy inserted;
    QSignalSpy removed;
    QSignalSpy moved;
    QSignalSpy changed;
};

// A kept index of every row, with the link it named.
struct KeptRows
{
    // Has to be built before the edit. Each persistent index is registered with the model, which
    // must carry it along as rows shift; the id beside it, at the same position in the other
    // vector, remembers which link it stood for.
    explicit KeptRows(const LinksTreeModel& model)
    {
        for (int row = 0; row < model.rowCount(); ++row) {
            indexes.emplace_back(model.index(row, 0));
            ids.push_back(model.node(model.index(row, 0))->link->id);
        }
    }

    // Names of the links whose kept index no longer names them. Those of removed links are
    // to be invalid; a replacement may also make a link's row anew (`strict` false), but no
    // kept index may ever name another link.
    QStringList lost(const LinksTreeModel& model, bool strict = true) const
    {
        QStringList out;
        for (size_t i = 0; i < indexes.size(); ++i) {
            const LinksTreeModel::Node* node = model.node(ids[i]);
            // A valid index has to sit on the row where the model now finds its link, so one that
            // has slid onto a neighbour is reported. An invalid index is accepted if the link is
            // gone, or if `strict` is off.
            const bool follows = indexes[i].isValid()
                                     ? node && indexes[i] == QPersistentModelIndex(model.indexOf(ids[i]))
                                     : !node || !strict;
            if (!follows) {
                // A link that is gone from the model has no name left to show, so its id stands in
                // for it.
                out << (node ? node->link->name : ids[i].toString());
            }
        }
        return out;
    }

    std::vector<QPersistentModelIndex> indexes;
    std::vector<QUuid> ids;
};

// The expected text is written out once by hand as well as taken from treeText, so a mistake
// shared by both renderings would still show.
TEST_F(LinksTreeModelTest, ShowsEveryNodeAsATopLevelRowInPreOrder)
{
    LinksTreeModel model(*store, &checker);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(modelText(model), QStringLiteral("A:0,B:0,C:0,G0:0,G1:1,G2:2,x:3,m:1,E:0,Empty:0"));
    EXPECT_EQ(modelText(model), treeText(store->links()));
    // Rows are named by position alone: an index kept by a view still names its row after
    // rows before it come and go.
    EXPECT_EQ(model.index(6, 0).internalId(), 0u);
    // Row 3 is G0, which has two members in the store. Asking for a child of it still gives an
    // invalid index, because its members are rows 4 to 7 of the same flat list.
    EXPECT_FALSE(model.index(0, 0, model.index(3, 0)).isValid());
    // Ten rows end at row 9, so row 10 is the first one out of range.
    EXPECT_FALSE(model.index(10, 0).isValid());
}

// Runs the edits one after another on the same store and model, so each starts from the tree the
// one before it left. Their order matters: "outdent" looks up "x2", a name that exists only after
// the first edit, and the later entries rely on groups added by earlier ones.
TEST_F(LinksTreeModelTest, EveryEditKeepsTheModelInLineWithTheStore)
{
    LinksTreeModel model(*store, &checker);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    struct Edit
    {
        const char* name;
        std::function<void()> apply;
        bool strict = true; ///< every kept index of a link that stays follows it
    };
    // Edits a copy and hands it back. The copy keeps its id, which is how the store and the model
    // know it for the same link under a new name.
    const auto renamed = [this](const char* name, const char* to) {
        LinkItem copy = *test::byName(store->links(), QString::fromUtf8(name));
        copy.name = QString::fromUtf8(to);
        store->updateLink(copy);
    };
    const std::vector<Edit> edits = {
        {"rename a nested link", [&] { renamed("x", "x2"); }},
        {"reorder the top level", [&] { store->moveLink(id("C"), std::nullopt, 0); }},
        {"move a link down its list", [&] { store->moveLink(id("C"), std::nullopt, 3); }},
        {"move a link into a nested group", [&] { store->moveLink(id("A"), id("G1"), 0); }},
        {"move a group out", [&] { store->moveLink(id("G2"), std::nullopt, 1); }},
        {"move a group with members down past a group", [&] { store->moveLink(id("G2"), std::nullopt, 3); }},
        {"move a group with members up into another", [&] { store->moveLink(id("G2"), id("G0"), 0); }},
        {"indent", [&] { store->indentLink(id("E")); }},
        {"outdent", [&] { store->outdentLink(id("x2")); }},
        {"add into the empty group", [&] { store->addLinkToGroup(webLink("new"), id("Empty")); }},
        {"add a group with members",
         [&] {
             store->addLink(group("Added", {webLink("p"), group("Q", {webLink("q")})}));
         }},
        {"insert a group with members in the middle",
         [&] {
             store->insertLinkAtDestination(group("Mid", {webLink("y")}), id("G0"), 1);
         }},
        {"sort a group's members",
         [&] {
             LinkItem g = *test::byName(store->links(), QStringLiteral("Added"));
             // Reverses the members of the copied group, p and Q, to Q and p. The store's own list
             // changes only when the copy is passed to updateLink with Children::Replace.
             std::reverse(g.children->edit().begin(), g.children->edit().end());
             store->updateLink(g, true, LinkStore::Children::Replace);
         }},
        {"remove a group", [&] { store->removeLink(*test::byName(store->links(), QStringLiteral("G0"))); }},
        {"replace the whole tree",
         [&] {
             store->setLinks({group("R", {group("S", {webLink("t")})}), webLink("u")});
         },
         false},
        {"replace the tree with a link moved into a group and one added",
         [&] {
             std::vector<LinkItem> tree = store->links();
             // Copied before pop_back destroys the original. With the tree R { S { t } }, u this
             // leaves R { S { t }, u }, v: u keeps its id but gains a parent, so its row may be
             // made anew and the edit is not strict.
             LinkItem u = tree.back();
             tree.pop_back();
             tree.front().children->edit().push_back(u);
             tree.push_back(webLink("v"));
             store->setLinks(tree);
         },
         false},
        {"empty the tree", [&] { store->setLinks({}); }},
    };
    // Checks the starting point, so that a mismatch in the loop can be put down to the edit named
    // in the trace.
    ASSERT_EQ(modelText(model), treeText(store->links()));
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.name);
        // Taken again for each edit, so links added by one edit are followed through the next.
        const KeptRows kept(model);
        edit.apply();
        EXPECT_EQ(modelText(model), treeText(store->links()));
        EXPECT_EQ(kept.lost(model, edit.strict), QStringList());
    }
}

// A rename has to reach a view as a change of one row. Were the row removed and inserted instead,
// a view would lose what it ties to the row, such as selection, and the kept index would turn
// invalid.
TEST_F(LinksTreeModelTest, ARenameChangesItsRowOnly)
{
    LinksTreeModel model(*store, &checker);
    const QPersistentModelIndex x = model.indexOf(id("x"));
    const QPersistentModelIndex m = model.indexOf(id("m"));
    ModelSignals seen(model);

    LinkItem copy = *model.node(id("x"))->link;
    copy.name = QStringLiteral("renamed");
    store->updateLink(copy);

    // Sums the five structural signals, so a single comparison shows that none was sent.
    // dataChanged is left out because it is the one expected.
    EXPECT_EQ(seen.reset.size() + seen.layout.size() + seen.inserted.size() + seen.removed.size() +
                  seen.moved.size(),
              0);
    EXPECT_EQ(seen.changedRows(), QStringList({"6-6"}));
    ASSERT_TRUE(x.isValid());
    EXPECT_EQ(x.data().toString(), QStringLiteral("renamed"));
    EXPECT_EQ(m.data().toString(), QStringLiteral("m"));
}

// Follows one move through both of its effects: the link takes a new row, depth and parent, and
// the rows it passes shift by one while those beyond it keep their place.
TEST_F(LinksTreeModelTest, AMovedLinksKeptIndexFollowsItAndOthersStayPut)
{
    LinksTreeModel model(*store, &checker);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    const QPersistentModelIndex a = model.indexOf(id("A"));
    const QPersistentModelIndex b = model.indexOf(id("B"));
    const QPersistentModelIndex g1 = model.indexOf(id("G1"));
    const QPersistentModelIndex x = model.indexOf(id("x"));
    const QPersistentModelIndex e = model.indexOf(id("E"));
    ModelSignals seen(model);

    // A B C G0 G1 G2 x m E Empty -> B C G0 G1 A G2 x m E Empty
    store->moveLink(id("A"), id("G1"), 0);

    EXPECT_EQ(seen.moved.size() + seen.removed.size() + seen.inserted.size() + seen.reset.size() +
                  seen.layout.size(),
              0);
    // A leaves row 0 for row 4, and B, C, G0 and G1 each go up by one, so rows 0 to 4 show
    // something else. G2 was at row 5 and still is, so the span ends there.
    EXPECT_EQ(seen.changedRows(), QStringList({"0-4"}));
    EXPECT_EQ(a.row(), 4);
    // A is now a member of G1, which lies in G0: depth 0 for G0, 1 for G1 and 2 for A.
    EXPECT_EQ(a.data(LinksTreeModel::LevelRole).toInt(), 2);
    EXPECT_EQ(b.row(), 0);
    EXPECT_EQ(g1.row(), 3);
    EXPECT_EQ(x.row(), 6);
    EXPECT_EQ(e.row(), 8);
    EXPECT_EQ(model.node(id("A"))->depth, 2);
    EXPECT_EQ(model.node(id("A"))->parent, model.node(id("G1")));
    EXPECT_EQ(modelText(model), treeText(store->links()));
}

// Each edit signals the rows it touched and no other: no reset, no new layout, no move of
// rows (a view lays out every row again after one).
struct RowsEdit
{
    // Also becomes the end of the test's name, where GoogleTest accepts only letters, digits and
    // underscores and wants no duplicates; hence the names without spaces.
    const char* name;
    // Gets the store and a lookup from name to id as arguments, because the table is a global
    // built without a fixture: neither exists until a test runs.
    std::function<void(LinkStore&, const std::function<QUuid(const char*)>&)> apply;
    QStringList changed;  ///< "first-last" of each dataChanged
    QStringList inserted; ///< of each rowsInserted
    QStringList removed;  ///< of each rowsRemoved
};

// The same tree as LinksTreeModelTest, with one RowsEdit as its parameter. Every table entry gets
// a new fixture, so unlike a chained run the row numbers in the table count from the untouched
// tree.
class LinksTreeModelEditTest : public test::LinksTreeFixture, public ::testing::WithParamInterface<RowsEdit>
{};

// Makes one edit from the table and compares the exact spans signalled. The counts of resets,
// layouts and moves have to be zero, and the tree and the kept indexes are checked too, so a model
// that signals the right rows but shows the wrong ones still fails.
TEST_P(LinksTreeModelEditTest, SignalsTheRowsItTouchedOnly)
{
    const RowsEdit& edit = GetParam();
    LinksTreeModel model(*store, &checker);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // A minute on: every edit that stamps a date stamps a new one.
    const test::FakeClock::Guard clock = test::FakeClock::install(QDateTime::currentDateTimeUtc().addSecs(60));
    const KeptRows kept(model);
    // Comes after the model is built, so rows made while it is set up are not taken for the edit's
    // own.
    ModelSignals seen(model);

    edit.apply(*store, [this](const char* name) { return id(name); });

    EXPECT_EQ(seen.reset.size(), 0);
    EXPECT_EQ(seen.layout.size(), 0);
    EXPECT_EQ(seen.moved.size(), 0);
    EXPECT_EQ(seen.changedRows(), edit.changed);
    EXPECT_EQ(seen.insertedRows(), edit.inserted);
    EXPECT_EQ(seen.removedRows(), edit.removed);
    EXPECT_EQ(modelText(model), treeText(store->links()));
    // Strict for the whole table, including the entries that replace the tree: a link that stays
    // must keep its index even when its row is sent over again by setLinks.
    EXPECT_EQ(kept.lost(model), QStringList());
}

// Rows: 0 A, 1 B, 2 C, 3 G0, 4 G1, 5 G2, 6 x, 7 m, 8 E, 9 Empty. A move's row counts its list
// with the link still in it.
const RowsEdit rowsEdits[] = {
    {"rename", [](LinkStore& s, auto id) {
         LinkItem copy = *s.link(id("x"));
         copy.name = QStringLiteral("renamed");
         s.updateLink(copy);
     }, {"6-6"}, {}, {}},
    {"noteSave", [](LinkStore& s, auto id) {
         LinkItem copy = *s.link(id("m"));
         copy.noteContent = QStringLiteral("typed");
         copy.contentModifiedAt = QDateTime::currentDateTimeUtc();
         s.updateLink(copy, false);
     }, {"7-7"}, {}, {}},
    {"renameGroup", [](LinkStore& s, auto id) {
         LinkItem copy = *s.link(id("G1"));
         copy.name = QStringLiteral("renamed");
         s.updateLink(copy);
     }, {"4-4"}, {}, {}},
    {"moveDownOne", [](LinkStore& s, auto id) { s.moveLink(id("A"), std::nullopt, 2); }, {"0-1"}, {}, {}},
    {"moveUpOne", [](LinkStore& s, auto id) { s.moveLink(id("E"), std::nullopt, 3); }, {"3-8"}, {}, {}},
    {"moveDownPastAGroup", [](LinkStore& s, auto id) { s.moveLink(id("A"), std::nullopt, 4); }, {"0-7"}, {}, {}},
    {"moveUpWithinAGroup", [](LinkStore& s, auto id) { s.moveLink(id("m"), id("G0"), 0); }, {"4-7"}, {}, {}},
    {"moveOut", [](LinkStore& s, auto id) { s.moveLink(id("x"), std::nullopt, 0); }, {"0-6"}, {}, {}},
    {"moveGroupWithMembers", [](LinkStore& s, auto id) { s.moveLink(id("G1"), std::nullopt, 5); },
     {"4-8"}, {}, {}},
    {"moveGroupIntoAGroup", [](LinkStore& s, auto id) { s.moveLink(id("G2"), id("Empty"), 0); },
     {"5-9"}, {}, {}},
    {"indent", [](LinkStore& s, auto id) { s.indentLink(id("E")); }, {"8-8"}, {}, {}},
    {"outdent", [](LinkStore& s, auto id) { s.outdentLink(id("m")); }, {"7-7"}, {}, {}},
    {"addToGroup", [](LinkStore& s, auto id) { s.addLinkToGroup(webLink("new"), id("Empty")); }, {},
     {"10-10"}, {}},
    {"insertGroupWithMembers", [](LinkStore& s, auto id) {
         // Place 1 in G0 is just before m, at row 7. The new group and its two members arrive as
         // one insertion of three rows, 7 to 9, and m ends at row 10.
         s.insertLinkAtDestination(group("New", {webLink("p"), webLink("q")}), id("G0"), 1);
     }, {}, {"7-9"}, {}},
    {"deleteGroup", [](LinkStore& s, auto id) { s.removeLink(*s.link(id("G1"))); }, {}, {}, {"4-6"}},
    {"deleteTop", [](LinkStore& s, auto id) { s.removeLink(*s.link(id("B"))); }, {}, {}, {"1-1"}},
    {"sortMembers", [](LinkStore& s, auto id) {
         LinkItem g = *s.link(id("G0"));
         // Turns G1, m into m, G1. The group's own row 3 is untouched, while m moves up to row 4
         // and G1, G2 and x follow it at rows 5 to 7.
         std::reverse(g.children->edit().begin(), g.children->edit().end());
         s.updateLink(g, false, LinkStore::Children::Replace);
     }, {"4-7"}, {}, {}},
    {"replaceMembers", [](LinkStore& s, auto id) {
         LinkItem g = *s.link(id("G0"));
         // Puts a different link in the place of m. With a new id it is no rename: the row of m is
         // removed and another inserted at the same row 7, so an index kept on m turns invalid
         // rather than naming n.
         g.children->edit().back() = webLink("n");
         s.updateLink(g, false, LinkStore::Children::Replace);
     }, {}, {"7-7"}, {"7-7"}},
    {"syncReplacesTheTreeWithOneLinkMoved", [](LinkStore& s, auto id) {
         // As a sync brings it: the same tree, E moved before C.
         std::vector<LinkItem> tree = s.links();
         // Index 4 counts top-level links, so this is E even though its row is 8. It is a copy,
         // not a reference, because the erase below shifts the elements.
         const LinkItem e = tree[4];
         tree.erase(tree.begin() + 4);
         // Index 2 is C's place, which the erase further down the list left alone. The top level
         // becomes A, B, E, C, G0, Empty, so E is at row 2 and the rows from C to m go down by
         // one, up to row 8.
         tree.insert(tree.begin() + 2, e);
         s.setLinks(tree);
         Q_UNUSED(id);
     }, {"2-8"}, {}, {}},
    {"syncReplacesTheTreeWithOneLinkAdded", [](LinkStore& s, auto id) {
         std::vector<LinkItem> tree = s.links();
         // Follows the path G0, then G1, and adds after G2. In pre-order that is below x, the last
         // row inside G2, so the new link is row 7.
         tree[3].children->edit()[0].children->edit().push_back(webLink("new"));
         s.setLinks(tree);
         Q_UNUSED(id);
     }, {}, {"7-7"}, {}},
    {"syncReplacesTheTreeWithOneRenamed", [](LinkStore& s, auto id) {
         std::vector<LinkItem> tree = s.links();
         // The second member of G0 is m, at row 7. The id is kept, so although the whole tree is
         // handed over, one row changes.
         tree[3].children->edit()[1].name = QStringLiteral("renamed");
         s.setLinks(tree);
         Q_UNUSED(id);
     }, {"7-7"}, {}, {}},
};

INSTANTIATE_TEST_SUITE_P(Edits, LinksTreeModelEditTest, ::testing::ValuesIn(rowsEdits),
                         [](const ::testing::TestParamInfo<RowsEdit>& info) {
                             // Replaces the running number GoogleTest would use by default, so a
                             // failing edit can be told from the test's name.
                             return std::string(info.param.name);
                         });

// Covers the move of a selection rather than of one link: the chosen links leave their places and
// land together, in their order, with the members of a group coming along.
TEST_F(LinksTreeModelTest, SeveralTopLevelRowsMovedAtOnceAreMovesOfTheirRowsOnly)
{
    LinksTreeModel model(*store, &checker);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    const KeptRows kept(model);
    ModelSignals seen(model);

    // Positions and destination count top-level links as they stand before the move: 0 is A, 3 is
    // G0 and 5 is Empty, so both land before Empty.
    store->moveLinks({0, 3}, 5); // B C E A G0 Empty

    EXPECT_EQ(topNames(), QStringList({"B", "C", "E", "A", "G0", "Empty"}));
    EXPECT_EQ(seen.moved.size() + seen.removed.size() + seen.inserted.size() + seen.reset.size() +
                  seen.layout.size(),
              0);
    EXPECT_EQ(modelText(model), treeText(store->links()));
    EXPECT_EQ(kept.lost(model), QStringList());
}

// Many random edits of every kind: after each the rows mirror the store, every kept index
// still names its link, and the model's own checks hold.
TEST_F(LinksTreeModelTest, RandomEditsKeepTheRowsInLineWithTheStore)
{
    LinksTreeModel model(*store, &checker);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // The fixed seed gives the same run of edits each time a build is run, so a failing step can
    // be reached again.
    std::mt19937 random(37);
    // Gives a number from 0 to count - 1 and needs a count of at least 1, as the distribution's
    // lower bound may not exceed its upper one. Callers add 1 where a list may be empty, or run
    // only when there are nodes.
    const auto pick = [&random](int count) { return std::uniform_int_distribution<int>(0, count - 1)(random); };
    int made = 0;
    // Every node of the store's tree, and the groups, in pre-order.
    const auto everyNode = [this](bool groupsOnly) {
        // Holds copies, so a picked link stays usable while the store's own lists change under an
        // edit.
        std::vector<LinkItem> out;
        // A lambda cannot call itself by name, so it is passed to itself as the second argument.
        const auto walk = [&](const std::vector<LinkItem>& list, const auto& self) -> void {
            for (const LinkItem& item : list) {
                if (!groupsOnly || item.isGroup()) {
                    out.push_back(item);
                }
                if (item.children) {
                    self(*item.children, self);
                }
            }
        };
        walk(store->links(), walk);
        return out;
    };
    const auto membersOf = [this](const std::optional<QUuid>& groupId) {
        const LinkItem* g = groupId ? store->link(*groupId) : nullptr;
        // For a group, the number of its members, with 0 if it has no list; for no group at all,
        // the number of top-level links. Adding 1 in a pick makes the end of the list a possible
        // place too.
        return static_cast<int>(g ? (g->children ? g->children->size() : 0) : store->links().size());
    };
    // A group, or the top level.
    const auto anyPlace = [&]() -> std::optional<QUuid> {
        const std::vector<LinkItem> groups = everyNode(true);
        // One choice more than there are groups: 0 stands for the top level, and 1 and up for the
        // groups. In the starting tree, with four groups, 1 is G0 and 4 is Empty.
        const int choice = pick(static_cast<int>(groups.size()) + 1);
        return choice == 0 ? std::nullopt : std::optional<QUuid>(groups[size_t(choice - 1)].id);
    };
    const auto newLink = [&]() {
        ++made;
        const QString name = QStringLiteral("n%1").arg(made);
        // About one new link in three is a group holding a web link and an empty group, as n7 {
        // n7a, n7g {} }, so rows keep coming in blocks and there are places for links to go.
        return pick(3) == 0 ? group(name, {webLink(name + QStringLiteral("a")), group(name + QStringLiteral("g"))})
                            : webLink(name);
    };

    for (int step = 0; step < 600; ++step) {
        const std::vector<LinkItem> nodes = everyNode(false);
        const KeptRows kept(model);
        // An empty tree leaves nothing to edit, so the step is an insert, which also lets the run
        // go on after the last link is removed. Otherwise there are nine kinds, with moves taking
        // two of them.
        const int kind = nodes.empty() ? 0 : pick(9);
        QString what;
        bool strict = true;
        const LinkItem target = nodes.empty() ? LinkItem() : nodes[size_t(pick(static_cast<int>(nodes.size())))];
        switch (kind) {
        case 0: {
            const std::optional<QUuid> place = anyPlace();
            what = QStringLiteral("insert");
            store->insertLinkAtDestination(newLink(), place, pick(membersOf(place) + 1));
            break;
        }
        case 1:
            what = QStringLiteral("remove ") + target.name;
            store->removeLink(target);
            break;
        case 2:
        case 3: {
            const std::optional<QUuid> place = anyPlace();
            what = QStringLiteral("move ") + target.name;
            // The place is picked freely and may be the link itself or a group inside it, so the
            // store is asked first. A refused move leaves the tree as it was, and the step still
            // checks it.
            if (store->canMove(target.id, place)) {
                store->moveLink(target.id, place, pick(membersOf(place) + 1));
            }
            break;
        }
        case 4:
            what = QStringLiteral("indent/outdent ") + target.name;
            // Half the time an indent is tried. If the link cannot be indented, or the other half
            // came up, it is outdented where possible; where neither can be done the step changes
            // nothing.
            if (pick(2) == 0 && store->canIndent(target.id)) {
                store->indentLink(target.id);
            } else if (store->canOutdent(target.id)) {
                store->outdentLink(target.id);
            }
            break;
        case 5: {
            what = QStringLiteral("rename ") + target.name;
            LinkItem renamed = target;
            renamed.name += QStringLiteral("'");
            store->updateLink(renamed);
            break;
        }
        case 6: {
            what = QStringLiteral("shuffle members of ") + target.name;
            LinkItem shuffled = target;
            // A replaced list may make rows anew, so a kept index is allowed to turn invalid, but
            // still not to name another link.
            strict = false;
            if (shuffled.children) {
                std::shuffle(shuffled.children->edit().begin(), shuffled.children->edit().end(), random);
                store->updateLink(shuffled, false, LinkStore::Children::Replace);
            }
            break;
        }
        case 7: {
            // As a sync does: the whole tree again, with one list reordered and a link added.
            what = QStringLiteral("replace the tree");
            strict = false;
            std::vector<LinkItem> tree = store->links();
            if (tree.size() >= 2) {
                // Both picks may hit the same entry, which leaves the order as it was; the link
                // added below still makes the step an edit.
                std::swap(tree[size_t(pick(int(tree.size())))], tree[size_t(pick(int(tree.size())))]);
            }
            tree.insert(tree.begin() + pick(int(tree.size()) + 1), newLink());
            store->setLinks(tree);
            break;
        }
        case 8: {
            what = QStringLiteral("move several");
            const int count = static_cast<int>(store->links().size());
            // The two positions may be equal or out of order, so the model also has to follow the
            // store through those selections. There is at least one top-level link here, since an
            // empty tree goes to case 0.
            store->moveLinks({qint64(pick(count)), qint64(pick(count))}, pick(count + 1));
            break;
        }
        }
        SCOPED_TRACE(QStringLiteral("step %1: %2").arg(step).arg(what).toStdString());
        // An assertion rather than an expectation: later steps build on this tree, so the run ends
        // at the first step that breaks it.
        ASSERT_EQ(modelText(model), treeText(store->links()));
        ASSERT_EQ(kept.lost(model, strict), QStringList());
    }
}

// Compares cache keys, which stay the same for copies of one image and differ for a newly decoded
// one. An equal key therefore shows that the favicon was kept, even where a second decoding would
// look just the same.
TEST_F(LinksTreeModelTest, EachFaviconIsDecodedOncePerLinkAndBytes)
{
    LinkItem web = webLink("W");
    web.faviconData = pngBytes(16);
    store->addLink(web);
    LinksTreeModel model(*store, &checker);
    const qint64 decoded = model.favicon(*model.node(web.id)).cacheKey();
    ASSERT_EQ(model.favicon(*model.node(web.id)).size(), QSize(16, 16));
    // Looks the node up afresh on each call, because an edit may replace the node of the link.
    const auto sameImage = [&] { return model.favicon(*model.node(web.id)).cacheKey() == decoded; };

    LinkItem other = *model.node(id("B"))->link;
    other.name = QStringLiteral("B2");
    store->updateLink(other);
    EXPECT_TRUE(sameImage()) << "another link's edit";
    LinkItem renamed = *model.node(web.id)->link;
    renamed.name = QStringLiteral("W2");
    store->updateLink(renamed);
    EXPECT_TRUE(sameImage()) << "a rename";
    store->moveLink(web.id, id("G1"), 0);
    EXPECT_TRUE(sameImage()) << "a move into a group, which makes its row anew";

    // New bytes: a new image.
    std::vector<LinkItem> tree = store->links();
    // A std::function, so that the lambda can call itself by name: the move above put the link
    // inside G1, and a search of the top level alone would miss it.
    std::function<void(std::vector<LinkItem>&)> setIcon = [&](std::vector<LinkItem>& list) {
        for (LinkItem& item : list) {
            if (item.id == web.id) {
                item.faviconData = pngBytes(24);
            }
            if (item.children) {
                setIcon(item.children->edit());
            }
        }
    };
    setIcon(tree);
    // The id is the same and the bytes are not, so an image kept by id alone would still be 16
    // pixels wide below.
    store->setLinks(tree);
    EXPECT_EQ(model.favicon(*model.node(web.id)).size(), QSize(24, 24));
}

TEST_F(LinksTreeModelTest, AFaviconIsDecodedWhenItsRowIsDrawnAndOnlyTheLastDrawnAreKept)
{
    // A large tree opens without decoding the favicons of rows never shown.
    LinkItem web = webLink("W");
    web.faviconData = pngBytes(16);
    store->addLink(web);
    std::vector<LinkItem> many;
    // A hundred more than the model keeps, so drawing them all has to push earlier images out. The
    // sides go round 16, 17 and 18, and the links share one name, so they are told apart by id.
    for (int i = 0; i < LinksTreeModel::faviconsKept + 100; ++i) {
        LinkItem link = webLink("many");
        link.faviconData = pngBytes(16 + i % 3);
        many.push_back(link);
    }
    std::vector<LinkItem> tree = store->links();
    tree.insert(tree.end(), many.begin(), many.end());
    store->setLinks(tree);
    LinksTreeModel model(*store, &checker);
    EXPECT_EQ(model.decodedFavicons(), 0);
    EXPECT_EQ(model.favicon(*model.node(web.id)).size(), QSize(16, 16));
    EXPECT_EQ(model.decodedFavicons(), 1);
    // Every row drawn once, as a sweep through the list draws them: no more than a few
    // screens of them are kept, the last drawn, and any row still draws its own.
    for (const LinkItem& link : many) {
        EXPECT_FALSE(model.favicon(*model.node(link.id)).isNull());
    }
    // With W that makes faviconsKept + 101 images drawn, yet the count stops at the limit. W was
    // drawn first, so it is among those dropped, and the next line has it decoded again.
    EXPECT_EQ(model.decodedFavicons(), LinksTreeModel::faviconsKept);
    EXPECT_EQ(model.favicon(*model.node(web.id)).size(), QSize(16, 16)) << "decoded again when drawn again";
}

// Looks at the nodes behind the rows, with their parents, members and depths, and at the updated
// signal, through three edits in a row.
TEST_F(LinksTreeModelTest, MirrorsTheStoreThroughEdits)
{
    LinksTreeModel model(*store, &checker);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(model.rowCount(), 10);
    // Ten rows but six top-level nodes: G1, G2, x and m are rows of the flat list, yet belong to
    // G0 or to a group inside it.
    ASSERT_EQ(model.topLevel().size(), 6u);
    EXPECT_EQ(model.node(id("G0"))->children.size(), 2u);
    const QModelIndex x = model.indexOf(id("x"));
    EXPECT_EQ(x.data().toString(), QStringLiteral("x"));
    EXPECT_EQ(x.data(LinksTreeModel::LevelRole).toInt(), 3);
    EXPECT_EQ(model.node(x)->parent->link->name, QStringLiteral("G2"));

    QSignalSpy updated(&model, &LinksTreeModel::updated);
    store->moveLink(id("A"), id("G1"), 0);
    store->moveLink(id("m"), std::nullopt, 0);
    const LinkItem e = *test::byName(store->links(), QStringLiteral("E"));
    store->removeLink(e);
    // One signal for each of the two moves and the removal, however many rows an edit touches.
    EXPECT_EQ(updated.size(), 3);
    // E is gone, so ten rows become nine: m, B, C, G0, G1, A, G2, x, Empty. At the top level A and
    // E left and m came, which makes five.
    EXPECT_EQ(model.rowCount(), 9);
    EXPECT_EQ(model.topLevel().size(), 5u);
    EXPECT_EQ(model.index(0, 0).data().toString(), QStringLiteral("m"));
    const LinksTreeModel::Node* a = model.node(id("A"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->depth, 2);
    EXPECT_EQ(a->parent->link->name, QStringLiteral("G1"));
    // An id the model does not know gives a null node and an invalid index, so callers can test
    // for a link without looking it up in the store first.
    EXPECT_EQ(model.node(QUuid::createUuid()), nullptr);
    EXPECT_FALSE(model.indexOf(QUuid::createUuid()).isValid());
}

TEST_F(LinksTreeModelTest, ListsGroupsInPreOrderWithDepths)
{
    LinksTreeModel model(*store, &checker);
    QStringList seen;
    for (const LinksTreeModel::Node* node : model.groupsInOrder()) {
        seen << QStringLiteral("%1:%2").arg(node->link->name).arg(node->depth);
    }
    // Links are left out and a group without members is not. The depths are the same as in the
    // full list, so G2 keeps its 2 although x and m are missing around it.
    EXPECT_EQ(seen, QStringList({"G0:0", "G1:1", "G2:2", "Empty:0"}));
}

TEST_F(LinksTreeModelTest, DecodesFaviconsOnceAndRefusesOversizedImages)
{
    const auto png = [](int side) { return pngBytes(side); };
    EXPECT_EQ(LinksTreeModel::decodeFavicon(png(32)).size(), QSize(32, 32));
    // A refused image comes back null, in the same way as bytes that are no image and empty bytes,
    // so callers have one case to handle.
    EXPECT_TRUE(LinksTreeModel::decodeFavicon(png(2048)).isNull());
    EXPECT_TRUE(LinksTreeModel::decodeFavicon(QByteArray("not an image")).isNull());
    EXPECT_TRUE(LinksTreeModel::decodeFavicon(QByteArray()).isNull());

    LinkItem web = webLink("W");
    web.faviconData = png(16);
    store->addLink(web);
    LinksTreeModel model(*store, &checker);
    EXPECT_EQ(model.favicon(*model.node(web.id)).size(), QSize(16, 16));
}

// The checker answers only when told to, by the number of the request, so the test decides when an
// answer arrives and can let one come after the path has changed.
TEST_F(LinksTreeModelTest, FlagsMissingFilesOnlyForTheirCurrentPath)
{
    const QString present = env.writeFile(QStringLiteral("here.txt"), "x");
    const QString missing = env.filesDir() + QStringLiteral("/gone.txt");
    LinkItem file = LinkItem::make(QStringLiteral("F"), missing, LinkType::File);
    LinkItem note = LinkItem::makeNote(QStringLiteral("N"));
    store->addLink(file);
    store->addLink(note);
    LinksTreeModel model(*store, &checker);
    QSignalSpy allChanges(&model, &QAbstractItemModel::dataChanged);
    // Changes of the broken state only (an edit of the row signals its own change).
    const auto changed = [&allChanges] {
        QList<QList<QVariant>> broken;
        for (const QList<QVariant>& signal : allChanges) {
            // The third argument of dataChanged lists the changed roles. A signal with an empty
            // list, which in Qt means that any role may have changed, is not counted here.
            if (signal.at(2).value<QList<int>>().contains(LinksTreeModel::BrokenRole)) {
                broken << signal;
            }
        }
        return broken;
    };
    // Only the file is tested; web links, groups and notes never are.
    ASSERT_EQ(checker.requests().size(), 1u);
    EXPECT_EQ(checker.requests()[0].path, missing);
    // Until an answer comes the file counts as present, so a row does not show as broken while its
    // path is still being tested.
    EXPECT_FALSE(model.indexOf(file.id).data(LinksTreeModel::BrokenRole).toBool());

    // The path changes before the answer: the late answer for the old path is ignored.
    LinkItem moved = *model.node(file.id)->link;
    moved.path = present;
    store->updateLink(moved);
    ASSERT_EQ(checker.requests().size(), 2u);
    checker.answer(0, false);
    EXPECT_FALSE(model.indexOf(file.id).data(LinksTreeModel::BrokenRole).toBool());
    EXPECT_TRUE(changed().isEmpty());
    checker.answer(1, true);
    EXPECT_FALSE(model.indexOf(file.id).data(LinksTreeModel::BrokenRole).toBool());

    moved.path = missing;
    // Back to the first path, which was asked about before; it is tested again as request 2
    // instead of reusing the answer that was ignored.
    store->updateLink(moved);
    ASSERT_EQ(checker.requests().size(), 3u);
    checker.answer(2, false);
    EXPECT_TRUE(model.indexOf(file.id).data(LinksTreeModel::BrokenRole).toBool());
    // Counted since the start of the test, so the ignored answer and the one that found the file
    // sent no change of this role; only going from present to missing did.
    EXPECT_EQ(changed().size(), 1);
}

TEST_F(LinksTreeModelTest, PathToolTipsShowMarkupAsText)
{
    // Three ways a tool tip read as rich text would lose or change characters: tags in a file
    // path, tags with an ampersand in an address, and a double space with a line break, which HTML
    // folds into single spaces.
    const QString paths[] = {
        QStringLiteral("/home/u/") + test::markup() + QStringLiteral(".pdf"),
        QStringLiteral("https://a.org/?q=<b>bold</b>&x=1"),
        QStringLiteral("/two  spaces/and\na line"),
    };
    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        LinkItem link = webLink("odd");
        link.path = path;
        // Replaces the fixture's tree, so the odd link is row 0 of the model built next.
        store->setLinks({link});
        LinksTreeModel model(*store, &checker);
        // As written, on one line: a line break shows as its symbol.
        EXPECT_EQ(test::shownToolTip(model.index(0, 0).data(Qt::ToolTipRole).toString()),
                  QString(path).replace(QLatin1Char('\n'), QChar(0x240A)));
    }
}

} // namespace
} // namespace marbletray
