#include "platform/calendar/RecurrenceRule.h"

#include <libical/ical.h>

namespace marbletray::RecurrenceRule {
namespace {

template <size_t N> bool isEmpty(const short (&values)[N])
{
    return values[0] == ICAL_RECURRENCE_ARRAY_MAX;
}

// Calls `test` on each value of a BY part until it answers true.
template <size_t N, typename Test> bool any(const short (&values)[N], const Test& test)
{
    for (size_t i = 0; i < N && values[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) {
        if (test(values[i])) {
            return true;
        }
    }
    return false;
}

bool dayMatches(const icalrecurrencetype& rule, const QDate& day)
{
    if (!isEmpty(rule.by_month) && !any(rule.by_month, [&](short value) {
            // A leap month belongs to calendars other than the Gregorian one read here.
            return !icalrecurrencetype_month_is_leap(value) &&
                   icalrecurrencetype_month_month(value) == day.month();
        })) {
        return false;
    }
    if (!isEmpty(rule.by_month_day) && !any(rule.by_month_day, [&](short value) {
            return value == day.day() || value == day.day() - day.daysInMonth() - 1;
        })) {
        return false;
    }
    if (!isEmpty(rule.by_year_day) && !any(rule.by_year_day, [&](short value) {
            return value == day.dayOfYear() || value == day.dayOfYear() - day.daysInYear() - 1;
        })) {
        return false;
    }
    // libical counts weekdays from Sunday = 1; Qt from Monday = 1.
    const int weekday = day.dayOfWeek() % 7 + 1;
    if (!isEmpty(rule.by_day) && !any(rule.by_day, [&](short value) {
            return int(icalrecurrencetype_day_day_of_week(value)) == weekday;
        })) {
        return false;
    }
    return true;
}

} // namespace

bool canEverMatch(const icalrecurrencetype& rule)
{
    // A second that clocks never show.
    if (!isEmpty(rule.by_second) && !any(rule.by_second, [](short value) { return value != 60; })) {
        return false;
    }
    // 28 years from 2001 hold every kind of year: leap or not, starting on each weekday.
    return matchesSomeDay(rule, QDate(2001, 1, 1), QDate(2028, 12, 31));
}

bool matchesSomeDay(const icalrecurrencetype& rule, const QDate& first, const QDate& last)
{
    for (QDate day = first; day.isValid() && day <= last; day = day.addDays(1)) {
        if (dayMatches(rule, day)) {
            return true;
        }
    }
    return false;
}

} // namespace marbletray::RecurrenceRule
