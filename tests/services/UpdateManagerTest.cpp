/*
 * Drives an update checker end to end against a local HTTP server, while a fake presenter and
 * workspace record what the user would see and open. A typical test routes an answer at the feed
 * path, starts a manual or automatic check, waits on the event loop, then reads the recorded
 * offers and alerts, the stored settings, the log or the request count. Timings and the loopback
 * switch are process-wide, so they are restored after each fixture test. Manual checks report
 * failures and up-to-date results; automatic ones stay quiet about both.
 */
#include "services/UpdateManager.h"

#include "FakeUpdatePresenter.h"
#include "launch/CappedFetcher.h"
#include "platform/Strings.h"
#include "platform/Timings.h"
#include "platform/look/Sentence.h"
#include "platform/settings/Defaults.h"
#include "support/FakeWorkspace.h"
#include "support/LogCapture.h"
#include "support/TempEnvironment.h"
#include "support/TestHttpServer.h"
#include "support/Waits.h"

#include <QTest>

#include <gtest/gtest.h>

#include <ostream>

#include <memory>

namespace marbletray {
namespace {

using test::FakeUpdatePresenter;
using test::HttpRoute;

const QString feedPath = QStringLiteral("/marbletray/app/version.json");

// Fills the three placeholders in one pass, so a value containing a percent sign and a digit is
// not expanded again. Nothing is escaped: a quote or backslash in an argument would break the
// JSON.
QByteArray feed(const char* version, const char* build = "1", const char* url = "https://example.org/release")
{
    return QStringLiteral(R"({"version":"%1","build":"%2","url":"%3"})")
        .arg(QLatin1String(version), QLatin1String(build), QLatin1String(url))
        .toUtf8();
}

// The manager is handed the fetcher, presenter and workspace by reference or address, so it is
// declared after them and destroyed before them.
class UpdateManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.isListening());
        Strings::install(*QCoreApplication::instance(), QLocale(QLocale::English));
        CappedFetcher::setLoopbackOnlyForTesting(true);
        saved = Timings::current();
        // Ends a request to a silent server after about half a second, which the stalled routes
        // below rely on. The copy above must be taken first, or TearDown would restore the changed
        // value.
        Timings::current().updateFeedTimeoutMs = 500;
        env.setVar(UpdateManager::feedURLVariable, server.url(feedPath).toString());
        manager = makeManager();
    }
    void TearDown() override
    {
        // The manager goes first, while the short time-out and the loopback rule it worked under
        // still hold.
        manager.reset();
        Timings::current() = saved;
        CappedFetcher::setLoopbackOnlyForTesting(false);
    }

    // Fixes the current version at 1.4 (20), whatever the project's own number, so feeds can be
    // chosen as older, equal or newer.
    std::unique_ptr<UpdateManager> makeManager()
    {
        auto made = std::make_unique<UpdateManager>(Defaults::instance(), fetcher);
        made->setPresenter(&presenter);
        made->setWorkspace(&workspace);
        made->setCurrentVersionForTesting(QStringLiteral("1.4"), QStringLiteral("20"));
        return made;
    }

    /// Runs one check and waits until it has fetched and acted (an open alert keeps it running).
    void check(bool manually)
    {
        // Earlier checks in the same test may have left offers and alerts, so the wait looks for
        // more than there were before. A time-out fails the test but returns only from this
        // helper, not from the test that called it.
        const qsizetype before = presenter.offers.size() + presenter.alerts.size();
        manager->checkForUpdates(manually);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return !manager->isChecking() ||
                       presenter.offers.size() + presenter.alerts.size() > size_t(before);
            },
            marbletray::test::waitMs));
    }

    test::TempEnvironment env;
    test::TestHttpServer server;
    CappedFetcher fetcher;
    FakeUpdatePresenter presenter;
    test::FakeWorkspace workspace;
    Timings saved;
    std::unique_ptr<UpdateManager> manager;
};

