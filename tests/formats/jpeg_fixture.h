// Builds JPEG files in memory with libjpeg for loader tests: any size, grey,
// colour or CMYK, baseline or progressive, with or without the JFIF header and
// its density, with extra marker segments (APP1 EXIF, APP13 IPTC...) written
// right after the library's own header.
#pragma once

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "formats/fixture_bytes.h"
#include "formats/jpeg/jpeg_library.h"

namespace QV::Test {

struct JpegMarker {
    int code;  // JPEG_APP0 + n, JPEG_COM
    Bytes data;
};

struct JpegFixture {
    int width = 16;
    int height = 8;
    int components = 3;  // 1 grey, 3 colour, 4 CMYK (samples stored as given, with the Adobe segment)
    bool ycck = false;   // CMYK coded as YCCK
    int quality = 90;
    bool fullChroma = false;  // colour sampled 1x1 as the luminance (4:4:4), not 2x2
    bool progressive = false;
    bool jfif = true;  // the JFIF header (grey and colour files)
    int densityUnit = 0;  // JFIF density: 0 aspect ratio only, 1 dots per inch, 2 dots per centimetre
    int xDensity = 1;
    int yDensity = 1;
    Bytes pixels{};  // top-down rows of width × components; empty: the pattern
    std::vector<JpegMarker> markers{};
};

namespace Detail {

struct JpegFixtureError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

inline void JpegFixtureErrorExit(j_common_ptr info)
{
    auto* error = reinterpret_cast<JpegFixtureError*>(info->err);
    info->err->format_message(info, error->message);
    std::longjmp(error->jump, 1);
}

// Only plain C objects live in this frame, so the long jump skips no destructor.
inline bool EncodeJpeg(const JpegFixture& fixture, const uint8_t* pixels, unsigned char** output,
                       unsigned long* outputSize, char* message)
{
    jpeg_compress_struct info;
    JpegFixtureError error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = JpegFixtureErrorExit;
    if (setjmp(error.jump)) {
        std::strcpy(message, error.message);
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, output, outputSize);
    info.image_width = static_cast<JDIMENSION>(fixture.width);
    info.image_height = static_cast<JDIMENSION>(fixture.height);
    info.input_components = fixture.components;
    info.in_color_space = fixture.components == 1 ? JCS_GRAYSCALE : fixture.components == 4 ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&info);
    if (fixture.ycck)
        jpeg_set_colorspace(&info, JCS_YCCK);
    info.write_JFIF_header = info.write_JFIF_header && fixture.jfif;
    info.density_unit = static_cast<UINT8>(fixture.densityUnit);
    info.X_density = static_cast<UINT16>(fixture.xDensity);
    info.Y_density = static_cast<UINT16>(fixture.yDensity);
    jpeg_set_quality(&info, fixture.quality, TRUE);
    if (fixture.fullChroma)
        info.comp_info[0].h_samp_factor = info.comp_info[0].v_samp_factor = 1;
    if (fixture.progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    for (const JpegMarker& marker : fixture.markers)
        jpeg_write_marker(&info, marker.code, marker.data.data(), static_cast<unsigned>(marker.data.size()));
    const std::size_t stride = static_cast<std::size_t>(fixture.width) * fixture.components;
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(pixels + stride * info.next_scanline);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

} // namespace Detail

// Throws std::runtime_error with libjpeg's message when it refuses the fixture.
inline Bytes BuildJpeg(const JpegFixture& fixture)
{
    const Bytes pixels =
        fixture.pixels.empty() ? PatternPixels(fixture.width, fixture.height, fixture.components) : fixture.pixels;
    unsigned char* output = nullptr;
    unsigned long outputSize = 0;
    char message[JMSG_LENGTH_MAX] = {};
    const bool built = Detail::EncodeJpeg(fixture, pixels.data(), &output, &outputSize, message);
    Bytes bytes;
    if (built)
        bytes.assign(output, output + outputSize);
    std::free(output);
    if (!built)
        throw std::runtime_error(std::string("BuildJpeg: ") + message);
    return bytes;
}

} // namespace QV::Test
