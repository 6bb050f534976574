// Small scanners over an EXIF block (the body of a JPEG APP1 segment that
// begins "Exif"): one picks the camera values of an image's properties record,
// one rewrites the block's pixel size and orientation for the image being
// written, and two read and set the description of IFD0. Not the full EXIF
// parser of the property servers. The loaders and writers, the lossless
// transformations and the description sheet call them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "imaging/image_properties.h"

namespace QV {

// Fills Orientation, ExposureTime, IsoSpeed, DateTaken, Aperture, FocalLength
// and FocalLength35mm from IFD0 and the sub-directories it names (never from
// IFD1, the thumbnail's directory); fields whose tags are absent or
// unreadable keep their values. Reads nothing outside the block, reports
// nothing and allocates nothing.
void ReadExifProperties(const uint8_t* block, std::size_t length, ImageProperties& properties);

// Rewrites the block in place: every PixelXDimension and PixelYDimension to
// the width and height (SHORT entries take the low 16 bits, LONG entries all
// 32, others stay), every Orientation to `orientation` (1 when the pixels were
// turned upright, otherwise the orientation the image still has). Writes
// nothing outside the block.
void UpdateExifDimensions(uint8_t* block, std::size_t length, int width, int height, int orientation);

// The bytes of IFD0's ImageDescription up to its first NUL; nothing when the
// block has none (or is no EXIF block).
std::optional<std::string> ReadExifImageDescription(const uint8_t* block, std::size_t length);
// A copy of the block whose IFD0 ImageDescription holds `text` and its NUL:
// in the value's own room when it fits, else after the block's last byte with
// the entry pointing there; everything else stays where it was. Nothing when
// the block has no ImageDescription (or is no EXIF block), or when the copy
// would be longer than `longest` bytes (a JPEG segment holds 65533).
std::optional<std::vector<uint8_t>> SetExifImageDescription(const uint8_t* block, std::size_t length,
                                                            std::string_view text, std::size_t longest);

} // namespace QV
