/*
 * Checks the memory record behind an image page: a 48-byte header, the palette and the rows in one
 * block whose references are counted. Pages made by CreatePage are measured against
 * ImageHeapBytes, copied, moved, shared between threads, and refused when their size cannot be
 * held. GetBitmapInfo is compared with the expected bitmap header, and IsBodyConsistent is tried
 * on records from Page::Allocate whose header fields are set by hand.
 */
#include "imaging/page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <thread>
#include <vector>

#include "imaging/image.h"
#include "tests/imaging/heap_balance.h"
#include "support/test_labels.h"

namespace {

using namespace QV;

class PageTest : public Test::HeapBalanced {};

TEST_F(PageTest, RecordHoldsHeaderPaletteAndRowsInOneCountedBlock)
{
    struct Case {
        PixelFormat format;
        int width, height;
        std::size_t paletteBytes;
        std::size_t rowBytes;
    };
    const Case cases[] = {
        {PixelFormat1, 1, 1, 8, 4},       {PixelFormat2, 5, 2, 16, 4},  {PixelFormat4, 9, 3, 64, 8},
        {PixelFormat8, 3, 2, 1024, 4},    {PixelFormat8Alpha, 1, 1, 1024, 4},
        {PixelFormat8GrayScale, 3, 1, 0, 4}, {PixelFormat555, 2, 2, 0, 4}, {PixelFormat565, 3, 1, 0, 8},
        {PixelFormat24, 3, 2, 0, 12},     {PixelFormat32, 1, 1, 0, 4},   {PixelFormat32Alpha, 2, 0, 0, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.format));
        const int64_t before = ImageHeapBytes.load();
        Image image;
        const Page page = image.CreatePage(RECT{0, 0, c.width, c.height}, c.format);
        // The 9 × 3 page of 4 bits has 36 bits in a row, which are 5 bytes, rounded up to 8, so
        // its block is 48 + 64 + 8 × 3 = 136 bytes. The page of height 0 is the header alone.
        const std::size_t bytes = 48 + c.paletteBytes + c.rowBytes * c.height;
        EXPECT_EQ(page->Bytes, bytes);
        EXPECT_EQ(ImageHeapBytes.load(), before + static_cast<int64_t>(bytes));
        EXPECT_EQ(page.GetBody(), reinterpret_cast<uint8_t*>(page.operator->()) + 48);
        EXPECT_EQ(static_cast<std::size_t>(page.GetBits() - page.GetBody()), c.paletteBytes);
        EXPECT_EQ(page.GetStride(), static_cast<int64_t>(c.rowBytes));
        // Without rows there is no top row, and height - 1 would be negative.
        if (c.height > 0) {
            // Rows are stored bottom-up: the top row is the last in the block.
            EXPECT_EQ(page.GetRow(0), page.GetBits() + c.rowBytes * (c.height - 1));
            EXPECT_EQ(page.GetRow(c.height - 1), page.GetBits());
        }
    }
}

TEST_F(PageTest, NewHeaderHoldsOnlyRectangleFormatAndWhiteBackground)
{
    Image image;
    // Width and height are differences of edges, which may be negative: 7 - (-3) = 10 and 9 - 4 =
    // 5.
    const Page page = image.CreatePage(RECT{-3, 4, 7, 9}, PixelFormat24);
    EXPECT_EQ(page->Flags, 0u);
    EXPECT_EQ(page->FrameDelay, 0u);
    EXPECT_EQ(page->TransparentColor, 0u);
    EXPECT_EQ(page->BackgroundColor, 0xFFFFFFFFu);
    EXPECT_EQ(page->Heap, 0u);
    EXPECT_EQ(page->Format, PixelFormat24);
    EXPECT_EQ(page.GetWidth(), 10);
    EXPECT_EQ(page.GetHeight(), 5);
    const RECT rect = page.GetRect();
    EXPECT_EQ(rect.left, -3);
    EXPECT_EQ(rect.bottom, 9);
}

TEST_F(PageTest, BodyIsZeroFilledEvenWhereTheHeapHeldOtherBytes)
{
    constexpr int kSide = 300;
    {
        // Freed at the end of this block, so that the next page of the same size may be given the
        // same memory, still full of 0xAB. Without a clear those bytes would show.
        Image garbage;
        const Page page = garbage.CreatePage(RECT{0, 0, kSide, kSide}, PixelFormat32);
        std::memset(page.GetBits(), 0xAB, page.GetStride() * kSide);
    }
    Image image;
    const Page page = image.CreatePage(RECT{0, 0, kSide, kSide}, PixelFormat32);
    const uint8_t* bits = page.GetBits();
    const std::size_t size = page.GetStride() * kSide;
    EXPECT_EQ(std::count(bits, bits + size, 0), static_cast<std::ptrdiff_t>(size));
}

