/*
 * Checks how CappedFetcher ends a transfer: with a whole body, at the size cap, on a time limit,
 * at a refused address or redirect, or on a failed connection. Most tests register a route on the
 * fixture's local server, start a fetch and turn the Qt event loop until the completion has run,
 * since completions arrive from the loop and not from inside the call. The fixture's helper does
 * this waiting and also checks that the completion came once and that nothing stayed in flight.
 * Time limits come from the shared Timings object, which the fixture sets before each test and
 * restores afterwards, or from a FetchLimits passed with a single fetch.
 */
#include "launch/CappedFetcher.h"
#include "platform/Timings.h"
#include "support/EndlessHttpServer.h"
#include "support/TestHttpServer.h"
#include "support/Waits.h"

#include <QCoreApplication>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include <unistd.h>

namespace marbletray {
namespace {

using test::HttpRoute;
using test::TestHttpServer;

/// Everything the completion of one fetch was called with, and how often.
struct Outcome
{
    int calls = 0;
    // True when the completion ran before the call to `fetch` had returned, which callers must not
    // have to expect.
    bool calledInsideFetch = false;
    std::optional<QByteArray> data;
    std::optional<FetchResponse> response;
};

// Gives each test its own server and fetcher. Members are destroyed in reverse order, so the
// fetcher goes before the server it talks to.
class CappedFetcherTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.isListening());
        // Timings::current() is shared by the whole process, so the values are kept here and put
        // back in TearDown; otherwise a 300 ms limit set by one test would carry over into the
        // next.
        saved = Timings::current();
        // Far beyond what a loaded machine needs for these small answers: only the tests of
        // the time-outs themselves shorten them, with servers that never finish.
        Timings::current().fetchIdleTimeoutMs = 20000;
        Timings::current().fetchTotalTimeoutMs = 30000;
    }
    void TearDown() override { Timings::current() = saved; }

    /// Fetches `url` with `cap` and waits for the completion (and a little longer, so that a
    /// second call would be seen).
    std::shared_ptr<Outcome> fetch(const QUrl& url, qint64 cap, CappedFetcher* with = nullptr)
    {
        auto outcome = std::make_shared<Outcome>();
        bool returned = false;
        // The local name hides the member, so the checks below look at the fetcher that was really
        // used, be it the fixture's or the one passed in.
        CappedFetcher& fetcher = with != nullptr ? *with : this->fetcher;
        fetcher.fetch(
            QNetworkRequest(url), cap,
            [outcome, &returned](std::optional<QByteArray> data, std::optional<FetchResponse> response) {
                ++outcome->calls;
                // `returned` turns true only after the call below has come back, so a completion
                // run synchronously would record true here.
                outcome->calledInsideFetch = !returned;
                outcome->data = std::move(data);
                outcome->response = std::move(response);
            });
        returned = true;
        EXPECT_TRUE(QTest::qWaitFor([&] { return outcome->calls > 0; }, 2 * test::waitMs));
        // Keeps the loop turning for 20 ms after the first call; a repeated completion would then
        // raise the count to 2 and fail the next check.
        QTest::qWait(20);
        EXPECT_EQ(outcome->calls, 1);
        EXPECT_FALSE(outcome->calledInsideFetch);
        EXPECT_EQ(fetcher.inflightCount(), 0);
        return outcome;
    }

    TestHttpServer server;
    CappedFetcher fetcher;
    Timings saved;
};

// One row of the cap table: what the server sends, how it marks the length, and whether the body
// should reach the caller.
struct CapCase
{
    const char* name;
    qint64 bodySize;
    qint64 cap;
    bool chunked;
    bool closeDelimited;
    // A Content-Length to claim in place of the real size; nullopt leaves the server to its usual
    // header.
    std::optional<qint64> announced;
    bool delivered;
};

// Adds the table parameter to the common fixture, so each row runs with a fresh server and
// fetcher.
class CappedFetcherCapTest : public CappedFetcherTest, public ::testing::WithParamInterface<CapCase>
{};

