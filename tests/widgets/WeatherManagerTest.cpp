#include "widgets/WeatherManager.h"

#include "launch/CappedFetcher.h"
#include "model/DebugModeManager.h"
#include "platform/AppEvents.h"
#include "platform/Timings.h"
#include "platform/desktop/Session.h"
#include "platform/settings/Defaults.h"
#include "support/LogCapture.h"
#include "support/TempEnvironment.h"
#include "support/TestHttpServer.h"
#include "support/Waits.h"
#include "widgets/WebGeocoder.h"

#include <QLocale>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace marbletray {
namespace {

using marbletray::test::waitMs;

/// The machine wakes from sleep, as logind says it.
void wake()
{
    // logind sends false once the sleep is over. The slot is called by name, so renaming it shows
    // up here as a failed assertion and not as a build error. The direct connection finishes the
    // slot before wake() returns, which lets callers check counts immediately. A failed ASSERT
    // leaves only this helper, not the test.
    ASSERT_TRUE(QMetaObject::invokeMethod(&Session::instance(), "onPrepareForSleep", Qt::DirectConnection,
                                          Q_ARG(bool, false)));
}

// The daily values are arrays because the service answers with one entry per day; the request asks
// for a single day, so each has one. Tests compare against these exact numbers.
const QByteArray forecastBody = R"({"current":{"temperature_2m":12.5,"weather_code":3,"is_day":1},)"
                                R"("daily":{"temperature_2m_min":[8.1],"temperature_2m_max":[15.0]}})";

/// A location whose answers the test gives by hand.
class FakeLocation final : public Location
{
    Q_OBJECT

public:
    // Authorised from the start, so switching to automatic mode requests a fix at once. Tests of
    // other states assign this before the mode change; a plain assignment sends no signal.
    Authorization status = Authorization::AuthorizedAlways;
    int locationRequests = 0;
    int authorizationRequests = 0;

    Authorization authorizationStatus() const override { return status; }
    void requestWhenInUseAuthorization() override { ++authorizationRequests; }
    // Only counts: no fix arrives until the test calls deliver().
    void requestLocation() override { ++locationRequests; }

    // The order of the fixes matters, since the manager is expected to use the last one of the
    // list.
    void deliver(QList<Coordinate> fixes) { Q_EMIT locationsUpdated(fixes); }
    void setStatus(Authorization s)
    {
        // Stored before the signal goes out, so a receiver that calls authorizationStatus() from
        // its slot already reads the new value.
        status = s;
        Q_EMIT authorizationChanged();
    }
};

/// A geocoder that records its calls; the test completes them.
class FakeGeocoder final : public Geocoder
{
public:
    // One recorded lookup of either direction. A forward lookup leaves the location at its default
    // and a reverse lookup leaves the address empty.
    struct Call
    {
        QString address;
        Coordinate location;
        Completion completion;
    };
    // Entries are never removed, so the size is the number of lookups since this fake was built
    // and back() is the latest. A completion stays callable after the manager has lost interest in
    // it, which is how late answers are played.
    std::vector<Call> forward;
    std::vector<Call> reverse;

    void geocodeAddressString(const QString& address, Completion completion) override
    {
        forward.push_back({address, {}, std::move(completion)});
    }
    void reverseGeocodeLocation(const Coordinate& location, Completion completion) override
    {
        reverse.push_back({{}, location, std::move(completion)});
    }

