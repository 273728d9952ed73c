/*
 * Tests the weather settings panel together with its manager, using a location and a geocoder that
 * answer when the test says so, and a local server in place of the forecast service. A test first
 * puts the stored settings in place, then calls make() to build the manager and the panel on it.
 * From there it types, clicks or completes a lookup, and checks the status line, the city field
 * and the style cards. Much of it concerns timing: answers that come late, focus that holds back
 * outside changes, and repeated commits that must not start another lookup.
 */
#include "settings/widgets/panels/WeatherPanel.h"

#include "platform/AppEvents.h"
#include "platform/settings/Defaults.h"
#include "settings/widgets/WidgetPreviews.h"
#include "settings/widgets/WidgetStyleCard.h"
#include "support/TempEnvironment.h"
#include "support/TestHttpServer.h"
#include "widgets/WeatherManager.h"
#include "support/Waits.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace marbletray {
namespace {

/// A location that answers when the test says so.
class FakeLocation final : public Location
{
public:
    // Read afresh at each call, so a test can change status after the manager has been built.
    Authorization authorizationStatus() const override { return status; }
    void requestWhenInUseAuthorization() override {}
    // Sends no answer, which leaves the manager waiting until the test calls deliver() or fail().
    void requestLocation() override { ++requests; }
    void deliver(const Coordinate& fix) { Q_EMIT locationsUpdated({fix}); }
    void fail() { Q_EMIT failed(QStringLiteral("location service unavailable")); }

    Authorization status = Authorization::AuthorizedAlways;
    int requests = 0;
};

/// A geocoder that records each lookup; the test completes them.
class FakeGeocoder final : public Geocoder
{
public:
    // Keeping the completion lets a test answer lookups late, out of order or not at all. The
    // address stays empty for a reverse lookup, which has only a coordinate.
    struct Call
    {
        QString address;
        Completion completion;
    };
    void geocodeAddressString(const QString& address, Completion completion) override
    {
        forward.push_back({address, std::move(completion)});
    }
    void reverseGeocodeLocation(const Coordinate&, Completion completion) override
    {
        reverse.push_back({QString(), std::move(completion)});
    }

    std::vector<Call> forward;
    std::vector<Call> reverse;
};

class WeatherPanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running. The server's address must be
        // in the environment before make() creates the manager.
        ASSERT_TRUE(m_server.isListening());
        // Forecasts go to our loopback server, which answers 404 unless told otherwise.
        m_env.setVar("MARBLETRAY_WEATHER_BASE", m_server.base());
    }

    /// The service on the settings as they stand, and its panel.
    void make()
    {
        auto location = std::make_unique<FakeLocation>();
        auto geocoder = std::make_unique<FakeGeocoder>();
        // The manager takes ownership of both objects; these plain pointers stay usable while
        // m_weather lives.
        m_location = location.get();
        m_geocoder = geocoder.get();
        m_weather =
            std::make_unique<WeatherManager>(Defaults::instance(), std::move(location), std::move(geocoder));
        m_panel = std::make_unique<WeatherPanel>(*m_weather);
    }

    /// Shows the panel in an active window and puts the focus into the city field.
    QLineEdit* focusCity()
    {
        m_panel->show();
        m_panel->activateWindow();
        // A field gets the keyboard focus only in an active window. EXPECT is used because ASSERT
        // returns without a value, which a function returning a pointer does not allow.
        EXPECT_TRUE(QTest::qWaitForWindowActive(m_panel.get(), marbletray::test::waitMs));
        QLineEdit* city = cityField();
        city->setFocus();
        EXPECT_TRUE(city->hasFocus());
        return city;
    }

    /// Moves the focus out of the city field to another field of the same window.
    void leaveCity()
    {
        // Owned by the panel, so it is deleted with it. Taking the focus is what ends the editing
        // in the city field, and the events are processed so that queued work runs before the
        // caller checks.
        auto* other = new QLineEdit(m_panel.get());
        other->show();
        other->setFocus();
        QCoreApplication::processEvents();
    }

    QLineEdit* cityField() const { return m_panel->findChild<QLineEdit*>(QStringLiteral("cityLineEdit")); }
    QWidget* part(const char* name) const { return m_panel->findChild<QWidget*>(QLatin1String(name)); }
    bool shown(const char* name) const { return part(name)->isVisibleTo(m_panel.get()); }
    WidgetStyleCard* card(WeatherDisplayStyle style) const
    {
        return m_panel->findChild<WidgetStyleCard*>(QStringLiteral("weatherStyleCard_") + rawValue(style));
    }

    test::TempEnvironment m_env;
    test::TestHttpServer m_server;
    FakeLocation* m_location = nullptr;
    FakeGeocoder* m_geocoder = nullptr;
    std::unique_ptr<WeatherManager> m_weather;
    // Built on the manager above, so it is declared after it and destroyed first.
    std::unique_ptr<WeatherPanel> m_panel;
};

