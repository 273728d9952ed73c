#include "menu/NoteWindow.h"
#include "menu/NoteTitleBarView.h"
#include "model/LinkItem.h"
#include "support/TempEnvironment.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>

#include <gtest/gtest.h>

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

} // namespace
} // namespace marbletray

#include "NoteWindowTest.moc"