    // An absent locality makes the manager fall back to another name: the typed city for a manual
    // lookup, the area for a reverse one.
    static Placemark place(double lat, double lon, std::optional<QString> locality,
                           std::optional<QString> area = std::nullopt)
    {
        return Placemark{Coordinate{lat, lon}, std::move(locality), std::move(area)};
    }
};

// Gives each test its own environment, server and, through make(), manager. The manager owns both
// fakes; the fixture keeps only raw pointers to them.
class WeatherManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs against a
        // server that does not listen.
        ASSERT_TRUE(m_server.isListening());
        m_env.setVar("MARBLETRAY_WEATHER_BASE", m_server.base());
        // Saved before the limits below are changed, because Timings::current() is shared by the
        // whole process.
        m_savedTimings = Timings::current();
        // A stalled route can end only through a time limit, so short limits keep the silent case
        // of the failure test brief.
        Timings::current().weatherRequestTimeoutMs = 1500;
        Timings::current().weatherResourceTimeoutMs = 3000;
        // The fallback answers whatever has no route of its own; tests swap it to change how the
        // service behaves.
        m_server.setFallback(HttpRouteOk(forecastBody));
    }
    void TearDown() override
    {
        // The manager goes first, so it is no longer there to react when the timings and the debug
        // mode change below.
        m_manager.reset();
        Timings::current() = m_savedTimings;
        // Also covers a test that stopped at a failed assertion with debug mode still on;
        // otherwise the next test would read the debug settings.
        if (DebugModeManager::shared().isDebugMode())
            DebugModeManager::shared().disableDebugMode();
    }

    static test::HttpRoute HttpRouteOk(const QByteArray& body)
    {
        return test::HttpRoute::ok(body, "application/json");
    }

    // Builds a manager on fresh fakes. The returned reference and the two raw pointers hold until
    // m_manager is reset or replaced.
    WeatherManager& make()
    {
        auto location = std::make_unique<FakeLocation>();
        auto geocoder = std::make_unique<FakeGeocoder>();
        // Taken before the move below, after which the local pointer is empty.
        m_location = location.get();
        m_geocoder = geocoder.get();
        // The new manager is constructed before the assignment destroys the old one, so for a
        // moment both would exist. Tests that build several therefore reset m_manager first.
        m_manager =
            std::make_unique<WeatherManager>(Defaults::instance(), std::move(location), std::move(geocoder));
        return *m_manager;
    }

    /// Sets the manual mode for `city` and answers its lookup with a place.
    void startManual(WeatherManager& weather, const QString& city, const Placemark& place)
    {
        // The city comes before the mode, because entering manual mode looks up whatever city is
        // set at that moment.
        weather.setManualCity(city);
        // A manager that starts in manual mode (stored by an earlier one) looks up at once.
        if (weather.locationMode() == WeatherLocationMode::Manual)
            weather.geocodeAndFetch();
        else
            weather.setLocationMode(WeatherLocationMode::Manual);
        ASSERT_FALSE(m_geocoder->forward.empty());
        // The completion is copied out of the list: if running it led to another lookup, the
        // vector could grow and move the function object while it executes.
        auto completion = m_geocoder->forward.back().completion;
        completion({place}, std::nullopt);
    }

    // Returns once the requests have reached the server, which says nothing about their replies
    // having arrived.
    bool waitForRequests(int count) const
    {
        return QTest::qWaitFor([&] { return m_server.requests().size() >= count; }, waitMs);
    }

    // Members are destroyed in reverse order, so the server goes before the environment that names
    // its address, and a manager still alive would go before both.
    test::TempEnvironment m_env;
    test::TestHttpServer m_server;
    Timings m_savedTimings;
    FakeLocation* m_location = nullptr;
    FakeGeocoder* m_geocoder = nullptr;
    std::unique_ptr<WeatherManager> m_manager;
};

// Construction only reads: it stores nothing, posts no event, starts no monitoring and asks for no
// location, even when the stored mode is manual or automatic.
TEST_F(WeatherManagerTest, StartsFromEachStoredForm)
{
    struct Case
    {
        QVariant mode;
        QVariant legacy;
        QVariant style;
        QVariant menuBarOnly;
        WeatherLocationMode expectedMode;
        WeatherDisplayStyle expectedStyle;
        bool expectedMenuBarOnly;
    };
    // A known mode wins over the older switch: disabled with true stays disabled. With an unknown
    // mode such as sideways, the switch decides, and true gives automatic. Only real booleans
    // count, so the texts true and yes are treated as off. Style names are case-sensitive: brume
    // is accepted, Brume falls back to Aurora.
    const Case cases[] = {
        {{}, {}, {}, {}, WeatherLocationMode::Disabled, WeatherDisplayStyle::Aurora, false},
        {QStringLiteral("manual"), true, QStringLiteral("brume"), true, WeatherLocationMode::Manual,
         WeatherDisplayStyle::Brume, true},
        {QStringLiteral("sideways"),
         true,
         QStringLiteral("Brume"),
         {},
         WeatherLocationMode::Automatic,
         WeatherDisplayStyle::Aurora,
         false},
        {{},
         false,
         {},
         QStringLiteral("yes"),
         WeatherLocationMode::Disabled,
         WeatherDisplayStyle::Aurora,
         false},
        {{},
         QStringLiteral("true"),
         {},
         {},
         WeatherLocationMode::Disabled,
         WeatherDisplayStyle::Aurora,
         false},
        {QStringLiteral("disabled"), true, QStringLiteral("zephyr"), false, WeatherLocationMode::Disabled,
         WeatherDisplayStyle::Zephyr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode.toString().toStdString() + " / " + c.legacy.toString().toStdString());
        Defaults& defaults = Defaults::instance();
        defaults.setValue(QStringLiteral("WeatherLocationMode"), c.mode);
        defaults.setValue(QStringLiteral("WeatherWidgetEnabled"), c.legacy);
        defaults.setValue(QStringLiteral("WeatherDisplayStyle"), c.style);
        defaults.setValue(QStringLiteral("WeatherMenuBarOnly"), c.menuBarOnly);
        defaults.setValue(QStringLiteral("WeatherManualCity"), QStringLiteral("Lyon"));
        // Taken after the test's own writes, so a difference later can come only from the
        // manager's constructor.
        const QStringList keysBefore = defaults.keys();
        QSignalSpy changed(&AppEvents::instance(), &AppEvents::weatherChanged);
        WeatherManager& weather = make();
        EXPECT_EQ(weather.locationMode(), c.expectedMode);
        EXPECT_EQ(weather.displayStyle(), c.expectedStyle);
        EXPECT_EQ(weather.menuBarOnly(), c.expectedMenuBarOnly);
        EXPECT_EQ(weather.manualCity(), QStringLiteral("Lyon"));
        EXPECT_FALSE(weather.isMonitoring());
        EXPECT_EQ(defaults.keys(), keysBefore);
        EXPECT_EQ(changed.count(), 0);
        EXPECT_EQ(m_location->locationRequests + m_location->authorizationRequests, 0);
        // Destroyed before the next case writes its settings, so no manager from an earlier case
        // is watching them.
        m_manager.reset();
    }
}

