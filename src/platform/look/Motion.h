#pragma once

#include <optional>

namespace marbletray {

/// The desktop's wish for less motion. GNOME's "enable-animations" switch (also set by its
/// "Reduce animation" accessibility option) and KDE's animation speed set to instant turn
/// our animations into immediate changes. Main thread only.
namespace Motion {

/// Whether animations should be skipped.
bool reduced();
/// `milliseconds`, or 0 when motion is reduced.
int duration(int milliseconds);
/// Replaces what the desktop says, for tests; none goes back to the desktop.
void setReducedForTesting(std::optional<bool> reduced);

} // namespace Motion
} // namespace marbletray
