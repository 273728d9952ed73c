#pragma once

namespace marbletray {

/// Durations that tests shorten, in milliseconds. One value for the process.
struct Timings
{
    /// Delay of the coalesced write of the settings document.
    int defaultsWriteDelayMs = 0;

    static Timings& current();
};

} // namespace marbletray
