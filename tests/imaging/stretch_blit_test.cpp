/*
 * Checks the scaling blits against pixel values worked out by hand and against each other. The
 * blit tests build a small source page, scale a rectangle of it onto a render surface or a locked
 * page, and read the pixels back. Where untouched or blended pixels matter, the surface is first
 * filled with a known colour. Fill takes red in the low byte while pixels read back have it in
 * bits 16 to 23, hence SwapRedBlue between the two. Plain and Mmx arithmetic round differently, so
 * exact expectations belong to one of them, and the tests that run both compare like with like or
 * allow a range.
 */
#include "imaging/stretch_blit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imaging/image.h"
#include "imaging/render_surface.h"
#include "tests/imaging/heap_balance.h"
#include "tests/imaging/pixel_fixtures.h"

namespace {

using namespace QV;
using Test::Grey;
using Values = std::vector<uint32_t>;

class StretchBlitToSurfaceTest : public Test::HeapBalanced {};
class StretchBlitToPageTest : public Test::HeapBalanced {};

// The three colour bytes 0x34, 0x56 and 0x78 differ, so an unwritten pixel can't pass for a grey,
// nor for itself with red and blue swapped.
constexpr uint32_t kBlitSentinel = 0x12345678;

// One row of grey levels as a 32-bit page, scaled to a surface row of dw pixels.
Values ScaleRow(const Values& levels, int dw, PixelArithmetic arithmetic)
{
    Image image;
    const int sw = static_cast<int>(levels.size());
    const Page page = QV::Test::MakePage(image, RECT{0, 0, sw, 1}, PixelFormat32,
                                     [&](int x, int) { return Grey(levels[static_cast<std::size_t>(x)]); });
    RenderSurface surface;
    // EXPECT and not ASSERT, because gtest's fatal checks return without a value, which a function
    // returning Values can't do.
    EXPECT_TRUE(surface.Create(RECT{0, 0, dw, 1}, nullptr));
    StretchBlitToSurface(RECT{0, 0, sw, 1}, RECT{0, 0, dw, 1}, surface, page, arithmetic);
    return QV::Test::SurfacePixels(surface);
}

// Expected values are exact, so a change in the rounding of either arithmetic shows here. Going
// from 4 pixels to 2 averages pairs: Plain gives (10 + 20) / 2 = 15, while Mmx ends one lower at
// 14 and brings alpha down to 0xFE too.
TEST_F(StretchBlitToSurfaceTest, ReductionAndEnlargementRoundAsEachArithmeticDoes)
{
    // All 300 samples fall on one output pixel. Being all white, they average to 255 in Plain
    // however many of them are counted.
    const Values white300(300, 255);
    struct Case {
        const char* name;
        PixelArithmetic arithmetic;
        Values levels;
        int dw;
        Values expected;
    };
    // In the mmx interpolation alpha goes through the same weights as the colours: (255 × 255) >>
    // 8 = 254, the 0xFE of that case. The colours agree in both arithmetics, for instance (128 ×
    // 200 + 127 × 100) >> 8 = 149 for the second pixel.
    const Case cases[] = {
        {"plain box average", PixelArithmetic::Plain, {10, 20, 30, 40}, 2, {Grey(15), Grey(35)}},
        {"mmx reciprocal average", PixelArithmetic::Mmx, {10, 20, 30, 40}, 2, {Grey(14, 0xFE), Grey(34, 0xFE)}},
        {"plain takes 255 samples", PixelArithmetic::Plain, white300, 1, {Grey(255)}},
        {"mmx takes 255 samples", PixelArithmetic::Mmx, white300, 1, {Grey(254, 0xFE)}},
        // (255 × s0) >> 8, (128 × s1 + 127 × s0) >> 8, (255 × s1) >> 8, (255 × s1) >> 8
        {"plain interpolation", PixelArithmetic::Plain, {100, 200}, 4, {Grey(99), Grey(149), Grey(199), Grey(199)}},
        {"mmx interpolation carries alpha", PixelArithmetic::Mmx, {100, 200}, 4,
         {Grey(99, 0xFE), Grey(149, 0xFE), Grey(199, 0xFE), Grey(199, 0xFE)}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScaleRow(c.levels, c.dw, c.arithmetic), c.expected) << c.name;
}

// A page whose pixels all differ.
Page PatternPage(Image& image, int width, int height, PixelFormat format = PixelFormat24)
{
    // Each channel has its own step per column and per row, none of them a multiple of 256, so a
    // picture shifted by one column or one row differs in all three channels.
    return QV::Test::MakePage(image, RECT{0, 0, width, height}, format, [](int x, int y) {
        return 0xFF000000u | static_cast<uint32_t>((x * 37 + y * 91) % 256) << 16 |
               static_cast<uint32_t>((x * 53 + y * 17) % 256) << 8 | static_cast<uint32_t>((x * 11 + y * 71) % 256);
    });
}

// Cutting an enlargement must not move its sampling: the first visible column has to continue from
// the columns hidden to its left. If the steps began anew at the surface's edge, the visible part
// would show the page from its first pixel.
TEST_F(StretchBlitToSurfaceTest, ClippedEnlargementEqualsTheUnclippedPictureWhereVisible)
{
    Image image;
    const Page page = PatternPage(image, 7, 5);
    const RECT source{0, 0, 7, 5};
    // Beyond the small surface on every side.
    const RECT destination{-6, -5, 17, 12};
    for (PixelArithmetic arithmetic : {PixelArithmetic::Plain, PixelArithmetic::Mmx}) {
        RenderSurface whole;
        // This surface covers exactly the destination, 23 × 17 pixels, so nothing is cut and it
        // can serve as the reference.
        ASSERT_TRUE(whole.Create(destination, nullptr));
        StretchBlitToSurface(source, destination, whole, page, arithmetic);
        RenderSurface clipped;
        ASSERT_TRUE(clipped.Create(RECT{0, 0, 8, 6}, nullptr));
        StretchBlitToSurface(source, destination, clipped, page, arithmetic);
        // PixelAt counts from a surface's own top left corner. Image point (0, 0) is the first
        // pixel of clipped, but column 0 - (-6) = 6 and row 0 - (-5) = 5 of whole, hence the
        // offsets.
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 8; ++x)
                ASSERT_EQ(QV::Test::PixelAt(clipped, x, y), QV::Test::PixelAt(whole, x + 6, y + 5))
                    << "x=" << x << " y=" << y << " mmx=" << (arithmetic == PixelArithmetic::Mmx);
    }
}

TEST_F(StretchBlitToSurfaceTest, EveryDestinationPixelIsWrittenWhicheverWayEachAxisScales)
{
    Image image;
    // One grey everywhere makes the right answer the same at each position, so only missing writes
    // and rounding can change it.
    const Page page = QV::Test::MakePage(image, RECT{0, 0, 6, 6}, PixelFormat24, [](int, int) { return Grey(200); });
    struct Case {
        const char* name;
        RECT source;
        int dw, dh;
    };
    const Case cases[] = {
        {"narrower and taller", {0, 0, 6, 2}, 3, 6},  {"wider and lower", {0, 0, 2, 6}, 6, 3},
        {"same width, taller", {0, 0, 4, 2}, 4, 6},   {"same width, lower", {0, 0, 4, 6}, 4, 2},
        {"wider, same height", {0, 0, 2, 3}, 5, 3},   {"narrower, same height", {0, 0, 6, 3}, 2, 3},
    };
    for (PixelArithmetic arithmetic : {PixelArithmetic::Plain, PixelArithmetic::Mmx}) {
        for (const Case& c : cases) {
            RenderSurface surface;
            ASSERT_TRUE(surface.Create(RECT{0, 0, c.dw, c.dh}, nullptr));
            surface.Fill(nullptr, kBlitSentinel);
            StretchBlitToSurface(c.source, RECT{0, 0, c.dw, c.dh}, surface, page, arithmetic);
            for (uint32_t pixel : QV::Test::SurfacePixels(surface)) {
                // Rounding may take a few levels off: interpolating along both axes gives (200 ×
                // 255) >> 8 = 199, then (199 × 255) >> 8 = 198. Multiplying by 0x010101 repeats
                // the level in all three channels, 198 becoming 0xC6C6C6, so the pixel must also
                // be grey. A pixel still holding the sentinel fails, its low byte being far below
                // 196.
                const uint32_t level = pixel & 0xFF;
                ASSERT_TRUE(level >= 196 && level <= 200 && (pixel & 0xFFFFFF) == level * 0x010101u)
                    << c.name << " mmx=" << (arithmetic == PixelArithmetic::Mmx) << std::hex << " pixel=" << pixel;
            }
        }
    }
}

TEST_F(StretchBlitToSurfaceTest, EqualSizesCopyTheRenderedRows)
{
    Image image;
    const Page page = QV::Test::MakePage(image, RECT{0, 0, 3, 2}, PixelFormat8, [](int x, int y) { return x + 3 * y; });
    // The pixels hold the indices 0 to 5, one entry each. The last entry is 0x00102030 × 6 =
    // 0x0060C120, where the low byte overflows into the green.
    for (int i = 0; i < 6; ++i)
        page.GetPalette()[i] = 0x00102030u * (i + 1);  // top byte 0, as palettes have it
    RenderSurface surface;
    // The surface spans (10, 20) to (14, 23), 4 × 3 pixels, and the copy starts at (11, 21), so
    // the top row and the left column must keep the fill.
    ASSERT_TRUE(surface.Create(RECT{10, 20, 14, 23}, nullptr));
    surface.Fill(nullptr, kBlitSentinel);
    StretchBlitToSurface(RECT{0, 0, 3, 2}, RECT{11, 21, 14, 23}, surface, page, PixelArithmetic::Plain);
    const uint32_t s = SwapRedBlue(kBlitSentinel);
    const Values expected = {s, s,          s,          s,          //
                             s, 0x00102030, 0x00204060, 0x00306090, //
                             s, 0x004080C0, 0x0050A0F0, 0x0060C120};
    EXPECT_EQ(QV::Test::SurfacePixels(surface), expected);
}

// A 4 × 1 page of format 10, two opaque red pixels and two fully transparent
// ones, drawn over a surface holding 0x336699 (pixel layout).
TEST_F(StretchBlitToSurfaceTest, PagesWithAlphaAreBlendedOverTheSurface)
{
    constexpr uint32_t kBackdrop = 0x00336699;
    Image image;
    // The last pixel is white with alpha 0: if its colour leaked into the blend, the right end
    // would become lighter than the backdrop.
    const Values row = {0xFFFF0000, 0xFFFF0000, 0x00000000, 0x00FFFFFF};
    const Page page = QV::Test::MakePage(image, RECT{0, 0, 4, 1}, PixelFormat32Alpha,
                                         [&](int x, int) { return row[static_cast<std::size_t>(x)]; });
    struct Case {
        const char* name;
        int dw;
        PixelArithmetic arithmetic;
    };
    // At width 2 the output pixels average the red pair and the transparent pair, so even the
    // reduced row has one end of each kind and the same checks fit all widths.
    for (const Case& c : {Case{"copy", 4, PixelArithmetic::Plain}, Case{"reduced", 2, PixelArithmetic::Plain},
                          Case{"reduced mmx", 2, PixelArithmetic::Mmx}, Case{"enlarged", 8, PixelArithmetic::Plain},
                          Case{"enlarged mmx", 8, PixelArithmetic::Mmx}}) {
        RenderSurface surface;
        ASSERT_TRUE(surface.Create(RECT{0, 0, c.dw, 1}, nullptr));
        surface.Fill(nullptr, SwapRedBlue(kBackdrop));
        StretchBlitToSurface(RECT{0, 0, 4, 1}, RECT{0, 0, c.dw, 1}, surface, page, c.arithmetic);
        const Values out = QV::Test::SurfacePixels(surface);
        // The transparent end leaves the surface as it was; the opaque end is red.
        EXPECT_EQ(out.back() & 0xFFFFFF, kBackdrop) << c.name;
        // Scaling and blending may each round red down a little, so it only has to stay near 0xFF.
        EXPECT_GE(out.front() >> 16 & 0xFF, 0xF0u) << c.name;
        EXPECT_LE(out.front() & 0xFFFF, 0x0202u) << c.name;
    }

    // A half-transparent pixel mixes with the surface.
    const Page green = QV::Test::MakePage(image, RECT{0, 0, 1, 1}, PixelFormat32Alpha, [](int, int) { return 0x8000FF00u; });
    RenderSurface surface;
    ASSERT_TRUE(surface.Create(RECT{0, 0, 1, 1}, nullptr));
    surface.Fill(nullptr, SwapRedBlue(kBackdrop));
    StretchBlitToSurface(RECT{0, 0, 1, 1}, RECT{0, 0, 1, 1}, surface, green, PixelArithmetic::Plain);
    // With alpha 0x80 = 128 the surface keeps 127 parts of 256: red (51 × 127) >> 8 = 25 = 0x19,
    // green (255 × 128 + 102 × 127) >> 8 = 178 = 0xB2, blue (153 × 127) >> 8 = 75 = 0x4B.
    EXPECT_EQ(QV::Test::PixelAt(surface, 0, 0) & 0xFFFFFF, 0x0019B24Bu);
}

TEST_F(StretchBlitToSurfaceTest, ATransparentColourIsLeftOut)
{
    Image image;
    const Page page = QV::Test::MakePage(image, RECT{0, 0, 2, 1}, PixelFormat24,
                                     [](int x, int) { return x == 0 ? 0x00FF00FFu : 0x00102030u; });
    page->Flags |= PageFlagTransparentColor;
    // RGB puts red in the low byte, the reverse of the page's pixels, but this colour reads the
    // same either way. It matches the left pixel only.
    page->TransparentColor = RGB(0xFF, 0x00, 0xFF);
    RenderSurface surface;
    ASSERT_TRUE(surface.Create(RECT{0, 0, 2, 1}, nullptr));
    surface.Fill(nullptr, 0x00445566);
    StretchBlitToSurface(RECT{0, 0, 2, 1}, RECT{0, 0, 2, 1}, surface, page, PixelArithmetic::Plain);
    // The fill 0x00445566 reads back as 0x00665544 where the pixel was skipped. The drawn pixel
    // gets alpha 0xFF, which a 24-bit page doesn't store.
    EXPECT_EQ(QV::Test::SurfacePixels(surface), (Values{0x00665544, 0xFF102030}));
}

// These calls must leave the surface alone entirely, not draw the part that would be possible: a
// source one column wider than the page draws nothing, although four of its five columns exist.
TEST_F(StretchBlitToSurfaceTest, DrawsNothingWhereThereIsNothingToDraw)
{
    Image image;
    const Page page = PatternPage(image, 4, 4);
    const Page unknown = PatternPage(image, 4, 4);
    // Changed after the page is built, so the memory is that of a 24-bit page and only the format
    // number is unknown to the blit.
    unknown->Format = PixelFormat(11);
    struct Case {
        const char* name;
        RECT source;
        RECT destination;
        const Page* page;
    };
    const Case cases[] = {
        {"destination beside the surface", {0, 0, 4, 4}, {10, 0, 14, 4}, &page},
        {"empty destination", {0, 0, 4, 4}, {2, 2, 2, 6}, &page},
        {"inverted destination", {0, 0, 4, 4}, {4, 4, 0, 0}, &page},
        {"source beyond the page", {0, 0, 5, 4}, {0, 0, 4, 4}, &page},
        {"unknown pixel format", {0, 0, 4, 4}, {0, 0, 4, 4}, &unknown},
    };
    for (const Case& c : cases) {
        RenderSurface surface;
        ASSERT_TRUE(surface.Create(RECT{0, 0, 4, 4}, nullptr));
        // A null rectangle fills the whole surface, so all 16 pixels have to read back as this
        // colour.
        surface.Fill(nullptr, kBlitSentinel);
        StretchBlitToSurface(c.source, c.destination, surface, *c.page, PixelArithmetic::Plain);
        EXPECT_EQ(QV::Test::SurfacePixels(surface), Values(16, SwapRedBlue(kBlitSentinel))) << c.name;
    }
}

// A page receives the source values with their alpha, without the blending a surface gets:
// 0x4000007F arrives unchanged although it is only a quarter opaque.
TEST_F(StretchBlitToPageTest, WritesIntoThePageRectangleAndKeepsAlpha)
{
    Image image;
    const Values row = {0x80FF0000, 0x00000000, 0xFF00FF00, 0x4000007F};
    const Page source = QV::Test::MakePage(image, RECT{0, 0, 4, 1}, PixelFormat32Alpha,
                                       [&](int x, int) { return row[static_cast<std::size_t>(x)]; });
    // The target lies at (10, 20) in image coordinates; the destination
    // starts two pixels left of it, so the first two source pixels miss it.
    const Page target = image.CreatePage(RECT{10, 20, 14, 21}, PixelFormat32Alpha);
    const RefPtr<IImageSurfaceLock> lock = CImageLockBase::Create(target);
    StretchBlitToPage(RECT{0, 0, 4, 1}, RECT{8, 20, 12, 21}, *lock, source, PixelArithmetic::Plain);
    Values written(4);
    // The line is read in the page's own coordinates, so column 0 is image column 10. Source
    // pixels 2 and 3 land in columns 0 and 1; columns 2 and 3 lie to the right of the destination
    // and stay 0.
    lock->GetLine(written.data(), 0, 0, 4);
    EXPECT_EQ(written, (Values{0xFF00FF00, 0x4000007F, 0, 0}));

    // A reduction into a 24-bit page averages the colours.
    const Page opaque = QV::Test::MakePage(image, RECT{0, 0, 4, 2}, PixelFormat24, [](int x, int) { return Grey(x * 10); });
    const Page small = image.CreatePage(RECT{0, 0, 2, 1}, PixelFormat24);
    const RefPtr<IImageSurfaceLock> smallLock = CImageLockBase::Create(small);
    // Each target pixel averages a 2 × 2 block. Both rows are alike, so the results are (0 + 10) /
    // 2 = 5 and (20 + 30) / 2 = 25.
    StretchBlitToPage(RECT{0, 0, 4, 2}, RECT{0, 0, 2, 1}, *smallLock, opaque, PixelArithmetic::Plain);
    // Only the first two elements are overwritten; the other two still hold values from the read
    // above.
    smallLock->GetLine(written.data(), 0, 0, 2);
    EXPECT_EQ(written[0], Grey(5));
    EXPECT_EQ(written[1], Grey(25));
}

class ScalePagePartTest : public Test::HeapBalanced {};

// Scaled once and drawn is what the scaled blit draws, for every engine and
// arithmetic, over a surface that already holds something (alpha blends over
// it), wherever the destination's columns lie inside the surface: also cut at
// the top and bottom, and an enlargement cut on any side (its columns step
// from the destination's edge).
TEST_F(ScalePagePartTest, DrawingTheScaledPartEqualsTheScaledBlit)
{
    Image image;
    const Page opaque = PatternPage(image, 12, 9);
    // Alpha varies from pixel to pixel while red stays 0. Green reaches 11 × 20 = 220 and blue 8 ×
    // 25 = 200, so neither spills into the next channel.
    const Page withAlpha = QV::Test::MakePage(image, RECT{0, 0, 12, 9}, PixelFormat32Alpha, [](int x, int y) {
        return static_cast<uint32_t>((x * 29 + y * 47) % 256) << 24 | static_cast<uint32_t>(x * 20) << 8 |
               static_cast<uint32_t>(y * 25);
    });
    // size is the scaled width and height, and at is where the top left corner goes on the 16 × 12
    // surface. It may be negative: {22, 19} at {-4, -5} covers columns -4 to 17 and rows -5 to 13.
    struct Case {
        const char* name;
        RECT source;
        SIZE size;
        POINT at;
    };
    const Case cases[] = {
        {"reduced square crop", {1, 0, 10, 9}, {4, 4}, {3, 2}},
        {"reduced, cut at the top", {0, 0, 12, 9}, {5, 6}, {2, -3}},
        {"enlarged, cut at the bottom", {2, 2, 6, 5}, {11, 9}, {1, 6}},
        {"enlarged, cut on every side", {0, 0, 5, 4}, {22, 19}, {-4, -5}},
        {"copied middle part", {3, 0, 9, 9}, {6, 9}, {5, 1}},
        {"wider and lower", {0, 0, 4, 9}, {9, 3}, {0, 0}},
    };
    for (const Page* page : {&opaque, &withAlpha}) {
        for (PixelArithmetic arithmetic : {PixelArithmetic::Plain, PixelArithmetic::Mmx}) {
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(c.name) + (page == &withAlpha ? " with alpha" : "") +
                             (arithmetic == PixelArithmetic::Mmx ? " mmx" : " plain"));
                // No position is passed here, so the part has the full scaled size even when the
                // surface later cuts it.
                const ScaledPagePart part = ScalePagePart(c.source, c.size, *page, arithmetic);
                ASSERT_EQ(part.width, c.size.cx);
                ASSERT_EQ(part.height, c.size.cy);
                EXPECT_EQ(part.composite, page == &withAlpha);
                RenderSurface blitted;
                RenderSurface drawn;
                for (RenderSurface* surface : {&blitted, &drawn}) {
                    ASSERT_TRUE(surface->Create(RECT{0, 0, 16, 12}, nullptr));
                    surface->Fill(nullptr, 0x00406080);
                }
                StretchBlitToSurface(c.source, RECT{c.at.x, c.at.y, c.at.x + c.size.cx, c.at.y + c.size.cy}, blitted,
                                     *page, arithmetic);
                DrawScaledPagePart(part, c.at.x, c.at.y, drawn);
                EXPECT_EQ(QV::Test::SurfacePixels(drawn), QV::Test::SurfacePixels(blitted));
            }
        }
    }
}

