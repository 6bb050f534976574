/*
 * Checks the operations that turn, compose, convert and measure the pages of an image. A typical
 * test builds a source image with fx::AddPage, runs one static Image operation into a second
 * image, and compares what fx::ReadPixels gives with values worked out by hand or by a formula.
 * The turns report to a status, through which they can be cancelled, and then return false. Free
 * rotation is held against the exact quarter turns at multiples of 90 degrees, and RotateShear and
 * SkewLine are also called directly.
 */
#include "imaging/pixel_operations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "base/blob_text.h"
#include "base/heap_counters.h"
#include "base/referenced.h"
#include "base/status.h"
#include "imaging/image.h"
#include "imaging/image_surface_lock.h"
#include "tests/base/recording_status.h"
#include "tests/imaging/heap_balance.h"
#include "tests/imaging/page_pixels.h"

namespace {

using namespace QV;
namespace fx = QV::Test;
using fx::Pixels;

class PixelOperationsTest : public fx::HeapBalanced {};

using QV::Test::MakeBlob;

using Operation = bool (*)(const Image&, Image&, IStatus&);

TEST_F(PixelOperationsTest, QuarterTurnsMoveEveryPixelOfEveryFormat)
{
    struct Format {
        PixelFormat format;
        uint32_t mask;  // the bits of a value the format keeps
    };
    const Format formats[] = {{PixelFormat1, 0x1},       {PixelFormat4, 0xF},        {PixelFormat8, 0xFF},
                              {PixelFormat8Alpha, 0xFF}, {PixelFormat555, 0xF8F8F8}, {PixelFormat24, 0xFFFFFF},
                              {PixelFormat32Alpha, 0xFFFFFFFF}};
    struct Turn {
        const char* name;
        Operation turn;
        // Where source pixel (x, y) of a w × h page lands.
        int (*x)(int x, int y, int w, int h);
        int (*y)(int x, int y, int w, int h);
        bool swaps;
    };
    // On the 5 × 3 page the source's top left pixel (0, 0) lands at (2, 0) after a right turn, at
    // (0, 4) after a left one and at (4, 2) after a half turn.
    const Turn turns[] = {
        {"right", Image::RotateRight, [](int, int y, int, int h) { return h - 1 - y; }, [](int x, int, int, int) { return x; },
         true},
        {"left", Image::RotateLeft, [](int, int y, int, int) { return y; }, [](int x, int, int w, int) { return w - 1 - x; },
         true},
        {"half", Image::Rotate180, [](int x, int, int w, int) { return w - 1 - x; },
         [](int, int y, int, int h) { return h - 1 - y; }, false},
    };
    constexpr int w = 5;
    constexpr int h = 3;
    for (const Format& f : formats) {
        Image source;
        Pixels values;
        // The shift brings higher bits of the product down into the mask, so that even the 1-bit
        // format gets an irregular pattern in which a misplaced pixel can show.
        for (uint32_t i = 0; i < w * h; ++i)
            values.push_back((i * 0x9E3779B9u >> 7) & f.mask);
        const Page page = fx::AddPage(source, RECT{0, 0, w, h}, f.format, values);
        // The entries differ in their top byte, so the comparison below also proves that byte
        // kept. Formats without a palette skip the loop.
        for (int i = 0; i < GetPaletteSize(f.format); ++i)
            page.GetPalette()[i] = 0x01000000u * static_cast<uint32_t>(i) + 0x030201;
        // page shares its record with the source image, so these writes change the image that is
        // turned.
        page->FrameDelay = 9;
        page->BackgroundColor = 0x112233;
        page->TransparentColor = 0x445566;
        page->Flags = PageFlagFrameDelay | 0x200;
        for (const Turn& t : turns) {
            Image turned;
            ASSERT_TRUE(t.turn(source, turned, g_NullStatus));
            ASSERT_EQ(turned.Pages.size(), 1u);
            const Page out = turned.Pages[0];
            EXPECT_EQ(out.GetFormat(), f.format);
            EXPECT_EQ(out.GetWidth(), t.swaps ? h : w) << t.name << " " << f.format;
            // Each source pixel is looked up where the turn should put it, counted in the result's
            // own width. The mask drops bits the format does not keep, such as the alpha that
            // reading a 24-bit page fills in.
            const Pixels got = fx::ReadPixels(out);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    ASSERT_EQ(got[t.y(x, y, w, h) * out.GetWidth() + t.x(x, y, w, h)] & f.mask, values[y * w + x])
                        << t.name << " format " << f.format << " at " << x << "," << y;
            EXPECT_EQ(std::memcmp(out.GetPalette(), page.GetPalette(), 4 * page.GetPaletteSize()), 0);
            EXPECT_EQ(out->FrameDelay, 9u);
            EXPECT_EQ(out->BackgroundColor, 0x112233u);
            EXPECT_EQ(out->TransparentColor, 0x445566u);
            EXPECT_EQ(out->Flags, PageFlagFrameDelay | 0x200u);
        }
    }
}

TEST_F(PixelOperationsTest, QuarterTurnsOfTwoPixels)
{
    Image source;
    fx::AddPage(source, RECT{0, 0, 2, 1}, PixelFormat24, {0xAA0000, 0x00BB00});
    Image right, left;
    ASSERT_TRUE(Image::RotateRight(source, right, g_NullStatus));
    ASSERT_TRUE(Image::RotateLeft(source, left, g_NullStatus));
    EXPECT_EQ(fx::ReadPixels(right.Pages[0]), (Pixels{0xFFAA0000, 0xFF00BB00}));  // top: the left pixel
    EXPECT_EQ(fx::ReadPixels(left.Pages[0]), (Pixels{0xFF00BB00, 0xFFAA0000}));   // top: the right pixel
}

TEST_F(PixelOperationsTest, QuarterTurnsMovePlacedPagesToTheOriginAndCarryTheDescription)
{
    Image source;
    // A 3 × 2 page placed at (5, 10). Turned, it is 2 × 3 and starts at the origin.
    fx::AddPage(source, RECT{5, 10, 8, 12}, PixelFormat8, Pixels(6, 1));
    source.Title = L"Title";
    source.Properties.Orientation = 6;
    source.SetMetaData(MetaData(MetaDataExif, MakeBlob("exif")));
    source.SetMetaData(MetaData(MetaDataJpegFile, MakeBlob("jpeg")));
    fx::RecordingStatus status;
    Image turned;
    ASSERT_TRUE(Image::RotateRight(source, turned, status));
    const RECT rect = turned.Pages[0].GetRect();
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.top, 0);
    EXPECT_EQ(rect.right, 2);
    EXPECT_EQ(rect.bottom, 3);
    EXPECT_EQ(turned.Title, L"Title");
    EXPECT_EQ(turned.Properties.Orientation, 6);
    EXPECT_TRUE(turned.HasMetaData(MetaDataExif));
    // A stored JPEG file would still show the picture unturned, so it is not carried along, while
    // the EXIF block is.
    EXPECT_FALSE(turned.HasMetaData(MetaDataJpegFile));
    EXPECT_EQ(status.Of(L"Progress"), (std::vector<std::wstring>{L"0/2", L"1/2"}));

