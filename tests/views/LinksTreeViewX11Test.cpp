// One drag of the links tree with the real pointer, on a private X server, with xdotool.

#include "views/LinksTreeView.h"

#include "model/LinkStore.h"
#include "platform/settings/Defaults.h"
#include "support/LinkTrees.h"
#include "support/TempEnvironment.h"
#include "support/X11Server.h"
#include "views/LinksEditorState.h"
#include "views/LinksTreeModel.h"
#include "support/Waits.h"

#include <QApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

namespace marbletray {
namespace {

TEST(LinksTreeViewX11Test, ARealDragMovesALinkAfterAnother)
{
    if (const QString why = test::x11Unavailable(); !why.isEmpty()) {
        GTEST_SKIP() << "no X server: " << why.toStdString();
    }
    const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    if (xdotool.isEmpty()) {
        GTEST_SKIP() << "xdotool is not installed (Debian package xdotool)";
    }
    test::TempEnvironment env;
    LinkStore store(Defaults::instance());
    store.setLinks({test::webLink("A"), test::webLink("B"), test::webLink("C")});
    LinksEditorState state;
    LinksTreeView view(store, state);
    view.setGeometry(40, 40, 300, 240);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view, marbletray::test::waitMs));

    auto global = [&](const char* name, qreal fraction) {
        const QRect r = view.visualRect(view.linksModel().indexOf(test::byName(store.links(), name)->id));
        return view.viewport()->mapToGlobal(QPoint(r.center().x(), r.top() + int(r.height() * fraction)));
    };
    const QPoint from = global("A", 0.5);
    const QPoint to = global("B", 0.8);
    auto xy = [](const QPoint& p, int dy = 0) {
        return QStringList{QString::number(p.x()), QString::number(p.y() + dy)};
    };
    QStringList script{QStringLiteral("mousemove")};
    script << xy(from) << QStringLiteral("sleep") << QStringLiteral("0.2") << QStringLiteral("mousedown")
           << QStringLiteral("1") << QStringLiteral("sleep") << QStringLiteral("0.2")
           << QStringLiteral("mousemove") << xy(from, 12) << QStringLiteral("sleep") << QStringLiteral("0.3")
           << QStringLiteral("mousemove") << xy(to, -2) << QStringLiteral("sleep") << QStringLiteral("0.3")
           << QStringLiteral("mousemove") << xy(to) << QStringLiteral("sleep") << QStringLiteral("0.3")
           << QStringLiteral("mouseup") << QStringLiteral("1");
    QProcess pointer;
    pointer.start(xdotool, script);
    ASSERT_TRUE(pointer.waitForStarted(5000));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return test::names(store.links()) == QStringList({"B", "A", "C"});
        },
        15000))
        << test::names(store.links()).join(QLatin1Char(',')).toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return pointer.state() == QProcess::NotRunning; }, 10000));
    EXPECT_EQ(pointer.exitCode(), 0);
    EXPECT_FALSE(state.draggedLinkId());
    EXPECT_FALSE(state.dropTargetId());
}

} // namespace
} // namespace marbletray
