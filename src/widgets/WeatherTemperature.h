#pragma once

#include "widgets/WeatherData.h"

#include <QColor>
#include <QString>

#include <array>

namespace marbletray {

/// What the weather row shows of temperatures: whole numbers in the display unit, their
/// texts, and the two colours of the row's background, which follow the Celsius value, the
/// condition and day or night. Pure functions.
namespace WeatherTemperature {

/// An sRGB colour as three components in 0…1.
struct Rgb
{
    double r = 0;
    double g = 0;
    double b = 0;
    bool operator==(const Rgb&) const = default;
};

/// `celsius` in `unit`, rounded to the nearest whole number, halves away from zero.
qint64 convert(double celsius, WeatherTemperatureUnit unit);
/// "22°" or "71°F".
QString formatTemp(double celsius, WeatherTemperatureUnit unit);
/// The day's maximum; with a minimum below zero and a maximum of zero or more it carries a
/// plus sign ("+5°"). Both are compared as shown, in `unit`.
QString formatMaxTemp(const WeatherData& weather, WeatherTemperatureUnit unit);
/// `color` moved toward `target` by `factor` (clamped to 0…1).
Rgb blendRGB(const Rgb& color, const Rgb& target, double factor);
/// The leading and trailing colours of the gradient, from the Celsius temperature, the
/// condition code and day or night; the display unit plays no part.
std::array<Rgb, 2> temperaturePalette(const WeatherData& weather);
/// The palette as two opaque sRGB colours, leading first.
std::array<QColor, 2> temperatureGradient(const WeatherData& weather);

} // namespace WeatherTemperature
} // namespace marbletray
