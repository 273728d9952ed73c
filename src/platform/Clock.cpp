/*
 * Supplies the time and single-shot timers, with a replaceable clock for tests. `Clock::current`
 * gives the system clock until `setForTesting` installs another.
 */
#include "platform/Clock.h"

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <climits>
#include <mutex>

namespace marbletray {
namespace {

class SystemClock final : public Clock
{
public:
    QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }
    qint64 monotonicMs() const override
    {
        // Started once, at the first call, so all callers measure from the same origin.
        static const QElapsedTimer timer = [] {
            QElapsedTimer t;
            t.start();
            return t;
        }();
        return timer.elapsed();
    }
};

class SystemClockTimer final : public ClockTimer
{
public:
    explicit SystemClockTimer(std::function<void()> fire)
        : m_fire(std::move(fire))
    {
        m_timer.setSingleShot(true);
        // The timer is its own context object, so the connection ends with it and cannot reach a
        // destroyed `this`.
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { m_fire(); });
    }

    // QTimer takes an int: -5 becomes 0, and 3000000000 becomes 2147483647.
    void start(qint64 ms) override { m_timer.start(static_cast<int>(std::clamp<qint64>(ms, 0, INT_MAX))); }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }

private:
    std::function<void()> m_fire;
    QTimer m_timer;
};

std::mutex g_mutex;
std::shared_ptr<Clock> g_override;
// Lets the usual path, without an override, skip the mutex.
std::atomic<bool> g_hasOverride{false};

} // namespace

std::unique_ptr<ClockTimer> Clock::createTimer(std::function<void()> fire) const
{
    return std::make_unique<SystemClockTimer>(std::move(fire));
}

const Clock& Clock::current()
{
    static const SystemClock systemClock;
    if (!g_hasOverride.load(std::memory_order_acquire)) {
        return systemClock;
    }
    std::lock_guard lock(g_mutex);
    // The lock ends on return, so a caller must not keep the reference across `setForTesting`.
    return g_override ? *g_override : static_cast<const Clock&>(systemClock);
}

void Clock::setForTesting(std::shared_ptr<Clock> clock)
{
    std::lock_guard lock(g_mutex);
    g_override = std::move(clock);
    g_hasOverride.store(g_override != nullptr, std::memory_order_release);
}

} // namespace marbletray
