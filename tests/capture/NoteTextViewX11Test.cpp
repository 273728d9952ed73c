// Text dragged with the real pointer, on a private X server, with xdotool: within a note, and
// from another program onto each editor that shows notes.

#include "capture/BriskNoteEditorView.h"
#include "capture/NoteTextView.h"
#include "capture/RichTextEditor.h"
#include "formats/rtf/RtfTextDocument.h"
#include "menu/NoteWindow.h"
#include "model/LinkStore.h"
#include "model/NoteSize.h"
#include "platform/Strings.h"
#include "platform/desktop/ForeignDrag.h"
#include "platform/desktop/PointerTip.h"
#include "platform/settings/Defaults.h"
#include "services/WelcomeSheet.h"
#include "settings/SettingsView.h"
#include "settings/links/LinkInspectorView.h"
#include "support/EventWatch.h"
#include "support/FakeExistenceChecker.h"
#include "support/FakeWorkspace.h"
#include "support/TempEnvironment.h"
#include "support/Waits.h"
#include "support/X11Server.h"
#include "views/LinksTreeModel.h"
#include "views/LinksTreeView.h"

#include <QApplication>
#include <QCursor>
#include <QDeadlineTimer>
#include <QDragMoveEvent>
#include <QFile>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

#include <functional>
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
/// each step asked only once the view has answered a drop where the pointer is (or the drag
/// has left it for another window), and that answer is on its way to the drag's source ahead
/// of the step; it is let go at the end, unless `release` is false. `answered` sees each
/// answer before the next step, and may have it let go there at once. Driven by those events
/// alone, also from inside the drag's own loop where the drag is this program's.
class DragPlay
{
public:
    /// Given the index of the place answered; false: let go now.
    using Answered = std::function<bool(size_t)>;

    DragPlay(QTextEdit* view, QString xdotool, std::vector<QPoint> path, bool release = true,
             Answered answered = {})
        : m_xdotool(std::move(xdotool))
        , m_path(std::move(path))
        , m_release(release)
        , m_answered(std::move(answered))
        , m_watch(QEvent::DragMove, view->viewport(),
                  [this, view](QObject*, QEvent* event) {
                      const QPoint at = view->viewport()->mapToGlobal(
                          static_cast<QDragMoveEvent*>(event)->position().toPoint());
                      if (m_next < m_path.size() && at == m_path[m_next]) {
                          answer();
                      }
                  })
        , m_leaves(QEvent::DragLeave, view->viewport(), [this](QObject*, QEvent*) {
            // Over another window: nothing more is answered here.
            if (m_next < m_path.size()) {
                answer();
            }
        })
    {}

    /// Sends the pointer to the first place of the path.
    bool start()
    {
        return pointerStep(m_xdotool, QStringList{QStringLiteral("mousemove")} + xy(m_path.front()));
    }
    /// Whether every place of the path has been answered (and the drag let go, if it is to be).
    bool letGo() const { return m_next == m_path.size(); }

private:
    void answer()
    {
        const size_t index = m_next++;
        // Once this move is answered.
        QMetaObject::invokeMethod(
            &m_context,
            [this, index] {
                if (m_answered && !m_answered(index)) {
                    m_next = m_path.size();
                }
                step();
            },
            Qt::QueuedConnection);
    }

