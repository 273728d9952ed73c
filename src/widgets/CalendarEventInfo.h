#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace marbletray {

/// One upcoming event as the menu shows it.
struct CalendarEventInfo
{
    QString title;
    QDateTime startDate;
    QDateTime endDate;
    bool isAllDay = false;
    std::optional<QString> externalIdentifier;

    bool operator==(const CalendarEventInfo& other) const = default;
};

} // namespace marbletray
