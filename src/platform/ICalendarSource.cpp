/*
 * Finds iCalendar files on disk and turns their events into CalendarEvent records that overlap a
 * requested range. events() takes the standard and extra locations, expands them to a capped list
 * of files and hands each file's bytes to eventsFromText(), which parses them with libical and
 * lets one Collector gather the occurrences. A file that cannot be opened, is too large or does
 * not parse is skipped, so the other files still count. Separately, startWatching() sets up a file
 * system watcher whose notifications first refresh the watched paths and then emit changed(). The
 * extra locations are shared under m_mutex.
 */
#include "platform/ICalendarSource.h"

#include "platform/Log.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStandardPaths>
#include <QTimeZone>

#include <libical/ical.h>

#include <algorithm>

namespace marbletray {
namespace {

const Log iCalendarSourceLog("Calendar");

// Occurrences looked at per file: rules that never reach the range (one a second since
// 1970) stop here instead of running for hours.
constexpr int maxIterationsPerFile = 500000;

struct ComponentDeleter
{
    void operator()(icalcomponent* component) const { icalcomponent_free(component); }
};
using ComponentPtr = std::unique_ptr<icalcomponent, ComponentDeleter>;

struct IteratorDeleter
{
    void operator()(icalrecur_iterator* iterator) const { icalrecur_iterator_free(iterator); }
};

// Called from the constructor and from eventsFromText(), since the latter is static and can run
// before an ICalendarSource exists; call_once makes the repeated and concurrent calls harmless.
void initialiseLibical()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // Malformed input must never abort the process.
        icalerror_set_errors_are_fatal(0);
    });
}

QString text(const char* value)
{
    return value ? QString::fromUtf8(value) : QString();
}

/// An iCalendar time as an instant: dates at the start of that day and floating times in
/// `local`, zoned and UTC times as they are.
QDateTime toDateTime(icaltimetype time, const QTimeZone& local)
{
    // A missing or impossible time becomes an invalid QDateTime, which callers must test with
    // isValid() before using it.
    if (icaltime_is_null_time(time) || !icaltime_is_valid_time(time))
        return {};
    const QDate date(time.year, time.month, time.day);
    // startOfDay() rather than 00:00, because in some zones a clock change skips midnight on
    // certain days.
    if (time.is_date)
        return date.startOfDay(local);
    if (time.zone == nullptr)
        return QDateTime(date, QTime(time.hour, time.minute, time.second), local);
    return QDateTime::fromSecsSinceEpoch(
        icaltime_as_timet_with_zone(time, static_cast<const icaltimezone*>(time.zone)), QTimeZone::utc());
}

// An event with no STATUS, or with one that is not listed here, counts as None.
CalendarEvent::Status statusOf(icalcomponent* event)
{
    switch (icalcomponent_get_status(event)) {
    case ICAL_STATUS_CONFIRMED:
        return CalendarEvent::Status::Confirmed;
    case ICAL_STATUS_TENTATIVE:
        return CalendarEvent::Status::Tentative;
    case ICAL_STATUS_CANCELLED:
        return CalendarEvent::Status::Canceled;
    default:
        return CalendarEvent::Status::None;
    }
}

struct Span
{
    QDateTime start;
    QDateTime end;
};

/// How an occurrence's end follows from its start: a number of days for all-day events,
/// seconds otherwise.
struct Length
{
    bool allDay = false;
    qint64 days = 1;
    qint64 seconds = 0;

    // All-day lengths are counted in calendar days of the local zone, because a day with a clock
    // change lasts 23 or 25 hours. With days = 1, an event starting on 29 March ends at the start
    // of 30 March, however long the 29th was; adding 86400 seconds could miss that midnight by an
    // hour.
    QDateTime endFor(const QDateTime& start, const QTimeZone& local) const
    {
        if (allDay)
            return start.toTimeZone(local).date().addDays(days).startOfDay(local);
        return start.addSecs(seconds);
    }
};

