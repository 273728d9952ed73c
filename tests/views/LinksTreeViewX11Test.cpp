// One drag of the links tree with the real pointer, on a private X server, with xdotool.

#include "views/LinksTreeView.h"

#include "model/LinkStore.h"
#include "platform/settings/Defaults.h"
#include "support/LinkTrees.h"
#include "support/TempEnvironment.h"
#include "support/Waits.h"
#include "support/X11Server.h"
#include "views/LinksEditorState.h"
#include "views/LinksTreeModel.h"

#include <QApplication>
#include <QProcess>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace marbletray {
namespace {

/// An xdotool script of a drag with the left button: pressed at `from` (after the pointer
/// came to rest there), then through `stops`, each point held for its seconds, released at
/// the last.
QStringList dragScript(const QPoint& from, const std::vector<std::pair<QPoint, const char*>>& stops)
{
    // The coordinates become two separate arguments, since xdotool takes x and y that way: the
    // point (52, 70) gives "52" "70".
    auto xy = [](const QPoint& p) { return QStringList{QString::number(p.x()), QString::number(p.y())}; };
    QStringList script{QStringLiteral("mousemove")};
    // The pauses before and after the press give the application time to handle the pointer's
    // arrival and the press as events of their own.
    script << xy(from) << QStringLiteral("sleep") << QStringLiteral("0.2") << QStringLiteral("mousedown")
           << QStringLiteral("1") << QStringLiteral("sleep") << QStringLiteral("0.2");
    // Each sleep follows its move, so the last stop is also held for its seconds before the button
    // goes up.
    for (const auto& [at, seconds] : stops) {
        script << QStringLiteral("mousemove") << xy(at) << QStringLiteral("sleep")
               << QString::fromLatin1(seconds);
    }
    script << QStringLiteral("mouseup") << QStringLiteral("1");
    return script;
}

TEST(LinksTreeViewX11Test, ARealDragMovesALinkAfterAnother)
{
    QString xdotool;
    // A missing tool skips the test instead of failing it. An empty reason means that the path in
    // `xdotool` can be used.
    if (const QString why = test::xdotoolUnavailable(&xdotool); !why.isEmpty()) {
        GTEST_SKIP() << why.toStdString();
    }
    // Declared ahead of the store, so it is in place when Defaults are first used and is destroyed
    // after both the view and the store.
    test::TempEnvironment env;
    LinkStore store(Defaults::instance());
    store.setLinks({test::webLink("A"), test::webLink("B"), test::webLink("C")});
    LinksEditorState state;
    LinksTreeView view(store, state);
    view.setGeometry(40, 40, 300, 240);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view, marbletray::test::waitMs));

    // Finds the row by way of the link's id and returns a screen point, because xdotool knows
    // nothing of widget coordinates. A fraction of 0.8 in a row 20 pixels high lies 16 pixels
    // below its top. The name must be in the store, as the lookup is dereferenced unchecked.
    auto global = [&](const char* name, qreal fraction) {
        const QRect r = view.visualRect(view.linksModel().indexOf(test::byName(store.links(), name)->id));
        return view.viewport()->mapToGlobal(QPoint(r.center().x(), r.top() + int(r.height() * fraction)));
    };
    // Both points are taken before the pointer moves, while the rows still stand in the order A,
    // B, C.
    const QPoint from = global("A", 0.5);
    const QPoint to = global("B", 0.8);
    QProcess pointer;
    // The first stop lies 12 pixels from the press, beyond Qt's default drag distance of 10. The
    // last step moves only two pixels, so the pointer still moves once it is over B.
    pointer.start(xdotool,
                  dragScript(from, {{from + QPoint(0, 12), "0.3"}, {to - QPoint(0, 2), "0.3"}, {to, "0.3"}}));
    ASSERT_TRUE(pointer.waitForStarted(5000));
    // xdotool runs as a process of its own while this wait keeps the event loop turning, so the
    // view can handle the input. On a timeout the message shows the order reached.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return test::names(store.links()) == QStringList({"B", "A", "C"});
        },
        15000))
        << test::names(store.links()).join(QLatin1Char(',')).toStdString();
    // The exit code means something only once the process has ended.
    ASSERT_TRUE(QTest::qWaitFor([&] { return pointer.state() == QProcess::NotRunning; }, 10000));
    EXPECT_EQ(pointer.exitCode(), 0);
    EXPECT_FALSE(state.draggedLinkId());
    EXPECT_FALSE(state.dropTargetId());
}

