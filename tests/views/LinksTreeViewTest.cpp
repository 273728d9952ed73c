#include "views/LinksTreeView.h"

#include "support/InstalledStrings.h"
#include "support/Waits.h"
#include "views/DragEdgeScroller.h"
#include "views/DragRunner.h"
#include "views/LinksTreeFixture.h"
#include "views/LinksTreeModel.h"

#include <QAccessible>
#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QHeaderView>
#include <QKeySequence>
#include <QMenu>
#include <QMimeData>
#include <QScopeGuard>
#include <QStyleHints>
#include <QTest>

#include <functional>
#include <random>

namespace marbletray {
namespace {

// Offscreen has no drag loop: this runner sends the drag events a real one would, to the
// viewport at scripted points, and records what the view showed after each move.
class ScriptedDragRunner final : public DragRunner
{
public:
    struct Step
    {
        bool accepted = false;
        QRect marker;
        std::optional<QUuid> target;
        int number = 0;
    };

    ScriptedDragRunner(LinksTreeView& view, std::vector<QPoint> points, bool release)
        : m_view(view)
        , m_points(std::move(points))
        , m_release(release)
    {}

    Qt::DropAction exec(QDrag& drag, Qt::DropActions actions) override
    {
        payload = drag.mimeData()->text();
        draggedDuringDrag = m_view.state().draggedLinkId();
        QWidget* viewport = m_view.viewport();
        QDragEnterEvent enter(m_points.front(), actions, drag.mimeData(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &enter);
        if (!enter.isAccepted()) {
            return Qt::IgnoreAction;
        }
        bool accepted = false;
        for (const QPoint& point : m_points) {
            QDragMoveEvent move(point, actions, drag.mimeData(), Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(viewport, &move);
            accepted = move.isAccepted();
            const std::optional<DropIndicator> marker = m_view.dropMarker();
            steps.push_back(Step{accepted, m_view.dropMarkerRect(), m_view.state().dropTargetId(),
                                 marker ? marker->number() : 0});
        }
        // The platform drops only where the last move was accepted.
        if (!m_release || !accepted) {
            QDragLeaveEvent leave;
            QApplication::sendEvent(viewport, &leave);
            return Qt::IgnoreAction;
        }
        QDropEvent dropEvent(m_points.back(), actions, drag.mimeData(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &dropEvent);
        return dropEvent.isAccepted() ? dropEvent.dropAction() : Qt::IgnoreAction;
    }

    std::vector<Step> steps;
    QString payload;
    std::optional<QUuid> draggedDuringDrag;

private:
    LinksTreeView& m_view;
    std::vector<QPoint> m_points;
    bool m_release;
};

class LinksTreeViewTest : public test::LinksTreeFixture
{
protected:
    void SetUp() override
    {
        LinksTreeFixture::SetUp();
        view = std::make_unique<LinksTreeView>(*store, state, nullptr, &checker);
        view->resize(320, 480);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get(), marbletray::test::waitMs));
    }

    QRect rowRect(const char* name) const { return view->visualRect(view->linksModel().indexOf(id(name))); }
    // A point in the row, `fraction` of its height down.
    QPoint at(const char* name, qreal fraction) const
    {
        const QRect r = rowRect(name);
        return QPoint(r.center().x(), r.top() + static_cast<int>(r.height() * fraction));
    }

    // Presses on `from`, moves past the drag distance and lets `runner` run the drag.
    ScriptedDragRunner& drag(const char* from, std::vector<QPoint> points, bool release = true)
    {
        auto runner = std::make_unique<ScriptedDragRunner>(*view, std::move(points), release);
        ScriptedDragRunner& ref = *runner;
        view->setDragRunner(std::move(runner));
        const QPoint start = at(from, 0.5);
        QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, start);
        QTest::mouseMove(view->viewport(), start + QPoint(0, QApplication::startDragDistance() + 2));
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                            start + QPoint(0, QApplication::startDragDistance() + 2));
        QCoreApplication::processEvents();
        return ref;
    }

    // The names the view shows from the top, read back at each row's place on screen.
    QStringList shownNames() const
    {
        QStringList out;
        for (int y = 0; y < view->viewport()->height();) {
            const QModelIndex index = view->indexAt(QPoint(10, y));
            if (!index.isValid()) {
                break;
            }
            out << index.data().toString();
            y = view->visualRect(index).bottom() + 1;
        }
        return out;
    }

    // The store's tree in pre-order: the rows as the editor is to show them.
    static QStringList treeNames(const std::vector<LinkItem>& items)
    {
        QStringList out;
        for (const LinkItem& item : items) {
            out << item.name;
            if (item.children) {
                out << treeNames(*item.children);
            }
        }
        return out;
    }

    // The name of the model's row `row`.
    QString rowName(int row) const
    {
        const LinksTreeModel& model = view->linksModel();
        return model.node(model.index(row, 0))->link->name;
    }

    // The plain pass type-to-find is the twin of: every row from `start` round the end, the
    // first whose name begins with `text`, case aside; -1 for none.
    int plainFind(const QString& text, int start) const
    {
        const int count = view->linksModel().rowCount();
        for (int i = 0; i < count; ++i) {
            const int row = (start + i) % count;
            if (rowName(row).startsWith(text, Qt::CaseInsensitive)) {
                return row;
            }
        }
        return -1;
    }