TEST_F(WeatherPanelTest, StatusLineTellsWhyThereIsNoWeather)
{
    WeatherData cached = WidgetPreviews::sampleWeather();
    cached.fetchDate = QDateTime::currentDateTimeUtc();
    // before fills the defaults ahead of make(); after acts on the finished manager and its
    // location. An empty text means that no status line may show.
    struct Case
    {
        const char* name;
        std::function<void(Defaults&)> before;
        std::function<void(WeatherManager&, FakeLocation&)> after;
        bool options;
        std::optional<const char*> text;
        const char* symbol;
    };
    const std::vector<Case> table{
        {"disabled", [](Defaults&) {}, [](WeatherManager&, FakeLocation&) {}, false, std::nullopt, ""},
        {"automatic without a location", [](Defaults&) {},
         [](WeatherManager& w, FakeLocation&) { w.setLocationMode(WeatherLocationMode::Automatic); }, true,
         "weather.locationPending", "location.slash"},
        {"automatic, located, no forecast", [](Defaults&) {},
         [](WeatherManager& w, FakeLocation& l) {
             // Once a fix has come the wait for a location is over, and with no forecast yet the
             // line must turn to that instead.
             w.setLocationMode(WeatherLocationMode::Automatic);
             l.deliver({48.85, 2.35});
         },
         true, "weather.unavailable", "exclamationmark.cloud"},
        {"automatic with a forecast",
         [&cached](Defaults& d) {
             // Mode and forecast come from storage here, which covers a start with saved settings;
             // the setter is not called.
             d.setValue(QLatin1String(WeatherManager::baseLocationModeKey), QStringLiteral("automatic"));
             d.setValue(QLatin1String(WeatherManager::baseCacheKey), *cached.encode());
         },
         [](WeatherManager&, FakeLocation&) {}, true, std::nullopt, ""},
        {"manual without a forecast", [](Defaults&) {},
         [](WeatherManager& w, FakeLocation&) { w.setLocationMode(WeatherLocationMode::Manual); }, true,
         std::nullopt, ""},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        // Earlier cases leave a mode and a forecast behind in the shared defaults, which would
        // decide the next one.
        Defaults::instance().remove(QLatin1String(WeatherManager::baseLocationModeKey));
        Defaults::instance().remove(QLatin1String(WeatherManager::baseCacheKey));
        c.before(Defaults::instance());
        make();
        c.after(*m_weather, *m_location);
        EXPECT_EQ(shown("styleWidget"), c.options);
        ASSERT_EQ(shown("statusWidget"), c.text.has_value());
        if (c.text) {
            EXPECT_EQ(m_panel->findChild<QLabel*>(QStringLiteral("statusLabel"))->text(), qtTrId(*c.text));
            EXPECT_EQ(part("statusIconLabel")->property("symbol").toString(), QLatin1String(c.symbol));
        }
        // The panel goes first, because it refers to the manager.
        m_panel.reset();
        m_weather.reset();
    }
}

