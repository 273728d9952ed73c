#include "services/LaunchAtLoginManager.h"

#include "platform/Log.h"

#include <QCoreApplication>

namespace marbletray {
namespace {

const Log launchAtLoginManagerLog("LaunchAtLogin");

} // namespace

LaunchAtLoginManager& LaunchAtLoginManager::shared()
{
    static LaunchAtLoginManager instance;
    return instance;
}

LaunchAtLoginManager::LaunchAtLoginManager()
    : m_autostart(QString::fromLatin1(entryFileName), QStringLiteral("marbleTray"),
                  QStringLiteral("marbletray"))
{}

bool LaunchAtLoginManager::isEnabled() const
{
    return m_autostart.isEnabled();
}

bool LaunchAtLoginManager::setEnabled(bool enabled)
{
    Autostart::Result result;
    if (enabled) {
        if (m_autostart.isEnabled())
            return true;
        result = m_autostart.writeEntry(command());
    } else if (m_autostart.hasSystemEntry()) {
        // Removing ours would let the system entry start the program again.
        result = m_autostart.writeHidden();
    } else {
        result = m_autostart.removeEntry();
    }
    if (!result.ok)
        launchAtLoginManagerLog.error("Erreur modification lancement au démarrage: %s", result.error);
    return m_autostart.isEnabled();
}

QStringList LaunchAtLoginManager::command()
{
    // An AppImage runs from a temporary mount; the image itself is what lasts.
    const QString appImage = qEnvironmentVariable("APPIMAGE");
    if (!appImage.isEmpty())
        return {appImage};
    return {QCoreApplication::applicationFilePath()};
}

} // namespace marbletray
