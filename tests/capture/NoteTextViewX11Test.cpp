// Text dragged with the real pointer, on a private X server, with xdotool: within a note, and
// from another program onto each editor that shows notes.

#include "capture/BriskNoteEditorView.h"
#include "model/NoteSize.h"
#include "capture/NoteTextView.h"
#include "capture/RichTextEditor.h"
#include "formats/rtf/RtfTextDocument.h"
#include "menu/NoteWindow.h"
#include "model/LinkStore.h"
#include "platform/Strings.h"
#include "platform/settings/Defaults.h"
#include "services/WelcomeSheet.h"
#include "settings/SettingsView.h"
#include "settings/links/LinkInspectorView.h"
#include "support/FakeExistenceChecker.h"
#include "support/FakeWorkspace.h"
#include "support/TempEnvironment.h"
#include "support/Waits.h"
#include "support/X11Server.h"
#include "views/LinksTreeModel.h"
#include "views/LinksTreeView.h"

#include <QApplication>
#include <QFile>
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

/// Where a note is shown for the drop.
enum class Host
{
    NoteWindow,
    LinksEditorPane,
};

struct DropCase
{
    const char* name;
    Host host;
    /// What the other program drags: "lines", "paragraph" or "html" (formatted lines), and how many bytes.
    const char* kind;
    qint64 bytes;
    bool taken;
};

void PrintTo(const DropCase& c, std::ostream* out)
{
    *out << c.name;
}

class NoteDropX11Test : public ::testing::TestWithParam<DropCase>
{
protected:
    void SetUp() override { Strings::install(*qApp, QLocale(QLocale::English)); }

