// Text dragged with the real pointer, on a private X server, with xdotool: within a note, and
// from another program onto each editor that shows notes.

#include "capture/BriskNoteEditorView.h"
#include "capture/NoteTextView.h"
#include "capture/RichTextEditor.h"
#include "formats/rtf/RtfTextDocument.h"
#include "menu/NoteWindow.h"
#include "model/LinkStore.h"
#include "model/NoteSize.h"
#include "platform/settings/Defaults.h"
#include "platform/Strings.h"
#include "services/WelcomeSheet.h"
#include "settings/links/LinkInspectorView.h"
#include "settings/SettingsView.h"
#include "support/EventWatch.h"
#include "support/FakeExistenceChecker.h"
#include "support/FakeWorkspace.h"
#include "support/TempEnvironment.h"
#include "support/Waits.h"
#include "support/X11Server.h"
#include "views/LinksTreeModel.h"
#include "views/LinksTreeView.h"

#include <QApplication>
#include <QDragMoveEvent>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>

#include <optional>
#include <utility>

namespace marbletray {
namespace {

QStringList xy(const QPoint& p)
{
    return {QString::number(p.x()), QString::number(p.y())};
}

/// The real pointer's steps, each on the X server before the next is asked.
bool pointerStep(const QString& xdotool, const QStringList& arguments)
{
    QProcess step;
    step.start(xdotool, arguments);
    return step.waitForFinished(test::waitMs) && step.exitStatus() == QProcess::NormalExit &&
           step.exitCode() == 0;
}

/// Plays a drag on from where it has started over `view`: the pointer goes through `path`,
/// each step asked only once the view has answered a drop where the pointer is, and that
/// answer is on its way to the drag's source ahead of the step; it is let go at the end.
/// Driven by those events alone, also from inside the drag's own loop where the drag is this
/// program's.
class DragPlay
{
public:
    DragPlay(QTextEdit* view, QString xdotool, std::vector<QPoint> path)
        : m_xdotool(std::move(xdotool))
        , m_path(std::move(path))
        , m_watch(QEvent::DragMove, view->viewport(), [this, view](QObject*, QEvent* event) {
            const QPoint at =
                view->viewport()->mapToGlobal(static_cast<QDragMoveEvent*>(event)->position().toPoint());
            if (m_next < m_path.size() && at == m_path[m_next]) {
                ++m_next;
                // Once this move is answered.
                QMetaObject::invokeMethod(
                    &m_context, [this] { step(); }, Qt::QueuedConnection);
            }
        })
    {}

    /// Sends the pointer to the first place of the path.
    bool start()
    {
        return pointerStep(m_xdotool, QStringList{QStringLiteral("mousemove")} + xy(m_path.front()));
    }
    bool letGo() const { return m_next == m_path.size(); }

private:
    void step()
    {
        // A round trip: the answer sent to the source is on the server before the pointer moves,
        // so the source reads it first.
        if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
            xcb_connection_t* c = x11->connection();
            std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        }
        QProcess::startDetached(m_xdotool, m_next < m_path.size()
                                               ? QStringList{QStringLiteral("mousemove")} + xy(m_path[m_next])
                                               : QStringList{QStringLiteral("mouseup"), QStringLiteral("1")});
    }

    QString m_xdotool;
    std::vector<QPoint> m_path;
    size_t m_next = 0;
    QObject m_context;
    test::EventWatch m_watch;
};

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
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view, test::waitMs));
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view, test::waitMs));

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

    // Pressed on the words and moved, over the note already: the drag is the note's own.
    DragPlay play(&view, xdotool, {from + QPoint(0, 20), to});
    ASSERT_TRUE(pointerStep(xdotool, QStringList{QStringLiteral("mousemove")} + xy(from)));
    ASSERT_TRUE(pointerStep(xdotool, {QStringLiteral("mousedown"), QStringLiteral("1")}));
    ASSERT_TRUE(play.start());
    ASSERT_TRUE(test::waitFor([&] { return view.refusalMessage() != nullptr; })) << "the drop was refused";
    EXPECT_TRUE(play.letGo());
    // The drop, its refusal and the words put back are one event, over by now.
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
    ASSERT_TRUE(pointerStep(xdotool, QStringList{QStringLiteral("mousemove")} + xy(from)));
    ASSERT_TRUE(pointerStep(xdotool, {QStringLiteral("mousedown"), QStringLiteral("1")}));
    ASSERT_TRUE(pointerStep(xdotool, QStringList{QStringLiteral("mousemove")} + xy(from - QPoint(20, 0))));
    ASSERT_TRUE(test::waitFor([&] { return source.canReadLine(); })) << "the other program's drag started";
    ASSERT_EQ(source.readLine().trimmed(), "dragging");
    DragPlay play(view, xdotool, {to + QPoint(10, 0), to});
    ASSERT_TRUE(play.start());
    // The other program says how its drag ended.
    ASSERT_TRUE(test::waitFor([&] { return source.canReadLine(); })) << "the drag ended";
    const QByteArray ended = source.readLine().trimmed();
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
