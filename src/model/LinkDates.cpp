#include "model/LinkDates.h"

#include "platform/Clock.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

namespace marbletray::LinkCoding {
namespace {

using ojson = nlohmann::ordered_json;

// Dates further than this from the reference date are not dates of this program
// (about 300,000 years); refusing them also keeps milliseconds inside 64 bits.
constexpr double maxReferenceSeconds = 1e13;

// The ISO form has four year digits.
constexpr qint64 isoMinSeconds = -62135596800; // 0001-01-01T00:00:00Z
constexpr qint64 isoMaxSeconds = 253402300799; // 9999-12-31T23:59:59Z

qint64 floorDiv(qint64 a, qint64 b)
{
    qint64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) {
        --q;
    }
    return q;
}

char* putDigits(char* out, unsigned value, int count)
{
    for (int i = count - 1; i >= 0; --i) {
        out[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    return out + count;
}

} // namespace

char* writeIsoDate(char* out, qint64 msecsSinceEpoch)
{
    using namespace std::chrono;
    // Fractions are dropped toward the past; the four-digit form bounds the range.
    const qint64 secs = std::clamp(floorDiv(msecsSinceEpoch, 1000), isoMinSeconds, isoMaxSeconds);
    const qint64 dayNumber = floorDiv(secs, 86400);
    const auto inDay = static_cast<unsigned>(secs - dayNumber * 86400);
    const year_month_day ymd{sys_days{days{dayNumber}}};
    out = putDigits(out, static_cast<unsigned>(int(ymd.year())), 4);
    *out++ = '-';
    out = putDigits(out, unsigned(ymd.month()), 2);
    *out++ = '-';
    out = putDigits(out, unsigned(ymd.day()), 2);
    *out++ = 'T';
    out = putDigits(out, inDay / 3600, 2);
    *out++ = ':';
    out = putDigits(out, inDay / 60 % 60, 2);
    *out++ = ':';
    out = putDigits(out, inDay % 60, 2);
    *out++ = 'Z';
    return out;
}

namespace {

std::string isoText(qint64 msecsSinceEpoch)
{
    std::string text(isoDateLength, '\0');
    writeIsoDate(text.data(), msecsSinceEpoch);
    return text;
}

bool digits(std::string_view text, size_t from, size_t count, int& out)
{
    out = 0;
    for (size_t i = from; i < from + count; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') {
            return false;
        }
        out = out * 10 + (c - '0');
    }
    return true;
}

// The one form the coders write: "YYYY-MM-DDTHH:MM:SSZ". A fraction or an offset is refused:
// every date of the stored forms is whole seconds in UTC.
std::optional<QDateTime> parseIso(std::string_view text)
{
    using namespace std::chrono;
    if (text.size() != 20) {
        return std::nullopt;
    }
    if (text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' || text[16] != ':' ||
        text[19] != 'Z') {
        return std::nullopt;
    }
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    if (!digits(text, 0, 4, y) || !digits(text, 5, 2, mo) || !digits(text, 8, 2, d) ||
        !digits(text, 11, 2, h) || !digits(text, 14, 2, mi) || !digits(text, 17, 2, s)) {
        return std::nullopt;
    }
    if (h > 23 || mi > 59 || s > 59) {
        return std::nullopt;
    }
    const year_month_day ymd{year{y}, month{unsigned(mo)}, day{unsigned(d)}};
    if (!ymd.ok()) {
        return std::nullopt;
    }
    const qint64 dayNumber = sys_days{ymd}.time_since_epoch().count();
    const qint64 secs = dayNumber * 86400 + h * 3600 + mi * 60 + s;
    return QDateTime::fromMSecsSinceEpoch(secs * 1000, Qt::UTC);
}

std::optional<QDateTime> fromReferenceSeconds(const ojson& value)
{
    qint64 referenceMs = 0;
    if (value.is_number_integer()) {
        // Covers signed and unsigned; an unsigned too large for 64-bit signed fails the range test.
        if (value.is_number_unsigned()) {
            const auto v = value.get<std::uint64_t>();
            if (v > static_cast<std::uint64_t>(maxReferenceSeconds)) {
                return std::nullopt;
            }
            referenceMs = static_cast<qint64>(v) * 1000;
        } else {
            const auto v = value.get<std::int64_t>();
            if (std::abs(static_cast<double>(v)) > maxReferenceSeconds) {
                return std::nullopt;
            }
            referenceMs = v * 1000;
        }
    } else if (value.is_number_float()) {
        const double v = value.get<double>();
        if (!std::isfinite(v) || std::abs(v) > maxReferenceSeconds) {
            return std::nullopt;
        }
        referenceMs = std::llround(v * 1000.0);
    } else {
        return std::nullopt;
    }
    return QDateTime::fromMSecsSinceEpoch(referenceMs + referenceDateOffsetSeconds * 1000, Qt::UTC);
}

} // namespace

QDateTime distantPast()
{
    return QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
}

ojson encodeDate(const QDateTime& date, DateStyle style)
{
    if (!date.isValid()) {
        return nullptr;
    }
    const qint64 ms = date.toMSecsSinceEpoch();
    if (style == DateStyle::Iso8601) {
        return isoText(ms);
    }
    const qint64 referenceMs = ms - referenceDateOffsetSeconds * 1000;
    if (referenceMs % 1000 == 0) {
        return static_cast<std::int64_t>(referenceMs / 1000);
    }
    return static_cast<double>(referenceMs) / 1000.0;
}

bool isStorableDate(const QDateTime& date)
{
    if (!date.isValid()) {
        return false;
    }
    const qint64 ms = date.toMSecsSinceEpoch();
    return ms >= isoMinSeconds * 1000 && ms <= isoMaxSeconds * 1000 + 999;
}

std::optional<QDateTime> decodeDate(const ojson& value, DateStyle style, DateSource source)
{
    std::optional<QDateTime> date;
    if (style == DateStyle::Iso8601) {
        if (value.is_string()) {
            date = parseIso(value.get_ref<const std::string&>());
        }
    } else {
        date = fromReferenceSeconds(value);
    }
    if (!date) {
        return std::nullopt;
    }
    if (source == DateSource::Outside) {
        const QDateTime current = now();
        if (*date > current.addDays(1)) {
            // Whole seconds, so that the date reads back alike once written.
            date = QDateTime::fromMSecsSinceEpoch(floorDiv(current.toMSecsSinceEpoch(), 1000) * 1000, Qt::UTC);
        }
    }
    // A date the stored forms cannot hold would be written as some other date.
    if (!isStorableDate(*date)) {
        return std::nullopt;
    }
    return date;
}

} // namespace marbletray::LinkCoding
