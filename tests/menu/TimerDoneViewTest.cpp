/*
 * Checks the window shown when a countdown ends: its texts and width, and the ways to dismiss it.
 * The view gets an already formatted duration and a callback, and reports each dismissal by
 * running that callback, which the second test counts.
 */
#include "menu/TimerDoneView.h"

#include "platform/Strings.h"
#include "widgets/TimerManager.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace marbletray;

namespace {

TEST(TimerDoneViewTest, showsTheFinishedDuration)
{
    ASSERT_TRUE(Strings::install(*QCoreApplication::instance(), QLocale(QLocale::English)));
    TimerDoneView view(TimerManager::label(300), [] {});
    EXPECT_EQ(view.findChild<QLabel*>(QStringLiteral("countdownLabel"))->text(), QStringLiteral("00:00"));
    const QString message = view.findChild<QLabel*>(QStringLiteral("messageLabel"))->text();
    EXPECT_TRUE(message.contains(QStringLiteral("5 min"))) << message.toStdString();
    // A remaining percent sign would mean that the duration never replaced the message's
    // placeholder.
    EXPECT_FALSE(message.contains(QStringLiteral("%"))) << message.toStdString();
    EXPECT_EQ(view.findChild<QLabel*>(QStringLiteral("titleLabel"))->text(),
              Strings::text(QStringLiteral("timer.doneTitle")));
    view.adjustSize();
    EXPECT_EQ(view.width(), 300);
}

TEST(TimerDoneViewTest, returnEscapeAndOkEachDismissOnce)
{
    // The callback only counts and closes nothing, so one view takes all four dismissals and the
    // total must rise by exactly one each time.
    int dismissed = 0;
    TimerDoneView view(QStringLiteral("1:30"), [&dismissed] { ++dismissed; });
    view.show();
    auto* ok = view.findChild<QPushButton*>(QStringLiteral("okPushButton"));
    ok->setFocus();
    QTest::keyClick(ok, Qt::Key_Return);
    EXPECT_EQ(dismissed, 1);
    QTest::keyClick(&view, Qt::Key_Escape);
    EXPECT_EQ(dismissed, 2);
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(dismissed, 3);
    QTest::keyClick(&view, Qt::Key_Enter);
    EXPECT_EQ(dismissed, 4);
}

} // namespace
