/*
 * Exercises CRender, an off-screen picture that is created for a rectangle, drawn on, and then
 * copied to a page, an image, another CRender or its draw target. Most tests make a small picture,
 * draw on it and compare its raw 32-bit pixels with a written-out table; the page tests draw into
 * a MemoryDrawTarget instead. Two conventions run through the expected values: colours arrive as
 * COLORREF with red lowest but are stored with blue lowest, and drawing coordinates are those of
 * the rectangle given to Create, not offsets into the pixel buffer.
 */
#include "imaging/render.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/process_globals.h"
#include "imaging/draw_target.h"
#include "tests/imaging/heap_balance.h"
#include "tests/imaging/pixel_fixtures.h"

namespace {

using namespace QV;
using Test::Grey;
using Values = std::vector<uint32_t>;

class CRenderTest : public Test::HeapBalanced {};

// Put into a target beforehand to show which pixels a clipped draw left alone.
constexpr uint32_t kRenderSentinel = 0x12345678;

TEST_F(CRenderTest, CreateMakesAZeroedPictureOfTheRectangle)
{
    CRender render;
    EXPECT_FALSE(render.GetSurface().HasPixels());
    render.Fill(nullptr, 0xFFFFFF);  // harmless without a picture
    render.BlitToTarget();

    // A rectangle without width still gives a usable picture: the whole size falls back to one
    // pixel at the origin, and the height of 40 is dropped as well.
    ASSERT_TRUE(render.Create(RECT{10, 10, 10, 50}, nullptr));
    EXPECT_EQ(render.GetRect().left, 0);
    EXPECT_EQ(render.GetRect().top, 0);
    EXPECT_EQ(render.GetSurface().GetWidth(), 1);
    EXPECT_EQ(render.GetSurface().GetHeight(), 1);
    EXPECT_EQ(QV::Test::PixelAt(render.GetSurface(), 0, 0), 0u);

    // Create replaces the picture already held, with no Free needed in between. The new one is 8
    // by 2, hence 16 zero pixels, and the second Free below must find nothing left to release.
    ASSERT_TRUE(render.Create(RECT{-3, 4, 5, 6}, nullptr));
    EXPECT_EQ(QV::Test::SurfacePixels(render.GetSurface()), Values(16, 0));
    render.Free();
    render.Free();
    EXPECT_FALSE(render.GetSurface().HasPixels());

    // A size no picture should have is refused, not attempted.
    EXPECT_FALSE(render.Create(RECT{0, 0, 1 << 20, 1 << 20}, nullptr));
    EXPECT_FALSE(render.GetSurface().HasPixels());
}

TEST_F(CRenderTest, FillAndBlendColorWriteThePixelLayout)
{
    struct Case {
        const char* name;
        uint32_t before;
        bool blend;
        COLORREF colour;
        uint32_t after;
    };
    // Blending averages each of the four bytes and rounds down. In the last case the colour
    // 0xFF0000FF is first swapped to 0xFFFF0000; then (0x80 + 0xFF) / 2 = 0xBF, (0x40 + 0xFF) / 2
    // = 0x9F, 0x20 / 2 = 0x10 and 0x11 / 2 = 0x08.
    const Case cases[] = {
        {"fill swaps red and blue", 0, false, 0x00336699, 0x00996633},
        {"fill keeps the top byte", 0, false, 0xFF0000FF, 0xFFFF0000},
        {"half of white and black", 0x00FFFFFF, true, 0x00000000, 0x007F7F7F},
        {"half of black and white", 0x00000000, true, 0x00FFFFFF, 0x007F7F7F},
        {"every byte mixed, truncating", 0x80402011, true, 0xFF0000FF, 0xBF9F1008},
    };
    for (const Case& c : cases) {
        CRender render;
        ASSERT_TRUE(render.Create(RECT{0, 0, 3, 2}, nullptr));
        // Fill swaps red and blue itself, so swapping beforehand cancels that out and the picture
        // holds exactly c.before.
        render.Fill(nullptr, SwapRedBlue(c.before));
        // The rectangle reaches beyond the picture: only its part on it changes.
        const RECT part{1, -5, 10, 1};
        if (c.blend)
            render.BlendColor(&part, c.colour);
        else
            render.Fill(&part, c.colour);
        EXPECT_EQ(QV::Test::SurfacePixels(render.GetSurface()), (Values{c.before, c.after, c.after, c.before, c.before, c.before}))
            << c.name;
    }
}

TEST_F(CRenderTest, CopyToPageWritesTheOverlapPageRelative)
{
    CRender render;
    ASSERT_TRUE(render.Create(RECT{0, 0, 10, 10}, nullptr));
    // Every pixel gets its own value, and the + 1 keeps even the first one's low bytes from being
    // 0, so a shifted copy or a skipped pixel shows up.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            render.GetSurface().GetRow(y)[x] = 0xAB000000u | static_cast<uint32_t>(y * 10 + x + 1);
    Image image;
    // The page starts 5 pixels left of and above the picture and ends with it, so picture pixel
    // (0, 0) belongs at (5, 5) counted from the page's corner. Page pixel (7, 6) must therefore
    // hold 1 * 10 + 2 + 1 = 13, and the strip outside the picture must stay 0.
    const Page page = image.CreatePage(RECT{-5, -5, 10, 10}, PixelFormat32Alpha);
    ASSERT_TRUE(render.CopyToPage(page));
    const RefPtr<IImageSurfaceLock> lock = CImageLockBase::Create(page);
    for (int y = 0; y < 15; ++y) {
        for (int x = 0; x < 15; ++x) {
            const uint32_t expected = x >= 5 && y >= 5 ? 0xAB000000u | static_cast<uint32_t>((y - 5) * 10 + x - 5 + 1) : 0;
            ASSERT_EQ(lock->GetPixel(x, y), expected) << "x=" << x << " y=" << y;
        }
    }

    Image copy;
    ASSERT_TRUE(render.CopyToImage(copy));
    ASSERT_EQ(copy.Pages.size(), 1u);
    const Page only = copy.GetFirstPage();
    EXPECT_EQ(only.GetFormat(), PixelFormat24);
    EXPECT_EQ(only.GetRect().right, 10);
    EXPECT_EQ(only.GetRect().bottom, 10);
    // Pixel (3, 2) was written as 2 * 10 + 3 + 1 = 24 = 0x18. A 24-bit page has no room for the
    // 0xAB byte, and the lock reports such pixels as opaque, with 0xFF on top.
    EXPECT_EQ(CImageLockBase::Create(only)->GetPixel(3, 2), 0xFF000018u);  // the alpha byte dropped
}

TEST_F(CRenderTest, AlphaBlendToScalesIntoTheRectangleAndMixesByTheConstant)
{
    CRender source;
    ASSERT_TRUE(source.Create(RECT{0, 0, 4, 2}, nullptr));
    source.Fill(nullptr, 0x00C8C8C8);
    const RECT left{0, 0, 2, 2};
    source.Fill(&left, 0x00000000);
    struct Case {
        const char* name;
        const RECT* rect;
        int alpha;
        Values expected;  // the target's first row
    };
    // Halving the 4 by 2 source makes each target pixel stand for a block of one colour, so the
    // expected values do not depend on how the scaling picks or averages pixels.
    const RECT shrunk{2, 0, 4, 1};
    const uint32_t b = 0x00646464;  // the target before
    // Without a rectangle the source is drawn at its own size, so the fifth column keeps b. An
    // alpha of 128 mixes source and target by about 128/255 and 127/255: black over 0x64 (100)
    // gives 50 = 0x32, and 0xC8 (200) over it gives 150 = 0x96. The scaled case also sets the top
    // byte to 0xFF, which the unscaled copy leaves at 0.
    const Case cases[] = {
        {"300 blends fully opaque", nullptr, 300, {0, 0, 0x00C8C8C8, 0x00C8C8C8, b}},
        {"255 copies", nullptr, 255, {0, 0, 0x00C8C8C8, 0x00C8C8C8, b}},
        {"0 leaves the target", nullptr, 0, {b, b, b, b, b}},
        {"half way", nullptr, 128, {0x00323232, 0x00323232, 0x00969696, 0x00969696, b}},
        {"shrunk into a rectangle", &shrunk, 255, {b, b, 0xFF000000, 0xFFC8C8C8, b}},
    };
    for (const Case& c : cases) {
        CRender target;
        ASSERT_TRUE(target.Create(RECT{0, 0, 5, 2}, nullptr));
        target.Fill(nullptr, b);
        source.AlphaBlendTo(c.rect, target, c.alpha);
        const uint32_t* row = target.GetSurface().GetRow(0);
        EXPECT_EQ(Values(row, row + 5), c.expected) << c.name;
    }
}

// A page of one-pixel black and white squares.
Page Checkerboard(Image& image, int width, int height)
{
    const Page page = image.CreatePage(RECT{0, 0, width, height}, PixelFormat8GrayScale);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = page.GetRow(y);
        for (int x = 0; x < width; ++x)
            row[x] = (x + y) % 2 == 0 ? 0 : 255;
    }
    return page;
}