TEST_F(WeatherPanelTest, WithoutALocationTheLineSaysSoAndOffersACity)
{
    // The first two are refused by the status alone. The last keeps AuthorizedAlways, so the
    // manager does ask, and the test has to fail the request itself.
    const std::pair<const char*, std::function<void(FakeLocation&)>> cases[] = {
        {"refused", [](FakeLocation& l) { l.status = Location::Authorization::Denied; }},
        {"no service", [](FakeLocation& l) { l.status = Location::Authorization::Restricted; }},
        {"no fix", [](FakeLocation&) {}},
    };
    for (const auto& [name, prepare] : cases) {
        SCOPED_TRACE(name);
        // The previous round ended in manual mode, so the stored mode is cleared first.
        Defaults::instance().remove(QLatin1String(WeatherManager::baseLocationModeKey));
        make();
        prepare(*m_location);
        m_weather->setLocationMode(WeatherLocationMode::Automatic);
        if (m_location->status == Location::Authorization::AuthorizedAlways) {
            // Asked, still waiting: nothing to offer yet; then the fix fails.
            EXPECT_EQ(m_panel->findChild<QLabel*>(QStringLiteral("statusLabel"))->text(),
                      qtTrId("weather.locationPending"));
            EXPECT_FALSE(shown("chooseCityPushButton"));
            m_location->fail();
        }
        EXPECT_TRUE(m_weather->isLocationUnavailable());
        ASSERT_TRUE(shown("statusWidget"));
        EXPECT_EQ(m_panel->findChild<QLabel*>(QStringLiteral("statusLabel"))->text(),
                  qtTrId("weather.locationUnavailable"));
        ASSERT_TRUE(shown("chooseCityPushButton"));

        m_panel->show();
        m_panel->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_panel.get(), marbletray::test::waitMs));
        QLineEdit* city = cityField();
        // One press must do three things: switch to manual mode, show the city field and put the
        // focus there. The focus check is why the window was made active.
        m_panel->findChild<QPushButton*>(QStringLiteral("chooseCityPushButton"))->click();
        EXPECT_EQ(m_weather->locationMode(), WeatherLocationMode::Manual);
        EXPECT_FALSE(m_weather->isLocationUnavailable());
        EXPECT_TRUE(shown("cityLineEdit"));
        EXPECT_TRUE(city->hasFocus());
        EXPECT_FALSE(shown("statusWidget"));
        m_panel.reset();
        m_weather.reset();
    }
}

TEST(WeatherPanelCityTest, TheCityLosesHorizontalBlanksOnly)
{
    // Tabs, the no-break space and the thin space go at the ends, while the blank inside Saint
    // Malo stays. The line feed after Rome stays too, so QString::trimmed() would not fit, as it
    // removes that as well. Blanks alone give an empty city.
    const std::vector<std::pair<QString, QString>> table{
        {QStringLiteral("  Lyon  "), QStringLiteral("Lyon")},
        {QStringLiteral("\tSaint Malo\t"), QStringLiteral("Saint Malo")},
        {QString::fromUtf8("\u00a0Nice\u2009"), QStringLiteral("Nice")},
        {QStringLiteral("Rome\n"), QStringLiteral("Rome\n")},
        {QStringLiteral(" \t "), QString()},
    };
    for (const auto& [typed, committed] : table) {
        SCOPED_TRACE(typed.toStdString());
        EXPECT_EQ(WeatherPanel::trimmedCity(typed), committed);
    }
}

TEST_F(WeatherPanelTest, ThePickerOffersTwoModesAndTheCityRowFollowsManual)
{
    make();
    m_weather->setLocationMode(WeatherLocationMode::Automatic);
    auto* mode = m_panel->findChild<QComboBox*>(QStringLiteral("locationModeComboBox"));
    ASSERT_EQ(mode->count(), 2);
    EXPECT_EQ(mode->currentIndex(), 0);
    EXPECT_FALSE(shown("cityLineEdit"));

    m_weather->setManualCity(QStringLiteral("Lyon"));
    QSignalSpy synced(&AppEvents::instance(), &AppEvents::syncableSettingsChanged);
    Q_EMIT mode->activated(0); // the current mode again
    EXPECT_EQ(synced.count(), 0);
    // Setting the index from code does not emit activated, so the signal is sent by hand to play a
    // user's choice.
    mode->setCurrentIndex(1);
    Q_EMIT mode->activated(1);
    EXPECT_EQ(m_weather->locationMode(), WeatherLocationMode::Manual);
    EXPECT_TRUE(shown("cityLineEdit"));
    EXPECT_EQ(cityField()->text(), QStringLiteral("Lyon"));
}