    void step()
    {
        if (m_next == m_path.size() && !m_release) {
            return;
        }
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
    bool m_release;
    Answered m_answered;
    size_t m_next = 0;
    QObject m_context;
    test::EventWatch m_watch;
    test::EventWatch m_leaves;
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

/// Drags from elsewhere played to a note view as Qt hands them to it: enters, moves, a drop, a
/// leave, each at a place of the view.
class HandedDrag
{
public:
    explicit HandedDrag(NoteTextView& view)
        : m_view(view)
    {}

    /// The place below the end of the note's text.
    QPoint belowTheText() const
    {
        QTextCursor end(m_view.document());
        end.movePosition(QTextCursor::End);
        return m_view.cursorRect(end).center() + QPoint(0, 30);
    }
    /// A drag of `data` coming onto the view: its enter and its first move; whether the view
    /// takes it there.
    bool enter(const QMimeData& data)
    {
        QDragEnterEvent enter(belowTheText(), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(m_view.viewport(), &enter);
        return enter.isAccepted() && move(data);
    }
    /// A move of the drag that brings `data`; whether the view takes it there.
    bool move(const QMimeData& data)
    {
        QDragMoveEvent move(belowTheText(), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(m_view.viewport(), &move);
        return move.isAccepted();
    }
    void drop(const QMimeData& data)
    {
        QDropEvent drop(belowTheText(), Qt::CopyAction | Qt::MoveAction, &data, Qt::NoButton, {});
        QCoreApplication::sendEvent(m_view.viewport(), &drop);
    }
    void leave()
    {
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(m_view.viewport(), &leave);
    }

private:
    NoteTextView& m_view;
};

/// The X server brings `window` an XdndEnter, as another program's drag entering it does, from
/// a window made for it; true once this program has had it.
bool enteredByAnotherDrag(const QWidget& window)
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11) {
        return false;
    }
    xcb_connection_t* c = x11->connection();
    const auto atom = [c](const char* name) {
        xcb_intern_atom_reply_t* reply =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return value;
    };
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t source = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, source, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, screen->root_visual, 0, nullptr);
    xcb_client_message_event_t enter{};
    enter.response_type = XCB_CLIENT_MESSAGE;
    enter.format = 32;
    enter.window = xcb_window_t(window.winId());
    enter.type = atom("XdndEnter");
    enter.data.data32[0] = source;
    enter.data.data32[1] = 5u << 24;
    enter.data.data32[2] = atom("UTF8_STRING");
    const quint64 before = ForeignDrag::serial();
    xcb_send_event(c, 0, enter.window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&enter));
    xcb_flush(c);
    const bool had = test::waitFor([&] { return ForeignDrag::serial() != before; });
    xcb_destroy_window(c, source);
    xcb_flush(c);
    return had;
}

class HandedDragX11Test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (const QString why = test::x11Unavailable(); !why.isEmpty()) {
            GTEST_SKIP() << why.toStdString();
        }
        Strings::install(*qApp, QLocale(QLocale::English));
        view.setPlainText(stored);
        view.setGeometry(40, 40, 400, 300);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view, test::waitMs));
    }

    test::TempEnvironment env;
    const QString stored = QStringLiteral("A note already here.");
    NoteTextView view;
    HandedDrag drag{view};
};

// Another drag that Qt hands the note as a move of the one before it (no enter between them:
// the one before never left) is judged by its own data, and its drop puts in its own text.
TEST_F(HandedDragX11Test, AMoveOfAnotherDragIsJudgedByItsOwnData)
{
    QMimeData first;
    first.setText(QStringLiteral(" the first drag's words"));
    QMimeData second;
    second.setText(QStringLiteral(" the second drag's words"));
    ASSERT_TRUE(drag.enter(first));
    EXPECT_TRUE(drag.move(second));
    drag.drop(second);
    EXPECT_EQ(RtfTextDocument::plainText(view.document()),
              stored + QStringLiteral(" the second drag's words"));

    // And one past the limit that follows one that fits is refused.
    QMimeData tooLong;
    tooLong.setText(QString(NoteSize::maxTextBytes + 1, QLatin1Char('x')));
    ASSERT_TRUE(drag.enter(first));
    EXPECT_FALSE(drag.move(tooLong)) << "refused while it moves";
}

