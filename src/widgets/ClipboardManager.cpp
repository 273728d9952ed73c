/*
 * Turns clipboard changes into a short in-memory history and applies the settings that govern it.
 * Change reports, the poll and direct checks meet in checkClipboard(), which compares the change
 * counter with the last one seen and reads a snapshot only when it moved. Small contents are
 * detected on the spot, large ones (and everything on X11) on the worker; both results pass
 * through acceptDetected(), which inserts or discards them. The worker gets copies and posts its
 * result back, so members change on the main thread alone. The constructor leaves monitoring off
 * until startMonitoring() or setIsEnabled(true) is called.
 */
#include "widgets/ClipboardManager.h"

#include "model/DebugModeManager.h"
#include "platform/AppEvents.h"
#include "platform/Log.h"
#include "platform/desktop/Clipboard.h"
#include "platform/desktop/Session.h"
#include "platform/desktop/X11ClipboardReader.h"
#include "platform/settings/Defaults.h"
#include "widgets/ClipboardDetection.h"
#include "widgets/PasteboardSnapshot.h"

#include <QCoreApplication>
#include <QPointer>

#include <algorithm>

namespace marbletray {
namespace {

const Log clipboardManagerLog("Clipboard");
const QString defaultClipboardIconColor = QStringLiteral("purple");

// Hands out the pointer itself by reference, so that shared() can fill it and resetForTesting()
// can null it.
ClipboardManager*& sharedClipboardManager()
{
    static ClipboardManager* instance = nullptr;
    return instance;
}

} // namespace

ClipboardManager& ClipboardManager::shared()
{
    ClipboardManager*& instance = sharedClipboardManager();
    if (!instance)
        instance = new ClipboardManager(Defaults::instance(), Clipboard::system());
    return *instance;
}

void ClipboardManager::resetForTesting()
{
    // References obtained from shared() dangle after this. The delete also waits for detections
    // still running.
    delete sharedClipboardManager();
    sharedClipboardManager() = nullptr;
}

ClipboardManager::ClipboardManager(Defaults& defaults, Clipboard& clipboard, ClipboardImageCache cache,
                                   QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_clipboard(clipboard)
    , m_cache(std::move(cache))
{
    // Debug mode is off at every launch: the plain keys are the current ones.
    m_isEnabled = m_defaults.boolValue(QLatin1String(baseEnabledKey)).value_or(false);
    m_menuBarOnly = m_defaults.boolValue(QLatin1String(baseMenuBarOnlyKey)).value_or(false);
    m_iconColor = m_defaults.stringValue(QLatin1String(baseIconColorKey)).value_or(defaultClipboardIconColor);
    m_cache.reset();
    // With one thread, large contents come back in the order they were copied; only a small one
    // detected on the main thread can overtake them.
    m_worker.setMaxThreadCount(1);

    m_pollTimer.setInterval(pollIntervalMs);
    connect(&m_pollTimer, &QTimer::timeout, this, [this] {
        m_clipboard.poll();
        checkClipboard();
    });
    m_changeTimer.setSingleShot(true);
    m_changeTimer.setInterval(0);
    connect(&m_changeTimer, &QTimer::timeout, this, &ClipboardManager::checkClipboard);
    // Each copy is recorded as it happens: a poll alone would see only the last of two.
    connect(&m_clipboard, &Clipboard::changed, this, [this] {
        // Changes reported while stopped need no check: startMonitoring() takes a new baseline
        // that covers them.
        if (m_isMonitoring)
            m_changeTimer.start();
    });
    connect(&AppEvents::instance(), &AppEvents::debugModeChanged, this,
            &ClipboardManager::reloadForDebugMode);
    connect(&Session::instance(), &Session::screensDidSleep, this, &ClipboardManager::screensDidSleep);
    connect(&Session::instance(), &Session::screensDidWake, this, &ClipboardManager::screensDidWake);
    // Images of the history never outlive the process.
    if (QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
                [this] { m_cache.reset(); });
}

ClipboardManager::~ClipboardManager()
{
    // No job outlives the manager. Results already posted still arrive later, find their guard
    // null and remove their own image file.
    m_worker.waitForDone();
}

QString ClipboardManager::enabledKey() const
{
    // Resolved at each call, so a setter stores under the key of the mode in force at that moment,
    // unlike the constructor, which reads the plain keys.
    return DebugModeManager::shared().key(QLatin1String(baseEnabledKey));
}

QString ClipboardManager::menuBarOnlyKey() const
{
    return DebugModeManager::shared().key(QLatin1String(baseMenuBarOnlyKey));
}

QString ClipboardManager::iconColorKey() const
{
    return DebugModeManager::shared().key(QLatin1String(baseIconColorKey));
}

void ClipboardManager::setIsEnabled(bool enabled)
{
    const bool changed = m_isEnabled != enabled;
    // Set before startMonitoring(), which returns at once while this is false.
    m_isEnabled = enabled;
    m_defaults.setValue(enabledKey(), enabled);
    if (enabled) {
        startMonitoring();
    } else {
        // Stopped before the history is cleared, so no pending check is left to run afterwards.
        stopMonitoring();
        clearHistory();
    }
    Q_EMIT isEnabledChanged(enabled);
    Q_EMIT AppEvents::instance().clipboardChanged();
    if (changed)
        Q_EMIT AppEvents::instance().syncableSettingsChanged();
}

void ClipboardManager::setMenuBarOnly(bool menuBarOnly)
{
    // Compared before the assignment: storing and the other signals happen on every call, but
    // syncableSettingsChanged only for a real change.
    const bool changed = m_menuBarOnly != menuBarOnly;
    m_menuBarOnly = menuBarOnly;
    m_defaults.setValue(menuBarOnlyKey(), menuBarOnly);
    Q_EMIT menuBarOnlyChanged(menuBarOnly);
    Q_EMIT AppEvents::instance().clipboardChanged();
    if (changed)
        Q_EMIT AppEvents::instance().syncableSettingsChanged();
}

void ClipboardManager::setIconColor(const QString& iconColor)
{
    const bool changed = m_iconColor != iconColor;
    m_iconColor = iconColor;
    m_defaults.setValue(iconColorKey(), iconColor);
    Q_EMIT iconColorChanged(iconColor);
    Q_EMIT AppEvents::instance().clipboardChanged();
    if (changed)
        Q_EMIT AppEvents::instance().syncableSettingsChanged();
}

void ClipboardManager::reloadForDebugMode()
{
    // Goes through the setters, so the value read, or its default when none is stored, is written
    // back under the current mode's key. A mode in which the widget is off therefore also clears
    // the history.
    setIsEnabled(m_defaults.boolValue(enabledKey()).value_or(false));
    setMenuBarOnly(m_defaults.boolValue(menuBarOnlyKey()).value_or(false));
    setIconColor(m_defaults.stringValue(iconColorKey()).value_or(defaultClipboardIconColor));
    Q_EMIT AppEvents::instance().clipboardChanged();
}

void ClipboardManager::startMonitoring()
{
    if (!m_isEnabled || m_isScreenAsleep)
        return;
    // Takes the present counter as seen. If it is 12 now, a check at 12 returns early and the copy
    // that makes it 13 is the first one read. Copies made while the screens slept are skipped the
    // same way.
    m_lastChangeCount = m_clipboard.changeCount();
    m_changeTimer.stop();
    m_isMonitoring = true;
    updatePoll();
}

void ClipboardManager::stopMonitoring()
{
    m_isMonitoring = false;
    m_changeTimer.stop();
    updatePoll();
}

void ClipboardManager::setMenuOpen(bool open)
{
    m_isMenuOpen = open;
    updatePoll();
}

void ClipboardManager::updatePoll()
{
    // Derived afresh from all three conditions, so call this after changing m_isMonitoring or
    // m_isMenuOpen. A running timer is left alone, because start() would begin its interval again
    // and delay the next look.
    const bool poll = m_isMonitoring && m_isMenuOpen && !m_clipboard.reportsChanges();
    if (!poll)
        m_pollTimer.stop();
    else if (!m_pollTimer.isActive())
        m_pollTimer.start();
}

void ClipboardManager::screensDidSleep()
{
    // Unlike disabling, sleep keeps the history and its generation, so a detection already under
    // way may still be inserted.
    m_isScreenAsleep = true;
    stopMonitoring();
}

void ClipboardManager::screensDidWake()
{
    // Cleared first, since startMonitoring() refuses to run while it is set.
    m_isScreenAsleep = false;
    if (m_isEnabled)
        startMonitoring();
}

void ClipboardManager::checkNow()
{
    checkClipboard();
}

void ClipboardManager::checkClipboard()
{
    const qint64 count = m_clipboard.changeCount();
    if (count == m_lastChangeCount)
        return;
    // Noted before anything is read, so content that is concealed or cannot be read is not tried
    // again, and overlapping checks of one change read it once.
    m_lastChangeCount = count;
    // Disabled, or the screens are locked: the change is consumed and nothing is read.
    if (!m_isEnabled || m_isScreenAsleep)
        return;

    if (X11ClipboardReader::available()) {
        // X11: the content is read on the worker, over a connection of its own and never past
        // the cap, so that a huge copy neither blocks the menu nor fills the memory.
        detectOnWorker(
            [] {
                // Stays empty when the connection fails or the content is concealed; no entry then
                // results. The 0 passed below is only a filler, as detectOnWorker() sets the real
                // change count.
                std::optional<PasteboardSnapshot> snapshot;
                X11ClipboardReader reader;
                if (reader.isOpen() && !reader.isConcealed())
                    snapshot =
                        PasteboardSnapshot::read(reader, 0, ClipboardDetection::maxClipboardPayloadBytes);
                return snapshot;
            },
            count);
        return;
    }
    if (m_clipboard.isConcealed())
        return;
    PasteboardSnapshot snapshot =
        PasteboardSnapshot::read(m_clipboard, count, ClipboardDetection::maxClipboardPayloadBytes);
    // A snapshot estimated at 262143 bytes is detected here, one at 262144 goes to the worker.
    if (!snapshot.isAtLeast(asyncDetectionThresholdBytes)) {
        acceptDetected(ClipboardDetection::detectClipboardContent(snapshot, m_history, m_cache), count,
                       m_generation);
        return;
    }
    // Large content: detected on the worker.
    detectOnWorker([snapshot = std::move(snapshot)]() mutable { return std::optional(std::move(snapshot)); },
                   count);
}

void ClipboardManager::detectOnWorker(std::function<std::optional<PasteboardSnapshot>()> read, qint64 count)
{
    // The result is tagged with the change it answers and the history generation, so that a
    // stale one can be dropped when it comes back.
    const quint64 generation = m_generation;
    // Becomes null when the manager is destroyed. It is tested only in the posted lambda, on the
    // application's thread, never on the worker.
    QPointer<ClipboardManager> guard(this);
    ++m_pendingDetections;
    // History and cache are captured by value, as they stand at this moment, so the main thread
    // may change its own while the job runs.
    m_worker.start(
        [guard, read = std::move(read), history = m_history, cache = m_cache, count, generation]() mutable {
            std::optional<ClipboardEntry> detected;
            if (std::optional<PasteboardSnapshot> snapshot = read()) {
                snapshot->changeCount = count;
                detected = ClipboardDetection::detectClipboardContent(*snapshot, history, cache);
            }
            // Posted to the application object rather than to the manager, so that it still runs,
            // and can clean up, once the manager is gone.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [guard, cache, detected = std::move(detected), count, generation]() mutable {
                    if (!guard) {
                        // The manager is gone: nothing will ever refer to the file.
                        if (detected)
                            detected->payload.cleanup(cache);
                        return;
                    }
                    // Lowered for each job that returns, also when it detected nothing, to match
                    // the increment before the start.
                    --guard->m_pendingDetections;
                    guard->acceptDetected(std::move(detected), count, generation);
                },
                Qt::QueuedConnection);
        });
}