// HALFTONE is chosen only if the setting allows it, both clip sides are smaller than the source's,
// and the source stays under a limit that these cases place between 1,999,000 and 2,002,000
// pixels. So 999 by 1998 of 1000 by 1999 is averaged, while 500 by 1000 of 1000 by 1000 is not,
// because its height does not shrink.
TEST_F(CRenderTest, ChooseStretchModeAveragesOnlySmallReductions)
{
    struct Case {
        int clipWidth, clipHeight, sourceWidth, sourceHeight;
        bool dontUseHalfTone;
        int mode;
    };
    const Case cases[] = {
        {400, 300, 4000, 3000, false, COLORONCOLOR},  // 12,000,000 source pixels
        {500, 500, 1000, 1000, false, HALFTONE},
        {500, 500, 1000, 1000, true, COLORONCOLOR},
        {2000, 2000, 1000, 1000, false, COLORONCOLOR},  // enlarged
        {500, 1000, 1000, 1000, false, COLORONCOLOR},   // one direction only
        {999, 2000, 1000, 1999, false, COLORONCOLOR},   // 1,999,000 source pixels but taller
        {999, 1998, 1000, 1999, false, HALFTONE},
        {1000, 1999, 1001, 2000, false, COLORONCOLOR},  // 2,002,000 source pixels
    };
    for (const Case& c : cases)
        EXPECT_EQ(CRender::ChooseStretchMode(c.clipWidth, c.clipHeight, c.sourceWidth, c.sourceHeight,
                                             c.dontUseHalfTone),
                  c.mode)
            << c.clipWidth << "x" << c.clipHeight << " of " << c.sourceWidth << "x" << c.sourceHeight;
}

