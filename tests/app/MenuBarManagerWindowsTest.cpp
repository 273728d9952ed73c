/*
 * Drives MenuBarManager through the windows it opens: settings, access-point naming, timer panels,
 * notes and the brisk add window. A request comes in either as a direct call or as a signal of
 * AppEvents after setupMenuBar(), and the tests then read the controller's accessor for that
 * window, which is null once the window is closed. Closed windows are deleted later, so tests that
 * check for the deletion call flushDeletes() and watch a QPointer. The base fixture supplies
 * store, workspace and controller, and derived fixtures add a palette parameter or a note editor
 * factory. Application-wide state such as language, palette, display name and the shared timer
 * outlives a test, so tests that change it put it back.
 */
#include "app/AppDelegate.h"
#include "app/MenuBarManager.h"
#include "capture/BriskAddLinkView.h"
#include "capture/BriskNoteEditorView.h"
#include "capture/LargeNoteView.h"
#include "capture/NoteTextView.h"
#include "capture/RichTextEditor.h"
#include "formats/rtf/RtfReader.h"
#include "menu/AuxiliaryWindow.h"
#include "menu/CustomTimerView.h"
#include "menu/NoteTitleBarView.h"
#include "menu/NoteWindow.h"
#include "menu/TimerDoneView.h"
#include "menu/WiFiAPNameView.h"
#include "model/LinkStore.h"
#include "model/NoteSize.h"
#include "platform/AppEvents.h"
#include "platform/desktop/PlainMessageBox.h"
#include "platform/look/WindowFit.h"
#include "platform/settings/Defaults.h"
#include "platform/Strings.h"
#include "support/FakeWorkspace.h"
#include "support/TempEnvironment.h"
#include "support/Waits.h"
#include "views/TimerRulerView.h"
#include "widgets/TimerManager.h"
#include "widgets/WiFiManager.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPalette>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <QtMath>

#include <gtest/gtest.h>

#include <memory>

namespace marbletray {
namespace {

class MenuBarManagerWindowsTest : public ::testing::Test
{
protected:
    // Texts are installed in English first, since several tests compare titles and names with
    // Strings::text(). The store has to exist before the controller is given a pointer to it.
    void SetUp() override
    {
        Strings::install(*qApp, QLocale(QLocale::English));
        store = std::make_unique<LinkStore>(Defaults::instance());
        controller = std::make_unique<MenuBarManager>(workspace, nullptr);
        // The controller gets a plain pointer and the fixture keeps the ownership, so the store
        // must live at least as long as the controller uses it. Tests pass nullptr here to see
        // what happens without a store.
        controller->setLinkStore(store.get());
    }
    void TearDown() override
    {
        // The controller goes first, by hand, and the deletions it leaves pending are carried out
        // while the store and the workspace still exist. Left to the member destructors, those
        // deletions would run after the store is gone, or in the next test.
        controller.reset();
        flushDeletes();
    }
    // A deleteLater() normally waits for a running event loop, and a test body has none. Asking
    // for DeferredDelete events by type carries them out at once, for all objects because the
    // receiver is null, and leaves other posted events alone.
    static void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // Members are destroyed in reverse order, so the environment is set up before the store, the
    // workspace and the controller and outlasts all three. Keep it first.
    test::TempEnvironment env;
    test::FakeWorkspace workspace;
    // Declared before the controller that points to it, so that it would outlive the controller
    // even without the explicit reset in TearDown().
    std::unique_ptr<LinkStore> store;
    std::unique_ptr<MenuBarManager> controller;
};

/// A window whose content refuses to close (unsaved work, say).
class StubbornWindow final : public AuxiliaryWindow
{
public:
    StubbornWindow()
        : AuxiliaryWindow(Qt::Tool)
    {}

protected:
    // An ignored close event makes QWidget::close() return false and leaves the window open, which
    // is the refusal the close handlers must not mistake for a close.
    void closeEvent(QCloseEvent* event) override { event->ignore(); }
};

// ---- Window utilities ----------------------------------------------------------------------

TEST_F(MenuBarManagerWindowsTest, CloseHandlersRunOnceEachInsideTheFirstAcceptedClose)
{
    // On the stack, so the same object survives its close and can be shown and closed a second
    // time.
    AuxiliaryWindow window(Qt::Tool);
    int first = 0;
    int second = 0;
    // Two handlers on one window show that a later registration adds to the earlier one instead of
    // replacing it.
    MenuBarManager::onWindowClose(&window, [&first] { ++first; });
    MenuBarManager::onWindowClose(&window, [&second] { ++second; });
    window.show();
    EXPECT_TRUE(window.close());
    EXPECT_EQ(first, 1); // already run when close() returns
    EXPECT_EQ(second, 1);
    // The second round closes the same window again. Both counters stay at 1, so a handler is used
    // up by the first accepted close.
    window.show();
    window.close();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);

    // Here close() returns false, and the handler must not run: it belongs to a close that took
    // place, not to the attempt.
    StubbornWindow stubborn;
    int refused = 0;
    MenuBarManager::onWindowClose(&stubborn, [&refused] { ++refused; });
    stubborn.show();
    EXPECT_FALSE(stubborn.close());
    EXPECT_EQ(refused, 0);

    // Deleting a window without closing it runs no handler either, so cleanup that must happen on
    // deletion too cannot rely on onWindowClose() alone.
    int destroyed = 0;
    auto* dropped = new AuxiliaryWindow(Qt::Tool);
    MenuBarManager::onWindowClose(dropped, [&destroyed] { ++destroyed; });
    delete dropped;
    EXPECT_EQ(destroyed, 0);
}

TEST_F(MenuBarManagerWindowsTest, FixedPanelsAreFramelessFloatingAndCentredUnderThePointer)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_TRUE(screen);
    // The pointer is put 30 and 20 pixels off the middle, so a panel centred on the pointer itself
    // would fail the last check. The pointer only selects the screen.
    QCursor::setPos(screen->geometry().center() + QPoint(30, 20));
    auto* content = new QWidget;
    // The panel takes its size from the content, so the content needs a fixed one before it is
    // wrapped.
    content->setFixedSize(300, 200);
    // The caller receives the panel without a parent and owns it here, and the content goes with
    // it.
    std::unique_ptr<AuxiliaryWindow> panel(MenuBarManager::makeFixedPopup(content));
    const Qt::WindowFlags flags = panel->windowFlags();
    // Window types share bits: Qt::Tool contains the bits of Qt::Popup and Qt::Dialog. A plain AND
    // would also be true for those types, so the whole type field is masked out and compared.
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_TRUE(flags & Qt::FramelessWindowHint);
    EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(panel->isVisible());
    // The content and the panel's own border line around it.
    const int border = AuxiliaryWindow::borderWidth;
    EXPECT_TRUE(panel->drawsBorder());
    // The border is added around the content, not taken from it. With a border of 1, for example,
    // the panel would be 302 by 202 and the content would start at (1, 1).
    EXPECT_EQ(panel->size(), QSize(300 + 2 * border, 200 + 2 * border));
    EXPECT_EQ(content->geometry(), QRect(border, border, 300, 200));
    EXPECT_EQ(panel->minimumSize(), panel->maximumSize()); // cannot be resized
    // Centred in the available area, which leaves out space reserved by the desktop such as a
    // taskbar, so it can differ from the centre of the full screen.
    EXPECT_EQ(panel->geometry().center(), screen->availableGeometry().center());
}

