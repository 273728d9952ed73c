#include "platform/calendar/ICalendarSource.h"

#include "platform/Log.h"
#include "platform/Utf8Text.h"
#include "platform/calendar/CalendarFileReader.h"
#include "platform/calendar/RecurrenceRule.h"
#include "platform/files/NativePath.h"
#include "platform/files/OutsideFile.h"

#include <QDataStream>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStandardPaths>
#include <QTimeZone>

#include <libical/ical.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace marbletray {
namespace {

const Log iCalendarSourceLog("Calendar");

// Occurrences looked at per file: rules that never reach the range (one a second since
// 1970) stop here instead of running for hours.
constexpr int maxIterationsPerFile = 500000;
// A counted rule is walked from its start, one step of its frequency after the other,
// whatever it matches: more steps than this to the end of the range is more than a file may
// cost (a rule every minute that started two years ago).
constexpr qint64 maxCountedSteps = 1000000;

qint64 stepSeconds(icalrecurrencetype_frequency frequency)
{
    switch (frequency) {
    case ICAL_SECONDLY_RECURRENCE:
        return 1;
    case ICAL_MINUTELY_RECURRENCE:
        return 60;
    case ICAL_HOURLY_RECURRENCE:
        return 3600;
    default:
        return 86400;
    }
}

struct ComponentDeleter
{
    void operator()(icalcomponent* component) const { icalcomponent_free(component); }
};
using ComponentPtr = std::unique_ptr<icalcomponent, ComponentDeleter>;

struct IteratorDeleter
{
    void operator()(icalrecur_iterator* iterator) const { icalrecur_iterator_free(iterator); }
};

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
    return value ? Utf8Text::decode(value) : QString();
}

/// An iCalendar time as an instant: dates at the start of that day and floating times in
/// `local`, zoned and UTC times as they are.
QDateTime toDateTime(icaltimetype time, const QTimeZone& local)
{
    if (icaltime_is_null_time(time) || !icaltime_is_valid_time(time))
        return {};
    const QDate date(time.year, time.month, time.day);
    if (time.is_date)
        return date.startOfDay(local);
    if (time.zone == nullptr)
        return QDateTime(date, QTime(time.hour, time.minute, time.second), local);
    return QDateTime::fromSecsSinceEpoch(
        icaltime_as_timet_with_zone(time, static_cast<const icaltimezone*>(time.zone)), QTimeZone::utc());
}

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

    QDateTime endFor(const QDateTime& start, const QTimeZone& local) const
    {
        if (allDay)
            return start.toTimeZone(local).date().addDays(days).startOfDay(local);
        return start.addSecs(seconds);
    }
};

/// The processor time this thread has spent: what a reading costs, whatever else the
/// machine is busy with and however long the process is held still.
std::chrono::nanoseconds threadProcessorTime()
{
    timespec spent{};
    if (::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &spent) != 0)
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
            std::chrono::steady_clock::now().time_since_epoch());
    return std::chrono::seconds(spent.tv_sec) + std::chrono::nanoseconds(spent.tv_nsec);
}

class Collector
{
public:
    Collector(QDateTime from, QDateTime to, QTimeZone local, std::chrono::milliseconds budget)
        : m_from(std::move(from))
        , m_to(std::move(to))
        , m_local(std::move(local))
        , m_deadline(threadProcessorTime() + budget)
    {}

    /// Whether the time the file may take ran out: what it holds is not all read.
    bool exhausted() const { return m_exhausted; }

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
            if (outOfTime())
                return;
            const bool repeats = icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY) ||
                                 icalcomponent_get_first_property(event, ICAL_RDATE_PROPERTY);
            if (repeats)
                addRepeating(event, overridden.value(text(icalcomponent_get_uid(event))));
            else
                addSingle(event);
        }
    }

    std::vector<CalendarEvent> take() { return std::move(m_events); }