// Gathers the events of one file for one range. Single and repeating events both end in add(), the
// one place where the range is tested. The iteration budget belongs to the object, so all
// calendars and rules of a file draw on the same allowance.
class Collector
{
public:
    Collector(QDateTime from, QDateTime to, QTimeZone local)
        : m_from(std::move(from))
        , m_to(std::move(to))
        , m_local(std::move(local))
    {}

    // Works in two passes, because an override may stand before or after the repeating event it
    // changes. The first pass notes every RECURRENCE-ID and adds the overrides as events of their
    // own; the second expands the rest while leaving out those instants. If a weekly 10:00 meeting
    // is moved once to 11:00, the override's id suppresses that week's 10:00 and the override
    // itself appears at 11:00.
    void addCalendar(icalcomponent* calendar)
    {
        // Overridden occurrences, by UID: their RECURRENCE-ID instants.
        QHash<QString, QSet<qint64>> overridden;
        std::vector<icalcomponent*> masters;
        for (icalcomponent* event = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT); event;
             event = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT)) {
            if (icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY)) {
                const QDateTime id = toDateTime(icalcomponent_get_recurrenceid(event), m_local);
                if (id.isValid())
                    overridden[text(icalcomponent_get_uid(event))].insert(id.toMSecsSinceEpoch());
                addSingle(event);
            } else {
                masters.push_back(event);
            }
        }
        for (icalcomponent* event : masters) {
            const bool repeats = icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY) ||
                                 icalcomponent_get_first_property(event, ICAL_RDATE_PROPERTY);
            if (repeats)
                addRepeating(event, overridden.value(text(icalcomponent_get_uid(event))));
            else
                addSingle(event);
        }
    }

    // Moves the events out, so it is meant as the last call on a Collector.
    std::vector<CalendarEvent> take() { return std::move(m_events); }

