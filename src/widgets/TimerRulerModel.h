#pragma once

#include <QString>

#include <vector>

namespace marbletray {

/// The arithmetic of the minute ruler: a zoned table of minute ticks from 1 to 1440 (every
/// minute up to an hour, every five up to four hours, every half hour up to a day), the
/// conversions between minutes and ruler positions (in tick-index units), the rubber band
/// past the ends and the inertia of a flick. No user interface.
namespace TimerRulerModel {

struct Zone
{
    int upTo;
    int step;
    int labelEvery;
};

constexpr double pointsPerTick = 13.0;
constexpr double tickWidth = 3.0;
constexpr double tickHeight = 32.0;
constexpr double labelHeight = 22.0;
constexpr double rulerHeight = 54.0;
constexpr double inertiaDamping = 0.55;
constexpr double rubberBandFactor = 0.25;
/// Seconds a flick keeps going at its release velocity, for the predicted resting point.
constexpr double flickProjectionSeconds = 0.5;

const std::vector<Zone>& zones();
/// The minute value of every tick, ascending (136 values).
const std::vector<int>& tickValues();
/// The index of the last tick (135).
int maxIndex();

/// The label period of the first zone that reaches `minutes` (the last zone's beyond).
int labelEvery(int minutes);
/// Whether the tick of `minutes` carries a label.
bool isLabelled(int minutes);
/// The label text: the number below 60, "1h", "1h30"… from 60 on.
QString label(int minutes);
/// The index of the tick nearest to `minutes`, ties to the lower tick, ends for values beyond.
int nearestIndex(int minutes);
/// `value` rounded half away from zero and clamped into [0, maxIndex].
int roundedIndex(double position);
/// The tick value under `position` (rounded, clamped).
int snappedMinutes(double position);
/// The position shown for a raw position: past either end only a quarter of the excess remains.
double rubberBanded(double position);
/// `value` limited to [low, high].
double clamped(double value, double low, double high);
/// Where a drag's release would rest: its translation plus the distance its velocity
/// (points per second) carries it.
double predictedEndTranslation(double translation, double velocity);
/// The tick index a drag comes to rest on: start position, final and predicted translations
/// in points (rightward positive).
int inertiaTargetIndex(double start, double translation, double predictedTranslation);

} // namespace TimerRulerModel
} // namespace marbletray
