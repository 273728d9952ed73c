// What the user copies from a label that shows a text cut to its room is the text whole:
// a path copied from the inspector, or from a message box that names it, names the file.

#include "platform/Strings.h"
#include "platform/desktop/PlainCopy.h"
#include "platform/desktop/PlainMessageBox.h"
#include "platform/look/Sentence.h"
#include "support/Waits.h"
#include "views/OneLineLabel.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

namespace marbletray {
namespace {

const QString cut = QString(QChar(0x2026));

struct UncutCase
{
    const char* name;
    QString shown;
    QString whole;
    qsizetype start;
    qsizetype length;
    QString copied;
};

class PlainCopyUncutTest : public ::testing::TestWithParam<UncutCase>
{};

TEST_P(PlainCopyUncutTest, ASelectionOverACutTakesAllItHides)
{
    const UncutCase& c = GetParam();
    EXPECT_EQ(PlainCopy::uncut(c.shown, c.whole, c.start, c.length), c.copied);
}

const QString path = QStringLiteral("/home/user/file.txt");
const QString pathCut = QStringLiteral("/ho") + cut + QStringLiteral("txt");

INSTANTIATE_TEST_SUITE_P(
    Cases, PlainCopyUncutTest,
    ::testing::Values(
        UncutCase{"NothingCut", path, path, 0, path.size(), path},
        UncutCase{"AllOfACutPath", pathCut, path, 0, pathCut.size(), path},
        UncutCase{"BeforeTheCut", pathCut, path, 0, 3, QStringLiteral("/ho")},
        UncutCase{"AfterTheCut", pathCut, path, 4, 3, QStringLiteral("txt")},
        UncutCase{"FromTheCut", pathCut, path, 3, 4, QStringLiteral("me/user/file.txt")},
        UncutCase{"UpToTheCut", pathCut, path, 0, 4, QStringLiteral("/home/user/file.")},
        UncutCase{"TheCutAlone", pathCut, path, 3, 1, QStringLiteral("me/user/file.")},
        // Each long word of a sentence cut on its own.
        UncutCase{"TwoCutsAll",
                  QStringLiteral("see aa") + cut + QStringLiteral("zz and bb") + cut + QStringLiteral("yy"),
                  QStringLiteral("see aaXXXzz and bbYYYyy"), 0, 19,
                  QStringLiteral("see aaXXXzz and bbYYYyy")},
        UncutCase{"TwoCutsTheSecondWord",
                  QStringLiteral("see aa") + cut + QStringLiteral("zz and bb") + cut + QStringLiteral("yy"),
                  QStringLiteral("see aaXXXzz and bbYYYyy"), 14, 5, QStringLiteral("bbYYYyy")},
        // A "…" that the text itself holds is no cut.
        UncutCase{"AnEllipsisOfTheText", QStringLiteral("wait") + cut + QStringLiteral(" done"),
                  QStringLiteral("wait") + cut + QStringLiteral(" done"), 0, 10,
                  QStringLiteral("wait") + cut + QStringLiteral(" done")},
        UncutCase{"AnEllipsisOfTheTextBeforeACut",
                  QStringLiteral("a") + cut + QStringLiteral("b") + cut + QStringLiteral("gh"),
                  QStringLiteral("a") + cut + QStringLiteral("bcdefgh"), 2, 3, QStringLiteral("bcdefg")},
        UncutCase{"AllCut", cut, path, 0, 1, path},
        // Not a cut of that text: the selection as shown.
        UncutCase{"AnotherText", QStringLiteral("abc"), QStringLiteral("xyz"), 0, 2, QStringLiteral("ab")},
        UncutCase{"ASelectionPastTheText", pathCut, path, 5, 9, QStringLiteral("xt")}),
    [](const ::testing::TestParamInfo<UncutCase>& info) { return std::string(info.param.name); });

/// How the user copies.
enum class Copy
{
    Key,
    Menu,
};

/// Copies `label`'s selection as the user does.
void copyFrom(QLabel& label, Copy how)
{
    if (how == Copy::Key) {
        QTest::keyClick(&label, Qt::Key_C, Qt::ControlModifier);
        return;
    }
    const QPoint at(2, label.height() / 2);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, label.mapToGlobal(at));
    QApplication::sendEvent(&label, &event);
    auto* menu = label.findChild<QMenu*>();
    ASSERT_TRUE(menu);
    QAction* copy = menu->findChild<QAction*>(QStringLiteral("edit-copy"));
    ASSERT_TRUE(copy);
    ASSERT_TRUE(copy->isEnabled());
    copy->trigger();
    menu->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class OneLineLabelCopyTest : public ::testing::TestWithParam<Copy>
{};

// The inspector's path: a long path cut in the middle.
TEST_P(OneLineLabelCopyTest, APathCopiedIsTheWholePath)
{
    const QString whole = QStringLiteral("/home/user/") + QStringLiteral("a-long-folder-name/").repeated(12) +
                          QStringLiteral("file.txt");
    OneLineLabel label(whole);
    label.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    label.resize(220, label.sizeHint().height());
    label.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&label, test::waitMs));
    const QString shown = label.text();
    const qsizetype at = shown.indexOf(cut);
    ASSERT_GT(at, 0) << "the path is shown whole: " << shown.toStdString();

