#include "base/stream_blob.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace QV {
namespace {

constexpr uint64_t kLargestBlob = UINT32_MAX - Blob::kHeaderBytes;

// Copies what lies between the position and the end of the data, up to `count`
// bytes, and advances the position.
DWORD ReadAt(const uint8_t* data, uint64_t size, DWORD& position, void* buffer, DWORD count)
{
    const uint64_t available = position < size ? size - position : 0;
    const auto delivered = static_cast<DWORD>(std::min<uint64_t>(count, available));
    if (delivered > 0)
        std::memcpy(buffer, data + position, delivered);
    position += delivered;
    return delivered;
}

// Positions are 32-bit, so a distance beyond ±2^40 lands where the largest one
// would; clamping it first keeps the arithmetic from overflowing.
int64_t SeekTarget(int origin, LONGLONG distance, uint64_t size, DWORD position)
{
    constexpr int64_t kFar = int64_t{1} << 40;
    distance = std::clamp<int64_t>(distance, -kFar, kFar);
    switch (origin) {
    case FILE_BEGIN:
        return distance;
    case FILE_END:
        return static_cast<int64_t>(size) - distance;
    default:
        return static_cast<int64_t>(position) + distance;
    }
}

} // namespace

// StreamBlob

StreamBlob::StreamBlob(Blob* blob) : m_blob(blob), m_dataSize(blob->Size()) {}

bool StreamBlob::Read(void* buffer, DWORD count, DWORD* read)
{
    const DWORD delivered = ReadAt(m_blob->Data(), m_dataSize, m_position, buffer, count);
    if (read != nullptr)
        *read = delivered;
    return delivered > 0;
}

bool StreamBlob::Write(const void* buffer, DWORD count, DWORD* written)
{
    const uint64_t end = static_cast<uint64_t>(m_position) + count;
    const uint64_t needed = std::max<uint64_t>(m_dataSize, end);
    Reserve(needed);
    uint8_t* data = m_blob->Data();
    if (m_position > m_dataSize)
        std::memset(data + m_dataSize, 0, m_position - m_dataSize);
    if (count > 0)
        std::memcpy(data + m_position, buffer, count);
    m_position = static_cast<DWORD>(end);
    m_dataSize = needed;
    if (written != nullptr)
        *written = count;
    return true;
}

ULONGLONG StreamBlob::Seek(int origin, LONGLONG distance)
{
    const int64_t target = SeekTarget(origin, distance, m_dataSize, m_position);
    m_position = static_cast<DWORD>(std::clamp<int64_t>(target, 0, kLargestBlob));
    Reserve(std::max<uint64_t>(m_dataSize, m_position));
    return m_position;
}

bool StreamBlob::Close(IStatus*)
{
    if (m_blob->Size() != m_dataSize)
        m_blob->Resize(m_dataSize);
    return true;
}

// Doubles the capacity, never to less than needed, so that a stream written in
// many pieces (a TIFF of hundreds of megabytes) copies its content a few times
// in all rather than once per megabyte; Close gives the spare room back. A
// blob without a block gets exactly `needed`.
void StreamBlob::Reserve(uint64_t needed)
{
    const uint64_t capacity = m_blob->Size();
    if (capacity >= needed)
        return;
    if (needed > kLargestBlob)
        throw std::bad_alloc();
    const uint64_t grown = m_blob->IsEmpty() ? needed : capacity * 2;
    m_blob->Resize(std::clamp(grown, needed, kLargestBlob));
}

// StreamConstBlob

StreamConstBlob::StreamConstBlob(const Blob& blob) : StreamConstBlob(blob.Data(), blob.Size()) {}

StreamConstBlob::StreamConstBlob(const uint8_t* data, ULONGLONG size) : m_data(data), m_size(size) {}

bool StreamConstBlob::Read(void* buffer, DWORD count, DWORD* read)
{
    const DWORD delivered = ReadAt(m_data, m_size, m_position, buffer, count);
    if (read != nullptr)
        *read = delivered;
    return delivered > 0;
}

ULONGLONG StreamConstBlob::Seek(int origin, LONGLONG distance)
{
    const int64_t last = m_size == 0 ? 0 : static_cast<int64_t>(std::min<uint64_t>(m_size - 1, UINT32_MAX));
    m_position = static_cast<DWORD>(std::clamp<int64_t>(SeekTarget(origin, distance, m_size, m_position), 0, last));
    return m_position;
}

} // namespace QV
