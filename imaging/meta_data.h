// One metadata entry of an image: a counted blob and its kind. Loaders make
// them, the property servers read and rewrite them, savers write them back.
#pragma once

#include <cstddef>
#include <utility>

#include "base/blob.h"

namespace QV {

// Kinds of metadata entries.
constexpr int MetaDataIptc = 3;
constexpr int MetaDataExif = 4;
constexpr int MetaDataIcc = 5;
constexpr int MetaDataXmp = 6;
constexpr int MetaDataJpegFile = 7;   // the JPEG file exactly as read, for lossless operations
constexpr int MetaDataLoaderOwn = 25; // a loader's own record; never carried to derived images
constexpr int MetaDataPngFile = 26;   // the PNG file exactly as read, rewritten chunk by chunk

struct MetaData {
    MetaData() = default;
    explicit MetaData(int kind) : Kind(kind) {}
    MetaData(int kind, Blob data) : Data(std::move(data)), Kind(kind) {}
    // A new blob holding a copy of the bytes (none for a size of 0). Throws
    // std::bad_alloc when the blob cannot be made.
    MetaData(std::size_t size, int kind, const void* bytes) : Kind(kind) { Data.Assign(size, bytes); }

    Blob Data;  // may be empty
    int Kind = 0;
};

} // namespace QV