TEST_F(MenuBarManagerWindowsTest, TheScreenUnderThePointerFallsBackToThePrimary)
{
    QScreen* primary = QGuiApplication::primaryScreen();
    ASSERT_TRUE(primary);
    // The corner is the first pixel that belongs to the screen, so it must count as inside. The
    // second point lies far outside any real screen and takes the fallback.
    EXPECT_EQ(MenuBarManager::screenForMouseLocation(primary->geometry().topLeft()), primary);
    EXPECT_EQ(MenuBarManager::screenForMouseLocation(QPoint(-100000, -100000)), primary);
}

// ---- Settings windows ----------------------------------------------------------------------

TEST_F(MenuBarManagerWindowsTest, SettingsWindowsHaveTheirShapesAndAreReused)
{
    // One entry for each content built, in order. A reused window adds none, which is how the test
    // tells coming forward from building again.
    QList<MenuBarManager::SettingsMode> built;
    controller->setSettingsContentFactory([&built](MenuBarManager::SettingsMode mode, LinkStore&) {
        built << mode;
        auto* content = new QLabel(QStringLiteral("content"));
        content->setObjectName(QStringLiteral("contentLabel"));
        return content;
    });
    controller->openSettings();
    // QPointer turns null when the window is deleted, so the end of the test can check for the
    // deletion without touching freed memory.
    QPointer<QWidget> editor = controller->settingsWindow();
    ASSERT_TRUE(editor);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->objectName(), QStringLiteral("SettingsWindow"));
    EXPECT_EQ(editor->windowTitle(), Strings::text(QStringLiteral("settings.windowName")));
    // Their sizes where the screen has room for them; on a smaller test screen, as much as
    // fits beside the window manager's frame.
    const auto fitted = [](QWidget* window, QSize size) {
        const QRect area = MenuBarManager::screenForMouseLocation(QCursor::pos())->availableGeometry();
        // A margin of 100 pixels each way decides whether the full size is expected: 800 by 600
        // needs an available area of at least 900 by 700.
        if (area.width() >= size.width() + 100 && area.height() >= size.height() + 100) {
            return size;
        }
        // On a smaller screen the exact size depends on the frame, so two things are checked
        // instead: the window fits the room, and it is no larger than asked. Returning its own
        // size bounded to the request makes the caller's comparison hold only in that case.
        const QSize room = WindowFit::room(area, WindowFit::frameOf(*window));
        EXPECT_LE(window->width(), room.width());
        EXPECT_LE(window->height(), room.height());
        return window->size().boundedTo(size);
    };
    EXPECT_EQ(editor->size(), fitted(editor, QSize(800, 600)));
    // The minimum shrinks with the screen as well. A minimum that stayed at 700 by 500 would force
    // the window past the edges of a small screen.
    EXPECT_EQ(editor->minimumSize(), fitted(editor, QSize(700, 500)));
    EXPECT_EQ(editor->maximumSize(), QSize(1200, 800));
    EXPECT_TRUE(editor->findChild<QLabel*>(QStringLiteral("contentLabel")));

    controller->openAppSettings();
    QPointer<QWidget> preferences = controller->appSettingsWindow();
    ASSERT_TRUE(preferences);
    EXPECT_EQ(preferences->windowTitle(), Strings::text(QStringLiteral("settings.showSettings")));
    EXPECT_EQ(preferences->size(), fitted(preferences, QSize(580, 520)));
    EXPECT_EQ(preferences->minimumSize(), fitted(preferences, QSize(560, 480)));
    // The app settings window can be closed but neither minimised nor maximised, unlike a plain
    // window, which usually offers all three.
    EXPECT_FALSE(preferences->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(preferences->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(preferences->windowFlags() & Qt::WindowCloseButtonHint);

    // Asked again while open: the same windows come forward, nothing is built.
    editor->showMinimized();
    // Opening again must also bring the content window back from the minimised state, not only
    // raise it.
    controller->openSettings();
    controller->openAppSettings();
    EXPECT_EQ(controller->settingsWindow(), editor.data());
    EXPECT_EQ(controller->appSettingsWindow(), preferences.data());
    EXPECT_FALSE(editor->isMinimized());
    // Four calls have been made but only two contents built, the first from openSettings() and the
    // second from openAppSettings().
    EXPECT_EQ(built, (QList{MenuBarManager::SettingsMode::Content, MenuBarManager::SettingsMode::Settings}));

    // Closing empties its field and releases it; the next open starts afresh.
    editor->close();
    // The field is emptied during close(), before the deferred deletion, so a new open right after
    // a close never meets the window on its way out.
    EXPECT_FALSE(controller->settingsWindow());
    EXPECT_EQ(controller->appSettingsWindow(), preferences.data());
    flushDeletes();
    EXPECT_FALSE(editor);
    controller->openSettings();
    EXPECT_TRUE(controller->settingsWindow());
    // The two first windows and the one reopened make 3. The app settings window stayed open
    // throughout and was not built again.
    EXPECT_EQ(built.size(), 3);
}

TEST_F(MenuBarManagerWindowsTest, WithoutAStoreNoSettingsWindowOpens)
{
    // The content is built from the store, so without one both calls must return quietly and leave
    // the fields null.
    controller->setLinkStore(nullptr);
    controller->openSettings();
    controller->openAppSettings();
    EXPECT_FALSE(controller->settingsWindow());
    EXPECT_FALSE(controller->appSettingsWindow());
}

// ---- Access-point naming -------------------------------------------------------------------

WiFiAPNameView* namingView(const MenuBarManager& controller)
{
    // Null while no naming panel is open, so a caller either asserts the result or has checked the
    // window first.
    QWidget* panel = controller.wifiAPNameWindow();
    return panel ? panel->findChild<WiFiAPNameView*>() : nullptr;
}

TEST_F(MenuBarManagerWindowsTest, ANamingRequestReplacesTheOpenPanel)
{
    // Tests that go through AppEvents call this before they emit anything. Those that call the
    // controller's own methods can do without it.
    controller->setupMenuBar();
    // Named under the lower case spelling and asked for in upper case below: the view must still
    // find "Kitchen", so the case of a BSSID makes no difference to the lookup.
    WiFiManager::shared().setAPName(QStringLiteral("Kitchen"), QStringLiteral("aa:bb:cc:dd:ee:01"));
    Q_EMIT AppEvents::instance().openWiFiAPNaming(QStringLiteral("AA:BB:CC:DD:EE:01"));
    QPointer<QWidget> first = controller->wifiAPNameWindow();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isVisible());
    WiFiAPNameView* view = namingView(*controller);
    EXPECT_EQ(view->name(), QStringLiteral("Kitchen"));
    EXPECT_TRUE(view->findChild<QLabel*>(QStringLiteral("bssidLabel")));
    EXPECT_FALSE(view->findChild<QLabel*>(QStringLiteral("detailsLabel"))); // not the current connection

    Q_EMIT AppEvents::instance().openWiFiAPNaming(QStringLiteral("aa:bb:cc:dd:ee:02"));
    QWidget* second = controller->wifiAPNameWindow();
    ASSERT_TRUE(second);
    EXPECT_NE(second, first.data());
    // The old panel may be deleted already or only hidden and waiting for deletion. Both are
    // accepted here, and the flush that follows settles it.
    EXPECT_FALSE(first && first->isVisible());
    flushDeletes();
    EXPECT_FALSE(first);
    EXPECT_EQ(controller->wifiAPNameWindow(), second); // the old panel's close left the new one
    EXPECT_EQ(namingView(*controller)->bssid(), QStringLiteral("aa:bb:cc:dd:ee:02"));
    // The second access point has no stored name, and nothing may carry over from the panel that
    // was replaced.
    EXPECT_TRUE(namingView(*controller)->name().isEmpty());
}