TEST_F(PageTest, CopiesShareTheRecordAndTheLastReleaseFreesIt)
{
    const int64_t before = ImageHeapBytes.load();
    // Outlives the image below, to show that one holder is enough to keep the record.
    Page copy;
    {
        Image image;
        const Page page = image.CreatePage(RECT{0, 0, 4, 4}, PixelFormat8);
        EXPECT_EQ(page.RefCount(), 2);  // the image and this holder
        copy = page;
        EXPECT_TRUE(copy.SharesRecordWith(page));
        EXPECT_EQ(page.RefCount(), 3);
        // A move hands the reference over: the count stays at 3 and rises to 4 only with the
        // assignment back.
        Page moved = std::move(copy);
        EXPECT_TRUE(copy.IsNull());
        copy = moved;
        copy = copy;  // self-assignment keeps the record
        EXPECT_EQ(copy.RefCount(), 4);
    }
    EXPECT_EQ(copy.RefCount(), 1);
    EXPECT_GT(ImageHeapBytes.load(), before);
    copy.Free();
    EXPECT_TRUE(copy.IsNull());
    EXPECT_EQ(ImageHeapBytes.load(), before);
}

TEST_F(PageTest, CountsStayExactWhenThreadsShareAPage)
{
    Image image;
    const Page page = image.CreatePage(RECT{0, 0, 8, 8}, PixelFormat24);
    std::vector<std::thread> threads;
    // Each round adds two references and drops both, so the net change is zero. Counting that is
    // not atomic would lose updates, and the count would end off 2 or the record be freed while in
    // use.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&page] {
            for (int i = 0; i < 20000; ++i) {
                Page copy = page;
                Page another = copy;
            }
        });
    // The threads hold page by reference, so they must end before it does and before its count is
    // read.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(page.RefCount(), 2);
}
// The names repeat those of the test above, so a rename has to change both.
QV_TEST_STARTS_THREADS(PageTest, CountsStayExactWhenThreadsShareAPage);

TEST_F(PageTest, SizesThatCannotBeARecordFailWithoutAddingAPage)
{
    // The last width is 2^32 - 1, which 32 signed bits cannot hold, so the edges have to be
    // subtracted in a wider type before the size is judged.
    const RECT cases[] = {
        {0, 0, 65535, 65535},       // 16 GiB of 32-bit pixels
        {0, 0, 70000, 16000},       // just above 4 GiB
        {0, 0, -1, 5},              // negative width
        {0, 5, 5, 0},               // negative height
        {INT32_MIN, 0, INT32_MAX, 1},  // width beyond 32 bits
    };
    Image image;
    // One good page first, so that a count of 1 shows both that nothing was added and that nothing
    // was lost.
    image.CreatePage(RECT{0, 0, 1, 1}, PixelFormat8);
    for (const RECT& rect : cases) {
        EXPECT_THROW(image.CreatePage(rect, PixelFormat32), std::bad_alloc) << rect.right << " x " << rect.bottom;
        EXPECT_EQ(image.Pages.size(), 1u);
    }
}