    // `typed` given to type-to-find at row `from`, as one text in a search that goes on (see
    // `oneSearch`): the row it selects is the one the plain pass finds (a key typed again and
    // again from the next row on), or `from` when none.
    void expectTypedSelectsAsAPlainPass(const QString& typed, int from)
    {
        const LinksTreeModel& model = view->linksModel();
        view->setCurrentIndex(model.index(from, 0));
        const bool sameKey = typed.size() > 1 && typed.count(typed.back()) == typed.size();
        const int expected = sameKey ? plainFind(QString(typed.back()), from + 1) : plainFind(typed, from);
        QAbstractItemView& itemView = *view;
        itemView.keyboardSearch(QString()); // a new text, in the same search
        itemView.keyboardSearch(typed);
        ASSERT_EQ(view->currentIndex().row(), expected >= 0 ? expected : from)
            << "typed \"" << typed.toStdString() << "\" at row " << from;
    }

    // Type-to-find's texts from now on make one search, however slowly they come: each is
    // looked for from the current row on. Until the guard goes.
    [[nodiscard]] auto oneSearch()
    {
        QStyleHints* hints = QGuiApplication::styleHints();
        const int interval = hints->keyboardInputInterval();
        hints->setKeyboardInputInterval(24 * 3600 * 1000);
        static_cast<QAbstractItemView&>(*view).keyboardSearch(QStringLiteral("a"));
        return qScopeGuard([hints, interval] { hints->setKeyboardInputInterval(interval); });
    }

    // The model's rows are the store's tree.
    void expectRowsAreTheTree() const
    {
        QStringList rows;
        for (int row = 0; row < view->linksModel().rowCount(); ++row) {
            rows << rowName(row);
        }
        ASSERT_EQ(rows, treeNames(store->links()));
    }

    std::unique_ptr<LinksTreeView> view;
};

TEST_F(LinksTreeViewTest, ShowsTheWholeTreeExpandedWithoutIndentation)
{
    // Rows of one fixed height; the rows indent themselves, the view adds nothing.
    EXPECT_EQ(view->verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
    EXPECT_EQ(rowRect("x").height(), rowRect("G0").height());
    EXPECT_TRUE(rowRect("x").isValid());
    EXPECT_GT(rowRect("x").top(), rowRect("G2").top());
    EXPECT_EQ(rowRect("x").left(), rowRect("A").left());
    store->moveLink(id("A"), id("G1"), 0);
    EXPECT_TRUE(rowRect("A").isValid());
    EXPECT_EQ(rowRect("A").top(), rowRect("G1").bottom() + 1);
    EXPECT_EQ(rowRect("A").left(), rowRect("B").left());
    EXPECT_EQ(view->row(id("A"))->indentationPadding(), 2 * HierarchicalLinkRow::indentStep);
}

TEST_F(LinksTreeViewTest, EveryGroupStaysOpenThroughEdits)
{
    const auto rowShown = [this](const char* name) { return rowRect(name).isValid(); };
    // A member put into the group that was empty, a group with a nested group brought in,
    // a group moved into another: every row is on show, and nothing else moved.
    store->addLinkToGroup(test::webLink("inEmpty"), id("Empty"));
    store->addLink(test::group("Outer", {test::group("Inner", {test::webLink("deep")})}));
    store->moveLink(id("G2"), id("Empty"), 0);
    for (const char* name : {"inEmpty", "Outer", "Inner", "deep", "G2", "x", "m", "G1"}) {
        EXPECT_TRUE(rowShown(name)) << name;
    }
    EXPECT_EQ(shownNames(), treeNames(store->links()));
}

TEST_F(LinksTreeViewTest, AMovedLinkTakesItsCurrentRowAndKeptIndexesAlong)
{
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at("m", 0.5));
    ASSERT_EQ(view->currentIndex(), view->linksModel().indexOf(id("m")));
    const QPersistentModelIndex kept = view->linksModel().indexOf(id("m"));
    const QPersistentModelIndex x = view->linksModel().indexOf(id("x"));
    const QPersistentModelIndex e = view->linksModel().indexOf(id("E"));
    ASSERT_EQ(shownNames(), treeNames(store->links()));

    struct Move
    {
        const char* name;
        std::function<void()> apply;
    };
    const Move moves[] = {
        {"up past a group", [&] { store->moveLink(id("m"), id("G0"), 0); }},
        {"to the top", [&] { store->moveLink(id("m"), std::nullopt, 0); }},
        {"down past a group", [&] { store->moveLink(id("m"), std::nullopt, 4); }},
        {"a group past the selected link", [&] { store->moveLink(id("G1"), std::nullopt, 0); }},
        {"into the empty group", [&] { store->moveLink(id("m"), id("Empty"), 0); }},
    };
    for (const Move& move : moves) {
        SCOPED_TRACE(move.name);
        move.apply();
        EXPECT_EQ(shownNames(), treeNames(store->links()));
        ASSERT_TRUE(state.selectedLink());
        EXPECT_EQ(state.selectedLink()->id, id("m"));
        EXPECT_EQ(view->currentIndex(), view->linksModel().indexOf(id("m")));
        EXPECT_EQ(view->currentIndex().data().toString(), QStringLiteral("m"));
        EXPECT_EQ(view->indexAt(rowRect("m").center()).data().toString(), QStringLiteral("m"));
        EXPECT_TRUE(view->row(id("m"))->isSelected());
        EXPECT_EQ(kept.data().toString(), QStringLiteral("m"));
        EXPECT_EQ(x.data().toString(), QStringLiteral("x"));
        EXPECT_EQ(e.data().toString(), QStringLiteral("E"));
    }
}

TEST_F(LinksTreeViewTest, ClickSelectsAndSelectionSurvivesARebuild)
{
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at("m", 0.5));
    ASSERT_TRUE(state.selectedLink());
    EXPECT_EQ(state.selectedLink()->id, id("m"));
    EXPECT_EQ(state.editingName(), QStringLiteral("m"));
    store->moveLink(id("m"), std::nullopt, 0);
    ASSERT_TRUE(state.selectedLink());
    EXPECT_EQ(state.selectedLink()->id, id("m"));
    EXPECT_TRUE(view->row(id("m"))->isSelected());
    const LinkItem m = *test::byName(store->links(), QStringLiteral("m"));
    store->removeLink(m);
    EXPECT_FALSE(state.selectedLink());
}