// A manual offer has no skip choice, and its check is over while the panel is still open, unlike a
// check that ends in an alert. The date must match in memory and in storage.
TEST_F(UpdateManagerTest, ManualCheckOffersANewerReleaseWithoutSkip)
{
    server.route(feedPath, HttpRoute::ok(feed("1.5", "30")));
    check(true);
    ASSERT_EQ(presenter.offers.size(), 1u);
    EXPECT_FALSE(presenter.offers[0].showSkip);
    EXPECT_EQ(presenter.offers[0].remoteVersion, QStringLiteral("1.5 (30)"));
    EXPECT_EQ(presenter.offers[0].currentVersion, QStringLiteral("1.4 (20)"));
    EXPECT_FALSE(manager->isChecking());
    ASSERT_TRUE(manager->availableUpdate());
    EXPECT_EQ(manager->availableUpdate()->version, QStringLiteral("1.5"));
    EXPECT_TRUE(manager->lastCheckDate().isValid());
    EXPECT_EQ(Defaults::instance().dateValue(QLatin1String(UpdateManager::lastCheckKey)),
              manager->lastCheckDate());
    // Nothing is cached: a second check asks the server again.
    presenter.openPanel().onLater();
    check(true);
    EXPECT_EQ(server.count(feedPath), 2);
}

TEST_F(UpdateManagerTest, ManualCheckWithNothingNewerShowsUpToDateUntilDismissed)
{
    server.route(feedPath, HttpRoute::ok(feed("1.4", "20")));
    check(true);
    ASSERT_EQ(presenter.alerts.size(), 1u);
    EXPECT_EQ(presenter.alerts[0].style, UpdatePresenter::AlertStyle::Informational);
    EXPECT_EQ(presenter.alerts[0].message,
              Strings::text(QStringLiteral("update.upToDate.message %@")).arg(QStringLiteral("1.4 (20)")));
    // The open alert holds the check. Dismissing it ends the check directly, with no turn of the
    // event loop in between.
    EXPECT_TRUE(manager->isChecking());
    presenter.dismissLastAlert();
    EXPECT_FALSE(manager->isChecking());
    EXPECT_FALSE(manager->availableUpdate());
}

// The first answer, 1.5, sets an available update; the second, 1.3, is below the current 1.4 and
// must take it away again.
TEST_F(UpdateManagerTest, AutomaticCheckWithNothingNewerStaysSilentAndClearsTheOffer)
{
    server.route(feedPath, HttpRoute::ok(feed("1.5")));
    check(false);
    ASSERT_TRUE(manager->availableUpdate());
    server.route(feedPath, HttpRoute::ok(feed("1.3")));
    check(false);
    EXPECT_FALSE(manager->availableUpdate());
    EXPECT_TRUE(presenter.alerts.empty());
}

struct SkipCase
{
    const char* name;
    bool manually;
    const char* feedVersion;
    bool panel;
    bool showSkip;

    friend void PrintTo(const SkipCase& c, std::ostream* os) { *os << c.name; }
};

class UpdateSkipTest : public UpdateManagerTest, public ::testing::WithParamInterface<SkipCase>
{};