TEST_F(WeatherPanelTest, ReturnCommitsTheTrimmedCityOnceAndLeavingStartsNoSecondLookup)
{
    make();
    m_weather->setLocationMode(WeatherLocationMode::Manual);
    QLineEdit* city = focusCity();
    QTest::keyClicks(city, QStringLiteral("  Lyon  "));
    QTest::keyClick(city, Qt::Key_Return);
    QCoreApplication::processEvents();
    // Trimming applies to the stored city and the lookup; the field keeps the blanks as typed.
    EXPECT_EQ(m_weather->manualCity(), QStringLiteral("Lyon"));
    ASSERT_EQ(m_geocoder->forward.size(), 1u);
    EXPECT_EQ(m_geocoder->forward.front().address, QStringLiteral("Lyon"));
    EXPECT_EQ(city->text(), QStringLiteral("  Lyon  "));

    QSignalSpy synced(&AppEvents::instance(), &AppEvents::syncableSettingsChanged);
    // The field still holds the blanks, so the comparison has to be made on the trimmed text: it
    // equals the stored Lyon, and neither Return nor leaving does anything more.
    QTest::keyClick(city, Qt::Key_Return);
    leaveCity();
    QCoreApplication::processEvents();
    EXPECT_EQ(m_geocoder->forward.size(), 1u);
    EXPECT_EQ(synced.count(), 0);
}

TEST_F(WeatherPanelTest, AFocusedCityFieldKeepsItsTextAcrossAnOutsideChange)
{
    make();
    m_weather->setLocationMode(WeatherLocationMode::Manual);
    QLineEdit* city = focusCity();
    QTest::keyClicks(city, QStringLiteral("Ber"));
    // The manager takes Paris at once, but the field with the focus is left alone, or the user's
    // typing would be lost.
    m_weather->setManualCity(QStringLiteral("Paris")); // an import, a sync
    EXPECT_EQ(city->text(), QStringLiteral("Ber"));
    EXPECT_TRUE(city->hasFocus());

    leaveCity();
    // The typed text is committed on leaving and replaces Paris. From then on the field has no
    // focus and follows the manager again.
    EXPECT_EQ(m_weather->manualCity(), QStringLiteral("Ber"));
    m_weather->setManualCity(QStringLiteral("Rome"));
    EXPECT_EQ(city->text(), QStringLiteral("Rome"));
}

TEST_F(WeatherPanelTest, ACityLeftAfterTheModeChangedIsStoredButNotLookedUp)
{
    make();
    m_weather->setLocationMode(WeatherLocationMode::Manual);
    QLineEdit* city = focusCity();
    QTest::keyClicks(city, QStringLiteral("Nice"));
    // A sync switches the mode while the user types: the field goes, its text is kept.
    m_weather->setLocationMode(WeatherLocationMode::Automatic);
    // Hiding a field that has the focus takes the focus away, so the city is committed when the
    // mode is already automatic: it is stored, but that mode needs no lookup.
    QCoreApplication::processEvents();
    EXPECT_FALSE(shown("cityLineEdit"));
    EXPECT_EQ(m_weather->manualCity(), QStringLiteral("Nice"));
    EXPECT_TRUE(m_geocoder->forward.empty());
}

TEST_F(WeatherPanelTest, AnAnswerForAnEarlierCityOrModeIsDropped)
{
    make();
    m_weather->setLocationMode(WeatherLocationMode::Manual);
    QLineEdit* city = focusCity();
    QTest::keyClicks(city, QStringLiteral("Lyon"));
    QTest::keyClick(city, Qt::Key_Return);
    QCoreApplication::processEvents();
    city->selectAll();
    QTest::keyClicks(city, QStringLiteral("Nice"));
    QTest::keyClick(city, Qt::Key_Return);
    QCoreApplication::processEvents();
    ASSERT_EQ(m_geocoder->forward.size(), 2u);

    const Placemark lyon{Coordinate{45.76, 4.84}, QStringLiteral("Lyon"), std::nullopt};
    // The first lookup is answered after the second has begun. It must set no location and must
    // not end the busy state, which belongs to Nice.
    m_geocoder->forward.at(0).completion({lyon}, std::nullopt);
    EXPECT_FALSE(m_weather->lastLocation().has_value());
    EXPECT_TRUE(m_weather->isGeocodingCity());

    // With the mode changed, the answer for the latest city is out of date as well.
    m_weather->setLocationMode(WeatherLocationMode::Automatic);
    const Placemark nice{Coordinate{43.70, 7.27}, QStringLiteral("Nice"), std::nullopt};
    m_geocoder->forward.at(1).completion({nice}, std::nullopt);
    EXPECT_FALSE(m_weather->lastLocation().has_value());
    EXPECT_FALSE(shown("cityProgressBar"));
}

