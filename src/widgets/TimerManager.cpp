/*
 * Runs a single countdown against a wall-clock end date and keeps its settings in step with the
 * stored ones. start() sets the end date and arms a single-shot timer; each timeout, like a wake
 * from sleep, goes through checkEnd(), which either fires or arms the timer again. The end date
 * and the active duration are set and cleared together, and both are cleared before the ending is
 * announced. The setters update the member, store it, then emit their own signal followed by the
 * application-wide timerChanged.
 */
#include "widgets/TimerManager.h"

#include "model/DebugModeManager.h"
#include "platform/AppEvents.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/desktop/Session.h"
#include "platform/desktop/Sound.h"
#include "platform/settings/Defaults.h"

#include <QMetaType>

#include <algorithm>

namespace marbletray {
namespace {

const Log timerManagerLog("Timer");

// The fire timer is re-armed at least this often, so that an end missed while the machine
// slept (the monotonic clock stops during a suspend) is caught even without a wake signal.
constexpr qint64 maxArmMs = 15000;

// Returns the pointer itself by reference, so that shared() can fill it and resetForTesting() can
// null it.
TimerManager*& sharedTimerManager()
{
    static TimerManager* instance = nullptr;
    return instance;
}

} // namespace

QList<int> TimerManager::defaultPresets()
{
    return {300, 600, 1500};
}

TimerManager& TimerManager::shared()
{
    TimerManager*& instance = sharedTimerManager();
    if (!instance)
        instance = new TimerManager(Defaults::instance(), Sound::desktop());
    return *instance;
}

void TimerManager::resetForTesting()
{
    delete sharedTimerManager();
    sharedTimerManager() = nullptr;
}

TimerManager::TimerManager(Defaults& defaults, Sound& sound, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_sound(sound)
{
    // Debug mode is off at every launch: the plain keys are the current ones.
    m_isEnabled = m_defaults.boolValue(QLatin1String(baseEnabledKey)).value_or(false);
    m_menuBarOnly = m_defaults.boolValue(QLatin1String(baseMenuBarOnlyKey)).value_or(true);
    m_presets = readPresets(m_defaults, QLatin1String(basePresetsKey));

    m_fireTimer.setSingleShot(true);
    // Qt's default coarse timer may be off by about 5%, which on a 15 s wait would be up to 750
    // ms.
    m_fireTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_fireTimer, &QTimer::timeout, this, &TimerManager::checkEnd);
    connect(&AppEvents::instance(), &AppEvents::debugModeChanged, this, &TimerManager::reloadForDebugMode);
    connect(&Session::instance(), &Session::didWake, this, &TimerManager::checkEnd);
}

TimerManager::~TimerManager() = default;

QString TimerManager::enabledKey() const
{
    return DebugModeManager::shared().key(QLatin1String(baseEnabledKey));
}

QString TimerManager::menuBarOnlyKey() const
{
    return DebugModeManager::shared().key(QLatin1String(baseMenuBarOnlyKey));
}

QString TimerManager::presetsKey() const
{
    return DebugModeManager::shared().key(QLatin1String(basePresetsKey));
}

// Falls back to the defaults as a whole when fewer than three values are stored or one has the
// wrong type; good values are never mixed with defaults. Values are limited to 0 to 86400, so
// 100000 reads as 86400.
QList<int> TimerManager::readPresets(const Defaults& defaults, const QString& key)
{
    const std::optional<QVariantList> stored = defaults.arrayValue(key);
    if (!stored || stored->size() < 3)
        return defaultPresets();
    QList<int> presets;
    for (const QVariant& element : *stored) {
        if (element.typeId() != QMetaType::LongLong)
            return defaultPresets();
        // Elements past the third are dropped, but their type has still been checked above.
        if (presets.size() < 3)
            presets.append(static_cast<int>(std::clamp<qint64>(element.toLongLong(), 0, maxDurationSeconds)));
    }
    return presets;
}

void TimerManager::setIsEnabled(bool enabled)
{
    m_isEnabled = enabled;
    m_defaults.setValue(enabledKey(), enabled);
    Q_EMIT isEnabledChanged(enabled);
    Q_EMIT AppEvents::instance().timerChanged();
}

void TimerManager::setMenuBarOnly(bool menuBarOnly)
{
    m_menuBarOnly = menuBarOnly;
    m_defaults.setValue(menuBarOnlyKey(), menuBarOnly);
    Q_EMIT menuBarOnlyChanged(menuBarOnly);
    Q_EMIT AppEvents::instance().timerChanged();
}

void TimerManager::setPresets(const QList<int>& presets)
{
    m_presets = presets;
    QVariantList stored;
    // Widened to qint64 because readPresets() accepts LongLong elements only; plain ints would
    // have another type id.
    for (int seconds : presets)
        stored.append(QVariant::fromValue<qint64>(seconds));
    m_defaults.setValue(presetsKey(), stored);
    Q_EMIT presetsChanged(m_presets);
    Q_EMIT AppEvents::instance().timerChanged();
}

int TimerManager::remainingSeconds() const
{
    if (!m_endDate)
        return 0;
    const qint64 ms = now().msecsTo(*m_endDate);
    if (ms <= 0)
        return 0;
    // Adding 999 rounds up: 1001 ms left gives 2 and 1 ms gives 1, so 0 appears only once the end
    // is reached.
    return static_cast<int>((ms + 999) / 1000);
}

double TimerManager::progress() const
{
    if (!m_endDate || m_activeDuration <= 0)
        return 0.0;
    // Built on whole seconds, so it moves in steps: 75 s left of 300 gives 0.75. The clamp below
    // matters when the clock is set back and more time remains than the countdown started with.
    const double done = 1.0 - static_cast<double>(remainingSeconds()) / m_activeDuration;
    return std::min(1.0, std::max(0.0, done));
}

void TimerManager::start(int seconds)
{
    if (seconds <= 0)
        return;
    seconds = std::min(seconds, maxDurationSeconds);
    // Comes after the check for a non-positive duration, which must not stop a running countdown.
    // Listeners are notified twice by a start: once here with the idle state, once below with the
    // new end.
    cancel();
    m_endDate = now().addSecs(seconds);
    m_activeDuration = seconds;
    armFireTimer();
    timerManagerLog.info("Minuteur démarré: %lds", seconds);
    Q_EMIT endDateChanged();
    Q_EMIT AppEvents::instance().timerChanged();
}

void TimerManager::cancel()
{
    m_fireTimer.stop();
    m_endDate.reset();
    m_activeDuration = 0;
    Q_EMIT endDateChanged();
    Q_EMIT AppEvents::instance().timerChanged();
}

// Does nothing while idle, so extra calls from several sources cannot fire a countdown twice.
void TimerManager::checkEnd()
{
    if (!m_endDate)
        return;
    if (now().msecsTo(*m_endDate) <= 0)
        fire();
    else
        armFireTimer();
}

// Waits for the remaining time, cut to 15 s: a 40 s countdown is covered by waits of about 15, 15
// and 10 s. The upper bound also keeps the value well within int.
void TimerManager::armFireTimer()
{
    const qint64 ms = m_endDate ? now().msecsTo(*m_endDate) : 0;
    m_fireTimer.start(static_cast<int>(std::clamp<qint64>(ms, 0, maxArmMs)));
}

void TimerManager::fire()
{
    m_fireTimer.stop();
    // Copied before the reset, since timerFinished needs the duration after the state is back to
    // idle.
    const int duration = m_activeDuration;
    m_endDate.reset();
    m_activeDuration = 0;
    Q_EMIT endDateChanged();
    Q_EMIT AppEvents::instance().timerChanged();
    // The end panel (opened on timerFinished) brings the application forward; the sound is
    // the desktop theme's and may be missing, which the panel does not depend on.
    m_sound.playEvent(QLatin1String(finishedSoundId));
    Q_EMIT AppEvents::instance().timerFinished(duration);
}

// Goes through the setters, so each value read is also written back under the current key and
// announced even if unchanged. A running countdown is not touched.
void TimerManager::reloadForDebugMode()
{
    setIsEnabled(m_defaults.boolValue(enabledKey()).value_or(false));
    setMenuBarOnly(m_defaults.boolValue(menuBarOnlyKey()).value_or(true));
    setPresets(readPresets(m_defaults, presetsKey()));
    Q_EMIT AppEvents::instance().timerChanged();
}

// Hours are used only for whole minutes: 5400 gives "1 h 30", but 3690 gives "61:30". Minutes
// after the hour are not padded, so 3660 gives "1 h 1".
QString TimerManager::label(qint64 seconds)
{
    const qint64 m = seconds / 60;
    const qint64 r = seconds % 60;
    if (m == 0)
        return QString::number(r) + QLatin1String(" s");
    if (r != 0)
        return QString::number(m) + QLatin1Char(':') + QString::asprintf("%02lld", static_cast<long long>(r));
    if (m % 60 == 0 && m >= 60)
        return QString::number(m / 60) + QLatin1String(" h");
    if (m < 60)
        return QString::number(m) + QLatin1String(" min");
    return QString::number(m / 60) + QLatin1String(" h ") + QString::number(m % 60);
}

QString TimerManager::countdown(qint64 seconds)
{
    const long long h = seconds / 3600;
    const long long m = (seconds % 3600) / 60;
    const long long s = seconds % 60;
    if (h <= 0)
        return QString::asprintf("%02lld:%02lld", m, s);
    return QString::asprintf("%lld:%02lld:%02lld", h, m, s);
}

// Minutes after the hour are not padded: 65 gives "1h5".
QString TimerManager::capsuleLabel(int minutes)
{
    if (minutes >= 60) {
        QString text = QString::number(minutes / 60) + QLatin1Char('h');
        if (minutes % 60 != 0)
            text += QString::number(minutes % 60);
        return text;
    }
    return QString::number(minutes) + QLatin1Char('m');
}

} // namespace marbletray