TEST_F(LinksTreeViewTest, DraggingAAfterBGivesBAC)
{
    const int bBottom = rowRect("B").bottom();
    ScriptedDragRunner& runner = drag("A", {at("B", 0.3), at("B", 0.8)});
    EXPECT_EQ(runner.payload, uuidString(id("A")));
    EXPECT_EQ(runner.payload.size(), 36);
    EXPECT_EQ(runner.payload, runner.payload.toUpper());
    EXPECT_EQ(runner.draggedDuringDrag, id("A"));
    ASSERT_EQ(runner.steps.size(), 2u);
    EXPECT_TRUE(runner.steps[1].accepted);
    EXPECT_EQ(runner.steps[1].target, id("B"));
    // The marker lies on B's bottom edge.
    EXPECT_TRUE(runner.steps[1].marker.contains(QPoint(runner.steps[1].marker.center().x(), bBottom)));
    QCoreApplication::processEvents();
    EXPECT_EQ(topNames().mid(0, 3), QStringList({"B", "A", "C"}));
    EXPECT_FALSE(state.draggedLinkId());
    EXPECT_FALSE(state.dropTargetId());
    EXPECT_TRUE(view->dropMarkerRect().isEmpty());
}

TEST_F(LinksTreeViewTest, DropInsideAGroupAppends)
{
    drag("C", {at("G0", 0.6)});
    QCoreApplication::processEvents();
    EXPECT_EQ(childNames("G0"), QStringList({"G1", "m", "C"}));
}

TEST_F(LinksTreeViewTest, OverADescendantIsForbiddenWithoutMarker)
{
    ScriptedDragRunner& runner = drag("G0", {at("G1", 0.6), at("x", 0.2)});
    for (const ScriptedDragRunner::Step& step : runner.steps) {
        EXPECT_FALSE(step.accepted);
        EXPECT_TRUE(step.marker.isEmpty());
        EXPECT_FALSE(step.target);
    }
    EXPECT_EQ(topNames().at(3), QStringLiteral("G0"));
    EXPECT_FALSE(state.draggedLinkId());
}

TEST_F(LinksTreeViewTest, AfterARefusedMoveTheStateIsClear)
{
    // Accepted over A, released beside x (refused there): nothing moves, nothing lingers.
    ScriptedDragRunner& runner = drag("B", {at("A", 0.2), at("x", 0.8)});
    ASSERT_EQ(runner.steps.size(), 2u);
    EXPECT_TRUE(runner.steps[0].accepted);
    EXPECT_FALSE(runner.steps[1].accepted);
    QCoreApplication::processEvents();
    EXPECT_EQ(topNames().mid(0, 3), QStringList({"A", "B", "C"}));
    EXPECT_FALSE(state.draggedLinkId());
    EXPECT_FALSE(state.dropTargetId());
    EXPECT_EQ(state.dropTargetPosition(), DropPosition::None);
}

TEST_F(LinksTreeViewTest, AForeignDragIsForbidden)
{
    // A drag from elsewhere: text, but no drag from this tree runs.
    QMimeData mime;
    mime.setText(uuidString(id("A")));
    QDragEnterEvent enter(at("B", 0.8), Qt::MoveAction | Qt::CopyAction, &mime, Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &enter);
    QDragMoveEvent move(at("B", 0.8), Qt::MoveAction | Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &move);
    EXPECT_FALSE(move.isAccepted());
    EXPECT_TRUE(view->dropMarkerRect().isEmpty());
    QDropEvent drop(at("B", 0.8), Qt::MoveAction | Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &drop);
    QCoreApplication::processEvents();
    EXPECT_EQ(topNames().mid(0, 3), QStringList({"A", "B", "C"}));

    // Nor after a drag of ours has ended elsewhere (the drag state is cleared).
    drag("A", {at("B", 0.8)}, false);
    QApplication::sendEvent(view->viewport(), &enter);
    QDragMoveEvent again(at("B", 0.8), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &again);
    EXPECT_FALSE(again.isAccepted());
    EXPECT_TRUE(view->dropMarkerRect().isEmpty());
}

TEST_F(LinksTreeViewTest, MarkerNumberIsTheLevelTheLinkGets)
{
    struct Case
    {
        const char* row;
        qreal fraction;
        int number;
        int inset;
    };
    // Before a top-level row, inside a level-1 group, before and after level-2 rows.
    const Case cases[] = {
        {"B", 0.2, 1, 0},
        {"G1", 0.6, 3, 32},
        {"G2", 0.1, 3, 32},
        {"m", 0.9, 2, 16},
    };
    for (const Case& c : cases) {
        ScriptedDragRunner& runner = drag("E", {at(c.row, c.fraction)}, false);
        ASSERT_EQ(runner.steps.size(), 1u) << c.row;
        EXPECT_TRUE(runner.steps[0].accepted) << c.row;
        EXPECT_EQ(runner.steps[0].number, c.number) << c.row;
        EXPECT_EQ(runner.steps[0].marker.left() - rowRect(c.row).left(), c.inset) << c.row;
    }
}

