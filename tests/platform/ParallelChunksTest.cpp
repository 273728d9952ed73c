#include "platform/ParallelChunks.h"
#include "platform/Dispatch.h"
#include "platform/ParallelChunksTesting.h"
#include "support/ForcedChunks.h"
#include "support/Waits.h"

#include <QThread>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <numeric>
#include <random>
#include <stdexcept>
#include <vector>

namespace marbletray {
namespace {

// Every item in exactly one chunk, chunks in order and none empty.
void expectContiguous(const std::vector<size_t>& bounds, size_t items)
{
    ASSERT_GE(bounds.size(), 2u);
    EXPECT_EQ(bounds.front(), 0u);
    EXPECT_EQ(bounds.back(), items);
    for (size_t i = 1; i < bounds.size(); ++i) {
        EXPECT_LT(bounds[i - 1], bounds[i]) << "chunk " << i - 1;
    }
}

TEST(ParallelChunksTest, NoItemsGiveNoChunk)
{
    EXPECT_TRUE(ParallelChunks::split({}, 10, 4).empty());
}

TEST(ParallelChunksTest, WorkTooSmallToShareStaysOneChunk)
{
    EXPECT_EQ(ParallelChunks::split(std::vector<qint64>(100, 1), 256, 8), (std::vector<size_t>{0, 100}));
    // Heavy enough for two chunks, not for the eight threads there are.
    EXPECT_EQ(ParallelChunks::split(std::vector<qint64>(600, 1), 256, 8).size(), 3u);
    // One thread: never split.
    EXPECT_EQ(ParallelChunks::split(std::vector<qint64>(10000, 1), 1, 1), (std::vector<size_t>{0, 10000}));
}

TEST(ParallelChunksTest, ChunksAreContiguousAndOfAboutTheSameWeight)
{
    const std::vector<qint64> weights(1000, 3);
    const std::vector<size_t> bounds = ParallelChunks::split(weights, 10, 4);
    expectContiguous(bounds, weights.size());
    EXPECT_EQ(bounds, (std::vector<size_t>{0, 250, 500, 750, 1000}));
}

TEST(ParallelChunksTest, FewHeavyItemsAreSplitByWeightNotByCount)
{
    // Ten large groups at the top, as a tree of folders has them, and a few single links.
    std::vector<qint64> weights(10, 1000);
    weights.insert(weights.begin() + 3, 5, 1);
    const std::vector<size_t> bounds = ParallelChunks::split(weights, 256, 5);
    expectContiguous(bounds, weights.size());
    EXPECT_EQ(bounds.size() - 1, 5u);
    for (size_t chunk = 0; chunk + 1 < bounds.size(); ++chunk) {
        const qint64 weight = std::accumulate(weights.begin() + qsizetype(bounds[chunk]),
                                              weights.begin() + qsizetype(bounds[chunk + 1]), qint64(0));
        EXPECT_GE(weight, 1000) << "chunk " << chunk;
        EXPECT_LE(weight, 2005) << "chunk " << chunk;
    }
}

TEST(ParallelChunksTest, NeverMoreChunksThanItems)
{
    const std::vector<qint64> weights{5000, 5000};
    EXPECT_EQ(ParallelChunks::split(weights, 1, 8), (std::vector<size_t>{0, 1, 2}));
    // A few for each processor when no count is given.
    const std::vector<size_t> bounds = ParallelChunks::split(std::vector<qint64>(4096, 1000), 1);
    expectContiguous(bounds, 4096);
    EXPECT_EQ(bounds.size() - 1,
              size_t(ParallelChunks::chunksPerThread * qMax(1, QThread::idealThreadCount())));
}

// An item heavier than a chunk's share, first, in the middle or last: it is a chunk of its
// own (with light items up to the next share), and no chunk is left empty around it.
TEST(ParallelChunksTest, AHeavyItemLeavesNoChunkEmpty)
{
    struct Case
    {
        std::vector<qint64> weights;
        int chunks;
        std::vector<size_t> bounds;
    };
    const Case cases[] = {
        {{4000, 1, 1}, 3, {0, 1, 3}},          {{4000, 1, 1}, 8, {0, 1, 3}}, {{5998, 1, 1}, 16, {0, 1, 3}},
        {{1, 1, 4000, 1, 1}, 5, {0, 2, 3, 5}}, {{1, 1, 4000}, 3, {0, 2, 3}}, {{10500, 29500}, 8, {0, 1, 2}},
        {{100, 0, 0}, 3, {0, 1, 3}},
    };
    for (const Case& c : cases) {
        const std::vector<size_t> bounds = ParallelChunks::split(c.weights, 1, c.chunks);
        EXPECT_EQ(bounds, c.bounds) << ::testing::PrintToString(c.weights) << " in " << c.chunks;
        expectContiguous(bounds, c.weights.size());
    }
}

// Over many random lists: every item in one chunk, in order, none empty; no more chunks than
// asked, than items, or than the weight allows; no chunk heavier than its share and two
// items; and, when no item is heavier than a share, exactly the chunks asked for.
TEST(ParallelChunksTest, RandomWeightsGiveContiguousBalancedChunks)
{
    std::mt19937_64 random(20261216);
    for (int round = 0; round < 4000; ++round) {
        const size_t count = std::uniform_int_distribution<size_t>(1, 300)(random);
        std::vector<qint64> weights(count);
        const int shape = round % 5;
        for (size_t i = 0; i < count; ++i) {
            // Light alike, spread, with a few heavy ones, one heavy at a random place, some of none.
            weights[i] =
                shape == 0   ? 1
                : shape == 1 ? std::uniform_int_distribution<qint64>(1, 100)(random)
                : shape == 2
                    ? (random() % 17 == 0 ? 5000 : std::uniform_int_distribution<qint64>(1, 20)(random))
                : shape == 3 ? 1
                             : std::uniform_int_distribution<qint64>(0, 3)(random);
        }
        if (shape == 3) {
            weights[random() % count] = std::uniform_int_distribution<qint64>(1, 100000)(random);
        }
        const int maxChunks = test::chunkCounts[random() % std::size(test::chunkCounts)];
        const qint64 minWeight = std::array<qint64, 3>{1, 10, 256}[random() % 3];
        SCOPED_TRACE(::testing::Message() << "round " << round << ", " << count << " items, " << maxChunks
                                          << " chunks, min " << minWeight);
        const std::vector<size_t> bounds = ParallelChunks::split(weights, minWeight, maxChunks);
        expectContiguous(bounds, count);
        const qint64 total = std::accumulate(weights.begin(), weights.end(), qint64(0));
        const qint64 heaviest = *std::max_element(weights.begin(), weights.end());
        const qint64 wanted =
            std::max<qint64>(1, std::min({qint64(maxChunks), total / minWeight, qint64(count)}));
        const size_t chunks = bounds.size() - 1;
        ASSERT_LE(chunks, size_t(wanted));
        for (size_t chunk = 0; chunk < chunks; ++chunk) {
            const qint64 weight = std::accumulate(weights.begin() + qsizetype(bounds[chunk]),
                                                  weights.begin() + qsizetype(bounds[chunk + 1]), qint64(0));
            ASSERT_LE(weight * wanted, total + 2 * heaviest * wanted) << "chunk " << chunk;
        }
        if (heaviest * wanted <= total) {
            ASSERT_EQ(chunks, size_t(wanted));
        }
    }
}

// Forced, every split takes the count given, whatever it asks for and however light.
TEST(ParallelChunksTest, AForcedCountHoldsForEverySplit)
{
    const std::vector<qint64> weights(40, 1);
    for (const int forced : {1, 2, 3, 16, 64}) {
        ParallelChunksTesting::forceChunks(forced);
        EXPECT_EQ(ParallelChunks::mostChunks(), forced);
        EXPECT_EQ(ParallelChunks::split(weights, 1000, 0).size() - 1, size_t(std::min(forced, 40)));
        EXPECT_EQ(ParallelChunks::split(weights, 1000, 4).size() - 1, size_t(std::min(forced, 40)));
    }
    ParallelChunksTesting::forceChunks(std::nullopt);
    EXPECT_EQ(ParallelChunks::split(weights, 1000, 4).size(), 2u);
    EXPECT_EQ(ParallelChunks::mostChunks(),
              ParallelChunks::chunksPerThread * qMax(1, QThread::idealThreadCount()));
}

TEST(ParallelChunksTest, EveryChunkRunsOnce)
{
    for (const size_t count : {size_t(0), size_t(1), size_t(2), size_t(7), size_t(64)}) {
        std::vector<std::atomic<int>> runs(count);
        ParallelChunks::forEach(count, [&runs](size_t chunk) { runs[chunk].fetch_add(1); });
        for (size_t chunk = 0; chunk < count; ++chunk) {
            EXPECT_EQ(runs[chunk].load(), 1) << "chunk " << chunk << " of " << count;
        }
    }
}

// Holds every thread of the background pool until released.
class PoolBlocker
{
public:
    PoolBlocker()
    {
        QThreadPool& pool = Dispatch::backgroundPool();
        m_threads = pool.maxThreadCount();
        for (int i = 0; i < m_threads; ++i) {
            pool.start([this] {
                std::unique_lock lock(m_mutex);
                m_started.fetch_add(1);
                m_released.notify_all();
                m_released.wait(lock, [this] { return m_release; });
            });
        }
    }
    ~PoolBlocker()
    {
        release();
        Dispatch::backgroundPool().waitForDone();
    }
    bool allBusy() const { return m_started.load() == m_threads; }
    void waitUntilAllBusy()
    {
        std::unique_lock lock(m_mutex);
        m_released.wait(lock, [this] { return allBusy(); });
    }
    void release()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_release = true;
        }
        m_released.notify_all();
    }

private:
    int m_threads = 0;
    std::atomic<int> m_started{0};
    std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_release = false;
};

