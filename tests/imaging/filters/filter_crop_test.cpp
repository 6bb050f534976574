/*
 * Tests cropping on two levels: Image::Crop, which cuts the pixels, and CFilterCrop, which first
 * tries an installed lossless cropper on a JPEG-backed image and falls back to the pixels. A fake
 * cropper stands in for the real one; it records its calls in static members and can be told to
 * fail. Pixel values encode their own position, so an expected list shows directly which part of
 * the page was cut.
 */
#include "imaging/filters/filter_crop.h"

#include <gtest/gtest.h>

#include <vector>

#include "imaging/format_services.h"
#include "imaging/image_stream.h"
#include "tests/base/recording_status.h"
#include "tests/imaging/filters/filter_fixtures.h"
#include "tests/imaging/heap_balance.h"

namespace {

using namespace QV;
namespace fx = QV::Test;
using fx::Pixels;

class ImageCropTest : public fx::HeapBalanced {};

// Value x + 10 y at (x, y) of a 5 × 4 page at the given place.
Image NumberedImage(const RECT& rect, PixelFormat format = PixelFormat32)
{
    Image image;
    fx::FillPage(image, rect, format, [](int x, int y) { return static_cast<uint32_t>(x + 10 * y); });
    return image;
}

struct CropCase {
    const char* what;
    RECT crop;
    RECT expectedRect;  // after the origin moved to (0, 0)
    Pixels expected;
};

// A value reads as row and column: 23 is the pixel at x = 3, y = 2. The crop (3, 2)-(50, 40) is
// clipped to (3, 2)-(5, 4) and so yields 23, 24, 33, 34, moved to the origin.
TEST_F(ImageCropTest, TheRectangleIsClippedToThePageAndTheResultStartsAtTheOrigin)
{
    const Image source = NumberedImage(RECT{0, 0, 5, 4});
    const CropCase cases[] = {
        {"inside", RECT{1, 1, 3, 3}, RECT{0, 0, 2, 2}, {11, 12, 21, 22}},
        {"the whole image", RECT{0, 0, 5, 4}, RECT{0, 0, 5, 4}, fx::ReadPixels(source.Pages[0])},
        {"beyond the bottom right", RECT{3, 2, 50, 40}, RECT{0, 0, 2, 2}, {23, 24, 33, 34}},
        {"beyond the top left", RECT{-7, -9, 1, 2}, RECT{0, 0, 1, 2}, {0, 10}},
    };
    for (const CropCase& c : cases) {
        SCOPED_TRACE(c.what);
        Image result;
        EXPECT_TRUE(Image::Crop(source, result, c.crop));
        ASSERT_EQ(result.Pages.size(), 1u);
        const RECT r = result.Pages[0].GetRect();
        EXPECT_EQ(r.left, c.expectedRect.left);
        EXPECT_EQ(r.top, c.expectedRect.top);
        EXPECT_EQ(r.right, c.expectedRect.right);
        EXPECT_EQ(r.bottom, c.expectedRect.bottom);
        // Only the colour bits are compared; the top byte of the 32-bit pixels is left out on both
        // sides.
        EXPECT_EQ(fx::WithoutTopByte(fx::ReadPixels(result.Pages[0])), fx::WithoutTopByte(c.expected));
    }
}

TEST_F(ImageCropTest, EachPageIsClippedToItsOwnRectangleAndPagesOutsideDisappear)
{
    Image source = NumberedImage(RECT{0, 0, 5, 4}, PixelFormat4);
    // Marks the palette with a chosen colour, so the check below can tell that it was carried
    // over.
    source.Pages[0].GetPalette()[3] = 0x123456;
    fx::FillPage(source, RECT{10, 10, 12, 12}, PixelFormat24, [](int, int) { return 0xFF0000u; });  // outside
    const Page third = fx::FillPage(source, RECT{2, 3, 4, 6}, PixelFormat8, [](int x, int y) {
        return static_cast<uint32_t>(100 + x + 10 * y);
    });
    // Page is a handle: setting the delay through this copy also changes the page held by source.
    third->FrameDelay = 40;
    Image result;
    // The second page starts at x = 10, beyond the right edge 9 of the crop, and is dropped. The
    // result's second page is therefore the source's third.
    ASSERT_TRUE(Image::Crop(source, result, RECT{3, 2, 9, 5}));
    ASSERT_EQ(result.Pages.size(), 2u);
    // The union of (3, 2, 5, 4) and (3, 3, 4, 5) moves by (-3, -2).
    const RECT first = result.Pages[0].GetRect();
    const RECT second = result.Pages[1].GetRect();
    EXPECT_EQ(first.left, 0);
    EXPECT_EQ(first.top, 0);
    EXPECT_EQ(first.right, 2);
    EXPECT_EQ(first.bottom, 2);
    EXPECT_EQ(second.left, 0);
    EXPECT_EQ(second.top, 1);
    EXPECT_EQ(second.right, 1);
    EXPECT_EQ(second.bottom, 3);
    EXPECT_EQ(result.Pages[0].GetFormat(), PixelFormat4);  // still paletted, same palette, same indices
    EXPECT_EQ(result.Pages[0].GetPalette()[3], 0x123456u);
    // A 4-bit pixel keeps only the low four bits of the number: 23 is stored as 7, 24 as 8, 33 as
    // 1 and 34 as 2.
    EXPECT_EQ(fx::ReadPixels(result.Pages[0]), (Pixels{23 & 15, 24 & 15, 33 & 15, 34 & 15}));
    // The numbers count from the page's own corner (2, 3), so the image point (3, 3) is the page
    // pixel (1, 0), with value 101.
    EXPECT_EQ(fx::ReadPixels(result.Pages[1]), (Pixels{101, 111}));
    EXPECT_EQ(result.Pages[1]->FrameDelay, 40u);
}

class CFilterCropTest : public fx::HeapBalanced {};

// The cropper is installed as a plain function without an object, so its record and its outcome
// have to be static. They outlive a test and are reset by FakeCropperInstalled.
struct FakeCropper {
    static inline std::vector<RECT> calls;
    static inline bool succeed = true;