// The checkerboard makes the two modes easy to tell apart: picking single source pixels can only
// give 0 or 255, while averaging gives greys in between.
TEST_F(CRenderTest, DrawPageToDCAveragesHalftoneAndSamplesColorOnColor)
{
    const bool dontUseHalfTone = g_Application.Settings().DontUseHalfTone;
    struct Case {
        const char* name;
        int pageWidth, pageHeight, width, height;
        bool dontUseHalfTone;
        bool averaged;
    };
    const Case cases[] = {
        {"small reduction", 1000, 1000, 500, 500, false, true},
        {"halftone switched off", 1000, 1000, 500, 500, true, false},
        {"reduction of a large page", 4000, 3000, 400, 300, false, false},
        {"enlargement", 4, 4, 12, 12, false, false},
    };
    for (const Case& c : cases) {
        Image image;
        const Page page = Checkerboard(image, c.pageWidth, c.pageHeight);
        g_Application.ChangeSettings([&c](ApplicationSettings& settings) { settings.DontUseHalfTone = c.dontUseHalfTone; });
        MemoryDrawTarget target(c.width, c.height);
        CRender::DrawPageToDC(RECT{0, 0, c.width, c.height}, target, page);
        for (int y = 0; y < c.height; y += 7) {
            for (int x = 0; x < c.width; x += 5) {
                const uint32_t level = target.GetPixel(x, y) & 0xFF;
                // At half size a target pixel covers two black and two white squares, which
                // average to about 127. The wide bounds leave room for differences in the filter.
                if (c.averaged)
                    ASSERT_TRUE(level > 40 && level < 215) << c.name << " level=" << level;
                else
                    ASSERT_TRUE(level == 0 || level == 255) << c.name << " level=" << level;
            }
        }
    }
    g_Application.ChangeSettings([dontUseHalfTone](ApplicationSettings& settings) { settings.DontUseHalfTone = dontUseHalfTone; });
}

