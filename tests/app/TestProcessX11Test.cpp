// What a test program itself may reach, with an X display of its own and threads running.

#include "support/NoSessionBus.h"
#include "support/X11Server.h"

#include <QDBusConnection>

#include <gtest/gtest.h>

namespace marbletray {
namespace {

// The machine's session bus is not the tests' to use; and with none named, libdbus forks a
// launcher for the X display from this process with threads, a child that can hang before
// its exec (on an allocator lock, under the sanitizers) and the test with it.
TEST(TestProcessX11Test, ReachesNoSessionBusItWasNotGiven)
{
    if (const QString why = test::x11Unavailable(); !why.isEmpty()) {
        GTEST_SKIP() << "no X server: " << why.toStdString();
    }
    EXPECT_EQ(qgetenv("DBUS_SESSION_BUS_ADDRESS"), QByteArray(test::noSessionBus));
    EXPECT_FALSE(QDBusConnection::sessionBus().isConnected());
}

} // namespace
} // namespace marbletray
