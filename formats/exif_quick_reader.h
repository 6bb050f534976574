// Two small scanners over an EXIF block (the body of a JPEG APP1 segment that
// begins "Exif"): one picks the camera values of an image's properties record,
// the other rewrites the block's pixel size and orientation for the image being
// written. Not the full EXIF parser of the property servers. The JPEG loader
// and writer and the lossless transformations call them.
#pragma once

#include <cstddef>
#include <cstdint>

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

} // namespace QV