private:
    CalendarEvent base(icalcomponent* event) const
    {
        CalendarEvent record;
        record.status = statusOf(event);
        if (const char* summary = icalcomponent_get_summary(event))
            record.title = QString::fromUtf8(summary);
        if (const char* uid = icalcomponent_get_uid(event))
            record.externalIdentifier = QString::fromUtf8(uid);
        return record;
    }

    Length lengthOf(icalcomponent* event, icaltimetype start) const
    {
        Length length;
        const icaltimetype end = icalcomponent_get_dtend(event);
        if (start.is_date) {
            length.allDay = true;
            // DTEND is exclusive for all-day events: 3 May to 5 May gives 2 days, the 3rd and the
            // 4th. An end equal to or before the start is raised to 1 day, and with no usable end
            // the default of 1 day stands.
            if (!icaltime_is_null_time(end) && icaltime_is_valid_time(end)) {
                const QDate from(start.year, start.month, start.day);
                const QDate to(end.year, end.month, end.day);
                length.days = std::max<qint64>(1, from.daysTo(to));
            }
            return length;
        }
        const QDateTime startTime = toDateTime(start, m_local);
        const QDateTime endTime = toDateTime(end, m_local);
        // An end before the start gives a length of 0 instead of a negative one, and so does an
        // unusable end.
        if (startTime.isValid() && endTime.isValid())
            length.seconds = std::max<qint64>(0, startTime.secsTo(endTime));
        return length;
    }

    // Takes the record by value, since a repeating event passes the same one for each occurrence
    // and only the dates differ. For a range from 09:00, an event from 08:00 to 09:00 is left out
    // because its end is not after 09:00, while one of no length at 09:00 is kept. A start exactly
    // at the end of the range still counts.
    void add(CalendarEvent record, const QDateTime& start, const Length& length)
    {
        if (!start.isValid())
            return;
        record.startDate = start;
        record.endDate = length.endFor(start, m_local);
        record.isAllDay = length.allDay;
        // Overlapping the range; an event of no length counts at its instant.
        if (record.startDate <= m_to && (record.endDate > m_from || record.startDate >= m_from))
            m_events.push_back(std::move(record));
    }

    void addSingle(icalcomponent* event)
    {
        const icaltimetype start = icalcomponent_get_dtstart(event);
        add(base(event), toDateTime(start, m_local), lengthOf(event, start));
    }

    // Feeds candidates from three sources through the `occurrence` lambda: the RRULEs, the RDATEs
    // and finally DTSTART itself. The lambda drops what is excluded, overridden or already seen,
    // and add() then applies the exact range. The loops therefore only need a rough cut around the
    // range.
    void addRepeating(icalcomponent* event, const QSet<qint64>& overridden)
    {
        icaltimetype start = icalcomponent_get_dtstart(event);
        if (icaltime_is_null_time(start) || !icaltime_is_valid_time(start))
            return;
        const Length length = lengthOf(event, start);
        const CalendarEvent record = base(event);
        // Times two days beyond the range on both sides cover every zone offset.
        const QDateTime stop = m_to.addDays(2);
        // Instants already added, in milliseconds since the epoch. DTSTART is usually also the
        // first result of the rule, and an RDATE may repeat a rule's result; without this set they
        // would appear twice.
        QSet<qint64> seen;
        auto occurrence = [&](icaltimetype time) {
            time.zone = start.zone;
            time.is_date = start.is_date;
            // Must run on the iCalendar time, before the conversion to an instant, because libical
            // compares it with the event's own exclusion properties.
            if (icalproperty_recurrence_is_excluded(event, &start, &time))
                return;
            const QDateTime at = toDateTime(time, m_local);
            if (!at.isValid())
                return;
            const qint64 key = at.toMSecsSinceEpoch();
            if (overridden.contains(key) || seen.contains(key))
                return;
            seen.insert(key);
            add(record, at, length);
        };

        for (icalproperty* rule = icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY); rule;
             rule = icalcomponent_get_next_property(event, ICAL_RRULE_PROPERTY)) {
            const icalrecurrencetype recurrence = icalproperty_get_rrule(rule);
            std::unique_ptr<icalrecur_iterator, IteratorDeleter> iterator(
                icalrecur_iterator_new(recurrence, start));
            // A rule libical cannot iterate is passed over; the event's other rules, its RDATEs
            // and DTSTART still count.
            if (!iterator)
                continue;
            // A rule with a COUNT has to be walked from DTSTART, because occurrences before the
            // range use up the count. A daily rule from 1 May with COUNT=10 ends on 10 May;
            // started at 8 May, the count would no longer match.
            if (recurrence.count == 0) {
                // Without a count the iterator may jump straight to the range.
                icaltimetype jump = icaltime_from_timet_with_zone(
                    m_from.addDays(-2).toSecsSinceEpoch(), start.is_date, icaltimezone_get_utc_timezone());
                // The jump is built in UTC but must be in DTSTART's zone and form (date or
                // date-time), as the rule's own times are.
                if (start.zone)
                    jump = icaltime_convert_to_zone(
                        jump, const_cast<icaltimezone*>(static_cast<const icaltimezone*>(start.zone)));
                jump.is_date = start.is_date;
                // Jumping only forward keeps the rule from yielding occurrences before DTSTART.
                if (icaltime_compare(jump, start) > 0)
                    icalrecur_iterator_set_start(iterator.get(), jump);
            }
            // Each step costs one unit, including those skipped as too early. Once the budget is
            // spent, later rules in the file add nothing, but RDATEs and DTSTART do not draw on it
            // and are still added.
            while (m_budget > 0) {
                --m_budget;
                const icaltimetype next = icalrecur_iterator_next(iterator.get());
                if (icaltime_is_null_time(next))
                    break;
                // The rule's fields are wall-clock times in DTSTART's zone, so a 09:00 event stays
                // at 09:00 local time across a clock change while its instant moves by an hour.
                icaltimetype zoned = next;
                zoned.zone = start.zone;
                const QDateTime at = toDateTime(zoned, m_local);
                // Rule results come in rising order, so the first one past `stop` ends the rule.
                // This is also what ends a rule that has no COUNT or UNTIL.
                if (!at.isValid() || at > stop)
                    break;
                // Ended well before the range: move on rather than stop, as later occurrences may
                // still reach it.
                if (length.endFor(at, m_local) < m_from.addDays(-2))
                    continue;
                occurrence(next);
            }
        }
        for (icalproperty* rdate = icalcomponent_get_first_property(event, ICAL_RDATE_PROPERTY); rdate;
             rdate = icalcomponent_get_next_property(event, ICAL_RDATE_PROPERTY)) {
            const icaldatetimeperiodtype value = icalproperty_get_rdate(rdate);
            if (!icaltime_is_null_time(value.time))
                occurrence(value.time);
        }
        // DTSTART is always an occurrence, also when the rule would not produce it.
        occurrence(start);
    }

    QDateTime m_from;
    QDateTime m_to;
    QTimeZone m_local;
    std::vector<CalendarEvent> m_events;
    int m_budget = maxIterationsPerFile;
};

} // namespace

