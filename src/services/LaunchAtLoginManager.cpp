/*
 * Turns starting at login on and off through an autostart entry, and picks the program that entry
 * names. Each query and change goes through the Autostart member, and setEnabled answers with the
 * state read afterwards, so a failed write shows as no change. The choice of program runs from
 * command through isInBuildFolder and installedProgram to commandFor. followInstallation uses that
 * same choice to move an existing entry off a build folder.
 */
#include "services/LaunchAtLoginManager.h"

#include "platform/Log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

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
        // An entry already on is left as it stands, including any command it names.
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

bool LaunchAtLoginManager::followInstallation()
{
    return followInstallation(QCoreApplication::applicationFilePath());
}

bool LaunchAtLoginManager::followInstallation(const QString& running)
{
    if (!m_autostart.isEnabled())
        return false;
    const std::optional<QString> named = m_autostart.entryProgram();
    if (!named || !isInBuildFolder(*named))
        return false;
    // From a build folder with nothing installed, this is the running program itself, so the test
    // below leaves the entry alone.
    const QStringList wanted = command(running);
    // Only an installed program is better than a build folder's.
    if (isInBuildFolder(wanted.constFirst()) || wanted == QStringList{*named})
        return false;
    const Autostart::Result result = m_autostart.replaceExec(wanted);
    if (!result.ok) {
        launchAtLoginManagerLog.error("Erreur modification lancement au démarrage: %s", result.error);
        return false;
    }
    launchAtLoginManagerLog.notice("Launch at login now starts the installed program %s instead of the build "
                                   "folder's %s",
                                   wanted.constFirst(), *named);
    return true;
}

QStringList LaunchAtLoginManager::command()
{
    return command(QCoreApplication::applicationFilePath());
}

QStringList LaunchAtLoginManager::command(const QString& running)
{
    const bool fromBuild = isInBuildFolder(running);
    // The search for an installed program is made only when its result can matter.
    return commandFor(qEnvironmentVariable("APPIMAGE"), running, fromBuild,
                      fromBuild ? installedProgram() : QString());
}

// The order decides: an AppImage wins even over an installed program, and the running program is
// the last resort.
QStringList LaunchAtLoginManager::commandFor(const QString& appImage, const QString& running,
                                             bool runningFromBuild, const QString& installed)
{
    // An AppImage runs from a temporary mount; the image itself is what lasts.
    if (!appImage.isEmpty())
        return {appImage};
    if (runningFromBuild && !installed.isEmpty())
        return {installed};
    return {running};
}

bool LaunchAtLoginManager::isInBuildFolder(const QString& program)
{
    QDir folder = QFileInfo(program).absoluteDir();
    // Climbs until the marker is found or there is no parent left. For "build/src/marbletray" with
    // the cache file in "build", the first round fails in "src" and the second succeeds.
    for (;;) {
        if (QFileInfo::exists(folder.filePath(QStringLiteral("CMakeCache.txt"))))
            return true;
        if (!folder.cdUp())
            return false;
    }
}

QString LaunchAtLoginManager::installedProgram()
{
    const QString name = QStringLiteral("marbletray");
    QStringList candidates;
    const QString onPath = QStandardPaths::findExecutable(name);
    if (!onPath.isEmpty())
        candidates << onPath;
    candidates << QDir::homePath() + QStringLiteral("/.local/bin/") + name;
    for (const QString& candidate : std::as_const(candidates)) {
        const QFileInfo info(candidate);
        // A copy on PATH that lies in a build folder is passed over, and the one in the home
        // folder gets its turn.
        if (info.isFile() && info.isExecutable() && !isInBuildFolder(info.absoluteFilePath()))
            return info.absoluteFilePath();
    }
    return QString();
}

} // namespace marbletray
