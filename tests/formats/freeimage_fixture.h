// Builds files of FreeImage's formats in memory for loader tests: a bitmap of
// any depth FreeImage has (1, 4, 8 with a palette or grey ramp; 16, 24, 32)
// filled with the pattern, saved in the given format; or any bitmap a test
// made, saved; and bytes loaded back with FreeImage to check what was written.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "formats/fixture_bytes.h"
#include "platform/freeimage.h"

namespace QV::Test {

struct FreeImageFixture {
    FREE_IMAGE_FORMAT format = FIF_GIF;
    int width = 16;
    int height = 8;
    int bitsPerPixel = 8;
    std::vector<RGBQUAD> palette;  // paletted depths; empty: a grey ramp
    int saveFlags = 0;
    int dotsPerMeter = 0;  // 0: FreeImage's default
};

// Throws std::runtime_error when FreeImage cannot save the bitmap.
inline Bytes SaveWithFreeImage(FREE_IMAGE_FORMAT format, FIBITMAP* bitmap, int flags = 0)
{
    FIMEMORY* memory = FreeImage_OpenMemory();
    const bool saved = memory != nullptr && FreeImage_SaveToMemory(format, bitmap, memory, flags);
    Bytes bytes;
    BYTE* data = nullptr;
    DWORD size = 0;
    if (saved && FreeImage_AcquireMemory(memory, &data, &size))
        bytes.assign(data, data + size);
    if (memory != nullptr)
        FreeImage_CloseMemory(memory);
    if (bytes.empty())
        throw std::runtime_error("SaveWithFreeImage: FreeImage did not save the bitmap");
    return bytes;
}

// Null when FreeImage cannot read the bytes as that format.
inline Platform::FreeImageBitmap LoadWithFreeImage(FREE_IMAGE_FORMAT format, Bytes bytes)
{
    FIMEMORY* memory = FreeImage_OpenMemory(bytes.data(), static_cast<DWORD>(bytes.size()));
    Platform::FreeImageBitmap bitmap(FreeImage_LoadFromMemory(format, memory, 0));
    FreeImage_CloseMemory(memory);
    return bitmap;
}

// Throws std::runtime_error when FreeImage cannot make or save the bitmap.
inline Bytes BuildWithFreeImage(const FreeImageFixture& fixture)
{
    const Platform::FreeImageBitmap owner(FreeImage_Allocate(fixture.width, fixture.height, fixture.bitsPerPixel));
    FIBITMAP* const bitmap = owner.get();
    if (bitmap == nullptr)
        throw std::runtime_error("BuildWithFreeImage: no bitmap of that depth");
    if (fixture.dotsPerMeter != 0) {
        FreeImage_SetDotsPerMeterX(bitmap, static_cast<unsigned>(fixture.dotsPerMeter));
        FreeImage_SetDotsPerMeterY(bitmap, static_cast<unsigned>(fixture.dotsPerMeter));
    }
    if (RGBQUAD* palette = FreeImage_GetPalette(bitmap)) {
        const unsigned entries = FreeImage_GetColorsUsed(bitmap);
        for (unsigned i = 0; i < entries; ++i) {
            if (i < fixture.palette.size()) {
                palette[i] = fixture.palette[i];
            } else {
                const auto level = static_cast<BYTE>(entries > 1 ? i * 255 / (entries - 1) : 0);
                palette[i] = {level, level, level, 0};
            }
        }
    }
    const unsigned pitch = FreeImage_GetPitch(bitmap);
    const unsigned rowBytes = FreeImage_GetLine(bitmap);
    const unsigned entries = FreeImage_GetColorsUsed(bitmap);
    for (int y = 0; y < fixture.height; ++y) {
        // FreeImage keeps its rows bottom-up.
        BYTE* row = FreeImage_GetBits(bitmap) + pitch * static_cast<unsigned>(fixture.height - 1 - y);
        for (unsigned i = 0; i < rowBytes; ++i) {
            BYTE value = PatternSample(static_cast<int>(i), y, 0);
            if (fixture.bitsPerPixel == 8 && entries > 0)
                value = static_cast<BYTE>(value % entries);
            row[i] = value;
        }
    }
    return SaveWithFreeImage(fixture.format, bitmap, fixture.saveFlags);
}

} // namespace QV::Test
