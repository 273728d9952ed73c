// libFuzzer target: the iCalendar reading path (parse, expand repeating events, exceptions,
// time zones) on arbitrary bytes (no crash, hang or sanitizer report).
#include "platform/calendar/ICalendarSource.h"

#include <QTimeZone>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QTimeZone zone("Europe/Paris");
    static const QDateTime from(QDate(2026, 12, 14), QTime(0, 0), zone);
    static const QDateTime to = from.addDays(7);
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    marbletray::ICalendarSource::eventsFromText(bytes, from, to, zone);
    return 0;
}
