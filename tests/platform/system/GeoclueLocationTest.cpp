#include "platform/system/GeoclueLocation.h"

#include "platform/Timings.h"
#include "support/PrivateBus.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace marbletray {
namespace {

// Without a location service the answer is a state, reached quickly, never a wait.
TEST(GeoclueLocationTest, NoLocationServiceEndsInAStateNotAWait)
{
    // A system bus of our own with no location service on it; set before anything
    // in this process touches the system bus.
    test::PrivateBus bus;
    if (bus.address().isEmpty())
        GTEST_SKIP() << "no dbus-daemon";
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", bus.address().toUtf8());
    Timings::current().locationTimeoutMs = 2000;

    GeoclueLocation location;
    EXPECT_EQ(location.authorizationStatus(), Location::Authorization::NotDetermined);
    QSignalSpy authorization(&location, &Location::authorizationChanged);
    location.requestWhenInUseAuthorization();
    ASSERT_TRUE(QTest::qWaitFor([&] { return authorization.count() > 0; }, 10000));
    EXPECT_NE(location.authorizationStatus(), Location::Authorization::AuthorizedAlways);
    EXPECT_NE(location.authorizationStatus(), Location::Authorization::NotDetermined);

    // A location request now fails at once instead of waiting.
    QSignalSpy failed(&location, &Location::failed);
    QSignalSpy updated(&location, &Location::locationsUpdated);
    location.requestLocation();
    ASSERT_TRUE(QTest::qWaitFor([&] { return failed.count() > 0; }, 10000));
    EXPECT_EQ(updated.count(), 0);
}

} // namespace
} // namespace marbletray
