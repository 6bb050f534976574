/*
 * Each handle points at a header holding the size, and the caller's bytes start right behind it in
 * the same heap block.
 */
#include "platform/global_memory.h"

#include <cstdint>
#include <cstdlib>
#include <new>

// The size first, then the bytes, aligned for any value a caller stores.
struct alignas(std::max_align_t) GlobalMemoryBlock {
    std::size_t size;
};

namespace QV::Platform {

HGLOBAL GlobalAlloc(UINT /*flags*/, std::size_t bytes)
{
    // Keeps the sum below from wrapping, which would give a huge request a tiny block.
    if (bytes > SIZE_MAX - sizeof(GlobalMemoryBlock))
        return nullptr;
    void* memory = std::calloc(1, sizeof(GlobalMemoryBlock) + bytes);
    if (memory == nullptr)
        return nullptr;
    auto* block = new (memory) GlobalMemoryBlock{bytes};
    return block;
}

// Steps over one whole header, so the bytes keep the header's alignment.
void* GlobalLock(HGLOBAL memory) { return memory == nullptr ? nullptr : memory + 1; }

bool GlobalUnlock(HGLOBAL memory) { return memory != nullptr; }

std::size_t GlobalSize(HGLOBAL memory) { return memory == nullptr ? 0 : memory->size; }

HGLOBAL GlobalFree(HGLOBAL memory)
{
    std::free(memory);
    return nullptr;
}

} // namespace QV::Platform
