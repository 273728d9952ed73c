/*
 * Drives a row of three pill buttons with synthetic mouse and enter/leave events, once inside a
 * real QMenu and once as a window of its own. The checks cover the order of closing the menu and
 * running a pill's action, the size a pill reports with and without a label, and which pill counts
 * as hovered. Tests that send events first wait for their window to be exposed.
 */
#include "menu/BottomRowView.h"
#include "menu/BottomRowButton.h"
#include "menu/MenuRowHost.h"
#include "support/Waits.h"

#include <QMenu>
#include <QTest>
#include <QWidgetAction>

#include <gtest/gtest.h>

using namespace marbletray;

TEST(BottomRowViewTest, EachPillClosesTheMenuThenRunsItsAction)
{
    QStringList ran;
    QMenu menu;
    bool menuOpenWhenRun = true;
    // The returned callback copies `name`, because the string passed in is a temporary that is
    // gone before any click. The rest is held by reference, so callbacks must not outlive this
    // test's locals.
    auto record = [&](const QString& name) {
        return [&, name] {
            menuOpenWhenRun = menu.isVisible();
            ran << name;
        };
    };
    auto* row = new BottomRowView(record(QStringLiteral("add")), record(QStringLiteral("note")),
                                  record(QStringLiteral("settings")));
    menu.addAction(MenuRowHost::makeAction(row, MenuRowHost::rowWidth, BottomRowView::rowHeight, &menu));
    struct Case
    {
        const char* button;
        const char* action;
    };
    const Case cases[] = {{"briskAddBottomRowButton", "add"},
                          {"briskNoteBottomRowButton", "note"},
                          {"settingsBottomRowButton", "settings"}};
    for (const Case& c : cases) {
        // Each click closes the menu, so the same menu and row are popped up again for each case.
        menu.popup(QPoint(100, 100));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu, marbletray::test::waitMs));
        auto* button = row->findChild<BottomRowButton*>(QString::fromLatin1(c.button));
        ASSERT_NE(button, nullptr) << c.button;
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(ran.last(), QString::fromLatin1(c.action));
        EXPECT_FALSE(menuOpenWhenRun) << c.button;
        EXPECT_FALSE(menu.isVisible());
    }
    // Looking at `last()` alone would miss an action that ran twice for one click.
    EXPECT_EQ(ran.size(), 3);
}

TEST(BottomRowViewTest, PillsPadByTheirLabel)
{
    BottomRowButton iconOnly(QStringLiteral("gearshape"), QString(), QColor());
    BottomRowButton labelled(QStringLiteral("plus"), QStringLiteral("Link"), Qt::blue);
    EXPECT_EQ(iconOnly.sidePadding(), 7);
    EXPECT_EQ(labelled.sidePadding(), 10);
    // 2 * 7 + 12 gives 26, so a pill without a label is a 26 by 26 square.
    EXPECT_EQ(iconOnly.sizeHint(), QSize(2 * 7 + 12, 26));
    // The text's width depends on the font, so only a lower bound is checked: more than 2 * 10 +
    // 12 + 5 = 37.
    EXPECT_GT(labelled.sizeHint().width(), 2 * 10 + 12 + 5);
    EXPECT_EQ(iconOnly.focusPolicy(), Qt::NoFocus);
}

TEST(BottomRowViewTest, OnlyThePillUnderThePointerIsHighlighted)
{
    BottomRowView row({}, {}, {});
    row.resize(225, 30);
    row.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&row, marbletray::test::waitMs));
    const QList<BottomRowButton*> buttons = row.findChildren<BottomRowButton*>();
    ASSERT_EQ(buttons.size(), 3);
    for (BottomRowButton* target : buttons) {
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QCoreApplication::sendEvent(target, &enter);
        for (const BottomRowButton* button : buttons)
            EXPECT_EQ(button->isHovered(), button == target);
        QEvent leave(QEvent::Leave);
        // Without this leave, the pill would still be hovered when the next pass expects only its
        // own target to be.
        QCoreApplication::sendEvent(target, &leave);
    }
    for (const BottomRowButton* button : buttons)
        EXPECT_FALSE(button->isHovered());
}
