#include "platform/calendar/ICalendarSource.h"

#include "platform/calendar/CalendarFileReader.h"

#include "support/ByteNamedFile.h"
#include "support/LogCapture.h"
#include "support/TempEnvironment.h"
#include "support/Waits.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <future>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace marbletray;

namespace {

const QTimeZone paris("Europe/Paris");

QByteArray fixture(const char* relative)
{
    QFile file(QStringLiteral(MARBLETRAY_TEST_DATA "/calendar/") + QLatin1String(relative));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << relative;
    return file.readAll();
}

QDateTime at(int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2026, 12, day), QTime(hour, minute), paris);
}

const CalendarEvent* find(const std::vector<CalendarEvent>& events, const QString& title,
                          const QDateTime& start)
{
    for (const CalendarEvent& e : events) {
        if (e.title == title && e.startDate == start)
            return &e;
    }
    return nullptr;
}

int countTitled(const std::vector<CalendarEvent>& events, const QString& title)
{
    return int(std::count_if(events.begin(), events.end(),
                             [&](const CalendarEvent& e) { return e.title == title; }));
}

TEST(ICalendarSourceTest, weeklyEventWithAnExceptionAndAMovedOccurrence)
{
    const auto events = ICalendarSource::eventsFromText(fixture("personal.ics"), at(7, 0), at(23, 0), paris);
    ASSERT_TRUE(events.has_value());
    // Tuesdays 8 (excluded), 15 (moved to 14:00) and 22.
    EXPECT_EQ(countTitled(*events, QStringLiteral("Standup")), 1);
    const CalendarEvent* regular = find(*events, QStringLiteral("Standup"), at(22, 9, 30));
    ASSERT_NE(regular, nullptr);
    EXPECT_EQ(regular->endDate, at(22, 9, 45));
    EXPECT_EQ(regular->externalIdentifier, QStringLiteral("weekly-standup"));
    const CalendarEvent* moved = find(*events, QStringLiteral("Standup (moved)"), at(15, 14));
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->endDate, at(15, 14, 15));
}

TEST(ICalendarSourceTest, allDayAndCancelledEvents)
{
    const auto events = ICalendarSource::eventsFromText(fixture("personal.ics"), at(14, 0), at(21, 0), paris);
    ASSERT_TRUE(events.has_value());
    const CalendarEvent* holiday = find(*events, QStringLiteral("Holiday"), at(16, 0));
    ASSERT_NE(holiday, nullptr);
    EXPECT_TRUE(holiday->isAllDay);
    EXPECT_EQ(holiday->endDate, at(17, 0));
    const CalendarEvent* cancelled = find(*events, QStringLiteral("Cancelled meeting"),
                                          QDateTime(QDate(2026, 12, 14), QTime(10, 0), QTimeZone::utc()));
    ASSERT_NE(cancelled, nullptr);
    EXPECT_EQ(cancelled->status, CalendarEvent::Status::Canceled);
}

TEST(ICalendarSourceTest, anEventInAnotherTimeZone)
{
    const auto events =
        ICalendarSource::eventsFromText(fixture("vdir/work/tokyo-call.ics"), at(14, 0), at(21, 0), paris);
    ASSERT_TRUE(events.has_value());
    ASSERT_EQ(events->size(), 1u);
    // 09:00 in Tokyo is 01:00 in Paris in winter.
    EXPECT_EQ(events->front().startDate, at(15, 1));
    EXPECT_EQ(events->front().endDate, at(15, 2));
}

TEST(ICalendarSourceTest, notICalendarIsNone)
{
    EXPECT_FALSE(
        ICalendarSource::eventsFromText("this is not a calendar", at(1, 0), at(30, 0), paris).has_value());
    EXPECT_FALSE(ICalendarSource::eventsFromText("", at(1, 0), at(30, 0), paris).has_value());
}