TEST_F(LinksTreeViewTest, ContextMenuOffersOnlyWhatTheStoreAccepts)
{
    auto texts = [](const QMenu& menu) {
        QStringList out;
        for (QAction* action : menu.actions()) {
            out << (action->isSeparator() ? QStringLiteral("-") : action->text());
        }
        return out;
    };
    const QString up = qtTrId("edit.moveUp");
    const QString down = qtTrId("edit.moveDown");
    const QString outdent = qtTrId("edit.outdent");
    const QString indent = qtTrId("edit.indent");
    const QString moveTo = qtTrId("edit.moveTo");
    const QString remove = qtTrId("edit.deleteLink");
    const QString removeGroup = qtTrId("edit.deleteGroup");

    EXPECT_EQ(texts(*view->contextMenu(id("A"))), QStringList({down, "-", moveTo, "-", remove}));
    EXPECT_EQ(texts(*view->contextMenu(id("Empty"))), QStringList({up, "-", moveTo, "-", removeGroup}));
    EXPECT_EQ(texts(*view->contextMenu(id("E"))),
              QStringList({up, down, "-", indent, "-", moveTo, "-", remove}));
    // The only member of a group at depth 3: out, but nothing deeper.
    EXPECT_EQ(texts(*view->contextMenu(id("x"))), QStringList({outdent, "-", moveTo, "-", remove}));
    // G0 holds three levels: no group may take it.
    EXPECT_EQ(texts(*view->contextMenu(id("G0"))), QStringList({up, down, "-", removeGroup}));

    std::unique_ptr<QMenu> menu = view->contextMenu(id("x"));
    const QMenu* sub = menu->findChild<QMenu*>(QStringLiteral("moveToMenu"));
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(texts(*sub), QStringList({qtTrId("edit.moveToRoot"), "-", "G0", "  G1", "    G2", "Empty"}));
    sub->actions().at(3)->trigger(); // into G1
    EXPECT_EQ(childNames("G1"), QStringList({"G2", "x"}));
    ASSERT_TRUE(state.selectedLink());
    EXPECT_EQ(state.selectedLink()->id, id("x"));

    view->contextMenu(id("B"))->findChild<QAction*>(QStringLiteral("deleteLinkAction"))->trigger();
    EXPECT_TRUE(state.showingDeleteConfirmation());
    EXPECT_EQ(topNames().at(1), QStringLiteral("B"));
}

TEST_F(LinksTreeViewTest, MenuNamesAreShownAsPlainText)
{
    LinkItem g = test::group(QStringLiteral("R&D\t<b>x</b>"));
    store->addLink(g);
    std::unique_ptr<QMenu> menu = view->contextMenu(id("A"));
    const QMenu* sub = menu->findChild<QMenu*>(QStringLiteral("moveToMenu"));
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->actions().last()->text(), QStringLiteral("R&&D<b>x</b>"));
}

TEST_F(LinksTreeViewTest, LeftGoesToTheGroupAndRightToTheFirstMember)
{
    // Every group is open and none collapses: Left on any row goes to its group, Right on a
    // group with members to the first one; elsewhere the current row stays.
    const struct
    {
        const char* from;
        Qt::Key key;
        const char* to;
    } steps[] = {
        {"x", Qt::Key_Left, "G2"},  {"G2", Qt::Key_Left, "G1"},        {"m", Qt::Key_Left, "G0"},
        {"G0", Qt::Key_Left, "G0"}, {"A", Qt::Key_Left, "A"},          {"G0", Qt::Key_Right, "G1"},
        {"G2", Qt::Key_Right, "x"}, {"Empty", Qt::Key_Right, "Empty"}, {"x", Qt::Key_Right, "x"},
        {"E", Qt::Key_Right, "E"},
    };
    view->setFocus();
    for (const auto& step : steps) {
        SCOPED_TRACE(std::string(step.from) + (step.key == Qt::Key_Left ? " Left" : " Right"));
        view->setCurrentIndex(view->linksModel().indexOf(id(step.from)));
        QTest::keyClick(view.get(), step.key);
        EXPECT_EQ(view->currentIndex().data().toString(), QString::fromUtf8(step.to));
    }
    // Down and Up still go row by row, into and out of groups.
    view->setCurrentIndex(view->linksModel().indexOf(id("G2")));
    QTest::keyClick(view.get(), Qt::Key_Down);
    EXPECT_EQ(view->currentIndex().data().toString(), QStringLiteral("x"));
    QTest::keyClick(view.get(), Qt::Key_Down);
    EXPECT_EQ(view->currentIndex().data().toString(), QStringLiteral("m"));
    ASSERT_TRUE(state.selectedLink()) << "the selection follows the keys";
    EXPECT_EQ(state.selectedLink()->id, id("m"));

    // Right to left, the arrows swap.
    view->setLayoutDirection(Qt::RightToLeft);
    QTest::keyClick(view.get(), Qt::Key_Right);
    EXPECT_EQ(view->currentIndex().data().toString(), QStringLiteral("G0"));
    QTest::keyClick(view.get(), Qt::Key_Left);
    EXPECT_EQ(view->currentIndex().data().toString(), QStringLiteral("G1"));
}

TEST_F(LinksTreeViewTest, HomeEndAndPagesGoAsInATree)
{
    // Three rows and a half on show: a page is three rows and a half from the current row's
    // top; Home and End go to the first and the last row, Tab's steps do not wrap round.
    const int rowHeight = rowRect("A").height();
    view->resize(320, 3 * rowHeight + rowHeight / 2);
    QCoreApplication::processEvents();
    const struct
    {
        const char* from;
        Qt::Key key;
        const char* to;
    } steps[] = {
        {"m", Qt::Key_Home, "A"},         {"A", Qt::Key_End, "Empty"},      {"A", Qt::Key_PageDown, "G0"},
        {"G0", Qt::Key_PageUp, "A"},      {"E", Qt::Key_PageDown, "Empty"}, {"B", Qt::Key_PageUp, "A"},
        {"Empty", Qt::Key_Down, "Empty"}, {"A", Qt::Key_Up, "A"},
    };
    view->setFocus();
    for (const auto& step : steps) {
        SCOPED_TRACE(std::string(step.from) + " " + QKeySequence(step.key).toString().toStdString());
        view->setCurrentIndex(view->linksModel().indexOf(id(step.from)));
        QTest::keyClick(view.get(), step.key);
        EXPECT_EQ(view->currentIndex().data().toString(), QString::fromUtf8(step.to));
        EXPECT_TRUE(view->viewport()->rect().intersects(view->visualRect(view->currentIndex())));
    }
}

