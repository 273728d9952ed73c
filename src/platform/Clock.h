#pragma once

#include <QDateTime>

#include <memory>

namespace marbletray {

/// Time source. Stored dates use the wall clock (`now()`, UTC); throttles and elapsed
/// times use the monotonic clock. Tests install a fake to move time.
class Clock
{
public:
    virtual ~Clock() = default;
    /// Wall-clock time in UTC.
    virtual QDateTime now() const = 0;
    /// Monotonic milliseconds since an arbitrary start.
    virtual qint64 monotonicMs() const = 0;

    /// The clock in use (the system clock unless a test installed another).
    static const Clock& current();
    /// Installs `clock` (nullptr: back to the system clock). For tests.
    static void setForTesting(std::shared_ptr<Clock> clock);
};

/// Shorthand for `Clock::current().now()`.
inline QDateTime now()
{
    return Clock::current().now();
}

} // namespace marbletray
