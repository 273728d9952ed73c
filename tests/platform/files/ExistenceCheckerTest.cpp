/*
 * Tests that ExistenceChecker reports through callbacks tied to a context object, for several
 * callers and for one that is destroyed. Each test's callbacks write to locals by reference, so it
 * waits with the event loop running before it asserts.
 */
#include "platform/files/ExistenceChecker.h"

#include "support/TempEnvironment.h"
#include "support/Waits.h"

#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace marbletray {
namespace {

TEST(ExistenceCheckerTest, AnswersOnTheMainThreadForEveryCaller)
{
    test::TempEnvironment env;
    const QString file = env.writeFile(QStringLiteral("here.txt"), "x");
    const QString missing = env.filesDir() + QStringLiteral("/gone.txt");
    ExistenceChecker checker(1);
    QObject context;
    // An empty optional means no answer yet, which a plain bool could not tell from an answer of
    // false.
    std::optional<bool> first;
    std::optional<bool> second;
    std::optional<bool> other;
    std::optional<bool> empty;
    // Two callers for one path while its test is in flight both get the answer.
    checker.check(file, &context, [&](bool exists) {
        EXPECT_EQ(QThread::currentThread(), context.thread());
        first = exists;
    });
    checker.check(file, &context, [&](bool exists) { second = exists; });
    checker.check(missing, &context, [&](bool exists) { other = exists; });
    checker.check(QString(), &context, [&](bool exists) { empty = exists; });
    // This tests whether each optional holds a value, not whether it is true: other ends as false
    // and still counts as answered.
    EXPECT_TRUE(QTest::qWaitFor([&] { return first && second && other && empty; }, marbletray::test::waitMs));
    EXPECT_EQ(first, true);
    EXPECT_EQ(second, true);
    EXPECT_EQ(other, false);
    EXPECT_EQ(empty, false);
}

TEST(ExistenceCheckerTest, AnswersForAGoneCallerAreDropped)
{
    test::TempEnvironment env;
    ExistenceChecker checker(1);
    auto gone = std::make_unique<QObject>();
    QObject staying;
    bool goneCalled = false;
    bool stayingCalled = false;
    const QString path = env.filesDir();
    checker.check(path, gone.get(), [&](bool) { goneCalled = true; });
    checker.check(path, &staying, [&](bool) { stayingCalled = true; });
    // Destroyed before qWaitFor processes events, while the second caller for the same path lives
    // on and must still get its answer.
    gone.reset();
    EXPECT_TRUE(QTest::qWaitFor([&] { return stayingCalled; }, marbletray::test::waitMs));
    EXPECT_FALSE(goneCalled);
}

} // namespace
} // namespace marbletray
