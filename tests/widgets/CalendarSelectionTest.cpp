/*
 * Checks which calendar events are picked for a given moment and how an event's time is worded.
 * Events are built from Paris wall-clock times, passed to select or formattedEventTime together
 * with a fixed "now", and the resulting titles or texts are compared with a table row. Two
 * separate tests cover the day that loses an hour and time ranges that only touch.
 */
#include "widgets/CalendarSelection.h"

#include "platform/Strings.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace marbletray;
namespace Selection = CalendarSelection;

namespace {

// Must stay above the event lists: they call at() during static initialisation, which follows the
// order of definition within a file.
const QTimeZone paris("Europe/Paris");

// December 2026: Sunday 13, Monday 14, Tuesday 15, Wednesday 16, Thursday 17.
QDateTime at(int day, int hour, int minute = 0, int month = 12)
{
    // The month comes last and defaults to December, so at(29, 10, 0, 3) is 29 March at 10:00.
    return QDateTime(QDate(2026, month, day), QTime(hour, minute), paris);
}

CalendarEvent event(const char* title, QDateTime start, QDateTime end,
                    CalendarEvent::Status status = CalendarEvent::Status::Confirmed)
{
    CalendarEvent e;
    e.title = QString::fromLatin1(title);
    e.startDate = std::move(start);
    e.endDate = std::move(end);
    e.status = status;
    return e;
}

// Keeps the order of the result, so comparing the list checks the sorting as well as the choice.
QStringList titles(const std::vector<CalendarEventInfo>& events)
{
    QStringList list;
    for (const CalendarEventInfo& e : events)
        list << e.title;
    return list;
}

struct SelectionCase
{
    const char* name;
    std::vector<CalendarEvent> events;
    // 0 takes today's events, 1 takes the next day's when today has none, 2 takes everything from
    // now on. The table also pins values outside this range: -1 acts as 0 and 7 as 2.
    int scope;
    int maxEvents;
    QStringList expected;
};

class CalendarSelectionTest : public ::testing::TestWithParam<SelectionCase>
{};

TEST_P(CalendarSelectionTest, selects)
{
    const QDateTime now = at(15, 10);
    EXPECT_EQ(
        titles(Selection::select(GetParam().events, now, GetParam().scope, GetParam().maxEvents, paris)),
        GetParam().expected);
}

// At 10:00 on the 15th, A is still running, B is later today and C is tomorrow.
const std::vector<CalendarEvent> abc{event("A", at(15, 9), at(15, 11)), event("B", at(15, 15), at(15, 16)),
                                     event("C", at(16, 8), at(16, 9))};
// Nothing is left today: Old ended at 09:00. E, two days ahead, shows that scope 1 stops after one
// day.
const std::vector<CalendarEvent> cde{event("C", at(16, 8), at(16, 9)), event("D", at(16, 12), at(16, 13)),
                                     event("E", at(17, 9), at(17, 10)), event("Old", at(15, 8), at(15, 9))};

// An event that ends exactly at "now" is gone, as Ended does at 10:00. In duplicatesAndCut the two
// Meet events share title and start but not their end, and count as one. They must be merged
// before the limit of 2 is applied, or Later would be cut. Events with equal starts keep the order
// they came in.
INSTANTIATE_TEST_SUITE_P(
    Table, CalendarSelectionTest,
    ::testing::Values(
        SelectionCase{"todayScope0", abc, 0, 5, {"A", "B"}},
        SelectionCase{"todayScope1", abc, 1, 5, {"A", "B"}},
        SelectionCase{"allScope2", abc, 2, 5, {"A", "B", "C"}},
        SelectionCase{"nothingTodayScope0", cde, 0, 5, {}},
        SelectionCase{"nextDayScope1", cde, 1, 5, {"C", "D"}},
        SelectionCase{"allFromTomorrowScope2", cde, 2, 5, {"C", "D", "E"}},
        SelectionCase{
            "runningSinceYesterday", {event("Late", at(14, 20), at(15, 12)), abc[1]}, 0, 5, {"Late", "B"}},
        SelectionCase{"endedAndCancelledDropped",
                      {event("Ended", at(15, 9), at(15, 10)),
                       event("Cancelled", at(15, 11), at(15, 12), CalendarEvent::Status::Canceled), abc[1]},
                      2,
                      5,
                      {"B"}},
        SelectionCase{"duplicatesAndCut",
                      {event("Meet", at(15, 11), at(15, 12)), event("Meet", at(15, 11), at(15, 12, 30)),
                       event("Later", at(16, 9), at(16, 10))},
                      2,
                      2,
                      {"Meet", "Later"}},
        SelectionCase{"maxOne", abc, 2, 1, {"A"}},
        SelectionCase{"equalStartsKeepStoreOrder",
                      {event("Second", at(15, 14), at(15, 15)), event("First", at(15, 14), at(15, 15))},
                      0,
                      5,
                      {"Second", "First"}},
        SelectionCase{"scopeSevenActsAsAll", abc, 7, 5, {"A", "B", "C"}},
        SelectionCase{"scopeMinusOneActsAsToday", cde, -1, 5, {}}),
    [](const ::testing::TestParamInfo<SelectionCase>& info) { return std::string(info.param.name); });

TEST(CalendarSelectionDstTest, theDayOfTheSpringChangeHas23Hours)
{
    // 29 March 2026: Paris moves from +01:00 to +02:00.
    const QDateTime now = at(29, 10, 0, 3);
    // Midnight after this day is only 23 hours away from its start. Adding 24 hours would give
    // 01:00 on the 30th and wrongly count AfterMidnight, 00:30 to 01:00, as today.
    const std::vector<CalendarEvent> events{
        event("Tonight", at(29, 23, 30, 3), at(29, 23, 45, 3)),
        event("AfterMidnight", at(30, 0, 30, 3), at(30, 1, 0, 3)),
    };
    EXPECT_EQ(titles(Selection::select(events, now, 0, 5, paris)), QStringList{"Tonight"});
    // With nothing today, scope 1 takes the next day with its own 24 hours.
    EXPECT_EQ(titles(Selection::select({events[1]}, now, 1, 5, paris)), QStringList{"AfterMidnight"});
}

// Ranges that share only an end point do not overlap; one shared minute, from 09:59 to 10:00, is
// enough.
TEST(CalendarSelectionTest, overlapIsStrict)
{
    const CalendarEvent e = event("X", at(15, 9), at(15, 10));
    EXPECT_FALSE(Selection::overlaps(e, at(15, 10), at(15, 11)));
    EXPECT_FALSE(Selection::overlaps(e, at(15, 8), at(15, 9)));
    EXPECT_TRUE(Selection::overlaps(e, at(15, 9, 59), at(15, 11)));
}

struct EventFormatCase
{
    const char* name;
    QDateTime start;
    QDateTime end;
    bool allDay;
    QString english;
    QString french;
};

class CalendarFormatTest : public ::testing::TestWithParam<EventFormatCase>
{
protected:
    static QString formatted(const EventFormatCase& c, QLocale::Language language)
    {
        // Installed on each call, because one test asks for English and then French. French stays
        // installed afterwards.
        Strings::install(*QCoreApplication::instance(), QLocale(language));
        const CalendarEventInfo info{QStringLiteral("t"), c.start, c.end, c.allDay, std::nullopt};
        return Selection::formattedEventTime(info, at(15, 10), QLocale(language), paris);
    }
};

TEST_P(CalendarFormatTest, formatsInEnglishAndFrench)
{
    EXPECT_EQ(formatted(GetParam(), QLocale::English), GetParam().english);
    EXPECT_EQ(formatted(GetParam(), QLocale::French), GetParam().french);
}

// Today shows only the time, tomorrow a word, later days a short day name. The end does not change
// the text of a timed event. All-day events end at the midnight after their last day, so the 16th
// to the 17th is one day. All-day events give no text for today or when they span several days, as
// from the 16th to the 19th.
INSTANTIATE_TEST_SUITE_P(
    Table, CalendarFormatTest,
    ::testing::Values(EventFormatCase{"today", at(15, 14, 30), at(15, 15), false, "14:30", "14:30"},
                      EventFormatCase{"tomorrow", at(16, 9, 5), at(16, 10), false, "Tomorrow 09:05",
                                      "Demain 09:05"},
                      EventFormatCase{"thursday", at(17, 9, 5), at(17, 10), false, "Thu 09:05", "Jeu. 09:05"},
                      EventFormatCase{"overnight", at(15, 22), at(16, 2), false, "22:00", "22:00"},
                      EventFormatCase{"endsAtMidnight", at(15, 22), at(16, 0), false, "22:00", "22:00"},
                      EventFormatCase{"allDayToday", at(15, 0), at(16, 0), true, "", ""},
                      EventFormatCase{"allDayTomorrow", at(16, 0), at(17, 0), true, "Tomorrow", "Demain"},
                      EventFormatCase{"allDayThursday", at(17, 0), at(18, 0), true, "Thu", "Jeu."},
                      EventFormatCase{"allDaySeveral", at(16, 0), at(19, 0), true, "", ""}),
    [](const ::testing::TestParamInfo<EventFormatCase>& info) { return std::string(info.param.name); });

} // namespace
