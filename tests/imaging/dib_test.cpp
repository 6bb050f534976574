/*
 * Checks the conversions between Image pages and packed DIBs, which are one block of a 40-byte
 * header, then a colour table or three masks where the format has them, then the rows.
 * Image::CopyToHGlobal writes such a block; Image::CopyFromHGlobal and ReadPackedDib read one. The
 * read tests build blocks with Header and Packed, or take one from CopyToHGlobal, and mostly
 * compare pixels through RenderedRows, top row first as 0xRRGGBB. A refused block must leave the
 * target image as it was, while one that holds its header and colours but is short of rows may
 * still read.
 */
#include "imaging/dib.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "imaging/image.h"
#include "imaging/image_surface_lock.h"
#include "tests/imaging/heap_balance.h"
#include "tests/imaging/page_pixels.h"

namespace {

using namespace QV;
using Bytes = std::vector<uint8_t>;
using Values = std::vector<uint32_t>;

class DibTest : public Test::HeapBalanced {};

// Low byte first, whatever the machine's own order: 0x00FF0000 is stored as 00 00 FF 00, the blue,
// green, red, reserved order of a colour table.
void Put32(Bytes& bytes, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// biSizeImage stays 0, so a reader has to take the length of the bits from the block itself.
BITMAPINFOHEADER Header(LONG width, LONG height, WORD bitCount, DWORD compression = BI_RGB, DWORD coloursUsed = 0)
{
    BITMAPINFOHEADER header{};
    header.biSize = 40;
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = bitCount;
    header.biCompression = compression;
    header.biXPelsPerMeter = 3780;
    header.biYPelsPerMeter = 1890;
    header.biClrUsed = coloursUsed;
    return header;
}

// A packed DIB: the header, then the colour words, then the bits.
Bytes Packed(const BITMAPINFOHEADER& header, const Values& colours, const Bytes& bits)
{
    // Palette entries and bit-field masks both go in as colours, since both are 32-bit words
    // straight after the header.
    Bytes bytes(40);
    WriteBitmapInfoHeader(header, bytes.data());
    for (uint32_t colour : colours)
        Put32(bytes, colour);
    bytes.insert(bytes.end(), bits.begin(), bits.end());
    return bytes;
}

// Copies the contents and unlocks, leaving the handle with the caller. The size checks count on
// Platform::GlobalSize giving the size that was asked for, without rounding up.
Bytes BytesOf(HGLOBAL memory)
{
    const auto* data = static_cast<const uint8_t*>(Platform::GlobalLock(memory));
    Bytes bytes(data, data + Platform::GlobalSize(memory));
    Platform::GlobalUnlock(memory);
    return bytes;
}

TEST_F(DibTest, PackedDibsOfPagesHoldHeaderColoursAndRows)
{
    struct Case {
        const char* name;
        PixelFormat format;
        int width;
        int height;
        std::size_t size;
        WORD bitCount;
        DWORD compression;
        DWORD coloursUsed;
    };
    // Rows are padded to 4 bytes: 3 pixels of 24 bits are 9 bytes and take 12, and 3 of 16 bits
    // take 8. Paletted formats add 4 bytes a colour, 1024 for 256; the 16-bit and 32-bit formats
    // add three masks, 12 bytes, and leave biClrUsed at 0.
    const Case cases[] = {
        {"24-bit 3 x 2", PixelFormat24, 3, 2, 40 + 2 * 12, 24, BI_RGB, 0},
        {"8-bit 3 x 2", PixelFormat8, 3, 2, 40 + 1024 + 2 * 4, 8, BI_RGB, 256},
        {"1-bit 1 x 1", PixelFormat1, 1, 1, 40 + 8 + 4, 1, BI_RGB, 2},
        {"grey 2 x 1 gets a grey table", PixelFormat8GrayScale, 2, 1, 40 + 1024 + 4, 8, BI_RGB, 256},
        {"565 3 x 1", PixelFormat565, 3, 1, 40 + 12 + 8, 16, BI_BITFIELDS, 0},
        {"32-bit 3 x 2", PixelFormat32, 3, 2, 40 + 12 + 2 * 12, 32, BI_BITFIELDS, 0},
    };
    for (const Case& c : cases) {
        Image image;
        const Page page = image.Create(c.width, c.height, c.format);
        // The palette's 4 bytes an entry are taken off, so that only pixel bytes are filled. Steps
        // of 7 give neighbouring bytes different values, so shifted or swapped rows would show.
        for (std::size_t i = 0; i < page.GetBodySize() - 4 * static_cast<std::size_t>(page.GetPaletteSize()); ++i)
            page.GetBits()[i] = static_cast<uint8_t>(i * 7 + 1);
        Platform::ScopedGlobal memory(Image::CopyToHGlobal(image));
        const Bytes bytes = BytesOf(memory.get());
        ASSERT_EQ(bytes.size(), c.size) << c.name;
        const BITMAPINFOHEADER header = ReadBitmapInfoHeader(bytes.data());
        EXPECT_EQ(header.biSize, 40u) << c.name;
        EXPECT_EQ(header.biWidth, c.width) << c.name;
        EXPECT_EQ(header.biHeight, c.height) << c.name;  // positive: bottom row first, as stored
        EXPECT_EQ(header.biBitCount, c.bitCount) << c.name;
        EXPECT_EQ(header.biCompression, c.compression) << c.name;
        EXPECT_EQ(header.biClrUsed, c.coloursUsed) << c.name;
        // The rows end the block, so they are found from its end whatever the colour table takes.
        // They must match in stored order, padding included.
        const std::size_t rows = static_cast<std::size_t>(page.GetStride() * c.height);
        EXPECT_EQ(std::memcmp(bytes.data() + bytes.size() - rows, page.GetBits(), rows), 0) << c.name;
    }

    // The masks of 32-bit pages and the grey table follow the header.
    Image image;
    image.Create(1, 1, PixelFormat32Alpha);
    Platform::ScopedGlobal masks(Image::CopyToHGlobal(image));
    const Bytes maskBytes = BytesOf(masks.get());
    // The red, green and blue masks in that order, low byte first. Alpha gets no mask, which fits
    // its loss on reading back in the bit-field test.
    EXPECT_EQ(Bytes(maskBytes.begin() + 40, maskBytes.begin() + 52),
              (Bytes{0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0}));
    image.Create(1, 1, PixelFormat8GrayScale);
    Platform::ScopedGlobal grey(Image::CopyToHGlobal(image));
    const Bytes greyBytes = BytesOf(grey.get());
    // Entry 200 starts at 40 + 4 * 200 = 840 and holds its own index three times, then a reserved
    // 0.
    EXPECT_EQ(Bytes(greyBytes.begin() + 40 + 4 * 200, greyBytes.begin() + 44 + 4 * 200), (Bytes{200, 200, 200, 0}));

    EXPECT_EQ(Image::CopyToHGlobal(Image()), nullptr);
    // A page whose header promises more rows than its body holds gives nothing.
    image.Create(2, 2, PixelFormat24)->Bottom = 1000;
    // The body has two rows of 8 bytes, so the copy has to compare its size with the header before
    // reading 1000 rows.
    EXPECT_EQ(Image::CopyToHGlobal(image), nullptr);
    image.GetFirstPage()->Bottom = 2;
}

TEST_F(DibTest, PalettedAnd24BitPagesRoundTripExactly)
{
    std::mt19937 random(15);
    for (PixelFormat format : {PixelFormat1, PixelFormat2, PixelFormat4, PixelFormat8, PixelFormat24}) {
        Image image;
        const Page page = image.Create(7, 5, format);
        // The whole body is filled, palette included, so the comparison below also covers reserved
        // palette bytes and row padding. Seven pixels do not fill a whole number of bytes at 1, 2
        // or 4 bits.
        for (std::size_t i = 0; i < page.GetBodySize(); ++i)
            page.GetBody()[i] = static_cast<uint8_t>(random());
        image.Properties.XPelsPerMeter = 5000;
        image.Properties.YPelsPerMeter = 4000;

        Platform::ScopedGlobal memory(Image::CopyToHGlobal(image));
        Image copy;
        ASSERT_TRUE(Image::CopyFromHGlobal(memory.get(), copy)) << "format " << format;
        ASSERT_EQ(copy.Pages.size(), 1u);
        const Page back = copy.GetFirstPage();
        EXPECT_EQ(back.GetFormat(), format);
        EXPECT_EQ(back.GetRect().right, 7);
        EXPECT_EQ(back.GetRect().bottom, 5);
        ASSERT_EQ(back.GetBodySize(), page.GetBodySize());
        EXPECT_EQ(std::memcmp(back.GetBody(), page.GetBody(), page.GetBodySize()), 0) << "format " << format;
        EXPECT_EQ(copy.Properties.XPelsPerMeter, 5000);
        EXPECT_EQ(copy.Properties.YPelsPerMeter, 4000);
    }
}

TEST_F(DibTest, BitFieldPagesComeBackAs24BitPictures)
{
    struct Case {
        const char* name;
        PixelFormat format;
        uint32_t stored;  // written with SetPixel
        uint32_t shown;
    };
    // Channels are cut to the stored bits and widened on reading. In 555, green 0x80 becomes 16,
    // and 16 * 8 + 16 / 4 = 132 = 0x84; blue 0x08 becomes 1 and comes back as 8.
    const Case cases[] = {
        {"555 white", PixelFormat555, 0x00FFFFFF, 0xFFFFFF},
        {"555 colour", PixelFormat555, 0x00F88008, 0xFF8408},  // 5 bits widened by repeating them
        {"565 green", PixelFormat565, 0x0000FC00, 0x00FF00},
        {"32-bit", PixelFormat32, 0x00123456, 0x123456},
        {"32-bit with alpha drops it", PixelFormat32Alpha, 0x80123456, 0x123456},
    };
    for (const Case& c : cases) {
        Image image;
        const Page page = image.Create(2, 2, c.format);
        const uint32_t black = 0;
        const RefPtr<IImageSurfaceLock> lock = CImageLockBase::Create(page);
        lock->SetPixel(0, 0, &c.stored);
        lock->SetPixel(1, 1, &black);
        Platform::ScopedGlobal memory(Image::CopyToHGlobal(image));
        Image copy;
        ASSERT_TRUE(Image::CopyFromHGlobal(memory.get(), copy)) << c.name;
        EXPECT_EQ(copy.GetFirstPage().GetFormat(), PixelFormat24) << c.name;
        EXPECT_EQ(QV::Test::RenderedRows(copy.GetFirstPage())[0][0], c.shown) << c.name;
        EXPECT_EQ(QV::Test::RenderedRows(copy.GetFirstPage())[1][1], 0u) << c.name;
    }
}

TEST_F(DibTest, TopDownRowsReadUpright)
{
    // Two rows of one 24-bit pixel each, padded to 4 bytes, top row first.
    const Bytes bits = {0x01, 0x02, 0x03, 0, 0x04, 0x05, 0x06, 0};
    // The same 8 bytes serve both depths: the fourth byte of a row is padding at 24 bits and the
    // unmasked top byte of the pixel at 32. The height of -2 marks the top row as first, so 01 02
    // 03 must come out as 0x030201 on row 0.
    for (WORD bitCount : {WORD{24}, WORD{32}}) {
        Bytes rows = bits;
        Values masks;
        DWORD compression = BI_RGB;
        if (bitCount == 32) {
            rows = {0x01, 0x02, 0x03, 0, 0x04, 0x05, 0x06, 0};
            masks = {0xFF0000, 0xFF00, 0xFF};
            compression = BI_BITFIELDS;
        }
        const Bytes dib = Packed(Header(1, -2, bitCount, compression), masks, rows);
        Image image;
        ASSERT_TRUE(ReadPackedDib(dib.data(), dib.size(), image)) << bitCount;
        EXPECT_EQ(QV::Test::RenderedRows(image.GetFirstPage()), (std::vector<Values>{{0x030201}, {0x060504}})) << bitCount;
    }
}

TEST_F(DibTest, RunLengthEncodingsDecode)
{
    const Values palette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
    struct Case {
        const char* name;
        BITMAPINFOHEADER header;
        Bytes bits;
        std::vector<Values> rows;  // from the top
    };
    // In the first case the literal ends at column 3 of the middle row; the delta lifts the
    // position to the top row, where colour 3 lands in the last column. In the second a run of 5
    // fills a row of 2 and the rest is dropped. In the third, 3 and 0x12 give colours 1, 2, 1, and
    // the literal adds 3, 1, 2.
    const Case cases[] = {
        {"RLE8: run, literal, delta, end",
         Header(4, 3, 8, BI_RLE8, 4),
         {3, 1, 0, 0,           // bottom row: three of colour 1, end of line
          0, 3, 2, 3, 1, 0,     // three literal pixels, padded to a 16-bit boundary
          0, 2, 0, 1,           // delta: up one row, same column
          1, 3, 0, 1},          // one pixel of colour 3, end of bitmap
         {{0, 0, 0, 0x0000FF}, {0x00FF00, 0x0000FF, 0xFF0000, 0}, {0xFF0000, 0xFF0000, 0xFF0000, 0}}},
        {"RLE8: runs clip at the right edge, data may end early",
         Header(2, 2, 8, BI_RLE8, 4),
         {5, 2, 0, 0, 1, 1},
         {{0xFF0000, 0}, {0x00FF00, 0x00FF00}}},
        {"RLE4: alternating nibbles and a literal",
         Header(6, 1, 4, BI_RLE4, 4),
         {3, 0x12, 0, 3, 0x31, 0x20, 0, 1},
         {{0xFF0000, 0x00FF00, 0xFF0000, 0x0000FF, 0xFF0000, 0x00FF00}}},
    };
    for (const Case& c : cases) {
        const Bytes dib = Packed(c.header, palette, c.bits);
        Image image;
        ASSERT_TRUE(ReadPackedDib(dib.data(), dib.size(), image)) << c.name;
        EXPECT_EQ(image.GetFirstPage().GetFormat(), PixelFormat24) << c.name;
        EXPECT_EQ(QV::Test::RenderedRows(image.GetFirstPage()), c.rows) << c.name;
    }
}

TEST_F(DibTest, HeadersThatLieAreRefused)
{
    const Values grey = {0x000000, 0xFFFFFF};
    struct Case {
        const char* name;
        Bytes dib;
    };
    // The default 16 bytes are enough rows for a 2 x 2 page at 24 or 32 bits, so a refusal there
    // comes from the header and not from missing data.
    auto withHeader = [](BITMAPINFOHEADER header, const Values& colours = {}, const Bytes& bits = Bytes(16)) {
        return Packed(header, colours, bits);
    };
    auto withSize = [&](DWORD size) {
        BITMAPINFOHEADER header = Header(2, 2, 24);
        header.biSize = size;
        return withHeader(header);
    };
    auto withPlanes = [&](WORD planes) {
        BITMAPINFOHEADER header = Header(2, 2, 24);
        header.biPlanes = planes;
        return withHeader(header);
    };
    // Several cases sit on an arithmetic edge: 0xFFFFFFFF colours times 4 would wrap in 32 bits,
    // INT32_MIN has no positive counterpart, and 0x4001 x 0x4000 is 2^28 + 2^14 pixels. The masks
    // 0xFF0000 and 0x1FF00 share bit 16, and 0x7C000 reaches bit 18 of a 16-bit pixel.
    const Case cases[] = {
        {"core header", withSize(12)},
        {"V5 header", withSize(124)},
        {"44-byte header", withSize(44)},
        {"header beyond the block", Bytes(39, 0x28)},
        {"colour table beyond the block", withHeader(Header(2, 2, 8, BI_RGB, 1000), grey, {})},
        {"4 billion colours", withHeader(Header(2, 2, 8, BI_RGB, 0xFFFFFFFF), grey)},
        {"zero width", withHeader(Header(0, 2, 24))},
        {"negative width", withHeader(Header(-2, 2, 24))},
        {"zero height", withHeader(Header(2, 0, 24))},
        {"most negative height", withHeader(Header(2, INT32_MIN, 24))},
        {"two planes", withPlanes(2)},
        {"3 bits per pixel", withHeader(Header(2, 2, 3))},
        {"64 bits per pixel", withHeader(Header(2, 2, 64))},
        {"JPEG inside", withHeader(Header(2, 2, 0, 4))},
        {"bit fields of 24 bits", withHeader(Header(2, 2, 24, BI_BITFIELDS), {0xFF0000, 0xFF00, 0xFF})},
        {"a zero mask", withHeader(Header(2, 2, 32, BI_BITFIELDS), {0xFF0000, 0, 0xFF})},
        {"overlapping masks", withHeader(Header(2, 2, 32, BI_BITFIELDS), {0xFF0000, 0x1FF00, 0xFF})},
        {"a mask with a gap", withHeader(Header(2, 2, 32, BI_BITFIELDS), {0xF0F000, 0xF00, 0xFF})},
        {"16-bit masks beyond 16 bits", withHeader(Header(2, 2, 16, BI_BITFIELDS), {0x7C000, 0x3E0, 0x1F})},
        {"masks beyond the block", withHeader(Header(2, 2, 32, BI_BITFIELDS), {}, Bytes(8))},
        {"top-down RLE", withHeader(Header(2, -2, 8, BI_RLE8, 2), grey)},
        {"RLE8 of 4 bits", withHeader(Header(2, 2, 4, BI_RLE8, 2), grey)},
        {"a page beyond 4 GiB", withHeader(Header(0x10000, 0x10000, 32))},
        {"more than 2^28 pixels of run lengths", withHeader(Header(0x4001, 0x4000, 8, BI_RLE8, 2), grey)},
    };
    for (const Case& c : cases) {
        Image image;
        image.Create(1, 1, PixelFormat8);
        // Holding the old page lets the check below tell that the same record is still in the
        // image, not an equal one made anew.
        const Page before = image.GetFirstPage();
        EXPECT_FALSE(ReadPackedDib(c.dib.data(), c.dib.size(), image)) << c.name;
        ASSERT_EQ(image.Pages.size(), 1u) << c.name;
        EXPECT_TRUE(image.GetFirstPage().SharesRecordWith(before)) << c.name << ": the image is unchanged";
    }
    Image empty;
    EXPECT_FALSE(Image::CopyFromHGlobal(nullptr, empty));
}

TEST_F(DibTest, TruncatedDibsNeverReadBeyondTheirBlock)
{
    // Each prefix of valid DIBs, each copied into a block of its own size so
    // that the address sanitizer sees any read past it. A prefix reads when
    // it holds the header and the colours; the rows may be short.
    struct Case {
        Bytes dib;
        std::size_t rowsAt;
    };
    // rowsAt is the size from which a prefix must read: 40 + 1024 for a full palette, 40 + 12 with
    // masks, 40 + 8 with two colours.
    std::vector<Case> cases;
    Image image;
    const Page page = image.Create(5, 3, PixelFormat8);
    std::fill(page.GetBits(), page.GetBits() + 24, 0x11);
    Platform::ScopedGlobal memory(Image::CopyToHGlobal(image));
    cases.push_back({BytesOf(memory.get()), 40 + 1024});
    cases.push_back({Packed(Header(3, 2, 16, BI_BITFIELDS), {0xF800, 0x07E0, 0x001F}, Bytes(16, 0xAB)), 52});
    // The literal of 5 overruns a row of 4 and the delta steps on from there, so clipping is
    // tested along with truncation.
    cases.push_back({Packed(Header(4, 3, 8, BI_RLE8, 2), {0, 0xFFFFFF},
                            {3, 1, 0, 0, 0, 5, 1, 0, 1, 0, 1, 0, 0, 2, 1, 1, 0, 1}),
                     48});
    // Five nibbles take 3 bytes and one of padding; the run of 4 after them starts at the right
    // edge of the row.
    cases.push_back({Packed(Header(5, 2, 4, BI_RLE4, 2), {0, 0xFFFFFF}, {0, 5, 0x10, 0x10, 0x10, 0, 4, 0x11, 0, 1}), 48});
    for (const Case& c : cases) {
        for (std::size_t size = 0; size <= c.dib.size(); ++size) {
            const std::unique_ptr<uint8_t[]> block(new uint8_t[size == 0 ? 1 : size]);
            std::memcpy(block.get(), c.dib.data(), size);
            Image result;
            EXPECT_EQ(ReadPackedDib(block.get(), size, result), size >= c.rowsAt) << "size " << size;
        }
    }

    // A short uncompressed DIB keeps what it has and leaves the other rows black.
    const Bytes shortRows = Packed(Header(1, 2, 24), {}, {0x10, 0x20, 0x30, 0});
    // Four bytes are one padded row, and the bottom row is stored first, so the top one is
    // missing.
    Image result;
    ASSERT_TRUE(ReadPackedDib(shortRows.data(), shortRows.size(), result));
    EXPECT_EQ(QV::Test::RenderedRows(result.GetFirstPage()), (std::vector<Values>{{0}, {0x302010}}));
}

TEST_F(DibTest, APageFarLargerThanItsBytesIsRefusedBeforeItIsMade)
{
    // Each read runs in a block of exactly the DIB's size. Without the limit
    // the refused ones read "successfully" into pages of 96 MiB to 512 MiB
    // that only their header asked for.
    const auto rows = [](std::size_t bytes, uint8_t value = 0x5A) { return Bytes(bytes, value); };
    // A flat 2048 x 2048 picture in RLE8: nine runs and an end of line a row.
    Bytes flatRuns;
    // Eight runs of 255 and one of 8 make 2048 pixels from 20 bytes a row, 40960 bytes in all.
    for (int y = 0; y < 2048; ++y) {
        for (int run = 0; run < 8; ++run)
            flatRuns.insert(flatRuns.end(), {255, 1});
        flatRuns.insert(flatRuns.end(), {8, 1, 0, 0});
    }
    // For uncompressed rows the limit lies at a quarter: 256 of 1024 rows read and 255 do not. A
    // page of 1024 x 1024 is small enough to read with no rows at all. Run lengths are held to
    // another measure, since the flat picture reads with 40960 bytes for 4194304 pixels, about a
    // hundredth of a byte each.
    const struct {
        const char* name;
        Bytes dib;
        bool reads;
    } cases[] = {
        {"header alone claiming 16384 x 16384 at 8 bits", Packed(Header(16384, 16384, 8), Values(256, 0), {}), false},
        {"header alone claiming 16384 x 8192 at 32 bits", Packed(Header(16384, 8192, 32), {}, {}), false},
        {"header alone claiming 16384 x 8192 at 24 bits, top-down", Packed(Header(16384, -8192, 24), {}, {}), false},
        {"one row of 8192 x 8192 at 8 bits", Packed(Header(8192, 8192, 8), Values(256, 0), rows(8192)), false},
        {"bit fields with 16 bytes claiming 8192 x 8192",
         Packed(Header(8192, 8192, 32, BI_BITFIELDS), {0xFF0000, 0xFF00, 0xFF}, rows(16)), false},
        {"one run claiming 16384 x 4096 in RLE8",
         Packed(Header(16384, 4096, 8, BI_RLE8, 2), {0, 0xFFFFFF}, {255, 1, 0, 1}), false},
        {"a quarter of 2048 x 1024 at 24 bits present", Packed(Header(2048, 1024, 24), {}, rows(2048 * 3 * 256)), true},
        {"a row less than a quarter of the same", Packed(Header(2048, 1024, 24), {}, rows(2048 * 3 * 255)), false},
        {"a megapixel with no rows at all", Packed(Header(1024, 1024, 8), Values(256, 0), {}), true},
        {"a flat 2048 x 2048 in RLE8", Packed(Header(2048, 2048, 8, BI_RLE8, 2), {0, 0xFFFFFF}, flatRuns), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<uint8_t[]> block(new uint8_t[c.dib.size()]);
        std::memcpy(block.get(), c.dib.data(), c.dib.size());
        Image image;
        image.Create(1, 1, PixelFormat8);
        const Page before = image.GetFirstPage();
        ASSERT_EQ(ReadPackedDib(block.get(), c.dib.size(), image), c.reads);
        if (!c.reads) {
            EXPECT_TRUE(image.GetFirstPage().SharesRecordWith(before)) << "the image is unchanged";
        }
    }

    // What a cut-off DIB brought is there, and the rows it did not are black.
    const Bytes cut = Packed(Header(2048, 1024, 24), {}, rows(2048 * 3 * 300, 0x40));
    Image image;
    ASSERT_TRUE(ReadPackedDib(cut.data(), cut.size(), image));
    const Page page = image.GetFirstPage();
    EXPECT_EQ(page.GetRow(1023)[0], 0x40) << "the bottom row comes first";
    // The 300 rows fill 1023 down to 724. A row of 6144 bytes needs no padding, so this is the
    // very last byte the block brought, and row 723 is the first black one.
    EXPECT_EQ(page.GetRow(1024 - 300)[2048 * 3 - 1], 0x40);
    EXPECT_EQ(page.GetRow(1024 - 301)[0], 0);
    EXPECT_EQ(page.GetRow(0)[0], 0);
}

TEST_F(DibTest, ThirtyTwoBitBitmapsBecomeOnePage)
{
    // Two rows of two pixels, top-down, 12 bytes apart.
    uint8_t pixels[24] = {1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 0, 9, 10, 11, 12, 13, 14, 15, 16, 0, 0, 0, 0};
    // A row holds 8 bytes of pixels but the next starts after 12, so the copy must step by the
    // bitmap's own row width and skip the 4 zeros. The fourth byte of a pixel does not show in the
    // rendered values.
    const BITMAP bitmap = {0, 2, 2, 12, 1, 32, pixels};
    Image image;
    ASSERT_TRUE(Image::CopyFromBitmap(image, bitmap));
    const Page page = image.GetFirstPage();
    EXPECT_EQ(page.GetFormat(), PixelFormat32);
    EXPECT_EQ(QV::Test::RenderedRows(page), (std::vector<Values>{{0x030201, 0x070605}, {0x0B0A09, 0x0F0E0D}}));

    // Refused in turn: 24 bits a pixel, 4 bytes a row where two pixels need 8, no width, and no
    // pixels.
    for (BITMAP bad : {BITMAP{0, 2, 2, 12, 1, 24, pixels}, BITMAP{0, 2, 2, 4, 1, 32, pixels},
                       BITMAP{0, 0, 2, 12, 1, 32, pixels}, BITMAP{0, 2, 2, 12, 1, 32, nullptr}})
        EXPECT_FALSE(Image::CopyFromBitmap(image, bad));
}

} // namespace
