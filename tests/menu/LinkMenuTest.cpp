#include "menu/LinkMenu.h"

#include "support/LinkTrees.h"
#include "support/Waits.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <memory>

using namespace marbletray;
using marbletray::test::group;
using marbletray::test::webLink;

namespace {

using marbletray::test::waitMs;
constexpr int capacity = 10;

class LinkMenuTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        while (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    }

    // `count` links named "Link <i>"; the one at `groupAt` is a group with one member.
    std::unique_ptr<LinkMenu> makeMenu(int count, int groupAt = -1)
    {
        auto links = std::make_shared<std::vector<LinkItem>>();
        for (int i = 0; i < count; ++i) {
            const QString name = QStringLiteral("Link %1").arg(i);
            links->push_back(i == groupAt ? group(name, {webLink(QStringLiteral("Member"))}) : webLink(name));
        }
        auto factory = [this](LinkMenu* menu, qsizetype index) {
            ++made;
            auto* item = new QAction(menu->linkAt(index).name, menu);
            if (menu->linkAt(index).isGroup()) {
                auto* submenu = new QMenu(menu);
                submenu->addAction(QStringLiteral("Member"));
                item->setMenu(submenu);
            }
            return item;
        };
        auto menu = std::make_unique<LinkMenu>(std::move(links), factory, capacity);
        menu->populate();
        return menu;
    }

    void show(LinkMenu* menu)
    {
        menu->popup(QPoint(20, 20));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu, marbletray::test::waitMs));
    }

    static void press(Qt::Key key)
    {
        QWidget* popup = QApplication::activePopupWidget();
        ASSERT_NE(popup, nullptr);
        QTest::keyClick(popup, key);
    }

    static qsizetype activeIndex(const LinkMenu* menu) { return menu->indexOf(menu->activeAction()); }

    int made = 0;
};

TEST_F(LinkMenuTest, AShortListShowsEveryLinkWithoutArrows)
{
    const auto menu = makeMenu(capacity);
    EXPECT_FALSE(menu->isWindowed());
    ASSERT_EQ(menu->actions().size(), capacity);
    for (int i = 0; i < capacity; ++i)
        EXPECT_EQ(menu->indexOf(menu->actions().at(i)), i);
    EXPECT_EQ(menu->arrow(-1), nullptr);
    EXPECT_EQ(menu->arrow(1), nullptr);
    EXPECT_FALSE(menu->canScroll(1));
}

TEST_F(LinkMenuTest, ALongListMakesOnlyTheRowsInView)
{
    const auto menu = makeMenu(1000);
    EXPECT_TRUE(menu->isWindowed());
    EXPECT_EQ(made, capacity);
    const QList<QAction*> actions = menu->actions();
    ASSERT_EQ(actions.size(), capacity + 2);
    EXPECT_EQ(actions.first(), menu->arrow(-1));
    EXPECT_EQ(actions.last(), menu->arrow(1));
    EXPECT_FALSE(menu->arrow(-1)->isEnabled());
    for (int i = 0; i < capacity; ++i)
        EXPECT_EQ(menu->indexOf(actions.at(i + 1)), i);

    menu->scrollTo(500);
    EXPECT_EQ(menu->firstShown(), 500);
    EXPECT_EQ(made, 2 * capacity);
    EXPECT_EQ(menu->indexOf(menu->actions().at(1)), 500);
    // Scrolling back finds the rows already made.
    menu->scrollTo(0);
    EXPECT_EQ(made, 2 * capacity);
    menu->scrollTo(5000);
    EXPECT_EQ(menu->firstShown(), 1000 - capacity);
    EXPECT_EQ(menu->indexOf(menu->actions().at(capacity)), 999);
    EXPECT_FALSE(menu->canScroll(1));
    EXPECT_TRUE(menu->canScroll(-1));
}

TEST_F(LinkMenuTest, DownVisitsEveryLinkInOrderThenWrapsUpGoesBack)
{
    const auto menu = makeMenu(35);
    show(menu.get());
    for (int i = 0; i < 35; ++i) {
        press(Qt::Key_Down);
        ASSERT_EQ(activeIndex(menu.get()), i);
        ASSERT_TRUE(menu->actions().contains(menu->activeAction()));
    }
    press(Qt::Key_Down);
    EXPECT_EQ(activeIndex(menu.get()), 0);
    EXPECT_EQ(menu->firstShown(), 0);
    press(Qt::Key_Up);
    EXPECT_EQ(activeIndex(menu.get()), 34);
    for (int i = 33; i >= 20; --i) {
        press(Qt::Key_Up);
        ASSERT_EQ(activeIndex(menu.get()), i);
    }
}

TEST_F(LinkMenuTest, PageKeysMoveAScreenfulHomeAndEndGoToTheEnds)
{
    const auto menu = makeMenu(100);
    show(menu.get());
    press(Qt::Key_Down);
    press(Qt::Key_PageDown);
    EXPECT_EQ(activeIndex(menu.get()), capacity - 1);
    press(Qt::Key_PageDown);
    EXPECT_EQ(activeIndex(menu.get()), 2 * (capacity - 1));
    press(Qt::Key_PageUp);
    EXPECT_EQ(activeIndex(menu.get()), capacity - 1);
    press(Qt::Key_End);
    EXPECT_EQ(activeIndex(menu.get()), 99);
    press(Qt::Key_PageDown);
    EXPECT_EQ(activeIndex(menu.get()), 99);
    press(Qt::Key_Home);
    EXPECT_EQ(activeIndex(menu.get()), 0);
    EXPECT_EQ(menu->firstShown(), 0);
}