TEST_P(CappedFetcherCapTest, DeliversOnlyBodiesWithinTheCap)
{
    const CapCase& c = GetParam();
    HttpRoute route = HttpRoute::ok(QByteArray(c.bodySize, 'x'));
    route.chunked = c.chunked;
    route.closeDelimited = c.closeDelimited;
    route.announcedLength = c.announced;
    // Small pieces with a short pause make a large body arrive bit by bit: 20000 bytes make twenty
    // pieces, and a cap of 5000 is passed while most are still to come.
    route.pieceSize = 1000;
    route.pieceDelayMs = 1;
    server.route(QStringLiteral("/body"), route);

    const auto outcome = fetch(server.url(QStringLiteral("/body")), c.cap);
    // A body over the cap gives no data at all, not a shortened one.
    EXPECT_EQ(outcome->data.has_value(), c.delivered);
    if (c.delivered) {
        EXPECT_EQ(outcome->data->size(), c.bodySize);
    }
    // The server's answer is reported either way.
    ASSERT_TRUE(outcome->response);
    EXPECT_EQ(outcome->response->statusCode, 200);
}

// The cap is inclusive: 5000 bytes pass a cap of 5000 and 5001 do not. The announced case sends
// only 10 bytes, which would fit, so the claimed 5001 alone must cause the refusal. The chunked
// and close-delimited cases carry no length up front, so there the bytes have to be counted as
// they arrive. The row's name becomes part of the test's name and must be unique.
INSTANTIATE_TEST_SUITE_P(
    Caps, CappedFetcherCapTest,
    ::testing::Values(CapCase{"LengthEqualToCap", 5000, 5000, false, false, std::nullopt, true},
                      CapCase{"LengthOneOverCap", 5001, 5000, false, false, std::nullopt, false},
                      CapCase{"AnnouncedOverCapStopsBeforeBody", 10, 5000, false, false, 5001, false},
                      CapCase{"ChunkedAtCap", 5000, 5000, true, false, std::nullopt, true},
                      CapCase{"ChunkedOverCap", 20000, 5000, true, false, std::nullopt, false},
                      CapCase{"NoLengthOverCap", 5001, 5000, false, true, std::nullopt, false},
                      CapCase{"EmptyBodyIsData", 0, 5000, false, false, std::nullopt, true}),
    [](const ::testing::TestParamInfo<CapCase>& info) { return std::string(info.param.name); });

/// The resident memory of this process, from /proc/self/statm.
qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) {
        return -1;
    }
    const QList<QByteArray> fields = statm.readAll().split(' ');
    // The second field counts resident pages, so it is multiplied by the page size: 2500 pages of
    // 4096 bytes give 10240000. A file that can't be read or has too few fields gives -1, which
    // the caller's check for a positive value catches.
    return fields.size() > 1 ? fields[1].toLongLong() * ::sysconf(_SC_PAGESIZE) : -1;
}

