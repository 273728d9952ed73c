/*
 * Turns a weather reading into the temperature texts and the two background colours of a row. Both
 * text functions go through convert(), so rounding and the plus sign rest on the same whole
 * numbers. For the colours, temperaturePalette() takes a pair from the temperature bands, lets at
 * most one condition row change it and darkens the result at night. temperatureGradient() then
 * turns that pair into QColor values.
 */
#include "widgets/WeatherTemperature.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace marbletray::WeatherTemperature {

namespace {

QString unitSign(WeatherTemperatureUnit unit)
{
    return unit == WeatherTemperatureUnit::Fahrenheit ? QStringLiteral("°F") : QStringLiteral("°");
}

struct Band
{
    // Inclusive, in degrees Celsius: 5 takes the row ending at 5, while 5.1 takes the row ending
    // at 10.
    double upperBound;
    Rgb leading;
    Rgb trailing;
};

// Coldest first; the first band whose bound holds wins, the last takes everything above.
constexpr Band bands[] = {
    {-20, {0.15, 0.15, 0.40}, {0.20, 0.30, 0.60}}, {-10, {0.20, 0.25, 0.50}, {0.30, 0.40, 0.70}},
    {0, {0.25, 0.35, 0.60}, {0.40, 0.55, 0.80}},   {5, {0.28, 0.42, 0.65}, {0.40, 0.58, 0.78}},
    {10, {0.30, 0.50, 0.70}, {0.40, 0.65, 0.75}},  {15, {0.30, 0.55, 0.60}, {0.40, 0.68, 0.65}},
    {20, {0.30, 0.60, 0.50}, {0.40, 0.70, 0.55}},  {25, {0.50, 0.60, 0.30}, {0.65, 0.65, 0.30}},
    {30, {0.70, 0.50, 0.20}, {0.85, 0.55, 0.25}},  {35, {0.75, 0.35, 0.20}, {0.90, 0.40, 0.20}},
};
// Used above the last bound of 35, and also for a NaN temperature, since NaN fails each `<=` test.
constexpr Rgb hottestLeading{0.80, 0.25, 0.15};
constexpr Rgb hottestTrailing{0.95, 0.30, 0.15};

struct Condition
{
    std::vector<qint64> codes;
    // When true the colours below replace the band's outright and `factor` is not read.
    bool replace;
    double factor;
    Rgb leading;
    Rgb trailing;
    bool dayOnly = false;
};

// A code appears in one row only. Since the search stops at its first match, a code repeated
// further down would have no effect there.
const Condition conditions[] = {
    {{71, 73, 85}, false, 0.65, {0.82, 0.86, 0.92}, {0.90, 0.93, 0.97}},
    {{75, 77, 86}, false, 0.85, {0.82, 0.86, 0.92}, {0.90, 0.93, 0.97}},
    {{95, 96, 99}, true, 0, {0.22, 0.20, 0.28}, {0.35, 0.30, 0.38}},
    {{65, 82}, true, 0, {0.25, 0.30, 0.40}, {0.35, 0.40, 0.50}},
    {{63, 81}, false, 0.55, {0.35, 0.40, 0.50}, {0.45, 0.50, 0.58}},
    {{51, 53, 55, 61, 80}, false, 0.35, {0.40, 0.45, 0.55}, {0.50, 0.55, 0.60}},
    {{56, 57, 66, 67}, false, 0.60, {0.55, 0.65, 0.78}, {0.65, 0.75, 0.88}},
    {{45, 48}, false, 0.50, {0.55, 0.55, 0.58}, {0.62, 0.62, 0.65}},
    {{3}, false, 0.35, {0.45, 0.47, 0.52}, {0.52, 0.54, 0.58}},
    {{2}, false, 0.15, {0.50, 0.55, 0.60}, {0.55, 0.60, 0.65}},
    {{0}, false, 0.30, {0.30, 0.60, 0.90}, {0.40, 0.70, 0.95}, true},
    {{1}, false, 0.20, {0.35, 0.58, 0.82}, {0.42, 0.65, 0.88}, true},
};

constexpr double nightFactor = 0.35;
constexpr Rgb nightLeading{0.08, 0.08, 0.14};
constexpr Rgb nightTrailing{0.10, 0.10, 0.18};

QColor toColor(const Rgb& rgb)
{
    return QColor::fromRgbF(float(rgb.r), float(rgb.g), float(rgb.b), 1.0F);
}

} // namespace

qint64 convert(double celsius, WeatherTemperatureUnit unit)
{
    const double x = unit == WeatherTemperatureUnit::Fahrenheit ? celsius * 9 / 5 + 32 : celsius;
    // Values the service never delivers (not finite, beyond 64 bits) show as 0.
    const double rounded = std::round(x);
    // The bound lies just below 2^63 (about 9.22e18); converting a larger double to qint64 would
    // be undefined behaviour.
    if (!std::isfinite(rounded) || std::fabs(rounded) >= 9.2e18)
        return 0;
    return qint64(rounded);
}

QString formatTemp(double celsius, WeatherTemperatureUnit unit)
{
    // Going through an integer also loses the sign of a negative zero: -0.4 gives "0°", not "-0°".
    return QString::number(convert(celsius, unit)) + unitSign(unit);
}

QString formatMaxTemp(const WeatherData& weather, WeatherTemperatureUnit unit)
{
    const qint64 max = convert(weather.temperatureMax, unit);
    const qint64 min = convert(weather.temperatureMin, unit);
    const QString text = QString::number(max) + unitSign(unit);
    // A minimum of -3 °C and a maximum of 5 °C give "+5°", but in Fahrenheit they are 27 and 41,
    // so the text is "41°F".
    return min < 0 && max >= 0 ? QLatin1Char('+') + text : text;
}

Rgb blendRGB(const Rgb& color, const Rgb& target, double factor)
{
    const double k = std::min(std::max(factor, 0.0), 1.0);
    return {color.r + (target.r - color.r) * k, color.g + (target.g - color.g) * k,
            color.b + (target.b - color.b) * k};
}

std::array<Rgb, 2> temperaturePalette(const WeatherData& weather)
{
    const double t = weather.temperatureCurrent;
    Rgb leading = hottestLeading;
    Rgb trailing = hottestTrailing;
    for (const Band& band : bands) {
        if (t <= band.upperBound) {
            leading = band.leading;
            trailing = band.trailing;
            break;
        }
    }
    for (const Condition& condition : conditions) {
        if (std::find(condition.codes.begin(), condition.codes.end(), weather.weatherCode) ==
            condition.codes.end())
            continue;
        // Codes 0 and 1 add no tint at night; the band colours go straight on to the night blend.
        if (condition.dayOnly && !weather.isDay)
            break;
        if (condition.replace) {
            leading = condition.leading;
            trailing = condition.trailing;
        } else {
            leading = blendRGB(leading, condition.leading, condition.factor);
            trailing = blendRGB(trailing, condition.trailing, condition.factor);
        }
        break;
    }
    // Night comes last so that it also darkens replaced colours: a leading red of 0.22 becomes
    // 0.22 + (0.08 - 0.22) * 0.35 = 0.171.
    if (!weather.isDay) {
        leading = blendRGB(leading, nightLeading, nightFactor);
        trailing = blendRGB(trailing, nightTrailing, nightFactor);
    }
    return {leading, trailing};
}

std::array<QColor, 2> temperatureGradient(const WeatherData& weather)
{
    const std::array<Rgb, 2> palette = temperaturePalette(weather);
    return {toColor(palette[0]), toColor(palette[1])};
}

} // namespace marbletray::WeatherTemperature
