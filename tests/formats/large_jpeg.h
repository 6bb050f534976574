// Pictures larger than the program decodes whole, for the tests of what it
// shows, turns and thumbnails of them: a grey JPEG of any size written by
// libjpeg a row at a time straight into a file (a 24000 x 8000 panorama is
// never in memory whole), and a small JPEG whose frame header claims a size
// its few bytes cannot hold.
#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <vector>

#include "formats/fixture_bytes.h"
#include "formats/jpeg/jpeg_library.h"
#include "formats/jpeg_test_file.h"

namespace QV::Test {

// A 24000 x 8000 panorama: beyond the pixel budget (2^27 pixels), a half of
// it within.
constexpr int kPanoramaWidth = 24000;
constexpr int kPanoramaHeight = 8000;

// The grey shade of column x of a picture `width` wide: dark at the left,
// light at the right, so that a scaled or turned picture shows which way it went.
inline int LargeJpegShade(int x, int width) { return 32 + (x * 192) / width; }

// Writes a grey JPEG of `width` x `height` (shaded as LargeJpegShade, every
// row alike) at a low quality into the file: baseline, JFIF 1.01.
inline void WriteLargeGreyJpeg(const std::filesystem::path& path, int width, int height)
{
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!file)
        throw std::runtime_error("cannot write " + path.string());
    jpeg_compress_struct codec{};
    jpeg_error_mgr errors{};
    codec.err = jpeg_std_error(&errors);
    errors.error_exit = ThrowJpegLibraryError;
    jpeg_create_compress(&codec);
    const std::unique_ptr<jpeg_compress_struct, void (*)(jpeg_compress_struct*)> destroy(&codec,
                                                                                         &jpeg_destroy_compress);
    jpeg_stdio_dest(&codec, file.get());
    codec.image_width = static_cast<JDIMENSION>(width);
    codec.image_height = static_cast<JDIMENSION>(height);
    codec.input_components = 1;
    codec.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&codec);
    jpeg_set_quality(&codec, 20, TRUE);
    codec.dct_method = JDCT_IFAST;
    jpeg_start_compress(&codec, TRUE);
    std::vector<JSAMPLE> row(static_cast<std::size_t>(width));
    for (int x = 0; x < width; ++x)
        row[static_cast<std::size_t>(x)] = static_cast<JSAMPLE>(LargeJpegShade(x, width));
    JSAMPROW rows[1] = {row.data()};
    while (codec.next_scanline < codec.image_height)
        jpeg_write_scanlines(&codec, rows, 1);
    jpeg_finish_compress(&codec);
}

// A 16 x 8 grey JPEG whose frame header then says `width` x `height`: a few
// hundred bytes that claim a picture of gigabytes, with no data behind it.
inline Bytes JpegClaiming(int width, int height)
{
    constexpr uint8_t kBaselineFrame = 0xC0;  // SOF0
    Bytes file = WriteTestJpeg({}, 1);
    for (std::size_t i = 0; i + 8 < file.size(); ++i) {
        if (file[i] == 0xFF && file[i + 1] == kBaselineFrame) {
            file[i + 5] = static_cast<uint8_t>(height >> 8);
            file[i + 6] = static_cast<uint8_t>(height);
            file[i + 7] = static_cast<uint8_t>(width >> 8);
            file[i + 8] = static_cast<uint8_t>(width);
            return file;
        }
    }
    throw std::runtime_error("the test JPEG has no frame header");
}

} // namespace QV::Test
