// Memory taken from the system in whole pages, for pools that make objects by
// the thousand: a slab aligned to its own size (so that a block finds its slab
// by its address) that the system may back by large pages, where one page
// fault maps what takes hundreds of faults in small pages.
#pragma once

#include <cstddef>

namespace QV::Platform {

// The size of the system's large pages on this processor (2 MiB).
constexpr std::size_t kLargePageBytes = std::size_t{2} << 20;

// `bytes` bytes (a power of two, at least kLargePageBytes) aligned to `bytes`, zeroed,
// and marked to be backed by large pages where the system offers them; null
// when the system refuses.
void* MapAlignedSlab(std::size_t bytes);
// Gives a slab of MapAlignedSlab back.
void UnmapSlab(void* slab, std::size_t bytes);

} // namespace QV::Platform