// A skipped version is still recorded as available in each row; the skip only keeps the panel
// away.
TEST_P(UpdateSkipTest, OnlyAutomaticChecksHonourTheSkippedVersionExactly)
{
    const SkipCase& c = GetParam();
    // Written after SetUp has made the manager, so the skip must be read at check time to have an
    // effect.
    Defaults::instance().setValue(QLatin1String(UpdateManager::skippedVersionKey), QStringLiteral("1.5"));
    server.route(feedPath, HttpRoute::ok(feed(c.feedVersion)));
    check(c.manually);
    // check() may return as soon as the offer is recorded, so this waits until the check has fully
    // ended.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !manager->isChecking(); }, marbletray::test::waitMs));
    ASSERT_TRUE(manager->availableUpdate()) << c.name;
    ASSERT_EQ(presenter.offers.size(), c.panel ? 1u : 0u) << c.name;
    if (c.panel) {
        EXPECT_EQ(presenter.offers[0].showSkip, c.showSkip) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, UpdateSkipTest,
                         ::testing::Values(SkipCase{"auto 1.5 silent", false, "1.5", false, false},
                                           SkipCase{"auto 1.5.1 offered", false, "1.5.1", true, true},
                                           SkipCase{"manual 1.5 offered", true, "1.5", true, false},
                                           SkipCase{"auto 1.5.0 is not 1.5", false, "1.5.0", true, true}));

// Download closes the panel but keeps the update available, while skip stores the version and
// clears the update. The second check is needed because the first action closed the panel.
TEST_F(UpdateManagerTest, PanelActions)
{
    server.route(feedPath, HttpRoute::ok(feed("2.0", "1", "https://example.org/r?x=1")));
    check(false);
    ASSERT_TRUE(presenter.isUpdatePanelOpen());
    presenter.openPanel().onDownload();
    ASSERT_EQ(workspace.opened.size(), 1u);
    EXPECT_EQ(workspace.opened[0], QUrl(QStringLiteral("https://example.org/r?x=1")));
    EXPECT_FALSE(presenter.isUpdatePanelOpen());
    EXPECT_TRUE(manager->availableUpdate());

    check(false);
    ASSERT_TRUE(presenter.isUpdatePanelOpen());
    presenter.openPanel().onSkip();
    EXPECT_EQ(Defaults::instance().stringValue(QLatin1String(UpdateManager::skippedVersionKey)),
              QStringLiteral("2.0"));
    EXPECT_FALSE(manager->availableUpdate());
    EXPECT_FALSE(presenter.isUpdatePanelOpen());
}

TEST_F(UpdateManagerTest, ANewOfferClosesTheOpenPanel)
{
    server.route(feedPath, HttpRoute::ok(feed("2.0")));
    check(true);
    check(true);
    EXPECT_EQ(presenter.offers.size(), 2u);
    EXPECT_EQ(presenter.closes, 1);
    EXPECT_TRUE(presenter.isUpdatePanelOpen());
}

struct FailureCase
{
    const char* name;
    std::function<void(test::TestHttpServer&)> setUp;

    friend void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }
};

class UpdateFailureTest : public UpdateManagerTest, public ::testing::WithParamInterface<FailureCase>
{};

// Apart from the alert and one log line a failed check leaves no trace: date, offers and available
// update stay as they were.
TEST_P(UpdateFailureTest, ManualFailureAlertsAndKeepsTheDate)
{
    GetParam().setUp(server);
    const QDateTime before = manager->lastCheckDate();
    test::LogCapture logs;
    check(true);
    ASSERT_EQ(presenter.alerts.size(), 1u) << GetParam().name;
    EXPECT_EQ(presenter.alerts[0].style, UpdatePresenter::AlertStyle::Warning);
    EXPECT_EQ(presenter.alerts[0].title, Strings::text(QStringLiteral("update.error.title")));
    EXPECT_FALSE(presenter.alerts[0].message.isEmpty());
    EXPECT_TRUE(presenter.offers.empty()) << GetParam().name;
    EXPECT_EQ(manager->lastCheckDate(), before);
    EXPECT_FALSE(manager->availableUpdate());
    EXPECT_EQ(logs.count(QStringLiteral("Update check failed: ")), 1);
    presenter.dismissLastAlert();
    EXPECT_FALSE(manager->isChecking());
}

TEST_P(UpdateFailureTest, AutomaticFailureOnlyLogs)
{
    GetParam().setUp(server);
    test::LogCapture logs;
    check(false);
    EXPECT_FALSE(manager->isChecking());
    EXPECT_TRUE(presenter.alerts.empty());
    EXPECT_TRUE(presenter.offers.empty());
    EXPECT_FALSE(manager->lastCheckDate().isValid());
    EXPECT_EQ(logs.count(QStringLiteral("Update check failed: ")), 1);
}

