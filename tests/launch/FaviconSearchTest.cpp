/*
 * Exercises the favicon search of LinkStore at two depths. The first tests call single steps
 * through LinkStoreTestAccess without a network: the addresses to visit, the icon links of a page,
 * the checks on image bytes and the address of the fallback service. The later ones run whole
 * searches through LinkStore::fetchBestIcon against a local TestHttpServer that plays both the
 * site and the service, and compare its log of requested targets with the expected order. Those
 * searches depend on Timings and on an environment variable, both shared by the process, so the
 * fixture sets them before a test and undoes that afterwards.
 */
#include "launch/CappedFetcher.h"
#include "launch/LaunchTestAccess.h"
#include "model/LinkStore.h"
#include "platform/Timings.h"
#include "support/Images.h"
#include "support/TempEnvironment.h"
#include "support/TestHttpServer.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

namespace marbletray {

namespace {

using Access = LinkStoreTestAccess;
using test::HttpRoute;
using test::TestHttpServer;

using test::pngBytes;

const QByteArray svgBytes = R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16">)"
                            R"(<rect width="16" height="16" fill="blue"/></svg>)";

// ---- Pure steps ---------------------------------------------------------------------------

TEST(FaviconSearchLevelsTest, WalksFromThePageUpToTheRoot)
{
    // The levels are listed in the order the search visits them, as fully encoded strings, so a
    // lost percent-encoding would show.
    struct Case
    {
        const char* page;
        QStringList levels;
    };
    // The page comes first, unchanged, with its query, fragment and user info; the folders above
    // it drop these but keep the port. A page that is already a bare folder is not repeated,
    // whereas "/a/b/?x=1" is followed by "/a/b/", because the query makes them two addresses.
    // Without a host there is nothing to climb, so "nohost" yields itself alone.
    const Case cases[] = {
        {"http://h.example/a/b/c.html?q=1#f",
         {"http://h.example/a/b/c.html?q=1#f", "http://h.example/a/b/", "http://h.example/a/",
          "http://h.example/"}},
        {"http://h.example/", {"http://h.example/"}},
        {"http://h.example", {"http://h.example", "http://h.example/"}},
        {"http://h.example/a/b/", {"http://h.example/a/b/", "http://h.example/a/", "http://h.example/"}},
        {"http://h.example/a/b/?x=1",
         {"http://h.example/a/b/?x=1", "http://h.example/a/b/", "http://h.example/a/", "http://h.example/"}},
        {"https://user:pw@h.example:8443/a/p",
         {"https://user:pw@h.example:8443/a/p", "https://h.example:8443/a/", "https://h.example:8443/"}},
        {"http://h.example/a%20b/c",
         {"http://h.example/a%20b/c", "http://h.example/a%20b/", "http://h.example/"}},
        {"nohost", {"nohost"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        EXPECT_EQ(Access::levels(QString::fromLatin1(c.page)), c.levels);
    }
}

TEST(FaviconSearchLinksTest, RanksAppleTouchThenSizeThenPlainThenSvg)
{
    // The links stand in an order that differs from their rank, so a result in document order
    // would fail. The mask icon, the stylesheet and the link with unquoted attributes must drop
    // out, while the link in the body still counts.
    const QString html = QStringLiteral(R"(<html><head>
        <link rel="icon" href="/vector.svg">
        <LINK REL="apple-touch-icon" href="/touch-noSize.png">
        <link rel="icon" href="/plain.ico">
        <link rel="apple-touch-icon" sizes="120x120" href="/touch-120.png">
        <link rel="icon" sizes="32x32" href="/plain-32.png">
        <link rel="mask-icon" href="/mask.svg" color="#000">
        <link rel="stylesheet" href="/style.css">
        <link rel=icon href=/unquoted.png>
        <link rel="apple-touch-icon" sizes="180x180" href="/touch-180.png">
        <link rel="shortcut icon" href="relative/short.ico">
        <link rel="fluid-icon" href="/fluid.png">
        <link rel="apple-touch-icon-precomposed" href="/precomposed.png">
        <link rel="icon" type="image/svg+xml" href="/typed">
        <link rel="icon" href="  /spaced.png  ">
        </head><body><link rel="icon" href="/in-body.png"></body></html>)");
    // Touch icons lead, by falling size: 180, 120, then the two without a size in document order.
    // Plain icons follow by the same rule, 32 before the unsized ones, and "fluid-icon" ranks
    // among them. SVG comes last, whether its suffix or its type attribute gives it away.
    // "relative/short.ico" resolves against /dir/, the folder of the base page.
    EXPECT_EQ(Access::iconLinks(html, QStringLiteral("http://h.example/dir/page.html")),
              (QStringList{"http://h.example/touch-180.png", "http://h.example/touch-120.png",
                           "http://h.example/touch-noSize.png", "http://h.example/precomposed.png",
                           "http://h.example/plain-32.png", "http://h.example/plain.ico",
                           "http://h.example/dir/relative/short.ico", "http://h.example/fluid.png",
                           "http://h.example/spaced.png", "http://h.example/in-body.png",
                           "http://h.example/vector.svg", "http://h.example/typed"}));
}

TEST(FaviconSearchLinksTest, AttributesAndSizes)
{
    // The attribute name matches in either case, with spaces around the equals sign and with
    // single or double quotes. An unquoted value and an empty one both count as no attribute.
    EXPECT_EQ(Access::attribute(QStringLiteral("rel"), QStringLiteral(R"(<link REL = 'icon' href="x">)")),
              QStringLiteral("icon"));
    EXPECT_EQ(Access::attribute(QStringLiteral("rel"), QStringLiteral("<link rel=icon>")), std::nullopt);
    EXPECT_EQ(Access::attribute(QStringLiteral("href"), QStringLiteral(R"(<link href="">)")), std::nullopt);
    // Character references are not decoded.
    EXPECT_EQ(Access::attribute(QStringLiteral("href"), QStringLiteral(R"(<link href="/i?a=1&amp;b=2">)")),
              QStringLiteral("/i?a=1&amp;b=2"));

    // The result is the number in front of the first x, in either case: "16x16 32x32" gives 16,
    // not the larger 32. Values without such a number give 0, the same as a missing attribute, so
    // they rank as unsized.
    const std::pair<std::optional<QString>, qint64> sizes[] = {
        {std::nullopt, 0},          {QStringLiteral("48X48"), 48},
        {QStringLiteral("any"), 0}, {QStringLiteral("16x16 32x32"), 16},
        {QStringLiteral("x"), 0},   {QStringLiteral("+20x20"), 20},
        {QStringLiteral("12a"), 0}, {QStringLiteral(""), 0},
    };
    for (const auto& [value, expected] : sizes) {
        // A missing attribute gets a label of its own, so that a failure on it can be told from
        // one on the empty string.
        SCOPED_TRACE(value.value_or(QStringLiteral("<none>")).toStdString());
        EXPECT_EQ(Access::parseSize(value), expected);
    }
}

TEST(FaviconSearchValidationTest, AcceptsOnlyWholeImagesWithStatus200)
{
    // Zero bytes after the end of the PNG bring it to exactly iconMaxSize, and one more takes it
    // over. Both hold the same picture, so size alone decides between them and the limit itself is
    // still allowed.
    const QByteArray png = pngBytes();
    QByteArray atLimit = png;
    atLimit.append(QByteArray(Access::iconMaxSize - png.size(), '\0'));
    QByteArray overLimit = atLimit;
    overLimit.append('\0');

    struct Case
    {
        const char* name;
        std::optional<QByteArray> data;
        std::optional<int> status;
        bool valid;
    };
    // Good bytes are not enough: the same PNG that passes with 200 is refused with 203, 206, 304
    // or no response at all. The huge canvas is a complete PNG with status 200 and is refused as
    // well, so being decodable does not suffice either.
    const Case cases[] = {
        {"png", png, 200, true},
        {"svg", svgBytes, 200, true},
        {"exactly the limit", atLimit, 200, true},
        {"one byte over", overLimit, 200, false},
        {"status 203", png, 203, false},
        {"status 206", png, 206, false},
        {"status 304", png, 304, false},
        {"no response", png, std::nullopt, false},
        {"no data", std::nullopt, 200, false},
        {"not an image", QByteArray("<html>hello</html>"), 200, false},
        {"empty", QByteArray(), 200, false},
        {"huge canvas", pngBytes(Qt::red, 4096, 4), 200, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QByteArray> result = Access::valid(c.data, c.status);
        EXPECT_EQ(result.has_value(), c.valid);
        if (c.valid) {
            EXPECT_EQ(*result, *c.data); // unchanged, never converted
        }
    }
}

TEST(FaviconSearchServiceTest, NeverToldAboutLocalHosts)
{
    // Accepted names have a dot between their labels, and a trailing dot does not matter. IP
    // addresses are refused in full, bracketed and shortened form ("127.1"), as are single-label
    // names, the empty name and names under .local in either case.
    const std::pair<const char*, bool> hosts[] = {
        {"example.com", true},     {"www.example.co.uk", true},
        {"example.com.", true},    {"127.0.0.1", false},
        {"10.1.2.3", false},       {"::1", false},
        {"[::1]", false},          {"127.1", false},
        {"intranet", false},       {"printer.local", false},
        {"Printer.LOCAL.", false}, {"", false},
    };
    for (const auto& [host, allowed] : hosts) {
        SCOPED_TRACE(host);
        EXPECT_EQ(Access::serviceHost(QString::fromLatin1(host)), allowed);
    }
}

TEST(FaviconSearchServiceTest, AddressOfTheService)
{
    // The variable is removed first so that the default address is tested even where the
    // environment running the tests defines it.
    qunsetenv("MARBLETRAY_FAVICON_SERVICE");
    EXPECT_EQ(Access::serviceURL(QStringLiteral("example.com")),
              QUrl(QStringLiteral("https://www.google.com/s2/favicons?domain=example.com&sz=64")));
    // The override replaces the front of the address, and its trailing slash is not doubled. The
    // ampersand of the host becomes %26; left bare, it would end the domain parameter and start
    // another one.
    qputenv("MARBLETRAY_FAVICON_SERVICE", "http://127.0.0.1:9/");
    EXPECT_EQ(Access::serviceURL(QStringLiteral("a&b.example")),
              QUrl(QStringLiteral("http://127.0.0.1:9/s2/favicons?domain=a%26b.example&sz=64")));
    // "off" turns the service off: no address at all.
    for (const char* off : {"off", "OFF", " off "}) {
        // Case and surrounding spaces do not matter for this value.
        qputenv("MARBLETRAY_FAVICON_SERVICE", off);
        EXPECT_EQ(Access::serviceURL(QStringLiteral("example.com")), std::nullopt) << off;
    }
    qunsetenv("MARBLETRAY_FAVICON_SERVICE");
}

// ---- Searches against a local site ----------------------------------------------------------

class FaviconSearchTest : public ::testing::Test
{
protected:
    // The test server also stands in for the service, so a fallback request appears in the same
    // log as the requests to the site and its place in the order can be checked.
    void SetUp() override
    {
        ASSERT_TRUE(server.isListening());
        qputenv("MARBLETRAY_FAVICON_SERVICE", server.base().toUtf8());
        // This is a copy of the whole struct, taken before the next lines write to the shared one
        // through the reference.
        saved = Timings::current();
        // These limits stay well below the ten seconds searchUrl waits, so a request without an
        // answer ends by its time-out and not by a failed test.
        Timings::current().fetchIdleTimeoutMs = 1000;
        Timings::current().fetchTotalTimeoutMs = 2000;
    }
    void TearDown() override
    {
        qunsetenv("MARBLETRAY_FAVICON_SERVICE");
        // Assigning the whole struct also puts back fields that a single test changed, such as the
        // search deadline.
        Timings::current() = saved;
    }

    /// Runs one search to its end; checks it completes once, on the main thread.
    std::optional<QByteArray> search(const QString& target,
                                     const QString& host = QStringLiteral("example.com"))
    {
        return searchUrl(server.url(target), host);
    }
    // Starts the search and keeps the event loop turning until the callback has run, so it has to
    // be called on the main thread.
    std::optional<QByteArray> searchUrl(const QUrl& page, const QString& host)
    {
        // A counter instead of a flag, so that a second callback for the same search is noticed.
        int calls = 0;
        bool onMainThread = false;
        std::optional<QByteArray> result;
        LinkStore::fetchBestIcon(page, host, [&](std::optional<QByteArray> bytes) {
            ++calls;
            onMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
            result = std::move(bytes);
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return calls > 0; }, 10000));
        // Gives a second callback time to arrive; without this pause the count below would be read
        // right after the first one.
        QTest::qWait(30);
        EXPECT_EQ(calls, 1);
        EXPECT_TRUE(onMainThread);
        return result;
    }

    // Has to equal the path and query of the service address letter for letter, because it is both
    // a route of the server and an entry expected in its log.
    static QString serviceTarget(const char* host)
    {
        return QStringLiteral("/s2/favicons?domain=%1&sz=64").arg(QString::fromLatin1(host));
    }

    // Members are destroyed in reverse order, so the environment, declared first, outlives the
    // server.
    test::TempEnvironment env; // keeps the HTTP cache out of the user's folders
    TestHttpServer server;
    Timings saved;
};

// No route exists, so nothing yields an icon and the whole order becomes visible. A level asks for
// its page, then for apple-touch-icon.png in the same folder. The levels "/a/b/c.html?q=1" and
// "/a/b/" share that file, so it is requested once, at the first of them. The service comes after
// the root.
TEST_F(FaviconSearchTest, SiteWithoutIconsIsSearchedInOrderThenTheService)
{
    const auto result = search(QStringLiteral("/a/b/c.html?q=1"));
    EXPECT_FALSE(result);
    EXPECT_EQ(
        server.requestedTargets(),
        (QStringList{"/a/b/c.html?q=1", "/a/b/apple-touch-icon.png", "/a/b/", "/a/",
                     "/a/apple-touch-icon.png", "/", "/apple-touch-icon.png", serviceTarget("example.com")}));
    EXPECT_EQ(server.requests().first().headers.value("user-agent"), "Mozilla/5.0");
}

TEST_F(FaviconSearchTest, CandidatesOfEachLevelComeInRankOrder)
{
    // The icons named here have no routes, so the search has to walk through the full ranking:
    // touch icon, sized icon, plain icon, SVG, then the folder's fixed file. "i.ico" is relative
    // and becomes /a/i.ico.
    server.route(QStringLiteral("/a/page.html"),
                 HttpRoute::ok(R"(<link rel="icon" type="image/svg+xml" href="/v.svg">
                                 <link rel="icon" href="i.ico"><link rel="mask-icon" href="/m.svg">
                                 <link rel="apple-touch-icon" sizes="152x152" href="/t152.png">
                                 <link rel="shortcut icon" sizes="64x64" href="/s64.png">)",
                               "text/html"));
    // The root page names an icon the first level already tried, and one of its own.
    server.route(QStringLiteral("/"),
                 HttpRoute::ok(R"(<link rel="icon" href="/t152.png"><link rel="icon" href="/root.ico">)"));
    // Has a colour and size of its own, so the comparison below shows that the result came from
    // the service.
    const QByteArray serviceIcon = pngBytes(Qt::green, 8, 8);
    server.route(serviceTarget("example.com"), HttpRoute::ok(serviceIcon, "image/png"));

    const auto result = search(QStringLiteral("/a/page.html"));
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, serviceIcon); // every candidate failed: the service has the last word
    // /t152.png appears once although the root page names it again, and the level "/a/" adds
    // nothing but its page, since its fixed file was already tried.
    EXPECT_EQ(
        server.requestedTargets(),
        (QStringList{"/a/page.html", "/t152.png", "/s64.png", "/a/i.ico", "/v.svg", "/a/apple-touch-icon.png",
                     "/a/", "/", "/root.ico", "/apple-touch-icon.png", serviceTarget("example.com")}));
}

TEST_F(FaviconSearchTest, EachLevelTriesAtMostEightCandidates)
{
    // A page that names hundreds of icons, none of which is there.
    QByteArray page;
    // Writes the sizes from 300 down to 1, the same number serving as size and as file name, so
    // the rank order is unambiguous and can be read from the log.
    for (int i = 0; i < 300; ++i) {
        page += QStringLiteral(R"(<link rel="icon" sizes="%1x%1" href="/i%1.png">)").arg(300 - i).toUtf8();
    }
    server.route(QStringLiteral("/"), HttpRoute::ok(page, "text/html"));

    // Eight failures end the level: /i300.png to /i293.png are requested, and the remaining 292
    // links are passed over.
    EXPECT_FALSE(search(QStringLiteral("/")));
    // The eight largest, in rank order, then the service; the level's fixed file is not
    // among the best eight.
    EXPECT_EQ(server.requestedTargets(),
              (QStringList{"/", "/i300.png", "/i299.png", "/i298.png", "/i297.png", "/i296.png", "/i295.png",
                           "/i294.png", "/i293.png", serviceTarget("example.com")}));
}

TEST_F(FaviconSearchTest, ASearchEndsAtItsDeadlineWhateverItsServersDo)
{
    // Every request would end by its own time-outs only long after the search's deadline.
    Timings::current().fetchIdleTimeoutMs = 30000;
    Timings::current().fetchTotalTimeoutMs = 30000;
    // The one limit that falls inside the ten seconds searchUrl waits. If it had no effect, the
    // stalled request would run for 30 seconds and the helper would report a missing callback.
    Timings::current().faviconSearchDeadlineMs = 300;
    HttpRoute silent;
    silent.stall = true;
    server.route(QStringLiteral("/slow/"), silent);

    EXPECT_FALSE(search(QStringLiteral("/slow/")));
    // The request running at the deadline ends with the search, and nothing more is
    // requested after the end.
    EXPECT_EQ(CappedFetcher::shared().inflightCount(), 0);
    // Compares the log with itself after a pause instead of with a fixed list, as the point is
    // that it stops growing.
    const QStringList requested = server.requestedTargets();
    QTest::qWait(100);
    EXPECT_EQ(server.requestedTargets(), requested);
}

TEST_F(FaviconSearchTest, FirstValidIconEndsTheSearch)
{
    const QByteArray icon = pngBytes(Qt::blue, 32, 32);
    // Three links of equal rank keep their document order, so the broken one is tried first.
    server.route(QStringLiteral("/page"), HttpRoute::ok(R"(<link rel="icon" href="/broken.png">
                                                            <link rel="icon" href="/good.png">
                                                            <link rel="icon" href="/later.png">)"));
    // Status and content type are those of a good icon; the bytes alone make the search move on.
    server.route(QStringLiteral("/broken.png"), HttpRoute::ok("not an image", "image/png"));
    server.route(QStringLiteral("/good.png"), HttpRoute::ok(icon, "image/png"));
    // This would be valid too, so its absence from the log shows that the search stopped at the
    // first success.
    server.route(QStringLiteral("/later.png"), HttpRoute::ok(pngBytes(), "image/png"));

    const auto result = search(QStringLiteral("/page"));
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, icon);
    EXPECT_EQ(server.requestedTargets(), (QStringList{"/page", "/broken.png", "/good.png"}));
}

TEST_F(FaviconSearchTest, ServiceAnswerThatIsNoImageEndsWithNothing)
{
    server.route(QStringLiteral("/"), HttpRoute::ok("<html></html>"));
    // The service's answer passes the same image check as a site's. With nothing left to ask after
    // it, the search ends without a result.
    server.route(serviceTarget("example.com"), HttpRoute::ok("<html>no icon</html>", "text/html"));
    EXPECT_FALSE(search(QStringLiteral("/")));
    EXPECT_EQ(server.requestedTargets().last(), serviceTarget("example.com"));
}

TEST_F(FaviconSearchTest, WithTheServiceOffOnlyTheSiteIsAsked)
{
    // Replaces the value from SetUp for this test; TearDown removes the variable in either case.
    qputenv("MARBLETRAY_FAVICON_SERVICE", "off");
    EXPECT_FALSE(search(QStringLiteral("/")));
    EXPECT_EQ(server.requestedTargets(), (QStringList{"/", "/apple-touch-icon.png"}));
}

TEST_F(FaviconSearchTest, LocalHostsAreNeverSentToTheService)
{
    // The page address stays the same in each round and just the host argument changes, so that
    // argument decides whether the service is asked.
    for (const char* host : {"127.0.0.1", "intranet", "printer.local", "::1"}) {
        SCOPED_TRACE(host);
        // The expected list covers one round, so the entries of the round before have to go.
        server.clearLog();
        EXPECT_FALSE(search(QStringLiteral("/"), QString::fromLatin1(host)));
        EXPECT_EQ(server.requestedTargets(), (QStringList{"/", "/apple-touch-icon.png"}));
    }
}

TEST_F(FaviconSearchTest, OtherSchemesAreNeverSearched)
{
    // The host passed along is one the service may be told about, yet not even the service is
    // asked. The callback must still arrive, with nothing, or searchUrl fails.
    for (const char* page : {"smb://example.com/share/doc", "ftp://example.com/x", "file:///etc/hostname"}) {
        SCOPED_TRACE(page);
        EXPECT_FALSE(searchUrl(QUrl(QString::fromLatin1(page)), QStringLiteral("example.com")));
    }
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(FaviconSearchTest, PageCannotPointAtLocalFiles)
{
    // Both links are dropped for their scheme without ending the level: the fixed file is
    // requested next, as if the page had named no icon.
    server.route(QStringLiteral("/"), HttpRoute::ok(R"(<link rel="icon" href="file:///etc/hostname">
                                                       <link rel="icon" href="data:image/png;base64,AAAA">)"));
    EXPECT_FALSE(search(QStringLiteral("/")));
    EXPECT_EQ(server.requestedTargets(),
              (QStringList{"/", "/apple-touch-icon.png", serviceTarget("example.com")}));
}

TEST_F(FaviconSearchTest, RelativeIconsFollowTheRedirectedPage)
{
    const QByteArray icon = pngBytes();
    server.route(QStringLiteral("/old/page"), HttpRoute::redirect("/new/page"));
    // The relative link resolves against the address the redirect led to, giving /new/icon.png;
    // against the requested address it would be /old/icon.png, which has no route.
    server.route(QStringLiteral("/new/page"), HttpRoute::ok(R"(<link rel="icon" href="icon.png">)"));
    server.route(QStringLiteral("/new/icon.png"), HttpRoute::ok(icon, "image/png"));
    const auto result = search(QStringLiteral("/old/page"));
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, icon);
    EXPECT_EQ(server.requestedTargets(), (QStringList{"/old/page", "/new/page", "/new/icon.png"}));
}

TEST_F(FaviconSearchTest, OversizedPageStillTriesItsAppleTouchIcon)
{
    const QByteArray icon = pngBytes();
    // The padding alone is one byte more than 2 MiB, and the link stands behind it, so the page is
    // cut off before its link could count. The level still goes on to its fixed file.
    HttpRoute big = HttpRoute::ok(QByteArray(2097153, ' ') + R"(<link rel="icon" href="/never.png">)");
    server.route(QStringLiteral("/d/"), big);
    server.route(QStringLiteral("/d/apple-touch-icon.png"), HttpRoute::ok(icon, "image/png"));
    const auto result = search(QStringLiteral("/d/"));
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, icon);
    EXPECT_EQ(server.count(QStringLiteral("/never.png")), 0);
}

TEST_F(FaviconSearchTest, CanBeStartedFromAWorkerThread)
{
    const QByteArray icon = pngBytes();
    server.route(QStringLiteral("/apple-touch-icon.png"), HttpRoute::ok(icon, "image/png"));
    int calls = 0;
    bool onMainThread = false;
    std::optional<QByteArray> result;
    // Built before the worker starts, so the worker does not touch the server object.
    const QUrl page = server.url(QStringLiteral("/"));
    // The lambda refers to the locals above, which is why the thread is joined before the test
    // ends. The object returned by QThread::create belongs to the caller.
    QThread* worker = QThread::create([&] {
        LinkStore::fetchBestIcon(page, QStringLiteral("example.com"), [&](std::optional<QByteArray> bytes) {
            ++calls;
            onMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
            result = std::move(bytes);
        });
    });
    worker->start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls > 0; }, 10000));
    // The callback may run on the main thread while the worker is still finishing, and a QThread
    // must not be deleted while it runs.
    worker->wait();
    delete worker;
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(onMainThread);
    EXPECT_EQ(result, icon);
}

} // namespace
} // namespace marbletray