TEST_F(PageTest, BitmapInfoDescribesRowsPaletteAndMasks)
{
    struct Case {
        PixelFormat format;
        WORD bitCount;
        DWORD compression;
        DWORD coloursUsed;
        // The first palette entries, or the red, green and blue masks for BI_BITFIELDS; zero where
        // the format has neither.
        DWORD colours[3];
    };
    const Case cases[] = {
        {PixelFormat1, 1, BI_RGB, 2, {0x000000, 0xFFFFFF, 0}},
        {PixelFormat4, 4, BI_RGB, 16, {0x000000, 0x010101, 0x020202}},
        {PixelFormat8Alpha, 8, BI_RGB, 256, {0x000000, 0x010101, 0x020202}},
        {PixelFormat8GrayScale, 8, BI_RGB, 0, {0, 0, 0}},
        {PixelFormat555, 16, BI_BITFIELDS, 0, {0x7C00, 0x03E0, 0x001F}},
        {PixelFormat565, 16, BI_BITFIELDS, 0, {0xF800, 0x07E0, 0x001F}},
        {PixelFormat24, 24, BI_RGB, 0, {0, 0, 0}},
        {PixelFormat32, 32, BI_BITFIELDS, 0, {0xFF0000, 0x00FF00, 0x0000FF}},
        {PixelFormat32Alpha, 32, BI_BITFIELDS, 0, {0xFF0000, 0x00FF00, 0x0000FF}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.format));
        Image image;
        const Page page = image.CreatePage(RECT{5, 5, 8, 7}, c.format);
        const PageBitmapInfo info = page.GetBitmapInfo();
        const BITMAPINFOHEADER& h = info.bmiHeader;
        EXPECT_EQ(h.biSize, 40u);
        EXPECT_EQ(h.biWidth, 3);
        // A positive height means in a bitmap header that the rows run bottom-up, as the page
        // stores them.
        EXPECT_EQ(h.biHeight, 2);
        EXPECT_EQ(h.biPlanes, 1);
        EXPECT_EQ(h.biBitCount, c.bitCount);
        EXPECT_EQ(h.biCompression, c.compression);
        EXPECT_EQ(h.biSizeImage, static_cast<DWORD>(page.GetStride() * 2));
        EXPECT_EQ(h.biClrUsed, c.coloursUsed);
        EXPECT_EQ(h.biClrImportant, 0u);
        EXPECT_EQ(h.biXPelsPerMeter, 0);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(info.bmiColors[i], c.colours[i]) << "colour " << i;
    }
}

TEST_F(PageTest, BodyConsistencyComparesTheBodyWithFormatAndRectangle)
{
    struct Case {
        const char* name;
        std::size_t body;
        int32_t format;
        RECT rect;
        bool consistent;
    };
    // Rows need stride × height bytes after the palette, so 3 × 2 pixels of 24 bits need 12 × 2 =
    // 24; more is accepted, less is not. A rectangle with just one side zero is refused even where
    // it would need no bytes, while one with both sides zero passes if the palette is there.
    const Case cases[] = {
        {"exact 24-bit rows", 24, PixelFormat24, {0, 0, 3, 2}, true},
        {"one byte short", 23, PixelFormat24, {0, 0, 3, 2}, false},
        {"more than needed", 40, PixelFormat24, {0, 0, 3, 2}, true},
        {"palette and rows", 1024 + 8, PixelFormat8, {5, 5, 8, 7}, true},
        {"rows without the palette", 8, PixelFormat8, {5, 5, 8, 7}, false},
        {"palette of an empty page", 8, PixelFormat1, {0, 0, 0, 0}, true},
        {"empty body, empty rectangle", 0, PixelFormat32, {4, 4, 4, 4}, true},
        {"empty body, paletted", 0, PixelFormat4, {0, 0, 0, 0}, false},
        {"no columns, rows of nothing", 0, PixelFormat24, {0, 0, 0, INT32_MAX}, false},
        {"no columns, one row", 16, PixelFormat32, {7, 0, 7, 1}, false},
        {"no rows, columns", 16, PixelFormat32, {0, 3, 2, 3}, false},
        {"negative width", 64, PixelFormat8GrayScale, {3, 0, 2, 1}, false},
        {"negative height", 64, PixelFormat8GrayScale, {0, 1, 1, 0}, false},
        {"width beyond 32 bits", 64, PixelFormat8GrayScale, {INT32_MIN, 0, INT32_MAX, 1}, false},
        {"height of a huge page", 64, PixelFormat32, {0, 0, INT32_MAX, INT32_MAX}, false},
        {"unknown format", 64, 11, {0, 0, 1, 1}, false},
        {"negative format", 64, -1, {0, 0, 1, 1}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Page page = Page::Allocate(c.body);
        // The header is filled in by hand, since CreatePage sizes the block to fit and could not
        // give a mismatch.
        page->Format = static_cast<PixelFormat>(c.format);
        page->Left = c.rect.left;
        page->Top = c.rect.top;
        page->Right = c.rect.right;
        page->Bottom = c.rect.bottom;
        EXPECT_EQ(page.IsBodyConsistent(), c.consistent);
    }
    // A null handle has no record to look at and must simply give false.
    EXPECT_FALSE(Page().IsBodyConsistent());
}

} // namespace