// The rows that carry a feed use 9.0, far above 1.4, so a failure taken for success would show up
// as an offer.
INSTANTIATE_TEST_SUITE_P(
    Table, UpdateFailureTest,
    ::testing::Values(
        FailureCase{"500",
                    [](test::TestHttpServer& s) {
                        HttpRoute failing = HttpRoute::ok(feed("9.0"));
                        failing.status = 500;
                        s.route(feedPath, failing);
                    }},
        FailureCase{"404 after a redirect",
                    [](test::TestHttpServer& s) { s.route(feedPath, HttpRoute::redirect("/moved.json")); }},
        FailureCase{"redirect to http elsewhere",
                    [](test::TestHttpServer& s) {
                        s.route(feedPath, HttpRoute::redirect("http://192.0.2.1/version.json"));
                    }},
        FailureCase{"numeric build",
                    [](test::TestHttpServer& s) {
                        // Written out by hand because feed() puts quotes round the build, and a
                        // build without quotes is the point here.
                        s.route(feedPath,
                                HttpRoute::ok(R"({"version":"9.0","build":57,"url":"https://e.org/"})"));
                    }},
        FailureCase{"1 MiB body",
                    [](test::TestHttpServer& s) {
                        // JSON allows leading spaces, so 1,048,576 of them leave the document
                        // valid and only its size can be refused.
                        s.route(feedPath, HttpRoute::ok(QByteArray(1024 * 1024, ' ') + feed("9.0")));
                    }},
        FailureCase{"silent server",
                    [](test::TestHttpServer& s) {
                        HttpRoute silent;
                        silent.stall = true;
                        s.route(feedPath, silent);
                    }},
        FailureCase{"url not https",
                    [](test::TestHttpServer& s) {
                        s.route(feedPath, HttpRoute::ok(feed("9.0", "1", "http://example.org/setup.sh")));
                    }},
        FailureCase{"empty body", [](test::TestHttpServer& s) { s.route(feedPath, HttpRoute::ok("")); }}));

// The transport's own words (a time-out, a refused redirect, a server's reason phrase) are
// set apart inside a sentence of ours, never shown as the whole alert.
TEST_F(UpdateManagerTest, ATransportFailureIsSaidInASentenceOfOurs)
{
    HttpRoute silent;
    silent.stall = true;
    server.route(feedPath, silent);
    check(true);
    ASSERT_EQ(presenter.alerts.size(), 1u);
    EXPECT_EQ(presenter.alerts[0].message,
              Sentence::text("update.error.fetchFailed %@", QStringLiteral("timed out")));
    presenter.dismissLastAlert();
}

TEST_F(UpdateManagerTest, WithoutAFeedNoRequestIsMade)
{
    // The manager already exists, so this takes effect only because the address is looked up when
    // a check starts, not once at construction.
    env.setVar(UpdateManager::feedURLVariable, QString());
    test::LogCapture logs;
    manager->checkForUpdatesIfNeeded();
    manager->checkForUpdates(false);
    EXPECT_FALSE(manager->isChecking());
    EXPECT_EQ(logs.count(QStringLiteral("No update feed address configured")), 1);
    EXPECT_TRUE(presenter.alerts.empty());

    manager->checkForUpdates(true);
    ASSERT_EQ(presenter.alerts.size(), 1u);
    EXPECT_EQ(presenter.alerts[0].message, Strings::text(QStringLiteral("update.error.noFeed")));
    presenter.dismissLastAlert();
    // An absent request cannot be waited for, so the event loop gets 50 ms in which a stray one
    // could arrive.
    QTest::qWait(50);
    EXPECT_TRUE(server.requests().isEmpty());
}

// The host is loopback, so the ftp scheme alone causes the refusal. It is reported before
// checkForUpdates() returns.
TEST_F(UpdateManagerTest, ARefusedFeedAddressIsNeverRequested)
{
    env.setVar(UpdateManager::feedURLVariable, QStringLiteral("ftp://127.0.0.1/version.json"));
    test::LogCapture logs;
    manager->checkForUpdates(true);
    ASSERT_EQ(presenter.alerts.size(), 1u);
    EXPECT_EQ(presenter.alerts[0].message, Strings::text(QStringLiteral("update.error.feedRefused")));
    EXPECT_EQ(logs.count(QStringLiteral("Update feed address refused")), 1);
    presenter.dismissLastAlert();
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(UpdateManagerTest, ACheckWhileOneRunsDoesNothing)
{
    HttpRoute slow = HttpRoute::ok(feed("1.5"));
    slow.delayMs = 100;
    server.route(feedPath, slow);
    manager->checkForUpdates(true);
    manager->checkForUpdates(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !manager->isChecking(); }, marbletray::test::waitMs));
    // 150 ms is longer than the route's 100 ms delay, so a second request and its offer would have
    // shown by now.
    QTest::qWait(150);
    EXPECT_EQ(server.count(feedPath), 1);
    EXPECT_EQ(presenter.offers.size(), 1u);
}

// isChecking() turns true inside the call, before the reply arrives, so its value right after the
// call tells whether a check began.
TEST_F(UpdateManagerTest, LaunchCheckRunsOnlyWhenDue)
{
    server.route(feedPath, HttpRoute::ok(feed("1.4", "20")));
    manager->setAutoCheckEnabled(false);
    manager->checkForUpdatesIfNeeded();
    EXPECT_FALSE(manager->isChecking());

    manager->setAutoCheckEnabled(true);
    manager->checkForUpdatesIfNeeded();
    EXPECT_TRUE(manager->isChecking());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !manager->isChecking(); }, marbletray::test::waitMs));
    EXPECT_EQ(server.count(feedPath), 1);

    // Checked just now: not due again.
    manager->checkForUpdatesIfNeeded();
    EXPECT_FALSE(manager->isChecking());
}

