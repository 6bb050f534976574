/*
 * Checks mirroring and turning, first on the Image functions and then through the rotate filters.
 * For an image that keeps its JPEG file, a filter first tries a lossless transform of that file,
 * here replaced by a fake that records the codes it is asked for. If that turn is switched off or
 * fails, the filter turns the pixels instead, unless the status is cancelled. When several choices
 * are set, the pixel path takes the first in order and the lossless path the last.
 */
#include "imaging/filters/filter_rotate.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/status.h"
#include "imaging/format_services.h"
#include "tests/base/recording_status.h"
#include "tests/imaging/filters/filter_fixtures.h"
#include "tests/imaging/heap_balance.h"
#include "tests/imaging/orientation_fixtures.h"

namespace {

using namespace QV;
namespace fx = QV::Test;
using fx::Pixels;

class ImageMirrorTest : public fx::HeapBalanced {};

// Makes a page of one row whose width is the number of values.
Image Row(PixelFormat format, const Pixels& values)
{
    Image image;
    fx::AddPage(image, RECT{0, 0, static_cast<LONG>(values.size()), 1}, format, values);
    return image;
}

// With five values the middle one stays in place, with four there is no middle, and a single value
// is its own mirror image.
TEST_F(ImageMirrorTest, MirrorLeftRightReversesEachRowAroundItsMiddle)
{
    const struct {
        Pixels in, out;
    } cases[] = {
        {{1, 2, 3, 4, 5}, {5, 4, 3, 2, 1}},
        {{1, 2, 3, 4}, {4, 3, 2, 1}},
        {{7}, {7}},
    };
    for (const auto& c : cases) {
        Image result;
        // The source is a temporary that is gone after this statement, so the result must not
        // depend on it when its pixels are read below.
        EXPECT_TRUE(Image::MirrorLR(Row(PixelFormat8, c.in), result));
        EXPECT_EQ(fx::ReadPixels(result.Pages[0]), c.out);
    }
}

TEST_F(ImageMirrorTest, MirrorTopBottomReversesTheRows)
{
    Image source;
    // Two pixels in each of three rows: the rows change places, while the pixels within a row keep
    // their order.
    fx::AddPage(source, RECT{0, 0, 2, 3}, PixelFormat24, {0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004, 0xFF000005,
                                                          0xFF000006});
    Image result;
    EXPECT_TRUE(Image::MirrorTB(source, result));
    EXPECT_EQ(fx::ReadPixels(result.Pages[0]),
              (Pixels{0xFF000005, 0xFF000006, 0xFF000003, 0xFF000004, 0xFF000001, 0xFF000002}));
}

TEST_F(ImageMirrorTest, MirroringTwiceGivesTheSourceBackInEveryFormat)
{
    // A mirror that changed nothing would pass this test too. The two tests above fix the
    // direction; this one shows that no format loses pixels, palette or delay.
    for (PixelFormat format : {PixelFormat1, PixelFormat2, PixelFormat4, PixelFormat8, PixelFormat8Alpha,
                               PixelFormat8GrayScale, PixelFormat555, PixelFormat565, PixelFormat24, PixelFormat32,
                               PixelFormat32Alpha}) {
        SCOPED_TRACE(GetPixelFormatName(format));
        Image source;
        // The page is 7 pixels wide, so at 1, 2 and 4 bits per pixel a row ends in a partly used
        // byte (7, 14 and 28 bits). Reversing whole bytes would therefore put the pixels in the
        // wrong place. The values also fill the top byte, which gives the alpha format something
        // to lose.
        const Page page = fx::FillPage(source, RECT{3, 2, 10, 7}, format,
                                       [](int x, int y) { return 0x9F000000u | fx::Colour(x, y) * 7; });
        // Writing through `page` changes the page held by `source`, which is how the palette and
        // the delay reach the mirrored images.
        for (int i = 0; i < page.GetPaletteSize(); ++i)
            page.GetPalette()[i] = static_cast<uint32_t>(i) * 0x01020304u;
        page->FrameDelay = 30;
        for (bool (*mirror)(const Image&, Image&) : {&Image::MirrorLR, &Image::MirrorTB}) {
            Image once, twice;
            EXPECT_TRUE(mirror(source, once));
            EXPECT_TRUE(mirror(once, twice));
            ASSERT_EQ(twice.Pages.size(), 1u);
            EXPECT_EQ(twice.Pages[0].GetRect().left, 0);  // the origin normalised
            // The page spanned x = 3 to 10, so its width of 7 becomes the right side once the left
            // is 0.
            EXPECT_EQ(twice.Pages[0].GetRect().right, 7);
            EXPECT_EQ(twice.Pages[0]->FrameDelay, 30u);
            EXPECT_EQ(fx::ReadPixels(twice.Pages[0]), fx::ReadPixels(page));
            EXPECT_EQ(std::vector<uint32_t>(twice.Pages[0].GetPalette(),
                                            twice.Pages[0].GetPalette() + page.GetPaletteSize()),
                      std::vector<uint32_t>(page.GetPalette(), page.GetPalette() + page.GetPaletteSize()));
        }
    }
}

class CFilterRotateTest : public fx::HeapBalanced {
protected:
    // A fixture member, so it is set up before each test body and destroyed after it.
    fx::AutoRotateSetting autoRotate{false};
};

// Builds a filter with exactly one choice set, or none for nullptr. RotateX is on in a new filter
// and has to be cleared, or it would count as a second choice.
CFilterRotate Choice(bool CFilterRotate::*flag)
{
    CFilterRotate filter;
    filter.RotateX = false;
    if (flag != nullptr)
        filter.*flag = true;
    return filter;
}

// A 3 × 2 image without a kept file.
Image Plain()
{
    Image image;
    fx::FillPage(image, RECT{0, 0, 3, 2}, PixelFormat24, fx::Colour);
    return image;
}

// The description includes a kept JPEG file, which is what makes the filter try the lossless turn.
Image JpegBackedPlain()
{
    Image image = Plain();
    fx::AddDescription(image);
    return image;
}

TEST_F(CFilterRotateTest, EachChoiceRunsItsPixelOperation)
{
    // Without a kept JPEG file there is nothing to transform losslessly, so each case takes the
    // pixel path. The expected pixels come from the Image functions, which makes this a test of
    // which operation is picked, not of the operations themselves.
    const Image source = Plain();
    using Operation = bool (*)(const Image&, Image&);
    const struct {
        const char* what;
        CFilterRotate filter;
        // The turns take a status as a third argument, so lambdas without captures adapt them to
        // this pointer type.
        Operation expected;
    } cases[] = {
        {"mirror left-right", Choice(&CFilterRotate::MirrorLR), &Image::MirrorLR},
        {"mirror top-bottom", Choice(&CFilterRotate::MirrorTB), &Image::MirrorTB},
        {"90", Choice(&CFilterRotate::Rotate90),
         [](const Image& s, Image& d) { return Image::RotateRight(s, d, g_NullStatus); }},
        {"180", Choice(&CFilterRotate::Rotate180),
         [](const Image& s, Image& d) { return Image::Rotate180(s, d, g_NullStatus); }},
        {"270", Choice(&CFilterRotate::Rotate270),
         [](const Image& s, Image& d) { return Image::RotateLeft(s, d, g_NullStatus); }},
        {"the first in order wins", [] {
             // Rotate270 and MirrorTB are both set. Only the mirror is done; the choices are not
             // combined.
             CFilterRotate f = Choice(&CFilterRotate::Rotate270);
             f.MirrorTB = true;
             return f;
         }(),
         &Image::MirrorTB},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Image result, expected;
        ASSERT_TRUE(c.filter.Apply(source, result, nullptr));
        ASSERT_TRUE(c.expected(source, expected));
        ASSERT_EQ(result.Pages.size(), 1u);
        // ReadPixels gives a flat list, so the width is compared as well: 3 × 2 and 2 × 3 pages
        // both have six pixels.
        EXPECT_EQ(result.Pages[0].GetRect().right, expected.Pages[0].GetRect().right);
        EXPECT_EQ(fx::ReadPixels(result.Pages[0]), fx::ReadPixels(expected.Pages[0]));
    }
}

TEST_F(CFilterRotateTest, AnyDegreesTurnAfterReducingTheAngle)
{
    const Image source = Plain();
    CFilterRotate full;  // RotateX with 360 degrees: a plain copy
    // 360 reduces to 0, which leaves nothing to turn.
    full.Degrees = 360;
    Image copy;
    ASSERT_TRUE(full.Apply(source, copy, nullptr));
    EXPECT_TRUE(copy.IsEqual(source));

    CFilterRotate back;  // -90 degrees is a quarter turn anticlockwise
    // The sign survives the reduction, so -90 must match RotateLeft and not RotateRight.
    back.Degrees = -90;
    Image turned, expected;
    ASSERT_TRUE(back.Apply(source, turned, nullptr));
    ASSERT_TRUE(Image::RotateLeft(source, expected, g_NullStatus));
    EXPECT_EQ(fx::ReadPixels(turned.Pages[0]), fx::ReadPixels(expected.Pages[0]));
}

TEST_F(CFilterRotateTest, WithoutAChoiceTheResultIsACopyAndTheAnswerFalse)
{
    const Image source = Plain();
    Image result;
    // The answer is false although the result is filled, so a caller can't take false to mean that
    // the result is empty.
    EXPECT_FALSE(Choice(nullptr).Apply(source, result, nullptr));
    EXPECT_TRUE(result.IsEqual(source));
}

TEST_F(CFilterRotateTest, AJpegBackedImageTurnsLosslesslyByTheLastChoiceInOrder)
{
    const struct {
        const char* what;
        CFilterRotate filter;
        JpegTransform code;
    } cases[] = {
        {"mirror left-right", Choice(&CFilterRotate::MirrorLR), JpegTransformFlipH},
        {"mirror top-bottom", Choice(&CFilterRotate::MirrorTB), JpegTransformFlipV},
        {"90", Choice(&CFilterRotate::Rotate90), JpegTransformRotate90},
        {"180", Choice(&CFilterRotate::Rotate180), JpegTransformRotate180},
        {"270", Choice(&CFilterRotate::Rotate270), JpegTransformRotate270},
        {"mirror and 180", [] {
             // MirrorLR and Rotate180 are both set, yet one code is expected, that of the later
             // choice. On the pixel path the mirror would win instead.
             CFilterRotate f = Choice(&CFilterRotate::MirrorLR);
             f.Rotate180 = true;
             return f;
         }(),
         JpegTransformRotate180},
    };
    const Image source = JpegBackedPlain();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Installed anew for each case, because `codes` is static and the check below expects
        // exactly one call.
        const fx::FakeJpegTransformInstalled transform;
        Image result;
        ASSERT_TRUE(c.filter.Apply(source, result, nullptr));
        EXPECT_EQ(fx::FakeJpegTransform::codes, std::vector<JpegTransform>{c.code});
        EXPECT_TRUE(result.HasMetaData(MetaDataJpegFile));
        EXPECT_EQ(result.Title, source.Title);
        EXPECT_EQ(fx::ReadPixels(result.Pages[0])[0], 0xFF404040u);  // what the fake decoded
    }
}

