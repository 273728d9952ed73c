#include "support/TempEnvironment.h"

#include "launch/BriskLaunchManager.h"
#include "launch/CappedFetcher.h"
#include "platform/Defaults.h"
#include "widgets/CalendarManager.h"
#include "widgets/ClipboardManager.h"
#include "widgets/TimerManager.h"
#include "widgets/WidgetOrderManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdlib>

namespace marbletray::test {

TempEnvironment::TempEnvironment()
{
    // Shared services hold the shared settings document: they start fresh with it.
    BriskLaunchManager::resetForTesting();
    resetWidgetServices();
    Defaults::resetForTesting();
    // Favicon searches that a store starts on its own never leave this machine in tests.
    CappedFetcher::setLoopbackOnlyForTesting(true);
    for (const char* sub : {"config", "data", "cache", "state", "files", "runtime"}) {
        QDir(m_dir.path()).mkpath(QString::fromLatin1(sub));
    }
    setVar("XDG_CONFIG_HOME", configHome());
    setVar("XDG_DATA_HOME", dataHome());
    setVar("XDG_CACHE_HOME", m_dir.filePath(QStringLiteral("cache")));
    setVar("XDG_STATE_HOME", m_dir.filePath(QStringLiteral("state")));
    // The runtime folder must be private, or Qt refuses it.
    QFile::setPermissions(m_dir.filePath(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    setVar("XDG_RUNTIME_DIR", m_dir.filePath(QStringLiteral("runtime")));
}

TempEnvironment::~TempEnvironment()
{
    BriskLaunchManager::resetForTesting();
    resetWidgetServices();
    Defaults::resetForTesting();
    for (const auto& [name, value] : m_saved) {
        if (value) {
            qputenv(name.constData(), *value);
        } else {
            qunsetenv(name.constData());
        }
    }
}

void TempEnvironment::resetWidgetServices()
{
    WidgetOrderManager::resetForTesting();
    TimerManager::resetForTesting();
    ClipboardManager::resetForTesting();
    CalendarManager::resetForTesting();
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

void FakeClock::set(const QDateTime& now)
{
    std::lock_guard lock(m_mutex);
    m_now = now;
}

void FakeClock::advanceMs(qint64 ms)
{
    std::lock_guard lock(m_mutex);
    m_now = m_now.addMSecs(ms);
    m_monotonic += ms;
}

FakeClock::Guard FakeClock::install(QDateTime start)
{
    auto clock = std::make_shared<FakeClock>(std::move(start));
    Clock::setForTesting(clock);
    return Guard{clock};
}

} // namespace marbletray::test
