/*
 * Checks the sink that shrinks pages while a loader delivers them, so that the full-size picture
 * need not be kept. Rows are averaged into cells of the smaller page, which is completed by Finish
 * or by the sink's destructor; the tests therefore close the sink's scope before looking at the
 * image. The tests cover sizes, colours, alpha, the moment rows are written, and what is lost on
 * the way. One variant also takes search criteria and declines images that do not match them once
 * their metadata is known.
 */
#include "imaging/image_stream_thumbnail.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/heap_counters.h"
#include "base/process_globals.h"
#include "base/search_criteria.h"
#include "imaging/format_services.h"
#include "imaging/image.h"
#include "tests/imaging/heap_balance.h"
#include "tests/imaging/orientation_fixtures.h"
#include "tests/imaging/page_pixels.h"

namespace {

using namespace QV;
namespace fx = QV::Test;
using fx::Pixels;

class ImageStreamThumbnailTest : public fx::HeapBalanced {};

using LoaderSink = ImageStreamThumbnail<IImageStream>;

// One 24-bit page delivered as a loader does, every pixel the same grey.
void Deliver(IImageStream& sink, const RECT& rect, bool rowsInOrder = true, int rows = -1)
{
    const int w = rect.right - rect.left;
    const int h = rect.bottom - rect.top;
    // The page is always announced at full size. A smaller row count then imitates a loader that
    // stops early, and -1 sends every row.
    sink.CreatePage(rect, PixelFormat24, rowsInOrder);
    const std::vector<uint8_t> row(static_cast<std::size_t>(CalcStride(PixelFormat24, w)), 0x80);
    for (int y = 0; y < (rows < 0 ? h : rows); ++y)
        sink.SetLine(y, row.data());
}

TEST_F(ImageStreamThumbnailTest, PagesShrinkByOneFactorToFitTheBox)
{
    struct Case {
        const char* name;
        RECT page;
        SIZE box;
        RECT expected;
        PixelFormat format;
    };
    // The side that exceeds the box most sets one factor for both directions. 400 x 200 in a box
    // of 100 is divided by 4, and a page at 40, 20 moves to 10, 5 by the same factor. 50 x 300 is
    // divided by 3, so the width of 16.7 becomes 17. No side falls below one pixel. A page that
    // fits keeps its size and its format.
    const Case cases[] = {
        {"fits: passes through", {0, 0, 100, 50}, {200, 200}, {0, 0, 100, 50}, PixelFormat24},
        {"factor 1024", {0, 0, 400, 200}, {100, 100}, {0, 0, 100, 50}, PixelFormat555},
        {"tall and thin: at least one pixel wide", {0, 0, 1, 5000}, {100, 100}, {0, 0, 1, 100}, PixelFormat555},
        {"wide and flat: at least one row", {0, 0, 5000, 1}, {100, 100}, {0, 0, 100, 1}, PixelFormat555},
        {"placed pages keep their place", {40, 20, 440, 220}, {100, 100}, {10, 5, 110, 55}, PixelFormat555},
        {"only the height is too large", {0, 0, 50, 300}, {100, 100}, {0, 0, 17, 100}, PixelFormat555},
        {"an empty box counts as 1 x 1", {0, 0, 30, 20}, {0, 0}, {0, 0, 1, 1}, PixelFormat555},
    };
    for (const Case& c : cases) {
        Image image;
        {
            LoaderSink sink(image, g_EmptySearchCriteria, c.box.cx, c.box.cy);
            Deliver(sink, c.page);
        }
        ASSERT_EQ(image.Pages.size(), 1u) << c.name;
        const RECT rect = image.Pages[0].GetRect();
        EXPECT_EQ(rect.left, c.expected.left) << c.name;
        EXPECT_EQ(rect.top, c.expected.top) << c.name;
        EXPECT_EQ(rect.right, c.expected.right) << c.name;
        EXPECT_EQ(rect.bottom, c.expected.bottom) << c.name;
        EXPECT_EQ(image.Pages[0].GetFormat(), c.format) << c.name;
        for (uint32_t value : fx::ReadPixels(image.Pages[0]))
            ASSERT_EQ(value & 0xFFFFFF, 0x808080u) << c.name;  // 0x80 survives 5-bit channels
    }
}

// A 4 × 4 page of four 2 × 2 blocks of colour, shrunk into a 2 × 2 box.
Image Blocks(PixelFormat format, const Pixels& colours)
{
    // Dividing x and y by two picks the block: the pixel at x = 3, y = 1 takes colours[1], the top
    // right one.
    Pixels values;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            values.push_back(colours[(y / 2) * 2 + x / 2]);
    Image image;
    fx::AddPage(image, RECT{0, 0, 4, 4}, format, values);
    return image;
}

TEST_F(ImageStreamThumbnailTest, TheFastAndFineInstancesAverageBlocks)
{
    // Each block has a single colour and shrinks to one pixel, so the average has to be that
    // colour exactly, with no rounding to allow for.
    const Pixels colours = {0xFF102030, 0xFFF0E0D0, 0xFF808080, 0xFF0000FF};
    const Image source = Blocks(PixelFormat24, colours);
    Image fast;
    {
        ImageStreamThumbnail<ThumbnailFast> sink(fast, 2, 2);
        Image::CopyToStream(sink, source);
    }
    Image fine;
    {
        ImageStreamThumbnail<ThumbnailFine> sink(fine, 2, 2);
        Image::CopyToStream(sink, source);
    }
    ASSERT_EQ(fast.Pages.size(), 1u);
    ASSERT_EQ(fine.Pages.size(), 1u);
    EXPECT_EQ(fast.Pages[0].GetFormat(), PixelFormat555);
    EXPECT_EQ(fine.Pages[0].GetFormat(), PixelFormat32);
    Pixels truncated;
    // The 16-bit target keeps five bits per channel, so the low three are cleared. Here that
    // changes the last colour alone, whose blue goes from 0xFF to 0xF8.
    for (uint32_t c : colours)
        truncated.push_back(c & 0xFFF8F8F8);
    EXPECT_EQ(fast.Pages[0].GetWidth(), 2);
    EXPECT_EQ(fx::ReadPixels(fast.Pages[0]), truncated);
    EXPECT_EQ(fx::ReadPixels(fine.Pages[0]), colours);
}

TEST_F(ImageStreamThumbnailTest, AlphaIsAveragedOverEveryPixelAndColourOverTheVisibleOnes)
{
    // Left cell: two clear pixels and two opaque red ones; middle: half-clear
    // green; right: clear only.
    Image source;
    // Six by two in a box of three is halved to three cells of 2 x 2. The left cell has alpha (0 +
    // 255 + 255 + 0) / 4 = 127, or 0x7F, but stays pure red, because the white of its clear pixels
    // does not count. The right cell has no visible pixel and becomes zero in colour as well.
    fx::AddPage(source, RECT{0, 0, 6, 2}, PixelFormat32Alpha,
                {0x00FFFFFF, 0xFFFF0000, 0x8000FF00, 0x8000FF00, 0x00123456, 0x00ABCDEF, 0xFFFF0000, 0x00FFFFFF,
                 0x8000FF00, 0x8000FF00, 0x00123456, 0x00ABCDEF});
    // Both variants must agree here: a source with alpha gives a 32-bit page with alpha even from
    // the fast one.
    for (bool fine : {false, true}) {
        Image thumbnail;
        if (fine) {
            ImageStreamThumbnail<ThumbnailFine> sink(thumbnail, 3, 3);
            Image::CopyToStream(sink, source);
        } else {
            ImageStreamThumbnail<ThumbnailFast> sink(thumbnail, 3, 3);
            Image::CopyToStream(sink, source);
        }
        ASSERT_EQ(thumbnail.Pages.size(), 1u);
        EXPECT_EQ(thumbnail.Pages[0].GetFormat(), PixelFormat32Alpha) << fine;
        EXPECT_EQ(fx::ReadPixels(thumbnail.Pages[0]), (Pixels{0x7FFF0000, 0x8000FF00, 0x00000000})) << fine;
    }
}

TEST_F(ImageStreamThumbnailTest, TheFineInstanceTakesFormatsWithoutAlphaAsOpaque)
{
    struct Case {
        const char* name;
        PixelFormat format;
        uint32_t stored;    // what every pixel holds
        uint32_t expected;  // the averaged colour
    };
    // The 555 and 565 values have their low bits clear, so they pass through the narrower formats
    // without loss. The 32-bit case has 0 in the top byte, which must not be read as transparent.
    // The paletted case stores an index and expects the colour behind it.
    const Case cases[] = {
        {"grey", PixelFormat8GrayScale, 0x60, 0xFF606060},
        {"555", PixelFormat555, 0x00F88008, 0xFFF88008},
        {"565", PixelFormat565, 0x00F88408, 0xFFF88408},
        {"24-bit", PixelFormat24, 0x00123456, 0xFF123456},
        {"32-bit, top byte 0", PixelFormat32, 0x00123456, 0xFF123456},
        {"paletted", PixelFormat8, 7, 0xFF070707},
    };
    for (const Case& c : cases) {
        Image source;
        // Eight by four in a box of two is divided by 4, which leaves the two pixels compared
        // below.
        fx::AddPage(source, RECT{0, 0, 8, 4}, c.format, Pixels(32, c.stored));
        Image thumbnail;
        {
            ImageStreamThumbnail<ThumbnailFine> sink(thumbnail, 2, 2);
            Image::CopyToStream(sink, source);
        }
        ASSERT_EQ(thumbnail.Pages.size(), 1u) << c.name;
        EXPECT_EQ(thumbnail.Pages[0].GetFormat(), PixelFormat32) << c.name;
        EXPECT_EQ(fx::ReadPixels(thumbnail.Pages[0]), Pixels(2, c.expected)) << c.name;
    }
}

TEST_F(ImageStreamThumbnailTest, RowsAreWrittenAsTheyCompleteOrAtTheEnd)
{
    struct Case {
        const char* name;
        bool rowsInOrder;
        int rowsDelivered;
        int rowsBeforeFinish;  // target rows written before Finish
        int rowsAfterFinish;
    };
    // 800 x 400 shrinks by 8 to 100 x 50. In order, the last cell row waits for Finish, hence 49
    // and then 50; after 200 rows it is 24 and then 25. Out of order, a later row could still
    // belong to any cell, so nothing is written before Finish.
    const Case cases[] = {
        {"in order", true, 400, 49, 50},
        {"out of order", false, 400, 0, 50},
        {"stopped early", true, 200, 24, 25},
    };
    for (const Case& c : cases) {
        Image image;
        // The sink stays alive during the checks, because the point is what the image holds before
        // and after Finish.
        LoaderSink sink(image, g_EmptySearchCriteria, 100, 100);
        Deliver(sink, RECT{0, 0, 800, 400}, c.rowsInOrder, c.rowsDelivered);
        auto written = [&] {
            int rows = 0;
            // There may be no page yet, which counts as no rows written.
            if (!image.Pages.empty())
                for (int y = 0; y < image.Pages[0].GetHeight(); ++y)
                    rows += fx::PixelAt(image.Pages[0], 0, y) != 0xFF000000u ? 1 : 0;
            return rows;
        };
        EXPECT_EQ(written(), c.rowsBeforeFinish) << c.name;
        sink.Finish();
        EXPECT_EQ(written(), c.rowsAfterFinish) << c.name;
        EXPECT_EQ(image.Pages.size(), 1u) << c.name;
    }
}

ImageDescriptionTexts Description(const MetaData&, const MetaData&)
{
    return {L"Harbour at dusk", L"sea; boats", L"Caption", L"42", L"Object"};
}

TEST_F(ImageStreamThumbnailTest, ImagesThatFailTheSearchGetNoPage)
{
    InstallImageDescriptionReader(Description);
    struct Case {
        const char* name;
        SearchCriteria criteria;
        bool searching;  // a search run has cleared the working flags
        bool continues;
    };
    // The upper-case search text finds "boats" among the tags, so case does not matter. The last
    // case is declined because the properties passed below carry no date taken.
    const Case cases[] = {
        {"no search", SearchCriteria(), false, true},
        {"text in the keywords", SearchCriteria(L"BOATS"), true, true},
        {"text nowhere", SearchCriteria(L"planes"), true, false},
        {"taken in another year", SearchCriteria(L"", false, false, 0, 0, false, 0, true, 0, 1999), true, false},
    };
    for (const Case& c : cases) {
        // The working flags are changed for each case, so a copy is taken from the constant table.
        SearchCriteria criteria = c.criteria;
        criteria.Matched = criteria.NameMatched = !c.searching;
        Image image;
        {
            LoaderSink sink(image, criteria, 100, 100);
            EXPECT_TRUE(sink.IsThumbnail());
            EXPECT_FALSE(sink.WantOriginalStream());
            EXPECT_EQ(sink.GetThumbnailSize().cx, 100);
            // Properties and description have to come first, because the answer of
            // ContinueAfterMetaData rests on them.
            sink.SetProperties(ImageProperties());
            sink.SetDescription(MetaData(MetaDataIptc), MetaData(MetaDataXmp));
            // A loader stops after the metadata when the sink declines.
            if (sink.ContinueAfterMetaData())
                Deliver(sink, RECT{0, 0, 400, 200});
        }
        EXPECT_EQ(image.Pages.size(), c.continues ? 1u : 0u) << c.name;
        // The texts are filled in even for a declined image; what it lacks is the page.
        EXPECT_EQ(image.Tags, L"sea; boats") << c.name;
    }
    InstallImageDescriptionReader(nullptr);
}

TEST_F(ImageStreamThumbnailTest, ShrunkPagesCarryNoFlagsAndNoMetaDataIsKept)
{
    const Blob exif = [] {
        Blob blob;
        blob.Assign(4, "exif");
        return blob;
    }();
    Image image;
    const int64_t before = TempBufferBytes.load();
    {
        LoaderSink sink(image, g_EmptySearchCriteria, 100, 100);
        // The cell buffers are reserved when the sink is built, before any page arrives: at least
        // 24 bytes for each of the 100 x 100 cells, or 240,000 bytes.
        EXPECT_GE(TempBufferBytes.load() - before, 100 * 100 * 24);
        sink.SetMetaData(MetaData(MetaDataXmp, exif));  // before any page: its flag is set
        Deliver(sink, RECT{0, 0, 400, 200});
        sink.SetFrameDelay(10);
        sink.SetBackgroundColor(0x123456);
        sink.AddImageFlags(ImageFlagAnimated);
        sink.SetMetaData(MetaData(MetaDataExif, exif));  // while shrinking: lost
        sink.SetStatistics(L"400 x 200");
    }
    // The counter is shared by the process, so it is compared with its value from before; the sink
    // must have returned all it took.
    EXPECT_EQ(TempBufferBytes.load(), before);
    // The XMP flag from before the page is the one that remains; the animation and EXIF flags sent
    // during shrinking did not reach the image.
    EXPECT_EQ(image.Flags, ImageFlagXmp);
    EXPECT_TRUE(image.MetaData.empty());
    // The frame delay and background colour were sent for the shrinking page and leave no flag on
    // it, while the statistics text is kept.
    EXPECT_EQ(image.Pages[0]->Flags, 0u);
    EXPECT_EQ(image.Statistics, L"400 x 200");
}

TEST_F(ImageStreamThumbnailTest, ThumbnailsAreTurnedByTheirOrientation)
{
    const fx::AutoRotateSetting on(true);
    Image image;
    {
        LoaderSink sink(image, g_EmptySearchCriteria, 100, 100);
        ImageProperties properties;
        properties.Orientation = 6;
        sink.SetProperties(properties);
        Deliver(sink, RECT{0, 0, 400, 200});
    }
    // Divided by 4 the page is 100 x 50; the quarter turn of orientation 6 swaps the sides.
    EXPECT_EQ(image.Pages[0].GetWidth(), 50);
    EXPECT_EQ(image.Pages[0].GetHeight(), 100);
    EXPECT_EQ(image.Properties.Orientation, 1);
}

TEST_F(ImageStreamThumbnailTest, CreateThumbnailShrinksTheBoxToThePicture)
{
    struct Case {
        const char* name;
        RECT page;
        SIZE expected;
    };
    // The box takes the proportions of the picture: 400 x 100 in a box of 100 leaves 100 x 25, and
    // 100 x 400 leaves 25 x 100.
    const Case cases[] = {
        {"fits the shrunk box: copied", {0, 0, 80, 40}, {80, 40}},
        {"wide", {0, 0, 400, 100}, {100, 25}},
        {"tall", {0, 0, 100, 400}, {25, 100}},
    };
    for (const Case& c : cases) {
        Image source;
        const int w = c.page.right - c.page.left;
        const int h = c.page.bottom - c.page.top;
        // One factor is widened before multiplying, so the product is computed as size_t and not
        // as int.
        Pixels values(static_cast<std::size_t>(w) * h);
        // Multiplying by a large odd number gives neighbouring pixels unrelated colours, so a
        // shifted or averaged copy could not pass for the original.
        for (std::size_t i = 0; i < values.size(); ++i)
            values[i] = static_cast<uint32_t>(i * 2654435761u) & 0xFFFFFF;
        fx::AddPage(source, c.page, PixelFormat24, values);
        const Image thumbnail = Image::CreateThumbnail(source, 100, 100);
        ASSERT_EQ(thumbnail.Pages.size(), 1u) << c.name;
        EXPECT_EQ(thumbnail.Pages[0].GetWidth(), c.expected.cx) << c.name;
        EXPECT_EQ(thumbnail.Pages[0].GetHeight(), c.expected.cy) << c.name;
        // True for the page that already fits, which must come back pixel for pixel; the shrunk
        // ones are checked by size alone.
        if (c.expected.cx == w) {
            EXPECT_EQ(fx::ReadPixels(thumbnail.Pages[0]), fx::ReadPixels(source.Pages[0])) << c.name;
        }
    }
    // A source without pages gives a thumbnail without pages rather than an error.
    EXPECT_TRUE(Image::CreateThumbnail(Image(), 100, 100).Pages.empty());
}

} // namespace
