#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>

namespace marbletray {

/// How the weather finds its place.
enum class WeatherLocationMode
{
    Disabled,
    Automatic,
    Manual,
};

/// The layouts of the menu's weather row.
enum class WeatherDisplayStyle
{
    Aurora,
    Brume,
    Horizon,
    Cristal,
    Zephyr,
};

/// The unit temperatures are shown in (never stored).
enum class WeatherTemperatureUnit
{
    Celsius,
    Fahrenheit,
};

/// Raw values: the stored form of each enumeration. `from…` gives the case whose raw value
/// equals the text exactly, none for any other text.
QString rawValue(WeatherLocationMode mode);
QString rawValue(WeatherDisplayStyle style);
QString rawValue(WeatherTemperatureUnit unit);
std::optional<WeatherLocationMode> weatherLocationModeFrom(const QString& raw);
std::optional<WeatherDisplayStyle> weatherDisplayStyleFrom(const QString& raw);
std::optional<WeatherTemperatureUnit> weatherTemperatureUnitFrom(const QString& raw);

/// One weather observation: what the service publishes, the cache stores and the row draws.
/// Temperatures are degrees Celsius whatever the unit shown.
struct WeatherData
{
    double temperatureCurrent = 0;
    double temperatureMin = 0;
    double temperatureMax = 0;
    qint64 weatherCode = 0;
    bool isDay = true;
    QString cityName;
    QDateTime fetchDate;
    std::optional<double> latitude;
    std::optional<double> longitude;

    /// The localisation key of the condition text of `weatherCode`.
    static QString conditionKey(qint64 weatherCode);
    /// The localised condition text.
    QString conditionDescription() const;
    /// The symbol name of the conditions, by day or by night.
    QString conditionIcon() const;

    /// The stored form: nine keys, the coordinates left out when absent, `fetchDate` in
    /// seconds since 2001-01-01 UTC. None when a number is not finite.
    std::optional<QByteArray> encode() const;
    /// Reads the stored form; none when one of the first seven keys is missing or of another
    /// type. Extra keys are ignored; a null or missing coordinate is absent.
    static std::optional<WeatherData> decode(const QByteArray& bytes);
    static std::optional<WeatherData> fromJson(const nlohmann::ordered_json& value);
};

} // namespace marbletray
