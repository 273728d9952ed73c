/*
 * Exercises the application delegate inside the test process: the calendar consent question, the
 * decision to quit with its alert, launching, and a later start of the program. The quit alert
 * holds up the call that opens it, so a test queues its answer on a zero timer first and then
 * makes the call. Tests steer the decision through two settings keys, and a workspace that opens
 * nothing stands in for the desktop.
 */
#include "app/AppDelegate.h"
#include "app/MenuBarManager.h"
#include "platform/Strings.h"
#include "platform/desktop/HotKey.h"
#include "platform/desktop/Workspace.h"
#include "platform/settings/Defaults.h"
#include "support/LinkTrees.h"
#include "support/TempEnvironment.h"
#include "support/Waits.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace marbletray {
namespace {

const QString skipKey = QStringLiteral("SkipQuitConfirmation");
const QString confirmKey = QStringLiteral("ConfirmBeforeQuit");

class NullWorkspace final : public Workspace
{
public:
    // Completes at once, inside the call, so that code waiting for the completion goes on although
    // nothing was opened.
    void openAsync(const QUrl&, std::function<void()> completion) override
    {
        if (completion) {
            completion();
        }
    }
    void openViaFinder(const QUrl&) override {}
    void reveal(const QString&) override {}
};

// Answers the next modal message box with the button of that object name.
void answerNextMessageBox(const QString& buttonName)
{
    // Must be queued before the call that shows the box: the timer fires in the box's own event
    // loop, while the caller is still blocked.
    QTimer::singleShot(0, [buttonName] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_TRUE(box);
        auto* button = box->findChild<QPushButton*>(buttonName);
        ASSERT_TRUE(button);
        button->click();
    });
}

class AppDelegateTest : public ::testing::Test
{
protected:
    void SetUp() override { Strings::install(*qApp, QLocale(QLocale::English)); }

    test::TempEnvironment env;
    NullWorkspace workspace;
};

// Escape, closing and "Not Now" all leave the question undecided; none of them may be taken for a
// refusal.
TEST_F(AppDelegateTest, OnlyDontAllowRefusesCalendarAccess)
{
    struct Case
    {
        const char* what;
        std::function<void(QMessageBox&)> act;
        std::optional<bool> answer;
    };
    // Buttons are found by object name, so the cases do not depend on the label texts.
    const auto click = [](const char* name) {
        return [name](QMessageBox& box) { box.findChild<QPushButton*>(QLatin1String(name))->click(); };
    };
    const Case cases[] = {
        {"Allow", click("allowPushButton"), true},
        {"Don't Allow", click("denyPushButton"), false},
        {"Not Now", click("laterPushButton"), std::nullopt},
        {"Escape", [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); }, std::nullopt},
        {"closed", [](QMessageBox& box) { box.close(); }, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The outer optional tells whether a reply came at all, the inner one what it was. With a
        // single optional, "Not Now" would look the same as no reply.
        std::optional<std::optional<bool>> replied;
        AppDelegate::askCalendarConsent([&replied](std::optional<bool> answer) { replied = answer; });
        QMessageBox* box = nullptr;
        // The consent call returns with its box still open, unlike the quit alert, so the box is
        // looked up among the top-level windows and answered directly.
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == QLatin1String("calendarConsentMessageBox") && widget->isVisible()) {
                box = qobject_cast<QMessageBox*>(widget);
            }
        }
        ASSERT_TRUE(box);
        c.act(*box);
        ASSERT_TRUE(replied);
        EXPECT_EQ(*replied, c.answer);
        // No event loop runs between the cases, so pending deletions are carried out here, before
        // the next case searches for its box.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(AppDelegateTest, QuitDecisionTable)
{
    struct Case
    {
        bool shutdown;
        QVariant skip;
        QVariant confirm;
        AppDelegate::QuitDecision expected;
        // Whether the skip flag still reads true after the decision.
        bool skipLeft;
    };
    using D = AppDelegate::QuitDecision;
    const Case cases[] = {
        {false, {}, {}, D::Ask, false},        // defaults: ask
        {false, {}, false, D::QuitNow, false}, // confirmation off
        {false, {}, true, D::Ask, false},
        {false, {}, QStringLiteral("no"), D::Ask, false}, // not a Boolean: ask
        {false, true, true, D::QuitNow, false},           // the Quit command's one-shot flag
        {false, false, true, D::Ask, false},
        {true, {}, true, D::QuitNow, false},  // the session is ending
        {true, true, true, D::QuitNow, true}, // the flag is not consumed then
    };
    Defaults& defaults = Defaults::instance();
    for (const Case& c : cases) {
        // Both keys are written for each row, so no row depends on what the one before left
        // behind.
        defaults.setValue(skipKey, c.skip);
        defaults.setValue(confirmKey, c.confirm);
        EXPECT_EQ(AppDelegate::quitDecision(c.shutdown, defaults), c.expected);
        EXPECT_EQ(defaults.boolValue(skipKey).value_or(false), c.skipLeft);
        // The check above reads a missing flag and a false one alike. Where a true flag was used
        // up, as in the fifth row, the key itself must be gone.
        if (c.skip.isValid() && !c.skipLeft && c.skip.toBool()) {
            EXPECT_FALSE(defaults.contains(skipKey));
        }
    }
}