TEST_F(MenuBarManagerWindowsTest, NamingSavesOnceCancelsAndRefusesWhatIsNoBSSID)
{
    const QString bssid = QStringLiteral("aa:bb:cc:dd:ee:ff");
    WiFiManager& wifi = WiFiManager::shared();
    struct Case
    {
        const char* what;
        QString typed;
        int key; // Qt key pressed in the field, or 0 to click Save
        // The name expected afterwards, with nullopt for no name at all, which differs from an
        // empty name.
        std::optional<QString> stored;
    };
    const Case cases[] = {
        {"Return saves trimmed", QStringLiteral("  Office \n"), Qt::Key_Return, QStringLiteral("Office")},
        {"Save button", QStringLiteral("Attic"), 0, QStringLiteral("Attic")},
        {"blank removes", QStringLiteral("   "), Qt::Key_Enter, std::nullopt},
    };
    for (const Case& c : cases) {
        // Each case starts from a known name, so a blank entry has something to remove. It is set
        // before the counter is connected, so its own change signal is not counted.
        wifi.setAPName(QStringLiteral("Before"), bssid);
        int posts = 0;
        // The lambda writes to a counter that lives for one round only, so the connection is cut
        // before the round ends.
        const QMetaObject::Connection counting =
            QObject::connect(&wifi, &WiFiManager::apNamesChanged, &wifi, [&posts] { ++posts; });
        controller->handleOpenWiFiAPNaming(bssid);
        WiFiAPNameView* view = namingView(*controller);
        ASSERT_TRUE(view) << c.what;
        view->nameField()->setText(c.typed);
        // The keys go to the field and the click to the button, which covers both ways of saving.
        // A key of 0 stands for the click.
        if (c.key != 0) {
            QTest::keyClick(view->nameField(), Qt::Key(c.key));
        } else {
            QTest::mouseClick(view->findChild<QAbstractButton*>(QStringLiteral("saveCapsuleButton")),
                              Qt::LeftButton);
        }
        QObject::disconnect(counting);
        // Exactly one signal: a Return handled by both the field and the button would save twice
        // and give 2.
        EXPECT_EQ(posts, 1) << c.what;
        // "  Office \n" is stored as "Office". Three spaces leave nothing after trimming, so the
        // entry is removed and the lookup gives nullopt.
        EXPECT_EQ(wifi.apName(bssid), c.stored) << c.what;
        EXPECT_FALSE(controller->wifiAPNameWindow()) << c.what;
    }

    wifi.setAPName(QStringLiteral("Kept"), bssid);
    controller->handleOpenWiFiAPNaming(bssid);
    namingView(*controller)->nameField()->setText(QStringLiteral("Lost"));
    // Escape leaves without saving, so the typed "Lost" is dropped and "Kept" remains.
    QTest::keyClick(namingView(*controller)->nameField(), Qt::Key_Escape);
    EXPECT_FALSE(controller->wifiAPNameWindow());
    EXPECT_EQ(wifi.apName(bssid), QStringLiteral("Kept"));

    // An empty string, a word, and five pairs where a BSSID has six. None of them opens a panel,
    // so nothing can be stored under such a key.
    for (const QString& notABssid :
         {QString(), QStringLiteral("Kitchen"), QStringLiteral("aa:bb:cc:dd:ee")}) {
        controller->handleOpenWiFiAPNaming(notABssid);
        EXPECT_FALSE(controller->wifiAPNameWindow()) << notABssid.toStdString();
    }
}

// The desktop shows a title with the program's name after it: a settings window names the
// program once, in each language.
TEST_F(MenuBarManagerWindowsTest, SettingsWindowsNameTheProgramOnceInTheirTitle)
{
    const QString savedName = QGuiApplication::applicationDisplayName();
    // The display name is what a desktop adds to titles, and a test program may have none or
    // another one, so it is set for the comparison and put back at the end.
    QGuiApplication::setApplicationDisplayName(QStringLiteral("marbleTray"));
    for (const QLocale::Language language : {QLocale::English, QLocale::French}) {
        Strings::install(*qApp, QLocale(language));
        controller->openSettings();
        controller->openAppSettings();
        for (QWidget* window : {controller->settingsWindow(), controller->appSettingsWindow()}) {
            ASSERT_TRUE(window);
            // Checks the title as the desktop would show it, not as set: a window title that
            // already holds the name must not get it a second time, and one without it must gain
            // it.
            const QString shown = PlainMessageBox::shownTitle(window->windowTitle());
            EXPECT_EQ(shown.count(QStringLiteral("marbleTray")), 1) << shown.toStdString();
            // An open window would be reused with the title of the earlier language. Closing both
            // makes the next round build them with the new texts.
            window->close();
        }
        flushDeletes();
    }
    // Language and display name belong to the application, not to the fixture, and would otherwise
    // reach the tests that follow.
    Strings::install(*qApp, QLocale(QLocale::English));
    QGuiApplication::setApplicationDisplayName(savedName);
}

