// Messages and questions over a note window, under a window manager (openbox on a private X
// server): once one closes, the keys go to the note window again, where they were, and never
// to the links editor behind it, whose open note has its text selected. xdotool answers and
// types as a user does; what counts is where the keys land and what is stored.

#include "app/MenuBarManager.h"
#include "capture/BriskNoteEditorView.h"
#include "capture/LargeNoteView.h"
#include "capture/NoteTextView.h"
#include "capture/RichTextEditor.h"
#include "formats/rtf/RtfTextDocument.h"
#include "menu/NoteWindow.h"
#include "model/LinkStore.h"
#include "model/NoteSize.h"
#include "platform/desktop/FileDialogChooser.h"
#include "platform/settings/Defaults.h"
#include "platform/Strings.h"
#include "services/WelcomeSheet.h"
#include "settings/links/LinkInspectorView.h"
#include "settings/SettingsController.h"
#include "settings/SettingsView.h"
#include "support/EventWatch.h"
#include "support/FakeWorkspace.h"
#include "support/LinkTrees.h"
#include "support/TempEnvironment.h"
#include "support/Waits.h"
#include "support/X11Server.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace marbletray {
namespace {

/// The window that has the X input focus.
xcb_window_t inputFocus()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11) {
        return XCB_WINDOW_NONE;
    }
    xcb_get_input_focus_reply_t* reply =
        xcb_get_input_focus_reply(x11->connection(), xcb_get_input_focus(x11->connection()), nullptr);
    const xcb_window_t focus = reply ? reply->focus : xcb_window_t(XCB_WINDOW_NONE);
    std::free(reply);
    return focus;
}

QStringList at(QWidget* widget)
{
    const QPoint centre = widget->mapToGlobal(widget->rect().center());
    return {QString::number(centre.x()), QString::number(centre.y())};
}

/// The windows that received the typed letters, in order.
class TypedLetters final : public QObject
{
public:
    TypedLetters() { qApp->installEventFilter(this); }
    ~TypedLetters() override { qApp->removeEventFilter(this); }
    Q_DISABLE_COPY_MOVE(TypedLetters)

    QList<QWidget*> windows;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The first widget a key reaches is the focused one; a key it leaves goes on to its
        // parents, in the same window.
        if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
            watched == QApplication::focusWidget()) {
            const QString text = static_cast<QKeyEvent*>(event)->text();
            if (text == QLatin1String("a") || text == QLatin1String("b") || text == QLatin1String("c")) {
                windows << static_cast<QWidget*>(watched)->window();
            }
        }
        return false;
    }
};

/// What opens over the note window.
enum class Asker
{
    Refusal,        ///< "Not added to the note", for a paste past the limit
    DeleteQuestion, ///< Delete Note… of a note larger than the editor takes
    SaveChooser,    ///< Save Text As…'s file chooser of such a note
};

/// How the user closes it.
enum class Answer
{
    Return,
    ClickDefault, ///< a click on the default button (OK, Cancel)
    Escape,
};

struct Closing
{
    const char* what;
    Asker asker;
    Answer answer;
    /// Asked while the links editor is the active window (a drop from another program).
    bool overInactiveWindow = false;
};

void PrintTo(const Closing& closing, std::ostream* out)
{
    *out << closing.what;
}

class NoteWindowX11Test : public ::testing::TestWithParam<Closing>
{
protected:
    void SetUp() override
    {
        if (const QString why = test::xdotoolUnavailable(&m_xdotool); !why.isEmpty()) {
            GTEST_SKIP() << why.toStdString();
        }
        const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
        if (openbox.isEmpty()) {
            GTEST_SKIP() << "openbox is not installed (Debian package openbox)";
        }
        m_env = std::make_unique<test::TempEnvironment>();
        // Started within the temporary folders: its own settings are openbox's defaults.
        m_wm.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_wm.start(openbox, {QStringLiteral("--sm-disable")});
        ASSERT_TRUE(m_wm.waitForStarted(10000));
        ASSERT_TRUE(test::waitForWindowManager(test::waitMs)) << "openbox does not take windows";

        Strings::install(*qApp, QLocale(QLocale::English));
        m_store = std::make_unique<LinkStore>(Defaults::instance());
        m_store->setFileChooser(&m_chooser);
        m_manager = std::make_unique<MenuBarManager>(m_workspace, nullptr);
        m_manager->setLinkStore(m_store.get());
        m_manager->setNoteEditorFactory([](const QUuid& noteId, LinkStore& store) -> QWidget* {
            return new BriskNoteEditorView(noteId, store);
        });
        m_manager->setSettingsContentFactory(
            [this](MenuBarManager::SettingsMode mode, LinkStore& store) -> QWidget* {
                return new SettingsView(mode == MenuBarManager::SettingsMode::Content
                                            ? SettingsView::Mode::Content
                                            : SettingsView::Mode::Settings,
                                        store, m_workspace, nullptr, nullptr);
            });
    }

