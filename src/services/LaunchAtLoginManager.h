#pragma once

#include "platform/desktop/Autostart.h"

#include <QString>
#include <QStringList>

namespace marbletray {

/// Starts the program at login through the user's XDG autostart entry
/// "marbletray.desktop". The entry on disk is the only state: nothing is kept in memory
/// or in the settings, and every read looks at the disk again.
class LaunchAtLoginManager final
{
public:
    static constexpr const char* entryFileName = "marbletray.desktop";

    static LaunchAtLoginManager& shared();

    LaunchAtLoginManager(const LaunchAtLoginManager&) = delete;
    LaunchAtLoginManager& operator=(const LaunchAtLoginManager&) = delete;

    /// Whether the user's entry exists and is neither hidden nor switched off.
    bool isEnabled() const;
    /// Writes (when not already on) or removes the entry; a system entry of the same name
    /// is hidden instead. A failure is logged, never reported. Returns the state read back
    /// from disk afterwards, which is what a switch must show.
    bool setEnabled(bool enabled);

    /// At start: an entry of ours that names a build folder's program (which moves or goes
    /// with the checkout) is written again naming the installed program, as soon as one
    /// runs or, from a build folder, is found (`command`): installing after turning the
    /// option on needs no second visit to the switch. Only the `Exec` line changes; any
    /// other entry stays as it is. Returns whether the entry was written.
    bool followInstallation();
    /// The same, as if `running` were the running program.
    bool followInstallation(const QString& running);

    /// What the entry runs: the AppImage when running from one; the installed program when
    /// this one runs from a build folder and one is installed; else this binary.
    static QStringList command();
    /// The same, as if `running` were the running program.
    static QStringList command(const QString& running);

    /// The choice behind `command`, on given facts: `appImage` (empty when none), the
    /// running program, whether it lies in a build folder, and the installed program (empty
    /// when none). A build folder's program moves or goes with the checkout; an installed
    /// one stays. A program run from anywhere else is what the user chose, and stays.
    static QStringList commandFor(const QString& appImage, const QString& running, bool runningFromBuild,
                                  const QString& installed);
    /// Whether `program` lies in a CMake build folder (a "CMakeCache.txt" beside it or in a
    /// folder above).
    static bool isInBuildFolder(const QString& program);
    /// The installed "marbletray": the first found on `PATH`, else in `~/.local/bin` (where
    /// `make install` puts it, not always on `PATH` before the next login); never one in a
    /// build folder. Empty when none.
    static QString installedProgram();

    /// The entry layer (for tests: its paths).
    const Autostart& autostart() const { return m_autostart; }

private:
    LaunchAtLoginManager();

    Autostart m_autostart;
};

} // namespace marbletray
