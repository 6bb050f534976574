// The camera and resolution values of an image, as loaders find them in the
// file's header and EXIF block, and their display texts for the information
// panels, the folder columns and the web pages.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win_types.h"

namespace QV {

// An unsigned EXIF rational; a denominator of 0 means the value is absent.
struct URational {
    uint32_t Numerator = 0;
    uint32_t Denominator = 0;

    bool operator==(const URational&) const = default;
};

// Eighteen 32-bit words, copied as a whole.
struct ImageProperties {
    int32_t XPelsPerMeter = 2834;  // 72 dots per inch
    int32_t YPelsPerMeter = 2834;
    SIZE OriginalImageSize = {0, 0};
    int32_t OriginalBpp = 8;  // a PixelFormat code: the format the loader delivered
    int32_t Reserved = 0;
    URational Aperture;  // APEX aperture value
    uint32_t IsoSpeed = 0;
    uint32_t WhiteBalance = 0;
    URational ExposureTime;  // seconds
    URational FocalLength;   // millimetres
    int32_t FocalLength35mm = 0;
    int32_t Orientation = 1;  // EXIF orientation 1-8
    FILETIME DateTaken = {0, 0};

    bool operator==(const ImageProperties& other) const;

    // Each text is empty when its value is absent.
    std::wstring FormatAperture() const;      // "f/2.8"
    std::wstring FormatIso() const;           // "200"
    std::wstring FormatWhiteBalance() const;  // "1"
    std::wstring FormatExposure() const;      // "1/250 s", "2 s"
    std::wstring FormatFocalLength() const;   // "5.8 mm (35mm film eq)"
};
static_assert(sizeof(ImageProperties) == 18 * 4);

} // namespace QV
