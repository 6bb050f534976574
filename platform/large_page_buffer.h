// One large buffer of a size known in advance (a whole file read into memory,
// room for a whole encoded image), taken from the system in whole large pages
// where it offers them: a buffer of megabytes then costs a handful of page
// faults instead of one for every 4 KiB, which on a virtual machine can cost
// as much as filling the buffer. Buffers under one large page come from the
// heap, as they would gain nothing.
#pragma once

#include <cstddef>
#include <cstdint>

namespace QV::Platform {

class LargePageBuffer {
public:
    LargePageBuffer() = default;
    // `bytes` bytes of undefined content; throws std::bad_alloc when the
    // system refuses.
    explicit LargePageBuffer(std::size_t bytes);
    ~LargePageBuffer();
    LargePageBuffer(LargePageBuffer&& other) noexcept;
    LargePageBuffer& operator=(LargePageBuffer&& other) noexcept;
    LargePageBuffer(const LargePageBuffer&) = delete;
    LargePageBuffer& operator=(const LargePageBuffer&) = delete;

    uint8_t* Data() const { return m_data; }
    std::size_t Size() const { return m_size; }

private:
    void Release() noexcept;

    uint8_t* m_data = nullptr;
    std::size_t m_size = 0;
    // The length of the mapping; 0 when the buffer is on the heap.
    std::size_t m_mapped = 0;
};

} // namespace QV::Platform