// A drag let go where it was refused says so when it leaves; the leave of one that another drag
// from elsewhere followed (its program died over the note) says nothing of it.
TEST_F(HandedDragX11Test, TheLeaveOfADragThatAnotherFollowedSaysNothing)
{
    // Over the note, no button held: as a drag let go there leaves.
    QCursor::setPos(view.viewport()->mapToGlobal(drag.belowTheText()));
    ASSERT_TRUE(test::waitFor(
        [&] { return view.viewport()->rect().contains(view.viewport()->mapFromGlobal(QCursor::pos())); }));
    ASSERT_FALSE(ForeignDrag::buttonHeld());
    QMimeData tooLong;
    tooLong.setText(QString(NoteSize::maxTextBytes + 1, QLatin1Char('x')));

    ASSERT_FALSE(drag.enter(tooLong));
    drag.leave();
    QPointer<QWidget> said = view.refusalMessage();
    ASSERT_NE(said, nullptr) << "the refusal is said when it is let go";
    ASSERT_TRUE(test::waitFor([&] { return said->isVisible(); }));
    said->close();
    ASSERT_TRUE(test::waitFor([&] { return view.refusalMessage() == nullptr; }));

    ASSERT_FALSE(drag.enter(tooLong));
    ASSERT_TRUE(enteredByAnotherDrag(*view.window()));
    drag.leave();
    EXPECT_EQ(view.refusalMessage(), nullptr) << "nothing is said of a drag another one followed";
    EXPECT_EQ(RtfTextDocument::plainText(view.document()), stored);
}

/// Where a note is shown for the drop.
enum class Host
{
    NoteWindow,
    LinksEditorPane,
};

/// How the pointer goes.
enum class Way
{
    /// Onto the end of the note, and let go there.
    Straight,
    /// Over a short paragraph first, then to a long one, and let go there: the text fits where
    /// it enters and would make the long paragraph too long.
    IntoALongParagraph,
    /// A drag of 2,000 characters from a first program hovers over the note, and that program
    /// is killed; then the case's drag comes onto the same place in one motion and is let go.
    AfterADeadDrag,
    /// Onto the end of the note, then down and to the right through where words beside the
    /// pointer are usually shown (a tool tip's place), and let go further on.
    DownRightThroughTheTip,
    /// Onto the note near its lower right corner, then up and to the left onto the words shown
    /// beside the pointer there, and let go.
    UpLeftOntoTheTip,
    /// Onto the end of the note, then out of its window to where no window is, and let go there.
    OutOfTheWindow,
};

/// The toolkit of the other program.
enum class Toolkit
{
    Qt,
    Gtk,
};

struct DropCase
{
    const char* name;
    Host host;
    /// What the other program drags: "lines", "paragraph" or "html" (formatted lines), and how many bytes.
    const char* kind;
    qint64 bytes;
    bool taken;
    Way way = Way::Straight;
    /// Seconds the other program takes to hand its text over once asked (a busy program).
    int serveAfter = 0;
    Toolkit toolkit = Toolkit::Qt;
};

void PrintTo(const DropCase& c, std::ostream* out)
{
    *out << c.name;
}

/// Why a GTK program cannot run here, or empty.
QString gtkUnavailable()
{
    QProcess probe;
    probe.start(QStringLiteral("/usr/bin/python3"),
                {QStringLiteral("-c"), QStringLiteral("import gi; gi.require_version('Gtk', '3.0'); "
                                                      "from gi.repository import Gtk")});
    if (probe.waitForFinished(test::waitMs) && probe.exitStatus() == QProcess::NormalExit &&
        probe.exitCode() == 0) {
        return {};
    }
    return QStringLiteral("GTK 3 cannot be used from Python (Debian packages python3-gi and gir1.2-gtk-3.0)");
}

/// Another program's editor in its own process, with a window of text to drag (DragSource, or
/// GtkDragSource.py for a GTK program).
class OtherProgram
{
public:
    OtherProgram() = default;
    ~OtherProgram()
    {
        m_process.closeWriteChannel();
        m_process.waitForFinished(test::waitMs);
    }
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;

