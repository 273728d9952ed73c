/*
 * Builds the update settings view around a real update checker, finds its controls by object name
 * and follows state both ways: a click or a toggled box must reach the checker, and a change in
 * the checker must show in the view. A local server answers the one feed path, and an emptied
 * address stands for a build without a feed. A separate test checks how the last-check time is
 * written for two locales.
 */
#include "services/UpdateSettingsView.h"

#include "launch/CappedFetcher.h"
#include "platform/Strings.h"
#include "platform/settings/Defaults.h"
#include "services/UpdateManager.h"
#include "support/TempEnvironment.h"
#include "support/TestHttpServer.h"
#include "support/Waits.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace marbletray {
namespace {

// Holds no manager or view: each test makes its own after preparing the environment, the manager
// first, so that the view is destroyed before the object it points to.
class UpdateSettingsViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Strings::install(*QCoreApplication::instance(), QLocale(QLocale::English));
        CappedFetcher::setLoopbackOnlyForTesting(true);
        env.setVar(UpdateManager::feedURLVariable, server.url(QStringLiteral("/v.json")).toString());
    }
    void TearDown() override { CappedFetcher::setLoopbackOnlyForTesting(false); }

    test::TempEnvironment env;
    test::TestHttpServer server;
    CappedFetcher fetcher;
};

TEST_F(UpdateSettingsViewTest, TheButtonFollowsTheCheck)
{
    // Version 0.0.1 is low enough to give the up-to-date result, and the 200 ms delay keeps the
    // view busy long enough to be looked at.
    test::HttpRoute slow = test::HttpRoute::ok(R"({"version":"0.0.1","build":"1","url":"https://e.org/"})");
    slow.delayMs = 200;
    server.route(QStringLiteral("/v.json"), slow);
    UpdateManager manager(Defaults::instance(), fetcher);
    UpdateSettingsView view(&manager);
    view.show();
    auto* button = view.findChild<QPushButton*>(QStringLiteral("checkNowPushButton"));
    auto* spinner = view.findChild<QWidget*>(QStringLiteral("checkingActivitySpinner"));
    auto* lastCheck = view.findChild<QLabel*>(QStringLiteral("lastCheckLabel"));
    ASSERT_TRUE(button && spinner && lastCheck);
    EXPECT_TRUE(button->isEnabled());
    EXPECT_FALSE(spinner->isVisible());
    EXPECT_EQ(button->text(), Strings::text(QStringLiteral("update.checkNow")));
    EXPECT_EQ(lastCheck->text(), Strings::text(QStringLiteral("update.lastCheckNever")));

    // The click is handled before mouseClick() returns and the reply is 200 ms away, so the busy
    // state is read without waiting.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(manager.isChecking());
    EXPECT_FALSE(button->isEnabled());
    EXPECT_TRUE(spinner->isVisible());
    EXPECT_EQ(button->text(), Strings::text(QStringLiteral("update.checking")));

    // No presenter: the up-to-date result ends the check at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !manager.isChecking(); }, marbletray::test::waitMs));
    EXPECT_TRUE(button->isEnabled());
    EXPECT_FALSE(spinner->isVisible());
    EXPECT_EQ(button->text(), Strings::text(QStringLiteral("update.checkNow")));
    EXPECT_EQ(lastCheck->text(), Strings::text(QStringLiteral("update.lastCheck %@"))
                                     .arg(UpdateSettingsView::formatLastCheck(manager.lastCheckDate())));
}

// The build, 77, must stay out of the header. The box starts from the manager's setting, which is
// why that is set before the view is made; afterwards each side follows the other.
TEST_F(UpdateSettingsViewTest, HeaderShowsTheBareVersionAndTheSwitchWritesTheChecker)
{
    UpdateManager manager(Defaults::instance(), fetcher);
    manager.setCurrentVersionForTesting(QStringLiteral("2.1"), QStringLiteral("77"));
    manager.setAutoCheckEnabled(false);
    UpdateSettingsView view(&manager);
    auto* version = view.findChild<QLabel*>(QStringLiteral("currentVersionLabel"));
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->text(),
              Strings::text(QStringLiteral("update.currentVersion %@")).arg(QStringLiteral("2.1")));
    auto* toggle = view.findChild<QCheckBox*>(QStringLiteral("autoCheckCheckBox"));
    ASSERT_NE(toggle, nullptr);
    EXPECT_FALSE(toggle->isChecked());
    toggle->setChecked(true);
    EXPECT_TRUE(manager.autoCheckEnabled());
    EXPECT_EQ(Defaults::instance().boolValue(QLatin1String(UpdateManager::autoCheckKey)), true);
    manager.setAutoCheckEnabled(false);
    EXPECT_FALSE(toggle->isChecked());
}