ICalendarSource::ICalendarSource(QObject* parent)
    : CalendarSource(parent)
{
    initialiseLibical();
}

ICalendarSource::~ICalendarSource() = default;

void ICalendarSource::setExtraLocations(const QStringList& locations)
{
    {
        std::lock_guard lock(m_mutex);
        m_extraLocations = locations;
    }
    // Outside the lock, because rewatch() calls locations(), which takes m_mutex itself.
    if (m_watcher)
        rewatch();
}

// Lists one calendar.ics for each source folder of Evolution, then the folder `calendars`, all
// under the user's data directory. The entries need not exist: standardLocations() filters them,
// and calendarFiles() passes over what is neither file nor folder.
QStringList ICalendarSource::defaultLocations()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    QStringList locations;
    const QDir evolution(data + QStringLiteral("/evolution/calendar"));
    const QStringList sources = evolution.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& source : sources)
        locations << evolution.filePath(source + QStringLiteral("/calendar.ics"));
    locations << data + QStringLiteral("/calendars");
    return locations;
}

QStringList ICalendarSource::standardLocations() const
{
    QStringList found;
    for (const QString& location : defaultLocations()) {
        if (QFileInfo::exists(location))
            found << location;
    }
    return found;
}

// Returns a copy, so callers can go through the disk without holding the lock. Extra locations
// come last and are thus the first to lose out when calendarFiles() reaches its limit.
QStringList ICalendarSource::locations() const
{
    std::lock_guard lock(m_mutex);
    return defaultLocations() + m_extraLocations;
}

QStringList ICalendarSource::calendarFiles(const QStringList& locations)
{
    QStringList files;
    auto addFolder = [&files](const QString& folder) {
        const QFileInfoList entries =
            QDir(folder).entryInfoList({QStringLiteral("*.ics")}, QDir::Files | QDir::Readable, QDir::Name);
        for (const QFileInfo& entry : entries)
            files << entry.filePath();
    };
    for (const QString& location : locations) {
        const QFileInfo info(location);
        if (info.isFile()) {
            files << info.filePath();
        } else if (info.isDir()) {
            // A vdir tree: the collection folders hold one event per file.
            addFolder(location);
            const QStringList collections =
                QDir(location).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
            for (const QString& collection : collections)
                addFolder(QDir(location).filePath(collection));
        }
        if (files.size() >= maxFiles)
            break;
    }
    files.removeDuplicates();
    if (files.size() > maxFiles)
        files.resize(maxFiles);
    return files;
}