    /// Starts it with its window at `place`; true once the window is shown.
    bool start(const QRect& place, const char* kind, qint64 bytes, int serveAfter,
               Toolkit toolkit = Toolkit::Qt)
    {
        m_place = place;
        QStringList arguments{QString::number(place.x()),     QString::number(place.y()),
                              QString::number(place.width()), QString::number(place.height()),
                              QString::fromLatin1(kind),      QString::number(bytes)};
        if (serveAfter > 0) {
            arguments << QString::number(serveAfter);
        }
        if (toolkit == Toolkit::Gtk) {
            m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            m_process.start(QStringLiteral("/usr/bin/python3"),
                            QStringList{QStringLiteral(MARBLETRAY_GTK_DRAG_SOURCE)} + arguments);
        } else {
            m_process.start(QStringLiteral(MARBLETRAY_DRAG_SOURCE), arguments);
        }
        return m_process.waitForStarted(test::waitMs) && nextLine() == "ready";
    }
    /// Starts it with its text on the clipboard instead, as a copy there leaves it; true once it
    /// owns the clipboard.
    bool copy(const char* kind, qint64 bytes, int serveAfter)
    {
        m_process.start(QStringLiteral(MARBLETRAY_DRAG_SOURCE),
                        {QStringLiteral("clipboard"), QString::fromLatin1(kind), QString::number(bytes),
                         QString::number(serveAfter)});
        return m_process.waitForStarted(test::waitMs) && nextLine() == "ready";
    }
    /// Presses on its text and moves: true once its drag has the pointer.
    bool startDrag(const QString& xdotool)
    {
        const QPoint from = m_place.center();
        return pointerStep(xdotool, QStringList{QStringLiteral("mousemove")} + xy(from)) &&
               pointerStep(xdotool, {QStringLiteral("mousedown"), QStringLiteral("1")}) &&
               pointerStep(xdotool, QStringList{QStringLiteral("mousemove")} + xy(from - QPoint(20, 0))) &&
               nextLine() == "dragging";
    }
    /// The next line it prints, or nothing within `timeoutMs`.
    QByteArray nextLine(int timeoutMs = test::waitMs)
    {
        if (!test::waitFor([&] { return m_process.canReadLine(); }, timeoutMs)) {
            return {};
        }
        return m_process.readLine().trimmed();
    }
    /// What it says next within `timeoutMs` (how its drag ended), past the forms of its text it
    /// was asked for meanwhile, which go to `asked`.
    QByteArray nextSaid(int timeoutMs, QByteArrayList* asked)
    {
        const QDeadlineTimer deadline(timeoutMs);
        for (;;) {
            const QByteArray line = nextLine(int(deadline.remainingTime()));
            if (!line.startsWith("asked ")) {
                return line;
            }
            asked->append(line.mid(6));
        }
    }
    /// Ends it as a crash does, whatever it is doing.
    bool kill()
    {
        m_process.kill();
        return m_process.waitForFinished(test::waitMs);
    }
    QPoint center() const { return m_place.center(); }

private:
    QProcess m_process;
    QRect m_place;
};

// A busy program's clipboard holding formatted text alone, handed over after Qt has given up on
// it: the paste says the text could not be had, and the note is as it was.
TEST(NoteTextViewX11Test, AFormattedPasteAloneServedLateIsRefusedInWords)
{
    if (const QString why = test::x11Unavailable(); !why.isEmpty()) {
        GTEST_SKIP() << why.toStdString();
    }
    test::TempEnvironment env;
    Strings::install(*qApp, QLocale(QLocale::English));
    const QString stored = QStringLiteral("A note already here.");
    NoteTextView view;
    view.setPlainText(stored);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view, test::waitMs));
    view.moveCursor(QTextCursor::End);

    OtherProgram owner;
    ASSERT_TRUE(owner.copy("html-alone", 2000, 7));
    view.paste();
    EXPECT_EQ(RtfTextDocument::plainText(view.document()), stored);
    ASSERT_TRUE(test::waitFor([&] { return view.refusalMessage() != nullptr; }))
        << "the refusal is said in words";
    auto* box = qobject_cast<QMessageBox*>(view.refusalMessage());
    ASSERT_TRUE(box);
    EXPECT_EQ(box->informativeText(), Strings::text(QStringLiteral("note.refusedUnavailable")));
    EXPECT_EQ(owner.nextLine(), "asked text/html");
}

