#pragma once

#include <QString>

#include <optional>

namespace marbletray {

/// The name of this machine as the user knows it: the pretty host name of systemd's
/// `org.freedesktop.hostname1`, read once over the system bus without waiting, else the
/// network host name. Main thread.
namespace HostName {

/// Starts the one read of the pretty name (later calls do nothing).
void prefetch();
/// The pretty name once it has arrived and is not empty, else `QSysInfo::machineHostName()`.
QString displayName();
/// Replaces the name for tests; none gives the real one back.
void setForTesting(std::optional<QString> name);

} // namespace HostName
} // namespace marbletray