TEST_F(CappedFetcherTest, AFastEndlessBodyIsCutNearTheCapWhileTheMainThreadIsBusy)
{
    constexpr qint64 cap = 512 * 1024;
    // Should the cap fail, the server still gives up here, so that the test ends.
    constexpr qint64 serverLimit = 256 * 1024 * 1024;
    // The cap, the reply's buffer and what the system holds for the connection.
    constexpr qint64 mostRead = cap + 4 * 1024 * 1024;
    // Far below the 256 MiB the server is ready to send, so a body piling up unchecked in memory
    // would show, while ordinary allocations stay within it.
    constexpr qint64 mostGrowth = 16 * 1024 * 1024;
    // Only the cap ends this transfer, not a time-out.
    Timings::current().fetchIdleTimeoutMs = 20000;
    Timings::current().fetchTotalTimeoutMs = 30000;
    test::EndlessHttpServer endless(serverLimit);
    ASSERT_TRUE(endless.isListening());
    // Taken once the server exists but before the fetch starts, so that the growth measured later
    // belongs to the transfer.
    const qint64 before = residentBytes();
    ASSERT_GT(before, 0);

    Outcome outcome;
    fetcher.fetch(QNetworkRequest(endless.url()), cap,
                  [&outcome](std::optional<QByteArray> data, std::optional<FetchResponse> response) {
                      ++outcome.calls;
                      outcome.data = std::move(data);
                      outcome.response = std::move(response);
                  });
    // Turn the loop only until the body flows, then keep the main thread busy elsewhere, as
    // an application's is at times: what the network thread reads meanwhile is not checked.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            QCoreApplication::processEvents();
            return endless.bytesSent() > 0;
        },
        2 * test::waitMs));
    // A plain sleep, not a Qt wait: no main-thread events are handled for 800 ms, so a cap
    // enforced only from the main loop would let the body run on.
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    // Measured before the loop turns again, since memory filled during the sleep might be released
    // once the completion runs.
    const qint64 busy = residentBytes();

    // Waits for the server as well as the completion, so that the sent byte count is read when the
    // server has finished.
    ASSERT_TRUE(QTest::qWaitFor([&] { return outcome.calls > 0 && endless.finished(); }, 2 * test::waitMs));
    QTest::qWait(20);
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_FALSE(outcome.data);
    EXPECT_EQ(fetcher.inflightCount(), 0);
    EXPECT_LE(endless.bytesSent(), mostRead);
    // Takes the higher of the reading after the sleep and the one at the end, so that a passing
    // peak counts too.
    EXPECT_LE(std::max(busy, residentBytes()) - before, mostGrowth);
    std::printf("[          ] endless body: %lld bytes sent for a cap of %lld; memory +%lld KiB\n",
                static_cast<long long>(endless.bytesSent()), static_cast<long long>(cap),
                static_cast<long long>((std::max(busy, residentBytes()) - before) / 1024));
}

// An HTTP error status is still an answer: the 404 page's body, status and type all reach the
// caller, unlike a failed connection, which gives neither data nor response.
TEST_F(CappedFetcherTest, ErrorPagesAreDeliveredWithTheirStatus)
{
    HttpRoute route = HttpRoute::ok("<html>gone</html>", "text/html");
    route.status = 404;
    server.route(QStringLiteral("/missing"), route);
    const auto outcome = fetch(server.url(QStringLiteral("/missing")), 1000);
    ASSERT_TRUE(outcome->data);
    EXPECT_EQ(*outcome->data, "<html>gone</html>");
    ASSERT_TRUE(outcome->response);
    EXPECT_EQ(outcome->response->statusCode, 404);
    EXPECT_EQ(outcome->response->mimeType, "text/html");
}

// An empty body and no body must stay apart: the optional holds a value, and that value is an
// empty array.
TEST_F(CappedFetcherTest, EmptyBodyIsEmptyDataNotNone)
{
    server.route(QStringLiteral("/empty"), HttpRoute::ok({}));
    const auto outcome = fetch(server.url(QStringLiteral("/empty")), 10);
    ASSERT_TRUE(outcome->data);
    EXPECT_TRUE(outcome->data->isEmpty());
}

