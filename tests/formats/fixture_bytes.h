// Shared pieces of the fixture builders: a deterministic pixel pattern, and the
// built bytes as a blob (for the memory streams) or a file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "base/blob.h"
#include "imaging/meta_data.h"

namespace QV::Test {

using Bytes = std::vector<uint8_t>;

// Sample c of pixel (x, y): varies in every direction and channel, so a row or
// channel out of place changes the picture.
inline uint8_t PatternSample(int x, int y, int c) { return static_cast<uint8_t>(x * 37 + y * 71 + c * 101 + x * y); }

// Top-down rows of width × channels bytes each (no padding).
inline Bytes PatternPixels(int width, int height, int channels)
{
    Bytes pixels(static_cast<std::size_t>(width) * height * channels);
    std::size_t i = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c)
                pixels[i++] = PatternSample(x, y, c);
    return pixels;
}

// A metadata entry of that kind holding the bytes.
inline MetaData MetaDataEntry(int kind, const Bytes& bytes)
{
    MetaData entry(kind);
    entry.Data.Assign(bytes.size(), bytes.data());
    return entry;
}

inline Blob ToBlob(const Bytes& bytes)
{
    Blob blob;
    blob.Assign(bytes.size(), bytes.data());
    return blob;
}

inline Bytes ReadBytes(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::filesystem::path& path, const Bytes& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<std::streamsize>(bytes.size()));
}

} // namespace QV::Test