TEST_F(LinkMenuTest, TheWheelScrollsAndAClickTriggersTheRowUnderThePointer)
{
    const auto menu = makeMenu(100);
    show(menu.get());
    const QPoint inside = menu->actionGeometry(menu->actions().at(3)).center();
    QWheelEvent wheel(inside, menu->mapToGlobal(inside), QPoint(), QPoint(0, -2 * 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(menu.get(), &wheel);
    EXPECT_EQ(menu->firstShown(), 2 * LinkMenu::wheelRows);

    QAction* row = menu->itemAt(8);
    ASSERT_TRUE(menu->actions().contains(row));
    QSignalSpy triggered(row, &QAction::triggered);
    const QPoint at = menu->actionGeometry(row).center();
    QTest::mouseMove(menu->windowHandle(), at);
    QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, {}, at);
    EXPECT_TRUE(QTest::qWaitFor([&] { return triggered.count() == 1; }, waitMs));
    EXPECT_FALSE(menu->isVisible());
}

TEST_F(LinkMenuTest, HoveringAnArrowScrollsUntilThePointerLeavesIt)
{
    const auto menu = makeMenu(100);
    show(menu.get());
    QTest::mouseMove(menu->windowHandle(), menu->actionGeometry(menu->arrow(1)).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->firstShown() >= 3; }, waitMs));
    QTest::mouseMove(menu->windowHandle(), menu->actionGeometry(menu->actions().at(4)).center());
    const qsizetype stopped = menu->firstShown();
    QTest::qWait(5 * LinkMenu::arrowScrollMs);
    EXPECT_EQ(menu->firstShown(), stopped);
    // Hovering a row highlights it as in any menu.
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->activeAction() == menu->actions().at(4); }, waitMs));

    QTest::mouseMove(menu->windowHandle(), menu->actionGeometry(menu->arrow(-1)).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->firstShown() == 0; }, waitMs));
    EXPECT_FALSE(menu->canScroll(-1));
}

TEST_F(LinkMenuTest, AGroupScrolledIntoViewOpensWithTheRightKey)
{
    const auto menu = makeMenu(60, 40);
    show(menu.get());
    for (int i = 0; i <= 40; ++i)
        press(Qt::Key_Down);
    ASSERT_EQ(activeIndex(menu.get()), 40);
    QMenu* submenu = menu->activeAction()->menu();
    ASSERT_NE(submenu, nullptr);
    press(Qt::Key_Right);
    ASSERT_TRUE(QTest::qWaitFor([&] { return submenu->isVisible(); }, waitMs));
    press(Qt::Key_Left);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !submenu->isVisible(); }, waitMs));
    press(Qt::Key_Down);
    EXPECT_EQ(activeIndex(menu.get()), 41);
}

TEST_F(LinkMenuTest, ItemsAddedAfterTheLinksStayBelowThem)
{
    const auto menu = makeMenu(50);
    QAction* widgetRow = menu->addAction(QStringLiteral("Widget row"));
    show(menu.get());
    menu->scrollTo(20);
    EXPECT_EQ(menu->actions().last(), widgetRow);
    EXPECT_EQ(menu->actions().at(menu->actions().size() - 2), menu->arrow(1));
    press(Qt::Key_End);
    EXPECT_EQ(menu->activeAction(), widgetRow);
    // Up from below the links comes back to the last link in view.
    press(Qt::Key_Up);
    EXPECT_EQ(activeIndex(menu.get()), 49);
}

// Groups three levels deep, the root menu at the right edge of the screen.
TEST_F(LinkMenuTest, NestedGroupsNearTheRightEdgeNeverOpenOverTheMenusTheyComeFrom)
{
    auto links = std::make_shared<std::vector<LinkItem>>(std::vector<LinkItem>{
        group(QStringLiteral("First"),
              {group(QStringLiteral("Second"), {group(QStringLiteral("Third"), {webLink(QStringLiteral("Leaf"))}),
                                                webLink(QStringLiteral("B"))}),
               webLink(QStringLiteral("A"))}),
        webLink(QStringLiteral("Root link"))});
    auto factory = std::make_shared<LinkMenu::ItemFactory>();
    *factory = [factory](LinkMenu* menu, qsizetype index) {
        auto* item = new QAction(menu->linkAt(index).name, menu);
        if (menu->linkAt(index).isGroup()) {
            auto* submenu = new LinkMenu(menu->childrenOf(index), *factory, capacity, menu);
            submenu->populate();
            item->setMenu(submenu);
        }
        return item;
    };
    LinkMenu root(links, *factory, capacity);
    root.populate();
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    root.popup(QPoint(available.right() - root.sizeHint().width() + 1, available.top() + 10));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&root, marbletray::test::waitMs));

    // Open each level from the keyboard, as the pointer would.
    QList<QMenu*> levels{&root};
    for (int depth = 0; depth < 3; ++depth) {
        QMenu* current = levels.last();
        current->setActiveAction(current->actions().first());
        QTest::keyClick(current, Qt::Key_Right);
        QMenu* opened = current->actions().first()->menu();
        ASSERT_TRUE(opened);
        ASSERT_TRUE(QTest::qWaitFor([&] { return opened->isVisible(); }, waitMs));
        levels << opened;
    }
    for (qsizetype i = 1; i < levels.size(); ++i) {
        SCOPED_TRACE(i);
        const QRect shown = levels.at(i)->geometry();
        EXPECT_TRUE(available.contains(shown));
        for (qsizetype up = 0; up < i; ++up)
            EXPECT_FALSE(shown.intersects(levels.at(up)->geometry())) << "over level " << up;
        EXPECT_TRUE(static_cast<LinkMenu*>(levels.at(i))->opensLeft());
    }
}

} // namespace
