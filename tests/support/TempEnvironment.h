#pragma once

#include "platform/Clock.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace marbletray::test {

/// Points HOME and the XDG folders (config, data, cache, state, runtime) at a fresh
/// temporary folder for the life of the guard, and starts the shared settings document
/// fresh from there. Aborts the test program when any of these folders would still resolve
/// outside it (never the user's own). Restores the environment and drops the shared
/// document when it goes.
class TempEnvironment
{
public:
    TempEnvironment();
    ~TempEnvironment();
    TempEnvironment(const TempEnvironment&) = delete;
    TempEnvironment& operator=(const TempEnvironment&) = delete;

    /// The temporary folder (holds home/, config/, data/, cache/, state/, runtime/ and files/).
    QString root() const { return m_dir.path(); }
    QString configHome() const;
    QString dataHome() const;
    /// A folder for the test's own files.
    QString filesDir() const;
    /// Writes `bytes` to `relativePath` below `filesDir()`, making folders; returns the path.
    QString writeFile(const QString& relativePath, const QByteArray& bytes) const;
    /// Sets an environment variable for the life of the guard.
    void setVar(const char* name, const QString& value);
    void checkConfined() const;

private:
    QTemporaryDir m_dir;
    std::map<QByteArray, std::optional<QByteArray>> m_saved;
};

/// A clock that tests move by hand. Installed with `FakeClock::install()`; the system
/// clock comes back when the returned guard goes. Its timers fire only inside `advanceMs`,
/// in the order of their deadlines, with the clock set to each deadline.
class FakeClock final : public Clock
{
public:
    explicit FakeClock(QDateTime start = QDateTime(QDate(2026, 12, 13), QTime(9, 30), Qt::UTC));

    QDateTime now() const override;
    qint64 monotonicMs() const override;
    std::unique_ptr<ClockTimer> createTimer(std::function<void()> fire) const override;

    void set(const QDateTime& now);
    /// Moves both clocks forward, firing every timer that falls due on the way.
    void advanceMs(qint64 ms);
    /// Timers started and not yet fired or stopped.
    int activeTimerCount() const;

    struct TimerState
    {
        std::function<void()> fire;
        bool active = false;
        qint64 deadline = 0;
        quint64 order = 0;
    };

    struct Guard
    {
        std::shared_ptr<FakeClock> clock;
        ~Guard() { Clock::setForTesting(nullptr); }
        FakeClock* operator->() const { return clock.get(); }
    };
    static Guard install(QDateTime start = QDateTime(QDate(2026, 12, 13), QTime(9, 30), Qt::UTC));

private:
    mutable std::mutex m_mutex;
    QDateTime m_now;
    qint64 m_monotonic = 1000;
    mutable quint64 m_nextOrder = 0;
    mutable std::vector<std::weak_ptr<TimerState>> m_timers;
};

} // namespace marbletray::test