    label.setSelection(0, int(shown.size()));
    copyFrom(label, GetParam());
    EXPECT_EQ(QApplication::clipboard()->text(), whole);

    // Up to the cut and through it: the start of the path and all the cut hides.
    label.setSelection(0, int(at + 1));
    copyFrom(label, GetParam());
    EXPECT_EQ(QApplication::clipboard()->text(), whole.left(whole.size() - (shown.size() - at - 1)));

    // What shows on one side of the cut is copied as shown.
    label.setSelection(0, int(at));
    copyFrom(label, GetParam());
    EXPECT_EQ(QApplication::clipboard()->text(), shown.left(at));
}

INSTANTIATE_TEST_SUITE_P(Ways, OneLineLabelCopyTest, ::testing::Values(Copy::Key, Copy::Menu),
                         [](const ::testing::TestParamInfo<Copy>& info) {
                             return std::string(info.param == Copy::Key ? "TheCopyKey" : "TheLabelsMenu");
                         });

// The label's menu offers what Qt's offers for a text that can be selected.
TEST(OneLineLabelMenuTest, SelectAllSelectsTheWholeText)
{
    OneLineLabel label(QStringLiteral("/home/user/notes.txt"));
    label.setTextInteractionFlags(Qt::TextSelectableByMouse);
    label.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&label, test::waitMs));
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2), label.mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(&label, &event);
    auto* menu = label.findChild<QMenu*>();
    ASSERT_TRUE(menu);
    QAction* copy = menu->findChild<QAction*>(QStringLiteral("edit-copy"));
    QAction* selectAll = menu->findChild<QAction*>(QStringLiteral("select-all"));
    ASSERT_TRUE(copy && selectAll);
    EXPECT_FALSE(copy->isEnabled()) << "nothing is selected";
    selectAll->trigger();
    EXPECT_EQ(label.selectedText(), label.text());
    menu->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A message box cuts a name too long for it in the middle; copied, the text holds it whole,
// without the marks that set it apart.
TEST(PlainMessageBoxCopyTest, ANameCutInABoxIsCopiedWhole)
{
    Strings::install(*qApp, QLocale(QLocale::English));
    const QString whole = QStringLiteral("/home/user/") +
                          QStringLiteral("a-folder-with-a-long-name/").repeated(60) +
                          QStringLiteral("links.mtexport");
    const auto sentence = [](const QString& shown) {
        return Sentence::text("backup.exportSuccess %@", shown);
    };
    QString expected = sentence(whole);
    expected.remove(QChar(0x2068));
    expected.remove(QChar(0x2069));

    for (const bool oneLine : {true, false}) {
        SCOPED_TRACE(oneLine ? "the informative line" : "the message");
        PlainMessageBox box(QMessageBox::Information, QStringLiteral("Export"),
                            oneLine ? QStringLiteral("Export") : sentence(whole), QMessageBox::Ok);
        if (oneLine)
            box.setInformativeLine(sentence, whole);
        box.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&box, test::waitMs));
        auto* label = box.findChild<QLabel*>(oneLine ? QStringLiteral("qt_msgbox_informativelabel")
                                                     : QStringLiteral("qt_msgbox_label"));
        ASSERT_TRUE(label);
        ASSERT_TRUE(label->text().contains(cut)) << "the name is shown whole";
        label->setSelection(0, int(label->text().size()));
        QTest::keyClick(label, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QApplication::clipboard()->text(), expected);
        box.close();
    }
}

} // namespace
} // namespace marbletray
