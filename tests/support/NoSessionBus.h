#pragma once

#include <QByteArray>

namespace marbletray::test {

/// A session bus address where nothing listens. Test programs and what they start use it
/// unless a test hands them a private bus: never the machine's bus, and never none, for
/// then libdbus forks to launch one for the X display (from a process with threads: under
/// the sanitizers the child can hang on an allocator lock before its exec).
inline constexpr char noSessionBus[] = "unix:path=/nonexistent/marbletray-test-bus";

inline void useNoSessionBus()
{
    qputenv("DBUS_SESSION_BUS_ADDRESS", noSessionBus);
    // Nor the desktop's settings service: GSettings keeps its values in memory. Its dconf
    // backend reads the desktop's choices into the tests and starts a thread that reads the
    // environment while a test's folders are set in it, which crashes in getenv now and then.
    qputenv("GSETTINGS_BACKEND", "memory");
}

} // namespace marbletray::test