TEST_F(CRenderTest, DrawPageToDCDrawsOnlyTheClippedPartOfAPageWithAlpha)
{
    Image image;
    // Alpha grows by column as 0, 60, 120 and 180, so the first column is fully transparent and
    // the others mix with the page's background to different degrees.
    const Page page = QV::Test::MakePage(image, RECT{0, 0, 4, 2}, PixelFormat32Alpha, [](int x, int y) {
        return static_cast<uint32_t>(x * 60) << 24 | static_cast<uint32_t>(x * 50 + y * 20) << 8 | 0x30;
    });
    page->BackgroundColor = RGB(0x10, 0x20, 0xF0);
    const RECT destination{0, 0, 8, 4};
    MemoryDrawTarget whole(8, 4);
    CRender::DrawPageToDC(destination, whole, page);
    MemoryDrawTarget half(8, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            half.SetPixel(x, y, kRenderSentinel);
    // The page is doubled to 8 by 4, so this clip covers its columns 2 and 3. Comparing with the
    // unclipped drawing proves that clipping neither shifts the page nor rescales it to the
    // smaller area.
    half.SetClipBox(RECT{4, 0, 8, 4});
    CRender::DrawPageToDC(destination, half, page);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(half.GetPixel(x, y), x < 4 ? kRenderSentinel : whole.GetPixel(x, y)) << "x=" << x << " y=" << y;
    }
    // The transparent column shows the page's background colour.
    EXPECT_EQ(whole.GetPixel(0, 0) & 0xFFFFFF, 0x001020F0u);
}

TEST_F(CRenderTest, LinesAndFramesLeaveOutTheirEnds)
{
    // The pen's red as it is stored in the picture: 0xFF0000.
    const uint32_t pen = SwapRedBlue(0x0000FF);
    struct Case {
        const char* name;
        void (*draw)(CRender&);
        std::vector<POINT> drawn;
    };
    // A line includes its start but not its end point, whichever way it runs, so the leftwards
    // line covers 4, 3 and 2 rather than 1 to 3. A rectangle's right and bottom edges lie one
    // pixel inside its limits: {1, 1, 4, 4} covers 1 to 3. The clipped one has its left and top
    // edges off the picture, so only parts of column 1 and row 1 remain.
    const Case cases[] = {
        {"rightwards", [](CRender& r) { r.Line(1, 1, 4, 1, CRender::GetPen(0x0000FF)); }, {{1, 1}, {2, 1}, {3, 1}}},
        {"leftwards", [](CRender& r) { r.Line(4, 1, 1, 1, CRender::GetPen(0x0000FF)); }, {{4, 1}, {3, 1}, {2, 1}}},
        {"downwards", [](CRender& r) { r.Line(0, 0, 0, 2, CRender::GetPen(0x0000FF)); }, {{0, 0}, {0, 1}}},
        {"upwards", [](CRender& r) { r.Line(0, 2, 0, 0, CRender::GetPen(0x0000FF)); }, {{0, 2}, {0, 1}}},
        {"diagonal", [](CRender& r) { r.Line(0, 0, 3, 3, CRender::GetPen(0x0000FF)); }, {{0, 0}, {1, 1}, {2, 2}}},
        {"outline", [](CRender& r) { r.Rectangle(RECT{1, 1, 4, 4}, CRender::GetPen(0x0000FF)); },
         {{1, 1}, {2, 1}, {3, 1}, {1, 2}, {3, 2}, {1, 3}, {2, 3}, {3, 3}}},
        {"clipped outline", [](CRender& r) { r.Rectangle(RECT{-2, -2, 2, 2}, CRender::GetPen(0x0000FF)); },
         {{1, 0}, {1, 1}, {0, 1}}},
    };
    for (const Case& c : cases) {
        CRender render;
        ASSERT_TRUE(render.Create(RECT{0, 0, 5, 5}, nullptr));
        c.draw(render);
        Values expected(25, 0);
        for (const POINT& p : c.drawn)
            expected[static_cast<std::size_t>(p.y * 5 + p.x)] = pen;
        EXPECT_EQ(QV::Test::SurfacePixels(render.GetSurface()), expected) << c.name;
    }
}

