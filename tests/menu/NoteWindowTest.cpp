#include "menu/NoteWindow.h"
#include "menu/NoteTitleBarView.h"
#include "model/LinkItem.h"
#include "platform/desktop/PlainMessageBox.h"
#include "support/TempEnvironment.h"
#include "support/Waits.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace marbletray {
namespace {

/// An editor that records the actions it receives; its text sits in a child, as in a real
/// editor, so the action has to climb from the focused widget.
class RecordingEditor final : public QWidget
{
    Q_OBJECT

public:
    RecordingEditor()
    {
        text = new QTextEdit(this);
        text->setObjectName(QStringLiteral("noteTextEdit"));
    }
    QTextEdit* text = nullptr;
    QStringList received;

public Q_SLOTS:
    void toggleBold() { received << QStringLiteral("bold"); }
    void toggleItalic() { received << QStringLiteral("italic"); }
    void toggleUnderlineAction() { received << QStringLiteral("underline"); }
    void resetStyling() { received << QStringLiteral("reset"); }
};

TEST(NoteWindowTest, IsAFramelessFloatingToolWindowOfItsSize)
{
    test::TempEnvironment env;
    LinkItem note = LinkItem::makeNote(QStringLiteral("Plans"));
    NoteWindow window(note, nullptr, new QWidget);
    EXPECT_EQ(window.windowFlags() & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(window.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(window.size(), QSize(420, 380));
    EXPECT_EQ(window.minimumSize(), QSize(220, 180));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Plans"));
    EXPECT_EQ(window.titleBar()->name(), QStringLiteral("Plans"));
    EXPECT_EQ(window.titleBar()->iconColor(), NoteTitleBarView::noteColor(std::nullopt)); // yellow
}

TEST(NoteWindowTest, StyleButtonsTakeNoFocusAndActOnTheFocusedText)
{
    test::TempEnvironment env;
    LinkItem note = LinkItem::makeNote(QStringLiteral("Plans"));
    auto* editor = new RecordingEditor;
    NoteWindow window(note, nullptr, editor);
    window.show();
    QApplication::setActiveWindow(&window);

    // Nothing focused that answers: the click does nothing.
    editor->text->clearFocus();
    for (const char* name : {"boldToolButton", "italicToolButton"}) {
        QTest::mouseClick(window.findChild<QToolButton*>(QLatin1String(name)), Qt::LeftButton);
    }
    EXPECT_TRUE(editor->received.isEmpty());

    editor->text->setFocus();
    for (const char* name :
         {"boldToolButton", "italicToolButton", "underlineToolButton", "textformatToolButton"}) {
        auto* button = window.findChild<QToolButton*>(QLatin1String(name));
        ASSERT_TRUE(button) << name;
        EXPECT_EQ(button->focusPolicy(), Qt::NoFocus) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    EXPECT_EQ(editor->received, (QStringList{QStringLiteral("bold"), QStringLiteral("italic"),
                                             QStringLiteral("underline"), QStringLiteral("reset")}));
    EXPECT_EQ(window.focusWidget(), editor->text);
}

/// What a window manager does when the window it gave the focus to goes: it activates a
/// window of its choice.
class ActivatesOnHide final : public QObject
{
public:
    ActivatesOnHide(QWidget* gone, QWidget* chosen)
        : QObject(gone)
        , m_chosen(chosen)
    {
        gone->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Hide && watched == parent()) {
            m_chosen->activateWindow();
        }
        return false;
    }

private:
    QWidget* m_chosen;
};

/// A question asked while one of two windows was active: a note window or another window.
struct Asking
{
    const char* what;
    /// Modal to the note window and opened without waiting (a refusal, Delete Note…); else
    /// modal to the whole program and run until answered (a file chooser).
    bool modalToNoteWindow;
    /// The note window was the active one; else the other window.
    bool fromNoteWindow;
    /// The note window is the active one once the question is answered.
    bool comesBack;
    /// Another question of the program follows at once (a chooser's question about a file
    /// there).
    bool followed = false;
};

/// Asks a question of the whole program until it is answered, with Return, as a window
/// manager activating `chosen` once it goes.
void askProgramModal(QWidget* chosen)
{
    bool answered = false;
    QTimer::singleShot(0, chosen, [&answered, chosen] {
        // Shown before its event loop runs.
        auto* asked = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_TRUE(asked);
        EXPECT_TRUE(QTest::qWaitForWindowActive(asked, test::waitMs));
        new ActivatesOnHide(asked, chosen);
        QTest::keyClick(asked, Qt::Key_Return);
        answered = true;
    });
    PlainMessageBox::ask(std::make_unique<PlainMessageBox>(QMessageBox::Question, QStringLiteral("Save"),
                                                           QStringLiteral("Where?"), QMessageBox::Ok));
    EXPECT_TRUE(answered);
}

void PrintTo(const Asking& asking, std::ostream* out)
{
    *out << asking.what;
}

class NoteWindowQuestionTest : public ::testing::TestWithParam<Asking>
{};

TEST_P(NoteWindowQuestionTest, OnceAnsweredTheWindowAskedFromOrOverIsActiveWithTheFocusWhereItWas)
{
    const Asking asking = GetParam();
    test::TempEnvironment env;
    QWidget other;
    other.setObjectName(QStringLiteral("otherWidget"));
    auto* otherField = new QLineEdit(&other);
    other.show();
    auto* editor = new RecordingEditor;
    NoteWindow window(LinkItem::makeNote(QStringLiteral("Plans")), nullptr, editor);
    window.show();
    editor->text->setFocus();
    otherField->setFocus();
    QWidget* asker = asking.fromNoteWindow ? static_cast<QWidget*>(&window) : &other;
    asker->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(asker, test::waitMs));

    QPointer<PlainMessageBox> box;
    if (asking.modalToNoteWindow) {
        box = new PlainMessageBox(QMessageBox::Warning, QStringLiteral("Not added"),
                                  QStringLiteral("Too large."), QMessageBox::Ok, &window);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::WindowModal);
        box->open();
        ASSERT_TRUE(QTest::qWaitForWindowActive(box.data(), test::waitMs));
        new ActivatesOnHide(box, &other);
        QTest::keyClick(box.data(), Qt::Key_Return);
        ASSERT_TRUE(test::waitFor([&] { return !box; }));
    } else {
        askProgramModal(&other);
        if (asking.followed) {
            askProgramModal(&other);
        }
    }

    if (asking.comesBack) {
        EXPECT_TRUE(test::waitFor([&] { return QApplication::activeWindow() == &window; }));
        EXPECT_EQ(QApplication::focusWidget(), editor->text);
    } else {
        // Once what the window queued as the question went has run (queued the same way after
        // it, this runs after it), and what that asked of the platform is taken in, it has not
        // come forward.
        bool queuedRan = false;
        QTimer::singleShot(0, &other, [&queuedRan] { queuedRan = true; });
        ASSERT_TRUE(test::waitFor([&] { return queuedRan; }));
        QCoreApplication::processEvents();
        EXPECT_EQ(QApplication::activeWindow(), &other);
        EXPECT_EQ(QApplication::focusWidget(), otherField);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Askings, NoteWindowQuestionTest,
    ::testing::Values(Asking{"messageOverTheWindow", true, true, true},
                      Asking{"dialogOfTheProgram", false, true, true},
                      Asking{"dialogOfTheProgramThenAnother", false, true, true, true},
                      // Over a drop from another program, say.
                      Asking{"messageOverTheWindowWhileAnotherWasActive", true, false, true},
                      Asking{"dialogOfTheProgramFromAnotherWindow", false, false, false}),
    [](const ::testing::TestParamInfo<Asking>& info) { return std::string(info.param.what); });

} // namespace
} // namespace marbletray

#include "NoteWindowTest.moc"