/// Each case under a window manager (openbox), as a user's desktop has one.
class NoteDropX11Test : public ::testing::TestWithParam<DropCase>
{
protected:
    void SetUp() override
    {
        if (const QString why = test::xdotoolUnavailable(&xdotool); !why.isEmpty()) {
            GTEST_SKIP() << why.toStdString();
        }
        const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
        if (openbox.isEmpty()) {
            GTEST_SKIP() << "openbox is not installed (Debian package openbox)";
        }
        // Started within the temporary folders: its own settings are openbox's defaults.
        m_wm.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_wm.start(openbox, {QStringLiteral("--sm-disable")});
        ASSERT_TRUE(m_wm.waitForStarted(test::waitMs));
        ASSERT_TRUE(test::waitForWindowManager(test::waitMs)) << "openbox does not take windows";
        Strings::install(*qApp, QLocale(QLocale::English));
    }

    void TearDown() override
    {
        if (m_wm.state() != QProcess::NotRunning) {
            m_wm.terminate();
            if (!m_wm.waitForFinished(test::waitMs)) {
                m_wm.kill();
                m_wm.waitForFinished(test::waitMs);
            }
        }
    }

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
    QString xdotool;

private:
    QProcess m_wm;
};

TEST_P(NoteDropX11Test, ADropTheNoteCannotTakeIsNeverTakenFromTheOtherProgram)
{
    const DropCase& c = GetParam();
    if (c.toolkit == Toolkit::Gtk) {
        if (const QString why = gtkUnavailable(); !why.isEmpty()) {
            GTEST_SKIP() << why.toStdString();
        }
    }
    // A long paragraph a few hundred bytes under its limit, after a short one.
    const QString stored = c.way == Way::IntoALongParagraph
                               ? QStringLiteral("A short paragraph.\n") +
                                     QString(NoteSize::maxParagraphBytes - 300, QLatin1Char('y'))
                               : QStringLiteral("A note already here.");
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

    // Where the pointer goes over the note.
    const auto at = [view](int position, QPoint offset) {
        QTextCursor cursor(view->document());
        cursor.setPosition(position);
        return view->viewport()->mapToGlobal(view->cursorRect(cursor).center() + offset);
    };
    const int end = view->document()->characterCount() - 1;
    const QPoint to = at(end, QPoint(0, 40));
    std::vector<QPoint> path{to + QPoint(10, 0), to};
    if (c.way == Way::IntoALongParagraph) {
        path = {at(5, {}), at(view->document()->lastBlock().position() + 30, {})};
    } else if (c.way == Way::DownRightThroughTheTip) {
        // Qt's tool tip shows 16 px below the pointer and 2 px right of it.
        path = {to, to + QPoint(24, 28), to + QPoint(60, 70)};
    } else if (c.way == Way::UpLeftOntoTheTip) {
        // The words end `gap` pixels above and left of the pointer.
        const QPoint corner = view->viewport()->mapToGlobal(view->viewport()->rect().bottomRight());
        const QPoint inside(PointerTip::gap + 6, PointerTip::gap + 6);
        path = {corner - QPoint(20, 20), corner - QPoint(20, 20) - inside};
    } else if (c.way == Way::OutOfTheWindow) {
        path = {to, QPoint(700, 900)};
        ASSERT_FALSE(host->frameGeometry().contains(path.back()));
    }
    ASSERT_EQ(view->viewport()->rect().contains(view->viewport()->mapFromGlobal(path.back())),
              c.way != Way::OutOfTheWindow);

    OtherProgram dead;
    if (c.way == Way::AfterADeadDrag) {
        ASSERT_TRUE(dead.start(QRect(900, 560, 240, 180), "lines", 2000, 0));
    }
    OtherProgram source;
    ASSERT_TRUE(source.start(QRect(900, 100, 240, 180), c.kind, c.bytes, c.serveAfter, c.toolkit));
    if (c.way == Way::AfterADeadDrag) {
        ASSERT_TRUE(dead.startDrag(xdotool)) << "the first program's drag started";
        DragPlay hover(view, xdotool, path, false);
        ASSERT_TRUE(hover.start());
        ASSERT_TRUE(test::waitFor([&] { return hover.letGo(); })) << "the note answered the first drag";
        ASSERT_TRUE(dead.kill());
        // The button is still down: let go over the first program's window, where nothing
        // was pressed.
        ASSERT_TRUE(pointerStep(xdotool, QStringList{QStringLiteral("mousemove")} + xy(dead.center())));
        ASSERT_TRUE(pointerStep(xdotool, {QStringLiteral("mouseup"), QStringLiteral("1")}));
    }

    ASSERT_TRUE(source.startDrag(xdotool)) << "the other program's drag started";
    // While the button is held: no message, and words beside the pointer never under it.
    bool saidWhileHeld = false;
    bool tipUnderPointer = false;
    std::vector<bool> tipAt(path.size(), false);
    std::vector<QRect> tips;
    DragPlay play(view, xdotool, path, true, [&](size_t index) {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->isVisible() && window->windowType() == Qt::ToolTip) {
                // On the server before the pointer moves on, where the other program finds it.
                EXPECT_TRUE(QTest::qWaitForWindowExposed(window, test::waitMs));
                tips.push_back(window->frameGeometry());
                tipUnderPointer = tipUnderPointer || window->frameGeometry().contains(path[index]);
                tipAt[index] = true;
            }
        }
        // A message over the note blocks the rest of the drag: let go at once.
        saidWhileHeld = saidWhileHeld || view->refusalMessage() != nullptr;
        return !saidWhileHeld;
    });
    ASSERT_TRUE(play.start());
    // The other program says how its drag ended; a busy one says it that much later.
    QByteArrayList asked;
    const QByteArray ended = source.nextSaid(test::waitMs + 1000 * c.serveAfter, &asked);
    ASSERT_FALSE(ended.isEmpty()) << "the drag ended";
    if (c.serveAfter > 0) {
        // Asked again, it would hold the drag for a second wait, and its late answer to the first
        // question would be taken for the second.
        EXPECT_EQ(asked.size(), 1) << "a busy program is asked once: " << asked.join(", ").toStdString();
    }

    if (c.taken) {
        EXPECT_EQ(ended, "dropped move kept 0") << "taken, as a move";
        // A Qt program says its drag ended as the last answer had it, before the drop is here.
        EXPECT_TRUE(test::waitFor([&] {
            return RtfTextDocument::plainText(view->document()).size() > stored.size() + c.bytes / 2;
        })) << "the text is in the note";
        return;
    }
    ASSERT_FALSE(saidWhileHeld) << "no message while the button is held";
    EXPECT_FALSE(tipUnderPointer) << "the words are never under the pointer";
    if (c.way == Way::OutOfTheWindow) {
        EXPECT_TRUE(tipAt.front()) << "words beside the pointer over the note";
        EXPECT_FALSE(tipAt.back()) << "no words once it has left the note";
        EXPECT_EQ(ended, "dropped ignore kept " + QByteArray::number(c.bytes));
        // Its leave, answered before the pointer went on, said nothing.
        EXPECT_EQ(view->refusalMessage(), nullptr) << "no message for a drag let go elsewhere";
        EXPECT_EQ(RtfTextDocument::plainText(view->document()), stored);
        return;
    }
    EXPECT_TRUE(tipAt.back()) << "words beside the pointer say it where it is let go";
    if (c.way == Way::UpLeftOntoTheTip) {
        ASSERT_FALSE(tips.empty());
        EXPECT_TRUE(tips.front().contains(path.back())) << "the pointer went onto the words";
    }
    if (c.way == Way::DownRightThroughTheTip) {
        ASSERT_EQ(tips.size(), path.size()) << "the words are shown at each place";
        EXPECT_EQ(tips.back().topLeft() - tips.front().topLeft(), path.back() - path.front())
            << "the words follow the pointer";
    }
    const QString shown = RtfTextDocument::plainText(view->document());
    EXPECT_EQ(ended, "dropped ignore kept " + QByteArray::number(c.bytes))
        << "the other program keeps its text whole";
    EXPECT_EQ(shown, stored);
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->refusalMessage() != nullptr; }, test::waitMs))
        << "the refusal is said in words";
    if (auto* box = qobject_cast<QMessageBox*>(view->refusalMessage()); box && c.serveAfter > 0) {
        EXPECT_EQ(box->informativeText(), Strings::text(QStringLiteral("note.refusedUnavailable")))
            << "the words say the text could not be had";
    }
    host.reset();
    EXPECT_EQ(onDisk(), before) << "the note's bytes on disk are as they were";
}