TEST(ICalendarSourceTest, aRuleThatNeverReachesTheRangeStops)
{
    // With a count the iterator cannot jump ahead: it walks from 1970 and gives up.
    const QByteArray ics =
        "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:x\r\nSUMMARY:Tick\r\nDTSTART:19700101T000000Z\r\n"
        "DTEND:19700101T000001Z\r\nRRULE:FREQ=SECONDLY;COUNT=999999999\r\nEND:VEVENT\r\n"
        "END:VCALENDAR\r\n";
    const auto events = ICalendarSource::eventsFromText(ics, at(14, 0), at(21, 0), paris);
    ASSERT_TRUE(events.has_value());
    EXPECT_EQ(events->size(), 0u);
}

// An event's title and identifier are read as the calendar wrote them.
TEST(ICalendarSourceTest, textsReadAsWritten)
{
    const QByteArray ics = "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:\xEF\xBB\xBFid-1\r\n"
                           "SUMMARY:\xEF\xBB\xBFStand-up\r\nDTSTART:20261215T090000Z\r\n"
                           "DTEND:20261215T093000Z\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    const auto events = ICalendarSource::eventsFromText(ics, at(14, 0), at(21, 0), paris);
    ASSERT_TRUE(events.has_value());
    ASSERT_EQ(events->size(), 1u);
    EXPECT_EQ(events->front().title, QStringLiteral("\ufeffStand-up"));
    EXPECT_EQ(events->front().externalIdentifier, QStringLiteral("\ufeffid-1"));
}

TEST(ICalendarSourceTest, aLongRunningRuleJumpsToTheRange)
{
    const QByteArray ics =
        "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:d\r\nSUMMARY:Daily\r\nDTSTART:20100104T080000Z\r\n"
        "DTEND:20100104T083000Z\r\nRRULE:FREQ=DAILY\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    const auto events = ICalendarSource::eventsFromText(ics, at(14, 0), at(21, 0), paris);
    ASSERT_TRUE(events.has_value());
    // 14 to 20 December at 09:00 Paris time; the 21st starts after the range ends.
    EXPECT_EQ(events->size(), 7u);
    EXPECT_NE(find(*events, QStringLiteral("Daily"), at(14, 9)), nullptr);
}

QByteArray calendarWith(const QByteArray& rule, const QByteArray& start = "20250101T090000Z")
{
    return "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:r\r\nSUMMARY:Ruled\r\nDTSTART:" + start +
           "\r\nDURATION:PT15M\r\nRRULE:" + rule +
           "\r\nEND:VEVENT\r\nBEGIN:VEVENT\r\nUID:o\r\nSUMMARY:Once\r\nDTSTART:20261215T100000Z\r\n"
           "DTEND:20261215T110000Z\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
}

TEST(ICalendarSourceTest, aRuleThatCanNeverMatchIsNotExpanded)
{
    // libical walks such rules step by step to the year 2582 before it answers: hours for
    // one file. The other events of the file are still read.
    const QByteArray rules[] = {
        "FREQ=MINUTELY;BYMONTH=2;BYMONTHDAY=30",
        "FREQ=SECONDLY;BYMONTH=4,6;BYMONTHDAY=31",
        "FREQ=HOURLY;BYMONTH=2;BYMONTHDAY=-30",
        "FREQ=MINUTELY;BYMONTH=1;BYYEARDAY=60",
        "FREQ=SECONDLY;BYSECOND=60",
        "FREQ=MINUTELY;BYMONTH=2;BYMONTHDAY=30;COUNT=3",
    };
    for (const QByteArray& rule : rules) {
        SCOPED_TRACE(rule.toStdString());
        test::LogCapture capture;
        const auto events = ICalendarSource::eventsFromText(calendarWith(rule), at(14, 0), at(21, 0), paris);
        ASSERT_TRUE(events.has_value());
        EXPECT_EQ(countTitled(*events, QStringLiteral("Ruled")), 0);
        EXPECT_EQ(countTitled(*events, QStringLiteral("Once")), 1);
        EXPECT_EQ(capture.count(QStringLiteral("can never match")), 1);
    }
}

