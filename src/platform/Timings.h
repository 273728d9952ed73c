#pragma once

namespace marbletray {

/// Durations that tests shorten, in milliseconds. One value for the process.
struct Timings
{
    /// Delay of the coalesced write of the settings document.
    int defaultsWriteDelayMs = 0;
    /// Delay of the automatic sync after the last change.
    int autoSyncDelayMs = 5000;
    /// Longest wait for more bytes of one favicon-related fetch.
    int fetchIdleTimeoutMs = 10000;
    /// Longest time for one whole favicon-related fetch.
    int fetchTotalTimeoutMs = 15000;
    /// Longest time for one whole favicon search (every page and icon it requests).
    int faviconSearchDeadlineMs = 60000;

    static Timings& current();
};

} // namespace marbletray