TEST(ParallelChunksTest, TheCallerDoesTheWorkWhenThePoolIsFull)
{
    PoolBlocker blocker;
    ASSERT_TRUE(test::waitFor([&blocker] { return blocker.allBusy(); }));
    std::vector<int> runs(8, 0);
    ParallelChunks::forEach(runs.size(), [&runs](size_t chunk) { ++runs[chunk]; });
    EXPECT_EQ(runs, std::vector<int>(8, 1));
}

TEST(ParallelChunksTest, APoolThreadThatSplitsItsWorkFinishesWhileThePoolIsFull)
{
    // All threads but one held; that one splits its work, with no thread left to help.
    QThreadPool& pool = Dispatch::backgroundPool();
    std::atomic<bool> done{false};
    std::atomic<int> runs{0};
    std::mutex mutex;
    std::condition_variable released;
    bool release = false;
    std::atomic<int> held{0};
    for (int i = 0; i + 1 < pool.maxThreadCount(); ++i) {
        pool.start([&] {
            held.fetch_add(1);
            std::unique_lock lock(mutex);
            released.wait(lock, [&release] { return release; });
        });
    }
    ASSERT_TRUE(test::waitFor([&] { return held.load() + 1 == pool.maxThreadCount(); }));
    pool.start([&] {
        ParallelChunks::forEach(6, [&runs](size_t) { runs.fetch_add(1); });
        done = true;
    });
    EXPECT_TRUE(test::waitFor([&done] { return done.load(); }));
    {
        const std::lock_guard lock(mutex);
        release = true;
    }
    released.notify_all();
    pool.waitForDone();
    EXPECT_EQ(runs.load(), 6);
}

