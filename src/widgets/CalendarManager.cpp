/*
 * Keeps the calendar settings, the stored consent and the list of upcoming events, and turns
 * setting changes, source changes and menu refreshes into background fetches. startMonitoring
 * checks consent and begins watching the source, whose change signal restarts a debounce timer
 * that leads to fetchNextEvent. That reads and selects on a one-thread pool, then queues the
 * result back to applyFetch on the main thread. m_fetchGeneration ties the two ends together: a
 * result whose number is no longer current is dropped.
 */
#include "widgets/CalendarManager.h"

#include "model/DebugModeManager.h"
#include "platform/AppEvents.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/calendar/CalendarSource.h"
#include "platform/calendar/ICalendarSource.h"
#include "platform/settings/Defaults.h"
#include "widgets/CalendarSelection.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QMetaType>
#include <QPointer>
#include <QTimeZone>

#include <algorithm>
#include <climits>

namespace marbletray {
namespace {

const Log calendarManagerLog("Calendar");
const QString defaultCalendarIconColor = QStringLiteral("red");

// Returns a reference to the pointer, so that shared() can fill it and resetForTesting() can clear
// it.
CalendarManager*& sharedCalendarManager()
{
    static CalendarManager* instance = nullptr;
    return instance;
}

ICalendarSource*& sharedSource()
{
    static ICalendarSource* source = nullptr;
    return source;
}

} // namespace

CalendarManager& CalendarManager::shared()
{
    CalendarManager*& instance = sharedCalendarManager();
    if (!instance) {
        // The source has its own slot because the manager holds just a reference to it and does
        // not delete it.
        if (!sharedSource())
            sharedSource() = new ICalendarSource;
        instance = new CalendarManager(Defaults::instance(), *sharedSource());
    }
    return *instance;
}

void CalendarManager::resetForTesting()
{
    // The manager goes first: its destructor disconnects from the source and waits for a worker
    // that may still be reading it.
    delete sharedCalendarManager();
    sharedCalendarManager() = nullptr;
    delete sharedSource();
    sharedSource() = nullptr;
}

CalendarManager::CalendarManager(Defaults& defaults, CalendarSource& source, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_source(source)
{
    // With one thread, fetches run one after another and do not call events() on the source at the
    // same time.
    m_worker.setMaxThreadCount(1);
    m_debounce.setSingleShot(true);
    m_debounce.setInterval(debounceMs);
    connect(&m_debounce, &QTimer::timeout, this, &CalendarManager::fetchNextEvent);
    for (const QVariant& location :
         m_defaults.arrayValue(QLatin1String(extraLocationsKey)).value_or(QVariantList())) {
        // Entries that are not strings and repeats are passed over, so the list starts with unique
        // paths.
        if (location.typeId() == QMetaType::QString && !m_userLocations.contains(location.toString()))
            m_userLocations << location.toString();
    }
    m_source.setExtraLocations(m_userLocations);
    // Fields are assigned directly, without the setters, so loading starts no fetch and writes
    // nothing back apart from the legacy migration.
    loadInitial();
    checkCurrentAccess();
    connect(&AppEvents::instance(), &AppEvents::debugModeChanged, this, &CalendarManager::reloadForDebugMode);
}

CalendarManager::~CalendarManager()
{
    stopMonitoring();
    // The worker holds a raw pointer to the source, so it must finish before the source can be
    // destroyed. A result still queued afterwards finds its QPointer null and is dropped.
    m_worker.waitForDone();
}

QString CalendarManager::key(const char* base) const
{
    return DebugModeManager::shared().key(QLatin1String(base));
}

void CalendarManager::loadInitial()
{
    // Debug mode is off at every launch: the plain keys are the current ones.
    m_isEnabled = m_defaults.boolValue(QLatin1String(baseEnabledKey)).value_or(false);
    m_menuBarOnly = m_defaults.boolValue(QLatin1String(baseMenuBarOnlyKey)).value_or(false);
    m_iconColor = m_defaults.stringValue(QLatin1String(baseIconColorKey)).value_or(defaultCalendarIconColor);
    const qint64 max = m_defaults.intValue(QLatin1String(baseMaxEventsKey)).value_or(0);
    // A stored number out of range falls back to 1, whereas the setter clamps: a stored 9 loads as
    // 1, but setMaxEvents(9) gives 5.
    m_maxEvents = (max >= 1 && max <= 5) ? int(max) : 1;

    const QString scopeKey = QLatin1String(baseDisplayScopeKey);
    if (m_defaults.contains(scopeKey)) {
        // Taken as stored; the selection treats values beyond 0…2 as the nearest end.
        const qint64 stored = m_defaults.intValue(scopeKey).value_or(0);
        m_displayScope = int(std::clamp<qint64>(stored, INT_MIN, INT_MAX));
    } else if (const std::optional<bool> todayOnly =
                   m_defaults.boolValue(QLatin1String(legacyTodayOnlyKey))) {
        // The old flag maps true to scope 0 and false to scope 1. The new key is written before
        // the old one is removed, and once it exists this branch is not reached again.
        m_displayScope = *todayOnly ? 0 : 1;
        m_defaults.setValue(scopeKey, qint64(m_displayScope));
        m_defaults.remove(QLatin1String(legacyTodayOnlyKey));
    } else {
        m_displayScope = 0;
    }
}

// Passing the current value still stores it, runs the start or stop again and emits; just
// syncableSettingsChanged waits for a real difference. Passing true may open the consent question
// through startMonitoring.
void CalendarManager::setIsEnabled(bool enabled)
{
    const bool changed = m_isEnabled != enabled;
    m_isEnabled = enabled;
    m_defaults.setValue(key(baseEnabledKey), enabled);
    if (enabled) {
        startMonitoring();
    } else {
        stopMonitoring();
        ++m_fetchGeneration; // a fetch in flight no longer answers
        m_nextEvents.clear();
        Q_EMIT nextEventsChanged();
    }
    Q_EMIT isEnabledChanged(enabled);
    Q_EMIT AppEvents::instance().calendarChanged();
    if (changed)
        Q_EMIT AppEvents::instance().syncableSettingsChanged();
}

void CalendarManager::setMenuBarOnly(bool menuBarOnly)
{
    const bool changed = m_menuBarOnly != menuBarOnly;
    m_menuBarOnly = menuBarOnly;
    m_defaults.setValue(key(baseMenuBarOnlyKey), menuBarOnly);
    Q_EMIT menuBarOnlyChanged(menuBarOnly);
    Q_EMIT AppEvents::instance().calendarChanged();
    if (changed)
        Q_EMIT AppEvents::instance().syncableSettingsChanged();
}

void CalendarManager::setIconColor(const QString& iconColor)
{
    const bool changed = m_iconColor != iconColor;
    m_iconColor = iconColor;
    m_defaults.setValue(key(baseIconColorKey), iconColor);
    Q_EMIT iconColorChanged(iconColor);
    Q_EMIT AppEvents::instance().calendarChanged();
    if (changed)
        Q_EMIT AppEvents::instance().syncableSettingsChanged();
}

void CalendarManager::setMaxEvents(int maxEvents)
{
    const int before = m_maxEvents;
    // setMaxEvents(9) emits 9, then 5, and stores 5. The field is set before each signal, so a
    // slot that reads maxEvents() finds the value it was told.
    m_maxEvents = maxEvents;
    Q_EMIT maxEventsChanged(maxEvents);
    const int clamped = std::max(1, std::min(5, maxEvents));
    if (clamped != maxEvents) {
        // Observers saw the value assigned; the one in range follows, and is what is kept.
        m_maxEvents = clamped;
        Q_EMIT maxEventsChanged(clamped);
    }
    m_defaults.setValue(key(baseMaxEventsKey), qint64(m_maxEvents));
    fetchNextEvent();
    // Compared after clamping: going from 5 to 9 ends at 5 again and is no change to sync.
    if (m_maxEvents != before)
        Q_EMIT AppEvents::instance().syncableSettingsChanged();
}

void CalendarManager::setDisplayScope(int displayScope)
{
    const int before = m_displayScope;
    m_displayScope = displayScope;
    Q_EMIT displayScopeChanged(displayScope);
    const int clamped = std::max(0, std::min(2, displayScope));
    if (clamped != displayScope) {
        m_displayScope = clamped;
        Q_EMIT displayScopeChanged(clamped);
    }
    m_defaults.setValue(key(baseDisplayScopeKey), qint64(m_displayScope));
    fetchNextEvent();
    if (m_displayScope != before)
        Q_EMIT AppEvents::instance().syncableSettingsChanged();
}

void CalendarManager::reloadForDebugMode()
{
    // The setters write each value back under the current mode's key, so a setting missing there
    // is stored with its default.
    setIsEnabled(m_defaults.boolValue(key(baseEnabledKey)).value_or(false));
    setMenuBarOnly(m_defaults.boolValue(key(baseMenuBarOnlyKey)).value_or(false));
    setIconColor(m_defaults.stringValue(key(baseIconColorKey)).value_or(defaultCalendarIconColor));
    const qint64 max = m_defaults.intValue(key(baseMaxEventsKey)).value_or(0);
    setMaxEvents((max >= 1 && max <= 5) ? int(max) : 1);
    const qint64 scope = m_defaults.intValue(key(baseDisplayScopeKey)).value_or(0);
    // Limiting to -1…3 keeps a huge number from wrapping in the cast, yet leaves it out of range
    // for the setter to clamp: a stored 7 becomes 3 here and ends as 2.
    setDisplayScope(int(std::clamp<qint64>(scope, -1, 3)));
    Q_EMIT AppEvents::instance().calendarChanged();
}

CalendarManager::AccessStatus CalendarManager::accessStatus() const
{
    // A missing answer differs from a stored false: the first lets startMonitoring ask, the second
    // keeps it quiet.
    const std::optional<bool> consent = m_defaults.boolValue(QLatin1String(accessConsentKey));
    if (!consent)
        return AccessStatus::NotDetermined;
    return *consent ? AccessStatus::FullAccess : AccessStatus::Denied;
}

void CalendarManager::setAccessGranted(bool granted)
{
    m_accessGranted = granted;
    Q_EMIT accessGrantedChanged(granted);
}

void CalendarManager::checkCurrentAccess()
{
    setAccessGranted(accessStatus() == AccessStatus::FullAccess);
}

void CalendarManager::requestAccess()
{
    // A second request while the question is open is ignored. The prompt must call its reply in
    // the end, even when dismissed, or later requests stay blocked.
    if (m_asking)
        return;
    if (!m_consentPrompt) {
        calendarManagerLog.error("Calendar access error: %s", QStringLiteral("no way to ask the user"));
        return;
    }
    // Must be set before the call: a prompt that replies at once clears it from within.
    m_asking = true;
    QPointer<CalendarManager> guard(this);
    m_consentPrompt([guard](std::optional<bool> granted) {
        // The question may outlive the manager; its answer is then dropped and not stored.
        if (!guard)
            return;
        guard->m_asking = false;
        // A question closed without an answer is no refusal: it stays open, and the widget
        // asks again the next time it starts.
        if (!granted) {
            Q_EMIT AppEvents::instance().calendarChanged();
            return;
        }
        // Stored before monitoring starts, because startMonitoring looks the consent up again;
        // without it the state would still be undetermined and the question would open anew.
        guard->m_defaults.setValue(QLatin1String(accessConsentKey), *granted);
        guard->setAccessGranted(*granted);
        if (*granted) {
            // With the widget on, the calendars are read and followed from now on.
            if (guard->m_isEnabled)
                guard->startMonitoring();
            else
                guard->fetchNextEvent();
        }
        Q_EMIT AppEvents::instance().calendarChanged();
    });
}

void CalendarManager::withdrawAccess()
{
    // Storing false rather than removing the key makes the state Denied, so startMonitoring no
    // longer asks by itself.
    m_defaults.setValue(QLatin1String(accessConsentKey), false);
    setAccessGranted(false);
    stopMonitoring();
    ++m_fetchGeneration; // a fetch in flight no longer answers
    if (!m_nextEvents.empty()) {
        m_nextEvents.clear();
        Q_EMIT nextEventsChanged();
    }
    Q_EMIT AppEvents::instance().calendarChanged();
}

QStringList CalendarManager::standardLocations() const
{
    return m_source.standardLocations();
}

bool CalendarManager::addUserLocation(const QString& path)
{
    // Cleaning makes different spellings of a path compare equal: "/a/b/../c/" becomes "/a/c".
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (path.isEmpty() || m_userLocations.contains(clean) || standardLocations().contains(clean))
        return false;
    m_userLocations << clean;
    storeUserLocations();
    return true;
}

void CalendarManager::removeUserLocation(const QString& path)
{
    // Compared as given, without the cleaning done on adding, so pass an entry of userLocations().
    if (m_userLocations.removeAll(path) == 0)
        return;
    storeUserLocations();
}

void CalendarManager::storeUserLocations()
{
    m_defaults.setValue(QLatin1String(extraLocationsKey), QVariant(m_userLocations).toList());
    // The source needs the new list before the fetch below, which would otherwise read the old
    // places.
    m_source.setExtraLocations(m_userLocations);
    Q_EMIT locationsChanged();
    fetchNextEvent();
}

void CalendarManager::startMonitoring()
{
    if (!m_isEnabled)
        return;
    checkCurrentAccess();
    if (m_accessGranted) {
        fetchNextEvent();
        // Starting again while already watching fetches anew but must not connect twice, or each
        // change would arrive twice.
        if (!m_watching) {
            m_watching = true;
            connect(&m_source, &CalendarSource::changed, this, &CalendarManager::debouncedFetch);
            m_source.startWatching();
        }
    } else if (accessStatus() == AccessStatus::NotDetermined) {
        requestAccess();
    }
}

void CalendarManager::stopMonitoring()
{
    // Cancels a fetch still waiting in the debounce. One already on the worker goes on; callers
    // that want its result ignored raise m_fetchGeneration.
    m_debounce.stop();
    if (m_watching) {
        m_watching = false;
        disconnect(&m_source, &CalendarSource::changed, this, &CalendarManager::debouncedFetch);
        m_source.stopWatching();
    }
}

void CalendarManager::debouncedFetch()
{
    // Starting a running timer restarts it: with 5 seconds, changes at 0, 3 and 4 seconds lead to
    // one fetch at 9.
    m_debounce.start();
}

void CalendarManager::refreshIfNeeded()
{
    const qint64 nowMs = Clock::current().monotonicMs();
    // With no fetch yet, one starts at once. After 59,999 ms the call is skipped, after 60,000 ms
    // it fetches.
    if (m_lastFetchMs && nowMs - *m_lastFetchMs < refreshThrottleMs)
        return;
    fetchNextEvent();
}

void CalendarManager::fetchNextEvent()
{
    // Returning before the time is noted means that an attempt without consent does not hold back
    // the next refresh.
    if (!m_accessGranted)
        return;
    m_lastFetchMs = Clock::current().monotonicMs();
    const QDateTime from = now();
    const QTimeZone zone = QTimeZone::systemTimeZone();
    // Seven calendar days in the user's time zone.
    const QDateTime to = from.toTimeZone(zone).addDays(7);
    // Settings are copied on the main thread, so the worker does not read fields that a setter may
    // be changing.
    const int scope = m_displayScope;
    const int maxEvents = m_maxEvents;
    const quint64 generation = ++m_fetchGeneration;
    CalendarSource* source = &m_source;
    QPointer<CalendarManager> guard(this);
    ++m_fetchesRunning;
    m_worker.start([guard, source, from, to, zone, scope, maxEvents, generation] {
        std::vector<CalendarEventInfo> selected =
            CalendarSelection::select(source->events(from, to), from, scope, maxEvents, zone);
        // The application object serves as context, so the lambda runs on the main thread even if
        // the manager is gone; the guard is tested there, where the manager is also destroyed.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, selected = std::move(selected), generation]() mutable {
                if (guard)
                    guard->applyFetch(std::move(selected), generation);
            },
            Qt::QueuedConnection);
    });
}

