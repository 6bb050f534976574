// Builds PNG files in memory with libpng for loader tests: any colour type, bit
// depth and interlacing, with a palette, a tRNS chunk and text chunks (tEXt, or
// iTXt as the XMP packet uses).
#pragma once

#include <csetjmp>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <png.h>

#include "formats/fixture_bytes.h"

namespace QV::Test {

struct PngText {
    std::string keyword;
    std::string text;
    bool international = false;  // iTXt, uncompressed
};

struct PngFixture {
    int width = 16;
    int height = 8;
    int colorType = PNG_COLOR_TYPE_RGB;
    int bitDepth = 8;
    bool interlaced = false;
    std::vector<png_color> palette{};  // PNG_COLOR_TYPE_PALETTE
    Bytes transparency{};              // tRNS: alpha per palette entry
    // tRNS of a grey or colour image: its one transparent value.
    std::optional<png_color_16> transparentColor{};
    std::vector<PngText> texts{};
    // Top-down rows exactly as PNG stores them (packed, 16-bit samples big-endian);
    // empty: the pattern, masked to the bit depth (and to the palette's size).
    Bytes rows{};
};

namespace Detail {

inline int PngChannels(int colorType)
{
    switch (colorType) {
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    case PNG_COLOR_TYPE_RGB: return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
    default: return 1;
    }
}

inline std::size_t PngRowBytes(const PngFixture& fixture)
{
    return (static_cast<std::size_t>(fixture.width) * PngChannels(fixture.colorType) * fixture.bitDepth + 7) / 8;
}

inline Bytes PngPatternRows(const PngFixture& fixture)
{
    const std::size_t rowBytes = PngRowBytes(fixture);
    Bytes rows(rowBytes * fixture.height);
    const int channels = PngChannels(fixture.colorType);
    const int samples = fixture.width * channels;
    int limit = (1 << fixture.bitDepth) - 1;
    if (fixture.colorType == PNG_COLOR_TYPE_PALETTE && !fixture.palette.empty())
        limit = static_cast<int>(fixture.palette.size()) - 1;
    for (int y = 0; y < fixture.height; ++y) {
        uint8_t* row = rows.data() + rowBytes * y;
        for (int s = 0; s < samples; ++s) {
            const int value = PatternSample(s / channels, y, s % channels) % (limit + 1);
            if (fixture.bitDepth == 16) {
                row[2 * s] = static_cast<uint8_t>(value);
                row[2 * s + 1] = static_cast<uint8_t>(value ^ 0x5A);
            } else if (fixture.bitDepth == 8) {
                row[s] = static_cast<uint8_t>(value);
            } else {
                const int perByte = 8 / fixture.bitDepth;
                const int shift = 8 - fixture.bitDepth * (s % perByte + 1);
                row[s / perByte] |= static_cast<uint8_t>(value << shift);
            }
        }
    }
    return rows;
}

inline void PngFixtureWrite(png_structp png, png_bytep data, png_size_t length)
{
    auto* output = static_cast<Bytes*>(png_get_io_ptr(png));
    output->insert(output->end(), data, data + length);
}

inline void PngFixtureError(png_structp png, png_const_charp message)
{
    std::strncpy(static_cast<char*>(png_get_error_ptr(png)), message, 255);
    png_longjmp(png, 1);
}

// Only plain C objects live in this frame, so the long jump skips no destructor;
// the output vector belongs to the caller.
inline bool EncodePng(const PngFixture& fixture, const uint8_t* rows, png_text* texts, int textCount, Bytes* output,
                      char* message)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, message, PngFixtureError, nullptr);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, output, PngFixtureWrite, nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(fixture.width), static_cast<png_uint_32>(fixture.height),
                 fixture.bitDepth, fixture.colorType, fixture.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!fixture.palette.empty())
        png_set_PLTE(png, info, fixture.palette.data(), static_cast<int>(fixture.palette.size()));
    if (!fixture.transparency.empty())
        png_set_tRNS(png, info, fixture.transparency.data(), static_cast<int>(fixture.transparency.size()), nullptr);
    if (fixture.transparentColor)
        png_set_tRNS(png, info, nullptr, 0, &*fixture.transparentColor);
    if (textCount > 0)
        png_set_text(png, info, texts, textCount);
    png_write_info(png, info);
    const int passes = png_set_interlace_handling(png);
    const std::size_t rowBytes = PngRowBytes(fixture);
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < fixture.height; ++y)
            png_write_row(png, rows + rowBytes * y);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace Detail

// Throws std::runtime_error with libpng's message when it refuses the fixture.
inline Bytes BuildPng(const PngFixture& fixture)
{
    const Bytes rows = fixture.rows.empty() ? Detail::PngPatternRows(fixture) : fixture.rows;
    if (rows.size() < Detail::PngRowBytes(fixture) * fixture.height)
        throw std::runtime_error("BuildPng: fewer row bytes than the size needs");
    std::vector<png_text> texts(fixture.texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        texts[i] = {};
        texts[i].compression = fixture.texts[i].international ? PNG_ITXT_COMPRESSION_NONE : PNG_TEXT_COMPRESSION_NONE;
        texts[i].key = const_cast<char*>(fixture.texts[i].keyword.c_str());
        texts[i].text = const_cast<char*>(fixture.texts[i].text.c_str());
        if (fixture.texts[i].international)
            texts[i].itxt_length = fixture.texts[i].text.size();
        else
            texts[i].text_length = fixture.texts[i].text.size();
    }
    Bytes output;
    char message[256] = {};
    if (!Detail::EncodePng(fixture, rows.data(), texts.data(), static_cast<int>(texts.size()), &output, message))
        throw std::runtime_error(std::string("BuildPng: ") + message);
    return output;
}

} // namespace QV::Test
