#pragma once

#include <QString>

namespace marbletray::test {

/// Why the X11 tests cannot run (no Xvfb, it failed to start…); empty when the private X
/// server started by the X11 test main is running and DISPLAY points at it.
QString x11Unavailable();

} // namespace marbletray::test