TEST_F(WeatherManagerTest, CacheIsReadAtStartUpAndDamagedCacheIgnored)
{
    WeatherData data{20,   10,  25, 0, true, QStringLiteral("Nice"), QDateTime::currentDateTimeUtc(),
                     43.7, 7.26};
    Defaults::instance().setValue(QStringLiteral("WeatherCache"), *data.encode());
    {
        WeatherManager& weather = make();
        ASSERT_TRUE(weather.weatherData());
        EXPECT_EQ(weather.weatherData()->cityName, QStringLiteral("Nice"));
        // The second half needs a manager that reads the store afresh, with nothing left in memory
        // from the good cache.
        m_manager.reset();
    }
    Defaults::instance().setValue(QStringLiteral("WeatherCache"), QByteArray("{not json"));
    WeatherManager& weather = make();
    EXPECT_FALSE(weather.weatherData());
    // Ignoring a damaged cache does not delete it; the start-up leaves the stored bytes alone.
    EXPECT_TRUE(Defaults::instance().contains(QStringLiteral("WeatherCache")));
}

TEST_F(WeatherManagerTest, ManualCityIsLookedUpTrimmedAndItsForecastPublished)
{
    const QLocale saved;
    // French writes decimals with a comma. The request expected below has 45.75 with a point, so
    // the coordinates must be formatted independently of the default locale.
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    test::LogCapture capture;
    WeatherManager& weather = make();
    QSignalSpy changed(&AppEvents::instance(), &AppEvents::weatherChanged);
    weather.setManualCity(QStringLiteral("  Lyon\t"));
    weather.setLocationMode(WeatherLocationMode::Manual);
    // The mode change alone made the lookup, before any event loop ran.
    ASSERT_EQ(m_geocoder->forward.size(), 1u);
    EXPECT_EQ(m_geocoder->forward[0].address, QStringLiteral("Lyon"));
    EXPECT_TRUE(weather.isGeocodingCity());
    EXPECT_TRUE(weather.isMonitoring());
    // The place has coordinates but no locality, which forces the fallback to the typed city
    // further down.
    m_geocoder->forward[0].completion({FakeGeocoder::place(45.75, 4.8357, std::nullopt)}, std::nullopt);
    EXPECT_FALSE(weather.isGeocodingCity());
    ASSERT_TRUE(waitForRequests(1));
    EXPECT_EQ(
        m_server.requests().at(0).target,
        QByteArray("/v1/forecast?latitude=45.75&longitude=4.8357&daily=temperature_2m_min,temperature_2m_max"
                   "&current=temperature_2m,weather_code,is_day&timezone=auto&forecast_days=1"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return weather.weatherData().has_value(); }, waitMs));
    QLocale::setDefault(saved);
    const WeatherData& data = *weather.weatherData();
    EXPECT_EQ(data.cityName, QStringLiteral("Lyon")); // no locality: the typed city
    EXPECT_EQ(data.temperatureCurrent, 12.5);
    EXPECT_EQ(data.temperatureMin, 8.1);
    EXPECT_EQ(data.temperatureMax, 15.0);
    EXPECT_EQ(data.weatherCode, 3);
    EXPECT_TRUE(data.isDay);
    EXPECT_EQ(data.latitude, 45.75);
    EXPECT_FALSE(weather.lastFetchFailed());
    // Manual mode already has a name, so no reverse lookup may follow the forecast.
    EXPECT_TRUE(m_geocoder->reverse.empty());
    // The published weather must also be in the store in a form that decode() reads back, since
    // the next start depends on it.
    const auto cached = WeatherData::decode(*Defaults::instance().dataValue(QStringLiteral("WeatherCache")));
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->cityName, QStringLiteral("Lyon"));
    // The mode change and the arriving forecast both post the event; the lower bound leaves room
    // for further posts.
    EXPECT_GE(changed.count(), 2);
    // The city says where the user is, so it must not show up in the log at any level.
    EXPECT_EQ(capture.count(QStringLiteral("Lyon")), 0);
}