private:
    bool outOfTime()
    {
        // The processor clock is a system call: looked at every few steps, which are short.
        if (!m_exhausted && m_steps++ % 16 == 0 && threadProcessorTime() > m_deadline)
            m_exhausted = true;
        return m_exhausted;
    }

    CalendarEvent base(icalcomponent* event) const
    {
        CalendarEvent record;
        record.status = statusOf(event);
        if (const char* summary = icalcomponent_get_summary(event))
            record.title = Utf8Text::decode(summary);
        if (const char* uid = icalcomponent_get_uid(event))
            record.externalIdentifier = Utf8Text::decode(uid);
        return record;
    }

    Length lengthOf(icalcomponent* event, icaltimetype start) const
    {
        Length length;
        const icaltimetype end = icalcomponent_get_dtend(event);
        if (start.is_date) {
            length.allDay = true;
            if (!icaltime_is_null_time(end) && icaltime_is_valid_time(end)) {
                const QDate from(start.year, start.month, start.day);
                const QDate to(end.year, end.month, end.day);
                length.days = std::max<qint64>(1, from.daysTo(to));
            }
            return length;
        }
        const QDateTime startTime = toDateTime(start, m_local);
        const QDateTime endTime = toDateTime(end, m_local);
        if (startTime.isValid() && endTime.isValid())
            length.seconds = std::max<qint64>(0, startTime.secsTo(endTime));
        return length;
    }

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

    void addRepeating(icalcomponent* event, const QSet<qint64>& overridden)
    {
        icaltimetype start = icalcomponent_get_dtstart(event);
        if (icaltime_is_null_time(start) || !icaltime_is_valid_time(start))
            return;
        const Length length = lengthOf(event, start);
        const CalendarEvent record = base(event);
        // Times two days beyond the range on both sides cover every zone offset.
        const QDateTime stop = m_to.addDays(2);
        QSet<qint64> seen;
        auto occurrence = [&](icaltimetype time) {
            time.zone = start.zone;
            time.is_date = start.is_date;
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

        // The days an occurrence in the range can fall on, in any zone.
        const QDate firstDay = m_from.toTimeZone(m_local).date().addDays(-3);
        const QDate lastDay = m_to.toTimeZone(m_local).date().addDays(3);
        const icaltimezone* utc = icaltimezone_get_utc_timezone();
        for (icalproperty* rule = icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY); rule;
             rule = icalcomponent_get_next_property(event, ICAL_RRULE_PROPERTY)) {
            icalrecurrencetype recurrence = icalproperty_get_rrule(rule);
            // libical looks for a match up to its last year, step by step of the rule's
            // frequency, before it answers: a rule that can never match, or none in the range,
            // is not expanded at all.
            if (!RecurrenceRule::canEverMatch(recurrence)) {
                if (!CalendarFileReader::isChild())
                    iCalendarSourceLog.info("Calendar rule that can never match skipped");
                continue;
            }
            if (!RecurrenceRule::matchesSomeDay(recurrence, firstDay, lastDay))
                continue;
            // No walk goes past the range: the end of the range is the rule's end, and a
            // count is counted here (libical takes no end with a count).
            const int count = recurrence.count;
            if (count > 0) {
                const qint64 steps = toDateTime(start, m_local).secsTo(stop) / stepSeconds(recurrence.freq);
                if (steps > maxCountedSteps) {
                    if (!CalendarFileReader::isChild())
                        iCalendarSourceLog.info("Calendar rule too costly to expand skipped");
                    continue;
                }
            }
            recurrence.count = 0;
            icaltimetype end = icaltime_from_timet_with_zone(stop.toSecsSinceEpoch(), start.is_date, utc);
            end.is_date = start.is_date;
            if (icaltime_is_null_time(recurrence.until) || icaltime_compare(recurrence.until, end) > 0)
                recurrence.until = end;
            std::unique_ptr<icalrecur_iterator, IteratorDeleter> iterator(
                icalrecur_iterator_new(recurrence, start));
            if (!iterator)
                continue;
            if (count == 0) {
                // Without a count the iterator may jump straight to the range.
                icaltimetype jump = icaltime_from_timet_with_zone(
                    m_from.addDays(-2).toSecsSinceEpoch(), start.is_date, icaltimezone_get_utc_timezone());
                if (start.zone)
                    jump = icaltime_convert_to_zone(
                        jump, const_cast<icaltimezone*>(static_cast<const icaltimezone*>(start.zone)));
                jump.is_date = start.is_date;
                if (icaltime_compare(jump, start) > 0)
                    icalrecur_iterator_set_start(iterator.get(), jump);
            }
            int produced = 0;
            while (m_budget > 0 && (count == 0 || produced < count) && !outOfTime()) {
                --m_budget;
                const icaltimetype next = icalrecur_iterator_next(iterator.get());
                if (icaltime_is_null_time(next))
                    break;
                ++produced;
                icaltimetype zoned = next;
                zoned.zone = start.zone;
                const QDateTime at = toDateTime(zoned, m_local);
                if (!at.isValid() || at > stop)
                    break;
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
    std::chrono::nanoseconds m_deadline;
    quint32 m_steps = 0;
    bool m_exhausted = false;
};

} // namespace

namespace {

const QByteArray readingName = QByteArrayLiteral("icalendar");

// One file, as the reading child reads it: opened by its very bytes.
CalendarFileReader::Outcome readFile(const QByteArray& request, const QByteArray& path)
{
    CalendarFileReader::Outcome outcome;
    QDataStream in(request);
    in.setVersion(QDataStream::Qt_6_0);
    QDateTime from;
    QDateTime to;
    QTimeZone local;
    qint64 budgetMs = 0;
    in >> from >> to >> local >> budgetMs;
    if (in.status() != QDataStream::Ok)
        return outcome;
    // A FIFO or device where a calendar file is expected is refused, never waited on.
    const OutsideFile::Read file = OutsideFile::read(path, ICalendarSource::maxFileBytes);
    if (!file.ok())
        return outcome;
    bool exhausted = false;
    std::optional<std::vector<CalendarEvent>> events = ICalendarSource::eventsFromText(
        file.data, from, to, local.isValid() ? local : QTimeZone::systemTimeZone(),
        std::chrono::milliseconds(budgetMs), &exhausted);
    if (!events)
        return outcome;
    if (exhausted) {
        outcome.kind = CalendarFileReader::Outcome::Kind::TooCostly;
        return outcome;
    }
    outcome.kind = CalendarFileReader::Outcome::Kind::Events;
    outcome.events = std::move(*events);
    return outcome;
}

[[maybe_unused]] const bool readingKnown = CalendarFileReader::addReading(readingName, readFile);

// What a folder's listing holds, by the names the file system holds (Qt's listing leaves out
// a name that is no UTF-8): hidden entries are left out, as QDir leaves them out.
bool isHiddenName(const QByteArray& name)
{
    return name.startsWith('.');
}

using FileStatus = struct stat;

// What `path` leads to (links followed); none when nothing is there or it cannot be looked at.
std::optional<FileStatus> statusOf(const QByteArray& path)
{
    FileStatus info{};
    if (path.isEmpty() || ::stat(path.constData(), &info) != 0)
        return std::nullopt;
    return info;
}

bool isFolder(const QByteArray& path)
{
    const std::optional<FileStatus> info = statusOf(path);
    return info && S_ISDIR(info->st_mode);
}

// The folders in `folder` (links to folders too), in the order of their names' bytes.
QList<QByteArray> subfolders(const QByteArray& folder)
{
    QList<QByteArray> found;
    for (const QByteArray& name : NativePath::entries(folder)) {
        const QByteArray path = NativePath::join(folder, name);
        if (!isHiddenName(name) && isFolder(path))
            found << path;
    }
    return found;
}

// Whether `path` (named `name`) is listed as a calendar file, as QDir lists "*.ics" with
// QDir::Files | QDir::Readable: a regular file, or a link to anything but a folder (so that a
// FIFO itself is left out, a link to one not), that is there and may be read.
bool isCalendarEntry(const QByteArray& path, const QByteArray& name)
{
    if (isHiddenName(name) || !name.toLower().endsWith(".ics"))
        return false;
    FileStatus entry{};
    const std::optional<FileStatus> target = statusOf(path);
    if (::lstat(path.constData(), &entry) != 0 || !target)
        return false;
    if (S_ISDIR(target->st_mode) || !(S_ISREG(entry.st_mode) || S_ISLNK(entry.st_mode)))
        return false;
    return ::access(path.constData(), R_OK) == 0;
}

} // namespace

ICalendarSource::ICalendarSource(std::chrono::milliseconds fileBudget, quint64 readerAddressSpace,
                                 QObject* parent)
    : CalendarSource(parent)
    , m_fileBudget(fileBudget)
    , m_readerAddressSpace(readerAddressSpace)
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
    if (m_watcher)
        rewatch();
}

