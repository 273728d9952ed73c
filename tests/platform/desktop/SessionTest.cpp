/*
 * Checks how Session turns sleep, shutdown and screen saver notices into its own signals. A test
 * puts spies on the one shared Session, calls a private slot and counts what came out. The direct
 * call runs the slot before it returns, so the counts can be read at once. Since the object
 * outlives each test, those that send it to sleep or darken its screens wake it again before they
 * end.
 */
#include "platform/desktop/Session.h"

#include "support/LogCapture.h"

#include <QDBusConnection>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace marbletray {
namespace {

// The slot is looked up by its name at run time, so renaming it still compiles and fails here. A
// failed ASSERT leaves only this helper; the calling test goes on.
void prepareForSleep(bool start)
{
    // The slot is private: it is reached the way the bus reaches it, through the meta-object.
    ASSERT_TRUE(QMetaObject::invokeMethod(&Session::instance(), "onPrepareForSleep", Qt::DirectConnection,
                                          Q_ARG(bool, start)));
}

TEST(SessionTest, WithoutSystemBusReportsNothing)
{
    if (QDBusConnection::systemBus().isConnected())
        GTEST_SKIP() << "a system bus is present";
    // Set up before instance() is called, so that anything logged while the session is first made
    // is caught.
    test::LogCapture capture;
    Session& session = Session::instance();
    QSignalSpy wake(&session, &Session::didWake);
    QSignalSpy sleep(&session, &Session::willSleep);
    EXPECT_FALSE(session.isConnected());
    // At most one, not exactly one: an earlier test may already have made the shared session,
    // outside this capture.
    EXPECT_LE(capture.messages(QStringLiteral("Session")).size(), 1);
    for (const auto& line : capture.lines())
        EXPECT_NE(line.level, Log::Level::Error);
    // Lets queued events be delivered first, so that the zero counts mean something.
    QCoreApplication::processEvents();
    EXPECT_EQ(wake.count(), 0);
    EXPECT_EQ(sleep.count(), 0);
}

TEST(SessionTest, PrepareForSleepMapsToSignals)
{
    Session& session = Session::instance();
    QSignalSpy wake(&session, &Session::didWake);
    QSignalSpy sleep(&session, &Session::willSleep);

    prepareForSleep(true);
    EXPECT_EQ(sleep.count(), 1);
    EXPECT_EQ(wake.count(), 0);

    prepareForSleep(false);
    EXPECT_EQ(sleep.count(), 1);
    EXPECT_EQ(wake.count(), 1);
}

void prepareForShutdown(bool start)
{
    ASSERT_TRUE(QMetaObject::invokeMethod(&Session::instance(), "onPrepareForShutdown", Qt::DirectConnection,
                                          Q_ARG(bool, start)));
}

TEST(SessionTest, PrepareForShutdownAnnouncesPowerOffOnlyWhenItStarts)
{
    Session& session = Session::instance();
    QSignalSpy powerOff(&session, &Session::willPowerOff);
    QSignalSpy sleep(&session, &Session::willSleep);

    // A cancelled shutdown (false) undoes nothing and announces nothing.
    prepareForShutdown(false);
    EXPECT_EQ(powerOff.count(), 0);

    prepareForShutdown(true);
    EXPECT_EQ(powerOff.count(), 1);
    EXPECT_EQ(sleep.count(), 0);
}

TEST(SessionTest, WithoutSystemBusAnnouncesNoPowerOff)
{
    if (QDBusConnection::systemBus().isConnected())
        GTEST_SKIP() << "a system bus is present";
    test::LogCapture capture;
    Session& session = Session::instance();
    QSignalSpy powerOff(&session, &Session::willPowerOff);
    QCoreApplication::processEvents();
    EXPECT_EQ(powerOff.count(), 0);
    for (const auto& line : capture.lines())
        EXPECT_NE(line.level, Log::Level::Error);
}

TEST(SessionTest, ScreensSleepWithTheScreenSaverOrTheMachine)
{
    Session& session = Session::instance();
    QSignalSpy dark(&session, &Session::screensDidSleep);
    QSignalSpy back(&session, &Session::screensDidWake);
    const auto screenSaver = [&](bool active) {
        ASSERT_TRUE(QMetaObject::invokeMethod(&session, "onScreenSaverActiveChanged", Qt::DirectConnection,
                                              Q_ARG(bool, active)));
    };

    // Two causes overlap here: the screens go dark with the first (dark 1) and come back only when
    // the last has ended (back 1).
    screenSaver(true);
    EXPECT_TRUE(session.screensAsleep());
    EXPECT_EQ(dark.count(), 1);
    prepareForSleep(true); // already dark: no second announcement
    EXPECT_EQ(dark.count(), 1);
    prepareForSleep(false); // the lock screen is still up
    EXPECT_EQ(back.count(), 0);
    screenSaver(false);
    EXPECT_EQ(back.count(), 1);
    EXPECT_FALSE(session.screensAsleep());

    // Sleep with no screen saver is cause enough: both counts go from 1 to 2.
    prepareForSleep(true);
    EXPECT_EQ(dark.count(), 2);
    prepareForSleep(false);
    EXPECT_EQ(back.count(), 2);
}

TEST(SessionTest, IsOneInstance)
{
    // The helpers above rely on this: they call instance() themselves and must reach the object
    // the spies watch.
    EXPECT_EQ(&Session::instance(), &Session::instance());
}

} // namespace
} // namespace marbletray