    fx::RecordingStatus cancelled;
    // A cancelled turn returns false and leaves the target without pages, not with a half-filled
    // one.
    cancelled.cancelled = true;
    Image none;
    EXPECT_FALSE(Image::Rotate180(source, none, cancelled));
    EXPECT_TRUE(none.Pages.empty());
}

// A 21 × 21 picture with one white pixel three places right of the centre.
Image MarkedSquare(PixelFormat format = PixelFormat24)
{
    Pixels values(21 * 21, 0);
    // Row 10 and column 10 are the centre of 21, so column 13 is three to its right.
    values[10 * 21 + 13] = 0xFFFFFF;
    Image image;
    fx::AddPage(image, RECT{0, 0, 21, 21}, format, values);
    return image;
}

// Where the brightest pixel of a page is.
POINT Brightest(const Page& page)
{
    // Only the lowest byte is compared, which is enough for a white mark on black; of equal pixels
    // the first in reading order wins. The page must hold at least one pixel.
    const Pixels values = fx::ReadPixels(page);
    std::size_t best = 0;
    for (std::size_t i = 0; i < values.size(); ++i)
        if ((values[i] & 0xFF) > (values[best] & 0xFF))
            best = i;
    return POINT{static_cast<LONG>(best % page.GetWidth()), static_cast<LONG>(best / page.GetWidth())};
}