// The calendar access question, asked at start, stays in front of a settings window that
// opens after it (as at a start without a tray).
TEST_F(MenuBarManagerWindowsTest, AQuestionWaitingForAnAnswerStaysInFrontOfASettingsWindow)
{
    // Two levels: the outer one tells whether the callback ran at all, the inner one holds what
    // was answered, which may itself be nothing.
    std::optional<std::optional<bool>> answer;
    // The call returns while the question is still open, so the test goes on and collects the
    // answer later through the callback.
    AppDelegate::askCalendarConsent([&answer](std::optional<bool> given) { answer = given; });
    QMessageBox* question = nullptr;
    // No pointer to the box is handed back, so it is looked up among the top-level windows by its
    // object name.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->objectName() == QLatin1String("calendarConsentMessageBox")) {
            question = qobject_cast<QMessageBox*>(window);
        }
    }
    ASSERT_TRUE(question);
    ASSERT_TRUE(QTest::qWaitFor([&] { return question->isVisible(); }, test::waitMs));

    controller->openSettings();
    ASSERT_TRUE(controller->settingsWindow());
    // Activation is settled by the window system some time after the settings window opens, so the
    // state is waited for and not read once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == question; }, test::waitMs))
        << "the question is behind the settings window";
    // Answering also closes the subject of the test before the local variable that the callback
    // writes to goes away.
    QTest::mouseClick(question->findChild<QPushButton*>(QStringLiteral("laterPushButton")), Qt::LeftButton);
    EXPECT_TRUE(answer.has_value());
}

// ---- Timer panels --------------------------------------------------------------------------

TEST_F(MenuBarManagerWindowsTest, TwoFinishedCountdownsLeaveOneDonePanelWithTheSecondLength)
{
    controller->setupMenuBar();
    // First of two countdowns with different lengths, so the message can show which one the panel
    // belongs to.
    Q_EMIT AppEvents::instance().timerFinished(300);
    QPointer<QWidget> first = controller->timerDoneWindow();
    ASSERT_TRUE(first);
    Q_EMIT AppEvents::instance().timerFinished(90);
    QWidget* second = controller->timerDoneWindow();
    ASSERT_TRUE(second);
    // The second end builds a new panel instead of changing the text of the first. The first is
    // still held until the flush, so the two addresses cannot coincide.
    EXPECT_NE(second, first.data());
    flushDeletes();
    EXPECT_FALSE(first);
    // Checked after the flush: the late deletion of the first panel must not empty the field that
    // now points to the second.
    EXPECT_EQ(controller->timerDoneWindow(), second);
    EXPECT_TRUE(second->isVisible());
    const QString message = second->findChild<QLabel*>(QStringLiteral("messageLabel"))->text();
    // Compared through TimerManager::label(), so the test follows the wording used for a length
    // and does not fix it here.
    EXPECT_TRUE(message.contains(TimerManager::label(90))) << message.toStdString();

    // Dismissed, the field is empty and the next end builds a new panel.
    QTest::mouseClick(second->findChild<QPushButton*>(QStringLiteral("okPushButton")), Qt::LeftButton);
    EXPECT_FALSE(controller->timerDoneWindow());
    Q_EMIT AppEvents::instance().timerFinished(60);
    EXPECT_TRUE(controller->timerDoneWindow());
}

TEST_F(MenuBarManagerWindowsTest, TheCustomTimerPanelComesForwardAndStartsOnlyAPositiveLength)
{
    controller->setupMenuBar();
    // Shared by the whole program, so a countdown started here would still run in later tests
    // unless it is cancelled.
    TimerManager& timer = TimerManager::shared();
    Q_EMIT AppEvents::instance().openTimerCustom();
    QWidget* panel = controller->customTimerWindow();
    ASSERT_TRUE(panel);
    auto* view = panel->findChild<CustomTimerView*>();
    // The ruler's signal is emitted directly in place of a drag. The view must take its minutes
    // from that signal.
    Q_EMIT view->ruler()->minutesChanged(12);
    Q_EMIT AppEvents::instance().openTimerCustom();
    EXPECT_EQ(controller->customTimerWindow(), panel);
    EXPECT_EQ(view->minutes(), 12); // the same panel, with the minutes chosen in it

    // Nothing at 0 minutes: no countdown, the panel stays for another choice.
    Q_EMIT view->ruler()->minutesChanged(0);
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_FALSE(timer.isRunning());
    EXPECT_EQ(controller->customTimerWindow(), panel);

    Q_EMIT view->ruler()->minutesChanged(12);
    QTest::keyClick(view, Qt::Key_Return);
    // Return with 12 minutes starts a countdown of 12 * 60 = 720 seconds and closes the panel,
    // where the same key at 0 did neither.
    EXPECT_TRUE(timer.isRunning());
    EXPECT_EQ(timer.activeDuration(), 12 * 60);
    EXPECT_FALSE(controller->customTimerWindow());

    // Stops the countdown from the step above. Without it, the last check could not tell whether
    // Cancel had started one.
    timer.cancel();
    Q_EMIT AppEvents::instance().openTimerCustom();
    QTest::mouseClick(
        controller->customTimerWindow()->findChild<QPushButton*>(QStringLiteral("cancelPushButton")),
        Qt::LeftButton);
    EXPECT_FALSE(controller->customTimerWindow());
    EXPECT_FALSE(timer.isRunning());
}

/// A timer panel, in a light or a dark palette.
struct FramedPanelCase
{
    // Becomes the last part of the test's name, so it has to be unique and made of letters, digits
    // or underscores.
    const char* name;
    // Chooses the panel: the custom timer when true, the one shown at the end of a countdown when
    // false.
    bool customTimer;
    bool dark;
};

// Takes the setup of the base fixture and adds the parameter, so each case gets its own controller
// and store.
class FramedPanelTest : public MenuBarManagerWindowsTest,
                        public ::testing::WithParamInterface<FramedPanelCase>
{};