TEST_F(CFilterRotateTest, TheLosslessTurnIsSkippedOrFallsBackToThePixels)
{
    const Image source = JpegBackedPlain();
    const struct {
        const char* what;
        CFilterRotate filter;
        bool transformSucceeds;
        bool cancelled;
        bool answer;
        // 0 means the lossless turn was not even tried; 1 means it was tried, failed and was not
        // repeated.
        std::size_t transformCalls;
    } cases[] = {
        {"lossless off", [] {
             CFilterRotate f = Choice(&CFilterRotate::Rotate90);
             f.LossLess = false;
             return f;
         }(),
         true, false, true, 0},
        {"any degrees", CFilterRotate{}, true, false, true, 0},
        {"the lossless turn fails", Choice(&CFilterRotate::Rotate90), false, false, true, 1},
        {"the lossless turn fails cancelled", Choice(&CFilterRotate::Rotate90), false, true, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fx::FakeJpegTransformInstalled transform(c.transformSucceeds);
        fx::RecordingStatus status;
        status.cancelled = c.cancelled;
        Image result;
        // After a failed lossless turn the status decides: if it is cancelled, Apply answers false
        // and does not pass a pixel turn off as success.
        EXPECT_EQ(c.filter.Apply(source, result, &status), c.answer);
        EXPECT_EQ(fx::FakeJpegTransform::codes.size(), c.transformCalls);
        if (c.answer) {
            EXPECT_FALSE(result.HasMetaData(MetaDataJpegFile));  // turned by its pixels
            // 0xFF404040 is the first pixel the fake decodes, so another value shows that the
            // result came from the source's own pixels.
            EXPECT_NE(fx::ReadPixels(result.Pages[0])[0], 0xFF404040u);
            fx::ExpectDescriptionCopied(source, result);
        }
    }
}

// The fixture holds AutoRotateSetting at false, and the quarter turn filters must use the lossless
// transform all the same.
TEST_F(CFilterRotateTest, QuarterTurnFiltersAreLosslessWhateverTheSetting)
{
    const fx::FakeJpegTransformInstalled transform;
    Image image = JpegBackedPlain();
    for (int turn = 0; turn < 4; ++turn) {
        Image next;
        ASSERT_TRUE(CFilterRotateRight{}.Apply(image, next, nullptr));
        EXPECT_TRUE(next.HasMetaData(MetaDataJpegFile)) << turn;
        // Each result is the source of the next turn. If one turn dropped the kept JPEG file, the
        // next could not be lossless and its code would be absent from the list below.
        image = next;
    }
    EXPECT_EQ(image.Pages[0].GetWidth(), 3);
    Image left;
    ASSERT_TRUE(CFilterRotateLeft{}.Apply(image, left, nullptr));
    // Four turns to the right and one to the left. A left turn is asked for as 270 degrees, there
    // being no code for -90 in this list.
    EXPECT_EQ(fx::FakeJpegTransform::codes,
              (std::vector<JpegTransform>{JpegTransformRotate90, JpegTransformRotate90, JpegTransformRotate90,
                                          JpegTransformRotate90, JpegTransformRotate270}));
}

TEST_F(CFilterRotateTest, QuarterTurnFiltersTurnThePixelsWhenTheLosslessTurnFails)
{
    // With false the fake transform fails, so both filters must fall back to turning the pixels.
    const fx::FakeJpegTransformInstalled transform(false);
    const Image source = JpegBackedPlain();
    Image right, left, expectedRight, expectedLeft;
    ASSERT_TRUE(CFilterRotateRight{}.Apply(source, right, nullptr));
    ASSERT_TRUE(CFilterRotateLeft{}.Apply(source, left, nullptr));
    ASSERT_TRUE(Image::RotateRight(source, expectedRight, g_NullStatus));
    ASSERT_TRUE(Image::RotateLeft(source, expectedLeft, g_NullStatus));
    EXPECT_EQ(fx::ReadPixels(right.Pages[0]), fx::ReadPixels(expectedRight.Pages[0]));
    EXPECT_EQ(fx::ReadPixels(left.Pages[0]), fx::ReadPixels(expectedLeft.Pages[0]));
    fx::RecordingStatus cancelled;
    // The transform still fails here, and with a cancelled status the filter must report that
    // rather than fall back and answer true.
    cancelled.cancelled = true;
    Image none;
    EXPECT_FALSE(CFilterRotateRight{}.Apply(source, none, &cancelled));
}

} // namespace
