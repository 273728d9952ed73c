/*
 * Checks how key presses turn into shortcuts stored as a key code plus modifier flags, and how
 * those are displayed. A table covers the static functions; the fixture then puts a recorder in an
 * active window, starts it with a click and sends keys to that window. Results are read from the
 * recorder, from `changes`, which its callback counts up, and from `announced`, which spies on the
 * application-wide signal. A recording announces true when it starts and false when it ends, so
 * each finished one adds two entries.
 */
#include "views/ShortcutRecorderView.h"

#include "platform/AppEvents.h"
#include "platform/Strings.h"
#include "support/Waits.h"

#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace marbletray {
namespace {

// The flags do not carry the names of the keys pressed: `cmd` is shown as Ctrl, `opt` as Alt and
// `ctl` as Super, so {49, ctl} reads "Super+Space".
constexpr qint64 cmd = Shortcut::commandFlag;
constexpr qint64 opt = Shortcut::optionFlag;
constexpr qint64 ctl = Shortcut::controlFlag;
constexpr qint64 shift = Shortcut::shiftFlag;

TEST(ShortcutRecorderDisplayTest, ReservedShortcutsAndDisplay)
{
    struct Case
    {
        qint64 keyCode;
        qint64 modifiers;
        const char* display;
        bool reserved;
    };
    // The display order is fixed as Ctrl, Alt, Super, Shift, however the flags are combined.
    // Whether a shortcut is reserved depends on the exact modifiers: code 6 is reserved with cmd
    // and shift, but not with cmd and opt. A code without a name shows as "?".
    const Case cases[] = {
        {7, opt | cmd, "Ctrl+Alt+X", false},
        {0, ctl | opt | shift | cmd, "Ctrl+Alt+Super+Shift+A", false},
        {8, cmd, "Ctrl+C", true},
        {8, cmd | 0x10000, "Ctrl+C", true}, // Caps Lock and other bits are ignored
        {6, cmd | shift, "Ctrl+Shift+Z", true},
        {45, cmd | shift, "Ctrl+Shift+N", true},
        {6, cmd | opt, "Ctrl+Alt+Z", false},
        {49, ctl, "Super+Space", true},
        {53, cmd, "Ctrl+\u238B", true},
        {10, cmd, "Ctrl+?", false},
        {36, cmd, "Ctrl+\u21A9", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ShortcutRecorderView::displayString(c.keyCode, c.modifiers), QString::fromUtf8(c.display));
        EXPECT_EQ(ShortcutRecorderView::isReservedShortcut(c.keyCode, c.modifiers), c.reserved) << c.display;
    }
    EXPECT_EQ(ShortcutRecorderView::keyCodeToString(39), QStringLiteral("'"));
    EXPECT_EQ(ShortcutRecorderView::keyCodeToString(200), QStringLiteral("?"));
}

class ShortcutRecorderViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The language is fixed before the recorder exists, because later checks compare its texts
        // with English wording.
        ASSERT_TRUE(Strings::install(*QCoreApplication::instance(), QLocale(QLocale::English)));
        auto* layout = new QVBoxLayout(&window);
        recorder = new ShortcutRecorderView(Shortcut{}, [this] { ++changes; });
        // Gives the keyboard focus somewhere else to go, which the focus loss test needs.
        other = new QLineEdit;
        layout->addWidget(recorder);
        layout->addWidget(other);
        window.show();
        window.activateWindow();
        // Keys reach a widget through the focus of the active window, so the tests cannot start
        // before activation.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window, marbletray::test::waitMs));
    }

    void startRecording()
    {
        QTest::mouseClick(recorder, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        ASSERT_TRUE(recorder->isRecording());
    }

    void press(Qt::Key key, Qt::KeyboardModifiers modifiers)
    {
        // Sent to the window rather than to the recorder, so Qt delivers the key by focus, as it
        // does with real input.
        QTest::keyClick(window.windowHandle(), key, modifiers);
    }

    QWidget window;
    ShortcutRecorderView* recorder = nullptr;
    QLineEdit* other = nullptr;
    int changes = 0;
    // Created along with the fixture, hence anew for each test, so the counts start from zero.
    QSignalSpy announced{&AppEvents::instance(), &AppEvents::shortcutRecordingChanged};
};