    void TearDown() override
    {
        m_manager.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_store.reset();
        if (m_wm.state() != QProcess::NotRunning) {
            m_wm.terminate();
            if (!m_wm.waitForFinished(5000)) {
                m_wm.kill();
                m_wm.waitForFinished(5000);
            }
        }
        m_env.reset();
    }

    /// Runs xdotool with `arguments` to its end.
    void xdotool(const QStringList& arguments)
    {
        QProcess process;
        process.start(m_xdotool, arguments);
        ASSERT_TRUE(process.waitForFinished(10000));
    }

    /// Whether `window` is the active window and has the X input focus, waiting for both.
    static bool waitForFocus(QWidget* window)
    {
        return test::waitFor([window] {
            return QApplication::activeWindow() == window && inputFocus() == xcb_window_t(window->winId());
        });
    }

    QString m_xdotool;
    std::unique_ptr<test::TempEnvironment> m_env;
    QProcess m_wm;
    test::FakeWorkspace m_workspace;
    FileDialogChooser m_chooser;
    std::unique_ptr<LinkStore> m_store;
    std::unique_ptr<MenuBarManager> m_manager;
};

TEST_P(NoteWindowX11Test, TheKeysGoToTheNoteWindowOnceWhatItAskedCloses)
{
    const Closing closing = GetParam();
    const bool large = closing.asker != Asker::Refusal;
    // The note of the links editor, its text selected: a stray key would replace it.
    LinkItem pane = LinkItem::makeNote(QStringLiteral("Pane"));
    pane.noteContent = QStringLiteral("Kept as it is.");
    // The note of the window: one the editor takes, or a log past what it takes.
    LinkItem note = LinkItem::makeNote(QStringLiteral("Window"));
    QString text = QStringLiteral("Typed ");
    if (large) {
        text.clear();
        while (text.size() <= NoteSize::maxTextBytes) {
            text += QString(83, QLatin1Char('x')) + QLatin1Char('\n');
        }
    }
    note.noteContent = text;
    m_store->setLinks({pane, note});
    m_store->saveLinks(false);
    // The welcome sheet has its own tests.
    Defaults::instance().setValue(QString::fromLatin1(WelcomeSheet::hasLaunchedBeforeKey), true);
    ASSERT_TRUE(Defaults::instance().flush());

    m_manager->openSettings();
    QWidget* settings = m_manager->settingsWindow();
    ASSERT_TRUE(settings);
    ASSERT_TRUE(waitForFocus(settings)) << "the links editor is active";
    auto* view = settings->findChild<SettingsView*>();
    ASSERT_TRUE(view);
    view->controller().selectLink(pane);
    ASSERT_TRUE(view->inspector() && view->inspector()->noteEditor());
    BriskNoteEditorView* paneEditor = view->inspector()->noteEditor();
    ASSERT_TRUE(test::waitFor([&] { return paneEditor->isLoaded(); }));
    ASSERT_TRUE(paneEditor->editor());
    NoteTextView* paneText = paneEditor->editor()->textView();
    paneText->setFocus(Qt::OtherFocusReason);
    paneText->selectAll();

    m_manager->openNoteEditor(note);
    auto* window = qobject_cast<NoteWindow*>(m_manager->noteWindow(note.id));
    ASSERT_TRUE(window);
    ASSERT_TRUE(waitForFocus(window)) << "the note window is active";
    auto* editor = qobject_cast<BriskNoteEditorView*>(window->editor());
    ASSERT_TRUE(editor);

    // Asked, then answered.
    QPointer<QWidget> focused;
    QPointer<QWidget> asked;
    QPointer<QAbstractButton> defaultButton;
    switch (closing.asker) {
    case Asker::Refusal: {
        ASSERT_TRUE(editor->editor());
        NoteTextView* noteText = editor->editor()->textView();
        ASSERT_TRUE(test::waitFor([&] { return QApplication::focusWidget() == noteText; }));
        noteText->moveCursor(QTextCursor::End);
        QGuiApplication::clipboard()->setText(QString(NoteSize::maxTextBytes + 1, QLatin1Char('p')));
        if (closing.overInactiveWindow) {
            settings->activateWindow();
            ASSERT_TRUE(waitForFocus(settings));
            noteText->paste();
        } else {
            xdotool({QStringLiteral("key"), QStringLiteral("ctrl+v")});
        }
        ASSERT_TRUE(test::waitFor([&] { return noteText->refusalMessage() != nullptr; }));
        focused = noteText;
        asked = noteText->refusalMessage();
        auto* box = qobject_cast<QMessageBox*>(asked.data());
        ASSERT_TRUE(box);
        defaultButton = box->defaultButton() ? box->defaultButton() : box->button(QMessageBox::Ok);
        break;
    }
    case Asker::DeleteQuestion: {
        ASSERT_TRUE(editor->largeNoteView());
        auto* button =
            editor->largeNoteView()->findChild<QPushButton*>(QStringLiteral("deleteLargeNotePushButton"));
        ASSERT_TRUE(button);
        xdotool(QStringList{QStringLiteral("mousemove")} + at(button) +
                QStringList{QStringLiteral("click"), QStringLiteral("1")});
        ASSERT_TRUE(test::waitFor([&] {
            asked = window->findChild<QMessageBox*>(QStringLiteral("deleteLargeNoteMessageBox"));
            return asked && asked->isVisible();
        }));
        focused = button;
        defaultButton = qobject_cast<QMessageBox*>(asked.data())->defaultButton();
        ASSERT_TRUE(defaultButton);
        break;
    }
    case Asker::SaveChooser: {
        ASSERT_TRUE(editor->largeNoteView());
        auto* button =
            editor->largeNoteView()->findChild<QPushButton*>(QStringLiteral("saveNoteTextPushButton"));
        ASSERT_TRUE(button);
        focused = button;
        // The chooser runs its own event loop: it is answered from inside it, once it is active
        // and has the keyboard.
        bool answered = false;
        QObject context;
        const test::EventWatch answer(QEvent::WindowActivate, nullptr, [&](QObject* object, QEvent*) {
            auto* dialog = qobject_cast<QFileDialog*>(object);
            if (!dialog || answered) {
                return;
            }
            QMetaObject::invokeMethod(
                &context,
                [&, dialog = QPointer<QFileDialog>(dialog)] {
                    if (!answered && dialog && waitForFocus(dialog)) {
                        answered = true;
                        xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
                    }
                },
                Qt::QueuedConnection);
        });
        QSignalSpy finished(editor->largeNoteView(), &LargeNoteView::saveFinished);
        xdotool(QStringList{QStringLiteral("mousemove")} + at(button) +
                QStringList{QStringLiteral("click"), QStringLiteral("1")});
        ASSERT_TRUE(test::waitFor([&] { return finished.count() == 1; })) << "the chooser was cancelled";
        EXPECT_TRUE(answered);
        break;
    }
    }
    if (asked) {
        ASSERT_TRUE(waitForFocus(asked->window())) << "the question is active";
        switch (closing.answer) {
        case Answer::Return:
            xdotool({QStringLiteral("key"), QStringLiteral("Return")});
            break;
        case Answer::ClickDefault:
            xdotool(QStringList{QStringLiteral("mousemove")} + at(defaultButton) +
                    QStringList{QStringLiteral("click"), QStringLiteral("1")});
            break;
        case Answer::Escape:
            xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
            break;
        }
        ASSERT_TRUE(test::waitFor([&] { return !asked || !asked->isVisible(); })) << "the question closed";
    }

    EXPECT_TRUE(waitForFocus(window)) << "the note window is active again";
    EXPECT_EQ(QApplication::focusWidget(), focused.data()) << "where the focus was";

    TypedLetters typed;
    xdotool({QStringLiteral("type"), QStringLiteral("abc")});
    ASSERT_TRUE(test::waitFor([&] { return typed.windows.size() == 3; })) << "the keys arrived";
    EXPECT_EQ(typed.windows, (QList<QWidget*>{window, window, window})) << "they went to the note window";
    if (!large) {
        EXPECT_EQ(RtfTextDocument::plainText(editor->editor()->textView()->document()),
                  text + QStringLiteral("abc"));
    }

    // Closed, each editor saves what it holds.
    settings->close();
    window->close();
    ASSERT_TRUE(Defaults::instance().flush());
    const LinkLocation kept = m_store->findLinkLocation(pane.id);
    ASSERT_TRUE(kept.found());
    EXPECT_EQ(kept.link->noteContent, pane.noteContent)
        << "the links editor's note is as it was in the store";
    Defaults onDisk(Defaults::instance().filePath());
    const std::optional<std::vector<LinkItem>> stored = test::storedTree(onDisk, *m_store);
    ASSERT_TRUE(stored);
    const LinkItem* storedPane = test::byName(*stored, QStringLiteral("Pane"));
    ASSERT_TRUE(storedPane);
    EXPECT_EQ(storedPane->noteContent, pane.noteContent) << "and on disk";
    const LinkItem* storedNote = test::byName(*stored, QStringLiteral("Window"));
    ASSERT_TRUE(storedNote) << "the note of the window is kept";
    EXPECT_EQ(storedNote->noteContent, large ? text : text + QStringLiteral("abc"));
}

INSTANTIATE_TEST_SUITE_P(
    Closings, NoteWindowX11Test,
    ::testing::Values(Closing{"refusalByReturn", Asker::Refusal, Answer::Return},
                      Closing{"refusalByClickOnOk", Asker::Refusal, Answer::ClickDefault},
                      Closing{"refusalOverTheInactiveWindowByClickOnOk", Asker::Refusal, Answer::ClickDefault,
                              true},
                      Closing{"deleteQuestionByReturn", Asker::DeleteQuestion, Answer::Return},
                      Closing{"deleteQuestionByClickOnCancel", Asker::DeleteQuestion, Answer::ClickDefault},
                      Closing{"saveChooserByEscape", Asker::SaveChooser, Answer::Escape}),
    [](const ::testing::TestParamInfo<Closing>& info) { return std::string(info.param.what); });

} // namespace
} // namespace marbletray
