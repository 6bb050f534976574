/*
 * Tests the image container: its pages, texts, metadata entries and properties, and the operations
 * that create, copy, compare and describe them. Most tests start from one fully populated image or
 * from a small table of cases. Page and blob handles share counted records, so a write through a
 * handle reaches every holder of that record; several tests rest on this, and others check where a
 * new record must be made instead. The last test covers the counted temporary buffers.
 */
#include "imaging/image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/blob_text.h"
#include "base/referenced.h"
#include "base/stream_blob.h"
#include "tests/imaging/heap_balance.h"

namespace {

using QV::Test::BlobText;
using QV::Test::MakeBlob;
using namespace QV;

class ImageTest : public Test::HeapBalanced {};

// An image with every field set, two pages and two metadata entries.
Image MakeFullImage()
{
    // Each call builds new records, so two results are equal in content but share nothing, and
    // changing one leaves the other alone.
    Image image;
    const Page first = image.CreatePage(RECT{0, 0, 3, 2}, PixelFormat8);
    first.GetPalette()[7] = 0x123456;
    first.GetRow(1)[2] = 7;
    // The returned handle is a temporary, but it shares its record with the image's page list, so
    // the byte written here stays in the image.
    image.CreatePage(RECT{1, 1, 4, 4}, PixelFormat24).GetRow(0)[0] = 0x55;
    image.SetMetaData(MetaData(MetaDataExif, MakeBlob("exif")));
    image.SetMetaData(MetaData(MetaDataXmp, MakeBlob("<xmp/>")));
    image.Title = L"Title";
    image.Tags = L"a; b";
    image.Description = L"Caption";
    image.Flickr = L"123";
    image.ObjectName = L"Object";
    image.Statistics = L"3 x 2, 8 bpp";
    image.LoaderName = L"Loader";
    image.ExtraText1 = L"x1";
    image.ExtraText2 = L"x2";
    // The flags are set by hand because SetMetaData does not touch them.
    image.Flags = ImageFlagExif | ImageFlagXmp;
    image.Properties.Orientation = 6;
    image.Properties.DateTaken = {1, 2};
    return image;
}

TEST_F(ImageTest, NewPagePalettesAreBlackWhiteOrAGreyRamp)
{
    struct Case {
        PixelFormat format;
        std::vector<uint32_t> palette;
    };
    // The ramp rises by one per entry and is not stretched to the depth: the last 4-bit entry is
    // 0x0F0F0F, not white. Only the 1-bit palette goes from black straight to white.
    std::vector<uint32_t> ramp256(256);
    for (uint32_t i = 0; i < 256; ++i)
        ramp256[i] = i * 0x010101;
    const Case cases[] = {
        {PixelFormat1, {0x000000, 0xFFFFFF}},
        {PixelFormat2, {0x000000, 0x010101, 0x020202, 0x030303}},
        {PixelFormat4, {0x000000, 0x010101, 0x020202, 0x030303, 0x040404, 0x050505, 0x060606, 0x070707, 0x080808,
                        0x090909, 0x0A0A0A, 0x0B0B0B, 0x0C0C0C, 0x0D0D0D, 0x0E0E0E, 0x0F0F0F}},
        {PixelFormat8, ramp256},
        {PixelFormat8Alpha, ramp256},
    };
    for (const auto& c : cases) {
        Image image;
        const Page page = image.CreatePage(RECT{0, 0, 2, 2}, c.format);
        // Copying GetPaletteSize() entries makes the comparison cover the number of entries as
        // well as their values.
        const std::vector<uint32_t> palette(page.GetPalette(), page.GetPalette() + page.GetPaletteSize());
        EXPECT_EQ(palette, c.palette) << "format " << c.format;
    }
}

TEST_F(ImageTest, CreateReplacesThePagesAndCreatePageLikeCopiesThePalette)
{
    Image image = MakeFullImage();
    // Create drops both old pages and all metadata and leaves one new page in the list.
    Page source = image.Create(5, 3, PixelFormat4);
    EXPECT_EQ(image.Pages.size(), 1u);
    EXPECT_TRUE(image.MetaData.empty());
    EXPECT_EQ(image.Title, L"Title");  // Free keeps the texts
    // Left and Right move together, 7 - 2 = 5, so the page keeps the width it was created with
    // while its position becomes one that the copy has to take over.
    source->Left = 2;
    source->Right = 7;
    source.GetPalette()[15] = 0xABCDEF;

    const Page like = image.CreatePageLike(source);
    EXPECT_EQ(image.Pages.size(), 2u);
    // The new page needs a record of its own; with a shared one, the palette check below would
    // pass without any copying.
    EXPECT_FALSE(like.SharesRecordWith(source));
    EXPECT_EQ(like->Format, PixelFormat4);
    EXPECT_EQ(like->Left, 2);
    EXPECT_EQ(like.GetWidth(), 5);
    EXPECT_EQ(like.GetHeight(), 3);
    EXPECT_EQ(like.GetPalette()[15], 0xABCDEFu);
    // The new page is appended, so the source stays first and index 2 is already past the end.
    EXPECT_TRUE(image.GetPage(1).SharesRecordWith(like));
    EXPECT_TRUE(image.GetFirstPage().SharesRecordWith(source));
    EXPECT_THROW(image.GetPage(2), std::out_of_range);

    // A page of the image itself as the model, while the page list grows.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(image.CreatePageLike(image.Pages[0]).GetPalette()[15], 0xABCDEFu);
}

TEST_F(ImageTest, BoundingRectAndNormaliseOrigin)
{
    struct Case {
        std::vector<RECT> pages;
        RECT bounds;
        std::vector<RECT> normalised;
    };
    // NormaliseOrigin moves all pages by the same amount, so that the union starts at (0, 0) and
    // the distances between pages stay. In the fourth case the union starts at (5, 20), which
    // turns {10, 20, 30, 40} into {5, 0, 25, 20}. Negative origins move the other way, and an
    // image without pages has an all-zero rectangle.
    const Case cases[] = {
        {{}, {0, 0, 0, 0}, {}},
        {{{0, 0, 4, 3}}, {0, 0, 4, 3}, {{0, 0, 4, 3}}},
        {{{10, 20, 30, 40}}, {10, 20, 30, 40}, {{0, 0, 20, 20}}},
        {{{10, 20, 30, 40}, {5, 25, 15, 50}}, {5, 20, 30, 50}, {{5, 0, 25, 20}, {0, 5, 10, 30}}},
        {{{-4, -2, 0, 0}, {0, 0, 2, 2}}, {-4, -2, 2, 2}, {{0, 0, 4, 2}, {4, 2, 6, 4}}},
    };
    auto same = [](const RECT& a, const RECT& b) {
        return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        Image image;
        for (const RECT& rect : cases[i].pages)
            image.CreatePage(rect, PixelFormat8GrayScale);
        EXPECT_TRUE(same(image.GetBoundingRect(), cases[i].bounds));
        image.NormaliseOrigin();
        for (std::size_t p = 0; p < image.Pages.size(); ++p)
            EXPECT_TRUE(same(image.Pages[p].GetRect(), cases[i].normalised[p])) << "page " << p;
    }
}

// Frames with offsets from a file can lie far apart; one union must still be
// counted in 32 bits, or nothing is moved.
TEST_F(ImageTest, NormaliseOriginOfPagesTooFarApart)
{
    // In the first two cases the union is 2^32 - 1 wide or high, more than a signed 32-bit number
    // holds. The third sits exactly on the limit: from -2 to INT32_MAX - 2 is INT32_MAX.
    const struct {
        RECT first, second;
        bool fits;
    } cases[] = {
        {{INT32_MIN, 0, INT32_MIN + 2, 2}, {INT32_MAX - 2, 0, INT32_MAX, 2}, false},
        {{0, INT32_MIN, 2, INT32_MIN + 2}, {0, INT32_MAX - 2, 2, INT32_MAX}, false},
        {{-2, 0, 0, 2}, {INT32_MAX - 4, 0, INT32_MAX - 2, 2}, true},
    };
    for (const auto& c : cases) {
        Image image;
        image.CreatePage(c.first, PixelFormat8GrayScale);
        image.CreatePage(c.second, PixelFormat8GrayScale);
        if (c.fits) {
            image.NormaliseOrigin();
            EXPECT_EQ(image.Pages[0]->Left, 0);
            EXPECT_EQ(image.Pages[1]->Right, INT32_MAX);
        } else {
            // The range must be checked before the first page is moved. The two checks that follow
            // cover one axis each: Left shows a change in the first case, Bottom in the second.
            EXPECT_THROW(image.NormaliseOrigin(), std::bad_alloc);
            EXPECT_EQ(image.Pages[0]->Left, c.first.left) << "nothing moved";
            EXPECT_EQ(image.Pages[1]->Bottom, c.second.bottom);
        }
    }
}

TEST_F(ImageTest, SetMetaDataReplacesTheEntryOfItsKind)
{
    Image image;
    EXPECT_FALSE(image.HasMetaData(MetaDataXmp));
    // Asking for a missing kind does not fail: the result carries the requested kind and an empty
    // blob, so HasMetaData is needed to tell it from an entry stored without data.
    const MetaData absent = image.GetMetaData(MetaDataXmp);
    EXPECT_EQ(absent.Kind, MetaDataXmp);
    EXPECT_TRUE(absent.Data.IsEmpty());

    image.SetMetaData(MetaData(MetaDataXmp, MakeBlob("first")));
    image.SetMetaData(MetaData(MetaDataIptc));
    image.SetMetaData(MetaData(MetaDataXmp, MakeBlob("second")));
    // Three calls leave two entries, because the second XMP entry takes the place of the first.
    ASSERT_EQ(image.MetaData.size(), 2u);
    EXPECT_EQ(BlobText(image.GetMetaData(MetaDataXmp).Data), "second");
    EXPECT_EQ(image.GetMetaData(MetaDataXmp).Data.RefCount(), 2);  // the image's and the returned copy
    EXPECT_TRUE(image.HasMetaData(MetaDataIptc));  // an entry without a blob still counts
    EXPECT_EQ(image.Flags, 0u);
}

// A memory stream that claims more bytes than it holds, as a file cut short while open.
class TruncatedStream : public StreamConstBlob {
public:
    explicit TruncatedStream(const Blob& blob) : StreamConstBlob(blob) {}
    // Sets the caller's variable and returns the same value, 100, while the test's blob holds only
    // 10 bytes, so reading the promised size must fall short.
    ULONGLONG GetSize(ULONGLONG& size) override { return size = 100; }
};

TEST_F(ImageTest, SetMetaDataFromStreamKeepsTheWholeStreamOrNothing)
{
    const Blob bytes = MakeBlob("whole file");
    const Blob nothing;
    Image image;
    image.SetMetaData(MetaData(MetaDataPngFile, MakeBlob("older")));

    StreamConstBlob stream(bytes);
    stream.Seek(0, 2);  // read from the start wherever the loader left it
    EXPECT_TRUE(image.SetMetaDataFromStream(stream, MetaDataJpegFile));
    EXPECT_EQ(BlobText(image.GetMetaData(MetaDataJpegFile).Data), "whole file");

    TruncatedStream truncated(bytes);
    // The short read must be noticed before the old entry is replaced, so a failure leaves "older"
    // in place.
    EXPECT_FALSE(image.SetMetaDataFromStream(truncated, MetaDataPngFile));
    EXPECT_EQ(BlobText(image.GetMetaData(MetaDataPngFile).Data), "older");

    StreamConstBlob empty(nothing);
    // An empty stream counts as success, not as a failed read: the old entry is replaced by one
    // without bytes, and the number of entries stays at two.
    EXPECT_TRUE(image.SetMetaDataFromStream(empty, MetaDataPngFile));
    EXPECT_TRUE(image.HasMetaData(MetaDataPngFile));
    EXPECT_TRUE(image.GetMetaData(MetaDataPngFile).Data.IsEmpty());
    EXPECT_EQ(image.MetaData.size(), 2u);
}

TEST_F(ImageTest, CopyExtraInfoLeavesKeptFilesPagesFlagsAndExtraTextsBehind)
{
    // Built inside a lambda so that the finished source can be const, which also shows that
    // CopyExtraInfo works on a const image.
    const Image source = [] {
        Image image = MakeFullImage();
        image.SetMetaData(MetaData(MetaDataJpegFile, MakeBlob("jpeg")));
        image.SetMetaData(MetaData(MetaDataLoaderOwn, MakeBlob("own")));
        image.SetMetaData(MetaData(MetaDataPngFile, MakeBlob("png")));
        return image;
    }();
    Image destination;
    destination.SetMetaData(MetaData(MetaDataExif, MakeBlob("old exif")));
    destination.ExtraText1 = L"kept";
    source.CopyExtraInfo(destination);

    EXPECT_TRUE(destination.Pages.empty());
    // The source has flags and both extra texts set, so zero flags, "kept" and an empty second
    // text prove that none of them was copied.
    EXPECT_EQ(destination.Flags, 0u);
    EXPECT_EQ(destination.ExtraText1, L"kept");
    EXPECT_EQ(destination.ExtraText2, L"");
    EXPECT_EQ(destination.GetTitle(), L"Title");
    EXPECT_EQ(destination.GetTags(), L"a; b");
    EXPECT_EQ(destination.GetDescription(), L"Caption");
    EXPECT_EQ(destination.GetFlickrId(), L"123");
    EXPECT_EQ(destination.GetObjectName(), L"Object");
    EXPECT_EQ(destination.GetStatistics(), L"3 x 2, 8 bpp");
    EXPECT_EQ(destination.GetLoaderName(), L"Loader");
    EXPECT_TRUE(destination.Properties == source.Properties);
    // An entry the destination already has is replaced by the source's entry of the same kind, not
    // kept beside it.
    EXPECT_EQ(BlobText(destination.GetMetaData(MetaDataExif).Data), "exif");
    EXPECT_EQ(BlobText(destination.GetMetaData(MetaDataXmp).Data), "<xmp/>");
    for (int kind : {MetaDataJpegFile, MetaDataLoaderOwn, MetaDataPngFile})
        EXPECT_FALSE(destination.HasMetaData(kind)) << "kind " << kind;
}

TEST_F(ImageTest, CopiesAndClonesShareRecordsAndCompareEqual)
{
    const Image original = MakeFullImage();
    // Taken after the original is built, so any pixel or blob memory that cloning or copying
    // allocates would show as a difference.
    const int64_t heapBytes = ImageHeapBytes.load();
    Image clone = original.Clone();
    Image copy(original);
    EXPECT_EQ(ImageHeapBytes.load(), heapBytes);  // no pixels or blobs copied
    EXPECT_TRUE(clone.Pages[0].SharesRecordWith(original.Pages[0]));
    EXPECT_TRUE(clone.GetMetaData(MetaDataExif).Data.SharesBlockWith(original.GetMetaData(MetaDataExif).Data));
    EXPECT_TRUE(original.IsEqual(clone));
    EXPECT_TRUE(copy.IsEqual(original));
    EXPECT_TRUE(MakeFullImage().IsEqual(original));  // equal by content, not by sharing

    // Replacing an entry changes the clone's list only; the original keeps its own blob. The new
    // text has the same length as the old one, so IsEqual has to compare the bytes and not just
    // the sizes.
    clone.SetMetaData(MetaData(MetaDataExif, MakeBlob("EXIF")));
    EXPECT_FALSE(original.IsEqual(clone));
    EXPECT_EQ(BlobText(original.GetMetaData(MetaDataExif).Data), "exif");
}

TEST_F(ImageTest, IsEqualFindsEveryDifference)
{
    using Change = std::function<void(Image&)>;
    // Each change touches one thing and keeps the rest equal, so a field that IsEqual skips shows
    // up by name. For "pixel", CreatePageLike appends a page without the old pixels; it replaces
    // page 1, and pop_back removes the extra list entry, so the count stays at two and only the
    // byte 0x55 is missing.
    const std::pair<const char*, Change> differences[] = {
        {"title", [](Image& i) { i.Title = L"title"; }},
        {"tags", [](Image& i) { i.Tags += L";"; }},
        {"description", [](Image& i) { i.Description.clear(); }},
        {"flickr", [](Image& i) { i.Flickr = L"124"; }},
        {"object name", [](Image& i) { i.ObjectName = L"x"; }},
        {"statistics", [](Image& i) { i.Statistics = L"x"; }},
        {"loader", [](Image& i) { i.LoaderName = L"x"; }},
        {"extra text 1", [](Image& i) { i.ExtraText1 = L"x"; }},
        {"extra text 2", [](Image& i) { i.ExtraText2 = L"x"; }},
        {"flags", [](Image& i) { i.Flags |= ImageFlagAnimated; }},
        {"reserved property", [](Image& i) { i.Properties.Reserved = 1; }},
        {"date taken", [](Image& i) { i.Properties.DateTaken.dwHighDateTime = 3; }},
        {"aperture", [](Image& i) { i.Properties.Aperture.Denominator = 1; }},
        {"page count", [](Image& i) { i.CreatePage(RECT{0, 0, 1, 1}, PixelFormat8); }},
        {"metadata count", [](Image& i) { i.SetMetaData(MetaData(MetaDataIcc)); }},
        {"metadata size", [](Image& i) { i.SetMetaData(MetaData(MetaDataXmp, MakeBlob("<xmp />"))); }},
        {"pixel", [](Image& i) { i.Pages[1] = i.CreatePageLike(i.Pages[1]); i.Pages.pop_back(); }},
        {"palette", [](Image& i) {
             // The new page already has the palette but not the pixels, so the body is copied by
             // hand and palette entry 200 remains the only difference. The pop_back at the end
             // removes the appended handle, since the page now sits in slot 0.
             const Page page = i.CreatePageLike(i.Pages[0]);
             std::memcpy(page.GetBody(), i.Pages[0].GetBody(), page.GetBodySize());
             page.GetPalette()[200] = 1;
             i.Pages[0] = page;
             i.Pages.pop_back();
         }},
        {"frame delay", [](Image& i) { i.Pages[0]->FrameDelay = 10; }},
        {"background", [](Image& i) { i.Pages[0]->BackgroundColor = 0; }},
        {"transparent", [](Image& i) { i.Pages[0]->TransparentColor = 1; }},
        {"position", [](Image& i) { ++i.Pages[1]->Top; ++i.Pages[1]->Bottom; }},
        {"format", [](Image& i) { i.Pages[0]->Format = PixelFormat8Alpha; }},
    };
    for (const auto& [name, change] : differences) {
        const Image original = MakeFullImage();
        // Built separately and not cloned: a clone shares its page records, so a change such as
        // FrameDelay would reach both images and they would still compare equal.
        Image changed = MakeFullImage();
        change(changed);
        EXPECT_FALSE(original.IsEqual(changed)) << name;
        // Asked in both directions, so a comparison that walks only one side's pages or entries
        // cannot pass.
        EXPECT_FALSE(changed.IsEqual(original)) << name;
    }

    // Page flags are not part of the comparison.
    const Image original = MakeFullImage();
    // This differs from the image's own Flags, which do count, as the "flags" case above shows.
    Image flagged = MakeFullImage();
    flagged.Pages[0]->Flags = PageFlagFrameDelay;
    EXPECT_TRUE(original.IsEqual(flagged));
}

TEST_F(ImageTest, FormatSummaryListsCountsTextsAndProperties)
{
    Image image = MakeFullImage();
    // The helper leaves this size unset, so it is given here to appear in the text.
    image.Properties.OriginalImageSize = {640, 480};
    // The comparison is exact, including the uneven spacing around the equals signs. Flags are
    // written in decimal, and the extra texts, although set, do not appear.
    EXPECT_EQ(image.FormatSummary(),
              L"PageCount = 2, MetaDataCount = 2, PelsPerMeter = 2834*2834, Title=Title, Tags=a; b, "
              L"Description=Caption, Flickr=123, ObjectName=Object, Statistics = 3 x 2, 8 bpp, LoaderName = Loader, "
              L"Flags = 48, OriginalImageSize = 640*480, OriginalBpp = 8");
}

TEST_F(ImageTest, DwordBuffersAreCountedUntilFreed)
{
    // Differences from this starting value are compared, so the test does not depend on the
    // counter being zero.
    const int64_t before = TempBufferBytes.load();
    uint32_t* buffer = AllocDwordBuffer(100);
    // The argument counts 32-bit entries while the counter holds bytes: 100 * 4 = 400.
    EXPECT_EQ(TempBufferBytes.load(), before + 400);
    buffer[99] = 1;
    FreeCounted(buffer);
    // FreeCounted also clears the caller's pointer, so the buffer cannot be used or freed again
    // through it.
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(TempBufferBytes.load(), before);
    // SIZE_MAX / 2 entries of four bytes do not fit in size_t. The request must end in an
    // exception, not in a small block from a wrapped size, and must leave the counter as it was.
    EXPECT_THROW(AllocDwordBuffer(SIZE_MAX / 2), std::bad_alloc);
    EXPECT_EQ(TempBufferBytes.load(), before);
}

} // namespace