TEST_F(CappedFetcherTest, FailedConnectionYieldsNothing)
{
    quint16 closedPort = 0;
    {
        // Listening on port 0 lets the system choose a free port. The probe closes at the end of
        // the block, leaving a port number on which nothing listens any more.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    const auto outcome = fetch(QUrl(QStringLiteral("http://127.0.0.1:%1/x").arg(closedPort)), 1000);
    EXPECT_FALSE(outcome->data);
    EXPECT_FALSE(outcome->response);
}

TEST_F(CappedFetcherTest, OtherSchemesAreNeverRequested)
{
    // Qt can serve file and data addresses without any server, so for these the missing data, and
    // not the empty request list, is what shows the refusal.
    for (const char* address : {"file:///etc/hostname", "ftp://127.0.0.1/x", "data:text/plain,hello",
                                "smb://127.0.0.1/share", "javascript:alert(1)"}) {
        SCOPED_TRACE(address);
        const auto outcome = fetch(QUrl(QString::fromLatin1(address)), 1000);
        EXPECT_FALSE(outcome->data);
        EXPECT_FALSE(outcome->response);
    }
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(CappedFetcherTest, IdleTimeOutEndsAStalledBody)
{
    // The body never comes whole: only the idle limit ends the fetch.
    Timings::current().fetchIdleTimeoutMs = 300;
    HttpRoute route = HttpRoute::ok(QByteArray(100, 'x'));
    // Ten of the 100 bytes are let through, so the transfer has begun when it stalls; those ten
    // must not be handed over as data.
    route.stallAfterBodyBytes = 10;
    server.route(QStringLiteral("/stall"), route);
    const auto outcome = fetch(server.url(QStringLiteral("/stall")), 1000);
    EXPECT_FALSE(outcome->data);
}

TEST_F(CappedFetcherTest, IdleTimeOutEndsASilentServer)
{
    Timings::current().fetchIdleTimeoutMs = 300;
    HttpRoute route;
    // Not even the headers come, so unlike the stalled body there is no response to report either.
    route.stall = true;
    server.route(QStringLiteral("/silent"), route);
    const auto outcome = fetch(server.url(QStringLiteral("/silent")), 1000);
    EXPECT_FALSE(outcome->data);
    EXPECT_FALSE(outcome->response);
}

TEST_F(CappedFetcherTest, TotalTimeOutEndsATrickle)
{
    // Each piece comes well within the idle limit; the whole takes over a minute, so that
    // however late a busy machine lets the total limit fire, it fires first. The body fits
    // the cap: only the total limit can end it.
    Timings::current().fetchIdleTimeoutMs = 20000;
    Timings::current().fetchTotalTimeoutMs = 300;
    HttpRoute route = HttpRoute::ok(QByteArray(4000, 'x'));
    // One byte every 20 ms makes 4000 pieces last at least 80 seconds, against a total limit of
    // 300 ms.
    route.pieceSize = 1;
    route.pieceDelayMs = 20;
    server.route(QStringLiteral("/trickle"), route);
    const auto outcome = fetch(server.url(QStringLiteral("/trickle")), 4000);
    EXPECT_FALSE(outcome->data);
}

// A timer made per transfer and started again at each sign of life kept the main thread
// busy sorting its timer list through thousands of favicon searches: one timer serves every
// transfer, and each still ends on its own time (a later one with a sooner deadline first).
TEST_F(CappedFetcherTest, TransfersShareOneTimerAndEachEndsOnItsOwnTime)
{
    HttpRoute silent;
    silent.stall = true;
    server.route(QStringLiteral("/silent"), silent);
    // Qt makes a timer of its own per reply, which stays off unless a transfer time-out of
    // Qt's is asked for: only running timers cost the main thread.
    const auto runningTimers = [this] {
        // The search goes through all descendants, so it also finds timers owned by child objects;
        // the count then keeps only the active ones.
        const QList<QTimer*> timers = fetcher.findChildren<QTimer*>();
        return std::count_if(timers.cbegin(), timers.cend(),
                             [](const QTimer* timer) { return timer->isActive(); });
    };
    // As many as Qt sends to one host at once.
    constexpr int count = 6;
    int ended = 0;
    for (int i = 0; i < count; ++i) {
        FetchLimits limits;
        limits.maxBytes = 1000;
        // Transfers 1, 3 and 5 get 300 ms, and 0, 2 and 4 get ten minutes. The first one started
        // has the late deadline, so the shared timer must be brought forward when the second one
        // joins.
        limits.idleTimeoutMs = i % 2 == 1 ? 300 : 600000;
        limits.totalTimeoutMs = 600000;
        fetcher.fetch(
            QNetworkRequest(server.url(QStringLiteral("/silent?n=%1").arg(i))), limits,
            [&ended](std::optional<QByteArray> data, std::optional<FetchResponse>, const QString& error) {
                ++ended;
                EXPECT_FALSE(data);
                EXPECT_EQ(error, QStringLiteral("timed out"));
            });
    }
    // The timers are counted only once all six requests have reached the server, so that a single
    // timer is seen to serve several transfers.
    ASSERT_TRUE(test::waitFor([&] { return server.requests().size() == count; }));
    EXPECT_EQ(runningTimers(), 1);

    ASSERT_TRUE(test::waitFor([&] { return ended == count / 2; }));
    // Three have timed out and the three with ten minutes must still be running: one transfer's
    // deadline does not end the others.
    EXPECT_EQ(fetcher.inflightCount(), count / 2);
}

TEST_F(CappedFetcherTest, TheCallersEndCutsATransferShort)
{
    HttpRoute silent;
    silent.stall = true;
    server.route(QStringLiteral("/silent"), silent);
    FetchLimits limits;
    limits.maxBytes = 1000;
    limits.idleTimeoutMs = 600000;
    limits.totalTimeoutMs = 600000;
    // The deadline counts from this line, not from the start of the transfer. Both other limits
    // are ten minutes, so only this one can end the fetch in time.
    limits.endBy = QDeadlineTimer(300);
    // Serves as the done flag as well: it holds a value only once the completion has run.
    std::optional<QString> error;
    fetcher.fetch(QNetworkRequest(server.url(QStringLiteral("/silent"))), limits,
                  [&error](std::optional<QByteArray> data, std::optional<FetchResponse>, const QString& why) {
                      EXPECT_FALSE(data);
                      error = why;
                  });
    ASSERT_TRUE(test::waitFor([&] { return error.has_value(); }));
    EXPECT_EQ(*error, QStringLiteral("timed out"));
    // Shows that the transfer was not cut before its deadline.
    EXPECT_TRUE(limits.endBy.hasExpired());
    EXPECT_EQ(fetcher.inflightCount(), 0);
}

TEST_F(CappedFetcherTest, FollowsRedirectsWithinHttp)
{
    // The first hop uses a relative target and the second an absolute one, so both forms have to
    // be resolved.
    server.route(QStringLiteral("/old"), HttpRoute::redirect("/middle", 301));
    server.route(QStringLiteral("/middle"),
                 HttpRoute::redirect(server.url(QStringLiteral("/new")).toEncoded(), 307));
    server.route(QStringLiteral("/new"), HttpRoute::ok("moved here"));
    const auto outcome = fetch(server.url(QStringLiteral("/old")), 1000);
    ASSERT_TRUE(outcome->data);
    EXPECT_EQ(*outcome->data, "moved here");
    ASSERT_TRUE(outcome->response);
    // The response names the address that finally answered, not the one asked for.
    EXPECT_EQ(outcome->response->url, server.url(QStringLiteral("/new")));
    EXPECT_EQ(server.requestedTargets(), (QStringList{"/old", "/middle", "/new"}));
}

TEST_F(CappedFetcherTest, RefusesRedirectsOutOfHttp)
{
    for (const char* location :
         {"file:///etc/hostname", "ftp://127.0.0.1/icon.png", "data:image/png;base64,AA=="}) {
        SCOPED_TRACE(location);
        server.route(QStringLiteral("/away"), HttpRoute::redirect(location));
        const auto outcome = fetch(server.url(QStringLiteral("/away")), 1000);
        EXPECT_FALSE(outcome->data);
    }
}

TEST_F(CappedFetcherTest, StopsEndlessRedirects)
{
    server.route(QStringLiteral("/loop"), HttpRoute::redirect("/loop"));
    const auto outcome = fetch(server.url(QStringLiteral("/loop")), 1000);
    EXPECT_FALSE(outcome->data);
    // The first request plus one for each redirect followed: a limit of 5, say, would allow at
    // most 6 requests.
    EXPECT_LE(server.count(QStringLiteral("/loop")), CappedFetcher::maxRedirects + 1);
}

// Asks the redirect rule directly, without a server. Moving from http to https is allowed but
// never back, other schemes are refused, and so is a target without a host. The upper-case row
// shows that the spelling of the scheme makes no difference.
TEST(CappedFetcherPolicyTest, RedirectDecisions)
{
    struct Case
    {
        const char* from;
        const char* to;
        bool allowed;
    };
    const Case cases[] = {
        {"http://a.example/x", "http://b.example/y", true},
        {"http://a.example/x", "https://a.example/x", true},
        {"https://a.example/x", "https://b.example/y", true},
        {"https://a.example/x", "http://a.example/x", false},
        {"HTTPS://a.example/x", "HTTP://a.example/x", false},
        {"http://a.example/x", "file:///etc/passwd", false},
        {"https://a.example/x", "ftp://a.example/x", false},
        {"http://a.example/x", "smb://a.example/share", false},
        {"http://a.example/x", "http:///nohost", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
        EXPECT_EQ(CappedFetcher::redirectAllowed(QUrl(QString::fromLatin1(c.from)),
                                                 QUrl(QString::fromLatin1(c.to))),
                  c.allowed);
    }
}

// Two fetches of one address are not merged: each gets its own request and its own completion,
// even when both are asked for before the loop turns.
TEST_F(CappedFetcherTest, SameAddressTwiceMakesTwoRequests)
{
    server.route(QStringLiteral("/same"), HttpRoute::ok("one"));
    int calls = 0;
    for (int i = 0; i < 2; ++i) {
        fetcher.fetch(QNetworkRequest(server.url(QStringLiteral("/same"))), 100,
                      [&calls](std::optional<QByteArray> data, std::optional<FetchResponse>) {
                          EXPECT_EQ(data, QByteArray("one"));
                          ++calls;
                      });
    }
    EXPECT_EQ(fetcher.inflightCount(), 0); // nothing starts inside `fetch`
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls == 2; }, 2 * test::waitMs));
    EXPECT_EQ(server.count(QStringLiteral("/same")), 2);
}