TEST(LinksTreeViewX11Test, ADragHeldAtTheBottomEdgeScrollsAndDropsWhereThePointerIs)
{
    QString xdotool;
    if (const QString why = test::xdotoolUnavailable(&xdotool); !why.isEmpty()) {
        GTEST_SKIP() << why.toStdString();
    }
    test::TempEnvironment env;
    LinkStore store(Defaults::instance());
    std::vector<LinkItem> links;
    for (int i = 0; i < 300; ++i) {
        // Padding to three digits makes 7 into "L007", and "L000" is the first row, the one
        // dragged.
        links.push_back(test::webLink(QStringLiteral("L%1").arg(i, 3, 10, QLatin1Char('0'))));
    }
    store.setLinks(links);
    LinksEditorState state;
    LinksTreeView view(store, state);
    view.setGeometry(40, 40, 300, 240);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view, marbletray::test::waitMs));
    // Whole rows that fit in the viewport: 230 pixels with rows of 20 would give 11. The distance
    // checks below are measured against it.
    const int shownRows = view.viewport()->height() / view.visualRect(view.linksModel().index(0, 0)).height();

    const QRect first = view.visualRect(view.linksModel().index(0, 0));
    const QPoint from = view.viewport()->mapToGlobal(first.center());
    // Three pixels above the tree's bottom edge, held there.
    const QPoint edge =
        view.viewport()->mapToGlobal(QPoint(first.center().x(), view.viewport()->height() - 3));
    QProcess pointer;
    // The hold of 1.5 s at the edge is the time in which the tree has to scroll without further
    // pointer movement.
    pointer.start(
        xdotool,
        dragScript(from, {{from + QPoint(0, 12), "0.2"}, {edge - QPoint(0, 40), "0.2"}, {edge, "1.5"}}));
    ASSERT_TRUE(pointer.waitForStarted(5000));
    // While the pointer stands still at the edge, the rows go by and the landing place is
    // the row under it. Sampled by a timer: the drag runs its own event loop.
    int scrolledTo = 0;
    int samples = 0;
    int offTarget = 0;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, &view, [&] {
        // Ticks before the drag, after it, or before any scrolling are left out, so only rows in
        // motion are judged.
        if (!state.draggedLinkId() || view.verticalScrollBar()->value() == 0) {
            return;
        }
        scrolledTo = std::max(scrolledTo, view.verticalScrollBar()->value());
        // The screen point is fixed, but it is mapped back on each tick, so the index is that of
        // the row which has scrolled under it by now.
        const LinksTreeModel::Node* under =
            view.linksModel().node(view.indexAt(view.viewport()->mapFromGlobal(edge)));
        ++samples;
        if (!under || state.dropTargetId() != under->link->id) {
            ++offTarget;
        }
    });
    sampler.start(5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pointer.state() == QProcess::NotRunning; }, 15000));
    sampler.stop();
    // Requiring more than 10 samples keeps the check from passing when the timer hardly ever fired
    // during scrolling.
    const bool targetUnderPointer = samples > 10 && offTarget == 0;
    EXPECT_EQ(pointer.exitCode(), 0);
    EXPECT_TRUE(targetUnderPointer) << "the landing place follows the rows: " << offTarget << " of "
                                    << samples << " samples elsewhere";
    EXPECT_GT(scrolledTo, 2 * shownRows) << "held at the edge, the tree scrolls on";
    // The link went where the pointer was, far below the rows shown at first (the move
    // follows the drop, queued).
    (void)QTest::qWaitFor(
        [&] {
            return !state.draggedLinkId() && test::names(store.links()).indexOf(QStringLiteral("L000")) != 0;
        },
        5000);
    const QStringList order = test::names(store.links());
    const qsizetype at = order.indexOf(QStringLiteral("L000"));
    EXPECT_GT(at, 2 * shownRows) << order.join(QLatin1Char(',')).toStdString();
    const QRect landed =
        view.visualRect(view.linksModel().indexOf(test::byName(store.links(), QStringLiteral("L000"))->id));
    // Two row heights of slack are allowed, since taking L000 from the top moves every link it
    // passed up by one place.
    EXPECT_LE(std::abs(landed.center().y() - view.viewport()->mapFromGlobal(edge).y()), 2 * landed.height())
        << "dropped at the row under the pointer";
    EXPECT_FALSE(state.dropTargetId());
}

} // namespace
} // namespace marbletray
