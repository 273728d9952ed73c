#pragma once

#include <QDateTime>

#include <functional>
#include <memory>

namespace marbletray {

/// A restartable single-shot timer made by a clock: the system clock runs it on the event
/// loop of the thread that made it, a test clock when the test moves time.
class ClockTimer
{
public:
    virtual ~ClockTimer() = default;
    /// (Re)starts the quiet period: the action runs once, `ms` from now, unless the timer
    /// is started again, stopped or destroyed first.
    virtual void start(qint64 ms) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
};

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
    /// A stopped timer that runs `fire` on this clock (by default a `QTimer`).
    virtual std::unique_ptr<ClockTimer> createTimer(std::function<void()> fire) const;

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
