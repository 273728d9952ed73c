/*
 * Tests a single slot tile without the panel around it, by sending it synthetic drags, clicks and
 * keys. The tile does not carry out a request itself but reports it through signals, so the tests
 * mostly count signals with spies. Drops are reported through the event queue, which means a test
 * has to run the pending events before it counts them. Clicks and menu actions report directly and
 * can be checked at once.
 */
#include "settings/brisklaunch/BriskLaunchSlotView.h"

#include "launch/BriskLaunchManager.h"
#include "platform/settings/Defaults.h"
#include "support/FakeDesktopApps.h"
#include "support/TempEnvironment.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace marbletray {
namespace {

// A slot with an address and no path stands for a web link, which a click opens for editing.
BriskLaunchApp webSlot(const QString& name)
{
    BriskLaunchApp app;
    app.name = name;
    app.urlString = QStringLiteral("https://example.org");
    return app;
}

// A slot with a path and a desktop id stands for an application. It has nothing to edit, so a
// click on it stays without effect.
BriskLaunchApp appSlot(const QString& name)
{
    BriskLaunchApp app;
    app.name = name;
    app.path = QStringLiteral("/apps/a.desktop");
    app.bundleIdentifier = QStringLiteral("a.desktop");
    return app;
}

class BriskLaunchSlotViewTest : public ::testing::Test
{
protected:
    void SetUp() override { BriskLaunchManager::shared().setDesktopApps(&m_apps); }
    // The tiles are locals of the test bodies and are gone by now. The shared manager must still
    // drop its pointer to m_apps before the fixture is destroyed.
    void TearDown() override { BriskLaunchManager::shared().setDesktopApps(nullptr); }

    // The tile is shown at once because the tests ask whether its remove button is visible, and
    // that is false inside a hidden parent.
    std::unique_ptr<BriskLaunchSlotView> makeTile(int index, std::optional<BriskLaunchApp> app)
    {
        auto tile =
            std::make_unique<BriskLaunchSlotView>(index, std::move(app), BriskLaunchManager::shared());
        tile->show();
        return tile;
    }

