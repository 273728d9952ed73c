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

    /// Longest wait for more bytes of a weather or geocoding request.
    int weatherRequestTimeoutMs = 8000;
    /// Longest time for one whole weather or geocoding request.
    int weatherResourceTimeoutMs = 12000;
    /// The weather's refresh period while monitoring.
    int weatherRefreshIntervalMs = 3600 * 1000;
    /// Shortest spacing of two reverse lookups (the public service allows one a second).
    int reverseGeocodeSpacingMs = 1000;
    /// Longest wait for one position fix.
    int locationTimeoutMs = 30000;
    /// Sampling periods of the live meters while a menu is open.
    int systemSampleIntervalMs = 1000;
    int networkSampleIntervalMs = 1000;
    int wifiSampleIntervalMs = 2000;
    /// Quiet period after the last edit of a note before it is saved.
    int noteAutoSaveDelayMs = 500;
    /// Longest time for the whole fetch of the update feed.
    int updateFeedTimeoutMs = 10000;

    static Timings& current();
};

} // namespace marbletray
