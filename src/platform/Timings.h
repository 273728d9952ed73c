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

    /// Quiet time after the last file-system event in the sync folder before it is looked at.
    int syncWatchDebounceMs = 500;
    /// Period of the sync-file poll (file-system events miss changes on network shares).
    int syncPollIntervalMs = 30000;
    /// How often the first wait of a monitoring start looks for the sync file.
    int syncDownloadPollMs = 500;
    /// The first wait of a monitoring start: a file is there but cannot be read yet / no file.
    int syncInitialWaitExistingMs = 60000;
    int syncInitialWaitMissingMs = 15000;
    /// Shortest spacing of two checks let through by the status menu.
    int syncMenuCheckSpacingMs = 5000;
    /// Re-arm of the automatic sync after a failed write.
    int autoSyncRetryDelayMs = 30000;
    /// A write that finds another process of this machine writing the sync file tries again
    /// after this…
    int syncLockRetryMs = 1000;
    /// …for this long; past it the held lock is reported (and tried as a failed write).
    int syncLockPatienceMs = 15000;
    /// A temporary file of a backup write unchanged for this long is a killed write's leftover.
    int syncTemporaryMaxAgeMs = 15 * 60 * 1000;
    /// A file at a temporary name of ours in the sync folder that no record of this machine
    /// names, unchanged for this long, is said in the Sync tab: no write is still making it.
    qint64 syncLeftoverOldMs = 24LL * 3600 * 1000;
    /// How long the set-up waits for an existing sync file, and a load for the file.
    int syncSetupWaitMs = 10000;
    int syncLoadWaitMs = 15000;

    /// How long a tray host may take to appear after start before the user is told.
    int trayHostWaitMs = 5000;

    /// Longest wait for each answer of the clipboard's owner (X11).
    int clipboardOwnerTimeoutMs = 2000;

    static Timings& current();
};

} // namespace marbletray