TEST(ParallelChunksTest, ThreadsThatComeFreeTakeTheChunksLeft)
{
    // A split made while every pool thread is busy (inside another split's chunk, say): the
    // threads that come free take what the caller has not reached yet.
    PoolBlocker blocker;
    blocker.waitUntilAllBusy();
    const Qt::HANDLE caller = QThread::currentThreadId();
    std::atomic<bool> helped{false};
    ParallelChunks::forEach(4, [&](size_t chunk) {
        if (QThread::currentThreadId() != caller) {
            helped = true;
        }
        if (chunk == 0) {
            // The caller's first chunk frees the pool and waits for all it runs to end: the
            // helpers queued for this split among them, if any were.
            blocker.release();
            Dispatch::backgroundPool().waitForDone();
        }
    });
    EXPECT_TRUE(helped.load()) << "no thread came to help";
}

TEST(ParallelChunksTest, TheFirstChunksExceptionComesBackAfterAllHaveRun)
{
    std::atomic<int> runs{0};
    try {
        ParallelChunks::forEach(6, [&runs](size_t chunk) {
            runs.fetch_add(1);
            if (chunk == 2 || chunk == 4) {
                throw std::runtime_error("chunk " + std::to_string(chunk));
            }
        });
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "chunk 2");
    }
    EXPECT_EQ(runs.load(), 6);
}