void CalendarManager::applyFetch(std::vector<CalendarEventInfo> events, quint64 generation)
{
    // Stale results count down too, or isFetching() would stay true. Example: fetch 4 is running
    // when a setting starts fetch 5; result 4 lowers the counter, then is dropped because 4 is not
    // 5.
    --m_fetchesRunning;
    updateSkippedFiles();
    // A newer fetch began (settings changed, the widget was turned off): this one is stale.
    if (generation != m_fetchGeneration)
        return;
    // Must be compared before the move. nextEventsChanged follows each applied fetch,
    // calendarChanged just a different list.
    const bool differs = events != m_nextEvents;
    m_nextEvents = std::move(events);
    Q_EMIT nextEventsChanged();
    if (differs)
        Q_EMIT AppEvents::instance().calendarChanged();
}

void CalendarManager::updateSkippedFiles()
{
    QStringList skipped = m_source.skippedFiles();
    if (skipped == m_skippedFiles)
        return;
    m_skippedFiles = std::move(skipped);
    Q_EMIT skippedFilesChanged();
}

void CalendarManager::readSkippedAgain()
{
    m_source.readSkippedAgain();
    updateSkippedFiles();
    fetchNextEvent();
}

QString CalendarManager::formattedEventTime(const CalendarEventInfo& event) const
{
    return CalendarSelection::formattedEventTime(event, now(), QLocale(), QTimeZone::systemTimeZone());
}

} // namespace marbletray
