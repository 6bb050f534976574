// Pictures that arrive by paste or drop rather than from a file: the bytes a
// receiver got under one of the formats the program itself offers ("image/png"
// and "image/bmp", a BMP file around a DIB). Such bytes come from any program
// and are read as outside input: only the format they were offered under is
// tried, and what does not decode is refused.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "imaging/image.h"

namespace QV {

// The MIME names of the formats ReadDroppedImage takes.
inline constexpr std::string_view kDroppedPngFormat = "image/png";
inline constexpr std::string_view kDroppedBmpFormat = "image/bmp";

// True when `format` is one that ReadDroppedImage reads.
bool IsDroppedImageFormat(std::string_view format);

// Decodes the bytes offered under `format` into `image`, which then has no
// file and no format (LoaderName empty) behind it. PNG goes through the PNG reader, BMP through the bitmap
// reader and its DIB decoder. False, the image unchanged, for another format
// or bytes that are not a picture of that format. Throws std::bad_alloc when a
// picture the bytes can hold does not fit in memory.
bool ReadDroppedImage(std::string_view format, std::span<const uint8_t> bytes, Image& image);

} // namespace QV