const auto dropCaseName = [](const ::testing::TestParamInfo<DropCase>& info) {
    return std::string(info.param.name);
};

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
        DropCase{"WithinTheLimitsOntoTheLinksEditorPane", Host::LinksEditorPane, "lines", 840, true},
        // A GTK program offers its text as "text/plain;charset=utf-8" beside UTF8_STRING.
        DropCase{"PastTheTextLimitFromAGtkProgramOntoTheLinksEditorPane", Host::LinksEditorPane, "lines",
                 NoteSize::maxTextBytes + 1, false, Way::Straight, 0, Toolkit::Gtk},
        DropCase{"PastTheTextLimitAfterADeadDragOntoANoteWindow", Host::NoteWindow, "lines",
                 NoteSize::maxTextBytes + 1, false, Way::AfterADeadDrag},
        DropCase{"PastTheTextLimitAfterADeadDragOntoTheLinksEditorPane", Host::LinksEditorPane, "lines",
                 NoteSize::maxTextBytes + 1, false, Way::AfterADeadDrag},
        DropCase{"FitsWhereItEntersNotInTheParagraphItJoinsOntoANoteWindow", Host::NoteWindow, "paragraph",
                 500, false, Way::IntoALongParagraph},
        DropCase{"FitsWhereItEntersNotInTheParagraphItJoinsOntoTheLinksEditorPane", Host::LinksEditorPane,
                 "paragraph", 500, false, Way::IntoALongParagraph},
        DropCase{"PastTheTextLimitDownRightOntoANoteWindow", Host::NoteWindow, "lines",
                 NoteSize::maxTextBytes + 1, false, Way::DownRightThroughTheTip},
        DropCase{"PastTheParagraphLimitDownRightOntoTheLinksEditorPane", Host::LinksEditorPane, "paragraph",
                 100000, false, Way::DownRightThroughTheTip},
        // The words take no input: the other program finds the note under them.
        DropCase{"PastTheTextLimitUpLeftOntoTheWordsOntoANoteWindow", Host::NoteWindow, "lines",
                 NoteSize::maxTextBytes + 1, false, Way::UpLeftOntoTheTip},
        DropCase{"PastTheTextLimitThenOutOfTheWindowOntoANoteWindow", Host::NoteWindow, "lines",
                 NoteSize::maxTextBytes + 1, false, Way::OutOfTheWindow}),
    dropCaseName);

// A busy program: each case waits for it, so they run as a suite of their own, beside the others.
// Qt's drop data gives up on a program that has not answered within 5 s, and reads as an empty text.
INSTANTIATE_TEST_SUITE_P(
    FromABusyProgram, NoteDropX11Test,
    ::testing::Values(DropCase{"ServedLateWithinTheLimitsOntoANoteWindow", Host::NoteWindow, "lines", 2000,
                               false, Way::Straight, 7},
                      DropCase{"ServedLatePastTheTextLimitOntoTheLinksEditorPane", Host::LinksEditorPane,
                               "lines", NoteSize::maxTextBytes + 1, false, Way::Straight, 7},
                      DropCase{"FormattedServedLateOntoANoteWindow", Host::NoteWindow, "html", 2000, false,
                               Way::Straight, 7},
                      DropCase{"FormattedAloneServedLateOntoTheLinksEditorPane", Host::LinksEditorPane,
                               "html-alone", 2000, false, Way::Straight, 7},
                      DropCase{"ServedLateByAGtkProgramOntoANoteWindow", Host::NoteWindow, "lines", 2000,
                               false, Way::Straight, 7, Toolkit::Gtk}),
    dropCaseName);

} // namespace
} // namespace marbletray