// A frameless panel gets no frame nor shadow from the window manager: its own line along
// the edge sets it apart from a window of the same colours behind it.
TEST_P(FramedPanelTest, ALineAlongTheEdgeStandsApartFromTheWindowColour)
{
    // The palette belongs to the application. It is changed before the panel is built, so the
    // panel takes its colours from it, and put back at the end.
    const QPalette saved = QApplication::palette();
    if (GetParam().dark) {
        QPalette dark = saved;
        dark.setColor(QPalette::Window, QColor(0x35, 0x35, 0x35));
        dark.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
        dark.setColor(QPalette::Button, QColor(0x45, 0x45, 0x45));
        dark.setColor(QPalette::ButtonText, QColor(0xee, 0xee, 0xee));
        QApplication::setPalette(dark);
    }
    controller->setupMenuBar();
    if (GetParam().customTimer) {
        Q_EMIT AppEvents::instance().openTimerCustom();
    } else {
        Q_EMIT AppEvents::instance().timerFinished(300);
    }
    QWidget* panel = GetParam().customTimer ? controller->customTimerWindow() : controller->timerDoneWindow();
    ASSERT_TRUE(panel);
    // grab() draws the panel with its children into an image, so the check does not depend on what
    // covers the window on screen. The image is measured in device pixels, so its width is the
    // panel's width times the pixel ratio.
    const QImage drawn = panel->grab().toImage();
    const QColor window = panel->palette().color(QPalette::Window);
    const int w = drawn.width();
    const int h = drawn.height();
    const qreal ratio = drawn.devicePixelRatio();
    // The middle of all four sides and two opposite corners. The last column and row are w - 1 and
    // h - 1, since pixels count from 0.
    for (const QPoint& edge : {QPoint(w / 2, 0), QPoint(w / 2, h - 1), QPoint(0, h / 2), QPoint(w - 1, h / 2),
                               QPoint(0, 0), QPoint(w - 1, h - 1)}) {
        const QColor line = drawn.pixelColor(edge);
        SCOPED_TRACE(::testing::Message() << edge.x() << "," << edge.y() << " " << line.name().toStdString()
                                          << " on " << window.name().toStdString());
        // Lightness runs from 0 to 255. On the dark window colour 0x35, which is 53, a line passes
        // at 103 or lighter, or at 3 or darker.
        EXPECT_GE(std::abs(line.lightness() - window.lightness()), 50)
            << "the edge melts into the window colour";
    }
    // Inside the line, the panel is drawn as before.
    const int inside = qCeil(2 * ratio);
    EXPECT_EQ(drawn.pixelColor(inside, h / 2), window);
    QApplication::setPalette(saved);
}

// Both panels in both palettes. The last argument replaces the default numbers with the case
// names, so a failure tells which panel and palette it was.
INSTANTIATE_TEST_SUITE_P(Panels, FramedPanelTest,
                         ::testing::Values(FramedPanelCase{"TimeIsUpLight", false, false},
                                           FramedPanelCase{"TimeIsUpDark", false, true},
                                           FramedPanelCase{"CustomTimerLight", true, false},
                                           FramedPanelCase{"CustomTimerDark", true, true}),
                         [](const ::testing::TestParamInfo<FramedPanelCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(MenuBarManagerWindowsTest, TimerPanelsHideWhileTheApplicationIsInactive)
{
    controller->setupMenuBar();
    Q_EMIT AppEvents::instance().timerFinished(300);
    Q_EMIT AppEvents::instance().openTimerCustom();
    QWidget* done = controller->timerDoneWindow();
    QWidget* custom = controller->customTimerWindow();
    ASSERT_TRUE(done && custom);
    ASSERT_TRUE(done->isVisible() && custom->isVisible());

    // The signal is emitted by hand, which runs the slots connected to it without depending on the
    // desktop to take the focus away.
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_FALSE(done->isVisible());
    EXPECT_FALSE(custom->isVisible());
    EXPECT_EQ(controller->timerDoneWindow(), done); // hidden, not closed

    // The same panels come back. Nothing is built again, so a choice made in the custom timer
    // would still be there.
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_TRUE(done->isVisible());
    EXPECT_TRUE(custom->isVisible());
}

/// Counts the raises of a window.
class RaiseCounter final : public QObject
{
public:
    // Reset by the test just before the step it measures, because opening and activating windows
    // can raise them too.
    int raises = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // QWidget sends this event to itself from raise(). It reports a change of stacking order
        // in general, so lower() would count as well.
        if (event->type() == QEvent::ZOrderChange) {
            ++raises;
        }
        // The base returns false, so the event goes on to the window and the counter changes
        // nothing it watches.
        return QObject::eventFilter(watched, event);
    }
};

TEST_F(MenuBarManagerWindowsTest, TheCustomTimerPanelComesAloneWithoutThePreferences)
{
    controller->setupMenuBar();
    controller->openAppSettings();
    QWidget* preferences = controller->appSettingsWindow();
    ASSERT_TRUE(preferences);
    // The preferences must really be active first, or the later activation of the panel would
    // prove nothing about which window gives way.
    ASSERT_TRUE(QTest::qWaitForWindowActive(preferences, marbletray::test::waitMs));
    RaiseCounter counter;
    preferences->installEventFilter(&counter);

    // The user is elsewhere; the timer row's Custom opens the panel, which becomes active.
    Q_EMIT AppEvents::instance().openTimerCustom();
    QWidget* panel = controller->customTimerWindow();
    ASSERT_TRUE(panel);
    ASSERT_TRUE(QTest::qWaitForWindowActive(panel, marbletray::test::waitMs));
    // Clears what opening and activation caused. From here on, only the reaction to the
    // application becoming active is counted.
    counter.raises = 0;
    // At this moment the custom timer panel is the active window, and in that case the controller
    // must leave the settings windows where they are.
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(counter.raises, 0) << "the preferences stay behind";
    EXPECT_EQ(QApplication::activeWindow(), panel);

    // Coming back through the preferences themselves brings the settings windows forward.
    panel->close();
    preferences->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(preferences, marbletray::test::waitMs));
    counter.raises = 0;
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
    // Greater than 0 and not an exact number, since one return may raise the window more than
    // once.
    EXPECT_GT(counter.raises, 0);
    // The counter is a local object, and closing may still send events to the window, so the
    // watching ends first.
    preferences->removeEventFilter(&counter);
    preferences->close();
}

// ---- Note windows --------------------------------------------------------------------------

class MenuBarManagerNotesTest : public MenuBarManagerWindowsTest
{
protected:
    // The base goes first because it creates the controller that takes the factory.
    void SetUp() override
    {
        MenuBarManagerWindowsTest::SetUp();
        // A plain text field stands in for the real editor, enough for tests about windows alone.
        // Each call is recorded, so a window that is reused adds no id. Tests that type or save
        // install BriskNoteEditorView instead.
        controller->setNoteEditorFactory([this](const QUuid& noteId, LinkStore&) {
            editorsBuilt << noteId;
            return new QTextEdit;
        });
    }
    // Ids in the order their editors were built, with one more entry each time a note is opened
    // afresh.
    QList<QUuid> editorsBuilt;
};

