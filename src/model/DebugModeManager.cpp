#include "model/DebugModeManager.h"

#include "platform/AppEvents.h"
#include "platform/Log.h"
#include "platform/settings/Defaults.h"

#include <QCoreApplication>
#include <QScopedValueRollback>
#include <QThread>

namespace marbletray {
namespace {
const Log debugModeManagerLog("DebugMode");
} // namespace

DebugModeManager& DebugModeManager::shared()
{
    // Made on first use and kept for the life of the process.
    static DebugModeManager* const instance = new DebugModeManager();
    return *instance;
}

DebugModeManager::DebugModeManager()
{
    // key() may be the first call and may come from a worker; the switch still belongs to
    // the main thread, where it is turned and observed.
    if (QCoreApplication* app = QCoreApplication::instance(); app && thread() != app->thread()) {
        moveToThread(app->thread());
    }
    debugModeManagerLog.info("DebugModeManager initialisé - Mode debug désactivé au démarrage");
}

QString DebugModeManager::key(const QString& baseKey) const
{
    if (isDebugMode()) {
        return QLatin1String(debugPrefix) + baseKey;
    }
    return baseKey;
}

void DebugModeManager::toggle()
{
    const bool on = !isDebugMode();
    // The new value is in force before anyone hears of it, so every key asked for while
    // handling the change names the new data set.
    m_isDebugMode.store(on, std::memory_order_relaxed);
    Q_EMIT isDebugModeChanged(on);
    debugModeManagerLog.info("Mode debug basculé: %{bool}d", on);
    const QScopedValueRollback<bool> switching(m_isSwitching, true);
    Q_EMIT AppEvents::instance().debugModeChanged();
}

void DebugModeManager::enableDebugMode()
{
    if (!isDebugMode()) {
        toggle();
    }
}

void DebugModeManager::disableDebugMode()
{
    if (isDebugMode()) {
        toggle();
    }
}

void DebugModeManager::clearDebugData()
{
    Defaults& defaults = Defaults::instance();
    const QStringList keys = defaults.keys();
    for (const QString& key : keys) {
        if (key.startsWith(QLatin1String(debugPrefix))) {
            defaults.remove(key);
        }
    }
    debugModeManagerLog.info("Données du mode debug effacées");
}

} // namespace marbletray