TEST_F(CRenderTest, FillRectWithFrameAndHighlightFrameUseTheirColours)
{
    RenderColors.Highlight = 0x1166CC;
    RenderColors.BackgroundText = 0xFFFFFF;
    CRender render;
    ASSERT_TRUE(render.Create(RECT{10, 10, 14, 14}, nullptr));
    // The picture's corner is (10, 10), so this rectangle covers rows 0 to 2 of the pixels and
    // leaves row 3 at zero. Its border is one pixel wide, which leaves just two inner pixels in
    // the second row.
    render.FillRectWithFrame(0x000080, RECT{10, 10, 14, 13}, 0x008000);
    const uint32_t f = 0x008000;
    const uint32_t i = 0x800000;
    EXPECT_EQ(QV::Test::SurfacePixels(render.GetSurface()), (Values{f, f, f, f, f, i, i, f, f, f, f, f, 0, 0, 0, 0}));
    // A 2 by 2 frame is all border, so it fills the lower right corner with the highlight colour.
    // The line after it takes BackgroundText and stops before x = 12, next to the frame.
    render.DrawHighlightFrame(RECT{12, 12, 14, 14});
    render.DrawLine(10, 13, 12, 13);
    const uint32_t h = 0xCC6611;
    const uint32_t w = 0xFFFFFF;
    EXPECT_EQ(QV::Test::SurfacePixels(render.GetSurface()), (Values{f, f, f, f, f, i, i, f, f, f, h, h, w, w, h, h}));
}

TEST_F(CRenderTest, PagesDrawScaledOrAtAPointAndTheResultReachesTheTarget)
{
    Image image;
    const Page page = QV::Test::MakePage(image, RECT{0, 0, 2, 2}, PixelFormat24, [](int x, int y) { return Grey(x * 100 + y * 10); });
    MemoryDrawTarget target(6, 3);
    // The picture takes its rectangle from this clip box and so starts at x = 1. The draws below
    // still use the target's coordinates, and column 0 must stay untouched.
    target.SetClipBox(RECT{1, 0, 6, 3});
    CRender render;
    ASSERT_TRUE(render.CreateFromClipBox(target));
    EXPECT_EQ(render.GetRect().left, 1);
    // Drawn at a point, the page keeps its own 2 by 2 size and covers columns 1 and 2 of the first
    // two rows. The Render call after it fills a rectangle of that same size at (3, 1), so both
    // ways must give identical pixels.
    render.DrawPage(page, 1, 0);
    page.Render(render.GetSurface(), RECT{3, 1, 5, 3});
    render.BlitToTarget();
    const Values expected = {0, Grey(0),  Grey(100), 0,        0,         0,  //
                             0, Grey(10), Grey(110), Grey(0),  Grey(100), 0,  //
                             0, 0,        0,         Grey(10), Grey(110), 0};
    Values got;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 6; ++x)
            got.push_back(target.GetPixel(x, y));
    EXPECT_EQ(got, expected);
}

// Notes what it is handed and the pixel it finds on the surface, so the test can check what
// happened before the player was called.
class RecordingPlayer : public IMetaFilePlayer {
public:
    void PlayMetaFile(RenderSurface& surface, std::span<const uint8_t> metafile, int xExtent, int yExtent) override
    {
        seen = QV::Test::PixelAt(surface, 0, 0);
        bytes = metafile.size();
        extent = SIZE{xExtent, yExtent};
        // A mark that the test looks for in the picture, showing that the player draws on the
        // picture's own surface and not on a copy.
        surface.GetRow(0)[0] = 1;
    }
    void PlayEnhMetaFile(RenderSurface& surface, std::span<const uint8_t> metafile) override
    {
        seen = QV::Test::PixelAt(surface, 1, 1);
        bytes = metafile.size();
    }
    uint32_t seen = 0;
    std::size_t bytes = 0;
    SIZE extent{};
};

TEST_F(CRenderTest, MetaFilesPlayThroughTheInstalledPlayerOnWhite)
{
    const uint8_t data[3] = {1, 2, 3};
    CRender render;
    ASSERT_TRUE(render.Create(RECT{0, 0, 2, 2}, nullptr));
    render.DrawEnhMetaFile(data);
    EXPECT_EQ(QV::Test::SurfacePixels(render.GetSurface()), Values(4, 0x00FFFFFF)) << "white without a player";

    RecordingPlayer player;
    // The player is installed for all CRender objects and is a local here, so it must be taken out
    // again before the test ends.
    CRender::SetMetaFilePlayer(&player);
    render.DrawMetaFile(data, 640, 480);
    EXPECT_EQ(player.seen, 0x00FFFFFFu);
    EXPECT_EQ(player.bytes, 3u);
    EXPECT_EQ(player.extent.cx, 640);
    EXPECT_EQ(player.extent.cy, 480);
    EXPECT_EQ(QV::Test::PixelAt(render.GetSurface(), 0, 0), 1u);
    render.DrawEnhMetaFile(std::span<const uint8_t>(data, 2));
    EXPECT_EQ(player.bytes, 2u);
    CRender::SetMetaFilePlayer(nullptr);
}

} // namespace
