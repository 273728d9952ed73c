/*
 * Starts the application services with a real update manager and tip manager in a temporary
 * environment, then follows them through the log and the usage-day count. The day is counted
 * during the call, while the launch check needs the event loop, so its message is absent at first
 * and awaited afterwards.
 */
#include "app/AppDelegate.h"

#include "launch/CappedFetcher.h"
#include "platform/settings/Defaults.h"
#include "services/TipManager.h"
#include "services/UpdateManager.h"
#include "support/LogCapture.h"
#include "support/TempEnvironment.h"
#include "support/Waits.h"

#include <QTest>

#include <gtest/gtest.h>

namespace marbletray {
namespace {

TEST(ApplicationServicesStartTest, CountsTheDayAtOnceAndRunsTheLaunchCheckWithoutAFeed)
{
    test::TempEnvironment env;
    env.setVar(UpdateManager::feedURLVariable, QString());
    CappedFetcher fetcher;
    UpdateManager updates(Defaults::instance(), fetcher);
    TipManager tips(Defaults::instance());
    QObject context;
    test::LogCapture logs;

    AppDelegate::startApplicationServices(&context, updates, tips, 20, 40);
    EXPECT_EQ(tips.distinctUsageDays(), 1);
    EXPECT_EQ(logs.count(QStringLiteral("No update feed address configured")), 0);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return logs.count(QStringLiteral("No update feed address configured")) == 1; },
                        marbletray::test::waitMs));
    // Without a feed address the check ends at its log message and leaves no request running.
    EXPECT_EQ(fetcher.inflightCount(), 0);
    // Keeps the event loop running a little longer, so that later timers would show up in the
    // checks below.
    QTest::qWait(60);
    // The prompt needs 30 days: nothing asked, nothing changed.
    EXPECT_EQ(tips.distinctUsageDays(), 1);
    EXPECT_FALSE(tips.permanentlyDeclined());
}

} // namespace
} // namespace marbletray