TEST_F(PixelOperationsTest, FreeRotationGrowsThePageAndTurnsClockwise)
{
    const Image source = MarkedSquare();
    struct Case {
        float degrees;
        int size;  // width and height of the result
        POINT mark;
    };
    // A side is 21 × (cos + sin), the sine without its sign, rounded, plus one. At 30 degrees 21 ×
    // 1.366 = 28.7 gives 29 + 1 = 30, and at 10 degrees 21 × 1.158 = 24.3 gives 24 + 1 = 25.
    const Case cases[] = {
        // The picture's centre lands near (14.4, 13.5): three places right of it
        // the mark moves 1.5 down for 30 degrees and 1.5 up for -30.
        {30, 30, {17, 15}},
        {-30, 30, {17, 12}},
        {10, 25, {15, 12}},
    };
    for (const Case& c : cases) {
        Image rotated;
        ASSERT_TRUE(Image::Rotate(source, rotated, c.degrees, g_NullStatus)) << c.degrees;
        ASSERT_EQ(rotated.Pages.size(), 1u);
        EXPECT_EQ(rotated.Pages[0].GetFormat(), PixelFormat24);
        EXPECT_EQ(rotated.Pages[0].GetWidth(), c.size) << c.degrees;
        EXPECT_EQ(rotated.Pages[0].GetHeight(), c.size) << c.degrees;
        const POINT mark = Brightest(rotated.Pages[0]);
        EXPECT_EQ(mark.x, c.mark.x) << c.degrees;
        EXPECT_EQ(mark.y, c.mark.y) << c.degrees;
        EXPECT_EQ(fx::PixelAt(rotated.Pages[0], 0, 0), 0xFF000000u) << "corners are black";
    }
}

TEST_F(PixelOperationsTest, WholeTurnsAreExactAndNoTurnIsACopy)
{
    Image source = MarkedSquare(PixelFormat8);
    // Only the header changes: the block made for 21 columns is large enough for 20. Expected and
    // actual results start from the same altered page, so where the mark now falls does not
    // matter.
    source.Pages[0]->Right = 20;  // 20 × 21, so that a quarter turn shows
    source.Title = L"Title";
    struct Case {
        float degrees;
        Operation same;  // null: a copy
    };
    // Angles count modulo 360: -270 and 450 are both a right turn, and 270 is a left one.
    const Case cases[] = {{0, nullptr},  {360, nullptr}, {-360, nullptr},         {90, Image::RotateRight},
                          {-270, Image::RotateRight}, {180, Image::Rotate180}, {270, Image::RotateLeft},
                          {450, Image::RotateRight}};
    for (const Case& c : cases) {
        Image rotated;
        ASSERT_TRUE(Image::Rotate(source, rotated, c.degrees, g_NullStatus)) << c.degrees;
        if (c.same == nullptr) {
            // A turn by nothing shares the page's record and copies no pixels.
            EXPECT_TRUE(rotated.Pages[0].SharesRecordWith(source.Pages[0])) << c.degrees;
            continue;
        }
        Image expected;
        ASSERT_TRUE(c.same(source, expected, g_NullStatus));
        EXPECT_TRUE(rotated.IsEqual(expected)) << c.degrees;
        EXPECT_EQ(rotated.Title, L"Title");
    }
    // An angle that is not finite must be refused, as reducing it modulo 360 gives no number to
    // turn by.
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        Image rotated;
        EXPECT_FALSE(Image::Rotate(source, rotated, bad, g_NullStatus));
        EXPECT_TRUE(rotated.Pages.empty());
    }
}

TEST_F(PixelOperationsTest, ShearingByNoAngleKeepsThePictureInPlaceWithABlackEdge)
{
    Image source;
    Pixels values;
    for (uint32_t i = 0; i < 12; ++i)
        values.push_back(0xFF000000u | i * 0x0A0B0C);
    fx::AddPage(source, RECT{0, 0, 4, 3}, PixelFormat24, values);
    Image sheared;
    // With nothing to shear the result is still one column and one row larger, 5 × 4 for 4 × 3,
    // and the extra ones are opaque black.
    ASSERT_TRUE(Image::RotateShear(sheared, source.Pages[0], 0.0L, 0.0L, 0.0L, g_NullStatus));
    const Page page = sheared.Pages[0];
    ASSERT_EQ(page.GetWidth(), 5);
    ASSERT_EQ(page.GetHeight(), 4);
    const Pixels got = fx::ReadPixels(page);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(got[y * 5 + x], x < 4 && y < 3 ? values[y * 4 + x] : 0xFF000000u) << x << "," << y;
}