TEST_F(AppDelegateTest, TheQuitCommandSkipsTheAlertOnce)
{
    AppDelegate delegate(Defaults::instance(), workspace, nullptr, nullptr);
    delegate.applicationDidFinishLaunching();
    Defaults::instance().setValue(confirmKey, true);

    // No answer is queued for this call: only the flag keeps the alert away, since confirmation is
    // on. The flag must be used up by the time the call returns.
    delegate.menuBarManager()->quitApp(); // stores the flag and asks to quit
    EXPECT_FALSE(Defaults::instance().contains(skipKey));

    // A later quit by any other way asks again.
    answerNextMessageBox(QStringLiteral("closeWindowPushButton"));
    EXPECT_EQ(delegate.applicationShouldTerminate(), AppDelegate::TerminateReply::TerminateCancel);
}

TEST_F(AppDelegateTest, TheAlertQuitsOrClosesTheLinksEditor)
{
    AppDelegate delegate(Defaults::instance(), workspace, nullptr, nullptr);
    // The confirmation key is not set in this test; asking is the default.
    answerNextMessageBox(QStringLiteral("confirmPushButton"));
    EXPECT_EQ(delegate.applicationShouldTerminate(), AppDelegate::TerminateReply::TerminateNow);

    QWidget editor;
    editor.setObjectName(QStringLiteral("SettingsWindow"));
    editor.show();
    // Differs from the editor in having no object name, and must stay open when the editor is
    // closed.
    QWidget preferences;
    preferences.show();
    answerNextMessageBox(QStringLiteral("closeWindowPushButton"));
    EXPECT_EQ(delegate.applicationShouldTerminate(), AppDelegate::TerminateReply::TerminateCancel);
    EXPECT_FALSE(editor.isVisible());
    EXPECT_TRUE(preferences.isVisible());
}

TEST_F(AppDelegateTest, CloseWindowClosesTheLinksEditorOnScreenNotOneClosedBefore)
{
    AppDelegate delegate(Defaults::instance(), workspace, nullptr, nullptr);
    // Editors closed earlier and not deleted yet (their deletion waits for the event loop).
    std::vector<std::unique_ptr<QWidget>> closed;
    // Six hidden windows share the editor's name, so a lookup by name alone would seldom hit the
    // visible one by chance.
    for (int i = 0; i < 6; ++i) {
        closed.push_back(std::make_unique<QWidget>());
        closed.back()->setObjectName(QStringLiteral("SettingsWindow"));
    }
    QWidget editor;
    editor.setObjectName(QStringLiteral("SettingsWindow"));
    editor.show();
    answerNextMessageBox(QStringLiteral("closeWindowPushButton"));
    EXPECT_EQ(delegate.applicationShouldTerminate(), AppDelegate::TerminateReply::TerminateCancel);
    EXPECT_FALSE(editor.isVisible());
}