TEST_F(MenuBarManagerNotesTest, ANoteHasOneWindowWhereverItIsOpenedFrom)
{
    controller->setupMenuBar();
    const LinkItem first = LinkItem::makeNote(QStringLiteral("First"));
    const LinkItem second = LinkItem::makeNote(QStringLiteral("Second"));
    // A group shares the tree with the notes but is not one, and serves below as an id that exists
    // yet must open nothing.
    const LinkItem group = LinkItem::makeGroup(QStringLiteral("Group"));
    for (const LinkItem& link : {first, second, group}) {
        store->addLink(link);
    }
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_TRUE(screen);
    const QPoint pointer = screen->availableGeometry().center();
    QCursor::setPos(pointer);

    controller->openNoteEditor(first);
    QWidget* window = controller->noteWindow(first.id);
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    // Half of 420 by 380 is 210 by 190, so the top left corner lies that far from the pointer. The
    // middle of the available area leaves room for it on a screen of ordinary size.
    EXPECT_EQ(window->geometry().topLeft(), pointer - QPoint(210, 190)); // centred on the pointer
    EXPECT_EQ(window->size(), QSize(420, 380));

    // The signal carries an id and the call an item. Both must lead to the window that is already
    // open.
    Q_EMIT AppEvents::instance().openNoteEditor(first.id);
    controller->openNoteEditor(first);
    EXPECT_EQ(controller->noteWindow(first.id), window);
    EXPECT_EQ(controller->noteWindowCount(), 1);

    Q_EMIT AppEvents::instance().openNoteEditor(second.id);
    EXPECT_TRUE(controller->noteWindow(second.id));
    EXPECT_EQ(controller->noteWindowCount(), 2);

    // A group's id, an id no longer in the tree: nothing opens.
    LinkItem deleted = LinkItem::makeNote(QStringLiteral("Gone"));
    store->addLink(deleted);
    // Added and then removed, so the id is well formed but no longer found in the store when the
    // signal arrives.
    store->removeLink(deleted);
    Q_EMIT AppEvents::instance().openNoteEditor(deleted.id);
    Q_EMIT AppEvents::instance().openNoteEditor(group.id);
    EXPECT_EQ(controller->noteWindowCount(), 2);
    // Two editors after all the requests so far: neither the repeated ones nor the refused ones
    // reached the factory.
    EXPECT_EQ(editorsBuilt, (QList{first.id, second.id}));

    // Closed, its entry goes; opening again builds a fresh window.
    window->close();
    EXPECT_FALSE(controller->noteWindow(first.id));
    EXPECT_EQ(controller->noteWindowCount(), 1);
    controller->openNoteEditor(first);
    EXPECT_TRUE(controller->noteWindow(first.id));
    EXPECT_EQ(editorsBuilt.size(), 3);
}

TEST_F(MenuBarManagerNotesTest, AWindowFollowsItsNoteOutOfTheTree)
{
    // The real editor is needed here, because keeping typed text when a note disappears is its
    // part of the work.
    controller->setNoteEditorFactory(
        [](const QUuid& noteId, LinkStore& store) { return new BriskNoteEditorView(noteId, store); });
    LinkItem idle = LinkItem::makeNote(QStringLiteral("Idle"));
    idle.noteContent = QStringLiteral("saved");
    LinkItem typing = LinkItem::makeNote(QStringLiteral("Typing"));
    typing.noteContent = QStringLiteral("saved");
    store->addLink(idle);
    store->addLink(typing);
    controller->openNoteEditor(idle);
    controller->openNoteEditor(typing);
    ASSERT_EQ(controller->noteWindowCount(), 2);
    // A QPointer for the window expected to be deleted. The other window survives, so plain
    // pointers do for it and its editor.
    QPointer<QWidget> idleWindow = controller->noteWindow(idle.id);
    auto* typingWindow = qobject_cast<NoteWindow*>(controller->noteWindow(typing.id));
    ASSERT_TRUE(typingWindow);
    auto* editor = qobject_cast<BriskNoteEditorView*>(typingWindow->editor());
    ASSERT_TRUE(editor && editor->editor());
    // Typed but not yet saved to the store, which is the only difference between the two windows
    // when their notes go.
    QTest::keyClicks(editor->editor()->textView(), "x");

    // Both notes deleted elsewhere: the idle window closes, the other keeps the typed text in
    // a new note and goes on with it.
    store->removeLink(idle);
    store->removeLink(typing);
    // Lets the windows react to the removal if they do so through posted events, and the flush
    // then deletes what they closed. The two steps are needed in this order.
    QCoreApplication::processEvents();
    flushDeletes();
    EXPECT_FALSE(idleWindow);
    ASSERT_EQ(controller->noteWindowCount(), 1);
    // The editor has moved to the new note, so its id is the way to find that note in the store.
    const QUuid keptId = editor->noteId();
    EXPECT_NE(keptId, typing.id);
    // The controller's entry moves along with the editor: the same window is found under the new
    // id and no longer under the old one. Otherwise opening the kept note would give it a second
    // window.
    EXPECT_EQ(controller->noteWindow(keptId), typingWindow);
    EXPECT_FALSE(controller->noteWindow(typing.id));
    EXPECT_EQ(typingWindow->noteId(), keptId);
    // The new note is named after the old one through the translated pattern, so the title bar has
    // to be updated together with the id.
    EXPECT_EQ(typingWindow->titleBar()->name(), qtTrId("note.keptCopy %@").arg("Typing"));
    ASSERT_TRUE(store->findLinkLocation(keptId).found());
    EXPECT_TRUE(store->findLinkLocation(keptId).link->noteContent->contains(QLatin1Char('x')));
    typingWindow->close();
    EXPECT_EQ(controller->noteWindowCount(), 0);
}

TEST_F(MenuBarManagerNotesTest, EscapeSavesAndClosesTheWindow)
{
    controller->setNoteEditorFactory(
        [](const QUuid& noteId, LinkStore& store) { return new BriskNoteEditorView(noteId, store); });
    LinkItem note = LinkItem::makeNote(QStringLiteral("Plans"));
    // Empty content that is present, so the note starts as an ordinary blank one and the typed
    // word is the only text in it.
    note.noteContent = QString();
    store->addLink(note);
    controller->openNoteEditor(note);
    QPointer<QWidget> window = controller->noteWindow(note.id);
    ASSERT_TRUE(window);
    auto* editor = qobject_cast<BriskNoteEditorView*>(qobject_cast<NoteWindow*>(window.data())->editor());
    ASSERT_TRUE(editor && editor->editor());
    QTest::keyClicks(editor->editor()->textView(), "milk");
    // Sent to the text field, where the focus would be, so Escape has to get from there to the
    // window.
    QTest::keyClick(editor->editor()->textView(), Qt::Key_Escape);

    EXPECT_FALSE(controller->noteWindow(note.id));
    flushDeletes();
    EXPECT_FALSE(window);
    // The window and its editor are deleted by now, so what is found here was written to the store
    // on the way out.
    ASSERT_TRUE(store->findLinkLocation(note.id).found());
    EXPECT_TRUE(store->findLinkLocation(note.id).link->noteContent->contains(QStringLiteral("milk")));
}

