/*
 * Allocates memory blocks whose sizes are added up in the shared counter TempBufferBytes. Each
 * size is kept in a header before the caller's bytes, so freeing or resizing needs only the
 * pointer. That pointer is not the one malloc returned, so a block, including a string from
 * DuplicateString, must go back through FreeCountedBlock and never to plain free.
 */
#include "base/referenced.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <new>

#include "base/heap_counters.h"

namespace QV {
namespace {

// The block's size lives in a header in front of it; the header is as large as
// the strictest alignment so the caller's bytes stay aligned.
constexpr std::size_t kHeaderSize = alignof(std::max_align_t);

std::size_t& StoredSize(void* base) { return *static_cast<std::size_t*>(base); }
void* BaseOf(void* block) { return static_cast<unsigned char*>(block) - kHeaderSize; }
void* BlockOf(void* base) { return static_cast<unsigned char*>(base) + kHeaderSize; }

} // namespace

void* AllocCounted(std::size_t bytes)
{
    // Without this test the sum with the header could wrap round and yield a block far too small.
    if (bytes > SIZE_MAX - kHeaderSize)
        throw std::bad_alloc();
    void* base = std::malloc(kHeaderSize + bytes);
    if (base == nullptr)
        throw std::bad_alloc();
    StoredSize(base) = bytes;
    TempBufferBytes += static_cast<int64_t>(bytes);
    return BlockOf(base);
}

void* ReallocCounted(void* block, std::size_t bytes)
{
    if (block == nullptr)
        return AllocCounted(bytes);
    if (bytes > SIZE_MAX - kHeaderSize)
        throw std::bad_alloc();
    void* oldBase = BaseOf(block);
    // Read before realloc, which may release the old block. If realloc fails, that block and the
    // counter are unchanged and the caller still owns it; shrinking from 100 to 40 bytes moves the
    // counter by -60.
    const std::size_t oldSize = StoredSize(oldBase);
    void* base = std::realloc(oldBase, kHeaderSize + bytes);
    if (base == nullptr)
        throw std::bad_alloc();
    StoredSize(base) = bytes;
    TempBufferBytes += static_cast<int64_t>(bytes) - static_cast<int64_t>(oldSize);
    return BlockOf(base);
}

wchar_t* DuplicateString(const wchar_t* text)
{
    if (text == nullptr)
        return nullptr;
    const std::size_t length = std::wcslen(text) + 1;
    auto* copy = static_cast<wchar_t*>(AllocCounted(length * sizeof(wchar_t)));
    std::memcpy(copy, text, length * sizeof(wchar_t));
    return copy;
}

void FreeCountedBlock(void* block)
{
    if (block == nullptr)
        return;
    void* base = BaseOf(block);
    TempBufferBytes -= static_cast<int64_t>(StoredSize(base));
    std::free(base);
}

} // namespace QV
