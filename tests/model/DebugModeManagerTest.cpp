/*
 * Checks the process-wide debug switch, which puts "debug_" before settings keys while it is on.
 * Changing it logs a line and notifies twice, through the manager's own signal and through
 * AppEvents, and the tests count both. Because the manager is a single shared object, tests first
 * put it in a known state and those that turn it on turn it off again.
 */
#include "model/DebugModeManager.h"

#include "platform/AppEvents.h"
#include "platform/settings/Defaults.h"
#include "support/LogCapture.h"
#include "support/TempEnvironment.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

#include <thread>

using namespace marbletray;
using marbletray::test::LogCapture;

namespace {

// The switch is one per process; when the tests share a process, each starts it off.
DebugModeManager& freshSwitch()
{
    DebugModeManager& manager = DebugModeManager::shared();
    // Does nothing, and logs nothing, when the switch is already off.
    manager.disableDebugMode();
    return manager;
}

} // namespace

TEST(DebugModeManagerTest, startsOffAndLogsItsCreation)
{
    // The capture has to exist before the first call to shared(), or the line logged on creation
    // is missed.
    LogCapture capture;
    DebugModeManager& manager = DebugModeManager::shared();
    EXPECT_EQ(&manager, &DebugModeManager::shared());
    // Only a fresh process sees the creation line; a shared run may have made it earlier.
    const QStringList lines = capture.messages(QStringLiteral("DebugMode"));
    if (!lines.isEmpty()) {
        EXPECT_EQ(lines, QStringList{QStringLiteral(
                             "DebugModeManager initialisé - Mode debug désactivé au démarrage")});
        EXPECT_FALSE(manager.isDebugMode());
    }
}

TEST(DebugModeManagerTest, madeFromAWorkerBelongsToTheMainThread)
{
    DebugModeManager* made = nullptr;
    QString key;
    // In a fresh process this is the first use, so the object is created on the worker thread. A
    // QObject belongs to the thread that creates it unless it is moved, and the worker ends here,
    // so the manager has to end up on the main thread.
    std::thread worker([&made, &key] {
        made = &DebugModeManager::shared();
        key = made->key(QStringLiteral("k"));
    });
    // Joining also makes it valid to read the two variables the worker wrote.
    worker.join();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->thread(), QCoreApplication::instance()->thread());
    // An earlier test in the same process may have left the switch either way, so the expected key
    // follows its present state.
    EXPECT_EQ(key, made->isDebugMode() ? QStringLiteral("debug_k") : QStringLiteral("k"));
}

