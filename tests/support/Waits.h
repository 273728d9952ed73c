#pragma once

#include <QTest>

#include <utility>

namespace marbletray::test {

/// How long a test waits for something that must happen: long enough for a loaded machine
/// (the sanitizer builds on two cores), and paid in full only when the test fails.
inline constexpr int waitMs = 15000;

/// Runs the event loop until `done` holds or the limit passes; says whether it held.
/// Use it inside ASSERT_TRUE/EXPECT_TRUE so that a wait that runs out fails the test.
template <typename Predicate> [[nodiscard]] bool waitFor(Predicate&& done, int timeoutMs = waitMs)
{
    return QTest::qWaitFor(std::forward<Predicate>(done), timeoutMs);
}

} // namespace marbletray::test