TEST_F(WeatherManagerTest, FailedFetchesKeepTheLastWeatherAndRaiseTheFlag)
{
    const QByteArray noDaily = R"({"current":{"temperature_2m":1,"weather_code":3,"is_day":1}})";
    struct Case
    {
        const char* name;
        test::HttpRoute route;
        // Compared as a prefix, because a network error is followed by text that comes from the
        // network layer.
        QString message;
    };
    // The refused replies keep a perfectly good body, so it is the status alone that makes them
    // fail. 304 counts as a failure too, although it is no server error.
    test::HttpRoute serverError = HttpRouteOk(forecastBody);
    serverError.status = 500;
    test::HttpRoute notModified = HttpRouteOk(forecastBody);
    notModified.status = 304;
    test::HttpRoute silent;
    // The server takes the request and never answers, so this case ends through the time limits
    // set in SetUp.
    silent.stall = true;
    const Case cases[] = {
        {"500", serverError, QStringLiteral("Weather API HTTP 500")},
        {"304", notModified, QStringLiteral("Weather API HTTP 304")},
        {"empty", HttpRouteOk(QByteArray()), QStringLiteral("Weather JSON decode error or empty data")},
        {"malformed", HttpRouteOk("{\"current\":"),
         QStringLiteral("Weather JSON decode error or empty data")},
        {"no daily", HttpRouteOk(noDaily), QStringLiteral("Weather JSON decode error or empty data")},
        {"silent", silent, QStringLiteral("Weather API error: ")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WeatherManager& weather = make();
        // Undoes the failing route of the previous case, so that each case starts from a working
        // service.
        m_server.setFallback(HttpRouteOk(forecastBody));
        startManual(weather, QStringLiteral("Lyon"),
                    FakeGeocoder::place(45.75, 4.85, QStringLiteral("Lyon")));
        ASSERT_TRUE(QTest::qWaitFor([&] { return weather.weatherData().has_value(); }, waitMs));
        const QDateTime firstFetch = weather.weatherData()->fetchDate;

        test::LogCapture capture;
        m_server.setFallback(c.route);
        QSignalSpy changed(&AppEvents::instance(), &AppEvents::weatherChanged);
        // geocodeAndFetch() looks the city up even though the weather is still fresh;
        // refreshIfNeeded() would do nothing here.
        weather.geocodeAndFetch();
        m_geocoder->forward.back().completion({FakeGeocoder::place(45.75, 4.85, QStringLiteral("Lyon"))},
                                              std::nullopt);
        ASSERT_TRUE(QTest::qWaitFor([&] { return weather.lastFetchFailed(); }, waitMs));
        ASSERT_TRUE(weather.weatherData());
        // An unchanged fetch date shows that the old weather was kept, not replaced by one with
        // equal values.
        EXPECT_EQ(weather.weatherData()->fetchDate, firstFetch);
        EXPECT_EQ(changed.count(), 1);
        const QStringList messages = capture.messages(QStringLiteral("Weather"));
        // One failure gives one line, so the same problem must not be reported by two layers.
        ASSERT_EQ(messages.size(), 1) << messages.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(messages[0].startsWith(c.message)) << messages[0].toStdString();
        m_manager.reset();
    }
}

TEST_F(WeatherManagerTest, SuccessAfterFailureClearsTheFlag)
{
    WeatherManager& weather = make();
    test::HttpRoute failing = HttpRouteOk(forecastBody);
    failing.status = 503;
    m_server.setFallback(failing);
    startManual(weather, QStringLiteral("Lyon"), FakeGeocoder::place(45.75, 4.85, QStringLiteral("Lyon")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return weather.lastFetchFailed(); }, waitMs));
    // With no earlier weather to keep, a failure leaves none: the flag is then the only sign of
    // it.
    EXPECT_FALSE(weather.weatherData());
    m_server.setFallback(HttpRouteOk(forecastBody));
    weather.geocodeAndFetch();
    m_geocoder->forward.back().completion({FakeGeocoder::place(45.75, 4.85, QStringLiteral("Lyon"))},
                                          std::nullopt);
    ASSERT_TRUE(QTest::qWaitFor([&] { return weather.weatherData().has_value(); }, waitMs));
    EXPECT_FALSE(weather.lastFetchFailed());
}

TEST_F(WeatherManagerTest, LateReplyForAnEarlierCityIsDropped)
{
    WeatherManager& weather = make();
    test::HttpRoute slow = HttpRouteOk(forecastBody);
    // Long enough for the second city's lookup and forecast to overtake this reply.
    slow.delayMs = 300;
    m_server.setFallback(slow);
    startManual(weather, QStringLiteral("Lyon"), FakeGeocoder::place(45.75, 4.85, QStringLiteral("Lyon")));
    // Lyon's request must have reached the server before the fallback changes below, or it would
    // get the fast answer and never be late.
    ASSERT_TRUE(waitForRequests(1));

    // The user picks another city while Lyon's forecast is still on its way.
    m_server.setFallback(HttpRouteOk(forecastBody));
    // Setting a city only stores it, so the lookup has to be started explicitly on the next line.
    weather.setManualCity(QStringLiteral("Brest"));
    weather.geocodeAndFetch();
    m_geocoder->forward.back().completion({FakeGeocoder::place(48.39, -4.49, QStringLiteral("Brest"))},
                                          std::nullopt);
    // The second request goes out while the first is still open; a new place is not held back by
    // the old forecast.
    ASSERT_TRUE(waitForRequests(2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return weather.weatherData().has_value(); }, waitMs));
    EXPECT_EQ(weather.weatherData()->cityName, QStringLiteral("Brest"));
    // Lyon's answer arrives later and changes nothing.
    QTest::qWait(500);
    // The 500 ms wait outlasts the 300 ms delay, so Lyon's reply has had time to come in and be
    // dropped.
    EXPECT_EQ(weather.weatherData()->cityName, QStringLiteral("Brest"));
    EXPECT_EQ(weather.lastLocation()->latitude, 48.39);
}