TEST_F(MenuBarManagerNotesTest, ANoteLargerThanTheEditorTakesOpensAndClosesAsItWas)
{
    controller->setNoteEditorFactory(
        [](const QUuid& noteId, LinkStore& store) { return new BriskNoteEditorView(noteId, store); });
    // Log lines a little past what the editor takes, one paragraph past what it lays out, and
    // notes of rich text alone that the editor cannot read: past what the reader reads, or no RTF.
    QString lines;
    // Each line is 83 letters and a line break, 84 bytes. The loop stops at the first size above
    // the limit, so the text passes it by 84 bytes at most.
    while (lines.size() <= NoteSize::maxTextBytes) {
        lines += QString(83, QLatin1Char('x')) + QLatin1Char('\n');
    }
    const QByteArray richTextStart = QByteArrayLiteral("{\\rtf1\\ansi ");
    const QByteArray pastTheReader =
        richTextStart + QByteArray(RtfReader::Limits{}.maxBytes, 'x') + QByteArrayLiteral("}");
    std::vector<LinkItem> notes;
    // As many bytes as the editor takes in lines of one letter, more than it lays out in time.
    QString letters;
    // Two bytes are added only while they still fit, so the text ends at the limit or one byte
    // below it. Its size alone would be accepted, and it is the number of lines that is too much.
    while (letters.size() + 2 <= NoteSize::maxTextBytes) {
        letters += QStringLiteral("x\n");
    }
    for (const QString& text : {lines, QString(NoteSize::maxParagraphBytes + 1, QLatin1Char('y')), letters}) {
        notes.push_back(LinkItem::makeNote(QStringLiteral("Imported")));
        notes.back().noteContent = text;
    }
    // As many empty lines, with as many paragraphs of rich text.
    notes.push_back(LinkItem::makeNote(QStringLiteral("Imported")));
    notes.back().noteContent = QString(NoteSize::maxTextBytes, QLatin1Char('\n'));
    // Every filler letter is replaced by a paragraph mark, which gives as many paragraphs as the
    // plain text has line breaks.
    notes.back().noteRTFData =
        richTextStart + QByteArray(NoteSize::maxTextBytes, 'x').replace("x", "\\par ") + "}";
    // Rich text holding what the reader leaves out (a picture, a footnote, a comment, a
    // header), alone or beside a plain text with or without the picture's mark.
    const QByteArray picture =
        richTextStart + QByteArrayLiteral("Before {\\pict\\pngblip 89504e470d0a1a0a} after.}");
    for (const QByteArray& rtf :
         {pastTheReader, QByteArrayLiteral("no rich text"), picture,
          richTextStart + QByteArrayLiteral("Noted{\\footnote\\pard The source.}.}"),
          richTextStart + QByteArrayLiteral("{\\*\\annotation\\pard Check this.}Commented.}"),
          richTextStart + QByteArrayLiteral("{\\header\\pard Report\\par}Body.}")}) {
        notes.push_back(LinkItem::makeNote(QStringLiteral("Imported")));
        notes.back().noteRTFData = rtf;
    }
    // U+FFFC is the character that marks an embedded object in plain text. The first text has it
    // where the picture is, the second has only the two spaces around it.
    for (const QString& text :
         {QString::fromUtf8("Before \uFFFC after."), QStringLiteral("Before  after.")}) {
        notes.push_back(LinkItem::makeNote(QStringLiteral("Imported")));
        notes.back().noteContent = text;
        notes.back().noteRTFData = picture;
    }
    // Rich text reading as one byte less than its plain text; a plain text past the limit beside
    // rich text holding more.
    notes.push_back(LinkItem::makeNote(QStringLiteral("Imported")));
    // The plain text has 11 characters and the rich text reads as 10, without the exclamation
    // mark. Loading one and saving it over the other would lose a character.
    notes.back().noteContent = QStringLiteral("short line!");
    notes.back().noteRTFData = richTextStart + QByteArrayLiteral("short line}");
    notes.push_back(LinkItem::makeNote(QStringLiteral("Imported")));
    notes.back().noteContent = lines;
    notes.back().noteRTFData =
        richTextStart + lines.toUtf8().replace("\n", "\\par ") + QByteArrayLiteral(" more}");
    // Each note runs through opening, typing, clicking, resizing, quitting and closing, and the
    // settings file must come out byte for byte the same. Earlier notes stay in the store, so they
    // are compared again in every round.
    for (const LinkItem& note : notes) {
        store->addLink(note);
        // Writes pending changes first, so the bytes read now already include the new note and a
        // later difference can only come from the window.
        Defaults::instance().flush();
        QFile file(Defaults::instance().filePath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();

        controller->openNoteEditor(note);
        QPointer<QWidget> window = controller->noteWindow(note.id);
        ASSERT_TRUE(window);
        auto* editor = qobject_cast<BriskNoteEditorView*>(qobject_cast<NoteWindow*>(window.data())->editor());
        ASSERT_TRUE(editor);
        // Typed where the text would be.
        QTest::keyClicks(editor->editor() ? static_cast<QWidget*>(editor->editor()->textView())
                                          : window.data(),
                         QStringLiteral("typed"));
        // No text editor exists for such a note, only the view for large notes, so the typed
        // letters have nowhere to go.
        EXPECT_FALSE(editor->editor());
        ASSERT_TRUE(editor->largeNoteView());
        QCoreApplication::processEvents();
        EXPECT_TRUE(editor->largeNoteView()->isVisible());
        // Rich text can be kept as it is stored.
        auto* saveRichText =
            editor->largeNoteView()->findChild<QPushButton*>(QStringLiteral("saveNoteRichTextPushButton"));
        // The button is offered exactly when the note has rich text. isVisibleTo() asks about the
        // button relative to its view, whatever the state of the window above.
        EXPECT_EQ(saveRichText && saveRichText->isVisibleTo(editor->largeNoteView()),
                  note.noteRTFData.has_value());
        // The style buttons have no text to style: offered only as the editor comes back.
        for (QToolButton* button : window->findChildren<QToolButton*>()) {
            EXPECT_EQ(button->isEnabled(), button->objectName() == QStringLiteral("closeToolButton"))
                << button->objectName().toStdString();
            // click() does nothing on a disabled button, so the style buttons must leave the note
            // alone even when pressed.
            button->click();
        }
        // The smallest size forces a new layout, which must not change the note either.
        window->resize(NoteWindow::minimumWidth, NoteWindow::minimumHeight);
        // The program quits with the window open.
        QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection);
        window->close();
        flushDeletes();
        EXPECT_FALSE(window);
        Defaults::instance().flush();
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Compared after another flush, so a write still waiting at the close would show up here.
        EXPECT_EQ(file.readAll(), before) << "its bytes on disk are as they were";
        EXPECT_EQ(store->findLinkLocation(note.id).link->noteContent, note.noteContent);
        EXPECT_EQ(store->findLinkLocation(note.id).link->noteRTFData, note.noteRTFData);
    }
}

