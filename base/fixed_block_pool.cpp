#include "base/fixed_block_pool.h"

#include <cstdint>
#include <new>
#include <stdexcept>
#include <utility>

#include <sanitizer/asan_interface.h>

namespace QV {

// The head of a slab; its blocks follow it.
struct FixedBlockPool::Slab {
    Slab* next;
    Slab* previous;
    void* freed;      // freed blocks, each holding the address of the next
    char* unused;     // the first block never handed out
    char* end;
    std::size_t live;
};

namespace {

constexpr std::size_t kAlignment = alignof(std::max_align_t);

constexpr std::size_t RoundUp(std::size_t bytes) { return (bytes + kAlignment - 1) & ~(kAlignment - 1); }

// The pages may be mapped again for anything: none of them stays marked freed.
void GiveBack(void* slab)
{
    ASAN_UNPOISON_MEMORY_REGION(slab, FixedBlockPool::kSlabBytes);
    Platform::UnmapPages(slab, FixedBlockPool::kSlabBytes);
}

} // namespace

FixedBlockPool::FixedBlockPool(std::size_t blockBytes) : m_blockBytes(RoundUp(blockBytes < sizeof(void*) ? sizeof(void*) : blockBytes))
{
    if (m_blockBytes > kSlabBytes / 4)
        throw std::invalid_argument("FixedBlockPool: blocks too large for a slab");
}

FixedBlockPool::~FixedBlockPool()
{
    if (Slab* slab = m_slabs; slab != nullptr) {
        do {
            Slab* const next = slab->next;
            GiveBack(slab);
            slab = next;
        } while (slab != m_slabs);
    }
    if (m_spare != nullptr)
        GiveBack(m_spare);
}

FixedBlockPool::Slab* FixedBlockPool::NewSlab()
{
    void* memory = std::exchange(m_spare, nullptr);
    if (memory == nullptr)
        memory = Platform::MapAlignedSlab(kSlabBytes);
    if (memory == nullptr)
        throw std::bad_alloc();
    auto* slab = static_cast<Slab*>(memory);
    slab->freed = nullptr;
    slab->unused = static_cast<char*>(memory) + RoundUp(sizeof(Slab));
    slab->end = static_cast<char*>(memory) + kSlabBytes;
    slab->live = 0;
    if (m_slabs == nullptr) {
        slab->next = slab->previous = slab;
        m_slabs = slab;
    } else {
        slab->next = m_slabs;
        slab->previous = m_slabs->previous;
        m_slabs->previous->next = slab;
        m_slabs->previous = slab;
    }
    return slab;
}

FixedBlockPool::Slab* FixedBlockPool::SlabWithRoom()
{
    const auto hasRoom = [this](const Slab* slab) {
        return slab->freed != nullptr || slab->unused + m_blockBytes <= slab->end;
    };
    if (m_current != nullptr && hasRoom(m_current))
        return m_current;
    // A pool holds a few slabs: looking through them all is cheap.
    if (Slab* slab = m_slabs; slab != nullptr) {
        do {
            if (hasRoom(slab))
                return slab;
            slab = slab->next;
        } while (slab != m_slabs);
    }
    return NewSlab();
}

void* FixedBlockPool::Allocate()
{
    std::lock_guard lock(m_lock);
    Slab* slab = SlabWithRoom();
    m_current = slab;
    void* block = slab->freed;
    if (block != nullptr) {
        ASAN_UNPOISON_MEMORY_REGION(block, m_blockBytes);
        slab->freed = *static_cast<void**>(block);
    } else {
        block = slab->unused;
        slab->unused += m_blockBytes;
    }
    ++slab->live;
    ++m_inUse;
    return block;
}

void FixedBlockPool::Free(void* block)
{
    if (block == nullptr)
        return;
    auto* slab = reinterpret_cast<Slab*>(reinterpret_cast<std::uintptr_t>(block) & ~(std::uintptr_t{kSlabBytes} - 1));
    std::lock_guard lock(m_lock);
    *static_cast<void**>(block) = slab->freed;
    slab->freed = block;
    // A freed item read again is caught where the sanitizer watches.
    ASAN_POISON_MEMORY_REGION(block, m_blockBytes);
    --m_inUse;
    if (--slab->live != 0)
        return;
    // The slab is empty: out of the ring, and kept or given back.
    if (slab->next == slab) {
        m_slabs = nullptr;
    } else {
        slab->previous->next = slab->next;
        slab->next->previous = slab->previous;
        if (m_slabs == slab)
            m_slabs = slab->next;
    }
    if (m_current == slab)
        m_current = nullptr;
    if (m_spare == nullptr) {
        ASAN_UNPOISON_MEMORY_REGION(slab, kSlabBytes);
        m_spare = slab;
    } else {
        GiveBack(slab);
    }
}

void FixedBlockPool::PrepareSpare()
{
    {
        std::lock_guard lock(m_lock);
        if (m_spare != nullptr)
            return;
    }
    // Mapped and touched outside the lock: the pool serves other threads meanwhile.
    void* memory = Platform::MapAlignedSlab(kSlabBytes);
    if (memory == nullptr)
        return;
    Platform::TouchPages(memory, kSlabBytes);
    {
        std::lock_guard lock(m_lock);
        if (m_spare == nullptr) {
            m_spare = static_cast<Slab*>(memory);
            return;
        }
    }
    // Another thread kept one first.
    GiveBack(memory);
}

std::size_t FixedBlockPool::BlocksInUse()
{
    std::lock_guard lock(m_lock);
    return m_inUse;
}

std::size_t FixedBlockPool::SlabCount()
{
    std::lock_guard lock(m_lock);
    std::size_t count = m_spare != nullptr ? 1 : 0;
    if (const Slab* slab = m_slabs; slab != nullptr) {
        do {
            ++count;
            slab = slab->next;
        } while (slab != m_slabs);
    }
    return count;
}

} // namespace QV
