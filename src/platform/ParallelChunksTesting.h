#pragma once

#include <optional>

namespace marbletray {

/// How lists are cut into chunks, opened for tests and benchmarks alone: the program always
/// cuts by its processors and by the weight worth a thread.
namespace ParallelChunksTesting {

/// From now on, every split makes `chunks` at most, whatever the processors and the count its
/// caller asks for, and takes any weight as worth a chunk; the JSON reader aims at as many
/// pieces of a long array. A fast path is then cut, on any machine, as a large input is cut on
/// a machine of that many threads. None gives the defaults back.
void forceChunks(std::optional<int> chunks);

} // namespace ParallelChunksTesting
} // namespace marbletray
