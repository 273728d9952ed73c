#pragma once

#include "platform/calendar/CalendarSource.h"
#include "widgets/CalendarEventInfo.h"

#include <QDateTime>
#include <QLocale>
#include <QTimeZone>

#include <optional>
#include <vector>

namespace marbletray {

/// The calendar widget's logic without a calendar or a window: which events the menu shows,
/// and the time text beside each. Pure functions of their arguments (events, the instant,
/// the locale and the time zone).
namespace CalendarSelection {

/// The events to show, earliest first, at most `maxEvents`: cancelled and ended events
/// dropped; scope 0 keeps today's, scope 1 today's or else those of the first day with an
/// event, scope 2 (or more) all; one record per title and start.
std::vector<CalendarEventInfo> select(std::vector<CalendarEvent> events, const QDateTime& now,
                                      int displayScope, int maxEvents, const QTimeZone& zone);
/// True when the event's start is before `dayEnd` and its end after `dayStart`.
bool overlaps(const CalendarEvent& event, const QDateTime& dayStart, const QDateTime& dayEnd);
/// Whether the start and the second before the end lie on different days.
bool isMultiDay(const CalendarEventInfo& event, const QTimeZone& zone);
/// None today; "calendar.tomorrow" tomorrow; else the abbreviated weekday, capitalised.
std::optional<QString> dayPrefix(const QDateTime& date, const QDateTime& now, const QLocale& locale,
                                 const QTimeZone& zone);
/// The time text beside an event: "14:30", "Tomorrow 09:05", "Thu 09:05", "Thu", or empty.
QString formattedEventTime(const CalendarEventInfo& event, const QDateTime& now, const QLocale& locale,
                           const QTimeZone& zone);

} // namespace CalendarSelection
} // namespace marbletray
