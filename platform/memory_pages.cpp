#include "platform/memory_pages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace QV::Platform {

namespace {

// `bytes` bytes aligned to `alignment` (a power of two), marked for large pages.
void* MapAligned(std::size_t bytes, std::size_t alignment)
{
    // The size and the alignment, then the unaligned head and tail are given back.
    const std::size_t mapped = bytes + alignment;
    void* raw = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (start + alignment - 1) & ~(std::uintptr_t{alignment} - 1);
    if (aligned > start)
        ::munmap(raw, aligned - start);
    if (const std::uintptr_t tail = start + mapped - (aligned + bytes); tail > 0)
        ::munmap(reinterpret_cast<void*>(aligned + bytes), tail);
    // Only a hint: without large pages the slab is mapped page by page as it is used.
    ::madvise(reinterpret_cast<void*>(aligned), bytes, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}

} // namespace

void* MapAlignedSlab(std::size_t bytes)
{
    return MapAligned(bytes, bytes);
}

void* MapLargePages(std::size_t bytes)
{
    return MapAligned(bytes, kLargePageBytes);
}

void TouchPages(void* pages, std::size_t bytes)
{
    if (pages == nullptr || bytes == 0)
        return;
#ifdef MADV_POPULATE_WRITE
    if (::madvise(pages, bytes, MADV_POPULATE_WRITE) == 0)
        return;
#endif
    // Kernels before 5.14 know no populating advice.
    const auto pageBytes = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    auto* bytesOf = static_cast<volatile char*>(pages);
    for (std::size_t at = 0; at < bytes; at += pageBytes)
        bytesOf[at] = 0;
}

void UnmapPages(void* pages, std::size_t bytes)
{
    if (pages != nullptr)
        ::munmap(pages, bytes);
}

} // namespace QV::Platform
