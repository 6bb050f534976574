// Global memory handles: the movable blocks in which the clipboard, drag and
// drop and the scanner hand over data (a packed DIB, a drop effect). Here a
// handle is one heap block that knows its size; locking gives its bytes.
#pragma once

#include <cstddef>

#include "platform/win_types.h"

struct GlobalMemoryBlock;
typedef GlobalMemoryBlock* HGLOBAL;

constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GMEM_SHARE = 0x2000;

namespace QV::Platform {

// A block of `bytes` bytes, always zeroed here; null when the heap refuses.
HGLOBAL GlobalAlloc(UINT flags, std::size_t bytes);
// The block's bytes; null for a null handle. Blocks never move, so the
// lock count is not kept.
void* GlobalLock(HGLOBAL memory);
bool GlobalUnlock(HGLOBAL memory);
// The size it was allocated with; 0 for a null handle.
std::size_t GlobalSize(HGLOBAL memory);
// Null on success (also for a null handle), as the platform answers.
HGLOBAL GlobalFree(HGLOBAL memory);

// Owns one handle and frees it when the scope ends, unless released.
class ScopedGlobal {
public:
    explicit ScopedGlobal(HGLOBAL memory = nullptr) : m_memory(memory) {}
    ~ScopedGlobal() { GlobalFree(m_memory); }
    ScopedGlobal(const ScopedGlobal&) = delete;
    ScopedGlobal& operator=(const ScopedGlobal&) = delete;

    HGLOBAL get() const { return m_memory; }
    HGLOBAL release()
    {
        HGLOBAL memory = m_memory;
        m_memory = nullptr;
        return memory;
    }

private:
    HGLOBAL m_memory;
};

} // namespace QV::Platform
