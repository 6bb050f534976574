/*
 * Checks the sink that carries a loader's calls into an image: pages, rows, palettes, flags,
 * metadata and texts. The tests play the loader, first creating a page and then sending what
 * belongs to it, and inspect the target image. The second half covers orientation, which is
 * applied to the finished image either by turning a kept JPEG file or by turning the pixels. That
 * part depends on shared state, the auto-rotate setting and the installed JPEG transform, which
 * the tests set through scoped helpers.
 */
#include "imaging/image_stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/blob_text.h"
#include "imaging/format_services.h"
#include "imaging/image.h"
#include "tests/imaging/heap_balance.h"
#include "tests/imaging/orientation_fixtures.h"
#include "tests/imaging/page_pixels.h"

namespace {

using QV::Test::MakeBlob;
using namespace QV;
namespace fx = QV::Test;
using fx::Pixels;

class ImageStreamTest : public fx::HeapBalanced {};

using PlainSink = ImageStream<IImageStream, 1>;

// A loader's delivery of one 24-bit page, row y filled with the byte y + 1.
void DeliverPage(IImageStream& sink, int w, int h, bool rowsInOrder = true)
{
    sink.CreatePage(RECT{0, 0, w, h}, PixelFormat24, rowsInOrder);
    // Rows of a 24-bit page are padded to a multiple of four bytes: a width of 3 needs 9 and takes
    // 12. SetLine is given whole rows, padding included.
    std::vector<uint8_t> row(static_cast<std::size_t>(CalcStride(PixelFormat24, w)));
    for (int y = 0; y < h; ++y) {
        // Counting from 1 keeps the first row different from a row of zeros that was never
        // written.
        std::fill(row.begin(), row.end(), static_cast<uint8_t>(y + 1));
        sink.SetLine(y, row.data());
    }
}

TEST_F(ImageStreamTest, PagesRowsAndPalettesGoIntoTheTarget)
{
    Image image;
    std::vector<uint32_t> palette(16);
    // Sixteen distinct entries, one for each value of a 4-bit pixel; the last is 0x0F1E2D.
    for (uint32_t i = 0; i < 16; ++i)
        palette[i] = 0x010203 * i;
    {
        PlainSink sink(image);
        EXPECT_TRUE(sink.WantOriginalStream());
        EXPECT_FALSE(sink.IsThumbnail());
        EXPECT_TRUE(sink.ContinueAfterMetaData());
        EXPECT_EQ(sink.GetThumbnailSize().cx, 0);
        EXPECT_EQ(sink.GetThumbnailSize().cy, 0);
        DeliverPage(sink, 3, 2);
        // Twelve bytes make a full row for this page, so the row number is the sole reason to
        // ignore it. The pixel check below would show 0xEE if it had been stored.
        sink.SetLine(2, std::vector<uint8_t>(12, 0xEE).data());   // below the page: ignored
        sink.SetLine(-1, std::vector<uint8_t>(12, 0xEE).data());  // above it: ignored
        // The new page becomes the current one, so the palette that follows goes to it and not to
        // the first page.
        sink.CreatePage(RECT{0, 0, 5, 1}, PixelFormat4, true);
        sink.SetPalette(palette.data());
        sink.SetStatistics(L"3 x 2");
        sink.SetLoaderName(L"Loader");
        sink.Finish();
    }
    ASSERT_EQ(image.Pages.size(), 2u);
    EXPECT_EQ(fx::ReadPixels(image.Pages[0]), (Pixels{0xFF010101, 0xFF010101, 0xFF010101, 0xFF020202,
                                                        0xFF020202, 0xFF020202}));
    EXPECT_EQ(image.Pages[0].GetRow(0)[0], 1);  // row 0 is the top row, stored last
    EXPECT_EQ(std::vector<uint32_t>(image.Pages[1].GetPalette(), image.Pages[1].GetPalette() + 16), palette);
    EXPECT_EQ(image.Statistics, L"3 x 2");
    EXPECT_EQ(image.LoaderName, L"Loader");
    // The second template argument decides the answer: 1 asks for the original stream, 0 does not.
    EXPECT_FALSE((ImageStream<IImageStream, 0>(image).WantOriginalStream()));
}

TEST_F(ImageStreamTest, PageColoursDelayAndDisposalSetTheirFlags)
{
    Image image;
    PlainSink sink(image);
    sink.CreatePage(RECT{0, 0, 1, 1}, PixelFormat24, true);
    sink.SetTransparentColor(0x123456);
    sink.SetDisposalMethod(2);
    // The disposal method is kept in the flags from bit 8 up: method 2 appears as 0x200.
    EXPECT_EQ(image.Pages[0]->Flags, PageFlagTransparentColor | 0x200u);
    sink.SetDisposalMethod(1);
    // Setting the method again replaces the old bits instead of adding to them; otherwise 0x300
    // would remain.
    EXPECT_EQ(image.Pages[0]->Flags, PageFlagTransparentColor | 0x100u);
    sink.SetBackgroundColor(0x00FF00);
    sink.SetFrameDelay(70);
    sink.AddPageFlags(0x4000);
    // The later setters add their own flags and leave the earlier ones and the disposal bits
    // alone.
    EXPECT_EQ(image.Pages[0]->Flags, PageFlagTransparentColor | PageFlagBackgroundColor | PageFlagFrameDelay |
                                         0x100u | 0x4000u);
    EXPECT_EQ(image.Pages[0]->TransparentColor, 0x123456u);
    EXPECT_EQ(image.Pages[0]->BackgroundColor, 0x00FF00u);
    EXPECT_EQ(image.Pages[0]->FrameDelay, 70u);
}

TEST_F(ImageStreamTest, MetaDataEntriesWithDataSetTheirImageFlags)
{
    struct Case {
        int kind;
        uint32_t flag;
    };
    // The two whole-file kinds have no image flag, yet their entries are kept like the others.
    const Case cases[] = {{MetaDataIptc, ImageFlagIptc}, {MetaDataExif, ImageFlagExif}, {MetaDataIcc, ImageFlagIcc},
                          {MetaDataXmp, ImageFlagXmp},   {MetaDataJpegFile, 0},         {MetaDataPngFile, 0}};
    for (const Case& c : cases) {
        // Each kind gets its own image, so the flags can be compared for equality rather than
        // tested bit by bit.
        Image image;
        PlainSink sink(image);
        sink.SetMetaData(MetaData(c.kind));  // no blob: nothing at all
        EXPECT_EQ(image.Flags, 0u) << c.kind;
        EXPECT_TRUE(image.MetaData.empty()) << c.kind;
        sink.SetMetaData(MetaData(c.kind, MakeBlob("data")));
        EXPECT_EQ(image.Flags, c.flag) << c.kind;
        EXPECT_TRUE(image.HasMetaData(c.kind)) << c.kind;
    }
}

// Puts into the title whether the IPTC entry arrived with data, which shows that the sink passed
// it on.
ImageDescriptionTexts FakeDescription(const MetaData& iptc, const MetaData&)
{
    const std::wstring from = iptc.Data.IsEmpty() ? L"none" : L"iptc";
    return {L"Headline " + from, L"a; b", L"Caption", L"42", L"Object"};
}

TEST_F(ImageStreamTest, DescriptionTextsComeFromTheReaderAndBothEntriesAreKept)
{
    Image image;
    PlainSink sink(image);
    sink.SetDescription(MetaData(MetaDataIptc, MakeBlob("iptc")), MetaData(MetaDataXmp, MakeBlob("xmp")));
    EXPECT_TRUE(image.Title.empty());  // no reader installed: only the entries
    EXPECT_EQ(image.Flags, ImageFlagIptc | ImageFlagXmp);

    InstallImageDescriptionReader(FakeDescription);
    sink.SetDescription(MetaData(MetaDataIptc, MakeBlob("iptc")), MetaData(MetaDataXmp));
    // The reader is shared by the whole process, so it is removed as soon as the call is done.
    InstallImageDescriptionReader(nullptr);
    EXPECT_EQ(image.Title, L"Headline iptc");
    EXPECT_EQ(image.Tags, L"a; b");
    EXPECT_EQ(image.Description, L"Caption");
    EXPECT_EQ(image.Flickr, L"42");
    EXPECT_EQ(image.ObjectName, L"Object");
    // Still two after the second call: its IPTC entry did not come in beside the first, and an
    // entry without data adds nothing.
    EXPECT_EQ(image.MetaData.size(), 2u);
}

// An image as a loader leaves it: a 3 × 2 page, the given orientation, the EXIF
// flag, and optionally the kept JPEG file.
Image Loaded(int orientation, bool keptJpeg)
{
    Image image;
    // Six different values make every turn or flip recognisable from the order of the pixels.
    fx::AddPage(image, RECT{0, 0, 3, 2}, PixelFormat24, {1, 2, 3, 4, 5, 6});
    image.Properties.Orientation = orientation;
    image.Flags = ImageFlagExif;
    // Serves as a mark that fields unrelated to the turn survive it.
    image.ExtraText1 = L"kept";
    if (keptJpeg)
        image.SetMetaData(MetaData(MetaDataJpegFile, MakeBlob("jpeg file")));
    return image;
}

TEST_F(ImageStreamTest, OrientationTurnsThePixelsOfEveryOrientation)
{
    const fx::AutoRotateSetting on(true);
    // The stored 3 x 2 page is 1 2 3 / 4 5 6; each case is the upright picture.
    struct Case {
        int orientation;
        Pixels expected;  // 0x00RRGGBB of the 24-bit page, top row first
        int width;
    };
    const Case cases[] = {
        {1, {1, 2, 3, 4, 5, 6}, 3}, {2, {3, 2, 1, 6, 5, 4}, 3}, {3, {6, 5, 4, 3, 2, 1}, 3},
        {4, {4, 5, 6, 1, 2, 3}, 3}, {5, {1, 4, 2, 5, 3, 6}, 2}, {6, {4, 1, 5, 2, 6, 3}, 2},
        {7, {6, 3, 5, 2, 4, 1}, 2}, {8, {3, 6, 2, 5, 1, 4}, 2},
    };
    for (const bool keptJpeg : {false, true}) {
        // A kept file without a lossless transform installed turns by its
        // pixels too, and the file that no longer matches them goes.
        for (const Case& c : cases) {
            Image image = Loaded(c.orientation, keptJpeg);
            image.ApplyOrientation();
            ASSERT_EQ(image.Pages.size(), 1u) << c.orientation;
            EXPECT_EQ(image.Pages[0].GetWidth(), c.width) << c.orientation;
            Pixels colours = fx::ReadPixels(image.Pages[0]);
            // ReadPixels reports pixels without alpha as opaque; dropping the top byte lets the
            // table use plain small numbers.
            for (uint32_t& value : colours)
                value &= 0xFFFFFF;
            EXPECT_EQ(colours, c.expected) << c.orientation;
            // Going back to 1 records that the pixels are upright now, so applying the orientation
            // again would change nothing.
            EXPECT_EQ(image.Properties.Orientation, 1) << c.orientation;
            EXPECT_EQ(image.Flags, ImageFlagExif) << c.orientation;
            EXPECT_EQ(image.ExtraText1, L"kept") << c.orientation;
            // The file stays with orientation 1 because nothing was turned and it still matches
            // the pixels.
            EXPECT_EQ(image.HasMetaData(MetaDataJpegFile), keptJpeg && c.orientation == 1) << c.orientation;
        }
    }
}

TEST_F(ImageStreamTest, KeptJpegFilesTurnLosslesslyOnlyWhenTheTurnIsPerfect)
{
    const fx::AutoRotateSetting on(true);
    // Indexed by the orientation itself, from 1 to 8; entry 0 is a filler.
    const JpegTransform expected[9] = {JpegTransformNone,      JpegTransformNone,      JpegTransformFlipH,
                                       JpegTransformRotate180, JpegTransformFlipV,     JpegTransformTranspose,
                                       JpegTransformRotate90,  JpegTransformTransverse, JpegTransformRotate270};
    for (const bool perfect : {true, false}) {
        // The fake fails as the real transform does when edge blocks would
        // have to be trimmed: the pixels are turned instead.
        const fx::FakeJpegTransformInstalled fake(perfect);
        // Starts at 2 because orientation 1 needs no transform.
        for (int orientation = 2; orientation <= 8; ++orientation) {
            // The list is static and grows with each call, so it is emptied to count the calls of
            // this pass alone.
            fx::FakeJpegTransform::codes.clear();
            Image image = Loaded(orientation, true);
            image.ApplyOrientation();
            ASSERT_EQ(fx::FakeJpegTransform::codes.size(), 1u) << orientation;
            // The perfect flag is asked for every time, which is what lets the transform fail
            // instead of trimming the edges.
            EXPECT_EQ(fx::FakeJpegTransform::codes[0], expected[orientation] | JpegTransformPerfect) << orientation;
            EXPECT_EQ(image.Properties.Orientation, 1) << orientation;
            EXPECT_EQ(image.Pages[0].GetWidth(), orientation >= 5 ? 2 : 3) << orientation;
            // The re-decoded file, or the turned pixels.
            EXPECT_EQ(image.Pages[0].GetRow(0)[0] == 0x40, perfect) << orientation;
            // A rewritten file replaces the old one and stays with the image. When the pixels were
            // turned instead, the old file no longer matches and is dropped.
            EXPECT_EQ(image.HasMetaData(MetaDataJpegFile), perfect) << orientation;
        }
    }
}

TEST_F(ImageStreamTest, ImagesThatCannotBeTurnedKeepTheirOrientation)
{
    struct Case {
        const char* name;
        bool setting;
        bool keptJpeg;
        int orientation;
    };
    const Case cases[] = {
        {"setting off", false, false, 6},
        {"setting off, kept JPEG", false, true, 6},
        {"orientation outside 1-8", true, true, 9},
        {"orientation outside 1-8, pixels", true, false, 0},
    };
    for (const Case& c : cases) {
        const fx::AutoRotateSetting setting(c.setting);
        const fx::FakeJpegTransformInstalled fake;
        Image image = Loaded(c.orientation, c.keptJpeg);
        const Page before = image.Pages[0];
        image.ApplyOrientation();
        ASSERT_EQ(image.Pages.size(), 1u) << c.name;
        // Sharing the record shows that the page was left alone, which is more than finding equal
        // pixels in a new page.
        EXPECT_TRUE(image.Pages[0].SharesRecordWith(before)) << c.name;
        EXPECT_EQ(image.Properties.Orientation, c.orientation) << c.name;
        // The fake is installed so that an attempt would be recorded: neither the switched-off
        // setting nor a value outside 1 to 8 may reach the transform.
        EXPECT_TRUE(fx::FakeJpegTransform::codes.empty()) << c.name;
    }
}

TEST_F(ImageStreamTest, SinksTurnTheImageWhenTheyEnd)
{
    const fx::AutoRotateSetting on(true);
    Image image;
    {
        ImageStream<IImageStream, 0> sink(image);
        ImageProperties properties;
        properties.Orientation = 6;
        // The orientation arrives before the page, as metadata does, and is just stored. The turn
        // has to wait until the rows are in.
        sink.SetProperties(properties);
        // Finish is not called, so it is the sink's destructor at the end of this scope that turns
        // the image.
        DeliverPage(sink, 3, 2);
    }
    EXPECT_EQ(image.Pages[0].GetWidth(), 2);
    EXPECT_EQ(image.Pages[0].GetHeight(), 3);
    EXPECT_EQ(image.Properties.Orientation, 1);
}

TEST_F(ImageStreamTest, ARewrittenFileThatStillNamesATurnIsNotTurnedAgain)
{
    const fx::AutoRotateSetting on(true);
    // The second argument makes the rewritten file name orientation 6 again. Acting on it would
    // turn the picture twice and bring the width back to 3.
    const fx::FakeJpegTransformInstalled fake(true, 6);
    Image image = Loaded(6, true);
    image.ApplyOrientation();
    EXPECT_EQ(fx::FakeJpegTransform::codes.size(), 1u);
    EXPECT_EQ(image.Pages[0].GetWidth(), 2);
    EXPECT_EQ(image.Properties.Orientation, 1);
}

} // namespace