TEST_F(PixelOperationsTest, FreeRotationTurnsEveryPageAndAnimationsAsFullFrames)
{
    Image pages;
    for (int i = 0; i < 3; ++i)
        fx::AddPage(pages, RECT{0, 0, 10 + i, 8}, PixelFormat24, Pixels((10 + i) * 8, 0x102030u * i));
    Image rotated;
    ASSERT_TRUE(Image::Rotate(pages, rotated, 10, g_NullStatus));
    ASSERT_EQ(rotated.Pages.size(), 3u);
    // Each page is sized by its own width. 0.174533 is 10 degrees in radians; for the 10 × 8 page
    // 9.85 + 1.39 = 11.24 gives 11 + 1 = 12.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(rotated.Pages[i].GetWidth(), static_cast<int>(std::trunc((10 + i) * std::cos(0.174533) + 8 * std::sin(0.174533) + 0.5)) + 1);

    Image animation;
    animation.Flags = ImageFlagAnimated;
    animation.Title = L"Loop";
    fx::AddPage(animation, RECT{0, 0, 10, 10}, PixelFormat8, Pixels(100, 1));
    fx::AddPage(animation, RECT{5, 5, 15, 15}, PixelFormat8, Pixels(100, 2));
    Image frames;
    ASSERT_TRUE(Image::Rotate(animation, frames, 10, g_NullStatus));
    ASSERT_EQ(frames.Pages.size(), 2u);
    EXPECT_EQ(frames.Pages[0].GetFormat(), PixelFormat24);
    EXPECT_EQ(frames.Pages[0].GetWidth(), frames.Pages[1].GetWidth());
    EXPECT_EQ(frames.Title, L"Loop");

    fx::RecordingStatus status;
    status.cancelAfterPolls = 1;  // between the first and the second pass
    Image cancelled;
    EXPECT_FALSE(Image::Rotate(pages, cancelled, 10, status));
}

TEST_F(PixelOperationsTest, SkewingALineCarriesFractionsToTheNextPlace)
{
    const Pixels line = {0x00000000, 0xFF804020, 0x10FFFFFF};
    struct Case {
        const char* name;
        int m;
        int offset;
        int weight;
        Pixels expected;
    };
    // Each channel moves weight / 256 of its value, rounded down, to the next place and keeps the
    // rest, so nothing is lost; at weight 1 even 255 moves 0. At weight 128, 0xFF804020 passes on
    // 0x7F402010 and keeps 0x80402010. The next place adds that to the 0x08808080 kept of
    // 0x10FFFFFF and gets 0x87C0A090. The last share, 0x087F7F7F, needs a place of its own, hence
    // four places for a line of three.
    const Case cases[] = {
        {"weight 1 changes nothing", 3, 0, 1, line},
        {"wider target: the leftover, then black", 5, 0, 1, {0x00000000, 0xFF804020, 0x10FFFFFF, 0, 0}},
        {"half a place", 4, 0, 128, {0x00000000, 0x80402010, 0x87C0A090, 0x087F7F7F}},
        {"almost a whole place: one place on", 4, 0, 255, {0x00000000, 0x01010101, 0xFF804020, 0x0FFEFEFE}},
        {"offset 2", 5, 2, 1, {0, 0, 0x00000000, 0xFF804020, 0x10FFFFFF}},
        {"negative offset cuts the front", 2, -1, 1, {0xFF804020, 0x10FFFFFF}},
        {"offset beyond the target", 2, 4, 1, {0, 0}},
        {"offset before the whole line", 2, -5, 1, {0, 0}},
    };
    for (const Case& c : cases) {
        // Filled with a marker first, so that a place SkewLine fails to write would show.
        Pixels out(c.m, 0xDEADBEEF);
        SkewLine(out.data(), c.m, line.data(), static_cast<int>(line.size()), c.offset, c.weight);
        EXPECT_EQ(out, c.expected) << c.name;
    }
}

// A 15 × 15 animation: a 10 × 10 frame of colour a at (0, 0), then one of b at (5, 5).
Image TwoFrames(uint32_t disposalOfSecond)
{
    Image image;
    image.Flags = ImageFlagAnimated;
    const Page first = fx::AddPage(image, RECT{0, 0, 10, 10}, PixelFormat24, Pixels(100, 0xAAAAAA));
    first->FrameDelay = 50;
    first->Flags = PageFlagFrameDelay;
    const Page second = fx::AddPage(image, RECT{5, 5, 15, 15}, PixelFormat24, Pixels(100, 0xBBBBBB));
    second->Flags = disposalOfSecond << PageFlagDisposalShift;
    return image;
}