TEST_F(ShortcutRecorderViewTest, RecordsAKeyWithCtrlOnce)
{
    startRecording();
    EXPECT_EQ(recorder->keyCapText(), qtTrId("shortcut.recording"));
    press(Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_FALSE(recorder->isRecording());
    // Ctrl is stored as `cmd` and Alt as `opt`, which turns Ctrl+Alt+K into code 40 with those two
    // flags.
    EXPECT_EQ(recorder->shortcut(), (Shortcut{40, cmd | opt}));
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(recorder->showsConflictWarning());
    EXPECT_EQ(recorder->keyCapText(), QStringLiteral("Ctrl+Alt+K"));
    ASSERT_EQ(announced.size(), 2);
    EXPECT_TRUE(announced.at(0).at(0).toBool());
    EXPECT_FALSE(announced.at(1).at(0).toBool());
}

TEST_F(ShortcutRecorderViewTest, KeysWithoutCtrlOrSuperKeepRecording)
{
    startRecording();
    press(Qt::Key_A, Qt::ShiftModifier);
    press(Qt::Key_Control, Qt::ControlModifier);
    press(Qt::Key_A, Qt::AltModifier);
    press(Qt::Key_Print, Qt::ControlModifier); // no stored code for it
    // None of the four presses ended the recording: two lacked Ctrl and Super, one was a bare
    // modifier and one has no code.
    EXPECT_TRUE(recorder->isRecording());
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(recorder->shortcut(), Shortcut{});
    // A shifted symbol counts as its key.
    press(Qt::Key_Exclam, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(recorder->shortcut(), (Shortcut{18, cmd | shift}));
    // Super records too.
    startRecording();
    press(Qt::Key_Space, Qt::MetaModifier);
    EXPECT_EQ(recorder->shortcut(), (Shortcut{49, ctl}));
    // The table above lists {49, ctl} as reserved, hence the warning.
    EXPECT_TRUE(recorder->showsConflictWarning());
}

TEST_F(ShortcutRecorderViewTest, EscapeWithModifiersCancels)
{
    startRecording();
    // Ctrl would make another key recordable, but Escape still cancels. Nothing is stored and the
    // callback stays silent, though the end is announced like any other.
    press(Qt::Key_Escape, Qt::ControlModifier);
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_EQ(recorder->shortcut(), Shortcut{});
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(announced.size(), 2);
}

TEST_F(ShortcutRecorderViewTest, AReservedShortcutIsStoredWithAWarning)
{
    startRecording();
    press(Qt::Key_C, Qt::ControlModifier);
    // Being reserved does not block the shortcut: it is stored and counted as a change, and the
    // warning comes on top.
    EXPECT_EQ(recorder->shortcut(), (Shortcut{8, cmd}));
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(recorder->showsConflictWarning());
    const QLabel* warning = recorder->findChild<QLabel*>(QStringLiteral("shortcutWarningLabel"));
    ASSERT_NE(warning, nullptr);
    EXPECT_TRUE(warning->isVisible());
    // The space after the C makes sure that the shortcut ends there and that more text follows.
    EXPECT_TRUE(warning->text().startsWith(QStringLiteral("Ctrl+C "))) << warning->text().toStdString();
    // Clicking the key cap hides the warning and records again.
    startRecording();
    EXPECT_FALSE(recorder->showsConflictWarning());
    EXPECT_FALSE(warning->isVisible());
}

TEST_F(ShortcutRecorderViewTest, RecordingEndsOnFocusLossHideAndDestruction)
{
    startRecording();
    other->setFocus();
    QCoreApplication::processEvents();
    EXPECT_FALSE(recorder->isRecording());
    ASSERT_EQ(announced.size(), 2);
    EXPECT_FALSE(announced.at(1).at(0).toBool());

    // Each round adds a true and a false to the same spy, so the expected sizes go 2, 4, 6 and the
    // last false sits at index 5.
    startRecording();
    recorder->hide();
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_EQ(announced.size(), 4);

    // A hidden widget cannot be clicked by the user, so it is shown again before the third round.
    recorder->show();
    startRecording();
    // Deleting a child removes it from its parent, so the window will not delete it again. The spy
    // listens to AppEvents and therefore still catches the signal sent during destruction.
    delete recorder;
    ASSERT_EQ(announced.size(), 6);
    EXPECT_FALSE(announced.at(5).at(0).toBool());
    // None of the three endings counts as a change to the shortcut.
    EXPECT_EQ(changes, 0);
}

} // namespace
} // namespace marbletray
