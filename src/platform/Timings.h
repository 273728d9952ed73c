#pragma once

namespace marbletray {

/// Durations that tests shorten, in milliseconds. One value for the process.
struct Timings
{
    /// Delay of the coalesced write of the settings document.
    int defaultsWriteDelayMs = 0;
    /// Delay of the automatic sync after the last change.
    int autoSyncDelayMs = 5000;

    static Timings& current();
};

} // namespace marbletray
