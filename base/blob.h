// A counted reference to one block of bytes (metadata, kept files, stream
// buffers). Copying a blob shares the block; the last release frees it. The
// block's bytes, header included, are counted in QV::ImageHeapBytes.
// Header-only so that the base library's memory streams can use it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "base/heap_counters.h"

namespace QV {

class IStreamIn;

// The 12-byte header in front of a blob's data.
struct tagBLOBDATA {
    uint32_t Bytes;  // whole block, header included
    uint32_t Heap;   // which heap the block came from; one heap here, always 0
    std::atomic<int32_t> RefCount;
};
static_assert(sizeof(tagBLOBDATA) == 12);

class Blob {
public:
    static constexpr std::size_t kHeaderBytes = sizeof(tagBLOBDATA);

    Blob() = default;
    Blob(const Blob& other) : m_block(other.m_block) { AddRef(m_block); }
    Blob(Blob&& other) noexcept : m_block(std::exchange(other.m_block, nullptr)) {}
    ~Blob() { Free(); }

    Blob& operator=(const Blob& other)
    {
        if (this != &other) {
            AddRef(other.m_block);
            ReleaseBlock(std::exchange(m_block, other.m_block));
        }
        return *this;
    }
    Blob& operator=(Blob&& other) noexcept
    {
        if (this != &other)
            ReleaseBlock(std::exchange(m_block, std::exchange(other.m_block, nullptr)));
        return *this;
    }

    // A new block of n data bytes with RefCount 0 and undefined data.
    static tagBLOBDATA* AllocData(std::size_t n)
    {
        if (n > UINT32_MAX - kHeaderBytes)
            throw std::bad_alloc();
        void* memory = std::malloc(kHeaderBytes + n);
        if (memory == nullptr)
            throw std::bad_alloc();
        auto* block = new (memory) tagBLOBDATA{static_cast<uint32_t>(kHeaderBytes + n), 0, {0}};
        ImageHeapBytes += static_cast<int64_t>(block->Bytes);
        return block;
    }

    void Allocate(std::size_t n) { Attach(AllocData(n)); }

    // A new block of n bytes that starts with as much of the old data as fits.
    void Resize(std::size_t n)
    {
        tagBLOBDATA* block = AllocData(n);
        const std::size_t keep = n < Size() ? n : Size();
        if (keep > 0)
            std::memcpy(DataOf(block), Data(), keep);
        Attach(block);
    }

    void Assign(std::size_t n, const void* data)
    {
        Free();
        if (n > 0) {
            Allocate(n);
            std::memcpy(Data(), data, n);
        }
    }

    void Free() { ReleaseBlock(std::exchange(m_block, nullptr)); }

    // The stream's size in bytes, taken in one read from its current position;
    // false for an empty stream, one too large for a blob (4 GiB less the
    // header), or a read that fails or delivers fewer bytes.
    bool Load(IStreamIn& stream);

    std::size_t Size() const { return m_block == nullptr ? 0 : m_block->Bytes - kHeaderBytes; }
    uint8_t* Data() const { return m_block == nullptr ? nullptr : DataOf(m_block); }
    bool IsEmpty() const { return m_block == nullptr; }
    int32_t RefCount() const { return m_block == nullptr ? 0 : m_block->RefCount.load(); }
    bool SharesBlockWith(const Blob& other) const { return m_block == other.m_block; }

private:
    static uint8_t* DataOf(tagBLOBDATA* block) { return reinterpret_cast<uint8_t*>(block) + kHeaderBytes; }
    static void AddRef(tagBLOBDATA* block)
    {
        if (block != nullptr)
            block->RefCount.fetch_add(1, std::memory_order_relaxed);
    }
    static void ReleaseBlock(tagBLOBDATA* block)
    {
        if (block != nullptr && block->RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
            FreeBlock(block);
    }
    // Kept out of line: inlined, GCC cannot see that a shared block survives a
    // release and warns of a use after free.
    [[gnu::noinline]] static void FreeBlock(tagBLOBDATA* block)
    {
        ImageHeapBytes -= static_cast<int64_t>(block->Bytes);
        block->~tagBLOBDATA();
        std::free(block);
    }
    void Attach(tagBLOBDATA* block)
    {
        AddRef(block);
        ReleaseBlock(std::exchange(m_block, block));
    }

    tagBLOBDATA* m_block = nullptr;
};

} // namespace QV
