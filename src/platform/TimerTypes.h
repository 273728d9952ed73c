#pragma once

#include <Qt>

namespace marbletray {

/// The coarsest timer type that keeps `intervalMs`. `Qt::VeryCoarseTimer` keeps whole seconds
/// only and turns an interval under half a second into 0, a timer that fires on every turn of
/// the event loop; the short durations of tests get a coarse timer instead.
inline Qt::TimerType coarsestTimerType(int intervalMs)
{
    return intervalMs >= 1000 ? Qt::VeryCoarseTimer : Qt::CoarseTimer;
}

} // namespace marbletray