TEST_F(WeatherPanelTest, StyleCardsComeInTheirOrderAndOnlyAChangeIsWritten)
{
    make();
    m_weather->setLocationMode(WeatherLocationMode::Manual);
    const QList<WidgetStyleCard*> cards = m_panel->findChildren<WidgetStyleCard*>();
    ASSERT_EQ(cards.size(), 5);
    const std::vector<WeatherDisplayStyle> order{WeatherDisplayStyle::Aurora, WeatherDisplayStyle::Horizon,
                                                 WeatherDisplayStyle::Brume, WeatherDisplayStyle::Cristal,
                                                 WeatherDisplayStyle::Zephyr};
    for (size_t i = 0; i < order.size(); ++i) {
        SCOPED_TRACE(rawValue(order[i]).toStdString());
        EXPECT_EQ(cards.at(int(i)), card(order[i]));
        EXPECT_EQ(cards.at(int(i))->isSelected(), order[i] == WeatherDisplayStyle::Aurora);
        // False for Aurora and Horizon, at 0 and 1; true for Brume, Cristal and Zephyr, at 2 to 4.
        EXPECT_EQ(cards.at(int(i))->hasBackdrop(), i >= 2);
    }

    m_panel->resize(420, 600);
    m_panel->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_panel.get(), marbletray::test::waitMs));
    QSignalSpy synced(&AppEvents::instance(), &AppEvents::syncableSettingsChanged);
    QTest::mouseClick(card(WeatherDisplayStyle::Aurora), Qt::LeftButton);
    EXPECT_EQ(synced.count(), 0);

    // A press on the preview reaches the card, not the row (which would open a web page).
    WidgetStyleCard* horizon = card(WeatherDisplayStyle::Horizon);
    const QPoint onPreview = horizon->preview()->mapTo(m_panel.get(), horizon->preview()->rect().center());
    QTest::mouseClick(m_panel->windowHandle(), Qt::LeftButton, Qt::NoModifier, onPreview);
    EXPECT_EQ(m_weather->displayStyle(), WeatherDisplayStyle::Horizon);
    EXPECT_EQ(synced.count(), 1);
    EXPECT_TRUE(horizon->isSelected());
    EXPECT_FALSE(card(WeatherDisplayStyle::Aurora)->isSelected());
}

TEST_F(WeatherPanelTest, ACityWhoseWeatherCannotBeHadIsSaidWithWhatToDo)
{
    make();
    m_weather->setLocationMode(WeatherLocationMode::Manual);
    m_weather->setManualCity(QStringLiteral("Lyon"));
    m_weather->geocodeAndFetch();
    ASSERT_EQ(m_geocoder->forward.size(), 1u);
    EXPECT_FALSE(shown("statusWidget")) << "nothing to say while the lookup runs";

    // No network: the lookup fails.
    m_geocoder->forward.front().completion({}, QStringLiteral("Network unreachable"));
    ASSERT_TRUE(m_weather->lastFetchFailed());
    ASSERT_TRUE(shown("statusWidget"));
    EXPECT_EQ(m_panel->findChild<QLabel*>(QStringLiteral("statusLabel"))->text(), qtTrId("weather.cityFailed"));
    EXPECT_EQ(part("statusIconLabel")->property("symbol").toString(), QStringLiteral("exclamationmark.cloud"));
    // That button leads from automatic to manual mode, and the mode is manual already.
    EXPECT_FALSE(shown("chooseCityPushButton"));

    // The next lookup runs: the line goes while it does.
    m_weather->setManualCity(QStringLiteral("Lyon, France"));
    // This second lookup is left without an answer, so the missing line shows that starting it
    // clears the earlier failure.
    m_weather->geocodeAndFetch();
    EXPECT_FALSE(shown("statusWidget"));
}

} // namespace
} // namespace marbletray
