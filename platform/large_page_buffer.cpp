/*
 * Takes a request under one large page from the heap and a larger one as a mapping, with m_mapped,
 * 0 for heap memory, telling Release which way to give the buffer back, also after a move.
 */
#include "platform/large_page_buffer.h"

#include <cstdlib>
#include <new>
#include <utility>

#include "platform/memory_pages.h"

namespace QV::Platform {

LargePageBuffer::LargePageBuffer(std::size_t bytes) : m_size(bytes)
{
    if (bytes < kLargePageBytes) {
        // malloc(0) may return null, which the check below would take for a failure, so an empty
        // buffer asks for one byte.
        m_data = static_cast<uint8_t*>(std::malloc(bytes > 0 ? bytes : 1));
        if (m_data == nullptr)
            throw std::bad_alloc();
        return;
    }
    // Keeps the rounding up to whole large pages below from wrapping round to a small length.
    if (bytes > SIZE_MAX - kLargePageBytes)
        throw std::bad_alloc();
    const std::size_t mapped = (bytes + kLargePageBytes - 1) & ~(kLargePageBytes - 1);
    m_data = static_cast<uint8_t*>(MapLargePages(mapped));
    if (m_data == nullptr)
        throw std::bad_alloc();
    m_mapped = mapped;
}

LargePageBuffer::~LargePageBuffer()
{
    Release();
}

LargePageBuffer::LargePageBuffer(LargePageBuffer&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0)),
      m_mapped(std::exchange(other.m_mapped, 0))
{
}

LargePageBuffer& LargePageBuffer::operator=(LargePageBuffer&& other) noexcept
{
    if (this != &other) {
        Release();
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
        m_mapped = std::exchange(other.m_mapped, 0);
    }
    return *this;
}

void LargePageBuffer::Release() noexcept
{
    if (m_mapped > 0)
        UnmapPages(m_data, m_mapped);
    else
        std::free(m_data);
    m_data = nullptr;
    m_size = 0;
    m_mapped = 0;
}

} // namespace QV::Platform
