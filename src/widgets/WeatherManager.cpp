/*
 * Turns a machine location or a typed city into one current weather value, announced through
 * signals and kept in the settings. A timer tick, a wake, a new mode or a stale menu starts an
 * update, which gets coordinates from the location service or the geocoder. Both routes meet in
 * fetchWeather; publishWeather then finds a place name and finishPublishing stores, caches and
 * announces the result. The steps are asynchronous, so lookup and forecast callbacks carry the
 * generation they started under and give up when it has moved on. Location updates carry none and
 * are checked against the mode instead.
 */
#include "widgets/WeatherManager.h"

#include "launch/CappedFetcher.h"
#include "model/DebugModeManager.h"
#include "platform/AppEvents.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/Timings.h"
#include "platform/desktop/Session.h"
#include "platform/settings/Defaults.h"
#include "platform/system/GeoclueLocation.h"
#include "widgets/WebGeocoder.h"

#include <QLocale>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrl>

#include <cmath>

namespace marbletray {
namespace {

const Log weatherManagerLog("Weather");

// Returns a reference to the pointer itself, so shared() can fill the slot and resetForTesting()
// can empty it. The pointer has no destructor, so the instance lives until resetForTesting()
// deletes it.
WeatherManager*& sharedWeatherManager()
{
    static WeatherManager* instance = nullptr;
    return instance;
}

// The environment variable replaces the default host when it is set and not empty. All trailing
// slashes are cut, so a value ending in "//" loses both before the request text is built on it.
QString forecastBase()
{
    QString base = qEnvironmentVariable("MARBLETRAY_WEATHER_BASE");
    if (base.isEmpty())
        base = QStringLiteral("https://api.open-meteo.com");
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base;
}

// The platform's white-space set of the city field: Unicode space separators and the tab,
// not line breaks.
QString trimmedCity(const QString& city)
{
    const auto isBlank = [](QChar c) {
        return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
    };
    // For a space, a tab, "Paris" and a space (size 8), begin stops at 2 and end at 7, so mid(2,
    // 5) is "Paris". For blank text begin reaches end, the second loop does not run and the result
    // is empty.
    qsizetype begin = 0;
    qsizetype end = city.size();
    while (begin < end && isBlank(city.at(begin)))
        ++begin;
    while (end > begin && isBlank(city.at(end - 1)))
        --end;
    return city.mid(begin, end - begin);
}

// Shown as the city when a reverse lookup gives no name. It is never put in
// m_cachedReverseGeocode, so it cannot stand in for a real name later.
const QString noPlaceName = QStringLiteral("\u2014");

} // namespace

WeatherManager& WeatherManager::shared()
{
    // Must stay a reference: the assignment below has to write through to the static slot, or each
    // call would build another service.
    WeatherManager*& instance = sharedWeatherManager();
    if (!instance) {
        // The geocoder shares the service's own fetcher, so both keep the weather's time-outs.
        auto fetcher = std::make_unique<CappedFetcher>();
        auto geocoder = std::make_unique<WebGeocoder>(*fetcher);
        instance = new WeatherManager(Defaults::instance(), std::make_unique<GeoclueLocation>(),
                                      std::move(geocoder));
        // The geocoder was given this fetcher by reference, so the fetcher has to outlive it. As a
        // child object it is deleted in the QObject base destructor, after the members, m_geocoder
        // among them, are gone. release() then leaves the parent as the only owner.
        fetcher->setParent(instance);
        fetcher.release();
    }
    return *instance;
}

void WeatherManager::resetForTesting()
{
    // Callbacks still pending hold a QPointer, which becomes null here, so they return without
    // touching the deleted object. The slot is then emptied so that the next shared() builds a new
    // instance.
    delete sharedWeatherManager();
    sharedWeatherManager() = nullptr;
}

WeatherManager::WeatherManager(Defaults& defaults, std::unique_ptr<Location> location,
                               std::unique_ptr<Geocoder> geocoder, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_location(std::move(location))
    , m_geocoder(std::move(geocoder))
    , m_fetcher(std::make_unique<CappedFetcher>())
{
    // Debug mode is off at every launch: the plain keys are the current ones. Nothing is
    // written back and nothing is posted.
    std::optional<WeatherLocationMode> mode;
    // A stored text that matches no mode leaves `mode` empty, just like a missing entry, and falls
    // through to the legacy switch: true gives Automatic, false or absent gives Disabled.
    if (const auto raw = m_defaults.stringValue(QLatin1String(baseLocationModeKey)))
        mode = weatherLocationModeFrom(*raw);
    if (!mode) {
        mode = m_defaults.boolValue(QLatin1String(legacyEnabledKey)).value_or(false)
                   ? WeatherLocationMode::Automatic
                   : WeatherLocationMode::Disabled;
    }
    m_locationMode = *mode;
    m_manualCity = m_defaults.stringValue(QLatin1String(baseManualCityKey)).value_or(QString());
    m_menuBarOnly = m_defaults.boolValue(QLatin1String(baseMenuBarOnlyKey)).value_or(false);
    // Two fallbacks: the inner one covers a missing entry, the outer one a stored text that names
    // no style.
    m_displayStyle =
        weatherDisplayStyleFrom(
            m_defaults.stringValue(QLatin1String(baseDisplayStyleKey)).value_or(QStringLiteral("aurora")))
            .value_or(WeatherDisplayStyle::Aurora);

    m_refreshTimer.setTimerType(Qt::VeryCoarseTimer); // a few minutes either way do not matter
    connect(&m_refreshTimer, &QTimer::timeout, this, &WeatherManager::refreshLocation);

    // The location service is optional, so it is tested here and before its use in
    // startMonitoring, refreshLocation and refreshIfNeeded.
    if (m_location) {
        connect(m_location.get(), &Location::locationsUpdated, this, &WeatherManager::handleLocationsUpdated);
        connect(m_location.get(), &Location::failed, this, &WeatherManager::handleLocationFailed);
        connect(m_location.get(), &Location::authorizationChanged, this,
                &WeatherManager::handleAuthorizationChanged);
    }
    // Gives the last stored observation at once, before any request. Nobody can be connected to
    // this object yet, so the change signal reaches no listener.
    loadCache();
    connect(&AppEvents::instance(), &AppEvents::debugModeChanged, this, &WeatherManager::reloadForDebugMode);
    // Connected whether or not the timer runs. In disabled mode refreshLocation does nothing, so a
    // wake is then harmless.
    connect(&Session::instance(), &Session::didWake, this, &WeatherManager::refreshLocation);
}

// Defined here because the header only forward-declares CappedFetcher, and unique_ptr needs the
// complete type to delete it.
WeatherManager::~WeatherManager() = default;

// ---- Keys ----------------------------------------------------------------------------------

QString WeatherManager::cacheKey() const
{
    // The key is worked out on each call rather than stored, so reads and writes follow debug mode
    // as soon as it changes.
    return DebugModeManager::shared().key(QLatin1String(baseCacheKey));
}

QString WeatherManager::locationModeKey() const
{
    return DebugModeManager::shared().key(QLatin1String(baseLocationModeKey));
}

QString WeatherManager::manualCityKey() const
{
    return DebugModeManager::shared().key(QLatin1String(baseManualCityKey));
}

QString WeatherManager::menuBarOnlyKey() const
{
    return DebugModeManager::shared().key(QLatin1String(baseMenuBarOnlyKey));
}

QString WeatherManager::displayStyleKey() const
{
    return DebugModeManager::shared().key(QLatin1String(baseDisplayStyleKey));
}

// ---- Settings ------------------------------------------------------------------------------

void WeatherManager::setLocationMode(WeatherLocationMode mode)
{
    // The same mode again (an import or a sync carrying it) is no change: the weather on
    // show, the cache and the monitoring stay as they are.
    if (mode == m_locationMode)
        return;
    // Set before any signal and before startMonitoring(), since isEnabled() and the switch there
    // read the new mode.
    m_locationMode = mode;
    // Whatever was asked for before answers another question now.
    ++m_generation;
    // A dropped reply returns before it touches this state, so it is cleared here. Otherwise
    // isGeocodingCity would stay true after a lookup was abandoned.
    m_forecastInFlight.reset();
    m_geocodeInFlight.reset();
    setIsGeocodingCity(false);
    Q_EMIT locationModeChanged();
    m_defaults.setValue(locationModeKey(), rawValue(mode));
    // Coordinates found under the old mode must go: a manual-mode refresh uses m_lastLocation
    // without a lookup and would otherwise fetch the machine's position.
    setLastLocation(std::nullopt);
    // Has to come before startMonitoring(), which may set the flag again at once when access is
    // denied.
    setLocationUnavailable(false);
    if (isEnabled()) {
        // The old place's data and cache entry are dropped before the new update starts, so they
        // are not shown under the new mode while it runs.
        setWeatherData(std::nullopt);
        saveCache(std::nullopt);
        startMonitoring();
    } else {
        stopMonitoring();
        setWeatherData(std::nullopt);
    }
    Q_EMIT AppEvents::instance().weatherChanged();
    Q_EMIT AppEvents::instance().syncableSettingsChanged();
}

void WeatherManager::setManualCity(const QString& city)
{
    // Taken before m_manualCity is overwritten. Setting the same city still emits
    // manualCityChanged and writes the setting, but it neither abandons a running lookup nor
    // reports a syncable change.
    const bool changed = m_manualCity != city;
    if (city != m_manualCity) {
        // A lookup of the previous city must not land as this one.
        ++m_generation;
        m_forecastInFlight.reset();
        m_geocodeInFlight.reset();
        setIsGeocodingCity(false);
    }
    m_manualCity = city;
    Q_EMIT manualCityChanged();
    m_defaults.setValue(manualCityKey(), city);
    if (changed)
        Q_EMIT AppEvents::instance().syncableSettingsChanged();
}

// Reads the default locale on each call, so nothing has to be kept up to date here. Only display
// is affected; the stored temperatures stay in Celsius.
WeatherTemperatureUnit WeatherManager::temperatureUnit()
{
    // The UK's imperial system keeps Celsius for weather.
    return QLocale().measurementSystem() == QLocale::ImperialUSSystem ? WeatherTemperatureUnit::Fahrenheit
                                                                      : WeatherTemperatureUnit::Celsius;
}

void WeatherManager::setMenuBarOnly(bool menuBarOnly)
{
    // Compared before the assignment. The write and the weatherChanged signal happen on every
    // call, while syncableSettingsChanged is kept for real changes.
    const bool changed = m_menuBarOnly != menuBarOnly;
    m_menuBarOnly = menuBarOnly;
    Q_EMIT menuBarOnlyChanged();
    m_defaults.setValue(menuBarOnlyKey(), menuBarOnly);
    Q_EMIT AppEvents::instance().weatherChanged();
    if (changed)
        Q_EMIT AppEvents::instance().syncableSettingsChanged();
}

void WeatherManager::setDisplayStyle(WeatherDisplayStyle style)
{
    const bool changed = m_displayStyle != style;
    m_displayStyle = style;
    Q_EMIT displayStyleChanged();
    m_defaults.setValue(displayStyleKey(), rawValue(style));
    Q_EMIT AppEvents::instance().weatherChanged();
    if (changed)
        Q_EMIT AppEvents::instance().syncableSettingsChanged();
}

void WeatherManager::setWeatherData(std::optional<WeatherData> data)
{
    // No comparison is made: each call emits, even when none replaces none. The flag setters below
    // differ and stay silent when the value is the same.
    m_weatherData = std::move(data);
    Q_EMIT weatherDataChanged();
}

void WeatherManager::setIsGeocodingCity(bool geocoding)
{
    if (m_isGeocodingCity == geocoding)
        return;
    m_isGeocodingCity = geocoding;
    Q_EMIT isGeocodingCityChanged();
}

void WeatherManager::setLastLocation(std::optional<Coordinate> location)
{
    m_lastLocation = location;
    Q_EMIT lastLocationChanged();
}

void WeatherManager::setLastFetchFailed(bool failed)
{
    if (m_lastFetchFailed == failed)
        return;
    m_lastFetchFailed = failed;
    Q_EMIT lastFetchFailedChanged();
}

void WeatherManager::setLocationUnavailable(bool unavailable)
{
    if (m_locationUnavailable == unavailable)
        return;
    m_locationUnavailable = unavailable;
    Q_EMIT isLocationUnavailableChanged();
}

void WeatherManager::reloadForDebugMode()
{
    // The key functions already answer for the new debug state here. Going through the setters
    // notifies listeners, and also writes the value, or its default when absent, under the new
    // key.
    setMenuBarOnly(m_defaults.boolValue(menuBarOnlyKey()).value_or(false));
    setDisplayStyle(
        weatherDisplayStyleFrom(m_defaults.stringValue(displayStyleKey()).value_or(QStringLiteral("aurora")))
            .value_or(WeatherDisplayStyle::Aurora));
    loadCache();
    Q_EMIT AppEvents::instance().weatherChanged();
}

// ---- Monitoring ----------------------------------------------------------------------------

void WeatherManager::startMonitoring()
{
    // Starting a running QTimer restarts it, so repeated calls leave one timer and push the next
    // tick a full interval away.
    m_refreshTimer.start(Timings::current().weatherRefreshIntervalMs);
    switch (m_locationMode) {
    case WeatherLocationMode::Disabled:
        break;
    case WeatherLocationMode::Automatic:
        if (!m_location)
            break;
        switch (m_location->authorizationStatus()) {
        case Location::Authorization::NotDetermined:
            // No location is requested yet. handleAuthorizationChanged() does that once the answer
            // is a grant.
            m_location->requestWhenInUseAuthorization();
            break;
        case Location::Authorization::AuthorizedAlways:
            m_location->requestLocation();
            break;
        case Location::Authorization::AuthorizedWhenInUse:
            // Asked on the authorisation change, not by the timed refreshes.
            break;
        case Location::Authorization::Restricted:
        case Location::Authorization::Denied:
            // Said at once: no location will come by waiting.
            setLocationUnavailable(true);
            break;
        }
        break;
    case WeatherLocationMode::Manual:
        geocodeAndFetch();
        break;
    }
}

void WeatherManager::stopMonitoring()
{
    // Stops the timed refreshes only. Requests already sent still get their replies, and wake or a
    // menu can still start an update while a mode is enabled.
    m_refreshTimer.stop();
}

void WeatherManager::refreshLocation()
{
    switch (m_locationMode) {
    case WeatherLocationMode::Disabled:
        break;
    case WeatherLocationMode::Automatic:
        if (m_location && m_location->authorizationStatus() == Location::Authorization::AuthorizedAlways)
            m_location->requestLocation();
        break;
    case WeatherLocationMode::Manual:
        // Known coordinates save a city lookup. No name is passed, so publishWeather takes the
        // remembered one when it is close enough.
        if (m_lastLocation)
            fetchWeather(m_lastLocation->latitude, m_lastLocation->longitude, std::nullopt);
        else
            geocodeAndFetch();
        break;
    }
}

// ---- Location and geocoding ----------------------------------------------------------------

void WeatherManager::geocodeAndFetch()
{
    // Only the lookup uses the trimmed text; the setting keeps what was typed. A blank city ends
    // here without a lookup and without marking a failure.
    const QString city = trimmedCity(m_manualCity);
    if (city.isEmpty())
        return;
    // One lookup at a time: the same city asked again while its lookup runs waits for it.
    if (m_geocodeInFlight && *m_geocodeInFlight == m_generation && m_geocodeCity == city)
        return;
    const quint64 generation = m_generation;
    // The in-flight state is set before the geocoder is called. A callback that ran during the
    // call would then clear it, instead of having it set afterwards with nothing left to clear it.
    m_geocodeInFlight = generation;
    m_geocodeCity = city;
    setIsGeocodingCity(true);
    QPointer<WeatherManager> guard(this);
    m_geocoder->geocodeAddressString(
        city, [guard, city, generation](std::vector<Placemark> places, std::optional<QString> error) {
            if (!guard)
                return;
            WeatherManager* self = guard.data();
            if (generation != self->m_generation) {
                weatherManagerLog.debug("Dropped a city lookup for an earlier setting");
                return;
            }
            // Reached only by the current lookup. It is cleared before the result is judged, so a
            // failure as well as a success allows the next lookup.
            self->m_geocodeInFlight.reset();
            self->setIsGeocodingCity(false);
            // Offline, every menu asks again and fails alike: said when the failure begins or
            // changes, and when lookups work again.
            if (error) {
                // The key joins city and error, so the same error for another city counts as a new
                // failure and is logged.
                if (self->m_lookupFailure.begins(city + QLatin1Char('\n') + *error))
                    weatherManagerLog.error("Geocode error for '%{private}s': %{public}s", city, *error);
                self->setLastFetchFailed(true);
                Q_EMIT AppEvents::instance().weatherChanged();
                return;
            }
            // The empty list is tested first because front() needs an element. A place without
            // coordinates is treated as not found, since the forecast request needs them.
            if (places.empty() || !places.front().location) {
                if (self->m_lookupFailure.begins(city))
                    weatherManagerLog.error("No coordinates found for '%{private}s'", city);
                self->setLastFetchFailed(true);
                Q_EMIT AppEvents::instance().weatherChanged();
                return;
            }
            if (self->m_lookupFailure.ends())
                weatherManagerLog.notice("City lookup works again");
            // The geocoder's locality is preferred over the typed text: "paris" is shown as
            // "Paris" if that is what it returns, and stays "paris" if it returns no locality.
            // Either way a name is passed on, so no reverse lookup follows.
            const Placemark& place = places.front();
            self->setLastLocation(place.location);
            self->fetchWeather(place.location->latitude, place.location->longitude,
                               place.locality.value_or(city));
        });
}

void WeatherManager::handleLocationsUpdated(const QList<Coordinate>& locations)
{
    // A position may arrive after the mode was changed; it must not replace a manual city's
    // weather. An empty list is refused here because last() needs an element.
    if (m_locationMode != WeatherLocationMode::Automatic || locations.isEmpty())
        return;
    const Coordinate location = locations.last();
    if (m_locationFailure.ends())
        weatherManagerLog.notice("Location found again");
    setLocationUnavailable(false);
    setLastLocation(location);
    fetchWeather(location.latitude, location.longitude, std::nullopt);
}

void WeatherManager::handleLocationFailed(const QString& error)
{
    // The failure is logged in any mode, but the unavailable flag is raised only in automatic
    // mode, where the location is used.
    if (m_locationFailure.begins(error))
        weatherManagerLog.error("Location error: %{public}s", error);
    if (m_locationMode == WeatherLocationMode::Automatic)
        setLocationUnavailable(true);
}

void WeatherManager::handleAuthorizationChanged()
{
    // Runs only through the connection made in the constructor when m_location exists, so the
    // pointer is not tested again.
    switch (m_location->authorizationStatus()) {
    case Location::Authorization::NotDetermined:
        break;
    case Location::Authorization::Restricted:
    case Location::Authorization::Denied:
        weatherManagerLog.error("Location access denied");
        if (m_locationMode == WeatherLocationMode::Automatic)
            setLocationUnavailable(true);
        break;
    case Location::Authorization::AuthorizedAlways:
    case Location::Authorization::AuthorizedWhenInUse:
        // Both kinds of grant lead to a request. For AuthorizedWhenInUse this is the place where
        // the request is made, as startMonitoring and refreshLocation pass it over.
        if (isEnabled() && m_locationMode == WeatherLocationMode::Automatic)
            m_location->requestLocation();
        break;
    }
}

// ---- Forecast ------------------------------------------------------------------------------

void WeatherManager::fetchWeather(double latitude, double longitude,
                                  const std::optional<QString>& overrideCityName)
{
    const QUrl url(OpenMeteoResponse::requestText(forecastBase(), latitude, longitude));
    if (!url.isValid())
        return;
    // One forecast at a time for the current setting; the next refresh catches up.
    if (m_forecastInFlight && *m_forecastInFlight == m_generation)
        return;
    // Copied into the callback for comparison. If the city changes while generation 4 is in
    // flight, m_generation becomes 5 and the reply that carries 4 is dropped.
    const quint64 generation = m_generation;
    m_forecastInFlight = generation;
    QPointer<WeatherManager> guard(this);
    const Timings& timings = Timings::current();
    // The reply is limited to 256 * 1024 = 262144 bytes, and both time-outs come from the current
    // Timings. The name is captured by copy, because the caller's argument is gone by the time the
    // reply arrives.
    m_fetcher->fetch(
        QNetworkRequest(url),
        FetchLimits{maxForecastBytes, timings.weatherRequestTimeoutMs, timings.weatherResourceTimeoutMs},
        [guard, generation, latitude, longitude, overrideCityName](
            std::optional<QByteArray> data, std::optional<FetchResponse> response, const QString& error) {
            WeatherManager* self = guard.data();
            if (!self)
                return;
            // This test must come before the reset below: by now m_forecastInFlight may belong to
            // a newer request, and clearing it would let a second one start beside it.
            if (generation != self->m_generation) {
                weatherManagerLog.debug("Dropped a forecast for an earlier setting");
                return;
            }
            self->m_forecastInFlight.reset();
            // Any status outside 200 to 299 is refused: 204 passes, 304 and 500 do not. Without a
            // response there is no status, and the data alone decide.
            const std::optional<qint64> refusedStatus =
                response && (response->statusCode < 200 || response->statusCode > 299)
                    ? std::optional<qint64>(response->statusCode)
                    : std::nullopt;
            // The body of a refused reply is not parsed, so an error page cannot be logged as a
            // decode failure.
            const std::optional<OpenMeteoResponse> decoded =
                data && !refusedStatus ? OpenMeteoResponse::decode(*data) : std::nullopt;
            // The causes are tested from outside in: a refused status, then no data, then data
            // that did not decode. Each has its own episode key, so going from one cause to
            // another is logged again.
            if (!decoded) {
                // Each refresh fails alike while offline: said when the failure begins or
                // changes, and once the forecast comes again.
                if (refusedStatus) {
                    if (self->m_forecastFailure.begins(QString::number(*refusedStatus)))
                        weatherManagerLog.error("Weather API HTTP %{public}ld", *refusedStatus);
                } else if (!data) {
                    if (self->m_forecastFailure.begins(error))
                        weatherManagerLog.error("Weather API error: %{public}s", error);
                } else if (self->m_forecastFailure.begins(QStringLiteral("decode"))) {
                    weatherManagerLog.error("Weather JSON decode error or empty data");
                }
                self->reportFetchError();
                return;
            }
            if (self->m_forecastFailure.ends())
                weatherManagerLog.notice("Weather API answers again");
            // The captured coordinates are passed on rather than m_lastLocation, which may have
            // moved since the request was sent.
            self->publishWeather(*decoded, latitude, longitude, overrideCityName);
        });
}

void WeatherManager::reportFetchError()
{
    // The previous observation and its cache entry are left alone, so old weather can still be
    // shown beside the failed flag. weatherChanged is sent even when the flag was already set.
    setLastFetchFailed(true);
    Q_EMIT AppEvents::instance().weatherChanged();
}

void WeatherManager::publishWeather(const OpenMeteoResponse& decoded, double latitude, double longitude,
                                    const std::optional<QString>& overrideCityName)
{
    // The known name is remembered with its coordinates, so that later refreshes by coordinates
    // alone show the same city without a reverse lookup.
    if (overrideCityName) {
        m_cachedReverseGeocode = CachedPlace{latitude, longitude, *overrideCityName};
        finishPublishing(decoded, latitude, longitude, *overrideCityName);
        return;
    }
    // Both axes must be closer than 0.05 degrees. With 48.85, 2.35 remembered, 48.88, 2.37 differs
    // by 0.03 and 0.02 and reuses the name; 48.88, 2.41 differs by 0.06 in longitude and is looked
    // up.
    if (m_cachedReverseGeocode && std::fabs(m_cachedReverseGeocode->lat - latitude) < placeRadiusDegrees &&
        std::fabs(m_cachedReverseGeocode->lon - longitude) < placeRadiusDegrees) {
        finishPublishing(decoded, latitude, longitude, m_cachedReverseGeocode->city);
        return;
    }
    QPointer<WeatherManager> guard(this);
    // The name lookup is a second wait, so the generation is taken and checked again; a mode or
    // city change during it drops the forecast as well.
    const quint64 generation = m_generation;
    m_geocoder->reverseGeocodeLocation(
        Coordinate{latitude, longitude}, [guard, generation, decoded, latitude, longitude](
                                             std::vector<Placemark> places, std::optional<QString> error) {
            if (!guard || generation != guard->m_generation)
                return;
            std::optional<QString> name;
            // The locality comes first and the administrative area is the substitute. It may be
            // absent too, and then `name` stays empty.
            if (!error && !places.empty())
                name = places.front().locality ? places.front().locality : places.front().administrativeArea;
            // Only a real name is remembered: a failed lookup is tried again next time.
            if (name)
                guard->m_cachedReverseGeocode = CachedPlace{latitude, longitude, *name};
            // A missing name does not hold the forecast back: it is published with the
            // placeholder.
            guard->finishPublishing(decoded, latitude, longitude, name.value_or(noPlaceName));
        });
}

void WeatherManager::finishPublishing(const OpenMeteoResponse& decoded, double latitude, double longitude,
                                      const QString& city)
{
    WeatherData data;
    data.temperatureCurrent = decoded.current.temperature_2m;
    // Only the first daily entry is used. An empty list gives 0, since front() on an empty
    // container is undefined.
    data.temperatureMin =
        decoded.daily.temperature_2m_min.empty() ? 0 : decoded.daily.temperature_2m_min.front();
    data.temperatureMax =
        decoded.daily.temperature_2m_max.empty() ? 0 : decoded.daily.temperature_2m_max.front();
    data.weatherCode = decoded.current.weather_code;
    data.isDay = decoded.current.is_day == 1;
    data.cityName = city;
    // The time of publishing, not a time from the forecast. isCacheStale() counts the age from
    // here.
    data.fetchDate = now();
    data.latitude = latitude;
    data.longitude = longitude;
    // The value is copied, not moved, because saveCache() still needs it. weatherChanged comes
    // last, when the data, the failure flag and the cache already agree.
    setWeatherData(data);
    setLastFetchFailed(false);
    saveCache(data);
    Q_EMIT AppEvents::instance().weatherChanged();
}

// ---- Cache ---------------------------------------------------------------------------------

void WeatherManager::saveCache(const std::optional<WeatherData>& data)
{
    // No data and data that cannot be encoded end alike: the entry is removed, so an older
    // observation is not left behind to be loaded later.
    std::optional<QByteArray> bytes = data ? data->encode() : std::nullopt;
    if (bytes)
        m_defaults.setValue(cacheKey(), *bytes);
    else
        m_defaults.remove(cacheKey());
}

void WeatherManager::loadCache()
{
    // A missing or undecodable entry leaves m_weatherData as it is. At launch that means none, and
    // isCacheStale() then reports true.
    const std::optional<QByteArray> bytes = m_defaults.dataValue(cacheKey());
    if (!bytes)
        return;
    if (std::optional<WeatherData> data = WeatherData::decode(*bytes))
        setWeatherData(std::move(*data));
}

// The comparison is strict and in milliseconds: an age of exactly 900000 ms is still fresh, 900001
// ms is stale.
bool WeatherManager::isCacheStale() const
{
    if (!m_weatherData)
        return true;
    // A date in the future (the clock was set back) counts as fresh.
    return m_weatherData->fetchDate.msecsTo(now()) > staleAfterSeconds * 1000;
}

void WeatherManager::refreshIfNeeded()
{
    if (!isEnabled() || !isCacheStale())
        return;
    // Manual mode looks the city up again here, even when coordinates are known. Menus built in
    // quick succession do not pile up lookups, because geocodeAndFetch() returns while one for the
    // same city is running.
    switch (m_locationMode) {
    case WeatherLocationMode::Automatic:
        if (m_location)
            m_location->requestLocation();
        break;
    case WeatherLocationMode::Manual:
        geocodeAndFetch();
        break;
    case WeatherLocationMode::Disabled:
        break;
    }
}

} // namespace marbletray