// Three ways to get an empty part: a scaled width of 0, a source reaching past the 4 × 4 page, and
// a Page that refers to nothing.
TEST_F(ScalePagePartTest, NothingToDrawGivesAnEmptyPart)
{
    Image image;
    const Page page = PatternPage(image, 4, 4);
    EXPECT_TRUE(ScalePagePart(RECT{0, 0, 4, 4}, SIZE{0, 3}, page, PixelArithmetic::Plain).IsEmpty());
    EXPECT_TRUE(ScalePagePart(RECT{0, 0, 5, 4}, SIZE{2, 2}, page, PixelArithmetic::Plain).IsEmpty());
    EXPECT_TRUE(ScalePagePart(RECT{0, 0, 4, 4}, SIZE{2, 2}, Page(), PixelArithmetic::Plain).IsEmpty());
    RenderSurface surface;
    ASSERT_TRUE(surface.Create(RECT{0, 0, 2, 2}, nullptr));
    surface.Fill(nullptr, kBlitSentinel);
    // Drawing a default part is allowed and changes nothing, so an empty result can be passed on
    // without a check.
    DrawScaledPagePart(ScaledPagePart{}, 0, 0, surface);
    EXPECT_EQ(QV::Test::SurfacePixels(surface), Values(4, SwapRedBlue(kBlitSentinel)));
}