TEST_F(WeatherManagerTest, LateCityLookupForAnEarlierModeIsDropped)
{
    WeatherManager& weather = make();
    weather.setManualCity(QStringLiteral("Lyon"));
    weather.setLocationMode(WeatherLocationMode::Manual);
    ASSERT_EQ(m_geocoder->forward.size(), 1u);
    // The lookup is still open when the mode changes. The fake cannot withdraw it, so the manager
    // itself has to recognise the answer below as outdated.
    weather.setLocationMode(WeatherLocationMode::Disabled);
    m_geocoder->forward[0].completion({FakeGeocoder::place(45.75, 4.85, QStringLiteral("Lyon"))},
                                      std::nullopt);
    // Gives a request started by mistake the time to reach the server; without the wait the empty
    // list would prove little.
    QTest::qWait(100);
    EXPECT_TRUE(m_server.requests().isEmpty());
    EXPECT_FALSE(weather.lastLocation());
    // The dropped answer must not leave the lookup marked as running.
    EXPECT_FALSE(weather.isGeocodingCity());
}

TEST_F(WeatherManagerTest, OneLookupAndOneForecastInFlight)
{
    WeatherManager& weather = make();
    weather.setManualCity(QStringLiteral("Lyon"));
    weather.setLocationMode(WeatherLocationMode::Manual);
    // There is no weather yet, so it counts as stale and both calls would look up again if the
    // open lookup did not hold them back.
    weather.refreshIfNeeded();
    weather.refreshIfNeeded();
    EXPECT_EQ(m_geocoder->forward.size(), 1u);

    test::HttpRoute slow = HttpRouteOk(forecastBody);
    // Keeps the forecast open while wake() runs, which is the moment under test.
    slow.delayMs = 200;
    m_server.setFallback(slow);
    m_geocoder->forward[0].completion({FakeGeocoder::place(45.75, 4.85, QStringLiteral("Lyon"))},
                                      std::nullopt);
    // A wake's refresh of the known place while the forecast runs starts nothing more.
    wake();
    ASSERT_TRUE(QTest::qWaitFor([&] { return weather.weatherData().has_value(); }, waitMs));
    EXPECT_EQ(m_server.requests().size(), 1);
}

TEST_F(WeatherManagerTest, GeocodingFailuresAreReportedWithoutNamingTheCity)
{
    test::LogCapture capture;
    WeatherManager& weather = make();
    weather.setManualCity(QStringLiteral("Atlantis"));
    weather.setLocationMode(WeatherLocationMode::Manual);
    // An error without any places: the flag rises and the running lookup ends in the same call.
    m_geocoder->forward.back().completion({}, QStringLiteral("HTTP 500"));
    EXPECT_TRUE(weather.lastFetchFailed());
    EXPECT_FALSE(weather.isGeocodingCity());
    weather.geocodeAndFetch();
    // The first place has a name but no coordinates, the second has both. The result is still
    // reported as no coordinates, so only the first place is considered.
    m_geocoder->forward.back().completion({Placemark{std::nullopt, QStringLiteral("Atlantis"), std::nullopt},
                                           FakeGeocoder::place(1, 1, QStringLiteral("Other"))},
                                          std::nullopt);
    EXPECT_EQ(capture.messages(QStringLiteral("Weather")),
              (QStringList{QStringLiteral("Geocode error for '<private>': HTTP 500"),
                           QStringLiteral("No coordinates found for '<private>'")}));
    EXPECT_EQ(capture.count(QStringLiteral("Atlantis")), 0);
    EXPECT_TRUE(m_server.requests().isEmpty());
}

// Offline, every menu asks for the stale forecast again: the log says when lookups and
// forecasts start failing and when they work again, not once per menu.
TEST_F(WeatherManagerTest, RepeatedFailuresAreWrittenOncePerChangeOfState)
{
    // Installed before the manager is built, so all its fetch dates come from the same clock that
    // is advanced later.
    auto clock = test::FakeClock::install();
    // Lookups and forecasts now share one server, so a failing fallback takes both down together.
    m_env.setVar("MARBLETRAY_GEOCODING_BASE", m_server.base());
    test::HttpRoute down;
    down.status = 503;
    const test::HttpRoute found =
        HttpRouteOk(R"({"results":[{"name":"Lyon","latitude":45.75,"longitude":4.85}]})");
    CappedFetcher fetcher;
    // Built by hand because this test needs the web geocoder and its HTTP errors. No location
    // object is passed, as only manual mode is used, and the fixture's fake pointers stay null.
    m_manager = std::make_unique<WeatherManager>(Defaults::instance(), nullptr,
                                                 std::make_unique<WebGeocoder>(fetcher));
    WeatherManager& weather = *m_manager;
    weather.setManualCity(QStringLiteral("Lyon"));
    QSignalSpy outcomes(&AppEvents::instance(), &AppEvents::weatherChanged);
    test::LogCapture capture;
    // What a menu does with a stale forecast; each ends in one outcome (failure or weather).
    const auto openMenus = [&](int count) {
        for (int i = 0; i < count; ++i) {
            const qsizetype before = outcomes.count();
            // Entering manual mode starts the first lookup; assigning the same mode again would do
            // nothing, so later rounds go through refreshIfNeeded().
            if (weather.locationMode() != WeatherLocationMode::Manual)
                weather.setLocationMode(WeatherLocationMode::Manual);
            else
                weather.refreshIfNeeded();
            ASSERT_TRUE(QTest::qWaitFor([&] { return outcomes.count() > before; }, waitMs)) << i;
        }
    };

    m_server.setFallback(down); // offline: neither the lookup nor the forecast answers
    openMenus(4);
    // A route of its own takes precedence over the fallback, so the search answers again while the
    // forecast still gets 503.
    m_server.route(QStringLiteral("/v1/search"), found); // the lookup is back, the forecast not yet
    openMenus(3);
    m_server.setFallback(HttpRouteOk(forecastBody));
    openMenus(1);
    ASSERT_TRUE(weather.weatherData());
    // One hour is well past the 900 seconds for which weather counts as fresh, so
    // refreshIfNeeded() acts again.
    clock->advanceMs(3600 * 1000); // stale again, and offline again
    m_server.route(QStringLiteral("/v1/search"), down);
    m_server.setFallback(down);
    openMenus(3);

    QStringList written;
    for (const test::LogCapture::Line& line : capture.lines()) {
        // Lines below Info are left out; what is checked is that a lasting failure does not repeat
        // at Info or above.
        if (line.level >= Log::Level::Info)
            written << line.message;
    }
    // Four rounds offline give one lookup error. With the search back, three rounds give its
    // recovery and one forecast error, then one round gives the forecast's recovery. The last
    // three rounds fail at the lookup again, so they add its error and nothing about the forecast.
    EXPECT_EQ(written,
              (QStringList{QStringLiteral("Geocode error for '<private>': HTTP 503"),
                           QStringLiteral("City lookup works again"), QStringLiteral("Weather API HTTP 503"),
                           QStringLiteral("Weather API answers again"),
                           QStringLiteral("Geocode error for '<private>': HTTP 503")}))
        << written.join(QLatin1Char('|')).toStdString();
}