// A chunk added is read while the caller goes on finding the next: it ends before the
// caller says the last one is added.
TEST(ParallelChunksStreamTest, AChunkRunsWhileTheCallerIsStillAdding)
{
    ParallelChunks::Stream stream;
    std::atomic<bool> firstRan{false};
    stream.add([&firstRan] { firstRan = true; });
    EXPECT_TRUE(test::waitFor([&firstRan] { return firstRan.load(); })) << "no thread took the first chunk";
    std::vector<std::atomic<int>> runs(40);
    for (std::atomic<int>& run : runs) {
        stream.add([&run] { run.fetch_add(1); });
    }
    stream.finish();
    for (size_t chunk = 0; chunk < runs.size(); ++chunk) {
        EXPECT_EQ(runs[chunk].load(), 1) << "chunk " << chunk;
    }
}

TEST(ParallelChunksStreamTest, TheCallerRunsEveryChunkWhenThePoolIsFull)
{
    PoolBlocker blocker;
    blocker.waitUntilAllBusy();
    const Qt::HANDLE caller = QThread::currentThreadId();
    std::atomic<int> elsewhere{0};
    std::atomic<int> runs{0};
    {
        ParallelChunks::Stream stream;
        for (int i = 0; i < 8; ++i) {
            stream.add([&] {
                runs.fetch_add(1);
                if (QThread::currentThreadId() != caller) {
                    elsewhere.fetch_add(1);
                }
            });
        }
        stream.finish();
    }
    EXPECT_EQ(runs.load(), 8);
    EXPECT_EQ(elsewhere.load(), 0);
}

TEST(ParallelChunksStreamTest, TheFirstAddedChunksExceptionComesBackAfterAllHaveRun)
{
    std::atomic<int> runs{0};
    ParallelChunks::Stream stream;
    for (int chunk = 0; chunk < 6; ++chunk) {
        stream.add([&runs, chunk] {
            runs.fetch_add(1);
            if (chunk == 2 || chunk == 4) {
                throw std::runtime_error("chunk " + std::to_string(chunk));
            }
        });
    }
    try {
        stream.finish();
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "chunk 2");
    }
    EXPECT_EQ(runs.load(), 6);
}

// A stream left without finish (its caller threw) waits for its chunks before what they
// use goes.
TEST(ParallelChunksStreamTest, AStreamGoneUnfinishedWaitsForItsChunks)
{
    std::atomic<int> runs{0};
    {
        ParallelChunks::Stream stream;
        for (int i = 0; i < 16; ++i) {
            stream.add([&runs] {
                QThread::usleep(200);
                runs.fetch_add(1);
            });
        }
    }
    EXPECT_EQ(runs.load(), 16);
}

} // namespace
} // namespace marbletray