    /// Sends a drag that enters and moves over `tile`, then drops unless told not to.
    /// Returns whether the tile accepted the hovering drag.
    static bool dragOver(BriskLaunchSlotView& tile, const QMimeData& data, bool drop)
    {
        const QPointF at(tile.tileRect().center());
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QCoreApplication::sendEvent(&tile, &enter);
        QDragMoveEvent move(at.toPoint(), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(&tile, &move);
        // Read before the drop is sent, so the result is about hovering only. With `drop` false
        // the drag is left hanging over the tile, and the caller sends the leave event if it needs
        // one.
        const bool accepted = move.isAccepted();
        // The drop is sent even if the move was refused, which a real drag would not do. This
        // checks that the drop handler decides for itself.
        if (drop) {
            QDropEvent dropEvent(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(&tile, &dropEvent);
        }
        return accepted;
    }

    test::TempEnvironment m_env;
    test::FakeDesktopApps m_apps;
};

TEST_F(BriskLaunchSlotViewTest, refusedPayloadsShowNoHighlightAndChangeNothing)
{
    auto tile = makeTile(1, webSlot(QStringLiteral("W")));
    QSignalSpy moves(tile.get(), &BriskLaunchSlotView::moveRequested);
    QSignalSpy webs(tile.get(), &BriskLaunchSlotView::webDropped);
    QSignalSpy apps(tile.get(), &BriskLaunchSlotView::appDropped);

    // Three payloads that must be refused: a bare number, which is no slot drag even though it
    // looks like an index; an address that is not a web address; and slot 1 dragged onto its own
    // tile, where a move would change nothing.
    QMimeData index;
    index.setText(QStringLiteral("3"));
    QMimeData mail;
    mail.setText(QStringLiteral("mailto:a@b"));
    std::unique_ptr<QMimeData> self(BriskLaunchDrop::slotMimeData(1));
    for (const QMimeData* data : {&index, &mail, self.get()}) {
        EXPECT_FALSE(dragOver(*tile, *data, false));
        EXPECT_FALSE(tile->isTargeted());
        dragOver(*tile, *data, true);
    }
    // Drops are reported late, so a count taken before this line would be zero even for a tile
    // that wrongly took the payload.
    QCoreApplication::processEvents();
    EXPECT_EQ(moves.count() + webs.count() + apps.count(), 0);
}

TEST_F(BriskLaunchSlotViewTest, acceptedDropsLightTheTileAndReportAfterTheDropEvent)
{
    auto tile = makeTile(4, std::nullopt);
    QSignalSpy moves(tile.get(), &BriskLaunchSlotView::moveRequested);
    QSignalSpy webs(tile.get(), &BriskLaunchSlotView::webDropped);

    // A link as browsers offer it, once as a URI list and once as text. It must give one report,
    // not two, and the line end of the list must not become part of the address.
    QMimeData browser;
    browser.setData(QStringLiteral("text/uri-list"), "https://example.org/A\r\n");
    browser.setText(QStringLiteral("https://example.org/A"));
    EXPECT_TRUE(dragOver(*tile, browser, false));
    EXPECT_TRUE(tile->isTargeted());
    // A drag that leaves without a drop has to clear the highlight as well, or the tile would stay
    // lit.
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(tile.get(), &leave);
    EXPECT_FALSE(tile->isTargeted());

    dragOver(*tile, browser, true);
    EXPECT_FALSE(tile->isTargeted());
    // Queued: nothing changes inside the drop event.
    EXPECT_EQ(webs.count(), 0);
    QCoreApplication::processEvents();
    ASSERT_EQ(webs.count(), 1);
    EXPECT_EQ(webs.at(0).at(0).toString(), QStringLiteral("https://example.org/A"));

    // The argument is the index of the slot the drag came from, here 2. The target is the tile
    // that sends the signal.
    std::unique_ptr<QMimeData> slot(BriskLaunchDrop::slotMimeData(2));
    dragOver(*tile, *slot, true);
    QCoreApplication::processEvents();
    ASSERT_EQ(moves.count(), 1);
    EXPECT_EQ(moves.at(0).at(0).toInt(), 2);
}

TEST_F(BriskLaunchSlotViewTest, clicksOfferChoicesEditOrRemove)
{
    auto empty = makeTile(0, std::nullopt);
    QSignalSpy addApp(empty.get(), &BriskLaunchSlotView::addAppRequested);
    QSignalSpy addWeb(empty.get(), &BriskLaunchSlotView::addWebRequested);
    EXPECT_FALSE(empty->findChild<QToolButton*>(QStringLiteral("removeSlotButton"))->isVisible());
    // The click lands in the middle of the drawn tile, as the widget may be larger than
    // tileRect().
    QTest::mouseClick(empty.get(), Qt::LeftButton, {}, empty->tileRect().center());
    auto* menu = empty->findChild<QMenu*>(QStringLiteral("slotAddMenu"));
    ASSERT_NE(menu, nullptr);
    const QList<QAction*> actions = menu->actions();
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions[0]->objectName(), QStringLiteral("addAppAction"));
    EXPECT_EQ(actions[1]->objectName(), QStringLiteral("addWebAction"));
    actions[0]->trigger();
    EXPECT_EQ(addApp.count(), 1);
    menu->close();
    // By keyboard as well.
    QTest::keyClick(empty.get(), Qt::Key_Space);
    // Looked up again after the key press, so the test does not depend on the first menu surviving
    // its close().
    menu = empty->findChild<QMenu*>(QStringLiteral("slotAddMenu"));
    ASSERT_NE(menu, nullptr);
    menu->actions()[1]->trigger();
    EXPECT_EQ(addWeb.count(), 1);

    auto web = makeTile(1, webSlot(QStringLiteral("W")));
    QSignalSpy edit(web.get(), &BriskLaunchSlotView::editRequested);
    QSignalSpy removeWeb(web.get(), &BriskLaunchSlotView::removeRequested);
    QTest::mouseClick(web.get(), Qt::LeftButton, {}, web->tileRect().center());
    EXPECT_EQ(edit.count(), 1);
    auto* badge = web->findChild<QToolButton*>(QStringLiteral("removeSlotButton"));
    ASSERT_TRUE(badge->isVisible());
    QTest::mouseClick(badge, Qt::LeftButton);
    EXPECT_EQ(removeWeb.count(), 1);
    // The button lies on the tile, and its click must not reach the tile too: one edit from the
    // earlier click, none from the removal.
    EXPECT_EQ(edit.count(), 1);

    auto app = makeTile(2, appSlot(QStringLiteral("<b>Tool</b>")));
    QSignalSpy appEdit(app.get(), &BriskLaunchSlotView::editRequested);
    QTest::mouseClick(app.get(), Qt::LeftButton, {}, app->tileRect().center());
    EXPECT_EQ(appEdit.count(), 0);
    EXPECT_EQ(app->findChild<QMenu*>(), nullptr);
    // Names from entries are plain text.
    EXPECT_TRUE(app->toolTip().contains(QStringLiteral("&lt;b&gt;Tool")));
}

TEST_F(BriskLaunchSlotViewTest, newContentIsShownInPlace)
{
    auto tile = makeTile(3, std::nullopt);
    tile->setFocus();
    // The same widget takes the new content, so the button has to follow each change in both
    // directions: shown for a filled slot, hidden again for an empty one.
    tile->setApp(webSlot(QStringLiteral("W")));
    EXPECT_TRUE(tile->findChild<QToolButton*>(QStringLiteral("removeSlotButton"))->isVisible());
    EXPECT_EQ(tile->app()->name, QStringLiteral("W"));
    tile->setApp(std::nullopt);
    EXPECT_FALSE(tile->findChild<QToolButton*>(QStringLiteral("removeSlotButton"))->isVisible());
}

} // namespace
} // namespace marbletray
