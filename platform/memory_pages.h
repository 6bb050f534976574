// Memory taken from the system in whole pages that the system may back by
// large pages, where one page fault maps what takes hundreds of faults in
// small pages: slabs aligned to their own size for pools that make objects by
// the thousand (a block finds its slab by its address), and single large
// buffers.
#pragma once

#include <cstddef>

namespace QV::Platform {

// The size of the system's large pages on this processor (2 MiB).
constexpr std::size_t kLargePageBytes = std::size_t{2} << 20;

// `bytes` bytes (a power of two, at least kLargePageBytes) aligned to `bytes`, zeroed,
// and marked to be backed by large pages where the system offers them; null
// when the system refuses.
void* MapAlignedSlab(std::size_t bytes);

// `bytes` bytes (a multiple of kLargePageBytes) aligned to kLargePageBytes,
// zeroed, marked to be backed by large pages where the system offers them;
// null when the system refuses.
void* MapLargePages(std::size_t bytes);

// Makes fresh pages of MapAlignedSlab or MapLargePages present, so that the
// thread that later writes into them meets no page fault (nor, for a large
// page, the wait while the system assembles one). Only for pages no other
// thread uses yet: where the system cannot populate a range, each small page
// is written (with the zero it holds).
void TouchPages(void* pages, std::size_t bytes);

// Gives the pages of MapAlignedSlab or MapLargePages back.
void UnmapPages(void* pages, std::size_t bytes);

} // namespace QV::Platform
