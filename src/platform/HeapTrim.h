#pragma once

namespace marbletray {

/// Gives back to the system the memory that large passing work (reading the saved tree,
/// encoding the settings document on the writer thread, restoring favicons on the pool)
/// left free in the allocator's arenas: freed, it would otherwise stay resident for the
/// life of the process. Any thread.
namespace HeapTrim {

void now();

} // namespace HeapTrim
} // namespace marbletray