// Suppose change 7 is large and change 8 small: 8 is inserted first and m_lastInsertedChange
// becomes 8, so 7 is discarded when it arrives. Had 8 yielded no entry, the mark would not have
// moved and 7 would still go in.
void ClipboardManager::acceptDetected(std::optional<ClipboardEntry> entry, qint64 changeCount,
                                      quint64 generation)
{
    if (!entry)
        return;
    // Stale: the history was cleared or disabled since, or newer content is already in.
    if (generation != m_generation || !m_isEnabled || changeCount < m_lastInsertedChange) {
        discard(*entry);
        return;
    }
    m_lastInsertedChange = changeCount;
    insert(std::move(*entry));
}

void ClipboardManager::discard(const ClipboardEntry& entry)
{
    // A repeated image comes back as the history's own entry: its file stays in use.
    const auto* image = std::get_if<ClipboardPayload::Image>(&entry.payload.value);
    if (!image)
        return;
    // Compared by file path, since the file is what must survive. After a clear the history holds
    // no such entry, so the file is removed.
    const bool inUse = std::any_of(m_history.begin(), m_history.end(), [image](const ClipboardEntry& kept) {
        const auto* keptImage = std::get_if<ClipboardPayload::Image>(&kept.payload.value);
        return keptImage && keptImage->filePath == image->filePath;
    });
    if (!inUse)
        entry.payload.cleanup(m_cache);
}