    /// The settings file as it is on disk, with every pending write made.
    static QByteArray onDisk()
    {
        Defaults::instance().flush();
        QFile file(Defaults::instance().filePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    test::TempEnvironment env;
    test::FakeWorkspace workspace;
    test::FakeExistenceChecker checker;
};

TEST_P(NoteDropX11Test, ADropTheNoteCannotTakeIsNeverTakenFromTheOtherProgram)
{
    const DropCase& c = GetParam();
    QString xdotool;
    if (const QString why = test::xdotoolUnavailable(&xdotool); !why.isEmpty()) {
        GTEST_SKIP() << why.toStdString();
    }
    const QString stored = QStringLiteral("A note already here.");
    LinkStore store(Defaults::instance());
    LinkItem note = LinkItem::makeNote(QStringLiteral("Memo"));
    note.noteContent = stored;
    store.setLinks({note});
    store.saveLinks(false);
    Defaults::instance().setValue(QString::fromLatin1(WelcomeSheet::hasLaunchedBeforeKey), true);
    const QByteArray before = onDisk();

    std::unique_ptr<QWidget> host;
    if (c.host == Host::NoteWindow) {
        host = std::make_unique<NoteWindow>(note, &store, new BriskNoteEditorView(note.id, store));
        host->setGeometry(40, 40, NoteWindow::defaultWidth, NoteWindow::defaultHeight);
    } else {
        auto settings =
            std::make_unique<SettingsView>(SettingsView::Mode::Content, store, workspace, nullptr, &checker);
        settings->setGeometry(0, 0, 800, 600);
        host = std::move(settings);
    }
    host->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get(), test::waitMs));
    if (c.host == Host::LinksEditorPane) {
        auto* settings = static_cast<SettingsView*>(host.get());
        const QModelIndex row = settings->tree()->linksModel().indexOf(note.id);
        ASSERT_TRUE(row.isValid());
        QTest::mouseClick(settings->tree()->viewport(), Qt::LeftButton, {},
                          settings->tree()->visualRect(row).center());
        ASSERT_TRUE(settings->inspector() && settings->inspector()->noteEditor());
    }
    auto* view = host->findChild<NoteTextView*>();
    ASSERT_TRUE(view);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->isVisible(); }, test::waitMs));
    QCoreApplication::processEvents();

    QProcess source;
    source.start(QStringLiteral(MARBLETRAY_DRAG_SOURCE),
                 {QStringLiteral("900"), QStringLiteral("100"), QStringLiteral("240"), QStringLiteral("180"),
                  QString::fromLatin1(c.kind), QString::number(c.bytes)});
    ASSERT_TRUE(source.waitForStarted(test::waitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return source.canReadLine(); }, test::waitMs));
    ASSERT_EQ(source.readLine().trimmed(), "ready");

    QTextCursor end(view->document());
    end.movePosition(QTextCursor::End);
    const QPoint to = view->viewport()->mapToGlobal(view->cursorRect(end).center() + QPoint(0, 40));
    const QPoint from(1020, 190);
    QProcess pointer;
    QStringList script{QStringLiteral("mousemove")};
    script << xy(from) << QStringLiteral("sleep") << QStringLiteral("0.2") << QStringLiteral("mousedown")
           << QStringLiteral("1") << QStringLiteral("sleep") << QStringLiteral("0.2")
           << QStringLiteral("mousemove") << xy(from - QPoint(20, 0)) << QStringLiteral("sleep")
           << QStringLiteral("0.3") << QStringLiteral("mousemove") << xy(to + QPoint(10, 0))
           << QStringLiteral("sleep") << QStringLiteral("0.5") << QStringLiteral("mousemove") << xy(to)
           << QStringLiteral("sleep") << QStringLiteral("0.5") << QStringLiteral("mouseup")
           << QStringLiteral("1");
    pointer.start(xdotool, script);
    ASSERT_TRUE(pointer.waitForStarted(test::waitMs));
    // The other program says how its drag ended.
    ASSERT_TRUE(QTest::qWaitFor([&] { return source.canReadLine(); }, 60000)) << "the drag ended";
    const QByteArray ended = source.readLine().trimmed();
    ASSERT_TRUE(QTest::qWaitFor([&] { return pointer.state() == QProcess::NotRunning; }, test::waitMs));
    source.closeWriteChannel();
    source.waitForFinished(test::waitMs);

    const QString shown = RtfTextDocument::plainText(view->document());
    if (c.taken) {
        EXPECT_EQ(ended, "dropped move kept 0") << "taken, as a move";
        EXPECT_GT(shown.size(), stored.size() + c.bytes / 2) << "the text is in the note";
        return;
    }
    EXPECT_EQ(ended, "dropped ignore kept " + QByteArray::number(c.bytes))
        << "the other program keeps its text whole";
    EXPECT_EQ(shown, stored);
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->refusalMessage() != nullptr; }, test::waitMs))
        << "the refusal is said in words";
    host.reset();
    EXPECT_EQ(onDisk(), before) << "the note's bytes on disk are as they were";
}

INSTANTIATE_TEST_SUITE_P(
    FromAnotherProgram, NoteDropX11Test,
    ::testing::Values(
        DropCase{"PastTheTextLimitOntoANoteWindow", Host::NoteWindow, "lines", NoteSize::maxTextBytes + 1,
                 false},
        DropCase{"PastTheParagraphLimitOntoANoteWindow", Host::NoteWindow, "paragraph", 100000, false},
        DropCase{"FormattedPastTheLimitOntoANoteWindow", Host::NoteWindow, "html", NoteSize::maxTextBytes + 1,
                 false},
        DropCase{"WithinTheLimitsOntoANoteWindow", Host::NoteWindow, "lines", 840, true},
        DropCase{"PastTheTextLimitOntoTheLinksEditorPane", Host::LinksEditorPane, "lines",
                 NoteSize::maxTextBytes + 1, false},
        DropCase{"PastTheParagraphLimitOntoTheLinksEditorPane", Host::LinksEditorPane, "paragraph", 100000,
                 false},
        DropCase{"WithinTheLimitsOntoTheLinksEditorPane", Host::LinksEditorPane, "lines", 840, true}),
    [](const ::testing::TestParamInfo<DropCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace marbletray
