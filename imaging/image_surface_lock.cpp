/*
 * Gives the page formats one interface of 32-bit values. CImageLockBase::Create picks the class
 * for a page's format; each class then turns (x, y) into a byte or bit position in the row from
 * Row(y) and reads or writes there directly, so a write is in the page at once and there is no
 * closing step. Runs are read through the shared row converters or a plain copy and written
 * through the small Store helpers here. RenderLine builds on the virtual GetLine, so it serves
 * every format without an override, and the locks hold no state beyond their Page.
 */
#include "imaging/image_surface_lock.h"

#include <bit>
#include <cstring>
#include <new>

#include "imaging/row_converters.h"
#include "platform/byte_order.h"

namespace QV {
namespace {

// The memcpy calls in the two 32-bit classes copy values straight between memory and rows, which
// gives blue, green, red, top byte only on a little-endian machine. Store16 and Store24 write byte
// by byte and would work without this.
static_assert(std::endian::native == std::endian::little, "rows hold little-endian 16- and 32-bit pixels");

void Store16(uint8_t* p, uint32_t value)
{
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
}

// Stores a palette index of bitsPerPixel (1, 2 or 4) bits at column x of a
// packed row, the first pixel of each byte in its most significant bits.
void StoreIndex(uint8_t* row, int x, int bitsPerPixel, uint32_t index)
{
    // For example, 2-bit index 2 at x = 5: four pixels a byte, shift 8 - 2 * (1 + 1) = 4, mask
    // 0x30, so 0x20 goes into row[1].
    const int perByte = 8 / bitsPerPixel;
    const int shift = 8 - bitsPerPixel * (x % perByte + 1);
    const uint32_t mask = ((1u << bitsPerPixel) - 1) << shift;
    uint8_t& byte = row[x / perByte];
    // Only this pixel's bits change, so a run may start or end inside a byte without harming its
    // neighbours. Index bits above the pixel's width are masked off: 5 stored in 2 bits becomes 1.
    // As this reads and rewrites the whole byte, two threads must not write pixels that share one.
    byte = static_cast<uint8_t>((byte & ~mask) | ((index << shift) & mask));
}

void StoreIndices(uint8_t* row, const uint32_t* src, int x, int count, int bitsPerPixel)
{
    for (int i = 0; i < count; ++i)
        StoreIndex(row, x + i, bitsPerPixel, src[i]);
}

// Keeps the top five bits of each channel and leaves bit 15 clear. 0x00FF8040 gives red 31, green
// 16, blue 8, packed as 0x7E08.
uint32_t Pack555(uint32_t v) { return ((v >> 19) & 0x1F) << 10 | ((v >> 11) & 0x1F) << 5 | ((v >> 3) & 0x1F); }
// Green keeps six bits here, hence the shift by 10 instead of 11: 0x00FF8040 gives red 31, green
// 32, blue 8, packed as 0xFC08.
uint32_t Pack565(uint32_t v) { return ((v >> 19) & 0x1F) << 11 | ((v >> 10) & 0x3F) << 5 | ((v >> 3) & 0x1F); }

// Each value over the background colour (a COLORREF, red in the low byte) by
// its top byte; the shift divides by 256, so opaque 255 comes out as 254.
void CompositeOverBackground(uint32_t* values, int count, COLORREF background)
{
    // The background has red in its low byte and the values have blue there, so the channels are
    // taken out by name before they are mixed.
    const uint32_t backBlue = GetBValue(background);
    const uint32_t backGreen = GetGValue(background);
    const uint32_t backRed = GetRValue(background);
    for (int i = 0; i < count; ++i) {
        const uint32_t v = values[i];
        const uint32_t a = v >> 24;
        // For example, blue 200 with alpha 128 over background blue 100: (200 * 128 + 100 * 127)
        // >> 8 = 149. The two weights add up to 255, so the sum stays below 65536 and the result
        // fits its byte without clamping.
        const uint32_t blue = ((v & 0xFF) * a + backBlue * (255 - a)) >> 8;
        const uint32_t green = (((v >> 8) & 0xFF) * a + backGreen * (255 - a)) >> 8;
        const uint32_t red = (((v >> 16) & 0xFF) * a + backRed * (255 - a)) >> 8;
        values[i] = blue | green << 8 | red << 16;
    }
}

// One pixel through a row converter.
uint32_t ConvertOne(void (*convert)(uint32_t*, const uint8_t*, int, int), const uint8_t* row, int x)
{
    // The converters take the count before the start column, the reverse of GetLine's order. With
    // count 1 they write just this one value, so a single pixel decodes exactly as it would within
    // a run.
    uint32_t value;
    convert(&value, row, 1, x);
    return value;
}

// Packs a run of values into 16-bit words.
void StoreWords(uint8_t* row, const uint32_t* src, int x, int count, uint32_t (*pack)(uint32_t))
{
    // The offset is in bytes, two per pixel, and pack selects 5-5-5 or 5-6-5 for the same loop.
    uint8_t* p = row + 2 * x;
    for (int i = 0; i < count; ++i, p += 2)
        Store16(p, pack(src[i]));
}

// The allocation can throw std::bad_alloc, which Create turns into a null result.
template <typename Lock>
RefPtr<IImageSurfaceLock> MakeLock(const Page& page)
{
    return RefPtr<IImageSurfaceLock>(new RefObj<Lock>(page));
}

} // namespace

RefPtr<IImageSurfaceLock> CImageLockBase::Create(const Page& page)
{
    if (page.IsNull())
        return nullptr;
    try {
        // There is no default case: a format not listed leaves the switch and reaches the null
        // return at the end. A new pixel format needs its class and a case here.
        switch (page.GetFormat()) {
        case PixelFormat1: return MakeLock<CImageLock1>(page);
        case PixelFormat2: return MakeLock<CImageLock2>(page);
        case PixelFormat4: return MakeLock<CImageLock4>(page);
        case PixelFormat8: return MakeLock<CImageLock8>(page);
        case PixelFormat8Alpha: return MakeLock<CImageLock8Alpha>(page);
        case PixelFormat8GrayScale: return MakeLock<CImageLock8GrayScale>(page);
        case PixelFormat555: return MakeLock<CImageLock555>(page);
        case PixelFormat565: return MakeLock<CImageLock565>(page);
        case PixelFormat24: return MakeLock<CImageLock24>(page);
        case PixelFormat32: return MakeLock<CImageLock32>(page);
        case PixelFormat32Alpha: return MakeLock<CImageLock32Alpha>(page);
        }
    } catch (const std::bad_alloc&) {
        // Callers treat a null lock as nothing to draw or convert.
    }
    return nullptr;
}

void CImageLockBase::RenderLine(uint32_t* dst, int y, int x, int count)
{
    // dst is converted in place: it first holds what the format's GetLine delivers, then the
    // palette colours, then the composited colours.
    GetLine(dst, y, x, count);
    const PixelFormat format = m_page.GetFormat();
    if (IsPalettedFormat(format)) {
        const uint32_t* palette = m_page.GetPalette();
        // This relies on GetLine returning bare indices for paletted formats. The 0xFF top byte
        // that some GetPixel versions add would send the lookup far outside the palette.
        for (int i = 0; i < count; ++i)
            dst[i] = palette[dst[i]];
    }
    // Compositing must follow the lookup, because for 8-bit pages with an alpha palette the alpha
    // is only present in the looked-up colour, not in the index.
    if (HasAlpha(format))
        CompositeOverBackground(dst, count, m_page->BackgroundColor);
}

// 1-bit indices: any non-zero value sets the bit.

uint32_t CImageLock1::GetPixel(int x, int y) { return ConvertOne(UnpackRow1, Row(y), x); }
void CImageLock1::SetPixel(int x, int y, const uint32_t* value) { StoreIndex(Row(y), x, 1, *value != 0 ? 1 : 0); }
void CImageLock1::GetLine(uint32_t* dst, int y, int x, int count) { UnpackRow1(dst, Row(y), count, x); }
void CImageLock1::SetLine(const uint32_t* src, int y, int x, int count)
{
    uint8_t* row = Row(y);
    // StoreIndices would keep only the lowest bit, so a value of 2 would be stored as 0; the
    // comparison makes it 1, as SetPixel does.
    for (int i = 0; i < count; ++i)
        StoreIndex(row, x + i, 1, src[i] != 0 ? 1 : 0);
}

// 2-bit indices.

uint32_t CImageLock2::GetPixel(int x, int y) { return ConvertOne(UnpackRow2, Row(y), x); }
void CImageLock2::SetPixel(int x, int y, const uint32_t* value) { StoreIndex(Row(y), x, 2, *value); }
void CImageLock2::GetLine(uint32_t* dst, int y, int x, int count) { UnpackRow2(dst, Row(y), count, x); }
void CImageLock2::SetLine(const uint32_t* src, int y, int x, int count) { StoreIndices(Row(y), src, x, count, 2); }

// 4-bit indices; a single pixel reads with top byte 0xFF, a run without.

uint32_t CImageLock4::GetPixel(int x, int y) { return 0xFF000000u | ConvertOne(UnpackRow4, Row(y), x); }
// The 0xFF top byte that GetPixel adds is masked off in StoreIndex, so a value read with GetPixel
// can be written back unchanged.
void CImageLock4::SetPixel(int x, int y, const uint32_t* value) { StoreIndex(Row(y), x, 4, *value); }
void CImageLock4::GetLine(uint32_t* dst, int y, int x, int count) { UnpackRow4(dst, Row(y), count, x); }
void CImageLock4::SetLine(const uint32_t* src, int y, int x, int count) { StoreIndices(Row(y), src, x, count, 4); }

// 8-bit rows: indices, indices into an alpha palette, grey levels. All store
// the low byte of each value.

namespace {

void GetBytes(uint32_t* dst, const uint8_t* row, int x, int count)
{
    for (int i = 0; i < count; ++i)
        dst[i] = row[x + i];
}

void SetBytes(uint8_t* row, const uint32_t* src, int x, int count)
{
    for (int i = 0; i < count; ++i)
        row[x + i] = static_cast<uint8_t>(src[i]);
}

} // namespace

// The index is only the low byte; a caller must mask off the 0xFF before using the value to look
// up a palette entry.
uint32_t CImageLock8::GetPixel(int x, int y) { return 0xFF000000u | Row(y)[x]; }
void CImageLock8::SetPixel(int x, int y, const uint32_t* value) { Row(y)[x] = static_cast<uint8_t>(*value); }
void CImageLock8::GetLine(uint32_t* dst, int y, int x, int count) { GetBytes(dst, Row(y), x, count); }
void CImageLock8::SetLine(const uint32_t* src, int y, int x, int count) { SetBytes(Row(y), src, x, count); }

// Unlike CImageLock8, the index comes back without a top byte of 0xFF.
uint32_t CImageLock8Alpha::GetPixel(int x, int y) { return Row(y)[x]; }
void CImageLock8Alpha::SetPixel(int x, int y, const uint32_t* value) { Row(y)[x] = static_cast<uint8_t>(*value); }
void CImageLock8Alpha::GetLine(uint32_t* dst, int y, int x, int count) { GetBytes(dst, Row(y), x, count); }
void CImageLock8Alpha::SetLine(const uint32_t* src, int y, int x, int count) { SetBytes(Row(y), src, x, count); }

// A single grey pixel reads as its level with top byte 0xFF; a run reads as
// grey colours.
uint32_t CImageLock8GrayScale::GetPixel(int x, int y) { return 0xFF000000u | Row(y)[x]; }
// No brightness is computed: the low byte, the blue of a colour, becomes the level. Values from
// GetPixel or GetLine go back unchanged, but a coloured value must be turned into grey by the
// caller first.
void CImageLock8GrayScale::SetPixel(int x, int y, const uint32_t* value) { Row(y)[x] = static_cast<uint8_t>(*value); }
void CImageLock8GrayScale::GetLine(uint32_t* dst, int y, int x, int count) { GreyRow8(dst, Row(y), count, x); }
void CImageLock8GrayScale::SetLine(const uint32_t* src, int y, int x, int count) { SetBytes(Row(y), src, x, count); }

// 16-bit rows: channels widened with zero low bits on reading, truncated on writing.

uint32_t CImageLock555::GetPixel(int x, int y) { return ConvertOne(Row555ToArgb, Row(y), x); }
// Reading fills the low bits with zeros, so a pixel read and written back keeps its three
// channels; white reads as 0xF8 in each of them.
void CImageLock555::SetPixel(int x, int y, const uint32_t* value) { Store16(Row(y) + 2 * x, Pack555(*value)); }
void CImageLock555::GetLine(uint32_t* dst, int y, int x, int count) { Row555ToArgb(dst, Row(y), count, x); }
void CImageLock555::SetLine(const uint32_t* src, int y, int x, int count)
{
    StoreWords(Row(y), src, x, count, Pack555);
}

uint32_t CImageLock565::GetPixel(int x, int y) { return ConvertOne(Row565ToArgb, Row(y), x); }
void CImageLock565::SetPixel(int x, int y, const uint32_t* value) { Store16(Row(y) + 2 * x, Pack565(*value)); }
void CImageLock565::GetLine(uint32_t* dst, int y, int x, int count) { Row565ToArgb(dst, Row(y), count, x); }
void CImageLock565::SetLine(const uint32_t* src, int y, int x, int count)
{
    StoreWords(Row(y), src, x, count, Pack565);
}

// 24-bit rows: exactly three bytes a pixel are read and written.

namespace {

// The top byte is dropped. A 32-bit store would be shorter but would overwrite the blue of the
// next pixel, or run past the row's last one.
void Store24(uint8_t* p, uint32_t value)
{
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
    p[2] = static_cast<uint8_t>(value >> 16);
}

} // namespace

uint32_t CImageLock24::GetPixel(int x, int y) { return ConvertOne(Row24ToArgb, Row(y), x); }
void CImageLock24::SetPixel(int x, int y, const uint32_t* value) { Store24(Row(y) + 3 * x, *value); }
void CImageLock24::GetLine(uint32_t* dst, int y, int x, int count) { Row24ToArgb(dst, Row(y), count, x); }
void CImageLock24::SetLine(const uint32_t* src, int y, int x, int count)
{
    uint8_t* p = Row(y) + 3 * x;
    for (int i = 0; i < count; ++i, p += 3)
        Store24(p, src[i]);
}

// 32-bit rows, stored as they are; without alpha the top byte reads as 0xFF.

uint32_t CImageLock32::GetPixel(int x, int y) { return 0xFF000000u | LoadLE32(Row(y) + 4 * x); }
// The top byte is stored as given, although both read methods of this class replace it with 0xFF.
void CImageLock32::SetPixel(int x, int y, const uint32_t* value) { StoreLE32(Row(y) + 4 * x, *value); }
void CImageLock32::GetLine(uint32_t* dst, int y, int x, int count)
{
    const uint8_t* p = Row(y) + 4 * x;
    for (int i = 0; i < count; ++i, p += 4)
        dst[i] = 0xFF000000u | LoadLE32(p);
}
void CImageLock32::SetLine(const uint32_t* src, int y, int x, int count)
{
    // src must not overlap the row, and count must not be negative: the cast would make it a huge
    // size, where the loops of other formats would simply do nothing.
    std::memcpy(Row(y) + 4 * x, src, 4 * static_cast<std::size_t>(count));
}

uint32_t CImageLock32Alpha::GetPixel(int x, int y) { return LoadLE32(Row(y) + 4 * x); }
void CImageLock32Alpha::SetPixel(int x, int y, const uint32_t* value) { StoreLE32(Row(y) + 4 * x, *value); }
void CImageLock32Alpha::GetLine(uint32_t* dst, int y, int x, int count)
{
    // The alpha byte is copied untouched and the colours are not composited; RenderLine does that
    // on top of this.
    std::memcpy(dst, Row(y) + 4 * x, 4 * static_cast<std::size_t>(count));
}
void CImageLock32Alpha::SetLine(const uint32_t* src, int y, int x, int count)
{
    std::memcpy(Row(y) + 4 * x, src, 4 * static_cast<std::size_t>(count));
}

} // namespace QV
