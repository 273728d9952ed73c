#pragma once

#include <QDateTime>

namespace marbletray::test {

/// The instant the merge, import and settings tests count from.
inline const QDateTime t0(QDate(2026, 12, 1), QTime(12, 0), Qt::UTC);

/// A stored date: 2026-12-13 09:30:00 UTC and `ms` milliseconds.
inline QDateTime utc(int ms)
{
    return QDateTime(QDate(2026, 12, 13), QTime(9, 30, 0, ms), Qt::UTC);
}

} // namespace marbletray::test
