// Text dragged within a note with the real pointer, on a private X server, with xdotool.

#include "capture/NoteSize.h"
#include "capture/NoteTextView.h"
#include "formats/rtf/RtfTextDocument.h"
#include "support/TempEnvironment.h"
#include "support/Waits.h"
#include "support/X11Server.h"

#include <QApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace marbletray {
namespace {

QStringList xy(const QPoint& p)
{
    return {QString::number(p.x()), QString::number(p.y())};
}

TEST(NoteTextViewX11Test, TextMovedWhereItWouldMakeTooLongAParagraphStaysWhereItWas)
{
    QString xdotool;
    if (const QString why = test::xdotoolUnavailable(&xdotool); !why.isEmpty()) {
        GTEST_SKIP() << why.toStdString();
    }
    test::TempEnvironment env;
    // A short paragraph to move words from, then one a few bytes under its limit.
    const QString words = QStringLiteral("moved words");
    const QString text = QStringLiteral("keep ") + words + QStringLiteral(" here\n") +
                         QString(NoteSize::maxParagraphBytes - 5, QLatin1Char('x'));
    NoteTextView view;
    view.setPlainText(text);
    view.setGeometry(40, 40, 400, 300);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view, marbletray::test::waitMs));
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view, marbletray::test::waitMs));

    QTextCursor selection(view.document());
    selection.setPosition(5);
    selection.setPosition(5 + int(words.size()), QTextCursor::KeepAnchor);
    view.setTextCursor(selection);
    QTextCursor middle(view.document());
    middle.setPosition(5 + int(words.size()) / 2);
    const QPoint from = view.viewport()->mapToGlobal(view.cursorRect(middle).center());
    const QTextBlock longOne = view.document()->lastBlock();
    QTextCursor target(view.document());
    target.setPosition(longOne.position() + 30);
    const QPoint to = view.viewport()->mapToGlobal(view.cursorRect(target).center());

    QProcess pointer;
    QStringList script{QStringLiteral("mousemove")};
    script << xy(from) << QStringLiteral("sleep") << QStringLiteral("0.2") << QStringLiteral("mousedown")
           << QStringLiteral("1") << QStringLiteral("sleep") << QStringLiteral("0.2")
           << QStringLiteral("mousemove") << xy(from + QPoint(0, 20)) << QStringLiteral("sleep")
           << QStringLiteral("0.3") << QStringLiteral("mousemove") << xy(to) << QStringLiteral("sleep")
           << QStringLiteral("0.3") << QStringLiteral("mouseup") << QStringLiteral("1");
    pointer.start(xdotool, script);
    ASSERT_TRUE(pointer.waitForStarted(5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.refusalMessage() != nullptr; }, 15000))
        << "the drop was refused";
    // The drop, its refusal and the words put back are one event, over by now.
    ASSERT_TRUE(QTest::qWaitFor([&] { return pointer.state() == QProcess::NotRunning; }, 10000));
    EXPECT_EQ(RtfTextDocument::plainText(view.document()), text) << "the words are where they were";
    EXPECT_FALSE(view.document()->isRedoAvailable()) << "no redo takes them out again";
}

} // namespace
} // namespace marbletray
