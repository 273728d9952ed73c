/*
 * Maps between ruler positions, counted in ticks, and minutes, whose spacing widens from zone to
 * zone. The zone table is the source of both the tick list and the label periods, and the other
 * functions work on indices into that list. Apart from the two tables, built on first use and
 * constant afterwards, no state is kept.
 */
#include "widgets/TimerRulerModel.h"

#include "widgets/TimerManager.h"

#include <algorithm>
#include <cmath>

namespace marbletray::TimerRulerModel {

const std::vector<Zone>& zones()
{
    // Must stay in ascending order of upTo: labelEvery() takes the first zone that fits, and
    // nearestIndex() needs sorted ticks.
    static const std::vector<Zone> table{{60, 1, 5}, {240, 5, 30}, {1440, 30, 120}};
    return table;
}

const std::vector<int>& tickValues()
{
    static const std::vector<int> values = [] {
        std::vector<int> ticks;
        int previousUpTo = 0;
        bool first = true;
        for (const Zone& zone : zones()) {
            // Later zones start one step past the previous end, so a boundary appears once: 60 is
            // followed by 65, and 240 by 270. That makes 60 + 36 + 40 ticks.
            for (int v = first ? 1 : previousUpTo + zone.step; v <= zone.upTo; v += zone.step)
                ticks.push_back(v);
            previousUpTo = zone.upTo;
            first = false;
        }
        return ticks;
    }();
    return values;
}

int maxIndex()
{
    return static_cast<int>(tickValues().size()) - 1;
}

int labelEvery(int minutes)
{
    for (const Zone& zone : zones()) {
        if (zone.upTo >= minutes)
            return zone.labelEvery;
    }
    return zones().back().labelEvery;
}

// A boundary belongs to the zone it ends: 240 is tested against 30, while 270 is tested against
// 120 and gets no label.
bool isLabelled(int minutes)
{
    return minutes % labelEvery(minutes) == 0;
}

QString label(int minutes)
{
    if (minutes >= 60)
        return TimerManager::capsuleLabel(minutes);
    return QString::number(minutes);
}

int nearestIndex(int minutes)
{
    const std::vector<int>& ticks = tickValues();
    int low = 0;
    int high = maxIndex();
    // Finds the first tick not below the given minutes, or the last tick if there is none.
    while (low < high) {
        const int middle = (low + high) / 2;
        if (ticks[static_cast<std::size_t>(middle)] < minutes)
            low = middle + 1;
        else
            high = middle;
    }
    if (low > 0) {
        const int above = ticks[static_cast<std::size_t>(low)] - minutes;
        const int below = minutes - ticks[static_cast<std::size_t>(low - 1)];
        // 62 lies 3 below 65 and 2 above 60, so 60 wins; 255 is 15 from both 240 and 270 and goes
        // to 240. Past the last tick, above is negative and the last index stands.
        if (above >= below)
            return low - 1;
    }
    return low;
}

double clamped(double value, double low, double high)
{
    return std::min(std::max(value, low), high);
}

int roundedIndex(double position)
{
    // std::round rounds halves away from zero.
    return static_cast<int>(clamped(std::round(position), 0.0, maxIndex()));
}

int snappedMinutes(double position)
{
    return tickValues()[static_cast<std::size_t>(roundedIndex(position))];
}

// Four ticks past the end, 139 becomes 136; likewise -4 becomes -1.
double rubberBanded(double position)
{
    const double upper = maxIndex();
    if (position < 0.0)
        return 0.0 - (0.0 - position) * rubberBandFactor;
    if (position > upper)
        return upper + (position - upper) * rubberBandFactor;
    return position;
}

double predictedEndTranslation(double translation, double velocity)
{
    return translation + velocity * flickProjectionSeconds;
}

// Dragging right lowers the index, hence the subtractions. Only 0.55 of the predicted extra travel
// is applied: from 50 with translations 26 and 78, current is 48, predicted 44 and target 45.8,
// which gives index 46.
int inertiaTargetIndex(double start, double translation, double predictedTranslation)
{
    const double current = start - translation / pointsPerTick;
    const double predicted = start - predictedTranslation / pointsPerTick;
    const double target = current + (predicted - current) * inertiaDamping;
    return roundedIndex(target);
}

} // namespace marbletray::TimerRulerModel