TEST(DebugModeManagerTest, keyFollowsTheSwitch)
{
    DebugModeManager& manager = freshSwitch();
    struct Case
    {
        const char* base;
        const char* off;
        const char* on;
    };
    // The prefix is added without looking at the key, so a key that already starts with "debug_"
    // gets a second one.
    const std::vector<Case> cases = {
        {"savedLinks", "savedLinks", "debug_savedLinks"},
        {"debug_savedLinks", "debug_savedLinks", "debug_debug_savedLinks"},
        {"", "", "debug_"},
        {"x.debug_y", "x.debug_y", "debug_x.debug_y"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(manager.key(QLatin1String(c.base)), QLatin1String(c.off)) << c.base;
    }
    manager.enableDebugMode();
    for (const Case& c : cases) {
        EXPECT_EQ(manager.key(QLatin1String(c.base)), QLatin1String(c.on)) << c.base;
    }
    manager.disableDebugMode();
    EXPECT_EQ(manager.key(QStringLiteral("k")), QStringLiteral("k"));
}

TEST(DebugModeManagerTest, toggleTwicePostsTwiceAndLogsTwice)
{
    DebugModeManager& manager = freshSwitch();
    QSignalSpy posted(&AppEvents::instance(), &AppEvents::debugModeChanged);
    QSignalSpy published(&manager, &DebugModeManager::isDebugModeChanged);

    // The new value is in force when the notification goes out.
    std::vector<QString> keysSeen;
    // Serves as the connection's context: when it is destroyed the connection goes too. It is
    // declared after keysSeen and so destroyed before it, which means the lambda cannot write to a
    // dead vector.
    QObject receiver;
    QObject::connect(&AppEvents::instance(), &AppEvents::debugModeChanged, &receiver,
                     [&keysSeen, &manager] { keysSeen.push_back(manager.key(QStringLiteral("k"))); });

    // Started after freshSwitch, so a line logged while resetting is not counted.
    LogCapture capture;
    manager.toggle();
    EXPECT_TRUE(manager.isDebugMode());
    manager.toggle();
    EXPECT_FALSE(manager.isDebugMode());

    EXPECT_EQ(posted.count(), 2);
    ASSERT_EQ(published.count(), 2);
    // The manager's own signal carries the new value as its first argument.
    EXPECT_TRUE(published.at(0).at(0).toBool());
    EXPECT_FALSE(published.at(1).at(0).toBool());
    EXPECT_EQ(keysSeen, (std::vector<QString>{QStringLiteral("debug_k"), QStringLiteral("k")}));
    EXPECT_EQ(capture.messages(QStringLiteral("DebugMode")),
              (QStringList{QStringLiteral("Mode debug basculé: true"),
                           QStringLiteral("Mode debug basculé: false")}));
}

TEST(DebugModeManagerTest, enableWhileOnAndDisableWhileOffDoNothing)
{
    DebugModeManager& manager = freshSwitch();
    QSignalSpy posted(&AppEvents::instance(), &AppEvents::debugModeChanged);
    LogCapture capture;

    manager.disableDebugMode();
    EXPECT_EQ(posted.count(), 0);
    EXPECT_TRUE(capture.lines().empty());

    manager.enableDebugMode();
    EXPECT_EQ(posted.count(), 1);
    // Drops whatever the real switch-on logged, so that only the repeated call is judged.
    capture.clear();
    manager.enableDebugMode();
    EXPECT_EQ(posted.count(), 1);
    EXPECT_TRUE(capture.lines().empty());
    EXPECT_TRUE(manager.isDebugMode());

    manager.disableDebugMode();
    EXPECT_EQ(posted.count(), 2);
    EXPECT_FALSE(manager.isDebugMode());
}

TEST(DebugModeManagerTest, clearDebugDataRemovesOnlyDebugKeys)
{
    // Comes before any settings are written, so the keys below go to a temporary place.
    test::TempEnvironment env;
    DebugModeManager& manager = freshSwitch();
    manager.enableDebugMode();
    Defaults& defaults = Defaults::instance();
    // Only keys that begin with exactly "debug_" go, whatever the type of their value.
    // "weather_debug_cache" has the word further in and "Debug_upper" differs in case, so both
    // stay, like the normal "savedLinks".
    defaults.setValue(QStringLiteral("debug_savedLinks"), QByteArray("[]"));
    defaults.setValue(QStringLiteral("debug_"), true);
    defaults.setValue(QStringLiteral("savedLinks"), QByteArray("[1]"));
    defaults.setValue(QStringLiteral("weather_debug_cache"), 3);
    defaults.setValue(QStringLiteral("Debug_upper"), QStringLiteral("kept"));

    QSignalSpy posted(&AppEvents::instance(), &AppEvents::debugModeChanged);
    LogCapture capture;
    manager.clearDebugData();

    QStringList keys = defaults.keys();
    keys.sort();
    EXPECT_EQ(keys, (QStringList{QStringLiteral("Debug_upper"), QStringLiteral("savedLinks"),
                                 QStringLiteral("weather_debug_cache")}));
    // Clearing the data is not a change of mode: the switch stays on and nobody is notified.
    EXPECT_TRUE(manager.isDebugMode());
    EXPECT_EQ(posted.count(), 0);
    EXPECT_EQ(capture.messages(QStringLiteral("DebugMode")),
              QStringList{QStringLiteral("Données du mode debug effacées")});
    // The switch outlives the test, so it is turned off for whichever test runs next.
    manager.disableDebugMode();
}
