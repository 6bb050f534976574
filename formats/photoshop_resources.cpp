#include "formats/photoshop_resources.h"
#include "platform/byte_order.h"

#include <cstring>

namespace QV {
namespace {

constexpr std::size_t kSignatureBytes = 4;
constexpr std::size_t kIdBytes = 2;
constexpr std::size_t kSizeBytes = 4;

} // namespace

bool PhotoshopResourceReader::Next(PhotoshopResource& resource)
{
    // Signature, id and the name's length byte.
    if (m_offset >= m_size || m_size - m_offset < kSignatureBytes + kIdBytes + 1 ||
        std::memcmp(m_data + m_offset, "8BIM", kSignatureBytes) != 0)
        return false;
    const uint8_t* block = m_data + m_offset;
    const std::size_t left = m_size - m_offset;
    const uint16_t id = LoadBE16(block + 4);
    // The Pascal name with its length byte, padded to an even size.
    std::size_t nameBytes = 1 + static_cast<std::size_t>(block[6]);
    nameBytes += nameBytes & 1;
    const std::size_t sizeAt = kSignatureBytes + kIdBytes + nameBytes;
    if (left < sizeAt + kSizeBytes)
        return false;
    const uint64_t size = LoadBE32(block + sizeAt);
    const std::size_t dataAt = sizeAt + kSizeBytes;
    resource.Id = id;
    resource.Data = block + dataAt;
    if (size > left - dataAt) {
        resource.Length = left - dataAt;
        resource.Truncated = true;
        m_offset = m_size;
        return true;
    }
    resource.Length = static_cast<std::size_t>(size);
    resource.Truncated = false;
    const std::size_t padded = resource.Length + (resource.Length & 1);
    m_offset += padded > left - dataAt ? left : dataAt + padded;
    return true;
}

} // namespace QV