TEST_F(UpdateManagerTest, SettingsAreReadAndTheSwitchIsAlwaysStored)
{
    Defaults& defaults = Defaults::instance();
    const QDateTime last(QDate(2026, 12, 1), QTime(8, 0), Qt::UTC);
    defaults.setValue(QLatin1String(UpdateManager::lastCheckKey), last);
    defaults.setValue(QLatin1String(UpdateManager::autoCheckKey), QStringLiteral("no"));
    manager = makeManager();
    EXPECT_EQ(manager->lastCheckDate(), last);
    // A value of another type reads as absent: automatic checking on.
    EXPECT_TRUE(manager->autoCheckEnabled());
    // Falling back to on must not write: the text stays until the switch is set.
    EXPECT_EQ(defaults.stringValue(QLatin1String(UpdateManager::autoCheckKey)), QStringLiteral("no"));

    QSignalSpy changed(manager.get(), &UpdateManager::autoCheckEnabledChanged);
    // The switch already reads as on, so no signal is sent, but the call still replaces the stored
    // text with a real boolean.
    manager->setAutoCheckEnabled(true);
    EXPECT_EQ(defaults.boolValue(QLatin1String(UpdateManager::autoCheckKey)), true);
    EXPECT_EQ(changed.count(), 0);
    manager->setAutoCheckEnabled(false);
    EXPECT_EQ(defaults.boolValue(QLatin1String(UpdateManager::autoCheckKey)), false);
    EXPECT_EQ(changed.count(), 1);
}

TEST(UpdateManagerVersionTest, CurrentVersionIsTheProjectVersion)
{
    test::TempEnvironment env;
    CappedFetcher fetcher;
    UpdateManager manager(Defaults::instance(), fetcher);
    EXPECT_EQ(manager.currentVersion(), QStringLiteral(MARBLETRAY_VERSION));
    EXPECT_FALSE(manager.currentBuild().isEmpty());
}

} // namespace
} // namespace marbletray