TEST_F(WeatherManagerTest, BlankCityLooksNothingUp)
{
    WeatherManager& weather = make();
    // Trimming leaves nothing of this city. That is treated as no city set, not as a failed
    // lookup, so the flag stays down.
    weather.setManualCity(QStringLiteral(" \t "));
    weather.setLocationMode(WeatherLocationMode::Manual);
    EXPECT_TRUE(m_geocoder->forward.empty());
    EXPECT_FALSE(weather.isGeocodingCity());
    EXPECT_FALSE(weather.lastFetchFailed());
}

TEST_F(WeatherManagerTest, AutomaticModeNamesThePlaceByReverseLookupAndRemembersOnlyRealNames)
{
    WeatherManager& weather = make();
    weather.setLocationMode(WeatherLocationMode::Automatic);
    // The fake is authorised, so the mode change goes straight to requesting a fix without asking
    // for permission.
    EXPECT_EQ(m_location->locationRequests, 1);

    // The lookup fails: "—" is shown but not remembered.
    m_location->deliver({{10, 10}, {45.75, 4.85}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_geocoder->reverse.size() == 1; }, waitMs));
    // Two fixes were delivered and 45.75 belongs to the second, so the newest fix is the one used.
    EXPECT_EQ(m_geocoder->reverse[0].location.latitude, 45.75);
    m_geocoder->reverse[0].completion({}, QStringLiteral("unreachable"));
    // No wait is needed: the forecast is already in when the name is asked for, so the completion
    // publishes the weather before it returns.
    ASSERT_TRUE(weather.weatherData());
    EXPECT_EQ(weather.weatherData()->cityName, QStringLiteral("\u2014"));
    EXPECT_FALSE(weather.cachedReverseGeocode());

    // Next time it is asked again, and a real name is remembered.
    m_location->deliver({{45.76, 4.86}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_geocoder->reverse.size() == 2; }, waitMs));
    // There is no locality, so the area supplies the name. The missing coordinate does not matter,
    // as the place is already known from the fix.
    m_geocoder->reverse[1].completion({Placemark{std::nullopt, std::nullopt, QStringLiteral("Rhône")}},
                                      std::nullopt);
    EXPECT_EQ(weather.weatherData()->cityName, QStringLiteral("Rhône"));
    ASSERT_TRUE(weather.cachedReverseGeocode());

    // Within 0.05° on both axes the name is reused; 0.06° away it is asked again.
    QSignalSpy published(&weather, &WeatherManager::weatherDataChanged);
    // From the remembered 45.76 and 4.86 this is 0.01 away on each axis, so the forecast is
    // fetched but the name is not asked for again.
    m_location->deliver({{45.77, 4.87}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return published.count() > 0; }, waitMs));
    EXPECT_EQ(m_geocoder->reverse.size(), 2u);
    EXPECT_EQ(weather.weatherData()->cityName, QStringLiteral("Rhône"));
    // The latitude is 0.06 from the remembered 45.76 while the longitude is the same: leaving the
    // range on one axis is enough for a new lookup.
    m_location->deliver({{45.82, 4.86}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_geocoder->reverse.size() == 3; }, waitMs));
}

TEST_F(WeatherManagerTest, LocationUpdatesOutsideAutomaticModeAreIgnored)
{
    WeatherManager& weather = make();
    // No city is set, so manual mode starts no lookup of its own and any request seen later would
    // come from the fix.
    weather.setLocationMode(WeatherLocationMode::Manual);
    m_location->deliver({{1, 2}});
    weather.setLocationMode(WeatherLocationMode::Disabled);
    m_location->deliver({{1, 2}});
    QTest::qWait(50);
    EXPECT_FALSE(weather.lastLocation());
    EXPECT_TRUE(m_server.requests().isEmpty());
}