TEST_F(LinksTreeViewTest, TheSelectionFollowsTheKeysAndStaysInSight)
{
    // A long list in a short view: every key that moves the current row selects its link, as
    // a click does, and brings the row into view.
    std::vector<LinkItem> links = store->links();
    for (int i = 0; i < 60; ++i) {
        links.push_back(test::webLink(QStringLiteral("W%1").arg(i, 2, 10, QLatin1Char('0'))));
    }
    store->setLinks(links);
    view->resize(320, 5 * rowRect("A").height());
    QCoreApplication::processEvents();
    view->setFocus();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at("B", 0.5));
    const struct
    {
        QKeyCombination key;
        const char* selected;
    } steps[] = {
        {QKeyCombination(Qt::Key_Down), "C"},        {QKeyCombination(Qt::Key_Up), "B"},
        {QKeyCombination(Qt::Key_End), "W59"},       {QKeyCombination(Qt::Key_Home), "A"},
        {QKeyCombination(Qt::Key_PageDown), "G2"},   {QKeyCombination(Qt::Key_Left), "G1"},
        {QKeyCombination(Qt::Key_Right), "G2"},      {QKeyCombination(Qt::Key_W), "W00"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(QKeySequence(step.key).toString().toStdString());
        QTest::keyClick(view.get(), step.key.key(), step.key.keyboardModifiers());
        ASSERT_TRUE(state.selectedLink());
        EXPECT_EQ(state.selectedLink()->name, QString::fromUtf8(step.selected));
        EXPECT_EQ(state.editingName(), QString::fromUtf8(step.selected)) << "the inspector's fields follow";
        EXPECT_EQ(view->currentIndex(), view->linksModel().indexOf(state.selectedLink()->id));
        EXPECT_TRUE(view->viewport()->rect().contains(view->visualRect(view->currentIndex())))
            << "the selected row is in sight";
        EXPECT_TRUE(view->row(state.selectedLink()->id)->isSelected());
    }
}

TEST_F(LinksTreeViewTest, TypeToFindReadsWholeNamesAndGoesFromMatchToMatch)
{
    std::vector<LinkItem> links = store->links();
    for (const char* name : {"North road", "north Star", "Nest", "Notes of May"}) {
        links.push_back(test::webLink(name));
    }
    store->setLinks(links);
    view->setFocus();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at("A", 0.5));
    const struct
    {
        const char* keys;
        bool pause; ///< the keys make a new search
        const char* selected;
    } steps[] = {
        {"north s", true, "north Star"}, // the space belongs to the name, case aside
        {"n", true, "Nest"},             // a new search starts after the current row
        {"nn", true, "North road"},      // the same key again goes to the next match, round the end
        {"not", true, "Notes of May"},
        {"zzz", true, "Notes of May"},   // no match: the row stays
    };
    auto play = [&](const auto& step) {
        SCOPED_TRACE(step.keys);
        if (step.pause) {
            QTest::qWait(QApplication::keyboardInputInterval() + 50);
        }
        QTest::keyClicks(view.get(), QString::fromUtf8(step.keys));
        ASSERT_TRUE(state.selectedLink());
        EXPECT_EQ(state.selectedLink()->name, QString::fromUtf8(step.selected));
        EXPECT_EQ(view->currentIndex(), view->linksModel().indexOf(state.selectedLink()->id));
    };
    for (const auto& step : steps) {
        play(step);
    }
    // The names as they are after an edit: a rename, a new row.
    LinkItem renamed = *test::byName(store->links(), QStringLiteral("Nest"));
    renamed.name = QStringLiteral("Zebra crossing");
    store->updateLink(renamed);
    play(decltype(steps[0]){"zebra", true, "Zebra crossing"});
    store->addLink(test::webLink("Zero"));
    play(decltype(steps[0]){"zer", true, "Zero"});
}

// Qt's comparison case aside takes a surrogate pair as the letter it makes: small letters
// beyond the first plane find a name written in their capitals, as a plain pass over the rows
// with `startsWith(…, Qt::CaseInsensitive)` does (the first letters were once compared half
// by half, and these names were not found).
TEST_F(LinksTreeViewTest, TypeToFindTakesLettersBeyondTheFirstPlaneCaseAside)
{
    std::vector<LinkItem> links = store->links();
    const QString capitals = QString::fromUtf8("\xF0\x90\x90\x80\xF0\x90\x90\x81 Deseret"); // 𐐀𐐁
    links.push_back(test::webLink(capitals));
    store->setLinks(links);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at("A", 0.5));
    const QString small = QString::fromUtf8("\xF0\x90\x90\xA8\xF0\x90\x90\xA9"); // 𐐨𐐩
    ASSERT_TRUE(capitals.startsWith(small, Qt::CaseInsensitive));
    QTest::qWait(QApplication::keyboardInputInterval() + 50);
    static_cast<QAbstractItemView&>(*view).keyboardSearch(small);
    ASSERT_TRUE(state.selectedLink());
    EXPECT_EQ(state.selectedLink()->name, capitals);
}