TEST_F(PixelOperationsTest, CoalescedFramesAccumulateUnlessTheBackgroundIsRestored)
{
    for (uint32_t disposal : {0u, 1u, 2u}) {
        Image frames;
        ASSERT_TRUE(Image::CoalesceFrames(TwoFrames(disposal), frames));
        ASSERT_EQ(frames.Pages.size(), 2u);
        for (const Page& frame : frames.Pages) {
            EXPECT_EQ(frame.GetFormat(), PixelFormat32);
            EXPECT_EQ(frame.GetWidth(), 15);
            EXPECT_EQ(frame.GetHeight(), 15);
        }
        EXPECT_EQ(frames.Pages[0]->FrameDelay, 50u);
        EXPECT_EQ(frames.Pages[0]->Flags, PageFlagFrameDelay);
        // The disposal bits are not carried over, as a composed frame is already whole.
        EXPECT_EQ(frames.Pages[1]->Flags, 0u);
        // (2, 2) lies in the first frame only, (12, 12) in the second only and (7, 7) in both,
        // where the later frame wins.
        EXPECT_EQ(fx::PixelAt(frames.Pages[0], 2, 2) & 0xFFFFFF, 0xAAAAAAu);
        EXPECT_EQ(fx::PixelAt(frames.Pages[0], 12, 12) & 0xFFFFFF, 0u);
        EXPECT_EQ(fx::PixelAt(frames.Pages[1], 12, 12) & 0xFFFFFF, 0xBBBBBBu);
        EXPECT_EQ(fx::PixelAt(frames.Pages[1], 7, 7) & 0xFFFFFF, 0xBBBBBBu);
        EXPECT_EQ(fx::PixelAt(frames.Pages[1], 2, 2) & 0xFFFFFF, disposal == 2 ? 0u : 0xAAAAAAu) << disposal;
    }
}

// Frames an animation places far apart would make each composed frame the
// size of the whole canvas: no frame is made when together they exceed the
// pixel budget.
TEST_F(PixelOperationsTest, FramesWhoseCompositionExceedsThePixelBudgetAreNotComposed)
{
    Image image;
    image.Flags = ImageFlagAnimated;
    // fx::AddPage creates pages on the image directly and not through a sink, and these tiny ones
    // are made. Composed, the four frames would take 8001 × 8001 × 4 = 256064004 pixels against a
    // budget of 134217728.
    for (const POINT at : {POINT{0, 0}, POINT{8000, 0}, POINT{0, 8000}, POINT{8000, 8000}})
        fx::AddPage(image, RECT{at.x, at.y, at.x + 1, at.y + 1}, PixelFormat24, {0xAAAAAA});
    const int64_t before = ImageHeapBytes.load();
    Image frames;
    EXPECT_FALSE(Image::CoalesceFrames(image, frames));
    EXPECT_TRUE(frames.Pages.empty());
    EXPECT_EQ(ImageHeapBytes.load(), before);
}

TEST_F(PixelOperationsTest, CoalescedFramesShowThroughAlphaAndTransparentColours)
{
    Image image;
    fx::AddPage(image, RECT{0, 0, 2, 1}, PixelFormat24, {0x0000FF, 0x0000FF});
    // Alpha 0 lets the blue below through. Alpha 0x80 gives red 128 and leaves 255 - 128 = 127 of
    // the blue, which is 0x80007F.
    fx::AddPage(image, RECT{0, 0, 2, 1}, PixelFormat32Alpha, {0x00FF0000, 0x80FF0000});
    const Page keyed = fx::AddPage(image, RECT{0, 0, 2, 1}, PixelFormat24, {0x00FF00, 0x123456});
    keyed->TransparentColor = 0x00FF00;  // a COLORREF: green either way
    keyed->Flags = PageFlagTransparentColor;
    Image frames;
    // The image has no animation flag set here; CoalesceFrames composes its pages all the same.
    ASSERT_TRUE(Image::CoalesceFrames(image, frames));
    EXPECT_EQ(fx::ReadPixels(frames.Pages[1])[0] & 0xFFFFFF, 0x0000FFu);  // clear: blue stays
    EXPECT_EQ(fx::ReadPixels(frames.Pages[1])[1] & 0xFFFFFF, 0x80007Fu);  // half red over blue
    EXPECT_EQ(fx::ReadPixels(frames.Pages[2])[0] & 0xFFFFFF, 0x0000FFu);  // keyed out
    EXPECT_EQ(fx::ReadPixels(frames.Pages[2])[1] & 0xFFFFFF, 0x123456u);
}

