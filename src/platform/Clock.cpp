#include "platform/Clock.h"

#include <QElapsedTimer>

#include <atomic>
#include <mutex>

namespace marbletray {
namespace {

class SystemClock final : public Clock
{
public:
    QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }
    qint64 monotonicMs() const override
    {
        static const QElapsedTimer timer = [] {
            QElapsedTimer t;
            t.start();
            return t;
        }();
        return timer.elapsed();
    }
};

std::mutex g_mutex;
std::shared_ptr<Clock> g_override;
std::atomic<bool> g_hasOverride{false};

} // namespace

const Clock& Clock::current()
{
    static const SystemClock systemClock;
    if (!g_hasOverride.load(std::memory_order_acquire)) {
        return systemClock;
    }
    std::lock_guard lock(g_mutex);
    return g_override ? *g_override : static_cast<const Clock&>(systemClock);
}

void Clock::setForTesting(std::shared_ptr<Clock> clock)
{
    std::lock_guard lock(g_mutex);
    g_override = std::move(clock);
    g_hasOverride.store(g_override != nullptr, std::memory_order_release);
}

} // namespace marbletray