TEST_F(AppDelegateTest, CtrlQInOurWindowsAsksBeforeQuitting)
{
    AppDelegate delegate(Defaults::instance(), workspace, nullptr, nullptr);
    delegate.applicationDidFinishLaunching();
    Defaults::instance().setValue(confirmKey, true);
    QWidget editor;
    editor.setObjectName(QStringLiteral("SettingsWindow"));
    auto* field = new QLineEdit(&editor);
    editor.show();
    field->setFocus();

    // The alert comes up; a second Ctrl+Q while it is up asks nothing more.
    QString asked;
    int alerts = 0;
    // Runs while the key click below is still blocked in the alert. The second Ctrl+Q goes to the
    // box itself; another alert would find no answer queued.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_TRUE(box);
        asked = box->objectName();
        ++alerts;
        QTest::keyClick(box, Qt::Key_Q, Qt::ControlModifier);
        box->findChild<QPushButton*>(QStringLiteral("closeWindowPushButton"))->click();
    });
    QTest::keyClick(field, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(asked, QStringLiteral("quitMessageBox"));
    EXPECT_EQ(alerts, 1);
    EXPECT_FALSE(editor.isVisible()) << "\"Close window\" closes the links editor and keeps running";
    // The shortcut must leave no one-shot flag behind, or the next quit would pass without a
    // question.
    EXPECT_FALSE(Defaults::instance().contains(skipKey));
}

TEST_F(AppDelegateTest, PowerOffQuitsWithoutAsking)
{
    AppDelegate delegate(Defaults::instance(), workspace, nullptr, nullptr);
    Defaults::instance().setValue(confirmKey, true);
    // With confirmation on and no answer queued, only the shutdown state can let the quit below
    // through.
    delegate.systemWillPowerOff();
    EXPECT_TRUE(delegate.isSystemShutdown());
    EXPECT_EQ(delegate.applicationShouldTerminate(), AppDelegate::TerminateReply::TerminateNow);
}

TEST_F(AppDelegateTest, LaunchCreatesTheStoreAndTheController)
{
    AppDelegate delegate(Defaults::instance(), workspace, nullptr, nullptr);
    EXPECT_FALSE(delegate.linkStore());
    delegate.applicationDidFinishLaunching();
    ASSERT_TRUE(delegate.linkStore());
    ASSERT_TRUE(delegate.menuBarManager());
    // Both must hold the same store object, not two stores with equal contents.
    EXPECT_EQ(delegate.menuBarManager()->linkStore(), delegate.linkStore());
}

// Starting the program again without arguments is the way back to it where no tray icon
// shows; a start that asks for the menu or a file does only that.
TEST_F(AppDelegateTest, ALaterStartThatAsksForNothingBringsTheSettingsWindowForward)
{
    test::seedTree(Defaults::instance(), {test::webLink(QStringLiteral("Site"))});
    AppDelegate delegate(Defaults::instance(), workspace, nullptr, nullptr);
    delegate.applicationDidFinishLaunching();
    MenuBarManager& manager = *delegate.menuBarManager();
    // Guarded pointers turn null when a menu is deleted, hence the test before each is closed
    // below.
    QList<QPointer<QMenu>> menus;
    manager.menuShownHookForTesting = [&](QMenu* menu) { menus << menu; };

    delegate.handleLaterStart({QStringLiteral("--popup")});
    EXPECT_EQ(menus.size(), 1);
    delegate.handleLaterStart({QStringLiteral("/nowhere/links.txt")});
    EXPECT_FALSE(manager.settingsWindow());
    // Closed before the activation checks, so that no open popup competes with the settings window
    // for the focus.
    for (const QPointer<QMenu>& menu : menus) {
        if (menu) {
            menu->close();
        }
    }

    // An empty message and one holding only launch tokens both count as asking for nothing.
    const std::vector<QStringList> nothing{
        {},
        // What this version's later start sends with the desktop's launch tokens.
        {QStringLiteral("--desktop-startup-id=launcher_TIME42"), QStringLiteral("--xdg-activation-token=t")},
    };
    for (const QStringList& message : nothing) {
        SCOPED_TRACE(message.join(QLatin1Char(' ')).toStdString());
        delegate.handleLaterStart(message);
        QPointer<QWidget> window = manager.settingsWindow();
        ASSERT_TRUE(window);
        EXPECT_TRUE(window->isVisible());
        // Activation comes from the window system some time after the window is shown, so it is
        // waited for.
        EXPECT_TRUE(QTest::qWaitForWindowActive(window, test::waitMs));
        // Closed so that the next message has to bring the window up again by itself.
        window->close();
    }
    // Still the one menu from --popup: neither the file nor the empty starts opened another.
    EXPECT_EQ(menus.size(), 1);
}

} // namespace
} // namespace marbletray
