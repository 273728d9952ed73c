#pragma once

#include "platform/FailureEpisode.h"
#include "platform/system/Geocoder.h"
#include "platform/system/Location.h"
#include "widgets/OpenMeteoResponse.h"
#include "widgets/WeatherData.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>
#include <optional>

namespace marbletray {

class CappedFetcher;
class Defaults;

/// The weather service: the forecast for the machine's location or a named city, kept in
/// the settings as a cache, refreshed hourly while monitoring, on wake, and when a menu is
/// built after the data went stale. Its four settings ("WeatherLocationMode",
/// "WeatherManualCity", "WeatherMenuBarOnly", "WeatherDisplayStyle") live under debug-aware
/// keys. Only the newest request is answered: a reply for another mode or city is dropped,
/// and one forecast and one city lookup run at a time. Main thread only.
class WeatherManager final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WeatherManager)
    Q_PROPERTY(QString manualCity READ manualCity WRITE setManualCity NOTIFY manualCityChanged)
    Q_PROPERTY(bool menuBarOnly READ menuBarOnly WRITE setMenuBarOnly NOTIFY menuBarOnlyChanged)
    Q_PROPERTY(bool isGeocodingCity READ isGeocodingCity NOTIFY isGeocodingCityChanged)
    Q_PROPERTY(bool lastFetchFailed READ lastFetchFailed NOTIFY lastFetchFailedChanged)
    Q_PROPERTY(bool isEnabled READ isEnabled NOTIFY locationModeChanged)
    Q_PROPERTY(bool isLocationUnavailable READ isLocationUnavailable NOTIFY isLocationUnavailableChanged)

public:
    static constexpr const char* baseCacheKey = "WeatherCache";
    static constexpr const char* baseLocationModeKey = "WeatherLocationMode";
    static constexpr const char* baseManualCityKey = "WeatherManualCity";
    static constexpr const char* baseMenuBarOnlyKey = "WeatherMenuBarOnly";
    static constexpr const char* baseDisplayStyleKey = "WeatherDisplayStyle";
    /// Read at launch only, when no location mode is stored.
    static constexpr const char* legacyEnabledKey = "WeatherWidgetEnabled";
    /// Age after which the data are refreshed when a menu is built.
    static constexpr qint64 staleAfterSeconds = 900;
    /// Coordinates this close (on each axis, strictly) share a remembered place name.
    static constexpr double placeRadiusDegrees = 0.05;
    static constexpr qint64 maxForecastBytes = 256 * 1024;

    /// A remembered place name and the coordinates it belongs to.
    struct CachedPlace
    {
        double lat = 0;
        double lon = 0;
        QString city;
    };

    /// The shared instance, on the shared settings, the desktop's location service and the
    /// public geocoding services.
    static WeatherManager& shared();
    /// Drops the shared instance; for tests.
    static void resetForTesting();

    /// Reads the settings (plain keys) and the cache; starts nothing. `location` and
    /// `geocoder` are owned.
    WeatherManager(Defaults& defaults, std::unique_ptr<Location> location, std::unique_ptr<Geocoder> geocoder,
                   QObject* parent = nullptr);
    ~WeatherManager() override;

    // ---- Published values and settings ----------------------------------------------------

    const std::optional<WeatherData>& weatherData() const { return m_weatherData; }
    WeatherLocationMode locationMode() const { return m_locationMode; }
    /// Stores a new mode and starts afresh: the data and the cache are cleared, and
    /// monitoring starts (enabled) or stops (disabled). The current mode again changes nothing.
    void setLocationMode(WeatherLocationMode mode);
    bool isEnabled() const { return m_locationMode != WeatherLocationMode::Disabled; }
    const QString& manualCity() const { return m_manualCity; }
    /// Stores the city; looks nothing up.
    void setManualCity(const QString& city);
    /// Celsius, or Fahrenheit for the US measurement system.
    static WeatherTemperatureUnit temperatureUnit();
    bool menuBarOnly() const { return m_menuBarOnly; }
    void setMenuBarOnly(bool menuBarOnly);
    WeatherDisplayStyle displayStyle() const { return m_displayStyle; }
    void setDisplayStyle(WeatherDisplayStyle style);
    bool isGeocodingCity() const { return m_isGeocodingCity; }
    const std::optional<Coordinate>& lastLocation() const { return m_lastLocation; }
    bool lastFetchFailed() const { return m_lastFetchFailed; }
    /// In automatic mode: the desktop has no location service, refused us the location or
    /// could not make a fix. Cleared by a fix and by a change of mode.
    bool isLocationUnavailable() const { return m_locationUnavailable; }
    const std::optional<CachedPlace>& cachedReverseGeocode() const { return m_cachedReverseGeocode; }

    // ---- Life cycle -------------------------------------------------------------------------

    /// (Re)starts the hourly refresh and starts one update for the current mode.
    void startMonitoring();
    void stopMonitoring();
    bool isMonitoring() const { return m_refreshTimer.isActive(); }
    /// Looks the manual city up, then fetches its forecast.
    void geocodeAndFetch();
    /// True without data, or when the data are older than 900 s.
    bool isCacheStale() const;
    /// Starts an update when enabled and stale; called each time a menu is built.
    void refreshIfNeeded();

