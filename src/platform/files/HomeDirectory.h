#pragma once

#include <QString>

namespace marbletray {

/// The user's real home folder from the user database (`getpwuid_r(getuid())`), or
/// `QDir::homePath()` when the database has no entry or no directory for the user.
QString realHomeDirectory();

} // namespace marbletray
