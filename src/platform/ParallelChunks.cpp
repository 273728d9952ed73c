#include "platform/ParallelChunks.h"

#include "platform/Dispatch.h"
#include "platform/ParallelChunksTesting.h"

#include <QThread>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <utility>

namespace marbletray::ParallelChunks {
namespace {

// ParallelChunksTesting::forceChunks; 0 when not forced.
std::atomic<int> g_forcedChunks{0};

// Outlives the call: a pool task may start after every chunk is done, find none left and
// return without touching the work.
struct Run
{
    explicit Run(size_t chunks, const std::function<void(size_t)>& work)
        : count(chunks)
        , work(&work)
        , errors(chunks)
    {}

    const size_t count;
    const std::function<void(size_t)>* work;
    std::atomic<size_t> next{0};
    std::mutex mutex;
    std::condition_variable allDone;
    size_t done = 0;
    std::vector<std::exception_ptr> errors;
};

void takeChunks(Run& run)
{
    for (;;) {
        const size_t chunk = run.next.fetch_add(1);
        if (chunk >= run.count) {
            return;
        }
        try {
            (*run.work)(chunk);
        } catch (...) {
            run.errors[chunk] = std::current_exception();
        }
        const std::lock_guard lock(run.mutex);
        if (++run.done == run.count) {
            run.allDone.notify_all();
        }
    }
}

} // namespace

// Shared with the pool tasks, which may start after the stream is gone: they then find
// every chunk taken and return.
struct Stream::State
{
    std::mutex mutex;
    // A chunk added, one ended, or the last one added.
    std::condition_variable changed;
    std::deque<std::function<void()>> work;
    // The first chunk no thread has taken.
    size_t next = 0;
    size_t running = 0;
    size_t helpers = 0;
    size_t idle = 0;
    bool finished = false;
    size_t failedChunk = 0;
    std::exception_ptr error;
};

namespace {

// Runs chunks as they come, until the last is added and none is left to take; the caller's
// own turn (`caller`) then waits for those the helpers run.
void runStream(Stream::State& state, bool caller)
{
    std::unique_lock lock(state.mutex);
    for (;;) {
        if (state.next < state.work.size()) {
            const size_t chunk = state.next++;
            std::function<void()> work = std::exchange(state.work[chunk], {});
            ++state.running;
            lock.unlock();
            std::exception_ptr error;
            try {
                work();
            } catch (...) {
                error = std::current_exception();
            }
            work = {};
            lock.lock();
            if (error && (!state.error || chunk < state.failedChunk)) {
                state.error = error;
                state.failedChunk = chunk;
            }
            --state.running;
            state.changed.notify_all();
            continue;
        }
        if (state.finished) {
            if (caller) {
                state.changed.wait(lock, [&state] { return state.running == 0; });
            }
            return;
        }
        ++state.idle;
        state.changed.wait(lock);
        --state.idle;
    }
}

} // namespace

Stream::Stream()
    : m_state(std::make_shared<State>())
{}

Stream::~Stream()
{
    try {
        finish();
    } catch (...) {
    }
}

void Stream::add(std::function<void()> work)
{
    State& state = *m_state;
    bool askForHelper = false;
    {
        const std::lock_guard lock(state.mutex);
        state.work.push_back(std::move(work));
        const size_t waiting = state.work.size() - state.next;
        const size_t most = size_t(qMax(1, QThread::idealThreadCount() - 1));
        askForHelper = state.idle < waiting && state.helpers < most;
        if (askForHelper) {
            ++state.helpers;
        }
    }
    state.changed.notify_one();
    if (askForHelper &&
        !Dispatch::backgroundPool().tryStart([state = m_state] { runStream(*state, false); })) {
        const std::lock_guard lock(state.mutex);
        --state.helpers;
    }
}

void Stream::finish()
{
    State& state = *m_state;
    {
        const std::lock_guard lock(state.mutex);
        if (state.finished && state.next == state.work.size() && state.running == 0) {
            return;
        }
        state.finished = true;
    }
    state.changed.notify_all();
    runStream(state, true);
    std::exception_ptr error;
    {
        const std::lock_guard lock(state.mutex);
        error = std::exchange(state.error, nullptr);
    }
    if (error) {
        std::rethrow_exception(error);
    }
}

int mostChunks()
{
    const int forced = g_forcedChunks.load(std::memory_order_relaxed);
    return forced > 0 ? forced : chunksPerThread * qMax(1, QThread::idealThreadCount());
}

std::vector<size_t> split(const std::vector<qint64>& weights, qint64 minWeight, int maxChunks)
{
    if (weights.empty()) {
        return {};
    }
    if (const int forced = g_forcedChunks.load(std::memory_order_relaxed); forced > 0) {
        maxChunks = forced;
        minWeight = 1;
    }
    qint64 total = 0;
    for (const qint64 weight : weights) {
        total += qMax<qint64>(weight, 0);
    }
    const qint64 most = maxChunks > 0 ? maxChunks : mostChunks();
    const qint64 chunks = std::min({most, total / qMax<qint64>(minWeight, 1), qint64(weights.size())});
    std::vector<size_t> bounds{0};
    if (chunks > 1) {
        // An item goes to the part its middle falls in, when the whole is cut in equal parts;
        // a chunk starts at the first item of each part after the first. An item heavier than
        // a part covers several: those parts are one chunk with it, never an empty one.
        qint64 before = 0;
        qint64 part = 0;
        for (size_t i = 0; i < weights.size(); ++i) {
            const qint64 weight = qMax<qint64>(weights[i], 0);
            // Items that weigh nothing at the end would make a part past the last.
            const qint64 itsPart = std::min(
                chunks - 1, qint64(((2 * __int128(before) + weight) * chunks) / (2 * __int128(total))));
            if (itsPart > part) {
                if (i > 0) {
                    bounds.push_back(i);
                }
                part = itsPart;
            }
            before += weight;
        }
    }
    bounds.push_back(weights.size());
    return bounds;
}

void forEach(size_t count, const std::function<void(size_t)>& work)
{
    if (count == 0) {
        return;
    }
    if (count == 1) {
        work(0);
        return;
    }
    const auto run = std::make_shared<Run>(count, work);
    QThreadPool& pool = Dispatch::backgroundPool();
    // One thread for each processor at most, the caller among them.
    const size_t wanted = std::min(count, size_t(qMax(1, QThread::idealThreadCount())));
    size_t helpers = 1;
    while (helpers < wanted && pool.tryStart([run] { takeChunks(*run); })) {
        ++helpers;
    }
    // No thread free: this call may be inside a chunk of another, whose threads then come
    // to the queued helpers as their own chunks end, and take what is left by then.
    for (; helpers < wanted; ++helpers) {
        pool.start([run] { takeChunks(*run); });
    }
    takeChunks(*run);
    {
        std::unique_lock lock(run->mutex);
        run->allDone.wait(lock, [&run] { return run->done == run->count; });
    }
    for (const std::exception_ptr& error : run->errors) {
        if (error) {
            std::rethrow_exception(error);
        }
    }
}

} // namespace marbletray::ParallelChunks

namespace marbletray::ParallelChunksTesting {

void forceChunks(std::optional<int> chunks)
{
    ParallelChunks::g_forcedChunks.store(chunks ? qMax(1, *chunks) : 0, std::memory_order_relaxed);
}

} // namespace marbletray::ParallelChunksTesting