TEST_F(WeatherManagerTest, PermissionStates)
{
    test::LogCapture capture;
    WeatherManager& weather = make();
    m_location->status = Location::Authorization::NotDetermined;
    weather.setLocationMode(WeatherLocationMode::Automatic);
    // While the permission is undecided only the permission is asked for; the fix has to wait for
    // the answer.
    EXPECT_EQ(m_location->authorizationRequests, 1);
    EXPECT_EQ(m_location->locationRequests, 0);

    m_location->setStatus(Location::Authorization::AuthorizedWhenInUse);
    // The grant itself triggers the request, so the user does not have to switch the mode again.
    EXPECT_EQ(m_location->locationRequests, 1);
    // The hourly and wake refreshes ask only when always authorised.
    weather.startMonitoring();
    wake();
    // Authorised only while in use, the refresh on waking adds no request, so the count stays at
    // 1.
    EXPECT_EQ(m_location->locationRequests, 1);

    m_location->setStatus(Location::Authorization::Denied);
    EXPECT_EQ(capture.messages(QStringLiteral("Weather")),
              QStringList{QStringLiteral("Location access denied")});
    // A refusal is the user's choice and not a failed fetch, so the flag must stay down.
    EXPECT_FALSE(weather.lastFetchFailed());
    Q_EMIT m_location->failed(QStringLiteral("no fix"));
    EXPECT_EQ(capture.count(QStringLiteral("Location error: ")), 1);
}

TEST_F(WeatherManagerTest, StalenessFollowsTheClock)
{
    auto clock = test::FakeClock::install();
    WeatherManager& weather = make();
    // Having no weather at all counts as stale, which is what lets the first refresh go ahead.
    EXPECT_TRUE(weather.isCacheStale());
    startManual(weather, QStringLiteral("Lyon"), FakeGeocoder::place(45.75, 4.85, QStringLiteral("Lyon")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return weather.weatherData().has_value(); }, waitMs));
    EXPECT_FALSE(weather.isCacheStale());
    clock->advanceMs(900 * 1000);
    // At exactly 900 seconds the weather is still fresh; the limit itself belongs to the fresh
    // side.
    EXPECT_FALSE(weather.isCacheStale());
    weather.refreshIfNeeded();
    EXPECT_EQ(m_geocoder->forward.size(), 1u);
    clock->advanceMs(1000);
    // One second more, at 901, tips it over, and the refresh below makes the second lookup.
    EXPECT_TRUE(weather.isCacheStale());
    weather.refreshIfNeeded();
    EXPECT_EQ(m_geocoder->forward.size(), 2u);
    // A fetch date in the future counts as fresh.
    clock->advanceMs(-3600 * 1000);
    // The age is now 901 - 3600 = -2699 seconds. A clock set back thus causes no run of refreshes.
    EXPECT_FALSE(weather.isCacheStale());
}

TEST_F(WeatherManagerTest, ReassigningTheSameModeChangesNothing)
{
    WeatherManager& weather = make();
    startManual(weather, QStringLiteral("Lyon"), FakeGeocoder::place(45.75, 4.85, QStringLiteral("Lyon")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return weather.weatherData().has_value(); }, waitMs));
    ASSERT_TRUE(Defaults::instance().contains(QStringLiteral("WeatherCache")));

    // Opened after the first forecast, so the counts cover only the mode changes below.
    QSignalSpy changed(&AppEvents::instance(), &AppEvents::weatherChanged);
    QSignalSpy syncable(&AppEvents::instance(), &AppEvents::syncableSettingsChanged);
    weather.setLocationMode(WeatherLocationMode::Manual);
    EXPECT_TRUE(weather.weatherData());
    EXPECT_TRUE(weather.lastLocation());
    EXPECT_TRUE(Defaults::instance().contains(QStringLiteral("WeatherCache")));
    // Reassigning manual mode must not look the city up again; one lookup is still the one from
    // startManual().
    EXPECT_EQ(m_geocoder->forward.size(), 1u);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(syncable.count(), 0);

    // Another mode starts afresh: data, place and cache go, monitoring restarts.
    weather.setLocationMode(WeatherLocationMode::Automatic);
    EXPECT_FALSE(weather.weatherData());
    EXPECT_FALSE(weather.lastLocation());
    EXPECT_FALSE(Defaults::instance().contains(QStringLiteral("WeatherCache")));
    EXPECT_TRUE(weather.isMonitoring());
    EXPECT_EQ(m_location->locationRequests, 1);
    // However much the switch clears, it posts each of the two events once.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(syncable.count(), 1);
    EXPECT_EQ(Defaults::instance().stringValue(QStringLiteral("WeatherLocationMode")),
              QStringLiteral("automatic"));

    // Disabling keeps the cache for the next launch.
    m_location->deliver({{45.75, 4.85}}); // named from memory: the city's name at these coordinates
    ASSERT_TRUE(QTest::qWaitFor([&] { return weather.weatherData().has_value(); }, waitMs));
    // The mode change dropped the weather and the place but not the remembered name, so the fix at
    // the same coordinates needs no reverse lookup.
    EXPECT_EQ(weather.weatherData()->cityName, QStringLiteral("Lyon"));
    EXPECT_TRUE(m_geocoder->reverse.empty());
    weather.setLocationMode(WeatherLocationMode::Disabled);
    EXPECT_FALSE(weather.isMonitoring());
    EXPECT_FALSE(weather.weatherData());
    // Unlike a switch between the two active modes, disabling clears the weather in memory only.
    EXPECT_TRUE(Defaults::instance().contains(QStringLiteral("WeatherCache")));
    EXPECT_EQ(Defaults::instance().stringValue(QStringLiteral("WeatherLocationMode")),
              QStringLiteral("disabled"));
}

