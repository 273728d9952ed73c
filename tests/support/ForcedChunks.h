#pragma once

#include "platform/ParallelChunksTesting.h"

#include <QtGlobal>

namespace marbletray::test {

/// While it lives, every split makes the given number of chunks, as on a machine of that many
/// threads, whatever this one has and however small the input.
class ForcedChunks final
{
    Q_DISABLE_COPY_MOVE(ForcedChunks)

public:
    explicit ForcedChunks(int chunks) { ParallelChunksTesting::forceChunks(chunks); }
    ~ForcedChunks() { ParallelChunksTesting::forceChunks(std::nullopt); }
};

/// The counts the fast paths are checked at: one (the plain twin's way), a few, many more than
/// there are items in small inputs.
inline constexpr int chunkCounts[] = {1, 2, 3, 4, 8, 16, 64};

} // namespace marbletray::test
