/*
 * Covers the weather record that is kept between fetches: how a numeric code turns into a text key
 * and a symbol, and how the record survives being written as JSON and read back. Encoding and
 * decoding both return an optional, since either can fail. The setting enums get the same
 * treatment through their raw strings, where an unknown string gives no value and leaves the
 * fallback to the caller.
 */
#include "widgets/WeatherData.h"

#include <gtest/gtest.h>

namespace marbletray {
namespace {

// One weather code with its text key and the symbols for day and night. The key does not depend on
// the time of day.
struct CodeCase
{
    qint64 code;
    const char* key;
    const char* dayIcon;
    const char* nightIcon;
};

class WeatherCodeTest : public ::testing::TestWithParam<CodeCase>
{};

TEST_P(WeatherCodeTest, KeyAndSymbolByDayAndNight)
{
    const CodeCase& c = GetParam();
    // Only the code and the day flag are set, which is all the symbol depends on.
    WeatherData data;
    data.weatherCode = c.code;
    EXPECT_EQ(WeatherData::conditionKey(c.code), QLatin1String(c.key));
    data.isDay = true;
    EXPECT_EQ(data.conditionIcon(), QLatin1String(c.dayIcon));
    data.isDay = false;
    EXPECT_EQ(data.conditionIcon(), QLatin1String(c.nightIcon));
}

// Codes 0 to 2 change their symbol at night; the other rows use one symbol for both. Freezing
// drizzle and freezing rain share a symbol but keep separate keys. 4, 100 and -1 belong to no
// known condition and fall back to cloudy instead of failing.
INSTANTIATE_TEST_SUITE_P(
    Codes, WeatherCodeTest,
    ::testing::Values(
        CodeCase{0, "weather.condition.clear", "sun.max.fill", "moon.fill"},
        CodeCase{1, "weather.condition.mainlyClear", "sun.min.fill", "moon.fill"},
        CodeCase{2, "weather.condition.partlyCloudy", "cloud.sun.fill", "cloud.moon.fill"},
        CodeCase{3, "weather.condition.overcast", "cloud.fill", "cloud.fill"},
        CodeCase{48, "weather.condition.fog", "cloud.fog.fill", "cloud.fog.fill"},
        CodeCase{53, "weather.condition.drizzle", "cloud.drizzle.fill", "cloud.drizzle.fill"},
        CodeCase{57, "weather.condition.freezingDrizzle", "cloud.sleet.fill", "cloud.sleet.fill"},
        CodeCase{65, "weather.condition.rain", "cloud.rain.fill", "cloud.rain.fill"},
        CodeCase{66, "weather.condition.freezingRain", "cloud.sleet.fill", "cloud.sleet.fill"},
        CodeCase{77, "weather.condition.snow", "cloud.snow.fill", "cloud.snow.fill"},
        CodeCase{81, "weather.condition.showers", "cloud.heavyrain.fill", "cloud.heavyrain.fill"},
        CodeCase{86, "weather.condition.snowShowers", "cloud.snow.fill", "cloud.snow.fill"},
        CodeCase{99, "weather.condition.thunderstorm", "cloud.bolt.rain.fill", "cloud.bolt.rain.fill"},
        CodeCase{4, "weather.condition.cloudy", "cloud.fill", "cloud.fill"},
        CodeCase{100, "weather.condition.cloudy", "cloud.fill", "cloud.fill"},
        CodeCase{-1, "weather.condition.cloudy", "cloud.fill", "cloud.fill"}));

// A complete record with both coordinates, used as the starting point that tests alter. The values
// are positional: current, minimum, maximum, code, day flag, city, date, latitude, longitude.
// Reordering the structure's three temperatures would still compile but fill the wrong fields.
WeatherData sample()
{
    return WeatherData{12.5,
                       8.1,
                       15.0,
                       3,
                       true,
                       QStringLiteral("Lyon"),
                       QDateTime(QDate(2026, 12, 13), QTime(9, 30), Qt::UTC),
                       45.75,
                       4.85};
}

TEST(WeatherDataTest, RoundTripKeepsEveryField)
{
    const WeatherData data = sample();
    // The result is asserted before it is dereferenced, because encoding can refuse a record.
    const std::optional<QByteArray> bytes = data.encode();
    ASSERT_TRUE(bytes);
    const std::optional<WeatherData> back = WeatherData::decode(*bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->temperatureCurrent, 12.5);
    EXPECT_EQ(back->temperatureMin, 8.1);
    EXPECT_EQ(back->temperatureMax, 15.0);
    EXPECT_EQ(back->weatherCode, 3);
    EXPECT_TRUE(back->isDay);
    EXPECT_EQ(back->cityName, QStringLiteral("Lyon"));
    // Compared with the source record, so the date must come back as the same instant after its
    // trip through a number.
    EXPECT_EQ(back->fetchDate, data.fetchDate);
    EXPECT_EQ(back->latitude, 45.75);
    EXPECT_EQ(back->longitude, 4.85);
}

TEST(WeatherDataTest, FetchDateIsSecondsSinceTwoThousandOne)
{
    WeatherData data = sample();
    // One minute after the reference date must be written as 60. A Unix time would be larger by
    // the 31 years between 1970 and 2001.
    data.fetchDate = QDateTime(QDate(2001, 1, 1), QTime(0, 1), Qt::UTC);
    const QByteArray bytes = *data.encode();
    EXPECT_TRUE(bytes.contains("\"fetchDate\":60")) << bytes.constData();
}

TEST(WeatherDataTest, AbsentCoordinatesLeaveTheirKeysOut)
{
    WeatherData data = sample();
    // A coordinate without a value is left out entirely rather than written as null, although
    // decoding accepts null too.
    data.latitude.reset();
    data.longitude.reset();
    const QByteArray bytes = *data.encode();
    EXPECT_FALSE(bytes.contains("latitude"));
    EXPECT_FALSE(bytes.contains("longitude"));
    EXPECT_FALSE(bytes.contains("null"));
    const std::optional<WeatherData> back = WeatherData::decode(bytes);
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->latitude);
    EXPECT_FALSE(back->longitude);
}

TEST(WeatherDataTest, NonFiniteNumbersCannotBeEncoded)
{
    WeatherData data = sample();
    // JSON has no way to write infinity or NaN, so the whole record is refused rather than stored
    // with a changed number.
    data.temperatureCurrent = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(data.encode());
    // Starting from a fresh sample leaves latitude as the only bad value, which shows that
    // optional fields are checked as well.
    data = sample();
    data.latitude = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(data.encode());
}

TEST(WeatherDataTest, DecodingTable)
{
    // Holds the members common to the rows and ends in a comma, so each row must add at least one
    // more member and the closing brace.
    const QByteArray base =
        R"("temperatureCurrent":1,"temperatureMin":0.5,"temperatureMax":2,"isDay":false,)";
    struct Case
    {
        QByteArray json;
        bool decodes;
        bool hasLatitude;
    };
    // A null latitude reads as absent and an unknown key is skipped. A missing city, a code or
    // date given as text, or a city given as a number makes the whole record fail, as do a root
    // that is no object and text that is no JSON.
    const Case cases[] = {
        {"{" + base + R"("weatherCode":3,"cityName":"A","fetchDate":10,"latitude":null,"longitude":2})", true,
         false},
        {"{" + base + R"("weatherCode":3,"cityName":"A","fetchDate":10,"latitude":1.5,"extra":[1]})", true,
         true},
        {"{" + base + R"("weatherCode":3,"fetchDate":10})", false, false},
        {"{" + base + R"("weatherCode":"3","cityName":"A","fetchDate":10})", false, false},
        {"{" + base + R"("weatherCode":3,"cityName":"A","fetchDate":"2026-01-01"})", false, false},
        {"{" + base + R"("weatherCode":3,"cityName":7,"fetchDate":10})", false, false},
        {"[]", false, false},
        {"not json", false, false},
        {"", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json.toStdString());
        const std::optional<WeatherData> data = WeatherData::decode(c.json);
        // An assertion, since the latitude check below only means something once the outcome
        // matches the row.
        ASSERT_EQ(data.has_value(), c.decodes);
        if (data) {
            EXPECT_EQ(data->latitude.has_value(), c.hasLatitude);
        }
    }
}

TEST(WeatherDataTest, RawValuesMatchExactly)
{
    EXPECT_EQ(weatherLocationModeFrom(QStringLiteral("automatic")), WeatherLocationMode::Automatic);
    // Matching is case-sensitive, so a value stored with a capital is treated as unknown.
    EXPECT_EQ(weatherLocationModeFrom(QStringLiteral("Automatic")), std::nullopt);
    EXPECT_EQ(weatherDisplayStyleFrom(QString()), std::nullopt);
    EXPECT_EQ(weatherDisplayStyleFrom(QStringLiteral("zephyr")), WeatherDisplayStyle::Zephyr);
    EXPECT_EQ(weatherTemperatureUnitFrom(QStringLiteral("fahrenheit")), WeatherTemperatureUnit::Fahrenheit);
    // Going from enum to string and back catches a style whose two conversions disagree. Zephyr is
    // checked by its literal just above.
    for (WeatherDisplayStyle style : {WeatherDisplayStyle::Aurora, WeatherDisplayStyle::Brume,
                                      WeatherDisplayStyle::Horizon, WeatherDisplayStyle::Cristal})
        EXPECT_EQ(weatherDisplayStyleFrom(rawValue(style)), style);
    EXPECT_EQ(rawValue(WeatherLocationMode::Manual), QStringLiteral("manual"));
}

TEST(WeatherDataTest, CityNameReadsAsWritten)
{
    // The character U+FEFF doubles as a byte order mark, which text decoders may drop at the start
    // of their input. Trying it at the front, in the middle and at the end shows that the city
    // name loses nothing in any of these places.
    for (const QString& city : {QStringLiteral("\ufeffLyon"), QStringLiteral("Ly\ufeffon"), QStringLiteral("Lyon\ufeff")}) {
        WeatherData data = sample();
        data.cityName = city;
        const std::optional<QByteArray> bytes = data.encode();
        ASSERT_TRUE(bytes);
        const std::optional<WeatherData> back = WeatherData::decode(*bytes);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->cityName, city);
        // Encoding the decoded record must give the same bytes, so repeated saving and loading
        // does not make the stored form drift.
        EXPECT_EQ(back->encode(), bytes);
    }
}

} // namespace
} // namespace marbletray
