#pragma once

#include "platform/desktop/OpenFailure.h"

#include <gio/gio.h>

namespace marbletray {

/// The cause of a failed GIO open or launch: `error` as GIO gave it, `app` the application
/// that was to open the item or was started (null when none was found).
OpenFailure::Cause gioFailureCause(const GError* error, GAppInfo* app);

/// Whether `app` is a desktop entry that runs in a terminal (`Terminal=true`).
bool runsInTerminal(GAppInfo* app);

} // namespace marbletray
