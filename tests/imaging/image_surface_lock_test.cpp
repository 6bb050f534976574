/*
 * Checks the locks that CImageLockBase::Create hands out for a page: that the class fits the pixel
 * format, and that 32-bit values written through the lock land in the page's memory and come back
 * as the format allows. A table pairs each format with the results expected from GetLine and from
 * GetPixel, and a round-trip test runs over the whole table. The later tests go past the lock and
 * look at raw row bytes, rendering with palette and background, page-relative coordinates and the
 * lifetime of the page. Lines are addressed as (y, x, count), but single pixels as (x, y).
 */
#include "imaging/image_surface_lock.h"

#include <gtest/gtest.h>

#include <vector>

#include "imaging/image.h"
#include "tests/imaging/heap_balance.h"

namespace {

using namespace QV;
using Values = std::vector<uint32_t>;

class ImageSurfaceLockTest : public Test::HeapBalanced {};

// Per format: a value to write for column i (with bits the format drops), and
// what GetLine and GetPixel give back for a stored value.
struct LockCase {
    const char* name;
    PixelFormat format;
    bool (*isClass)(IImageSurfaceLock*);
    uint32_t (*value)(int i);
    // Kept apart from pixel because three formats differ between the two calls: a stored 4-bit 0xA
    // comes back as 0x0000000A from GetLine but as 0xFF00000A from GetPixel.
    uint32_t (*line)(uint32_t written);
    uint32_t (*pixel)(uint32_t written);
};

// The cast also succeeds for a class derived from T, so this proves the kind of lock, not its
// exact type.
template <typename T>
bool Is(IImageSurfaceLock* lock) { return dynamic_cast<T*>(lock) != nullptr; }

// The top byte stays 0x5A, which tells formats that force it to 0xFF from the one that keeps it.
// Column 12 gives 0x5AB55E04; from column 17 on the sum would carry into the top byte.
uint32_t Colour(int i) { return 0x5A000000u + static_cast<uint32_t>(i) * 0x0F1D2B; }

// The non-zero 1-bit values have an empty low byte, for example 0x200 in column 1, so a lock that
// tested the low bits alone would store 0. The 555 and 565 masks cut the low bits of each channel
// without filling them again: 0xFF comes back as 0xF8.
const LockCase kLockCases[] = {
    {"1-bit", PixelFormat1, Is<CImageLock1>, [](int i) { return i % 3 == 0 ? 0u : 0x100u << (i % 24); },
     [](uint32_t v) { return v != 0 ? 1u : 0u; }, [](uint32_t v) { return v != 0 ? 1u : 0u; }},
    {"2-bit", PixelFormat2, Is<CImageLock2>, [](int i) { return 0xABCD00u | (i % 4); },
     [](uint32_t v) { return v & 3; }, [](uint32_t v) { return v & 3; }},
    {"4-bit", PixelFormat4, Is<CImageLock4>, [](int i) { return 0xFF00A0u | (i * 7 % 16); },
     [](uint32_t v) { return v & 0xF; }, [](uint32_t v) { return 0xFF000000 | (v & 0xF); }},
    {"8-bit", PixelFormat8, Is<CImageLock8>, [](int i) { return 0x12345600u | (i * 37 % 256); },
     [](uint32_t v) { return v & 0xFF; }, [](uint32_t v) { return 0xFF000000 | (v & 0xFF); }},
    {"8-bit alpha", PixelFormat8Alpha, Is<CImageLock8Alpha>, [](int i) { return 0x12345600u | (255 - i); },
     [](uint32_t v) { return v & 0xFF; }, [](uint32_t v) { return v & 0xFF; }},
    {"grey", PixelFormat8GrayScale, Is<CImageLock8GrayScale>, [](int i) { return 0x12345600u | (i * 19); },
     [](uint32_t v) { return (v & 0xFF) * 0x010101; }, [](uint32_t v) { return 0xFF000000 | (v & 0xFF); }},
    {"555", PixelFormat555, Is<CImageLock555>, Colour, [](uint32_t v) { return 0xFF000000 | (v & 0xF8F8F8); },
     [](uint32_t v) { return 0xFF000000 | (v & 0xF8F8F8); }},
    {"565", PixelFormat565, Is<CImageLock565>, Colour, [](uint32_t v) { return 0xFF000000 | (v & 0xF8FCF8); },
     [](uint32_t v) { return 0xFF000000 | (v & 0xF8FCF8); }},
    {"24-bit", PixelFormat24, Is<CImageLock24>, Colour, [](uint32_t v) { return 0xFF000000 | (v & 0xFFFFFF); },
     [](uint32_t v) { return 0xFF000000 | (v & 0xFFFFFF); }},
    {"32-bit", PixelFormat32, Is<CImageLock32>, Colour, [](uint32_t v) { return 0xFF000000 | v; },
     [](uint32_t v) { return 0xFF000000 | v; }},
    {"32-bit alpha", PixelFormat32Alpha, Is<CImageLock32Alpha>, Colour, [](uint32_t v) { return v; },
     [](uint32_t v) { return v; }},
};

// Odd widths, so that packed rows end inside a byte and rows need padding.
constexpr int kWidth = 13;
// Three rows give the middle one a neighbour on each side, so a write that spills into another row
// shows.
constexpr int kHeight = 3;

TEST_F(ImageSurfaceLockTest, CreatePicksTheClassOfThePageFormat)
{
    for (const LockCase& c : kLockCases) {
        Image image;
        const RefPtr<IImageSurfaceLock> lock = CImageLockBase::Create(image.CreatePage(RECT{0, 0, 2, 2}, c.format));
        ASSERT_FALSE(lock.IsNull()) << c.name;
        EXPECT_TRUE(c.isClass(lock)) << c.name;
        // The returned pointer must hold the only reference, or the lock would outlive it.
        EXPECT_EQ(lock->RefCount(), 1) << c.name;
    }
    Image image;
    const Page unknown = image.CreatePage(RECT{0, 0, 2, 2}, PixelFormat32);
    // The format is changed in the record after creation, so the page itself is valid and Create
    // alone has to turn the value down, with a null pointer.
    unknown->Format = PixelFormat(11);
    EXPECT_TRUE(CImageLockBase::Create(unknown).IsNull());
    EXPECT_TRUE(CImageLockBase::Create(Page()).IsNull());
}

TEST_F(ImageSurfaceLockTest, LinesAndPixelsRoundTripInEveryFormat)
{
    for (const LockCase& c : kLockCases) {
        SCOPED_TRACE(c.name);
        Image image;
        const Page page = image.CreatePage(RECT{0, 0, kWidth, kHeight}, c.format);
        const RefPtr<IImageSurfaceLock> lock = CImageLockBase::Create(page);
        // The buffer starts as 0xDEADBEEF, so an entry that GetLine leaves unwritten fails the
        // comparison.
        auto readLine = [&](int y, int x, int count) {
            Values out(count, 0xDEADBEEF);
            lock->GetLine(out.data(), y, x, count);
            return out;
        };
        auto expectedLine = [&](const Values& written) {
            Values out;
            for (uint32_t v : written)
                out.push_back(c.line(v));
            return out;
        };

        // A whole middle row by SetLine, read back whole, in parts and pixel by pixel.
        Values row;
        for (int i = 0; i < kWidth; ++i)
            row.push_back(c.value(i));
        lock->SetLine(row.data(), 1, 0, kWidth);
        EXPECT_EQ(readLine(1, 0, kWidth), expectedLine(row));
        // Columns 5 to 11 start and end away from the row's edges. With 1 bit per pixel the read
        // begins at the sixth bit of the first byte and crosses into the second.
        EXPECT_EQ(readLine(1, 5, 7), expectedLine(Values(row.begin() + 5, row.begin() + 12)));
        for (int x = 0; x < kWidth; ++x)
            EXPECT_EQ(lock->GetPixel(x, 1), c.pixel(row[x])) << "x " << x;

        // A run in the middle of the last row leaves its neighbours and the other rows alone.
        const Values run(row.rbegin(), row.rbegin() + 5);
        // The run is the last five values in reverse order, placed in columns 3 to 7. In the 1-bit
        // page these share a byte with columns 0 to 2, which the write must keep.
        lock->SetLine(run.data(), 2, 3, 5);
        Values lastRow(kWidth, 0);
        std::copy(run.begin(), run.end(), lastRow.begin() + 3);
        // Untouched pixels are expected as the conversion of 0, not as plain 0: in the 24-bit page
        // they read as 0xFF000000.
        EXPECT_EQ(readLine(2, 0, kWidth), expectedLine(lastRow));
        EXPECT_EQ(readLine(0, 0, kWidth), expectedLine(Values(kWidth, 0)));

        // Single pixels at both edges of the first row.
        lock->SetPixel(0, 0, &row[1]);
        lock->SetPixel(kWidth - 1, 0, &row[2]);
        Values firstRow(kWidth, 0);
        firstRow.front() = row[1];
        firstRow.back() = row[2];
        EXPECT_EQ(readLine(0, 0, kWidth), expectedLine(firstRow));
        // The middle row is read once more, because the single-pixel writes beside it must not
        // have changed it.
        EXPECT_EQ(readLine(1, 0, kWidth), expectedLine(row));
    }
}

TEST_F(ImageSurfaceLockTest, PackedPixelsSitWhereThePageStoresThem)
{
    Image image;
    const Page bits1 = image.CreatePage(RECT{0, 0, 9, 2}, PixelFormat1);
    const Page bits2 = image.CreatePage(RECT{0, 0, 5, 2}, PixelFormat2);
    const Page bits4 = image.CreatePage(RECT{0, 0, 3, 2}, PixelFormat4);
    const uint32_t any = 0x00000100;
    CImageLockBase::Create(bits1)->SetPixel(0, 0, &any);  // any non-zero value sets the bit
    // Reading the byte from the page shows that the lock writes straight into the page's memory,
    // with the leftmost pixel in the highest bit.
    EXPECT_EQ(bits1.GetRow(0)[0], 0x80);
    EXPECT_EQ(CImageLockBase::Create(bits1)->GetPixel(0, 0), 1u);

    bits2.GetRow(1)[0] = 0b11100100;
    Values out(4);
    CImageLockBase::Create(bits2)->GetLine(out.data(), 1, 0, 4);
    EXPECT_EQ(out, (Values{3, 2, 1, 0}));
    const Values indices = {1, 2, 3, 0, 2};
    CImageLockBase::Create(bits2)->SetLine(indices.data(), 0, 0, 5);
    // Four 2-bit pixels fill a byte from the top: 1, 2, 3, 0 become 01 10 11 00, and the fifth
    // value, 2, opens the next byte as 10.
    EXPECT_EQ(bits2.GetRow(0)[0], 0b01101100);
    EXPECT_EQ(bits2.GetRow(0)[1], 0b10000000);

    bits4.GetRow(0)[0] = 0xA5;
    const RefPtr<IImageSurfaceLock> lock4 = CImageLockBase::Create(bits4);
    EXPECT_EQ(lock4->GetPixel(0, 0), 0xFF00000Au);
    EXPECT_EQ(lock4->GetPixel(1, 0), 0xFF000005u);
    lock4->GetLine(out.data(), 0, 0, 2);
    EXPECT_EQ(out[0], 0x0Au);
    EXPECT_EQ(out[1], 0x05u);
    const Values nibbles = {0x3, 0xC};
    // The write starts in the low half of the first byte, so its high half keeps 0xA and the byte
    // becomes 0xA3; the second value goes into the high half of the next byte.
    lock4->SetLine(nibbles.data(), 0, 1, 2);
    EXPECT_EQ(bits4.GetRow(0)[0], 0xA3);
    EXPECT_EQ(bits4.GetRow(0)[1], 0xC0);
}

TEST_F(ImageSurfaceLockTest, SixteenBitWordsWidenAndTruncate)
{
    Image image;
    const Page page565 = image.CreatePage(RECT{0, 0, 2, 1}, PixelFormat565);
    const Page page555 = image.CreatePage(RECT{0, 0, 3, 1}, PixelFormat555);
    // Puts the 16-bit word together with the low byte first, as the page stores it.
    auto word = [](const Page& page, int x) { return page.GetRow(0)[2 * x] | page.GetRow(0)[2 * x + 1] << 8; };

    const RefPtr<IImageSurfaceLock> lock565 = CImageLockBase::Create(page565);
    page565.GetRow(0)[0] = 0xFF;
    page565.GetRow(0)[1] = 0xFF;
    EXPECT_EQ(lock565->GetPixel(0, 0), 0xFFF8FCF8u);
    const uint32_t colour = 0x00FF7F3F;
    lock565->SetPixel(1, 0, &colour);
    // Red 0xFF >> 3 is 31, green 0x7F >> 2 is 31 and blue 0x3F >> 3 is 7, so the word is 0xF800 |
    // 0x03E0 | 0x0007.
    EXPECT_EQ(word(page565, 1), 0xFBE7);

    const RefPtr<IImageSurfaceLock> lock555 = CImageLockBase::Create(page555);
    std::fill(page555.GetRow(0), page555.GetRow(0) + 6, 0xFF);
    EXPECT_EQ(lock555->GetPixel(0, 0), 0xFFF8F8F8u);  // bit 15 ignored
    // Now bit 15 is the only bit set, and the pixel must still read as black.
    page555.GetRow(0)[1] = 0x80;
    page555.GetRow(0)[0] = 0x00;
    EXPECT_EQ(lock555->GetPixel(0, 0), 0xFF000000u);
    const Values white = {0xFFFFFFFF, 0xFFFFFFFF};
    // Both words hold 0xFFFF from the fill above, so 0x7FFF also proves that an old bit 15 is
    // cleared.
    lock555->SetLine(white.data(), 0, 1, 2);
    EXPECT_EQ(word(page555, 1), 0x7FFF);  // bit 15 written as 0
    EXPECT_EQ(word(page555, 2), 0x7FFF);
}

TEST_F(ImageSurfaceLockTest, RenderLineLooksUpPalettesAndCompositesAlpha)
{
    struct Case {
        const char* name;
        PixelFormat format;
        COLORREF background;
        Values stored;  // values written with SetLine
        Values rendered;
    };
    // COLORREF keeps red in the low byte, while rendered values have it in bits 16 to 23. The
    // blended numbers fit (colour * alpha + background * (255 - alpha)) >> 8 per channel, so even
    // opaque white ends at 0xFE. For blue over green, alpha 0x40 gives 255 * 64 >> 8 = 0x3F and
    // 255 * 191 >> 8 = 0xBE.
    const Case cases[] = {
        {"half-transparent red over red", PixelFormat32Alpha, 0x000000FF, {0x80FF0000}, {0x00FE0000}},
        {"transparent over red", PixelFormat32Alpha, 0x000000FF, {0x00000000}, {0x00FE0000}},
        {"opaque white", PixelFormat32Alpha, 0x00000000, {0xFFFFFFFF}, {0x00FEFEFE}},
        {"blue over green", PixelFormat32Alpha, 0x0000FF00, {0x400000FF}, {0x0000BE3F}},
        {"alpha palette", PixelFormat8Alpha, 0x00FFFFFF, {0, 1, 2}, {0x00FEFEFE, 0x0000FE00, 0x009E8E86}},
        {"palette entries as they are", PixelFormat8, 0x000000FF, {0, 1, 2}, {0x00000000, 0xFF00FF00, 0x80402010}},
        {"2-bit palette", PixelFormat2, 0, {3, 1}, {0x00030303, 0x00010101}},
        {"grey", PixelFormat8GrayScale, 0, {0x80}, {0x00808080}},
        {"32-bit", PixelFormat32, 0, {0x00123456}, {0xFF123456}},
    };
    for (const auto& c : cases) {
        Image image;
        const Page page = image.CreatePage(RECT{0, 0, 5, 1}, c.format);
        page->BackgroundColor = c.background;
        // The 2-bit case is left out on purpose: it expects the palette that the page got on
        // creation.
        if (c.format == PixelFormat8Alpha || c.format == PixelFormat8) {
            page.GetPalette()[0] = 0x00000000;
            page.GetPalette()[1] = 0xFF00FF00;
            page.GetPalette()[2] = 0x80402010;
        }
        const RefPtr<IImageSurfaceLock> lock = CImageLockBase::Create(page);
        const int count = static_cast<int>(c.stored.size());
        // Starting at column 1 tests the offset too; the longest case has three values, which fit
        // the page's five columns.
        lock->SetLine(c.stored.data(), 0, 1, count);
        Values out(count);
        lock->RenderLine(out.data(), 0, 1, count);
        EXPECT_EQ(out, c.rendered) << c.name;
    }
}

TEST_F(ImageSurfaceLockTest, CoordinatesArePageRelativeAndTheLockKeepsThePage)
{
    RefPtr<IImageSurfaceLock> lock;
    Page page;
    {
        Image image;
        page = image.CreatePage(RECT{10, 20, 30, 40}, PixelFormat24);
        // The image goes away at the end of this block, so from then on only the page handle and
        // the lock keep the record.
        lock = CImageLockBase::Create(page);
    }
    const RECT rect = lock->GetRect();
    EXPECT_EQ(rect.left, 10);
    EXPECT_EQ(rect.top, 20);
    EXPECT_EQ(rect.right, 30);
    EXPECT_EQ(rect.bottom, 40);

    const uint32_t colour = 0x00030201;
    // Pixel (0, 0) is the page's own top left corner, although its rectangle starts at (10, 20).
    lock->SetPixel(0, 0, &colour);
    EXPECT_EQ(page.GetRow(0)[0], 1);
    EXPECT_EQ(page.GetRow(0)[2], 3);
    EXPECT_EQ(page.GetBits()[page.GetStride() * 19], 1);  // the top row is stored last

    page.Free();  // the lock alone keeps the record now
    EXPECT_EQ(lock->GetPixel(0, 0), 0xFF030201u);
}

} // namespace
