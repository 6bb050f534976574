// Blocks of one size for objects made by the thousand (the items of a folder
// listing), carved from large slabs that the system may back by large pages:
// no heap block per object, and about one page fault per slab instead of one
// per 4 KiB. Freed blocks are used again; a slab whose last block is freed
// goes back to the system, save one empty slab that is kept for the next
// burst. Safe to use from any thread.
#pragma once

#include <cstddef>
#include <mutex>

#include "platform/memory_pages.h"

namespace QV {

class FixedBlockPool {
public:
    // Each slab's bytes: a large page.
    static constexpr std::size_t kSlabBytes = Platform::kLargePageBytes;

    // Blocks of `blockBytes` (rounded up to the strictest fundamental
    // alignment); at most a quarter of a slab.
    explicit FixedBlockPool(std::size_t blockBytes);
    // Gives every slab back: only for a pool none of whose blocks is in use.
    ~FixedBlockPool();
    FixedBlockPool(const FixedBlockPool&) = delete;
    FixedBlockPool& operator=(const FixedBlockPool&) = delete;

    std::size_t BlockBytes() const { return m_blockBytes; }
    // A block of BlockBytes() bytes, aligned for any object of that size.
    // Throws std::bad_alloc when the system gives no slab.
    void* Allocate();
    // Takes back a block of this pool.
    void Free(void* block);
    // Unless an empty slab is kept already, maps one and makes its pages
    // present on the calling thread, and keeps it: the next slab a burst of
    // allocations needs then costs the allocating thread no page fault. A
    // thread about to make thousands of objects has another thread do this
    // meanwhile. Nothing when the system gives no slab (Allocate then throws).
    void PrepareSpare();

    // Blocks in use, and slabs held (the kept empty one included).
    std::size_t BlocksInUse();
    std::size_t SlabCount();

private:
    struct Slab;

    Slab* SlabWithRoom();
    Slab* NewSlab();

    const std::size_t m_blockBytes;
    std::mutex m_lock;
    Slab* m_slabs = nullptr;    // every slab with blocks in use, in a ring
    Slab* m_current = nullptr;  // where blocks are taken from while it has room
    Slab* m_spare = nullptr;    // the one empty slab kept
    std::size_t m_inUse = 0;
};

} // namespace QV
