/*
 * Tests how SIGTERM and SIGINT become a Qt signal and how the previous handlers come back. The
 * fixture saves the process's own handlers, puts a counting sentinel in their place and restores
 * them afterwards, so an installed UnixSignals object always sits on top of a handler the test
 * knows. Signal handlers belong to the whole process, so each test must release its object before
 * the fixture restores the saved ones. Reports arrive only while an event loop runs, which the
 * spies' waits provide.
 */
#include "platform/system/UnixSignals.h"

#include "support/LogCapture.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <memory>

namespace marbletray {
namespace {

using test::LogCapture;

// The type the language lets a signal handler write; volatile makes the test read the new value
// after raise().
volatile std::sig_atomic_t g_sentinelHits = 0;
extern "C" void sentinelHandler(int)
{
    g_sentinelHits = g_sentinelHits + 1;
}

// Puts a known handler on both signals for the test, so that a stray signal never ends the
// test program and the handler put back on removal can be checked.
class UnixSignalsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        struct sigaction action;
        // Zeroing also leaves sa_flags at 0, so the SA_RESTART seen in the removal test cannot
        // come from the sentinel.
        std::memset(&action, 0, sizeof(action));
        action.sa_handler = sentinelHandler;
        sigemptyset(&action.sa_mask);
        for (int i = 0; i < 2; ++i) {
            ASSERT_EQ(::sigaction(kSignals[i], &action, &m_saved[i]), 0);
        }
        g_sentinelHits = 0;
    }
    void TearDown() override
    {
        for (int i = 0; i < 2; ++i) {
            ::sigaction(kSignals[i], &m_saved[i], nullptr);
        }
    }

    static constexpr int kSignals[2] = {SIGTERM, SIGINT};
    struct sigaction m_saved[2];
};

class UnixSignalsDeliveryTest : public UnixSignalsTest, public ::testing::WithParamInterface<int>
{};

TEST_P(UnixSignalsDeliveryTest, RaisedSignalIsReportedOnTheEventLoop)
{
    const int signalNumber = GetParam();
    // No parent is given, so the unique_ptr is the sole owner and its end removes the handlers
    // before TearDown runs.
    std::unique_ptr<UnixSignals> signals(UnixSignals::install(nullptr));
    ASSERT_NE(signals, nullptr);

    QThread* reportedOn = nullptr;
    QObject::connect(signals.get(), &UnixSignals::terminationRequested, signals.get(),
                     [&reportedOn](int) { reportedOn = QThread::currentThread(); });
    QSignalSpy spy(signals.get(), &UnixSignals::terminationRequested);

    // raise() returns only after the handler has run, so a count of 0 right after it shows that
    // the handler itself emits nothing.
    ASSERT_EQ(std::raise(signalNumber), 0);
    // The handler only wrote to the socket; the report comes from the event loop.
    EXPECT_EQ(spy.count(), 0);
    ASSERT_TRUE(spy.wait(5000));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toInt(), signalNumber);
    EXPECT_EQ(reportedOn, QCoreApplication::instance()->thread());
    // The sentinel stays at 0 because the installed handler replaces the previous one and does not
    // call it as well.
    EXPECT_EQ(g_sentinelHits, 0);
}

INSTANTIATE_TEST_SUITE_P(Signals, UnixSignalsDeliveryTest, ::testing::Values(SIGTERM, SIGINT),
                         [](const auto& info) { return info.param == SIGTERM ? "SIGTERM" : "SIGINT"; });

TEST_F(UnixSignalsTest, SignalsRaisedTogetherAreEachReported)
{
    std::unique_ptr<UnixSignals> signals(UnixSignals::install(nullptr));
    ASSERT_NE(signals, nullptr);
    QSignalSpy spy(signals.get(), &UnixSignals::terminationRequested);

    ASSERT_EQ(std::raise(SIGINT), 0);
    ASSERT_EQ(std::raise(SIGTERM), 0);
    ASSERT_TRUE(spy.wait(5000));
    // wait() returns after a new emission, and both reports may arrive during the first wait.
    // Waiting again with two already counted would run into the timeout and fail.
    if (spy.count() < 2) {
        ASSERT_TRUE(spy.wait(5000));
    }
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(0).at(0).toInt(), SIGINT);
    EXPECT_EQ(spy.at(1).at(0).toInt(), SIGTERM);
}

TEST_F(UnixSignalsTest, OnlyOneInstanceAtATime)
{
    LogCapture capture;
    std::unique_ptr<UnixSignals> first(UnixSignals::install(nullptr));
    ASSERT_NE(first, nullptr);

    std::unique_ptr<UnixSignals> second(UnixSignals::install(nullptr));
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(capture.messages(QStringLiteral("UnixSignals")).size(), 1);

    // The first object must be gone before the next install; the refused attempt above must not
    // have blocked that or disturbed the handlers.
    first.reset();
    std::unique_ptr<UnixSignals> again(UnixSignals::install(nullptr));
    ASSERT_NE(again, nullptr);
    QSignalSpy spy(again.get(), &UnixSignals::terminationRequested);
    ASSERT_EQ(std::raise(SIGTERM), 0);
    ASSERT_TRUE(spy.wait(5000));
    EXPECT_EQ(spy.at(0).at(0).toInt(), SIGTERM);
}

TEST_F(UnixSignalsTest, RemovalPutsThePreviousHandlersBack)
{
    std::unique_ptr<UnixSignals> signals(UnixSignals::install(nullptr));
    ASSERT_NE(signals, nullptr);
    for (int signalNumber : kSignals) {
        struct sigaction current;
        ASSERT_EQ(::sigaction(signalNumber, nullptr, &current), 0);
        EXPECT_NE(current.sa_handler, &sentinelHandler);
        // With SA_RESTART, many system calls interrupted by the signal resume instead of failing
        // with EINTR.
        EXPECT_TRUE(current.sa_flags & SA_RESTART);
    }

    signals.reset();
    for (int signalNumber : kSignals) {
        struct sigaction current;
        ASSERT_EQ(::sigaction(signalNumber, nullptr, &current), 0);
        EXPECT_EQ(current.sa_handler, &sentinelHandler);
    }
    ASSERT_EQ(std::raise(SIGTERM), 0);
    EXPECT_EQ(g_sentinelHits, 1);
}

TEST_F(UnixSignalsTest, DeletedWithItsParent)
{
    auto parent = std::make_unique<QObject>();
    QPointer<UnixSignals> signals(UnixSignals::install(parent.get()));
    ASSERT_FALSE(signals.isNull());
    EXPECT_EQ(signals->parent(), parent.get());
    parent.reset();
    EXPECT_TRUE(signals.isNull());
    // Deletion through the parent must free the single slot too, or this install would be refused.
    std::unique_ptr<UnixSignals> again(UnixSignals::install(nullptr));
    EXPECT_NE(again, nullptr);
}

} // namespace
} // namespace marbletray
