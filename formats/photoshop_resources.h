// Walks Photoshop image-resource blocks ("8BIM", id, padded Pascal name, size,
// data padded to even length), as JPEG APP13 segments and PSD files carry
// them; finds and makes the block of IPTC records that TIFF's Photoshop tag
// and PNG's raw IPTC profile carry. Nothing outside the data is touched.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "imaging/meta_data.h"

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

// The IPTC records of the first IPTC resource on an even offset of the data
// (a block need not start it); an entry without data when there is none or
// its size runs past the data.
MetaData FindIptcResource(const uint8_t* data, std::size_t size);
// The records as the one image resource of a block: signature, id, empty
// name, big-endian size, the records, a pad byte to an even size.
std::vector<uint8_t> MakeIptcResource(const uint8_t* records, std::size_t size);

} // namespace QV
