#pragma once

#include <QObject>
#include <QString>

#include <atomic>

namespace marbletray {

/// The process-wide debug-mode switch. While on, every debug-aware setting is read and
/// written under its key prefixed with "debug_", so debug mode works on a separate data
/// set. Off at every launch; never stored.
class DebugModeManager final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DebugModeManager)
    Q_PROPERTY(bool isDebugMode READ isDebugMode NOTIFY isDebugModeChanged)

public:
    static constexpr const char* debugPrefix = "debug_";

    static DebugModeManager& shared();

    bool isDebugMode() const { return m_isDebugMode.load(std::memory_order_relaxed); }

    /// "debug_" + `baseKey` while on, `baseKey` while off. Any thread.
    QString key(const QString& baseKey) const;

    /// Flips the switch, logs, then emits `AppEvents::debugModeChanged`.
    void toggle();
    /// True while `debugModeChanged` is being delivered: every service then reloads its
    /// settings from the other data set, which changes none of them. Main thread.
    bool isSwitching() const { return m_isSwitching; }
    void enableDebugMode();
    void disableDebugMode();
    /// Removes every settings entry whose key begins with "debug_".
    void clearDebugData();

Q_SIGNALS:
    void isDebugModeChanged(bool isDebugMode);

private:
    DebugModeManager();
    std::atomic<bool> m_isDebugMode{false};
    bool m_isSwitching = false;
};

} // namespace marbletray
