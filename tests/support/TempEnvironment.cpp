/*
 * Gives a test its own folders, environment variables and clock, and puts the process back
 * afterwards. `TempEnvironment` drops the shared services, points the environment at a temporary
 * folder and checks that the standard locations really lie in it; its destructor undoes this in
 * reverse. `FakeClock` keeps a wall time and a monotonic time that move only when told to. The
 * timers it hands out share a small state record with it, under the clock's mutex, and `advanceMs`
 * looks through these records to fire what is due.
 */
#include "support/TempEnvironment.h"

#include "support/ByteNamedFile.h"

#include "launch/BriskLaunchManager.h"
#include "launch/CappedFetcher.h"
#include "platform/settings/Defaults.h"
#include "services/TipManager.h"
#include "services/UpdateManager.h"
#include "widgets/CalendarManager.h"
#include "widgets/ClipboardManager.h"
#include "widgets/NetworkManager.h"
#include "widgets/SystemInfoManager.h"
#include "widgets/TimerManager.h"
#include "widgets/WeatherManager.h"
#include "widgets/WiFiManager.h"
#include "widgets/WidgetOrderManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace marbletray::test {
namespace {

// The shared widget services hold the shared settings document: they start fresh with it.
void resetWidgetServices()
{
    WidgetOrderManager::resetForTesting();
    TimerManager::resetForTesting();
    ClipboardManager::resetForTesting();
    CalendarManager::resetForTesting();
}

void resetSharedServices()
{
    BriskLaunchManager::resetForTesting();
    WeatherManager::resetForTesting();
    SystemInfoManager::resetForTesting();
    NetworkManager::resetForTesting();
    WiFiManager::resetForTesting();
    resetWidgetServices();
    UpdateManager::resetForTesting();
    TipManager::resetForTesting();
    // The settings document goes last, after the services that hold it.
    Defaults::resetForTesting();
}

} // namespace

