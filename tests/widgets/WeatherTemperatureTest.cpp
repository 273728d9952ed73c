/*
 * Checks the functions that turn weather data into what is shown: a rounded temperature, a text
 * with its unit sign, and a pair of colours. Input is always in Celsius; a unit matters only for
 * numbers and texts, while palettes take none. The expected colours are worked out in advance, so
 * a changed band or blend factor shows up as a differing channel.
 */
#include "widgets/WeatherTemperature.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace marbletray;
using namespace marbletray::WeatherTemperature;

namespace {

constexpr auto C = WeatherTemperatureUnit::Celsius;
constexpr auto F = WeatherTemperatureUnit::Fahrenheit;

// The default code 4 is one the palette does not list, so unless a test passes another code it
// gets the plain colour of the temperature band.
WeatherData weather(double current, qint64 code = 4, bool day = true, double min = 0, double max = 0)
{
    WeatherData data;
    data.temperatureCurrent = current;
    data.weatherCode = code;
    data.isDay = day;
    data.temperatureMin = min;
    data.temperatureMax = max;
    return data;
}

void expectRgb(const Rgb& actual, const Rgb& expected, const char* what)
{
    EXPECT_NEAR(actual.r, expected.r, 1e-9) << what;
    EXPECT_NEAR(actual.g, expected.g, 1e-9) << what;
    EXPECT_NEAR(actual.b, expected.b, 1e-9) << what;
}

} // namespace

TEST(WeatherTemperatureTest, ConvertRoundsHalvesAwayFromZero)
{
    struct Case
    {
        double celsius;
        WeatherTemperatureUnit unit;
        qint64 expected;
    };
    // In Fahrenheit, 37 becomes 98.6 and rounds to 99.
    const Case cases[] = {{21.5, C, 22}, {-0.5, C, -1}, {-0.4, C, 0},  {2.5, C, 3}, {-2.5, C, -3},
                          {37, F, 99},   {-40, C, -40}, {-40, F, -40}, {0, F, 32}};
    for (const Case& c : cases)
        EXPECT_EQ(convert(c.celsius, c.unit), c.expected) << c.celsius;
    // Outside what the service delivers: shown as 0 rather than undefined.
    EXPECT_EQ(convert(std::nan(""), C), 0);
    // Far beyond what a qint64 holds, where a plain cast would be undefined.
    EXPECT_EQ(convert(1e300, C), 0);
}

TEST(WeatherTemperatureTest, TextsCarryTheUnitSign)
{
    EXPECT_EQ(formatTemp(21.5, C), QStringLiteral("22°"));
    EXPECT_EQ(formatTemp(21.5, F), QStringLiteral("71°F"));
    EXPECT_EQ(formatTemp(-0.4, C), QStringLiteral("0°"));

    struct Case
    {
        double min;
        double max;
        WeatherTemperatureUnit unit;
        const char* expected;
    };
    // The plus appears when the minimum is below zero and the maximum is not, judged after
    // conversion and rounding. So -0.4 rounds to 0 and gives no plus; -20 is -4 in Fahrenheit and
    // gives one, while -17 is about 1 and does not.
    const Case cases[] = {
        {-3.2, 4.6, C, "+5°"}, {-0.4, 3, C, "3°"},    {-1, -0.4, C, "+0°"}, {-5, -2, C, "-2°"},
        {2, 9, C, "9°"},       {-20, -5, F, "+23°F"}, {-17, -5, F, "23°F"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatMaxTemp(weather(0, 4, true, c.min, c.max), c.unit), QString::fromUtf8(c.expected))
            << c.min << " " << c.max;
}

TEST(WeatherTemperatureTest, BlendClampsItsFactor)
{
    const Rgb from{0.2, 0.4, 0.6};
    const Rgb to{0.6, 0.8, 1.0};
    // Unclamped, 1.5 would push red to 0.2 + 1.5 * 0.4 = 0.8, past the target's 0.6.
    expectRgb(blendRGB(from, to, 1.5), to, "1.5");
    expectRgb(blendRGB(from, to, -0.2), from, "-0.2");
    expectRgb(blendRGB(from, to, 0.5), {0.4, 0.6, 0.8}, "0.5");
}

TEST(WeatherTemperatureTest, BandEdgesAndUnitIndependence)
{
    struct Case
    {
        double t;
        Rgb leading;
    };
    // A band includes its upper edge: 35 keeps its colour and 35.01 already has the next.
    const Case cases[] = {{-20, {0.15, 0.15, 0.40}}, {-10, {0.20, 0.25, 0.50}},   {0, {0.25, 0.35, 0.60}},
                          {35, {0.75, 0.35, 0.20}},  {35.01, {0.80, 0.25, 0.15}}, {25, {0.50, 0.60, 0.30}}};
    for (const Case& c : cases)
        expectRgb(temperaturePalette(weather(c.t))[0], c.leading, "band");
}

TEST(WeatherTemperatureTest, WorkedPalettes)
{
    struct Case
    {
        const char* name;
        WeatherData data;
        Rgb leading;
        Rgb trailing;
    };
    // Heavy snow blends 0.85 towards the snow colour: red is 0.15 * 0.15 + 0.85 * 0.82 = 0.7195. A
    // clear night only darkens the plain band, without the clear day's tint: red is 0.65 * 0.50 +
    // 0.028 = 0.353.
    const Case cases[] = {
        {"22 partly cloudy day", weather(22, 2, true), {0.5, 0.5925, 0.345}, {0.635, 0.6425, 0.3525}},
        {"22 partly cloudy night",
         weather(22, 2, false),
         {0.353, 0.413125, 0.27325},
         {0.44775, 0.452625, 0.292125}},
        {"22 clear day", weather(22, 0, true), {0.44, 0.6, 0.48}, {0.575, 0.665, 0.495}},
        {"22 clear night", weather(22, 0, false), {0.353, 0.418, 0.244}, {0.4575, 0.4575, 0.258}},
        {"thunderstorm night", weather(3, 95, false), {0.171, 0.158, 0.231}, {0.2625, 0.23, 0.31}},
        {"heavy snow -25", weather(-25, 75, true), {0.7195, 0.7535, 0.842}, {0.795, 0.8355, 0.9145}},
        {"unlisted code", weather(22, 4, true), {0.50, 0.60, 0.30}, {0.65, 0.65, 0.30}},
    };
    for (const Case& c : cases) {
        const std::array<Rgb, 2> palette = temperaturePalette(c.data);
        expectRgb(palette[0], c.leading, c.name);
        expectRgb(palette[1], c.trailing, c.name);
    }
    // Code 73 blends with 0.65, not 0.85.
    const Rgb snow73 = temperaturePalette(weather(-25, 73, true))[0];
    expectRgb(snow73, blendRGB({0.15, 0.15, 0.40}, {0.82, 0.86, 0.92}, 0.65), "73");
    const std::array<QColor, 2> colours = temperatureGradient(weather(22, 2, true));
    EXPECT_EQ(colours[0].alphaF(), 1.0F);
    // QColor stores channels less precisely than Rgb, hence the wider tolerance.
    EXPECT_NEAR(colours[0].redF(), 0.5, 1e-3);
}