// The twin of type-to-find's index: after every kind of edit the store makes (renames, moves
// within a group and between groups, a group moved past many rows, links put in and taken
// out, the whole tree replaced), each text typed selects the row a plain pass over the rows
// selects: the first from the current row round the end whose name begins with it, case
// aside (a key typed again and again from the next row on).
TEST_F(LinksTreeViewTest, TypeToFindSelectsWhatAPlainPassSelectsThroughEveryEdit)
{
    const LinksTreeModel& model = view->linksModel();

    std::mt19937 random(5);
    const auto pick = [&random](qsizetype below) {
        return below <= 0 ? 0 : static_cast<int>(random() % size_t(below));
    };
    const QStringList stems = {
        QStringLiteral("Project notes page "),
        QStringLiteral("project Notes page "),
        QStringLiteral("PROJECT "),
        QStringLiteral("Link "),
        QStringLiteral("link"),
        QStringLiteral("Lin"),
        QStringLiteral("North road "),
        QStringLiteral("north Star "),
        QStringLiteral("Ärger "),
        QStringLiteral("ärger"),
        QStringLiteral("Straße "),
        QStringLiteral("ẞ"),
        QStringLiteral("Σίσυφος "),
        QStringLiteral("σίσυφος"),
        QStringLiteral(""),
        QStringLiteral(" "),
        QStringLiteral("ll"),
    };
    const auto newName = [&] {
        QString name = stems[pick(stems.size())];
        if (pick(3) != 0) {
            name += QString::number(pick(pick(2) == 0 ? 30 : 3000));
        }
        return name;
    };
    std::vector<LinkItem> tree;
    for (int g = 0; g < 6; ++g) {
        std::vector<LinkItem> members;
        for (int i = 0; i < 15; ++i) {
            members.push_back(test::webLink(newName()));
        }
        members.push_back(test::group(newName(), {test::webLink(newName()), test::webLink(newName())}));
        tree.push_back(test::group(newName(), std::move(members)));
        tree.push_back(test::webLink(newName()));
    }
    store->setLinks(tree);
    const auto searching = oneSearch();

    const auto searchAtRandom = [&] {
        const int from = pick(model.rowCount());
        QString typed;
        switch (pick(4)) {
        case 0:
            typed = newName().left(1 + pick(25));
            break;
        case 1: { // the same key again and again
            const QString name = rowName(pick(model.rowCount()));
            typed = QString(1 + pick(3), name.isEmpty() ? QLatin1Char('l') : name.front());
            break;
        }
        default:
            typed = rowName(pick(model.rowCount())).left(pick(30) + 1);
            break;
        }
        typed = pick(2) == 0 ? typed.toUpper() : typed.toLower();
        expectTypedSelectsAsAPlainPass(typed, from);
    };

    // Every node of the store's tree: its record and the group that holds it.
    struct Node
    {
        LinkItem link;
        std::optional<QUuid> parent;
        qint64 position = 0;
    };
    const auto nodes = [this] {
        std::vector<Node> out;
        const auto walk = [&out](const std::vector<LinkItem>& items, std::optional<QUuid> parent,
                                 const auto& self) -> void {
            for (size_t i = 0; i < items.size(); ++i) {
                out.push_back({items[i], parent, qint64(i)});
                if (items[i].children) {
                    self(*items[i].children, items[i].id, self);
                }
            }
        };
        walk(store->links(), std::nullopt, walk);
        return out;
    };
    const auto groupOrTop = [&](const std::vector<Node>& all) -> std::optional<QUuid> {
        std::vector<QUuid> groups;
        for (const Node& node : all) {
            if (node.link.children) {
                groups.push_back(node.link.id);
            }
        }
        if (groups.empty() || pick(4) == 0) {
            return std::nullopt;
        }
        return groups[size_t(pick(qsizetype(groups.size())))];
    };

    for (int step = 0; step < 160; ++step) {
        SCOPED_TRACE(step);
        const std::vector<Node> all = nodes();
        const Node& node = all[size_t(pick(qsizetype(all.size())))];
        switch (pick(9)) {
        case 0:
        case 1: { // a rename
            LinkItem renamed = node.link;
            renamed.name = newName();
            store->updateLink(renamed);
            break;
        }
        case 2: // a move within its group
            store->moveLink(node.link.id, node.parent, pick(40));
            break;
        case 3: // a move to another group, or to the top level
            store->moveLink(node.link.id, groupOrTop(all), pick(20));
            break;
        case 4: // a group moved past many rows
            for (const Node& group : all) {
                if (group.link.children && !group.parent && pick(3) == 0) {
                    store->moveLink(group.link.id, std::nullopt, pick(2) == 0 ? 0 : 100);
                    break;
                }
            }
            break;
        case 5: // a link put in
            store->insertLinkAtDestination(test::webLink(newName()), groupOrTop(all), pick(20));
            break;
        case 6: // a link taken out, or a group with its members
            if (all.size() > 40) {
                store->removeLink(node.link);
            }
            break;
        case 7: { // the whole tree replaced: some links renamed, a group's members reversed
            std::vector<LinkItem> replaced = store->links();
            for (LinkItem& top : replaced) {
                if (pick(3) == 0) {
                    top.name = newName();
                }
                if (top.children && pick(3) == 0) {
                    std::vector<LinkItem>& members = top.children->edit();
                    std::reverse(members.begin(), members.end());
                    if (!members.empty()) {
                        members.front().name = newName();
                    }
                }
            }
            store->setLinks(replaced);
            break;
        }
        default: // nothing changed
            break;
        }
        expectRowsAreTheTree();
        for (int search = 0; search < 12; ++search) {
            searchAtRandom();
            if (HasFatalFailure()) {
                return;
            }
        }
    }
}