void ClipboardManager::insert(ClipboardEntry entry)
{
    // An equal older entry is taken out without cleaning up its payload, because a repeated image
    // shares its file with the new entry.
    m_history.erase(std::remove(m_history.begin(), m_history.end(), entry), m_history.end());
    m_history.insert(m_history.begin(), std::move(entry));
    if (int(m_history.size()) > maxHistoryCount) {
        // With ten entries held, an eleventh pushes the oldest to index 10. Its cached file must
        // go before resize() drops the entry that knows the path.
        for (auto it = m_history.begin() + maxHistoryCount; it != m_history.end(); ++it)
            it->payload.cleanup(m_cache);
        m_history.resize(maxHistoryCount);
    }
    Q_EMIT clipboardHistoryChanged();
}

void ClipboardManager::clearHistory()
{
    // Makes every detection still running stale, so nothing copied before the clear can reappear.
    ++m_generation;
    for (const ClipboardEntry& entry : m_history)
        entry.payload.cleanup(m_cache);
    m_history.clear();
    Q_EMIT clipboardHistoryChanged();
}

bool ClipboardManager::writeBack(const QString& entryId)
{
    const auto it = std::find_if(m_history.begin(), m_history.end(),
                                 [&entryId](const ClipboardEntry& entry) { return entry.id == entryId; });
    if (it == m_history.end())
        return false;
    if (!it->writeToPasteboard(m_clipboard, m_cache)) {
        // Only an image entry is dropped on failure; any other kind stays in the history.
        if (std::holds_alternative<ClipboardPayload::Image>(it->payload.value)) {
            clipboardManagerLog.error("Clipboard image entry dropped: its cached file is gone");
            m_history.erase(it);
            Q_EMIT clipboardHistoryChanged();
        }
        return false;
    }
    // The check can reorder the history, so the iterator must not be used after it. On X11 or for
    // large content the entry moves only when the worker's result returns, after this method has
    // already reported success.
    checkNow();
    return true;
}

} // namespace marbletray