    // "Decodes" the crop as one 24-bit page and keeps the file; a failing crop
    // has delivered a page before it fails.
    static bool Crop(const Image& image, const RECT& rect, IImageStream& sink, IStatus&)
    {
        // Recorded before the outcome is decided, so a failed attempt counts as a call too.
        calls.push_back(rect);
        sink.CreatePage(RECT{0, 0, rect.right - rect.left, rect.bottom - rect.top}, PixelFormat24, true);
        if (!succeed)
            return false;
        // Passing the kept file on marks the lossless path: a result cropped by pixels does not
        // carry it.
        sink.SetMetaData(image.GetMetaData(MetaDataJpegFile));
        sink.Finish();
        return true;
    }
};

// Installs the fake for one scope with a cleared record. The destructor removes it even when a
// failed ASSERT leaves the test early, so later tests don't meet it. It installs null rather than
// the previous cropper, so two of these must not be nested.
class FakeCropperInstalled {
public:
    explicit FakeCropperInstalled(bool succeed)
    {
        FakeCropper::calls.clear();
        FakeCropper::succeed = succeed;
        InstallLosslessJpegCropper(FakeCropper::Crop);
    }
    ~FakeCropperInstalled() { InstallLosslessJpegCropper(nullptr); }
};

Image JpegBacked()
{
    // AddDescription supplies the JPEG file entry that makes the image count as JPEG-backed. Its
    // bytes are only a short text, which is enough because the fake never decodes them.
    Image image = NumberedImage(RECT{0, 0, 5, 4});
    fx::AddDescription(image);
    return image;
}

// LossLess is not set here, so the test also relies on its being on by default. The cropper has to
// receive the rectangle already clipped: (2, 1)-(40, 3) arrives as (2, 1)-(5, 3), 3 pixels wide.
TEST_F(CFilterCropTest, AJpegBackedImageIsCroppedLosslesslyToTheClippedRectangle)
{
    const FakeCropperInstalled cropper(true);
    const Image source = JpegBacked();
    CFilterCrop filter;
    filter.rect = RECT{2, 1, 40, 3};
    filter.hasRect = true;
    Image result;
    ASSERT_TRUE(filter.Apply(source, result, nullptr));
    ASSERT_EQ(FakeCropper::calls.size(), 1u);
    EXPECT_EQ(FakeCropper::calls[0].left, 2);
    EXPECT_EQ(FakeCropper::calls[0].top, 1);
    EXPECT_EQ(FakeCropper::calls[0].right, 5);
    EXPECT_EQ(FakeCropper::calls[0].bottom, 3);
    ASSERT_EQ(result.Pages.size(), 1u);
    EXPECT_EQ(result.Pages[0].GetWidth(), 3);
    EXPECT_TRUE(result.HasMetaData(MetaDataJpegFile));  // still JPEG-backed
    EXPECT_EQ(result.Title, source.Title);
}

struct PixelPathCase {
    const char* what;
    bool lossLess;
    bool cropperSucceeds;
    RECT rect;
    std::size_t cropperCalls;
};

TEST_F(CFilterCropTest, OtherwiseThePixelsAreCroppedWithNoTraceOfAFailedLosslessCrop)
{
    const PixelPathCase cases[] = {
        {"lossless off", false, true, RECT{1, 1, 3, 3}, 0},
        {"the lossless crop fails after a page", true, false, RECT{1, 1, 3, 3}, 1},
    };
    for (const PixelPathCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Made anew for each case, so the call count starts at 0 each time.
        const FakeCropperInstalled cropper(c.cropperSucceeds);
        const Image source = JpegBacked();
        CFilterCrop filter;
        filter.LossLess = c.lossLess;
        filter.rect = c.rect;
        filter.hasRect = true;
        Image result;
        ASSERT_TRUE(filter.Apply(source, result, nullptr));
        EXPECT_EQ(FakeCropper::calls.size(), c.cropperCalls);
        // The failed cropper had already delivered a page; a second page here would mean that it
        // was left in the result.
        ASSERT_EQ(result.Pages.size(), 1u);
        EXPECT_EQ(fx::WithoutTopByte(fx::ReadPixels(result.Pages[0])), (Pixels{11, 12, 21, 22}));
        // Also checks that the kept JPEG file is gone, since it would still show the uncropped
        // picture.
        fx::ExpectDescriptionCopied(source, result);
    }
}

// The page ends at (5, 4), so nothing is left after clipping to (10, 10)-(20, 20). Apply returns
// false without asking the cropper and adds no page to the result.
TEST_F(CFilterCropTest, ARectangleThatMissesTheImageLeavesItUnchanged)
{
    const FakeCropperInstalled cropper(true);
    const Image source = JpegBacked();
    CFilterCrop filter;
    filter.rect = RECT{10, 10, 20, 20};
    filter.hasRect = true;
    Image result;
    EXPECT_FALSE(filter.Apply(source, result, nullptr));
    EXPECT_TRUE(FakeCropper::calls.empty());
    EXPECT_TRUE(result.Pages.empty());
}

} // namespace