// Edits of more rows than a change reads at once (the whole tree replaced with every name
// changed, a large group moved past the rest, many links put in, taken out) have the names
// read again on a worker once the model has taken in the edit; an edit that comes before the
// worker is done is taken in after it. Each text still selects what a plain pass selects.
TEST_F(LinksTreeViewTest, TypeToFindSelectsWhatAPlainPassSelectsAfterEditsOfManyRows)
{
    const auto linksNamed = [](const QString& prefix, int count, int from) {
        std::vector<LinkItem> out;
        for (int n = from; n < from + count; ++n) {
            out.push_back(test::webLink(prefix + QString::number(n)));
        }
        return out;
    };
    store->setLinks(
        {test::group(QStringLiteral("Project"), linksNamed(QStringLiteral("Project notes page "), 2500, 0)),
         test::webLink(QStringLiteral("Notes")),
         test::group(QStringLiteral("Links"), linksNamed(QStringLiteral("Link "), 300, 0))});
    const auto searching = oneSearch();
    const auto expectSearches = [this] {
        expectRowsAreTheTree();
        const int last = view->linksModel().rowCount() - 1;
        for (const char* typed :
             {"project notes page 2499", "PROJECT NOTES PAGE 1", "project notes page 25",
              "project notes page 4400", "page", "link 29", "p", "notes", "noted", "lin", "pp"}) {
            for (const int from : {0, 1, 1200, 2600, last}) {
                expectTypedSelectsAsAPlainPass(QString::fromUtf8(typed), std::min(from, last));
            }
        }
    };
    expectSearches();
    // Every member of a group given another name, by a replacement of the whole tree.
    const auto renameMembers = [this](const char* groupName, const QString& prefix) {
        std::vector<LinkItem> tree = store->links();
        for (LinkItem& item : tree) {
            if (item.name == QString::fromUtf8(groupName)) {
                int n = 0;
                for (LinkItem& member : item.children->edit()) {
                    member.name = prefix + QString::number(n++);
                }
            }
        }
        store->setLinks(tree);
    };
    const struct
    {
        const char* what;
        std::function<void()> apply;
    } edits[] = {
        {"every member of the large group renamed",
         [&] { renameMembers("Project", QStringLiteral("Page notes project ")); }},
        {"renamed back, and a rename before the worker is done",
         [&] {
             renameMembers("Project", QStringLiteral("project Notes page "));
             LinkItem notes = *test::byName(store->links(), QStringLiteral("Notes"));
             notes.name = QStringLiteral("Noted");
             store->updateLink(notes);
         }},
        {"the large group moved past the rest", [&] { store->moveLink(id("Project"), std::nullopt, 3); }},
        {"many links put in",
         [&] {
             store->addLink(test::group(QStringLiteral("More"),
                                        linksNamed(QStringLiteral("Project notes page "), 3000, 2500)));
         }},
        {"the large group taken out",
         [&] { store->removeLink(*test::byName(store->links(), QStringLiteral("Project"))); }},
    };
    for (const auto& edit : edits) {
        SCOPED_TRACE(edit.what);
        edit.apply();
        expectSearches();
        if (HasFatalFailure()) {
            return;
        }
    }
}

TEST_F(LinksTreeViewTest, TheCurrentRowIsFramedWhileTheTreeHasTheFocus)
{
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at("B", 0.5));
    QWidget other;
    other.show();
    // The rows of B (current) and C as drawn with the focus in the tree, then elsewhere.
    auto pictures = [&](bool focused) {
        QWidget* active = focused ? static_cast<QWidget*>(view.get()) : &other;
        active->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(active, marbletray::test::waitMs));
        if (focused) {
            view->setFocus();
        }
        EXPECT_EQ(view->hasFocus(), focused);
        return std::pair{view->viewport()->grab(rowRect("B")).toImage(),
                         view->viewport()->grab(rowRect("C")).toImage()};
    };
    const auto [currentFocused, otherFocused] = pictures(true);
    const auto [currentUnfocused, otherUnfocused] = pictures(false);
    EXPECT_NE(currentFocused, currentUnfocused) << "the frame goes with the focus";
    EXPECT_EQ(otherFocused, otherUnfocused) << "on the current row alone";
}

TEST(DragEdgeScrollerTest, ADragScrollsNearAnEdgeFasterNearerIt)
{
    const int height = 400;
    EXPECT_EQ(DragEdgeScroller::stepAt(height / 2, height), 0) << "the middle stays still";
    EXPECT_EQ(DragEdgeScroller::stepAt(DragEdgeScroller::margin, height), 0);
    EXPECT_EQ(DragEdgeScroller::stepAt(height - DragEdgeScroller::margin - 1, height), 0);
    // Inwards from each edge the steps shrink; upwards they go up.
    int previous = DragEdgeScroller::fastestStep + 1;
    for (int depth = 0; depth < DragEdgeScroller::margin; ++depth) {
        const int down = DragEdgeScroller::stepAt(height - 1 - depth, height);
        const int up = DragEdgeScroller::stepAt(depth, height);
        EXPECT_GT(down, 0);
        EXPECT_EQ(up, -down);
        EXPECT_LE(down, previous);
        previous = down;
    }
    EXPECT_EQ(DragEdgeScroller::stepAt(height - 1, height), DragEdgeScroller::fastestStep);
    EXPECT_EQ(DragEdgeScroller::stepAt(height + 50, height), DragEdgeScroller::fastestStep) << "past the edge";
    EXPECT_LT(DragEdgeScroller::stepAt(height - DragEdgeScroller::margin, height),
              DragEdgeScroller::fastestStep / 4);
    // A short view keeps a still middle.
    EXPECT_EQ(DragEdgeScroller::stepAt(30, 60), 0);
}

