// The EXIF quick reader runs on every EXIF segment a JPEG decode meets, so it
// must stay far cheaper than a full parse: measured against libexif loading the
// same block (the full parser the property servers use), in one run.
#include <benchmark/benchmark.h>

#include <libexif/exif-data.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "formats/exif_quick_reader.h"

namespace {

// A camera-like block: IFD0 with a dozen entries, an EXIF directory with
// thirty, an interoperability directory and IFD1, big-endian.
std::vector<uint8_t> CameraBlock()
{
    std::vector<uint8_t> t = {'M', 'M', 0, 42, 0, 0, 0, 8};
    auto put16 = [&t](uint16_t v) { t.insert(t.end(), {uint8_t(v >> 8), uint8_t(v)}); };
    auto put32 = [&t](uint32_t v) { t.insert(t.end(), {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}); };
    auto directory = [&](const std::vector<uint16_t>& tags, uint32_t subAt, uint16_t subTag, uint32_t next) {
        put16(static_cast<uint16_t>(tags.size()));
        for (uint16_t tag : tags) {
            put16(tag);
            if (tag == subTag) {
                put16(4);
                put32(1);
                put32(subAt);
            } else {
                put16(3);
                put32(1);
                put32(0x00010000);
            }
        }
        put32(next);
    };
    std::vector<uint16_t> ifd0 = {256, 257, 258, 259, 262, 271, 272, 274, 282, 283, 296, 305, 306, 34665};
    std::vector<uint16_t> exif;
    for (uint16_t tag = 33434; exif.size() < 29; tag += 97)
        exif.push_back(tag);
    exif.push_back(40965);
    const uint32_t exifAt = 8 + 2 + 12 * static_cast<uint32_t>(ifd0.size()) + 4;
    const uint32_t interopAt = exifAt + 2 + 12 * static_cast<uint32_t>(exif.size()) + 4;
    const uint32_t ifd1At = interopAt + 2 + 12 * 2 + 4;
    directory(ifd0, exifAt, 34665, ifd1At);
    directory(exif, interopAt, 40965, 0);
    directory({1, 2}, 0, 0, 0);
    directory({259, 282, 283, 296}, 0, 0, 0);
    std::vector<uint8_t> block(6 + t.size());
    std::memcpy(block.data(), "Exif\0\0", 6);
    std::memcpy(block.data() + 6, t.data(), t.size());
    return block;
}

void QuickReader(benchmark::State& state)
{
    const std::vector<uint8_t> block = CameraBlock();
    for (auto _ : state) {
        QV::ImageProperties properties;
        QV::ReadExifProperties(block.data(), block.size(), properties);
        benchmark::DoNotOptimize(properties);
    }
}
BENCHMARK(QuickReader);

void LibExifLoad(benchmark::State& state)
{
    const std::vector<uint8_t> block = CameraBlock();
    for (auto _ : state) {
        ExifData* data = exif_data_new_from_data(block.data(), static_cast<unsigned int>(block.size()));
        benchmark::DoNotOptimize(data);
        exif_data_unref(data);
    }
}
BENCHMARK(LibExifLoad);

} // namespace
