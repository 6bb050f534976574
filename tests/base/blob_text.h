// Blobs made from the bytes of a text, and the text of a blob's bytes.
#pragma once

#include <string>
#include <string_view>

#include "base/blob.h"

namespace QV::Test {

inline Blob MakeBlob(std::string_view bytes)
{
    Blob blob;
    blob.Assign(bytes.size(), bytes.data());
    return blob;
}

inline std::string BlobText(const Blob& blob)
{
    return std::string(reinterpret_cast<const char*>(blob.Data()), blob.Size());
}

} // namespace QV::Test