// nullopt means the text is no calendar, whereas an empty vector means a calendar with nothing in
// the range; events() logs only the former.
std::optional<std::vector<CalendarEvent>> ICalendarSource::eventsFromText(QByteArrayView ics,
                                                                          const QDateTime& from,
                                                                          const QDateTime& to,
                                                                          const QTimeZone& localZone)
{
    initialiseLibical();
    const QByteArray terminated(ics.data(), ics.size()); // libical reads up to a NUL
    ComponentPtr root(icalparser_parse_string(terminated.constData()));
    if (!root)
        return std::nullopt;
    Collector collector(from, to, localZone);
    switch (icalcomponent_isa(root.get())) {
    case ICAL_VCALENDAR_COMPONENT:
        collector.addCalendar(root.get());
        break;
    // libical wraps the text in an XROOT when it holds several top-level components, such as two
    // VCALENDARs one after the other. They share the collector, and with it the budget.
    case ICAL_XROOT_COMPONENT:
        for (icalcomponent* calendar =
                 icalcomponent_get_first_component(root.get(), ICAL_VCALENDAR_COMPONENT);
             calendar; calendar = icalcomponent_get_next_component(root.get(), ICAL_VCALENDAR_COMPONENT))
            collector.addCalendar(calendar);
        break;
    default:
        return std::nullopt;
    }
    return collector.take();
}

std::vector<CalendarEvent> ICalendarSource::events(const QDateTime& from, const QDateTime& to) const
{
    const QTimeZone local = QTimeZone::systemTimeZone();
    std::vector<CalendarEvent> all;
    const QStringList files = calendarFiles(locations());
    for (const QString& path : files) {
        QFile file(path);
        // The size is tested first so that an oversized file is skipped, not cut; the bounded read
        // below still holds if the file grows in between.
        if (file.size() > maxFileBytes || !file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = file.read(maxFileBytes);
        std::optional<std::vector<CalendarEvent>> events = eventsFromText(bytes, from, to, local);
        if (!events) {
            iCalendarSourceLog.info("Skipping unreadable calendar file %{public}s",
                                    QFileInfo(path).fileName());
            continue;
        }
        std::move(events->begin(), events->end(), std::back_inserter(all));
    }
    return all;
}

void ICalendarSource::startWatching()
{
    if (m_watcher)
        return;
    m_watcher = std::make_unique<QFileSystemWatcher>();
    // QFileSystemWatcher drops a file once it is renamed or removed, which also happens when a
    // program saves by replacing it. Rewatching before changed() is emitted picks the path up
    // again before listeners read the calendars.
    auto onChange = [this] {
        rewatch(); // new collections and files
        Q_EMIT changed();
    };
    connect(m_watcher.get(), &QFileSystemWatcher::directoryChanged, this, onChange);
    connect(m_watcher.get(), &QFileSystemWatcher::fileChanged, this, onChange);
    rewatch();
}

void ICalendarSource::stopWatching()
{
    m_watcher.reset();
}

void ICalendarSource::rewatch()
{
    if (!m_watcher)
        return;
    QStringList paths;
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // The parent folders are watched too, since defaultLocations() names only the sources that
    // exist now; a new one shows up as a change in its parent.
    for (const QString& folder :
         {data + QStringLiteral("/evolution/calendar"), data + QStringLiteral("/calendars")}) {
        if (QFileInfo(folder).isDir())
            paths << folder;
    }
    const QStringList all = locations();
    for (const QString& location : all) {
        const QFileInfo info(location);
        if (info.isDir()) {
            paths << location;
            const QStringList collections = QDir(location).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
            for (const QString& collection : collections)
                paths << QDir(location).filePath(collection);
        } else if (info.isFile()) {
            // The containing folder is watched along with the file, so that the file is noticed
            // when it is deleted and created again.
            paths << location << info.absolutePath();
        }
    }
    paths << calendarFiles(all);
    paths.removeDuplicates();
    const QStringList watched = m_watcher->files() + m_watcher->directories();
    QStringList added;
    for (const QString& path : std::as_const(paths)) {
        if (!watched.contains(path))
            added << path;
    }
    // Qt prints a warning when addPaths() gets an empty list.
    if (!added.isEmpty())
        m_watcher->addPaths(added);
}

} // namespace marbletray