Q_SIGNALS:
    void weatherDataChanged();
    void locationModeChanged();
    void manualCityChanged();
    void menuBarOnlyChanged();
    void displayStyleChanged();
    void isGeocodingCityChanged();
    void lastLocationChanged();
    void lastFetchFailedChanged();
    void isLocationUnavailableChanged();

private:
    QString cacheKey() const;
    QString locationModeKey() const;
    QString manualCityKey() const;
    QString menuBarOnlyKey() const;
    QString displayStyleKey() const;

    void reloadForDebugMode();
    void refreshLocation();
    void handleLocationsUpdated(const QList<Coordinate>& locations);
    void handleLocationFailed(const QString& error);
    void handleAuthorizationChanged();

    void fetchWeather(double latitude, double longitude, const std::optional<QString>& overrideCityName);
    void reportFetchError();
    void publishWeather(const OpenMeteoResponse& decoded, double latitude, double longitude,
                        const std::optional<QString>& overrideCityName);
    void finishPublishing(const OpenMeteoResponse& decoded, double latitude, double longitude,
                          const QString& city);
    void saveCache(const std::optional<WeatherData>& data);
    void loadCache();

    void setWeatherData(std::optional<WeatherData> data);
    void setIsGeocodingCity(bool geocoding);
    void setLastLocation(std::optional<Coordinate> location);
    void setLastFetchFailed(bool failed);
    void setLocationUnavailable(bool unavailable);

    Defaults& m_defaults;
    std::unique_ptr<Location> m_location;
    std::unique_ptr<Geocoder> m_geocoder;
    std::unique_ptr<CappedFetcher> m_fetcher;

    std::optional<WeatherData> m_weatherData;
    WeatherLocationMode m_locationMode = WeatherLocationMode::Disabled;
    QString m_manualCity;
    bool m_menuBarOnly = false;
    WeatherDisplayStyle m_displayStyle = WeatherDisplayStyle::Aurora;
    bool m_isGeocodingCity = false;
    QTimer m_refreshTimer;
    std::optional<Coordinate> m_lastLocation;
    std::optional<CachedPlace> m_cachedReverseGeocode;
    bool m_lastFetchFailed = false;
    bool m_locationUnavailable = false;

    // Which request is current: bumped by every change of mode or city, so that answers to
    // older requests are recognised and dropped.
    quint64 m_generation = 0;
    std::optional<quint64> m_forecastInFlight;
    std::optional<quint64> m_geocodeInFlight;
    QString m_geocodeCity;

    // Failures that come back on every refresh (offline, say) are logged once each way.
    FailureEpisode m_lookupFailure;
    FailureEpisode m_forecastFailure;
    FailureEpisode m_locationFailure;
};

} // namespace marbletray
