#pragma once

#include "widgets/ClipboardEntry.h"
#include "widgets/ClipboardImageCache.h"

#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace marbletray {

class Clipboard;
class Defaults;
struct PasteboardSnapshot;

/// The clipboard history: the last ten things copied, newest first, kept in memory (images
/// as files of the private image cache), and its three settings ("ClipboardEnabled",
/// "ClipboardMenuBarOnly", "ClipboardIconColor", debug-aware, exported).
///
/// While the widget is enabled and the screens are awake, every change the clipboard
/// reports is looked at as it happens (and the menu's `checkNow()` looks too); where the
/// platform reports no change, a poll looks, and only while a menu is open, so an idle
/// program never wakes. A new change is read once into a snapshot, never past the
/// detection's cap, and detected (large contents on one worker thread; on X11 the reading
/// too). While the widget is disabled nothing is recorded: only the counter is followed.
/// Content that a password manager marks secret or transient is never recorded. Main
/// thread only.
class ClipboardManager final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ClipboardManager)
    Q_PROPERTY(bool isEnabled READ isEnabled WRITE setIsEnabled NOTIFY isEnabledChanged)
    Q_PROPERTY(bool menuBarOnly READ menuBarOnly WRITE setMenuBarOnly NOTIFY menuBarOnlyChanged)
    Q_PROPERTY(QString iconColor READ iconColor WRITE setIconColor NOTIFY iconColorChanged)

public:
    static constexpr const char* baseEnabledKey = "ClipboardEnabled";
    static constexpr const char* baseMenuBarOnlyKey = "ClipboardMenuBarOnly";
    static constexpr const char* baseIconColorKey = "ClipboardIconColor";
    static constexpr int maxHistoryCount = 10;
    static constexpr qint64 asyncDetectionThresholdBytes = 262144;
    /// The poll of platforms that report no change, while a menu is open (as the live
    /// meters sample).
    static constexpr int pollIntervalMs = 1000;

    /// The shared instance, on the shared settings document and the system clipboard.
    static ClipboardManager& shared();
    /// Drops the shared instance so that the next `shared()` starts afresh; for tests.
    static void resetForTesting();

    /// Reads the settings (plain keys) and empties the image cache; starts no monitoring.
    ClipboardManager(Defaults& defaults, Clipboard& clipboard,
                     ClipboardImageCache cache = ClipboardImageCache(), QObject* parent = nullptr);
    ~ClipboardManager() override;

    bool isEnabled() const { return m_isEnabled; }
    /// Stores, starts or stops monitoring (stopping clears the history), then posts
    /// `clipboardChanged` (also when unchanged) and, on a change, `syncableSettingsChanged`.
    void setIsEnabled(bool enabled);
    bool menuBarOnly() const { return m_menuBarOnly; }
    void setMenuBarOnly(bool menuBarOnly);
    QString iconColor() const { return m_iconColor; }
    void setIconColor(const QString& iconColor);

    /// Newest first, distinct identifiers, at most ten.
    const std::vector<ClipboardEntry>& clipboardHistory() const { return m_history; }
    const ClipboardImageCache& imageCache() const { return m_cache; }
    bool isMonitoring() const { return m_isMonitoring; }
    /// Whether the poll runs (a menu is open on a platform that reports no change).
    bool isPolling() const { return m_pollTimer.isActive(); }
    bool isScreenAsleep() const { return m_isScreenAsleep; }
    /// Detections running on the worker.
    int pendingDetections() const { return m_pendingDetections; }

    /// Starts (or restarts) following the clipboard when enabled and the screens are awake;
    /// what the clipboard holds now is never recorded.
    void startMonitoring();
    void stopMonitoring();
    /// A menu opened or closed: the poll of platforms that report no change runs only
    /// while one is open.
    void setMenuOpen(bool open);
    /// Looks at the clipboard at once (the status menu does this on every click).
    void checkNow();
    /// Puts the entry with this identifier back on the clipboard. Its data is read first;
    /// an entry whose cached file is gone is dropped (logged) and the clipboard stays as it
    /// was. Then checks at once, so the entry moves to the front.
    bool writeBack(const QString& entryId);

    /// Sets the poll interval (tests).
    void setPollInterval(int ms) { m_pollTimer.setInterval(ms); }

Q_SIGNALS:
    void isEnabledChanged(bool isEnabled);
    void menuBarOnlyChanged(bool menuBarOnly);
    void iconColorChanged(const QString& iconColor);
    void clipboardHistoryChanged();

private:
    QString enabledKey() const;
    QString menuBarOnlyKey() const;
    QString iconColorKey() const;
    void reloadForDebugMode();
    void checkClipboard();
    /// Reads (`read`, on the worker) and detects the content of change `count` there.
    void detectOnWorker(std::function<std::optional<PasteboardSnapshot>()> read, qint64 count);
    void insert(ClipboardEntry entry);
    void clearHistory();
    void acceptDetected(std::optional<ClipboardEntry> entry, qint64 changeCount, quint64 generation);
    void discard(const ClipboardEntry& entry);
    void screensDidSleep();
    void screensDidWake();
    void updatePoll();

    Defaults& m_defaults;
    Clipboard& m_clipboard;
    ClipboardImageCache m_cache;
    bool m_isEnabled = false;
    bool m_menuBarOnly = false;
    QString m_iconColor;
    std::vector<ClipboardEntry> m_history;
    bool m_isMonitoring = false;
    bool m_isMenuOpen = false;
    QTimer m_pollTimer;
    /// A reported change is looked at on the next turn of the event loop (a burst, once).
    QTimer m_changeTimer;
    qint64 m_lastChangeCount = 0;
    /// The change count of the newest content inserted (a later result may not go under it).
    qint64 m_lastInsertedChange = -1;
    /// Moves on every clear: results of detections begun before are stale.
    quint64 m_generation = 0;
    bool m_isScreenAsleep = false;
    /// One worker: large detections run one after another.
    QThreadPool m_worker;
    int m_pendingDetections = 0;
};

} // namespace marbletray