TEST_F(PixelOperationsTest, ConvertToKeepsOnlyTheConvertedPages)
{
    Image image;
    const Page page = fx::AddPage(image, RECT{0, 0, 2, 1}, PixelFormat8, {0, 1});
    page.GetPalette()[1] = 0x123456;
    page->Flags = PageFlagFrameDelay;
    page->FrameDelay = 4;
    image.Title = L"Title";
    image.Flags = ImageFlagExif;
    image.SetMetaData(MetaData(MetaDataExif, MakeBlob("exif")));
    // Converts in place: the pages are replaced, and title, image flags and metadata are gone
    // afterwards, so a caller that needs them has to save them first. The page's delay stays.
    Image::ConvertTo(image, PixelFormat24);
    ASSERT_EQ(image.Pages.size(), 1u);
    EXPECT_EQ(image.Pages[0].GetFormat(), PixelFormat24);
    EXPECT_EQ(fx::ReadPixels(image.Pages[0]), (Pixels{0xFF000000, 0xFF123456}));
    EXPECT_EQ(image.Pages[0]->FrameDelay, 4u);
    EXPECT_TRUE(image.Title.empty());
    EXPECT_EQ(image.Flags, 0u);
    EXPECT_TRUE(image.MetaData.empty());
}

TEST_F(PixelOperationsTest, OutlinesAreClippedToThePage)
{
    struct Case {
        const char* name;
        RECT rect;
        std::vector<const char*> rows;
    };
    // The rectangle's right and bottom are exclusive, so {1, 1, 4, 4} draws columns and rows 1 to
    // 3. An edge outside the page is left out and not moved to the border: of {-1, 1, 9, 9} only
    // the top edge, row 1, is seen.
    const Case cases[] = {
        {"inside", {1, 1, 4, 4}, {".....", ".###.", ".#.#.", ".###.", "....."}},
        {"larger than the page", {-1, 1, 9, 9}, {".....", "#####", ".....", ".....", "....."}},
        {"over the corner", {2, -2, 9, 3}, {"..#..", "..#..", "..###", ".....", "....."}},
    };
    for (const Case& c : cases) {
        Image image;
        const Page page = image.CreatePage(RECT{0, 0, 5, 5}, PixelFormat8);
        const RefPtr<IImageSurfaceLock> lock = CImageLockBase::Create(page);
        Page::DrawOutline(1, c.rect, page, *lock);
        const Pixels values = fx::ReadPixels(page);
        for (int y = 0; y < 5; ++y) {
            std::string row;
            // A new page is zero-filled, so a value other than 0 comes from the outline.
            for (int x = 0; x < 5; ++x)
                row += values[y * 5 + x] != 0 ? '#' : '.';
            EXPECT_EQ(row, c.rows[y]) << c.name << " row " << y;
        }
    }
}

TEST_F(PixelOperationsTest, HistogramsCountTheDisplayedLevels)
{
    Image image;
    fx::AddPage(image, RECT{0, 0, 2, 1}, PixelFormat24, {0x0000FF, 0xFF0000});  // blue, red
    ImageHistograms record;
    // A pixel counts once in each channel's table: the blue one at Blue[255], Red[0] and Green[0].
    // Green[0] is thus hit by both pixels and gives the maximum of 2.
    Image::ComputeHistograms(record, image);
    EXPECT_EQ(record.Blue[255], 1u);
    EXPECT_EQ(record.Blue[0], 1u);
    EXPECT_EQ(record.Red[255], 1u);
    EXPECT_EQ(record.Red[0], 1u);
    EXPECT_EQ(record.Green[0], 2u);
    EXPECT_EQ(record.Max, 2u);

    // Tables are added to, not cleared; an image without pages only restates the maximum.
    Image::ComputeHistograms(record, image);
    EXPECT_EQ(record.Green[0], 4u);
    // Set by hand above the 4 in Green[0], so that only a new scan of the tables can find 9.
    record.Blue[7] = 9;
    Image::ComputeHistograms(record, Image());
    EXPECT_EQ(record.Max, 9u);
}

} // namespace