TempEnvironment::TempEnvironment()
{
    // Shared services hold the shared settings document: they start fresh with it.
    resetSharedServices();
    // Favicon searches that a store starts on its own never leave this machine in tests.
    CappedFetcher::setLoopbackOnlyForTesting(true);
    if (!m_dir.isValid()) {
        qFatal("TempEnvironment: no temporary folder: %s", qPrintable(m_dir.errorString()));
    }
    // The folders are made before the check below, which can resolve links only in paths that
    // exist.
    for (const char* sub : {"home", "config", "data", "cache", "state", "runtime", "files"}) {
        QDir(m_dir.path()).mkpath(QString::fromLatin1(sub));
    }
    // The runtime folder must be private, as the session's own is.
    QFile::setPermissions(m_dir.filePath(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    setVar("HOME", m_dir.filePath(QStringLiteral("home")));
    setVar("XDG_CONFIG_HOME", configHome());
    setVar("XDG_DATA_HOME", dataHome());
    setVar("XDG_CACHE_HOME", m_dir.filePath(QStringLiteral("cache")));
    setVar("XDG_STATE_HOME", m_dir.filePath(QStringLiteral("state")));
    setVar("XDG_RUNTIME_DIR", m_dir.filePath(QStringLiteral("runtime")));
    // Runs once all the variables are set, since the standard locations are worked out from them.
    checkConfined();
}

void TempEnvironment::checkConfined() const
{
    // Every folder a test could write to through the environment must be ours; a test run
    // must never read or change the user's own settings, data or caches.
    const QString root = QDir(m_dir.path()).canonicalPath() + QLatin1Char('/');
    const std::pair<QStandardPaths::StandardLocation, const char*> locations[] = {
        {QStandardPaths::HomeLocation, "home"},
        {QStandardPaths::GenericConfigLocation, "config"},
        {QStandardPaths::GenericDataLocation, "data"},
        {QStandardPaths::GenericCacheLocation, "cache"},
        {QStandardPaths::RuntimeLocation, "runtime"},
        {QStandardPaths::AppConfigLocation, "application config"},
        {QStandardPaths::AppDataLocation, "application data"},
    };
    // The slash at the end of both paths keeps a sibling from passing: with the root /tmp/a1/, the
    // folder /tmp/a10/ does not match.
    for (const auto& [location, name] : locations) {
        const QString path = QStandardPaths::writableLocation(location);
        const QString resolved = QFileInfo(path).canonicalFilePath();
        // A folder that does not exist yet, such as an application's own config folder, has no
        // canonical path; its cleaned path is compared instead.
        const QString checked = (resolved.isEmpty() ? QDir::cleanPath(path) : resolved) + QLatin1Char('/');
        if (path.isEmpty() || !checked.startsWith(root)) {
            qFatal("TempEnvironment: the %s folder %s is outside the temporary folder %s", name,
                   qPrintable(path), qPrintable(root));
        }
    }
}

TempEnvironment::~TempEnvironment()
{
    // The services go while the variables still name the temporary folder, so nothing they do on
    // the way out is pointed at the user's folders.
    resetSharedServices();
    for (const auto& [name, value] : m_saved) {
        if (value) {
            qputenv(name.constData(), *value);
        } else {
            // A variable that was not set before is removed again, which is not the same as
            // leaving it empty.
            qunsetenv(name.constData());
        }
    }
    // By bytes: QTemporaryDir removes by text and leaves behind names that are no UTF-8.
    removeByteNamedTree(QFile::encodeName(m_dir.path()));
}


QString TempEnvironment::configHome() const
{
    return m_dir.filePath(QStringLiteral("config"));
}
QString TempEnvironment::dataHome() const
{
    return m_dir.filePath(QStringLiteral("data"));
}
QString TempEnvironment::filesDir() const
{
    return m_dir.filePath(QStringLiteral("files"));
}

// An existing file is replaced. The file is closed when the method returns, so the caller can read
// the bytes at once through the path.
QString TempEnvironment::writeFile(const QString& relativePath, const QByteArray& bytes) const
{
    const QString path = QDir(filesDir()).filePath(relativePath);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write(bytes);
    }
    return path;
}

void TempEnvironment::setVar(const char* name, const QString& value)
{
    const QByteArray key(name);
    // Only the first call for a name saves the old value. Setting HOME twice therefore still
    // restores what was there before the guard, not the first test value.
    if (!m_saved.contains(key)) {
        m_saved[key] =
            qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt;
    }
    qputenv(name, value.toUtf8());
}

FakeClock::FakeClock(QDateTime start)
    : m_now(std::move(start))
{}

QDateTime FakeClock::now() const
{
    std::lock_guard lock(m_mutex);
    return m_now;
}

qint64 FakeClock::monotonicMs() const
{
    std::lock_guard lock(m_mutex);
    return m_monotonic;
}

// Changes the wall time alone. The monotonic time and the deadlines measured by it stay, so no
// timer fires.
void FakeClock::set(const QDateTime& now)
{
    std::lock_guard lock(m_mutex);
    m_now = now;
}

namespace {

// One timer of a `FakeClock`. It owns the state record, while the clock keeps only a weak pointer,
// so destroying the timer is enough to take it out of the clock's reach.
class FakeClockTimer final : public ClockTimer
{
public:
    FakeClockTimer(std::shared_ptr<FakeClock::TimerState> state, const FakeClock& clock, std::mutex& mutex,
                   quint64& nextOrder)
        : m_state(std::move(state))
        , m_clock(clock)
        , m_mutex(mutex)
        , m_nextOrder(nextOrder)
    {}

    void start(qint64 ms) override
    {
        // Read before the lock is taken, because `monotonicMs` locks the same mutex, which is not
        // recursive. A negative duration counts as 0, due at the next advance.
        const qint64 deadline = m_clock.monotonicMs() + std::max<qint64>(ms, 0);
        std::lock_guard lock(m_mutex);
        m_state->active = true;
        m_state->deadline = deadline;
        // A fresh number on each start: a restarted timer goes behind others that have the same
        // deadline.
        m_state->order = m_nextOrder++;
    }
    void stop() override
    {
        std::lock_guard lock(m_mutex);
        m_state->active = false;
    }
    bool isActive() const override
    {
        std::lock_guard lock(m_mutex);
        return m_state->active;
    }

private:
    std::shared_ptr<FakeClock::TimerState> m_state;
    // A timer lives no longer than the test that installed its clock.
    const FakeClock& m_clock;
    std::mutex& m_mutex;
    quint64& m_nextOrder;
};

} // namespace

// The new timer is inactive until its `start` is called. The clock's list is mutable because this
// method is const in the interface.
std::unique_ptr<ClockTimer> FakeClock::createTimer(std::function<void()> fire) const
{
    auto state = std::make_shared<TimerState>();
    state->fire = std::move(fire);
    std::lock_guard lock(m_mutex);
    m_timers.push_back(state);
    return std::make_unique<FakeClockTimer>(state, *this, m_mutex, m_nextOrder);
}

// Walks to the target one deadline at a time. From monotonic 1000, advancing by 500 gives the
// target 1500; a timer due at 1200 fires with the clock at 1200, and if its action starts it again
// for 200 it also fires at 1400, before the clock ends at 1500.
void FakeClock::advanceMs(qint64 ms)
{
    qint64 target = 0;
    {
        std::lock_guard lock(m_mutex);
        if (ms < 0) {
            // Tests turn the wall clock back (a clock error); no timer can fall due.
            m_now = m_now.addMSecs(ms);
            // Deadlines do not move with it, so running timers end up further away by the same
            // amount.
            m_monotonic += ms;
            return;
        }
        target = m_monotonic + ms;
    }
    // The list is searched afresh after each firing, since the action may have started, stopped or
    // destroyed timers.
    for (;;) {
        std::shared_ptr<TimerState> due;
        {
            std::lock_guard lock(m_mutex);
            std::erase_if(m_timers, [](const std::weak_ptr<TimerState>& t) { return t.expired(); });
            for (const auto& weak : m_timers) {
                auto timer = weak.lock();
                // Picks the earliest deadline, and among equal ones the timer started first.
                if (timer && timer->active && timer->deadline <= target &&
                    (!due ||
                     std::pair(timer->deadline, timer->order) < std::pair(due->deadline, due->order))) {
                    due = timer;
                }
            }
            if (!due) {
                // Nothing more is due: both clocks cover the rest of the way together.
                m_now = m_now.addMSecs(target - m_monotonic);
                m_monotonic = target;
                return;
            }
            m_now = m_now.addMSecs(due->deadline - m_monotonic);
            m_monotonic = due->deadline;
            // Cleared before the action runs, so that a restart from within the action is not
            // undone afterwards.
            due->active = false;
        }
        // Fired without the lock: the action may start, stop or destroy timers.
        const std::function<void()> fire = due->fire;
        // The copied function and the `due` pointer stay valid even if the action destroys its own
        // timer.
        fire();
    }
}

int FakeClock::activeTimerCount() const
{
    std::lock_guard lock(m_mutex);
    int count = 0;
    for (const auto& weak : m_timers) {
        if (auto timer = weak.lock(); timer && timer->active) {
            ++count;
        }
    }
    return count;
}

FakeClock::Guard FakeClock::install(QDateTime start)
{
    auto clock = std::make_shared<FakeClock>(std::move(start));
    Clock::setForTesting(clock);
    // The guard is built directly in the caller's variable, so its destructor, which brings the
    // system clock back, runs once, at the end of the caller's scope.
    return Guard{clock};
}

} // namespace marbletray::test
