/*
 * Sends key clicks to widgets that are never handed to the QuitShortcut and counts its triggered
 * signal: one for each Ctrl+Q in a window, none while a menu is open.
 */
#include "app/QuitShortcut.h"

#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace marbletray {
namespace {

TEST(QuitShortcutTest, CtrlQInAWindowAsksToQuitOnce)
{
    QuitShortcut shortcut;
    QSignalSpy triggered(&shortcut, &QuitShortcut::triggered);
    QWidget window;
    auto* field = new QLineEdit(&window);
    window.show();
    field->setFocus();

    QTest::keyClick(field, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(triggered.count(), 1);
    // The keys are taken, not typed; a plain q is typed.
    EXPECT_EQ(field->text(), QString());
    QTest::keyClick(field, Qt::Key_Q);
    EXPECT_EQ(field->text(), QStringLiteral("q"));
    EXPECT_EQ(triggered.count(), 1);
    // The spy is never cleared, so this second Ctrl+Q, sent to the window itself, brings the total
    // to 2.
    QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(triggered.count(), 2);
}

TEST(QuitShortcutTest, AnOpenMenuKeepsItsKeys)
{
    QuitShortcut shortcut;
    QSignalSpy triggered(&shortcut, &QuitShortcut::triggered);
    QMenu menu;
    menu.addAction(QStringLiteral("Quit"));
    // popup() returns at once, where exec() would block before the key is sent.
    menu.popup(QPoint(10, 10));
    QTest::keyClick(&menu, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(triggered.count(), 0);
    menu.close();
}

TEST(QuitShortcutTest, GoneWithItsOwner)
{
    auto shortcut = std::make_unique<QuitShortcut>();
    shortcut.reset();
    QWidget window;
    window.show();
    // No filter is left behind to call a deleted object.
    QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier);
    // With no signal left to count, reaching this line without a crash is the check.
    SUCCEED();
}

} // namespace
} // namespace marbletray