namespace {

// The default locations as the file system's bytes: Evolution's sources as they are named
// there, whatever their names' bytes.
QList<QByteArray> nativeDefaultLocations()
{
    const QByteArray data =
        QFile::encodeName(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    QList<QByteArray> locations;
    for (const QByteArray& source : subfolders(data + "/evolution/calendar"))
        locations << source + "/calendar.ics";
    locations << data + "/calendars";
    return locations;
}

QStringList displayed(const QList<QByteArray>& paths)
{
    QStringList shown;
    shown.reserve(paths.size());
    for (const QByteArray& path : paths)
        shown << NativePath::display(path);
    return shown;
}

} // namespace

QStringList ICalendarSource::defaultLocations()
{
    return displayed(nativeDefaultLocations());
}

QStringList ICalendarSource::standardLocations() const
{
    QList<QByteArray> found;
    for (const QByteArray& location : nativeDefaultLocations()) {
        if (statusOf(location))
            found << location;
    }
    return displayed(found);
}

QStringList ICalendarSource::locations() const
{
    return displayed(nativeLocations());
}

QList<QByteArray> ICalendarSource::nativeLocations() const
{
    QList<QByteArray> all = nativeDefaultLocations();
    std::lock_guard lock(m_mutex);
    for (const QString& location : m_extraLocations)
        all << QFile::encodeName(location);
    return all;
}

QList<QByteArray> ICalendarSource::calendarFiles(const QList<QByteArray>& locations)
{
    QList<QByteArray> files;
    auto addFolder = [&files](const QByteArray& folder) {
        for (const QByteArray& name : NativePath::entries(folder)) {
            const QByteArray path = NativePath::join(folder, name);
            if (isCalendarEntry(path, name))
                files << path;
        }
    };
    for (const QByteArray& location : locations) {
        const std::optional<FileStatus> info = statusOf(location);
        if (!info) {
            // Not there (yet).
        } else if (S_ISREG(info->st_mode)) {
            files << location;
        } else if (S_ISDIR(info->st_mode)) {
            // A vdir tree: the collection folders hold one event per file.
            addFolder(location);
            for (const QByteArray& collection : subfolders(location))
                addFolder(collection);
        }
        if (files.size() >= maxFiles)
            break;
    }
    QSet<QByteArray> seen;
    files.removeIf([&seen](const QByteArray& file) {
        const bool again = seen.contains(file);
        seen.insert(file);
        return again;
    });
    if (files.size() > maxFiles)
        files.resize(maxFiles);
    return files;
}

std::optional<std::vector<CalendarEvent>>
ICalendarSource::eventsFromText(QByteArrayView ics, const QDateTime& from, const QDateTime& to,
                                const QTimeZone& localZone, std::chrono::milliseconds budget, bool* exhausted)
{
    initialiseLibical();
    if (exhausted)
        *exhausted = false;
    const QByteArray terminated(ics.data(), ics.size()); // libical reads up to a NUL
    ComponentPtr root(icalparser_parse_string(terminated.constData()));
    if (!root)
        return std::nullopt;
    Collector collector(from, to, localZone, budget);
    switch (icalcomponent_isa(root.get())) {
    case ICAL_VCALENDAR_COMPONENT:
        collector.addCalendar(root.get());
        break;
    case ICAL_XROOT_COMPONENT:
        for (icalcomponent* calendar =
                 icalcomponent_get_first_component(root.get(), ICAL_VCALENDAR_COMPONENT);
             calendar; calendar = icalcomponent_get_next_component(root.get(), ICAL_VCALENDAR_COMPONENT))
            collector.addCalendar(calendar);
        break;
    default:
        return std::nullopt;
    }
    if (exhausted)
        *exhausted = collector.exhausted();
    return collector.take();
}

std::vector<CalendarEvent> ICalendarSource::events(const QDateTime& from, const QDateTime& to) const
{
    const QTimeZone local = QTimeZone::systemTimeZone();
    // A file that took all its time or memory is not read again until it changes (size and
    // time of change name the version), or until the user asks; one killed at the time limit
    // once may have met bad luck, twice it is skipped too.
    QList<QByteArray> files;
    QStringList versions;
    const QList<QByteArray> found = calendarFiles(nativeLocations());
    {
        std::lock_guard lock(m_mutex);
        // Files gone from the calendars read are skipped no more.
        for (auto it = m_skipped.begin(); it != m_skipped.end();) {
            if (found.contains(it.key()))
                ++it;
            else
                it = m_skipped.erase(it);
        }
    }
    for (const QByteArray& path : found) {
        // A file gone since it was listed is read all the same, and found unreadable.
        const FileStatus info = statusOf(path).value_or(FileStatus{});
        if (info.st_size > maxFileBytes)
            continue;
        const qint64 modifiedMs = qint64(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000;
        const QString version =
            QString::number(qint64(info.st_size)) + QLatin1Char('|') + QString::number(modifiedMs);
        {
            std::lock_guard lock(m_mutex);
            const auto skipped = m_skipped.constFind(path);
            if (skipped != m_skipped.constEnd() && *skipped == version)
                continue;
            m_skipped.remove(path); // changed since: read again
        }
        files << path;
        versions << version;
    }
    // The child process reads with what it is sent: the range, the zone and the budget.
    QByteArray request;
    {
        QDataStream out(&request, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_0);
        out << from << to << local << qint64(m_fileBudget.count());
    }
    // The child may spend a little more than the reading's own budget before it is killed.
    std::vector<CalendarFileReader::Outcome> outcomes = CalendarFileReader::readIsolated(
        readingName, request, files,
        {.processorTime = m_fileBudget + killGrace, .addressSpace = m_readerAddressSpace});

    std::vector<CalendarEvent> all;
    for (qsizetype i = 0; i < files.size(); ++i) {
        CalendarFileReader::Outcome& outcome = outcomes[size_t(i)];
        // Shown with U+FFFD for bytes that are no UTF-8; read by its bytes.
        const QString name = NativePath::display(NativePath::fileName(files[i]));
        switch (outcome.kind) {
        case CalendarFileReader::Outcome::Kind::Events: {
            std::move(outcome.events.begin(), outcome.events.end(), std::back_inserter(all));
            std::lock_guard lock(m_mutex);
            if (const auto it = m_unreadable.find(files[i]); it != m_unreadable.end()) {
                m_unreadable.erase(it);
                iCalendarSourceLog.notice("Calendar file %{public}s is readable again", name);
            }
            break;
        }
        case CalendarFileReader::Outcome::Kind::Unreadable: {
            // Read again on every refresh: said when it becomes unreadable, not each time.
            std::lock_guard lock(m_mutex);
            if (m_unreadable[files[i]].begins())
                iCalendarSourceLog.info("Skipping unreadable calendar file %{public}s", name);
            break;
        }
        case CalendarFileReader::Outcome::Kind::TooCostly:
        case CalendarFileReader::Outcome::Kind::TimedOut: {
            std::lock_guard lock(m_mutex);
            const QByteArray key = files[i] + '|' + versions[i].toLatin1();
            const bool skip =
                outcome.kind == CalendarFileReader::Outcome::Kind::TooCostly || ++m_timeOuts[key] >= 2;
            if (skip) {
                m_skipped.insert(files[i], versions[i]);
                iCalendarSourceLog.error(
                    "Calendar file %{public}s takes too long to read: skipped until it changes", name);
            } else {
                iCalendarSourceLog.error("Calendar file %{public}s took too long to read: stopped", name);
            }
            break;
        }
        case CalendarFileReader::Outcome::Kind::OutOfMemory: {
            std::lock_guard lock(m_mutex);
            m_skipped.insert(files[i], versions[i]);
            iCalendarSourceLog.error("Calendar file %{public}s needs more memory than its reading may take: "
                                     "skipped until it changes",
                                     name);
            break;
        }
        }
    }
    return all;
}

QStringList ICalendarSource::skippedFiles() const
{
    std::lock_guard lock(m_mutex);
    QStringList paths = displayed(m_skipped.keys());
    paths.sort();
    return paths;
}

void ICalendarSource::readSkippedAgain()
{
    std::lock_guard lock(m_mutex);
    m_skipped.clear();
    m_timeOuts.clear();
}

void ICalendarSource::startWatching()
{
    if (m_watcher)
        return;
    m_watcher = std::make_unique<QFileSystemWatcher>();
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
    for (const QString& folder :
         {data + QStringLiteral("/evolution/calendar"), data + QStringLiteral("/calendars")}) {
        if (QFileInfo(folder).isDir())
            paths << folder;
    }
    // The watcher takes text: a path that text cannot carry is not watched itself, its
    // folder's watch tells of files coming and going in it.
    QList<QByteArray> watch;
    const QList<QByteArray> all = nativeLocations();
    for (const QByteArray& location : all) {
        const std::optional<FileStatus> info = statusOf(location);
        if (!info)
            continue;
        if (S_ISDIR(info->st_mode)) {
            watch << location << subfolders(location);
        } else if (S_ISREG(info->st_mode)) {
            const qsizetype slash = location.lastIndexOf('/');
            watch << location << (slash > 0 ? location.left(slash) : QByteArray("/"));
        }
    }
    watch << calendarFiles(all);
    for (const QByteArray& path : std::as_const(watch)) {
        if (NativePath::survivesText(path))
            paths << NativePath::display(path);
    }
    paths.removeDuplicates();
    const QStringList watched = m_watcher->files() + m_watcher->directories();
    QStringList added;
    for (const QString& path : std::as_const(paths)) {
        if (!watched.contains(path))
            added << path;
    }
    if (!added.isEmpty())
        m_watcher->addPaths(added);
}

} // namespace marbletray
