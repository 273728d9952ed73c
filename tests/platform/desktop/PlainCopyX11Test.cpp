// Copies from labels on a real X server: what the user selects in a label is, as the middle
// button pastes it, the text whole and without our marks, and while a label holds a
// selection, what other programs copy is never fetched.

#include "platform/desktop/PlainCopy.h"
#include "support/ClipboardOwnerProcess.h"
#include "support/Waits.h"
#include "support/X11Server.h"
#include "views/OneLineLabel.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace marbletray {
namespace {

using Owner = test::ClipboardOwnerProcess;

class PlainCopyX11Test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (const QString why = test::x11Unavailable(); !why.isEmpty())
            GTEST_SKIP() << "no X server: " << why.toStdString();
        ASSERT_TRUE(QGuiApplication::clipboard()->supportsSelection());
    }
};

// A label with a selection (a path in a sentence, as a message box shows it) while another
// program copies, to the clipboard or to the selection: a large copy fetched to be looked
// at would hold the window for as long as it takes.
TEST_F(PlainCopyX11Test, WhatAnotherProgramCopiesIsNeverFetched)
{
    QLabel label(QStringLiteral("Kept at \u2068/home/user/kept.mtexport\u2069."));
    label.setTextFormat(Qt::PlainText);
    label.setTextInteractionFlags(Qt::TextSelectableByMouse);
    PlainCopy::install(&label);
    label.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&label, test::waitMs));
    label.setSelection(0, int(label.text().size()));
    ASSERT_TRUE(label.hasSelectedText());

    for (const bool primary : {false, true}) {
        SCOPED_TRACE(primary ? "the selection" : "the clipboard");
        QSignalSpy changed(QGuiApplication::clipboard(), &QClipboard::changed);
        Owner owner(QStringLiteral("\u2068another program's words\u2069").repeated(1000), 0,
                    primary ? QStringList{QStringLiteral("--primary")} : QStringList{});
        ASSERT_TRUE(owner.isReady());
        const QClipboard::Mode mode = primary ? QClipboard::Selection : QClipboard::Clipboard;
        ASSERT_TRUE(test::waitFor([&] {
            for (const QList<QVariant>& signal : changed) {
                if (signal.constFirst().value<QClipboard::Mode>() == mode)
                    return true;
            }
            return false;
        }));
        // Whatever watches the clipboard was told before `changed` reached the spy, and a
        // fetch waits for its answer: any request has reached the owner by now.
        ASSERT_GE(owner.quit(), 0);
        EXPECT_EQ(owner.asked(), 0) << "another program's copy was fetched";
    }
}

// Selected with the mouse, a path that the label shows cut is, as the middle button pastes
// it, the whole path.
TEST_F(PlainCopyX11Test, APathSelectedWithTheMouseIsTheWholePath)
{
    const QString path = QStringLiteral("/home/user/") + QStringLiteral("a-long-folder-name/").repeated(20) +
                         QStringLiteral("file.txt");
    OneLineLabel label(path);
    label.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    label.resize(200, label.sizeHint().height());
    label.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&label, test::waitMs));
    ASSERT_TRUE(label.text().contains(QChar(0x2026))) << "the path is shown whole";

    const int middle = label.height() / 2;
    QTest::mousePress(&label, Qt::LeftButton, {}, QPoint(1, middle));
    QTest::mouseMove(&label, QPoint(label.width() / 2, middle));
    QTest::mouseMove(&label, QPoint(label.width() - 1, middle));
    QTest::mouseRelease(&label, Qt::LeftButton, {}, QPoint(label.width() - 1, middle));
    ASSERT_EQ(label.selectedText(), label.text());
    EXPECT_TRUE(test::waitFor([&] {
        return QGuiApplication::clipboard()->text(QClipboard::Selection) == path;
    })) << QGuiApplication::clipboard()->text(QClipboard::Selection).toStdString();
}

} // namespace
} // namespace marbletray