TEST(ICalendarSourceTest, RareAndCountedRulesStayWithinTheRange)
{
    struct Case
    {
        const char* rule;
        const char* start;
        QDateTime from;
        QDateTime to;
        int occurrences;
    };
    const QDateTime leapDay(QDate(2028, 2, 29), QTime(0, 0), QTimeZone::utc());
    const Case cases[] = {
        // A leap day is rare, not impossible.
        {"FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=29", "20240229T090000Z", leapDay.addDays(-3), leapDay.addDays(3),
         1},
        {"FREQ=HOURLY;BYMONTH=2;BYMONTHDAY=29;BYHOUR=9,10", "20250101T090000Z", leapDay.addDays(-3),
         leapDay.addDays(3), 2},
        // Counted from its start, here and not by libical: two of twelve days fall in the range.
        {"FREQ=DAILY;COUNT=12", "20261204T080000Z", at(14, 0), at(21, 0), 2},
        {"FREQ=DAILY;COUNT=3", "20261214T080000Z", at(14, 0), at(21, 0), 3},
        // An end of its own before the range's.
        {"FREQ=DAILY;UNTIL=20261216T080000Z", "20261201T080000Z", at(14, 0), at(21, 0), 3},
        // Counted every second for months before the range: too costly, skipped.
        {"FREQ=SECONDLY;COUNT=5;BYMONTH=2;BYMONTHDAY=29", "20250101T090000Z", leapDay.addDays(-3),
         leapDay.addDays(3), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        const auto events =
            ICalendarSource::eventsFromText(calendarWith(c.rule, c.start), c.from, c.to, paris);
        ASSERT_TRUE(events.has_value());
        EXPECT_EQ(countTitled(*events, QStringLiteral("Ruled")), c.occurrences);
    }
}

TEST(ICalendarSourceTest, aFileThatTakesTooLongIsSkippedUntilItChanges)
{
    test::TempEnvironment env;
    const QString folder = env.dataHome() + QStringLiteral("/calendars/home");
    QDir().mkpath(folder);
    QFile file(folder + QStringLiteral("/slow.ics"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(calendarWith("FREQ=DAILY"));
    file.close();

    // No time at all: every file takes too long.
    ICalendarSource source(std::chrono::milliseconds(0));
    test::LogCapture capture;
    const QString tooLong = QStringLiteral("takes too long");
    EXPECT_TRUE(source.events(at(14, 0), at(21, 0)).empty());
    EXPECT_EQ(capture.count(tooLong), 1);
    EXPECT_TRUE(source.events(at(14, 0), at(21, 0)).empty());
    EXPECT_EQ(capture.count(tooLong), 1); // not read again
    // Changed, it is read again.
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("\r\n");
    file.close();
    EXPECT_TRUE(source.events(at(14, 0), at(21, 0)).empty());
    EXPECT_EQ(capture.count(tooLong), 2);
    // With the default time, it is read.
    EXPECT_EQ(countTitled(ICalendarSource().events(at(14, 0), at(21, 0)), QStringLiteral("Once")), 1);
}

TEST(ICalendarSourceTest, aRuleNoCheckRefusesStillEndsWithTheRange)
{
    // No month has a sixth Monday, and a fifth Monday of February next comes in 2044:
    // libical walks minute by minute towards its last year inside one call for such rules
    // unless the walk ends with the range. The files are read by a child process, and the
    // other events of the folder are all there.
    test::TempEnvironment env;
    const QString folder = env.dataHome() + QStringLiteral("/calendars/home");
    QDir().mkpath(folder);
    const auto write = [&folder](const char* name, const QByteArray& text) {
        QFile file(folder + QLatin1Char('/') + QLatin1String(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    };
    write("never.ics", calendarWith("FREQ=MINUTELY;BYDAY=6MO", "20261201T090000Z"));
    write("rare.ics", calendarWith("FREQ=MINUTELY;BYDAY=5MO;BYMONTH=2", "20261201T090000Z"));
    write("good.ics",
          "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:g\r\nSUMMARY:Kept\r\n"
          "DTSTART:20270203T100000Z\r\nDTEND:20270203T110000Z\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    const QDateTime from(QDate(2027, 2, 1), QTime(0, 0), paris);

    ICalendarSource source;
    test::LogCapture capture;
    const auto events = source.events(from, from.addDays(7));
    EXPECT_EQ(countTitled(events, QStringLiteral("Kept")), 1);
    EXPECT_EQ(countTitled(events, QStringLiteral("Ruled")), 0);
    EXPECT_EQ(capture.count(QStringLiteral("too long")), 0);
}

TEST(ICalendarSourceTest, readsTheDefaultLocationsAndSkipsMalformedFiles)
{
    test::TempEnvironment env;
    const QString data = env.dataHome();
    QDir(data).mkpath(QStringLiteral("evolution/calendar/system"));
    QDir(data).mkpath(QStringLiteral("calendars/work"));
    QFile::copy(QStringLiteral(MARBLETRAY_TEST_DATA "/calendar/personal.ics"),
                data + QStringLiteral("/evolution/calendar/system/calendar.ics"));
    for (const char* name : {"tokyo-call.ics", "broken.ics", "garbage.ics", "review.ics"})
        QFile::copy(QStringLiteral(MARBLETRAY_TEST_DATA "/calendar/vdir/work/") + QLatin1String(name),
                    data + QStringLiteral("/calendars/work/") + QLatin1String(name));

    ICalendarSource source;
    test::LogCapture capture;
    const std::vector<CalendarEvent> events = source.events(at(14, 0), at(21, 0));
    EXPECT_EQ(countTitled(events, QStringLiteral("Tokyo call")), 1);
    EXPECT_EQ(countTitled(events, QStringLiteral("Review")), 1);
    EXPECT_EQ(countTitled(events, QStringLiteral("Holiday")), 1);
    EXPECT_EQ(countTitled(events, QStringLiteral("Broken")), 0);
    const int skipped = capture.count(QStringLiteral("Skipping unreadable calendar file"));
    EXPECT_GE(skipped, 1);
    // Read again on the next refresh: what was said about those files is not said again.
    EXPECT_EQ(countTitled(source.events(at(14, 0), at(21, 0)), QStringLiteral("Review")), 1);
    EXPECT_EQ(capture.count(QStringLiteral("Skipping unreadable calendar file")), skipped);
}

/// One event titled `title` in the week read.
QByteArray calendarTitled(const QByteArray& title)
{
    return "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:" + title.toPercentEncoding() + "\r\nSUMMARY:" + title +
           "\r\nDTSTART:20261215T100000Z\r\nDTEND:20261215T110000Z\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
}

// Linux lets a name hold any byte: "\xff.ics" is a calendar file like "ok.ics", and so is
// "\xef\xbf\xbd.ics" (U+FFFD, what text makes of the other), a file of its own. Each is
// listed and read by its bytes, in a folder, in a collection so named and in an Evolution
// source so named; one that cannot be read is said, its name shown with U+FFFD.
TEST(ICalendarSourceTest, aFileNamedWithBytesThatAreNoUtf8IsRead)
{
    test::TempEnvironment env;
    const QByteArray data = QFile::encodeName(env.dataHome());
    const QByteArray folder = data + "/calendars/home";
    ASSERT_TRUE(QDir().mkpath(env.dataHome() + QStringLiteral("/calendars/home")));
    ASSERT_TRUE(QDir().mkpath(env.dataHome() + QStringLiteral("/evolution/calendar")));
    ASSERT_TRUE(test::writeByteNamed(folder + "/ok.ics", calendarTitled("Ok")));
    ASSERT_TRUE(test::writeByteNamed(folder + "/\xff.ics", calendarTitled("Byte named")));
    ASSERT_TRUE(test::writeByteNamed(folder + "/\xef\xbf\xbd.ics", calendarTitled("Replacement named")));
    ASSERT_TRUE(test::writeByteNamed(folder + "/\xfe.ics", "not iCalendar"));
    ASSERT_TRUE(test::writeByteNamed(data + "/calendars/c\xff/e.ics", calendarTitled("In a byte-named collection")));
    ASSERT_TRUE(test::writeByteNamed(data + "/evolution/calendar/s\xff/calendar.ics", calendarTitled("Evolution")));

    ICalendarSource source;
    test::LogCapture capture;
    const std::vector<CalendarEvent> events = source.events(at(14, 0), at(21, 0));
    for (const char* title :
         {"Ok", "Byte named", "Replacement named", "In a byte-named collection", "Evolution"})
        EXPECT_EQ(countTitled(events, QString::fromUtf8(title)), 1) << title;
    EXPECT_EQ(capture.count(QStringLiteral("Skipping unreadable calendar file \uFFFD.ics")), 1);
    EXPECT_EQ(capture.count(QStringLiteral("Skipping unreadable calendar file")), 1);
    EXPECT_TRUE(source.skippedFiles().isEmpty());
    EXPECT_TRUE(source.standardLocations().contains(
        env.dataHome() + QStringLiteral("/evolution/calendar/s\uFFFD/calendar.ics")));
}

// A file so named that takes too long is listed with the skipped ones (U+FFFD shown), and
// not read again until it changes.
TEST(ICalendarSourceTest, aFileNamedWithBytesThatAreNoUtf8IsListedWhenSkipped)
{
    test::TempEnvironment env;
    const QByteArray path = QFile::encodeName(env.dataHome()) + "/calendars/home/\xff.ics";
    ASSERT_TRUE(QDir().mkpath(env.dataHome() + QStringLiteral("/calendars/home")));
    ASSERT_TRUE(test::writeByteNamed(path, calendarWith("FREQ=DAILY")));

    ICalendarSource source(std::chrono::milliseconds(0));
    test::LogCapture capture;
    EXPECT_TRUE(source.events(at(14, 0), at(21, 0)).empty());
    EXPECT_EQ(source.skippedFiles(),
              QStringList{env.dataHome() + QStringLiteral("/calendars/home/\uFFFD.ics")});
    EXPECT_EQ(capture.count(QStringLiteral("Calendar file \uFFFD.ics takes too long")), 1);
    source.events(at(14, 0), at(21, 0));
    EXPECT_EQ(capture.count(QStringLiteral("takes too long")), 1);
    // Gone, it is no longer listed.
    ASSERT_EQ(::unlink(path.constData()), 0);
    source.events(at(14, 0), at(21, 0));
    EXPECT_TRUE(source.skippedFiles().isEmpty());
}

TEST(ICalendarSourceTest, aChangeOnDiskIsReported)
{
    test::TempEnvironment env;
    QDir(env.dataHome()).mkpath(QStringLiteral("calendars/home"));
    ICalendarSource source;
    QSignalSpy changed(&source, &CalendarSource::changed);
    source.startWatching();
    QFile file(env.dataHome() + QStringLiteral("/calendars/home/new.ics"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(fixture("vdir/work/review.ics"));
    file.close();
    EXPECT_TRUE(changed.wait(10000));
}

/// The calendar reading children of this process (found by their parent and command line).
std::vector<pid_t> readingChildren()
{
    std::vector<pid_t> found;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool numeric = false;
        const int pid = entry.toInt(&numeric);
        if (!numeric)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        QFile command(QStringLiteral("/proc/%1/cmdline").arg(entry));
        if (!stat.open(QIODevice::ReadOnly) || !command.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid …": the name may hold anything, so it is skipped from its end.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields[1].toInt() == ::getpid() &&
            command.readAll().contains(CalendarFileReader::childArgument))
            found.push_back(pid);
    }
    return found;
}

/// Runs `work` on a thread of its own; should a FIFO of `fifos` block it, each is opened
/// for writing once, so that the test fails instead of hanging.
template <typename Work> auto readWithoutHanging(const QStringList& fifos, Work work)
{
    std::packaged_task<decltype(work())()> task(std::move(work));
    auto result = task.get_future();
    std::thread thread(std::move(task));
    const bool finished =
        result.wait_for(std::chrono::milliseconds(test::waitMs)) == std::future_status::ready;
    for (int round = 0; !finished && round < 100 &&
                        result.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready;
         ++round) {
        for (const QString& fifo : fifos) {
            const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
        }
    }
    thread.join();
    EXPECT_TRUE(finished) << "blocked on a FIFO";
    return result.get();
}

TEST(ICalendarSourceTest, aSpecialFileIsNeitherWaitedOnNorTakenForASlowOne)
{
    test::TempEnvironment env;
    const QString folder = env.dataHome() + QStringLiteral("/calendars/home");
    QDir().mkpath(folder);
    QFile good(folder + QStringLiteral("/good.ics"));
    ASSERT_TRUE(good.open(QIODevice::WriteOnly));
    good.write(fixture("vdir/work/review.ics"));
    good.close();
    // A FIFO in the folder, and links to FIFOs kept elsewhere (a folder's listing leaves out
    // a FIFO itself, not a link to one).
    const QString fifo = folder + QStringLiteral("/pipe.ics");
    const QString elsewhere = env.filesDir() + QStringLiteral("/elsewhere.ics");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(elsewhere).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(fifo, folder + QStringLiteral("/link.ics")));
    ASSERT_TRUE(QFile::link(elsewhere, folder + QStringLiteral("/outside.ics")));
    // A calendar file the user named that is a link to a FIFO.
    const QString named = env.filesDir() + QStringLiteral("/named.ics");
    ASSERT_TRUE(QFile::link(elsewhere, named));

    ICalendarSource source;
    source.setExtraLocations({named});
    test::LogCapture capture;
    QList<int> skipped;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const std::vector<CalendarEvent> events =
            readWithoutHanging({fifo, elsewhere}, [&source] { return source.events(at(14, 0), at(21, 0)); });
        EXPECT_EQ(countTitled(events, QStringLiteral("Review")), 1);
        skipped << capture.count(QStringLiteral("Skipping unreadable calendar file"));
    }
    EXPECT_EQ(capture.count(QStringLiteral("too long")), 0);
    // The FIFOs reached through links, each said once, not again on the second reading.
    EXPECT_GE(skipped.at(0), 2);
    EXPECT_EQ(skipped.at(1), skipped.at(0));
    EXPECT_TRUE(source.skippedFiles().isEmpty());
}

/// A valid calendar whose reading takes a little processor time: events every quarter of
/// an hour, expanded over the week read.
QByteArray busyCalendar(int events)
{
    QByteArray text = "BEGIN:VCALENDAR\r\n";
    for (int i = 0; i < events; ++i) {
        text += "BEGIN:VEVENT\r\nUID:busy-" + QByteArray::number(i) +
                "\r\nSUMMARY:Busy\r\nDTSTART:20261201T000000Z\r\nDURATION:PT5M\r\n"
                "RRULE:FREQ=MINUTELY;INTERVAL=15\r\nEND:VEVENT\r\n";
    }
    return text + "END:VCALENDAR\r\n";
}

TEST(ICalendarSourceTest, aReadingHeldStillIsReadNotSkipped)
{
    test::TempEnvironment env;
    const QString folder = env.dataHome() + QStringLiteral("/calendars/home");
    QDir().mkpath(folder);
    const QByteArray text = busyCalendar(5);
    QFile file(folder + QStringLiteral("/busy.ics"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();
    const auto expected =
        ICalendarSource::eventsFromText(text, at(14, 0), at(21, 0), QTimeZone::systemTimeZone());
    ASSERT_TRUE(expected.has_value());
    ASSERT_GT(expected->size(), 500u);

    // Three seconds of processor time for the file: more than it needs even under the
    // sanitizers, and less than the first time it is held still.
    ICalendarSource source(std::chrono::milliseconds(3000));
    test::LogCapture capture;
    std::atomic<bool> done{false};
    std::vector<CalendarEvent> events;
    std::thread reader([&] {
        events = source.events(at(14, 0), at(21, 0));
        done = true;
    });
    // The child is held still as soon as it shows, for longer than the whole reading may
    // cost, then again and again while it reads, as a machine too busy to run it (or a
    // debugger) holds it: the time that passes is not time it spent.
    pid_t child = 0;
    const QDeadlineTimer patience(test::waitMs);
    while (!done && child == 0 && !patience.hasExpired()) {
        const std::vector<pid_t> children = readingChildren();
        if (!children.empty())
            child = children.front();
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (bool first = true; child != 0 && !done; first = false) {
        ::kill(child, SIGSTOP);
        std::this_thread::sleep_for(std::chrono::milliseconds(first ? 4000 : 250));
        ::kill(child, SIGCONT);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    reader.join();
    EXPECT_NE(child, 0) << "the reading child was never seen";
    EXPECT_EQ(events.size(), expected->size());
    EXPECT_EQ(capture.count(QStringLiteral("too long")), 0);
    EXPECT_TRUE(source.skippedFiles().isEmpty());
}

TEST(ICalendarSourceTest, aSkippedFileIsListedAndReadAgainWhenAsked)
{
    test::TempEnvironment env;
    const QString folder = env.dataHome() + QStringLiteral("/calendars/home");
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/slow.ics");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(calendarWith("FREQ=DAILY"));
    file.close();

    ICalendarSource source(std::chrono::milliseconds(0));
    test::LogCapture capture;
    EXPECT_TRUE(source.skippedFiles().isEmpty());
    source.events(at(14, 0), at(21, 0));
    EXPECT_EQ(source.skippedFiles(), QStringList{path});
    source.events(at(14, 0), at(21, 0));
    EXPECT_EQ(capture.count(QStringLiteral("takes too long")), 1);

    source.readSkippedAgain();
    EXPECT_TRUE(source.skippedFiles().isEmpty());
    source.events(at(14, 0), at(21, 0));
    EXPECT_EQ(capture.count(QStringLiteral("takes too long")), 2);
    EXPECT_EQ(source.skippedFiles(), QStringList{path});
    // A file no longer among the calendars is no longer listed.
    ASSERT_TRUE(QFile::remove(path));
    source.events(at(14, 0), at(21, 0));
    EXPECT_TRUE(source.skippedFiles().isEmpty());
}

TEST(ICalendarSourceTest, aFileThatNeedsMoreMemoryThanTheReaderHasIsSkippedAndListed)
{
    if constexpr (!CalendarFileReader::limitsAddressSpace)
        GTEST_SKIP() << "The sanitizers reserve terabytes of address space at start: calendar reading "
                        "children run without an address-space limit in this build.";
    test::TempEnvironment env;
    const QString folder = env.dataHome() + QStringLiteral("/calendars/home");
    QDir().mkpath(folder);
    const auto write = [&folder](const char* name, const QByteArray& text) {
        QFile file(folder + QLatin1Char('/') + QLatin1String(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    };
    const auto single = [](const QByteArray& title) {
        return "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:" + title + "\r\nSUMMARY:" + title +
               "\r\nDTSTART:20261215T100000Z\r\nDTEND:20261215T110000Z\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    };
    // Read in this order: the files after the one that runs out are read by a new child.
    write("1-before.ics", single("Before"));
    write("2-every-second.ics", calendarWith("FREQ=SECONDLY", "20261201T000000Z"));
    write("3-after.ics", single("After"));

    // This test program's reading child starts in under 100 MiB and reads a small file in a
    // few more; an event every second expanded over the week takes well over 400 MiB. Time
    // enough for the expansion, so that memory runs out first.
    ICalendarSource source(std::chrono::minutes(10), 256ull * 1024 * 1024);
    test::LogCapture capture;
    const QString needsMore = QStringLiteral("needs more memory");
    const std::vector<CalendarEvent> events = source.events(at(14, 0), at(21, 0));
    EXPECT_EQ(countTitled(events, QStringLiteral("Before")), 1);
    EXPECT_EQ(countTitled(events, QStringLiteral("After")), 1);
    EXPECT_EQ(countTitled(events, QStringLiteral("Ruled")), 0);
    EXPECT_EQ(countTitled(events, QStringLiteral("Once")), 0);
    EXPECT_EQ(capture.count(needsMore), 1);
    EXPECT_EQ(source.skippedFiles(), QStringList{folder + QStringLiteral("/2-every-second.ics")});
    // Listed with the files that take too long, and not read again until it changes or the
    // user asks.
    EXPECT_EQ(countTitled(source.events(at(14, 0), at(21, 0)), QStringLiteral("After")), 1);
    EXPECT_EQ(capture.count(needsMore), 1);
    source.readSkippedAgain();
    EXPECT_TRUE(source.skippedFiles().isEmpty());
}

} // namespace
