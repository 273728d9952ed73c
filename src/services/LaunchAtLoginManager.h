#pragma once

#include "platform/Autostart.h"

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

    /// What the entry runs: the AppImage when running from one, else this binary.
    static QStringList command();

    /// The entry layer (for tests: its paths).
    const Autostart& autostart() const { return m_autostart; }

private:
    LaunchAtLoginManager();

    Autostart m_autostart;
};

} // namespace marbletray
