#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <optional>

namespace marbletray {

class Defaults;
class Sound;

/// The countdown timer: one countdown at a time, its three presets and its two switches
/// ("TimerEnabled", "TimerMenuBarOnly", "TimerPresets", debug-aware, not exported).
///
/// The end is a wall-clock date. A precise timer wakes the manager towards it, and the end
/// is checked again on every tick of the timer row and when the machine wakes, so a
/// countdown that ends during a suspend fires as soon as the machine is back. Main thread only.
class TimerManager final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TimerManager)
    Q_PROPERTY(bool isEnabled READ isEnabled WRITE setIsEnabled NOTIFY isEnabledChanged)
    Q_PROPERTY(bool menuBarOnly READ menuBarOnly WRITE setMenuBarOnly NOTIFY menuBarOnlyChanged)
    Q_PROPERTY(QList<int> presets READ presets WRITE setPresets NOTIFY presetsChanged)

public:
    static constexpr const char* baseEnabledKey = "TimerEnabled";
    static constexpr const char* baseMenuBarOnlyKey = "TimerMenuBarOnly";
    static constexpr const char* basePresetsKey = "TimerPresets";
    /// The longest countdown: one day.
    static constexpr int maxDurationSeconds = 86400;
    /// The theme sound played when a countdown ends.
    static constexpr const char* finishedSoundId = "alarm-clock-elapsed";

    /// 5, 10 and 25 minutes.
    static QList<int> defaultPresets();

    /// The shared instance, on the shared settings document and the desktop's sounds.
    static TimerManager& shared();
    /// Drops the shared instance so that the next `shared()` starts afresh; for tests.
    static void resetForTesting();

    /// Reads the settings from the plain keys; writes nothing, posts nothing. `sound` must
    /// outlive the manager.
    TimerManager(Defaults& defaults, Sound& sound, QObject* parent = nullptr);
    ~TimerManager() override;

    bool isEnabled() const { return m_isEnabled; }
    /// Stores the value and posts `timerChanged`, also when it does not change.
    void setIsEnabled(bool enabled);
    bool menuBarOnly() const { return m_menuBarOnly; }
    void setMenuBarOnly(bool menuBarOnly);
    /// Durations in seconds, three of them.
    QList<int> presets() const { return m_presets; }
    void setPresets(const QList<int>& presets);

    /// The end of the running countdown; none while idle.
    std::optional<QDateTime> endDate() const { return m_endDate; }
    /// The duration of the running countdown as started; 0 while idle.
    int activeDuration() const { return m_activeDuration; }
    bool isRunning() const { return m_endDate.has_value(); }
    /// Whole seconds left, rounded up; 0 while idle or once the end has passed.
    int remainingSeconds() const;
    /// Share of the countdown done, in [0, 1]; 0 while idle.
    double progress() const;

    /// Starts a countdown of `seconds` (at most one day), replacing a running one. A
    /// non-positive duration is ignored and leaves a running countdown alone.
    void start(int seconds);
    /// Stops any countdown; posts `timerChanged` also when idle.
    void cancel();
    /// Ends the countdown when its end date has passed; otherwise makes sure the timer is
    /// armed for it. Called by the row's tick, on wake and by the manager's own timer.
    void checkEnd();

    /// Duration text: "45 s", "1:30", "1 h", "5 min", "1 h 30".
    static QString label(qint64 seconds);
    /// Running-time text: "00:59", "59:59", "1:00:00".
    static QString countdown(qint64 seconds);
    /// Preset label: "5m", "1h", "1h30".
    static QString capsuleLabel(int minutes);

Q_SIGNALS:
    void isEnabledChanged(bool isEnabled);
    void menuBarOnlyChanged(bool menuBarOnly);
    void presetsChanged(const QList<int>& presets);
    /// The countdown started, was cancelled or ended.
    void endDateChanged();

private:
    QString enabledKey() const;
    QString menuBarOnlyKey() const;
    QString presetsKey() const;
    static QList<int> readPresets(const Defaults& defaults, const QString& key);
    void reloadForDebugMode();
    void armFireTimer();
    void fire();

    Defaults& m_defaults;
    Sound& m_sound;
    bool m_isEnabled = false;
    bool m_menuBarOnly = true;
    QList<int> m_presets;
    std::optional<QDateTime> m_endDate;
    int m_activeDuration = 0;
    QTimer m_fireTimer;
};

} // namespace marbletray
