/*
 * Runs WebGeocoder against a local HTTP server and feeds its two reply parsers directly. The
 * fixture points both base addresses at that server and shortens the timeouts. A lookup test sets
 * the server's fallback route, starts a lookup whose completion fills an Answer, then turns the
 * event loop until done is set. Timings are process-wide, so they are saved before each test and
 * put back after it. The parser tests need no request: they pass bytes in and look at the optional
 * list that comes back.
 */
#include "widgets/WebGeocoder.h"

#include "launch/CappedFetcher.h"
#include "platform/Timings.h"
#include "support/TempEnvironment.h"
#include "support/TestHttpServer.h"
#include "support/Waits.h"

#include <QTest>

#include <gtest/gtest.h>

namespace marbletray {
namespace {

using marbletray::test::waitMs;

// What a completion delivered. The done flag is needed because a search without a match also ends
// with no places and no error, which looks the same as an answer that has not arrived.
struct Answer
{
    bool done = false;
    std::vector<Placemark> places;
    std::optional<QString> error;
};

class WebGeocoderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no lookup starts without a
        // server to answer it.
        ASSERT_TRUE(m_server.isListening());
        // The geocoder member is already constructed when SetUp runs, so these addresses take
        // effect only if they are read later than its constructor.
        m_env.setVar("MARBLETRAY_GEOCODING_BASE", m_server.base());
        // This base ends in a slash and the search base does not. The reverse test still expects
        // "/reverse" with one slash, so joining base and path must not double it.
        m_env.setVar("MARBLETRAY_REVERSE_GEOCODING_BASE", m_server.base() + QStringLiteral("/"));
        m_saved = Timings::current();
        // Short limits let the stalled route in SearchOutcomes end in an error soon, within the
        // wait the test allows.
        Timings::current().weatherRequestTimeoutMs = 300;
        Timings::current().weatherResourceTimeoutMs = 600;
    }
    void TearDown() override { Timings::current() = m_saved; }

    // The callable keeps a reference to the answer, so the Answer must outlive the lookup. The
    // tests wait for done before theirs goes out of scope.
    Geocoder::Completion into(Answer& answer)
    {
        return [&answer](std::vector<Placemark> places, std::optional<QString> error) {
            answer.done = true;
            answer.places = std::move(places);
            answer.error = std::move(error);
        };
    }

    test::TempEnvironment m_env;
    test::TestHttpServer m_server;
    Timings m_saved;
    CappedFetcher m_fetcher;
    // Must stay below m_fetcher: members are initialised in declaration order, and the geocoder is
    // built from the fetcher. It is also destroyed before it.
    WebGeocoder m_geocoder{m_fetcher};
};

TEST_F(WebGeocoderTest, SearchEncodesTheNameAndReadsTheFirstResult)
{
    // The reply holds two results although the request asks for one, which shows that the extra
    // result is left out.
    m_server.setFallback(test::HttpRoute::ok(
        R"({"results":[{"name":"Saint-Étienne","latitude":45.43,"longitude":4.39,"admin1":"Auvergne"},)"
        R"({"name":"Other","latitude":1,"longitude":1}]})"));
    Answer answer;
    m_geocoder.geocodeAddressString(QStringLiteral("Saint-Étienne & Co/x?"), into(answer));
    EXPECT_FALSE(answer.done); // never inside the call
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.done; }, waitMs));
    EXPECT_FALSE(answer.error);
    ASSERT_EQ(answer.places.size(), 1u);
    EXPECT_EQ(answer.places[0].locality, QStringLiteral("Saint-Étienne"));
    EXPECT_EQ(answer.places[0].administrativeArea, QStringLiteral("Auvergne"));
    EXPECT_EQ(answer.places[0].location->latitude, 45.43);
    const test::HttpRequestRecord& request = m_server.requests().at(0);
    // The name is percent-encoded as UTF-8: É becomes %C3%89 and a space %20. Encoding & as %26, /
    // as %2F and ? as %3F keeps the name from ending its parameter or starting another one.
    EXPECT_EQ(request.target,
              QByteArray("/v1/search?name=Saint-%C3%89tienne%20%26%20Co%2Fx%3F&count=1&format=json"));
    EXPECT_TRUE(request.headers.value("user-agent").startsWith("marbleTray/"));
}

