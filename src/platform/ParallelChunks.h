#pragma once

#include <QtGlobal>

#include <cstddef>
#include <functional>
#include <vector>

namespace marbletray {

/// Work on a list split into contiguous chunks that run at once: on the background pool and
/// on the calling thread. Results are kept per chunk and joined in order by the caller, so
/// what comes out is what one pass from the first item to the last would give.
namespace ParallelChunks {

/// Splits items of the given weights into contiguous chunks of about the same weight: at most
/// `maxChunks` (the processors when 0) and none lighter than about `minWeight`, so that work
/// too small to gain from threads stays one chunk. Chunk i is the items from `bounds[i]` to
/// `bounds[i + 1]`; no items give no chunk.
std::vector<size_t> split(const std::vector<qint64>& weights, qint64 minWeight, int maxChunks = 0);

/// Runs `work(i)` for every chunk i below `count` and returns when all have run. Pool threads
/// that are free help; the calling thread takes every chunk none of them has started, so it
/// never waits on a task that cannot start (it may be a pool thread itself, and the pool may
/// be full). An exception of a chunk is rethrown once all have run (the lowest chunk's).
void forEach(size_t count, const std::function<void(size_t)>& work);

} // namespace ParallelChunks
} // namespace marbletray
