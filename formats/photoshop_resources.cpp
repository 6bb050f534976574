/*
 * Steps through image-resource blocks held in memory, and finds or builds the single block that
 * carries IPTC records. The reader keeps an offset that each successful call moves past one block,
 * so a caller repeats the call until it returns false. The search for IPTC does not use the
 * reader: it scans for the header bytes itself, and what the builder makes from at least one byte
 * of records can be found by it again.
 */
#include "formats/photoshop_resources.h"
#include "platform/byte_order.h"

#include <cstring>
#include <iterator>

namespace QV {
namespace {

constexpr std::size_t kSignatureBytes = 4;
constexpr std::size_t kIdBytes = 2;
constexpr std::size_t kSizeBytes = 4;
// The IPTC resource's signature and id as they stand in the data.
constexpr uint8_t kIptcResourceHeader[] = {'8', 'B', 'I', 'M', 0x04, 0x04};
// Signature and id, name length byte and pad byte, 4-byte size.
constexpr std::size_t kIptcResourceFixedBytes = 12;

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
    // An empty name takes 2 bytes, a name of 4 takes 6 (5 rounded up), and a name of 5 also takes
    // 6.
    nameBytes += nameBytes & 1;
    const std::size_t sizeAt = kSignatureBytes + kIdBytes + nameBytes;
    if (left < sizeAt + kSizeBytes)
        return false;
    const uint64_t size = LoadBE32(block + sizeAt);
    const std::size_t dataAt = sizeAt + kSizeBytes;
    resource.Id = id;
    resource.Data = block + dataAt;
    // The check above ensures left is at least dataAt, so the subtraction cannot wrap.
    if (size > left - dataAt) {
        resource.Length = left - dataAt;
        resource.Truncated = true;
        m_offset = m_size;
        return true;
    }
    resource.Length = static_cast<std::size_t>(size);
    resource.Truncated = false;
    const std::size_t padded = resource.Length + (resource.Length & 1);
    // The last block may lack its pad byte: with 3 data bytes at 12 and 15 left, padded is 4, so
    // the offset moves by 15 and stops exactly at the end.
    m_offset += padded > left - dataAt ? left : dataAt + padded;
    return true;
}

MetaData FindIptcResource(const uint8_t* data, std::size_t size)
{
    // The bound keeps the header and the name's length byte readable; null data skips the loop.
    for (std::size_t offset = 0; data != nullptr && size > offset + kIptcResourceFixedBytes; offset += 2) {
        if (std::memcmp(data + offset, kIptcResourceHeader, sizeof kIptcResourceHeader) != 0)
            continue;
        std::size_t position = offset + sizeof kIptcResourceHeader;
        const std::size_t nameBytes = (1 + std::size_t{data[position]} + 1) & ~std::size_t{1};
        position += nameBytes;
        if (position + kSizeBytes > size)
            break;
        const uint32_t length = LoadBE32(data + position);
        position += kSizeBytes;
        if (length <= size - position)
            return MetaData(length, MetaDataIptc, data + position);
        // The first header match decides: a size that does not fit ends the search, and later
        // matches are not tried.
        break;
    }
    return MetaData(MetaDataIptc);
}

std::vector<uint8_t> MakeIptcResource(const uint8_t* records, std::size_t size)
{
    std::vector<uint8_t> resource(std::begin(kIptcResourceHeader), std::end(kIptcResourceHeader));
    const auto length = static_cast<uint32_t>(size);
    // The stated size leaves out the pad byte: 5 bytes of records state 5 but make a block of 18.
    resource.insert(resource.end(), {0, 0, static_cast<uint8_t>(length >> 24), static_cast<uint8_t>(length >> 16),
                                     static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)});
    resource.insert(resource.end(), records, records + size);
    if (size % 2 != 0)
        resource.push_back(0);
    return resource;
}

} // namespace QV
