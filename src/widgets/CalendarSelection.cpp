/*
 * Picks the events the menu shows and words the time beside each. select drops finished and
 * cancelled events, sorts the rest, narrows them to a day according to the scope, then removes
 * repeats up to the limit. formattedEventTime builds its text from isMultiDay and dayPrefix. Day
 * limits are worked out in the zone passed in, so callers should use the same zone for both.
 */
#include "widgets/CalendarSelection.h"

#include "platform/Strings.h"

#include <QSet>

#include <algorithm>

namespace marbletray::CalendarSelection {
namespace {

QDateTime startOfDay(const QDateTime& instant, const QTimeZone& zone)
{
    // Asking the date for its start also copes with days on which midnight is skipped by a clock
    // change.
    return instant.toTimeZone(zone).date().startOfDay(zone);
}

// One calendar day later: 23 or 25 hours across a daylight-saving change.
QDateTime nextDayStart(const QDateTime& dayStart, const QTimeZone& zone)
{
    return dayStart.toTimeZone(zone).date().addDays(1).startOfDay(zone);
}

QString capitalisedWords(const QString& text, const QLocale& locale)
{
    QString result = locale.toLower(text);
    bool atWordStart = true;
    for (qsizetype i = 0; i < result.size(); ++i) {
        // Digits and punctuation leave the word-start flag alone: "o'neil" becomes "O'neil", and
        // "3rd" becomes "3Rd".
        if (result[i].isLetter()) {
            if (atWordStart)
                result[i] = result[i].toUpper();
            atWordStart = false;
        } else if (result[i].isSpace()) {
            atWordStart = true;
        }
    }
    return result;
}

} // namespace

bool overlaps(const CalendarEvent& event, const QDateTime& dayStart, const QDateTime& dayEnd)
{
    // Both comparisons are strict, so an event that ends exactly at midnight does not belong to
    // the day that starts then.
    return event.startDate < dayEnd && event.endDate > dayStart;
}

std::vector<CalendarEventInfo> select(std::vector<CalendarEvent> events, const QDateTime& now,
                                      int displayScope, int maxEvents, const QTimeZone& zone)
{
    std::erase_if(events, [&now](const CalendarEvent& event) {
        return event.status == CalendarEvent::Status::Canceled || !event.startDate.isValid() ||
               !event.endDate.isValid() || !(event.endDate > now);
    });
    // Stable, so events with equal starts keep the source's order, which decides which of two
    // duplicates survives below.
    std::stable_sort(events.begin(), events.end(), [](const CalendarEvent& a, const CalendarEvent& b) {
        return a.startDate < b.startDate;
    });

    if (displayScope < 2) {
        auto keepDay = [&events](const QDateTime& dayStart, const QDateTime& dayEnd) {
            std::erase_if(events,
                          [&](const CalendarEvent& event) { return !overlaps(event, dayStart, dayEnd); });
        };
        const QDateTime todayStart = startOfDay(now, zone);
        const QDateTime todayEnd = nextDayStart(todayStart, zone);
        // An event that began yesterday and is still running counts as today's.
        const bool anyToday = std::any_of(events.begin(), events.end(), [&](const CalendarEvent& event) {
            return overlaps(event, todayStart, todayEnd);
        });
        if (anyToday) {
            keepDay(todayStart, todayEnd);
        } else if (displayScope == 1 && !events.empty()) {
            // Nothing left overlaps today and everything ends after now, so the front event starts
            // tomorrow or later. On a Monday with events on Wednesday, Wednesday and Thursday,
            // both Wednesday ones stay.
            const QDateTime dayStart = startOfDay(events.front().startDate, zone);
            keepDay(dayStart, nextDayStart(dayStart, zone));
        } else {
            events.clear();
        }
    }

    std::vector<CalendarEventInfo> result;
    QSet<QString> seen;
    for (const CalendarEvent& event : events) {
        // Tested against the results, not the events seen, so duplicates do not use up the limit.
        // A limit of 0 or less gives an empty list.
        if (int(result.size()) >= maxEvents)
            break;
        const QString title = event.title.value_or(QString());
        // The start is written in seconds with milliseconds: 1700000000500 ms gives
        // "1700000000.500". End and identifier play no part.
        const QString key =
            title + QLatin1Char('|') + QString::number(event.startDate.toMSecsSinceEpoch() / 1000.0, 'f', 3);
        if (seen.contains(key))
            continue;
        seen.insert(key);
        result.push_back({title, event.startDate, event.endDate, event.isAllDay, event.externalIdentifier});
    }
    return result;
}

bool isMultiDay(const CalendarEventInfo& event, const QTimeZone& zone)
{
    // Taking off a second keeps an event from Monday 00:00 to Tuesday 00:00 on one day.
    return event.startDate.toTimeZone(zone).date() != event.endDate.addSecs(-1).toTimeZone(zone).date();
}

std::optional<QString> dayPrefix(const QDateTime& date, const QDateTime& now, const QLocale& locale,
                                 const QTimeZone& zone)
{
    const QDate day = date.toTimeZone(zone).date();
    const QDate today = now.toTimeZone(zone).date();
    if (day == today)
        return std::nullopt;
    // Calendar dates count, not hours: at 23:50, an event at 00:10 is already tomorrow's.
    if (day == today.addDays(1))
        return Strings::text(QStringLiteral("calendar.tomorrow"));
    return capitalisedWords(locale.toString(date.toTimeZone(zone), QStringLiteral("ddd")), locale);
}

QString formattedEventTime(const CalendarEventInfo& event, const QDateTime& now, const QLocale& locale,
                           const QTimeZone& zone)
{
    const QString clock = locale.toString(event.startDate.toTimeZone(zone), QStringLiteral("HH:mm"));
    const bool multiDay = isMultiDay(event, zone);
    if (event.isAllDay)
        return multiDay ? QString() : dayPrefix(event.startDate, now, locale, zone).value_or(QString());
    // A timed event from Friday 22:00 to Saturday 02:00 shows "22:00" without a day.
    if (multiDay)
        return clock;
    const std::optional<QString> prefix = dayPrefix(event.startDate, now, locale, zone);
    return prefix ? *prefix + QLatin1Char(' ') + clock : clock;
}

} // namespace marbletray::CalendarSelection
