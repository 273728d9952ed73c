/*
 * Translates weather enums to and from their raw strings, turns weather codes into text keys and
 * icon names, and converts a weather record to and from JSON. Each enum has one table that serves
 * both directions, so the two cannot disagree. encode() and fromJson() must agree on field names
 * and date style, with decode() only adding the parsing step in front. Both conversions give
 * either a complete record or nothing, the coordinates being the only optional fields.
 */
#include "widgets/WeatherData.h"

#include "model/LinkCoding.h"
#include "platform/Strings.h"
#include "platform/json/JsonFields.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cmath>
#include <utility>

namespace marbletray {
namespace {

// The row count is part of the type and must match the rows listed: a count that is too high
// compiles, but leaves zero-filled rows with a null text pointer.
template <typename E, size_t N> using RawTable = std::array<std::pair<E, const char*>, N>;

constexpr RawTable<WeatherLocationMode, 3> locationModes{{
    {WeatherLocationMode::Disabled, "disabled"},
    {WeatherLocationMode::Automatic, "automatic"},
    {WeatherLocationMode::Manual, "manual"},
}};

constexpr RawTable<WeatherDisplayStyle, 5> displayStyles{{
    {WeatherDisplayStyle::Aurora, "aurora"},
    {WeatherDisplayStyle::Brume, "brume"},
    {WeatherDisplayStyle::Horizon, "horizon"},
    {WeatherDisplayStyle::Cristal, "cristal"},
    {WeatherDisplayStyle::Zephyr, "zephyr"},
}};

constexpr RawTable<WeatherTemperatureUnit, 2> temperatureUnits{{
    {WeatherTemperatureUnit::Celsius, "celsius"},
    {WeatherTemperatureUnit::Fahrenheit, "fahrenheit"},
}};

// Gives a null string for a value that has no row, so a new enumerator needs a row in its table as
// well.
template <typename E, size_t N> QString rawOf(const RawTable<E, N>& table, E value)
{
    for (const auto& [e, raw] : table) {
        if (e == value)
            return QString::fromLatin1(raw);
    }
    return {};
}

// The comparison is exact and case-sensitive: "manual" is found, "Manual" gives nullopt.
template <typename E, size_t N> std::optional<E> caseOf(const RawTable<E, N>& table, const QString& raw)
{
    for (const auto& [e, text] : table) {
        if (raw == QLatin1String(text))
            return e;
    }
    return std::nullopt;
}

} // namespace

QString rawValue(WeatherLocationMode mode)
{
    return rawOf(locationModes, mode);
}

QString rawValue(WeatherDisplayStyle style)
{
    return rawOf(displayStyles, style);
}

QString rawValue(WeatherTemperatureUnit unit)
{
    return rawOf(temperatureUnits, unit);
}

std::optional<WeatherLocationMode> weatherLocationModeFrom(const QString& raw)
{
    return caseOf(locationModes, raw);
}

std::optional<WeatherDisplayStyle> weatherDisplayStyleFrom(const QString& raw)
{
    return caseOf(displayStyles, raw);
}

std::optional<WeatherTemperatureUnit> weatherTemperatureUnitFrom(const QString& raw)
{
    return caseOf(temperatureUnits, raw);
}

// A code not listed, such as 4, keeps the initial cloudy key, so the result is never empty. Code 3
// has its own overcast key, although conditionIcon() shows the same cloud for both.
QString WeatherData::conditionKey(qint64 code)
{
    const char* key = "weather.condition.cloudy";
    switch (code) {
    case 0:
        key = "weather.condition.clear";
        break;
    case 1:
        key = "weather.condition.mainlyClear";
        break;
    case 2:
        key = "weather.condition.partlyCloudy";
        break;
    case 3:
        key = "weather.condition.overcast";
        break;
    case 45:
    case 48:
        key = "weather.condition.fog";
        break;
    case 51:
    case 53:
    case 55:
        key = "weather.condition.drizzle";
        break;
    case 56:
    case 57:
        key = "weather.condition.freezingDrizzle";
        break;
    case 61:
    case 63:
    case 65:
        key = "weather.condition.rain";
        break;
    case 66:
    case 67:
        key = "weather.condition.freezingRain";
        break;
    case 71:
    case 73:
    case 75:
    case 77:
        key = "weather.condition.snow";
        break;
    case 80:
    case 81:
    case 82:
        key = "weather.condition.showers";
        break;
    case 85:
    case 86:
        key = "weather.condition.snowShowers";
        break;
    case 95:
    case 96:
    case 99:
        key = "weather.condition.thunderstorm";
        break;
    default:
        break;
    }
    return QString::fromLatin1(key);
}

// The text is looked up on each call from the code; the record itself holds no description.
QString WeatherData::conditionDescription() const
{
    return Strings::text(conditionKey(weatherCode));
}

// Groups the codes differently from conditionKey(): freezing drizzle and freezing rain share the
// sleet icon, and snow showers share the snow icon. A code added to one switch therefore needs its
// own decision in the other.
QString WeatherData::conditionIcon() const
{
    const char* icon = "cloud.fill";
    switch (weatherCode) {
    case 0:
        // Day and night matter for codes 0 to 2 only. At night, 0 and 1 both give the moon, while
        // their descriptions still differ.
        icon = isDay ? "sun.max.fill" : "moon.fill";
        break;
    case 1:
        icon = isDay ? "sun.min.fill" : "moon.fill";
        break;
    case 2:
        icon = isDay ? "cloud.sun.fill" : "cloud.moon.fill";
        break;
    case 3:
        icon = "cloud.fill";
        break;
    case 45:
    case 48:
        icon = "cloud.fog.fill";
        break;
    case 51:
    case 53:
    case 55:
        icon = "cloud.drizzle.fill";
        break;
    case 56:
    case 57:
    case 66:
    case 67:
        icon = "cloud.sleet.fill";
        break;
    case 61:
    case 63:
    case 65:
        icon = "cloud.rain.fill";
        break;
    case 71:
    case 73:
    case 75:
    case 77:
    case 85:
    case 86:
        icon = "cloud.snow.fill";
        break;
    case 80:
    case 81:
    case 82:
        icon = "cloud.heavyrain.fill";
        break;
    case 95:
    case 96:
    case 99:
        icon = "cloud.bolt.rain.fill";
        break;
    default:
        break;
    }
    return QString::fromLatin1(icon);
}

// Gives nullopt instead of a partial document when a number is not finite or the date is invalid.
std::optional<QByteArray> WeatherData::encode() const
{
    // JSON has no NaN or infinity, and nlohmann writes them as null, so a required temperature
    // would be lost on the way.
    const auto finite = [](double v) { return std::isfinite(v); };
    if (!finite(temperatureCurrent) || !finite(temperatureMin) || !finite(temperatureMax) ||
        (latitude && !finite(*latitude)) || (longitude && !finite(*longitude)) || !fetchDate.isValid())
        return std::nullopt;
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    object["temperatureCurrent"] = temperatureCurrent;
    object["temperatureMin"] = temperatureMin;
    object["temperatureMax"] = temperatureMax;
    object["weatherCode"] = weatherCode;
    object["isDay"] = isDay;
    // toStdString() yields UTF-8, the encoding nlohmann expects in its strings; accented city
    // names depend on it.
    object["cityName"] = cityName.toStdString();
    // The date style must be the one fromJson() passes to decodeDate(), or stored dates would be
    // read on another scale.
    object["fetchDate"] = LinkCoding::encodeDate(fetchDate, LinkCoding::DateStyle::ReferenceSeconds);
    // An absent coordinate leaves its key out altogether. The two are handled separately, so one
    // can be written without the other.
    if (latitude)
        object["latitude"] = *latitude;
    if (longitude)
        object["longitude"] = *longitude;
    return LinkCoding::dump(object, LinkCoding::userDefaultsEncoder());
}

// Unparsable bytes and a document of the wrong shape both end as nullopt; the caller cannot tell
// them apart.
std::optional<WeatherData> WeatherData::decode(const QByteArray& bytes)
{
    const std::optional<nlohmann::ordered_json> document = LinkCoding::parseJson(bytes);
    if (!document)
        return std::nullopt;
    return fromJson(*document);
}

// Keys it does not know are ignored. The weather code is not checked against a range, because
// conditionKey() and conditionIcon() have a fallback for unknown codes.
std::optional<WeatherData> WeatherData::fromJson(const nlohmann::ordered_json& value)
{
    if (!value.is_object())
        return std::nullopt;
    WeatherData data;
    const auto current = JsonFields::doubleAt(value, "temperatureCurrent");
    const auto low = JsonFields::doubleAt(value, "temperatureMin");
    const auto high = JsonFields::doubleAt(value, "temperatureMax");
    const auto code = JsonFields::int64At(value, "weatherCode");
    const auto day = JsonFields::boolAt(value, "isDay");
    const auto city = JsonFields::stringAt(value, "cityName");
    // The contains() test comes first because at() throws on a missing key; this way a missing
    // date is refused like the other required fields.
    const auto fetched =
        value.contains("fetchDate")
            ? LinkCoding::decodeDate(value.at("fetchDate"), LinkCoding::DateStyle::ReferenceSeconds)
            : std::nullopt;
    // Tests whether each value is present, not what it is: a temperature of 0, code 0 or isDay
    // false all pass. One missing field rejects the whole record, so no default can pass for a
    // reading.
    if (!current || !low || !high || !code || !day || !city || !fetched)
        return std::nullopt;
    data.temperatureCurrent = *current;
    data.temperatureMin = *low;
    data.temperatureMax = *high;
    data.weatherCode = *code;
    data.isDay = *day;
    data.cityName = *city;
    data.fetchDate = *fetched;
    // A coordinate of another type than a number reads as absent, like a null.
    data.latitude = JsonFields::doubleAt(value, "latitude");
    data.longitude = JsonFields::doubleAt(value, "longitude");
    return data;
}

} // namespace marbletray