// The cases share one geocoder and run in turn, so a failed lookup must also leave it able to
// serve the next.
TEST_F(WebGeocoderTest, SearchOutcomes)
{
    struct Case
    {
        const char* name;
        test::HttpRoute route;
        bool error;
        size_t places;
    };
    // The body is well-formed JSON, so a lookup that looked at parsing alone could miss the
    // failure. The 400 status has to produce the error.
    test::HttpRoute badRequest = test::HttpRoute::ok(R"({"error":true,"reason":"bad"})");
    badRequest.status = 400;
    test::HttpRoute silent;
    silent.stall = true;
    // A missing results key and an empty list both mean no match, which is not an error. A result
    // without coordinates still counts as a place. Results of another type, cut-off JSON and an
    // empty body are errors.
    const Case cases[] = {
        {"no match", test::HttpRoute::ok(R"({"generationtime_ms":0.5})"), false, 0},
        {"empty results", test::HttpRoute::ok(R"({"results":[]})"), false, 0},
        {"no coordinates", test::HttpRoute::ok(R"({"results":[{"name":"X"}]})"), false, 1},
        {"http error", badRequest, true, 0},
        {"malformed", test::HttpRoute::ok("{\"results\":[{"), true, 0},
        {"wrong type", test::HttpRoute::ok(R"({"results":{"name":"X"}})"), true, 0},
        {"empty body", test::HttpRoute::ok(QByteArray()), true, 0},
        {"silent", silent, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_server.setFallback(c.route);
        Answer answer;
        m_geocoder.geocodeAddressString(QStringLiteral("X"), into(answer));
        ASSERT_TRUE(QTest::qWaitFor([&] { return answer.done; }, waitMs));
        EXPECT_EQ(answer.error.has_value(), c.error);
        EXPECT_EQ(answer.places.size(), c.places);
        // The one case with a place is the result without coordinates: its location must stay
        // unset rather than become 0, 0.
        if (c.places == 1) {
            EXPECT_FALSE(answer.places[0].location);
        }
    }
}

TEST_F(WebGeocoderTest, ReverseLookupReadsTheAddressAndKeepsToOneRequestASecond)
{
    // At 300 ms the second request follows soon, yet late enough for the count of one to be seen
    // once the first answer is in.
    Timings::current().reverseGeocodeSpacingMs = 300;
    m_server.setFallback(test::HttpRoute::ok(
        R"({"lat":"45.7640","lon":"4.8357","address":{"village":"Vaugneray","state":"Auvergne-Rhône-Alpes"}})"));
    Answer first;
    Answer second;
    // Both lookups are asked for before the event loop runs again, so the second has to be queued,
    // neither dropped nor put in place of the first.
    m_geocoder.reverseGeocodeLocation({45.764, 4.8357}, into(first));
    m_geocoder.reverseGeocodeLocation({-33.5, 151.25}, into(second));
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.done; }, waitMs));
    // The second waits for the spacing after the first.
    EXPECT_EQ(m_server.requests().size(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return second.done; }, waitMs));
    ASSERT_EQ(first.places.size(), 1u);
    EXPECT_EQ(first.places[0].locality, QStringLiteral("Vaugneray"));
    EXPECT_EQ(first.places[0].administrativeArea, QStringLiteral("Auvergne-Rhône-Alpes"));
    // Coordinates are written with six decimals, so 45.764 becomes 45.764000, and the requests go
    // out in the order they were asked for.
    EXPECT_EQ(m_server.requestedTargets(),
              (QStringList{QStringLiteral("/reverse?format=jsonv2&zoom=10&lat=45.764000&lon=4.835700"),
                           QStringLiteral("/reverse?format=jsonv2&zoom=10&lat=-33.500000&lon=151.250000")}));
    EXPECT_TRUE(m_server.requests().at(0).headers.value("user-agent").startsWith("marbleTray/"));
}

TEST_F(WebGeocoderTest, ReverseReplies)
{
    // The readable flag tells whether the parser returns a list at all. A reply that reports an
    // error is readable but names no locality, while an address of the wrong type or a top-level
    // array gives no list.
    struct Case
    {
        QByteArray body;
        bool readable;
        std::optional<QString> locality;
    };
    // City comes before town, but a city of blanks is passed over: "  " with town "Vitry" gives
    // Vitry.
    const Case cases[] = {
        {R"({"error":"Unable to geocode"})", true, std::nullopt},
        {R"({"address":{"city":"Paris","town":"No"}})", true, QStringLiteral("Paris")},
        {R"({"address":{"city":"  ","town":"Vitry"}})", true, QStringLiteral("Vitry")},
        {R"({"address":"Paris"})", false, std::nullopt},
        {R"([1])", false, std::nullopt},
        {"", false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body.toStdString());
        const auto places = WebGeocoder::parseReverseReply(c.body);
        ASSERT_EQ(places.has_value(), c.readable);
        // Without an expected locality, an empty list and a place with no locality are both
        // accepted.
        if (c.locality) {
            EXPECT_EQ(places->at(0).locality, c.locality);
        } else if (places && !places->empty()) {
            EXPECT_FALSE(places->at(0).locality);
        }
    }
}

// Place names are read as the service wrote them: a U+FEFF at the start of one is kept.
TEST(WebGeocoderRepliesTest, PlaceNamesReadAsWritten)
{
    // EF BB BF is U+FEFF in UTF-8. Decoders often drop it at the start of a text as a byte order
    // mark, so it is tried at the start of one name and at the end of another.
    const std::optional<std::vector<Placemark>> found = WebGeocoder::parseSearchReply(
        "{\"results\":[{\"name\":\"\xEF\xBB\xBFLyon\",\"admin1\":\"Auvergne\xEF\xBB\xBF\","
        "\"latitude\":45.75,\"longitude\":4.85}]}");
    ASSERT_TRUE(found);
    ASSERT_EQ(found->size(), 1u);
    EXPECT_EQ(found->front().locality, QStringLiteral("\ufeffLyon"));
    EXPECT_EQ(found->front().administrativeArea, QStringLiteral("Auvergne\ufeff"));

    // The city carries the character as a JSON escape and the state as raw bytes, and both must
    // read alike. A state made of U+FEFF alone is kept, not treated as blank.
    const std::optional<std::vector<Placemark>> reverse = WebGeocoder::parseReverseReply(
        "{\"lat\":\"45.75\",\"lon\":\"4.85\",\"address\":{\"city\":\"\\ufeffLyon\",\"state\":\"\xEF\xBB\xBF\"}}");
    ASSERT_TRUE(reverse);
    ASSERT_EQ(reverse->size(), 1u);
    EXPECT_EQ(reverse->front().locality, QStringLiteral("\ufeffLyon"));
    EXPECT_EQ(reverse->front().administrativeArea, QStringLiteral("\ufeff"));
}

} // namespace
} // namespace marbletray