TEST_F(UpdateSettingsViewTest, WithoutAFeedTheChoicesAreOffAndALineSaysWhy)
{
    env.setVar(UpdateManager::feedURLVariable, QString());
    UpdateManager manager(Defaults::instance(), fetcher);
    // An empty environment variable only removes the first source. An address from a later one,
    // such as the build's own, would still be found, and the checks below would not apply.
    if (manager.hasFeed())
        GTEST_SKIP() << "this build has an update feed";
    // Switched on first, so the unticked box below shows that the view can differ from the stored
    // choice without changing it.
    manager.setAutoCheckEnabled(true);
    UpdateSettingsView view(&manager);
    view.show();
    auto* toggle = view.findChild<QCheckBox*>(QStringLiteral("autoCheckCheckBox"));
    auto* button = view.findChild<QPushButton*>(QStringLiteral("checkNowPushButton"));
    auto* note = view.findChild<QLabel*>(QStringLiteral("noFeedLabel"));
    ASSERT_TRUE(toggle && button && note);
    EXPECT_FALSE(toggle->isEnabled());
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_FALSE(button->isEnabled());
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->text(), QStringLiteral("This build has no update feed, so it cannot check for updates."));
    // The stored choice stays for a build that has a feed.
    EXPECT_TRUE(manager.autoCheckEnabled());
    manager.setAutoCheckEnabled(true);
    EXPECT_FALSE(toggle->isChecked());
}

TEST_F(UpdateSettingsViewTest, WithAFeedNoLineShows)
{
    UpdateManager manager(Defaults::instance(), fetcher);
    ASSERT_TRUE(manager.hasFeed());
    UpdateSettingsView view(&manager);
    // A child of a hidden window is never visible, so without show() the last check would pass
    // whatever the view did.
    view.show();
    EXPECT_TRUE(view.findChild<QCheckBox*>(QStringLiteral("autoCheckCheckBox"))->isEnabled());
    EXPECT_TRUE(view.findChild<QPushButton*>(QStringLiteral("checkNowPushButton"))->isEnabled());
    EXPECT_FALSE(view.findChild<QLabel*>(QStringLiteral("noFeedLabel"))->isVisible());
}

TEST(UpdateSettingsViewFormatTest, LastCheckFollowsTheLocale)
{
    // An afternoon hour tells a 24-hour clock from a 12-hour one, and 59 seconds show that seconds
    // are dropped, not rounded up to 14:06. Local time avoids a zone conversion that could shift
    // the hour.
    const QDateTime date(QDate(2026, 12, 13), QTime(14, 5, 59), Qt::LocalTime);
    const QString english =
        UpdateSettingsView::formatLastCheck(date, QLocale(QLocale::English, QLocale::UnitedStates));
    const QString french =
        UpdateSettingsView::formatLastCheck(date, QLocale(QLocale::French, QLocale::France));
    EXPECT_NE(english, french);
    EXPECT_TRUE(french.contains(QStringLiteral("14:05"))) << french.toStdString();
    EXPECT_FALSE(french.contains(QStringLiteral(":59"))) << french.toStdString();
}

} // namespace
} // namespace marbletray