// Opaque and transparent sources must come out exact, which the weights alone would not give:
// (0xAA × 255) >> 8 is 0xA9. These two alphas therefore need handling of their own.
TEST(BlendRowTest, SourceOverDestination)
{
    struct Case {
        uint32_t destination, source, expected;
    };
    // In the last case alpha 64 leaves 255 - 64 = 191 parts of the destination: red (255 × 64 + 32
    // × 191) >> 8 = 87 = 0x57, alpha (255 × 191 + 64 × 64) >> 8 = 206 = 0xCE.
    const Case cases[] = {
        {0x11223344, 0xFFAABBCC, 0xFFAABBCC},  // opaque: the source
        {0x11223344, 0x00AABBCC, 0x11223344},  // transparent: the destination untouched
        {0xFF000000, 0x80FFFFFF, 0xBE7F7F7F},  // colour (255 × 128) >> 8; alpha (255 × 127 + 128 × 128) >> 8
        {0xFF204060, 0x40FF0000, 0xCE572F47},
    };
    for (const Case& c : cases) {
        // BlendRow writes its result over the destination, so it gets a copy and the message can
        // still show the original.
        uint32_t destination = c.destination;
        BlendRow(1, &destination, &c.source);
        EXPECT_EQ(destination, c.expected) << std::hex << c.destination << " under " << c.source;
    }
}

} // namespace