TEST_F(LinksTreeViewTest, RowsTakeTheHeightOfTheViewsFont)
{
    const int before = rowRect("A").height();
    QFont larger = view->font();
    larger.setPointSizeF(larger.pointSizeF() * 2);
    view->setFont(larger);
    QCoreApplication::processEvents();
    const int after = rowRect("A").height();
    EXPECT_GT(after, before);
    QStyleOptionViewItem option;
    option.initFrom(view.get());
    option.font = larger;
    EXPECT_EQ(after, view->itemDelegate()->sizeHint(option, view->linksModel().indexOf(id("A"))).height());
    EXPECT_EQ(rowRect("x").height(), after);
    EXPECT_EQ(rowRect("x").top(), rowRect("G2").bottom() + 1);
}

TEST_F(LinksTreeViewTest, AssistiveTechnologiesReadEachRowsLevelAndGroup)
{
    const test::InstalledStrings strings;
    QAccessibleInterface* tree = QAccessible::queryAccessibleInterface(view.get());
    ASSERT_TRUE(tree);
    EXPECT_EQ(tree->role(), QAccessible::Tree);

    // Found as a screen reader walks the tree: by children, from the view down.
    const auto find = [](QAccessibleInterface* from, const QString& name,
                         const auto& self) -> QAccessibleInterface* {
        for (int i = 0; i < from->childCount(); ++i) {
            QAccessibleInterface* child = from->child(i);
            if (!child) {
                continue;
            }
            if (child->text(QAccessible::Name) == name) {
                return child;
            }
            if (QAccessibleInterface* deeper = self(child, name, self)) {
                return deeper;
            }
        }
        return nullptr;
    };
    const auto row = [&](const char* name) { return find(tree, QString::fromUtf8(name), find); };
    // The level as counted up the parents, and the names on the way.
    const auto ancestry = [tree](QAccessibleInterface* item) {
        QStringList names;
        for (QAccessibleInterface* up = item->parent(); up && up != tree; up = up->parent()) {
            EXPECT_EQ(up->role(), QAccessible::TreeItem);
            names << up->text(QAccessible::Name);
        }
        return names;
    };

    const struct
    {
        const char* name;
        QStringList groups; // innermost first
        const char* description;
        int indexInGroup;
        int members;
    } rows[] = {
        {"A", {}, "Level 1", 0, 0},
        {"G0", {}, "Level 1", 3, 2},
        {"G1", {"G0"}, "Level 2, in \u2068G0\u2069", 0, 1},
        {"G2", {"G1", "G0"}, "Level 3, in \u2068G1\u2069", 0, 1},
        {"x", {"G2", "G1", "G0"}, "Level 4, in \u2068G2\u2069", 0, 0},
        {"m", {"G0"}, "Level 2, in \u2068G0\u2069", 1, 0},
        {"Empty", {}, "Level 1", 5, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        QAccessibleInterface* item = row(r.name);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->role(), QAccessible::TreeItem);
        EXPECT_EQ(ancestry(item), r.groups);
        EXPECT_EQ(item->text(QAccessible::Description), QString::fromUtf8(r.description));
        EXPECT_EQ(item->parent()->indexOfChild(item), r.indexInGroup);
        EXPECT_EQ(item->childCount(), r.members);
        EXPECT_EQ(item->state().expandable, r.members > 0);
        EXPECT_EQ(item->state().expanded, r.members > 0);
        EXPECT_EQ(item->rect().center(), view->viewport()->mapToGlobal(rowRect(r.name).center()));
    }

    // A row keeps its place in the tree it tells through edits: moved out of its group, it
    // is a top-level item.
    QAccessibleInterface* m = row("m");
    store->moveLink(id("m"), std::nullopt, 0);
    ASSERT_TRUE(m->isValid());
    EXPECT_EQ(m->parent(), tree);
    EXPECT_EQ(tree->indexOfChild(m), 0);
    EXPECT_EQ(m->text(QAccessible::Description), QStringLiteral("Level 1"));
    EXPECT_EQ(row("G0")->childCount(), 1);

    // As a table of every row in order, with the row at a point, the selection and the
    // current row.
    QAccessibleTableInterface* table = tree->tableInterface();
    ASSERT_TRUE(table);
    EXPECT_EQ(table->rowCount(), view->linksModel().rowCount());
    QAccessibleInterface* x = row("x");
    ASSERT_TRUE(x->tableCellInterface());
    EXPECT_EQ(x->tableCellInterface()->rowIndex(), view->linksModel().indexOf(id("x")).row());
    EXPECT_EQ(table->cellAt(x->tableCellInterface()->rowIndex(), 0), x);
    QAccessibleInterface* hit = tree;
    for (QAccessibleInterface* next = tree; next;
         next = next->childAt(x->rect().center().x(), x->rect().center().y())) {
        hit = next;
    }
    EXPECT_EQ(hit, x);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at("x", 0.5));
    EXPECT_TRUE(x->state().selected);
    EXPECT_TRUE(x->state().focused);
    EXPECT_EQ(tree->focusChild(), x);
    EXPECT_EQ(table->selectedCells(), QList<QAccessibleInterface*>{x});
    ASSERT_TRUE(table->selectRow(view->linksModel().indexOf(id("E")).row()));
    ASSERT_TRUE(state.selectedLink());
    EXPECT_EQ(state.selectedLink()->id, id("E"));

    // A removed link's row is no longer valid.
    store->removeLink(*test::byName(store->links(), QStringLiteral("x")));
    EXPECT_FALSE(x->isValid());
    EXPECT_EQ(row("G2")->childCount(), 0);
}

} // namespace
} // namespace marbletray
