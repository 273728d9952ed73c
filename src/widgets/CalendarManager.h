#pragma once

#include "widgets/CalendarEventInfo.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QTimer>

#include <functional>
#include <optional>
#include <vector>

namespace marbletray {

class CalendarSource;
class Defaults;

/// The calendar widget's service: five settings ("CalendarEnabled", "CalendarMenuBarOnly",
/// "CalendarIconColor", "CalendarMaxEvents", "CalendarDisplayScope", debug-aware, exported;
/// the legacy "CalendarTodayOnly" migrated once), the user's consent to read the calendars,
/// and `nextEvents`. Changes of the calendars are followed with a 5-second debounce; the
/// menu re-fetches at most once a minute (monotonic clock). Reading and selecting run on a
/// worker; a result is applied only if no newer fetch began meanwhile. Main thread only.
class CalendarManager final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CalendarManager)

public:
    /// The access states: the user's stored consent.
    enum class AccessStatus
    {
        NotDetermined,
        FullAccess,
        Denied
    };
    /// Asks the user; calls the reply (on the main thread) with the answer: true to allow,
    /// false to refuse, none when the question was dismissed without an answer.
    using ConsentPrompt = std::function<void(std::function<void(std::optional<bool> granted)>)>;

    static constexpr const char* baseEnabledKey = "CalendarEnabled";
    static constexpr const char* baseMenuBarOnlyKey = "CalendarMenuBarOnly";
    static constexpr const char* baseIconColorKey = "CalendarIconColor";
    static constexpr const char* baseMaxEventsKey = "CalendarMaxEvents";
    static constexpr const char* baseDisplayScopeKey = "CalendarDisplayScope";
    static constexpr const char* legacyTodayOnlyKey = "CalendarTodayOnly";
    /// Our own: the user's answer to the consent dialog (not debug-aware, like a permission).
    static constexpr const char* accessConsentKey = "CalendarAccessConsent";
    /// Our own: folders or `.ics` files the user adds to the default calendar locations
    /// (this machine's paths: not debug-aware, not synced).
    static constexpr const char* extraLocationsKey = "CalendarFolders";
    static constexpr int debounceMs = 5000;
    static constexpr qint64 refreshThrottleMs = 60000;

    /// The shared instance, on the shared settings document and the iCalendar files.
    static CalendarManager& shared();
    /// Drops the shared instance so that the next `shared()` starts afresh; for tests.
    static void resetForTesting();

    /// Loads the settings (plain keys, with the legacy migration) and the access status;
    /// starts no monitoring. `source` must outlive the manager.
    CalendarManager(Defaults& defaults, CalendarSource& source, QObject* parent = nullptr);
    ~CalendarManager() override;

    bool isEnabled() const { return m_isEnabled; }
    void setIsEnabled(bool enabled);
    bool menuBarOnly() const { return m_menuBarOnly; }
    void setMenuBarOnly(bool menuBarOnly);
    QString iconColor() const { return m_iconColor; }
    void setIconColor(const QString& iconColor);
    int maxEvents() const { return m_maxEvents; }
    /// Clamped to 1…5 (an out-of-range value is assigned, then the clamped one).
    void setMaxEvents(int maxEvents);
    int displayScope() const { return m_displayScope; }
    /// Clamped to 0…2 likewise.
    void setDisplayScope(int displayScope);

    const std::vector<CalendarEventInfo>& nextEvents() const { return m_nextEvents; }
    bool accessGranted() const { return m_accessGranted; }
    AccessStatus accessStatus() const;
    bool isWatching() const { return m_watching; }
    bool isFetching() const { return m_fetchesRunning > 0; }

    /// Who asks the user for consent (the application's dialog).
    void setConsentPrompt(ConsentPrompt prompt) { m_consentPrompt = std::move(prompt); }

    void startMonitoring();
    void stopMonitoring();
    /// Fetches unless the last fetch began less than a minute ago.
    void refreshIfNeeded();
    /// Reads the events of the next seven days and publishes the selection.
    void fetchNextEvent();
    /// Asks for consent; an answer is stored, a dismissed question leaves the matter open.
    /// Asked again from the calendar pane after a refusal.
    void requestAccess();
    /// Withdraws a consent given: the calendars are no longer read, the list empties.
    void withdrawAccess();

    /// The standard places of calendars that exist (read always).
    QStringList standardLocations() const;
    /// The folders and calendar files the user added, in the order added.
    const QStringList& userLocations() const { return m_userLocations; }
    /// Adds a folder (or calendar file) of the user's and reads the events again; false
    /// when it is read already.
    bool addUserLocation(const QString& path);
    /// Stops reading a folder the user added, and reads the events again.
    void removeUserLocation(const QString& path);
    /// Calendar files left out because reading them took too long (as of the last fetch).
    const QStringList& skippedFiles() const { return m_skippedFiles; }
    /// Reads the skipped files again, now.
    void readSkippedAgain();
    /// The time text of one event, now, in the user's locale and time zone.
    QString formattedEventTime(const CalendarEventInfo& event) const;

    /// Sets the debounce of calendar changes (tests).
    void setDebounceInterval(int ms) { m_debounce.setInterval(ms); }

Q_SIGNALS:
    void isEnabledChanged(bool isEnabled);
    void menuBarOnlyChanged(bool menuBarOnly);
    void iconColorChanged(const QString& iconColor);
    void maxEventsChanged(int maxEvents);
    void displayScopeChanged(int displayScope);
    void nextEventsChanged();
    void accessGrantedChanged(bool accessGranted);
    /// The user's folders changed.
    void locationsChanged();
    /// The files left out for taking too long changed.
    void skippedFilesChanged();

private:
    QString key(const char* base) const;
    void loadInitial();
    void reloadForDebugMode();
    void checkCurrentAccess();
    void setAccessGranted(bool granted);
    void debouncedFetch();
    void applyFetch(std::vector<CalendarEventInfo> events, quint64 generation);
    void storeUserLocations();
    void updateSkippedFiles();

    Defaults& m_defaults;
    CalendarSource& m_source;
    bool m_isEnabled = false;
    bool m_menuBarOnly = false;
    QString m_iconColor;
    int m_maxEvents = 1;
    int m_displayScope = 0;
    QStringList m_userLocations;
    QStringList m_skippedFiles;
    std::vector<CalendarEventInfo> m_nextEvents;
    bool m_accessGranted = false;
    bool m_watching = false;
    bool m_asking = false;
    std::optional<qint64> m_lastFetchMs;
    QTimer m_debounce;
    ConsentPrompt m_consentPrompt;
    quint64 m_fetchGeneration = 0;
    int m_fetchesRunning = 0;
    QThreadPool m_worker;
};

} // namespace marbletray
