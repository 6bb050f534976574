// One metadata entry of an image: a counted blob (or, for a whole file as read,
// a reference to that file) and its kind. Loaders make them, the property
// servers read and rewrite them, savers write them back.
#pragma once

#include <cstddef>
#include <utility>

#include "base/blob.h"
#include "base/referenced.h"
#include "imaging/kept_file.h"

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

    // The entry's bytes: its blob, or its kept file read afresh. Throws
    // kept_file_changed when the kept file is no longer the one read.
    Blob ReadBytes() const { return File.IsNull() ? Data : File->Read(); }
    // Whether ReadBytes can give the entry's bytes: always for a blob, for a
    // kept file while it is still the one read.
    bool IsReadable() const { return File.IsNull() || File->IsUnchanged(); }

    Blob Data;  // may be empty
    int Kind = 0;
    // Set instead of Data for a file kept by reference (the kinds that hold a
    // whole file as read: 7 and 26).
    RefPtr<const KeptFile> File;
};

} // namespace QV
