#pragma once

#include <QDateTime>

#include <nlohmann/json.hpp>

#include <optional>

namespace marbletray::LinkCoding {

/// How dates are written and read.
enum class DateStyle
{
    /// A JSON number of seconds since 2001-01-01 00:00:00 UTC (the saved tree).
    ReferenceSeconds,
    /// ISO 8601 internet date-time text in UTC, whole seconds ("2026-12-13T09:30:00Z").
    Iso8601,
};

/// Where the dates being read come from.
enum class DateSource
{
    /// Our own stored records.
    Own,
    /// Outside input (export and sync files, dropped data): a date later than now plus one
    /// day is taken as now.
    Outside,
};

/// Seconds between 1970-01-01 and 2001-01-01.
inline constexpr qint64 referenceDateOffsetSeconds = 978307200;
/// The earliest representable date (0001-01-01 00:00:00 UTC), the "distant past".
QDateTime distantPast();
/// Whether the stored forms can hold a date: years 1 to 9999 in UTC.
bool isStorableDate(const QDateTime& date);
/// The whole seconds since 1970 of a date, rounded down: what the files keep of it.
inline qint64 wholeSeconds(const QDateTime& date)
{
    const qint64 ms = date.toMSecsSinceEpoch();
    return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
}

/// A date as the coder writes it (null for an invalid date). ISO text is bounded to the
/// years 1 to 9999.
nlohmann::ordered_json encodeDate(const QDateTime& date, DateStyle style);
/// A date as the coder reads it; none when the value is not of that form or the date lies
/// outside the years 1 to 9999 (after a date from outside was taken as now).
std::optional<QDateTime> decodeDate(const nlohmann::ordered_json& value, DateStyle style,
                                    DateSource source = DateSource::Own);

/// The number of characters of the ISO form.
inline constexpr int isoDateLength = 20;
/// Writes the ISO form ("YYYY-MM-DDTHH:MM:SSZ") of an instant at `out`; returns the end.
char* writeIsoDate(char* out, qint64 msecsSinceEpoch);

} // namespace marbletray::LinkCoding