TEST_F(CappedFetcherTest, CachedAnswersAreRevalidated)
{
    // Declared before the fetcher that uses it, so the directory is removed only after that
    // fetcher is gone.
    QTemporaryDir cacheDir;
    CappedFetcher cached(cacheDir.path());
    HttpRoute route;
    // Plays a server with one version of the icon: a request carrying the matching tag gets a 304
    // without a body, and any other gets the full bytes along with the tag.
    route.handler = [](const test::HttpRequestRecord& request) {
        if (request.headers.value("if-none-match") == "\"v1\"") {
            HttpRoute notModified;
            notModified.status = 304;
            notModified.withHeader("ETag", "\"v1\"");
            return notModified;
        }
        HttpRoute fresh = HttpRoute::ok("icon bytes", "image/png");
        fresh.withHeader("ETag", "\"v1\"");
        // no-cache still allows the answer to be stored, but it must be checked with the server
        // before each reuse.
        fresh.withHeader("Cache-Control", "no-cache");
        return fresh;
    };
    server.route(QStringLiteral("/cached"), route);

    const auto first = fetch(server.url(QStringLiteral("/cached")), 1000, &cached);
    ASSERT_TRUE(first->data);
    const auto second = fetch(server.url(QStringLiteral("/cached")), 1000, &cached);
    ASSERT_TRUE(second->data);
    EXPECT_EQ(*second->data, "icon bytes");
    ASSERT_TRUE(second->response);
    // The server answered 304 the second time, yet the caller sees 200 with the stored bytes, so
    // revalidation stays hidden from it.
    EXPECT_EQ(second->response->statusCode, 200);
    // The second answer was asked of the server, not served stale from the cache.
    ASSERT_EQ(server.requests().size(), 2);
    // The tag from the first answer must come back in the second request; without it the server
    // would have sent the full body again and the checks above would still pass.
    EXPECT_EQ(server.requests()[1].headers.value("if-none-match"), "\"v1\"");
}

} // namespace
} // namespace marbletray
