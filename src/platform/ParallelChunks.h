#pragma once

#include <QtGlobal>

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace marbletray {

/// Work on a list split into contiguous chunks that run at once: on the background pool and
/// on the calling thread. Results are kept per chunk and joined in order by the caller, so
/// what comes out is what one pass from the first item to the last would give.
namespace ParallelChunks {

/// Splits items of the given weights into contiguous chunks of about the same weight: at most
/// `maxChunks` (when 0, `chunksPerThread` for each processor) and none lighter than about
/// `minWeight`, so that work too small to gain from threads stays one chunk. Chunk i is the
/// items from `bounds[i]` to `bounds[i + 1]`; the bounds rise strictly, so no chunk is empty
/// (an item heavier than a chunk's share is a chunk with the light items after it, up to
/// the next share); no items give no chunk.
std::vector<size_t> split(const std::vector<qint64>& weights, qint64 minWeight, int maxChunks = 0);

/// A few chunks for each thread: work of a few heavy items (a tree of a few large groups at
/// its top) is then shared out by the threads that come free first, and no thread is left
/// with two heavy chunks while the others wait.
inline constexpr int chunksPerThread = 2;

/// How many chunks a split makes at most when its caller names no number: `chunksPerThread`
/// for each processor.
int mostChunks();

/// Runs `work(i)` for every chunk i below `count` and returns when all have run. Pool threads
/// that are free help; the calling thread takes every chunk none of them has started, so it
/// never waits on a task that cannot start (it may be a pool thread itself, and the pool may
/// be full). An exception of a chunk is rethrown once all have run (the lowest chunk's).
void forEach(size_t count, const std::function<void(size_t)>& work);

/// Chunks handed out while the caller is still finding them: each added chunk is run by a
/// free pool thread as soon as one takes it; `finish`, once the last is added, runs on the
/// calling thread every chunk none has started and waits for the others. The caller keeps
/// each chunk's results where its work puts them. A pool thread is asked for only while
/// chunks wait and none is idle, up to one per processor beside the caller: when none is
/// free the caller runs them all, and it never waits on a task that cannot start.
class Stream
{
    Q_DISABLE_COPY_MOVE(Stream)

public:
    Stream();
    /// Finishes, if that was not done; an exception of a chunk is then dropped.
    ~Stream();

    void add(std::function<void()> work);
    /// Returns once every chunk has run; an exception of a chunk is rethrown then (the
    /// first added's).
    void finish();

    struct State;

private:
    std::shared_ptr<State> m_state;
};

} // namespace ParallelChunks
} // namespace marbletray
