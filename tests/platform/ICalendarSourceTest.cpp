/*
 * Checks how iCalendar text turns into a list of events for a time range, and how a source finds
 * and watches calendar files on disk. Most tests pass a fixture or an inline calendar to the
 * static eventsFromText, with two bounds in December 2026 and the Paris zone, then look up the
 * results by title and start. The last two tests fill a temporary data home before they use an
 * ICalendarSource, because its directories have to exist by the time they are read or watched.
 */
#include "platform/ICalendarSource.h"

#include "support/LogCapture.h"
#include "support/TempEnvironment.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace marbletray;

namespace {

// Passed explicitly to the parser so that expected times do not depend on the machine's own zone.
// In December Paris is one hour ahead of UTC.
const QTimeZone paris("Europe/Paris");

// A file that cannot be opened records a failure naming its path but does not stop the test; the
// caller then goes on with an empty array.
QByteArray fixture(const char* relative)
{
    QFile file(QStringLiteral(MARBLETRAY_TEST_DATA "/calendar/") + QLatin1String(relative));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << relative;
    return file.readAll();
}

// Builds a moment in December 2026, Paris time: at(15, 14) is the 15th at 14:00.
QDateTime at(int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2026, 12, day), QTime(hour, minute), paris);
}

// Occurrences of a recurring event can share a title, so the start is needed to tell them apart.
// The result points into the given vector and must not outlive it; callers check for nullptr
// before using it.
const CalendarEvent* find(const std::vector<CalendarEvent>& events, const QString& title,
                          const QDateTime& start)
{
    for (const CalendarEvent& e : events) {
        // QDateTime equality compares instants, so 10:00 UTC matches 11:00 in Paris.
        if (e.title == title && e.startDate == start)
            return &e;
    }
    return nullptr;
}

// Titles must match exactly, so "Standup (moved)" does not count as "Standup".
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
    // The end is exclusive: a single day on the 16th ends at the midnight that begins the 17th.
    EXPECT_EQ(holiday->endDate, at(17, 0));
    const CalendarEvent* cancelled = find(*events, QStringLiteral("Cancelled meeting"),
                                          QDateTime(QDate(2026, 12, 14), QTime(10, 0), QTimeZone::utc()));
    ASSERT_NE(cancelled, nullptr);
    // A cancelled event stays in the result and is told apart by its status alone.
    EXPECT_EQ(cancelled->status, CalendarEvent::Status::Canceled);
}

TEST(ICalendarSourceTest, anEventInAnotherTimeZone)
{
    const auto events =
        ICalendarSource::eventsFromText(fixture("vdir/work/tokyo-call.ics"), at(14, 0), at(21, 0), paris);
    ASSERT_TRUE(events.has_value());
    // Stops the test here on a wrong size, since front() on an empty vector is undefined.
    ASSERT_EQ(events->size(), 1u);
    // 09:00 in Tokyo is 01:00 in Paris in winter.
    EXPECT_EQ(events->front().startDate, at(15, 1));
    EXPECT_EQ(events->front().endDate, at(15, 2));
}

TEST(ICalendarSourceTest, notICalendarIsNone)
{
    // No value means the text is not a calendar at all. A calendar without events in the range
    // gives an empty list instead.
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
    // 999999999 one-second steps cover about 31.7 years and end in 2001, so no occurrence can fall
    // in December 2026. The calendar itself is valid, hence an empty list.
    EXPECT_EQ(events->size(), 0u);
}

TEST(ICalendarSourceTest, aLongRunningRuleJumpsToTheRange)
{
    // The rule has neither COUNT nor UNTIL, and more than 6,000 daily occurrences lie between
    // January 2010 and the range.
    const QByteArray ics =
        "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:d\r\nSUMMARY:Daily\r\nDTSTART:20100104T080000Z\r\n"
        "DTEND:20100104T083000Z\r\nRRULE:FREQ=DAILY\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    const auto events = ICalendarSource::eventsFromText(ics, at(14, 0), at(21, 0), paris);
    ASSERT_TRUE(events.has_value());
    // 14 to 20 December at 09:00 Paris time; the 21st starts after the range ends.
    EXPECT_EQ(events->size(), 7u);
    EXPECT_NE(find(*events, QStringLiteral("Daily"), at(14, 9)), nullptr);
}

TEST(ICalendarSourceTest, readsTheDefaultLocationsAndSkipsMalformedFiles)
{
    test::TempEnvironment env;
    const QString data = env.dataHome();
    // QFile::copy does not create directories, so both paths have to be made first.
    QDir(data).mkpath(QStringLiteral("evolution/calendar/system"));
    QDir(data).mkpath(QStringLiteral("calendars/work"));
    QFile::copy(QStringLiteral(MARBLETRAY_TEST_DATA "/calendar/personal.ics"),
                data + QStringLiteral("/evolution/calendar/system/calendar.ics"));
    for (const char* name : {"tokyo-call.ics", "broken.ics", "garbage.ics", "review.ics"})
        QFile::copy(QStringLiteral(MARBLETRAY_TEST_DATA "/calendar/vdir/work/") + QLatin1String(name),
                    data + QStringLiteral("/calendars/work/") + QLatin1String(name));

    ICalendarSource source;
    // Has to be in place before events() runs, because the message counted below is logged during
    // that call.
    test::LogCapture capture;
    const std::vector<CalendarEvent> events = source.events(at(14, 0), at(21, 0));
    EXPECT_EQ(countTitled(events, QStringLiteral("Tokyo call")), 1);
    EXPECT_EQ(countTitled(events, QStringLiteral("Review")), 1);
    EXPECT_EQ(countTitled(events, QStringLiteral("Holiday")), 1);
    EXPECT_EQ(countTitled(events, QStringLiteral("Broken")), 0);
    // Asks for at least one message, so the test does not fix how many of the files are reported.
    EXPECT_GE(capture.count(QStringLiteral("Skipping unreadable calendar file")), 1);
}

TEST(ICalendarSourceTest, aChangeOnDiskIsReported)
{
    test::TempEnvironment env;
    QDir(env.dataHome()).mkpath(QStringLiteral("calendars/home"));
    ICalendarSource source;
    // Connected before watching starts, so that no signal can be missed.
    QSignalSpy changed(&source, &CalendarSource::changed);
    source.startWatching();
    QFile file(env.dataHome() + QStringLiteral("/calendars/home/new.ics"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(fixture("vdir/work/review.ics"));
    file.close();
    // Runs an event loop in which the change can be delivered, and returns as soon as the signal
    // arrives; the full ten seconds pass only when it never does.
    EXPECT_TRUE(changed.wait(10000));
}

} // namespace