TEST_F(MenuBarManagerNotesTest, TheStyleButtonsAreOfferedOnlyWhileTheNoteCanBeStyled)
{
    controller->setNoteEditorFactory(
        [](const QUuid& noteId, LinkStore& store) { return new BriskNoteEditorView(noteId, store); });
    LinkItem note = LinkItem::makeNote(QStringLiteral("Grows"));
    note.noteContent = QStringLiteral("small");
    store->addLink(note);
    controller->openNoteEditor(note);
    QPointer<QWidget> window = controller->noteWindow(note.id);
    ASSERT_TRUE(window);
    const QStringList styles{QStringLiteral("boldToolButton"), QStringLiteral("italicToolButton"),
                             QStringLiteral("underlineToolButton"), QStringLiteral("textformatToolButton")};
    // Counts how many of the four style buttons can be used. A button that is not found counts as
    // 0, so a renamed one makes the expected 4 fail instead of passing unnoticed.
    const auto offered = [&] {
        int enabled = 0;
        for (const QString& name : styles) {
            auto* button = window->findChild<QToolButton*>(name);
            enabled += button && button->isEnabled() ? 1 : 0;
        }
        return enabled;
    };
    // Changes the note behind the editor's back: the store is updated first and the signal sent
    // after it, so whoever reads the note on the signal finds the new text. The rich text is
    // dropped, as it would no longer match.
    const auto changeElsewhere = [&](const QString& text) {
        LinkItem changed = *store->findLinkLocation(note.id).link;
        changed.noteContent = text;
        changed.noteRTFData.reset();
        store->updateLink(changed, false);
        Q_EMIT AppEvents::instance().noteContentDidChange(QUuid(), QUuid());
    };
    EXPECT_EQ(offered(), 4);
    // One byte more than the editor takes. The letter at index 80 is exchanged for a line break,
    // so the length stays the same while the text has two paragraphs.
    changeElsewhere(QString(NoteSize::maxTextBytes + 1, QLatin1Char('x')).replace(80, 1, QLatin1Char('\n')));
    EXPECT_EQ(offered(), 0) << "read-only: nothing to style";
    // The way back matters as much: the same open window must return to an editor that can be
    // styled once the note is small again.
    changeElsewhere(QStringLiteral("small again"));
    EXPECT_EQ(offered(), 4);
    window->close();
    flushDeletes();
}

TEST_F(MenuBarManagerNotesTest, NewNotesGoLastWithAColourOfTheFirstRowButGrey)
{
    const QStringList allowed{QStringLiteral("red"),    QStringLiteral("orange"), QStringLiteral("yellow"),
                              QStringLiteral("green"),  QStringLiteral("cyan"),   QStringLiteral("blue"),
                              QStringLiteral("purple"), QStringLiteral("pink")};
    // One note with an allowed colour says little about a choice that may vary from note to note,
    // so 40 are made and each is checked.
    for (int i = 0; i < 40; ++i) {
        controller->createAndOpenBriskNote();
        // The newest note is the last one. The reference is used within this round only, since
        // adding the next note may move the stored items.
        const LinkItem& note = store->links().back();
        ASSERT_EQ(note.type, LinkType::Note);
        EXPECT_EQ(note.name, Strings::text(QStringLiteral("note.defaultName")));
        ASSERT_TRUE(note.customIconColor);
        EXPECT_TRUE(allowed.contains(*note.customIconColor)) << note.customIconColor->toStdString();
        ASSERT_TRUE(note.path.startsWith(QStringLiteral("brisknote://")));
        const QString pathId = note.path.mid(12);
        EXPECT_FALSE(QUuid::fromString(pathId).isNull());
        // The path has an id of its own. It must be neither the note's id nor its stable id, so
        // the path cannot be used to look the note up by either.
        EXPECT_NE(QUuid::fromString(pathId), note.id);
        EXPECT_NE(pathId, note.stableId);
        // The content is present and empty. A note without any content would compare as different.
        EXPECT_EQ(note.noteContent, QString());
        EXPECT_TRUE(controller->noteWindow(note.id));
    }
    // One entry for each round, so creating a note neither replaces nor drops an earlier one.
    EXPECT_EQ(store->links().size(), 40U);
}

// ---- Brisk add ---------------------------------------------------------------------------

TEST_F(MenuBarManagerWindowsTest, AnOpenBriskAddWindowComesForwardWithItsGroup)
{
    controller->setupMenuBar();
    const LinkItem groupA = LinkItem::makeGroup(QStringLiteral("A"));
    const LinkItem groupB = LinkItem::makeGroup(QStringLiteral("B"));
    store->addLink(groupA);
    store->addLink(groupB);

    // Opened for the second group, so a view that merely takes the first group in the store would
    // fail the check below.
    Q_EMIT AppEvents::instance().openBriskAdd(groupB.id);
    QWidget* window = controller->briskAddWindow();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->findChild<BriskAddLinkView*>()->selectedGroupId(), groupB.id);

    Q_EMIT AppEvents::instance().openBriskAdd(groupA.id);
    // Neither another group nor no group at all changes the open window. It keeps the choice it
    // was opened with, so a link being entered there does not change its destination.
    controller->openBriskAdd(std::nullopt);
    EXPECT_EQ(controller->briskAddWindow(), window);
    EXPECT_EQ(window->findChild<BriskAddLinkView*>()->selectedGroupId(), groupB.id);

    // The view's dismissal closes the window and empties the field; the next opens afresh.
    QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("cancelPushButton")), Qt::LeftButton);
    EXPECT_FALSE(controller->briskAddWindow());
    controller->openBriskAdd(std::nullopt);
    ASSERT_TRUE(controller->briskAddWindow());
    // A fresh window without a requested group starts with none, so the earlier group is not
    // remembered.
    EXPECT_EQ(controller->briskAddWindow()->findChild<BriskAddLinkView*>()->selectedGroupId(), std::nullopt);

    // Closed first, so the last check sees the effect of the missing store and not a window left
    // from before.
    controller->briskAddWindow()->close();
    controller->setLinkStore(nullptr);
    controller->openBriskAdd(groupA.id);
    EXPECT_FALSE(controller->briskAddWindow());
}

} // namespace
} // namespace marbletray