TEST_F(WeatherManagerTest, SettingsWriteAndPost)
{
    WeatherManager& weather = make();
    QSignalSpy changed(&AppEvents::instance(), &AppEvents::weatherChanged);
    QSignalSpy syncable(&AppEvents::instance(), &AppEvents::syncableSettingsChanged);
    weather.setManualCity(QStringLiteral("Paris"));
    // A new city alone changes nothing on screen, so it is synced but not announced as weather,
    // and no lookup starts.
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(syncable.count(), 1);
    EXPECT_TRUE(m_geocoder->forward.empty());
    weather.setMenuBarOnly(true);
    weather.setDisplayStyle(WeatherDisplayStyle::Horizon);
    weather.setDisplayStyle(WeatherDisplayStyle::Horizon); // unchanged: shown, not synced
    weather.setManualCity(QStringLiteral("Paris"));
    // Shown: the menu bar flag and the style set twice make 3. Synced: the city, the flag and the
    // first style make 3. Repeating the city adds to neither.
    EXPECT_EQ(changed.count(), 3);
    EXPECT_EQ(syncable.count(), 3);
    Defaults& defaults = Defaults::instance();
    EXPECT_EQ(defaults.stringValue(QStringLiteral("WeatherManualCity")), QStringLiteral("Paris"));
    EXPECT_EQ(defaults.boolValue(QStringLiteral("WeatherMenuBarOnly")), true);
    EXPECT_EQ(defaults.stringValue(QStringLiteral("WeatherDisplayStyle")), QStringLiteral("horizon"));
}

TEST_F(WeatherManagerTest, DebugModeReloadsStyleFlagAndCache)
{
    WeatherManager& weather = make();
    startManual(weather, QStringLiteral("Lyon"), FakeGeocoder::place(45.75, 4.85, QStringLiteral("Lyon")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return weather.weatherData().has_value(); }, waitMs));
    weather.setDisplayStyle(WeatherDisplayStyle::Cristal);

    QSignalSpy changed(&AppEvents::instance(), &AppEvents::weatherChanged);
    QSignalSpy syncable(&AppEvents::instance(), &AppEvents::syncableSettingsChanged);
    DebugModeManager::shared().enableDebugMode();
    EXPECT_EQ(changed.count(), 3);
    // Only the style differs between the two sets (the store takes no date from a switch).
    EXPECT_EQ(syncable.count(), 1);
    // The debug set has no style of its own yet, so the default replaces Cristal.
    EXPECT_EQ(weather.displayStyle(), WeatherDisplayStyle::Aurora);
    EXPECT_EQ(weather.locationMode(), WeatherLocationMode::Manual);
    EXPECT_EQ(weather.manualCity(), QStringLiteral("Lyon"));
    ASSERT_TRUE(weather.weatherData()); // no debug cache: the data stay
    Defaults& defaults = Defaults::instance();
    // The values in use are also written under the debug names, beside the normal ones and not
    // over them.
    EXPECT_EQ(defaults.stringValue(QStringLiteral("debug_WeatherDisplayStyle")), QStringLiteral("aurora"));
    EXPECT_EQ(defaults.boolValue(QStringLiteral("debug_WeatherMenuBarOnly")), false);
    // Mode and city have no debug copy: both sets share them, which is why they survived the
    // switch above.
    EXPECT_FALSE(defaults.contains(QStringLiteral("debug_WeatherLocationMode")));
    DebugModeManager::shared().disableDebugMode();
    // Cristal comes back from the normal set, which the write of aurora under the debug name did
    // not touch.
    EXPECT_EQ(weather.displayStyle(), WeatherDisplayStyle::Cristal);
}

TEST_F(WeatherManagerTest, FahrenheitOnlyForTheUsMeasurementSystem)
{
    const QLocale saved;
    // The British case shares its language with the American one and still gives Celsius, so the
    // territory decides and not the language.
    const std::pair<QLocale, WeatherTemperatureUnit> cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), WeatherTemperatureUnit::Fahrenheit},
        {QLocale(QLocale::English, QLocale::UnitedKingdom), WeatherTemperatureUnit::Celsius},
        {QLocale(QLocale::French, QLocale::France), WeatherTemperatureUnit::Celsius},
    };
    for (const auto& [locale, unit] : cases) {
        QLocale::setDefault(locale);
        // The unit is read from the default locale at each call, so a changed locale takes effect
        // without a new manager.
        EXPECT_EQ(WeatherManager::temperatureUnit(), unit) << locale.name().toStdString();
    }
    QLocale::setDefault(saved);
}

} // namespace
} // namespace marbletray

#include "WeatherManagerTest.moc"
