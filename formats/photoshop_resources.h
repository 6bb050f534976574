// Walks Photoshop image-resource blocks ("8BIM", id, padded Pascal name, size,
// data padded to even length), as JPEG APP13 segments and PSD files carry
// them. Reading only; nothing outside the data is touched.
#pragma once

#include <cstddef>
#include <cstdint>

namespace QV {

constexpr uint16_t kPhotoshopIptcResource = 0x0404;  // IPTC-NAA records

struct PhotoshopResource {
    uint16_t Id = 0;
    const uint8_t* Data = nullptr;
    std::size_t Length = 0;  // bytes of Data that are there
    bool Truncated = false;  // the block's size runs past the data
};

class PhotoshopResourceReader {
public:
    PhotoshopResourceReader(const uint8_t* data, std::size_t size) : m_data(data), m_size(data == nullptr ? 0 : size) {}

    // The next block; false at the end of the data or at bytes that are no
    // block. A block cut short by the end of the data is returned with what
    // there is of it, and ends the walk.
    bool Next(PhotoshopResource& resource);

private:
    const uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_offset = 0;
};

} // namespace QV
