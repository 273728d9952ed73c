/*
 * Collects the startup id and activation token from the environment, blanking each one
 * independently when it is too long or holds a control character, and reads the click time out of
 * the id.
 */
#include "platform/desktop/LaunchToken.h"

#include <QByteArray>

namespace marbletray {

LaunchToken LaunchToken::fromEnvironment()
{
    return {accepted(qEnvironmentVariable("DESKTOP_STARTUP_ID")),
            accepted(qEnvironmentVariable("XDG_ACTIVATION_TOKEN"))};
}

QString LaunchToken::accepted(const QString& value)
{
    if (value.size() > maxLength)
        return {};
    for (const QChar c : value) {
        if (c.category() == QChar::Other_Control)
            return {};
    }
    return value;
}

std::optional<quint32> LaunchToken::userTime() const
{
    // The last mark counts, since the id may contain another before it: "app_TIMER_TIME42" gives
    // 42.
    const qsizetype mark = startupId.lastIndexOf(QLatin1String("_TIME"));
    if (mark < 0)
        return std::nullopt;
    const QStringView digits = QStringView(startupId).mid(mark + 5);
    if (digits.isEmpty())
        return std::nullopt;
    // toUInt() alone would also accept a leading plus sign.
    for (const QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    bool ok = false;
    const uint time = digits.toUInt(&ok);
    // 0 is CurrentTime: no time at all.
    if (!ok || time == 0)
        return std::nullopt;
    return quint32(time);
}

} // namespace marbletray
