#pragma once

#include <QDate>

struct icalrecurrencetype;

namespace marbletray::RecurrenceRule {

/// Whether some day of some year satisfies every day part of `rule` together (BYMONTH,
/// BYMONTHDAY, BYYEARDAY, the weekdays of BYDAY) and its BYSECOND can happen. A rule for
/// which this is false never produces an occurrence, and expanding it would walk to
/// libical's last year (`FREQ=MINUTELY;BYMONTH=2;BYMONTHDAY=30` takes hours). Weeks,
/// positions and BYSETPOS are not judged: a rule they alone make empty is still expanded,
/// within the bounds of the caller.
bool canEverMatch(const icalrecurrencetype& rule);

/// Whether some day in [first, last] satisfies every day part of `rule`: every occurrence
/// falls on such a day.
bool matchesSomeDay(const icalrecurrencetype& rule, const QDate& first, const QDate& last);

} // namespace marbletray::RecurrenceRule
