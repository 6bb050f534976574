/*
 * Tests the JPEG loader over in-memory streams: pixels, header facts, metadata, refusals, damaged
 * input, writing, settings and the lookup through the program's front end. Most tests build a
 * small file, run it through the fixture's Read into a recording sink, and compare the logged
 * calls, statistics and rows. Where exact pixels matter, the expected picture comes from djpeg,
 * run with the options that match the decode, and such a test skips when the tool is missing.
 * Written files are judged by reading them back, by libjpeg directly or by ImageMagick. The loader
 * and status belong to one test, so settings and cancel flags carry over from case to case within
 * it.
 */
#include "formats/jpeg/load_jpg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/application.h"
#include "base/exceptions.h"
#include "base/file_fixtures.h"
#include "base/full_stream.h"
#include "base/heap_counters.h"
#include "base/process_globals.h"
#include "base/property_archive_registry.h"
#include "base/recording_status.h"
#include "base/scoped_env.h"
#include "base/search_criteria.h"
#include "base/stream_blob.h"
#include "base/tool_output.h"
#include "formats/damaged_jpeg.h"
#include "formats/exif_block_builder.h"
#include "formats/image_loader_registry.h"
#include "formats/invalid_file_detail.h"
#include "formats/jpeg_fixture.h"
#include "formats/jpeg_test_file.h"
#include "formats/large_jpeg.h"
#include "formats/load_any.h"
#include "formats/recording_sink.h"
#include "imaging/heap_balance.h"
#include "imaging/image.h"
#include "imaging/image_stream.h"
#include "imaging/image_stream_thumbnail.h"
#include "imaging/page_pixels.h"
#include "imaging/reduced_decode.h"
#include "platform/text.h"

namespace {

using QV::Test::Bytes;
using QV::Test::JpegFixture;
using QV::Test::RecordingSink;
using QV::Test::RecordingStatus;

// The name the loader reports to its sink; it also ends the settings section that the archive test
// opens.
const std::wstring kKey = L"JointPhotographicExpertsGroupJFIF";

// Bytes as a string for the segment bodies.
Bytes B(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Puts segment bodies together from signatures, length bytes and content, in the order given; an
// empty part adds nothing.
Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Copies the bytes out, so that results can be compared with == and outlive the blob.
Bytes BlobBytes(const QV::Blob& blob) { return Bytes(blob.Data(), blob.Data() + blob.Size()); }

// The file without its first segment of that marker (0xEE: Adobe's APP14).
Bytes WithoutSegment(Bytes file, uint8_t marker)
{
    // Starts behind the two bytes of the start-of-image marker and hops from segment to segment by
    // their lengths. This holds only up to the scan data, which has no lengths, so the wanted
    // marker has to come before it.
    for (std::size_t i = 2; i + 4 <= file.size();) {
        // The length is stored high byte first and counts its own two bytes but not the two of the
        // marker. A stored length of 14 therefore means 16 bytes to erase or to step over.
        const std::size_t length = file[i + 2] << 8 | file[i + 3];
        if (file[i + 1] == marker) {
            file.erase(file.begin() + static_cast<std::ptrdiff_t>(i),
                       file.begin() + static_cast<std::ptrdiff_t>(i + 2 + length));
            return file;
        }
        i += 2 + length;
    }
    // A fatal assertion cannot be used in a function that returns a value, so the failure is
    // recorded and the file goes back unchanged.
    ADD_FAILURE() << "no segment " << int(marker);
    return file;
}

// The file with the frame header claiming another size.
Bytes WithFrameSize(Bytes file, int width, int height)
{
    // Searches byte by byte for the baseline marker FF C0. A progressive file has another frame
    // marker and ends in the failure below.
    for (std::size_t i = 2; i + 9 <= file.size(); ++i) {
        if (file[i] == 0xFF && file[i + 1] == 0xC0) {
            // Behind the marker come two length bytes and one for the precision, so the height
            // sits at offsets 5 and 6 and the width at 7 and 8, high byte first. A side of 32768
            // is written as 0x80, 0x00.
            file[i + 5] = static_cast<uint8_t>(height >> 8);
            file[i + 6] = static_cast<uint8_t>(height);
            file[i + 7] = static_cast<uint8_t>(width >> 8);
            file[i + 8] = static_cast<uint8_t>(width);
            return file;
        }
    }
    ADD_FAILURE() << "no baseline frame header";
    return file;
}

// A page as the decoder delivered it, each row cut to its pixels.
struct Picture {
    int width = 0;
    int height = 0;
    int channels = 0;  // 1 grey, 3 blue-green-red
    // Top row first, each of width * channels bytes, so that pictures from different sources
    // compare byte for byte.
    std::vector<Bytes> rows;
};

// Takes the first page only. Without a page the picture stays 0 x 0, which then fails the size
// comparison instead of reading past the end.
Picture FromSink(const RecordingSink& sink)
{
    Picture picture;
    if (sink.pages.empty())
        return picture;
    const RecordingSink::PageRecord& page = sink.pages.front();
    picture.width = page.Width();
    picture.height = page.Height();
    // Every format but the grey one is taken as three bytes a pixel.
    picture.channels = page.format == QV::PixelFormat8GrayScale ? 1 : 3;
    // A recorded row can be longer than its pixels, and the tail is dropped. The minimum keeps the
    // end iterator valid for a row that is too short; such a row then differs from the expected
    // one.
    for (const Bytes& row : page.rows)
        picture.rows.emplace_back(row.begin(), row.begin() + std::min<std::size_t>(row.size(), picture.width *
                                                                                               picture.channels));
    return picture;
}

// The first page of an image as a picture.
Picture FromImage(const QV::Image& image)
{
    const QV::Page page = image.GetFirstPage();
    Picture picture{page.GetWidth(), page.GetHeight(), page.GetFormat() == QV::PixelFormat8GrayScale ? 1 : 3, {}};
    // There is no minimum here, so each stored row must hold at least width * channels bytes.
    for (const Bytes& row : QV::Test::StoredRows(page))
        picture.rows.emplace_back(row.begin(), row.begin() + picture.width * picture.channels);
    return picture;
}

// What djpeg decodes from the file with the options, its RGB turned into the
// page's blue-green-red; nothing when djpeg is not installed.
std::optional<Picture> Djpeg(const QV::Test::TempFolder& folder, const Bytes& file,
                             std::vector<std::string> options)
{
    // Asks for the PNM format, whose short text header is parsed below. The options are a copy, so
    // the caller's list does not grow.
    options.push_back("-pnm");
    const std::optional<QV::Test::JpegToolRun> run = QV::Test::RunJpegTool("djpeg", folder, file, options);
    if (!run)
        return std::nullopt;
    const std::string& pnm = run->output;
    Picture picture;
    char kind = 0;
    int max = 0, consumed = 0;
    // %n stores how many characters were consumed and does not count in the result, so four
    // conversions mean a full header. For a grey picture of 19 x 11 the header reads P5, 19 11,
    // 255.
    if (std::sscanf(pnm.c_str(), "P%c %d %d %d%n", &kind, &picture.width, &picture.height, &max, &consumed) != 4) {
        ADD_FAILURE() << "djpeg wrote no picture";
        return Picture{};
    }
    // P5 is the binary grey format; anything else is read as P6, with three bytes a pixel.
    picture.channels = kind == '5' ? 1 : 3;
    const std::size_t stride = static_cast<std::size_t>(picture.width) * picture.channels;
    // Exactly one whitespace byte stands between the maximum and the pixels. Letting sscanf skip
    // whitespace there could swallow first pixels that happen to have the value of a space or a
    // newline.
    const char* pixels = pnm.data() + consumed + 1;
    for (int y = 0; y < picture.height; ++y) {
        Bytes row(pixels + y * stride, pixels + (y + 1) * stride);
        // PNM stores red first and the page blue first, so the outer two bytes of each pixel
        // change places; grey rows stay as they are.
        if (picture.channels == 3)
            for (std::size_t x = 0; x < stride; x += 3)
                std::swap(row[x], row[x + 2]);
        picture.rows.push_back(std::move(row));
    }
    return picture;
}

// The sizes are asserted first because the loop indexes both row lists by our height. A failed
// assertion leaves this helper only, and the calling test carries on.
void ExpectSamePicture(const Picture& ours, const Picture& theirs)
{
    ASSERT_EQ(ours.width, theirs.width);
    ASSERT_EQ(ours.height, theirs.height);
    ASSERT_EQ(ours.channels, theirs.channels);
    for (int y = 0; y < ours.height; ++y)
        ASSERT_EQ(ours.rows[y], theirs.rows[y]) << "row " << y;
}

// The blue, green and red of pixel (x, y) of a 24-bit page.
std::vector<int> PixelAt(const RecordingSink& sink, int x, int y)
{
    // The checked at() calls turn a missing page, row or byte into an exception that fails the
    // test, instead of a read out of bounds.
    const Bytes& row = sink.pages.at(0).rows.at(y);
    return {row.at(3 * x), row.at(3 * x + 1), row.at(3 * x + 2)};
}

// For colours that went through lossy coding: each channel may be off by the tolerance, in either
// direction.
void ExpectNear(const std::vector<int>& actual, const std::vector<int>& expected, int tolerance)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance) << "channel " << i;
}

class CLoadJpgTest : public QV::Test::HeapBalanced {
protected:
    // Passes an empty file name, so the loader has only the bytes to go by. Exceptions from the
    // loader reach the caller, which tests of broken files must expect.
    bool Read(const Bytes& file, RecordingSink& sink)
    {
        const QV::Blob blob = QV::Test::ToBlob(file);
        QV::StreamConstBlob stream(blob);
        return loader.Read(L"", stream, sink, status);
    }
    // Writes the image into a new file; empty when the write failed.
    Bytes Write(const QV::Image& image)
    {
        QV::Blob blob;
        QV::StreamBlob stream(&blob);
        if (!loader.Write(L".jpg", stream, image, status))
            return {};
        // The stream fills the blob it was given by pointer; it is closed before the bytes are
        // taken out.
        stream.Close(nullptr);
        return BlobBytes(blob);
    }

    // One loader serves all the reads and writes of a test, so a changed setting such as Quality
    // stays in force until the test sets it again.
    QV::ScopeObj<CLoadJpg> loader;
    RecordingStatus status;
    QV::Test::TempFolder folder;
};

TEST_F(CLoadJpgTest, FullDecodeEqualsDjpegWithTheFloatingPointDct)
{
    // Shared by two cases: once whole, once as its first half, where later scans that refine the
    // picture are missing.
    const Bytes progressive = QV::Test::BuildJpeg({.width = 40, .height = 33, .progressive = true});
    // The sizes are not multiples of 8, so blocks at the right or bottom edge are only partly used
    // and the decoder has to cut them.
    const struct {
        const char* what;
        Bytes file;
        QV::PixelFormat format;
    } cases[] = {
        {"colour, odd size", QV::Test::BuildJpeg({.width = 37, .height = 23}), QV::PixelFormat24},
        {"progressive colour", progressive, QV::PixelFormat24},
        // Block smoothing fills in what the missing scans would have refined.
        {"progressive colour, cut off after its first scans",
         Bytes(progressive.begin(), progressive.begin() + static_cast<std::ptrdiff_t>(progressive.size() / 2)),
         QV::PixelFormat24},
        {"grey", QV::Test::BuildJpeg({.width = 19, .height = 11, .components = 1}), QV::PixelFormat8GrayScale},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The comparison is exact, so djpeg must use the same transform as the loader; the integer
        // transforms round differently.
        const std::optional<Picture> expected = Djpeg(folder, c.file, {"-dct", "float"});
        if (!expected)
            GTEST_SKIP() << "djpeg is not installed";
        RecordingSink sink;
        ASSERT_TRUE(Read(c.file, sink));
        EXPECT_EQ(sink.pages.at(0).format, c.format);
        ExpectSamePicture(FromSink(sink), *expected);

        // Decoded straight into an image's page, the rows are the same, their
        // padding included.
        QV::Image image;
        {
            // The sink lives in a scope of its own, so it is gone before the image it filled is
            // examined.
            QV::ImageStream<QV::IImageStream, 0> plain(image);
            const QV::Blob blob = QV::Test::ToBlob(c.file);
            QV::StreamConstBlob stream(blob);
            ASSERT_TRUE(loader.Read(L"", stream, plain, status));
        }
        ExpectSamePicture(FromImage(image), *expected);
        // Compares the stored rows at their full length; the two picture helpers above cut off
        // everything behind the pixels.
        EXPECT_EQ(QV::Test::StoredRows(image.GetFirstPage()), sink.pages.at(0).rows);
    }
}

TEST_F(CLoadJpgTest, ThumbnailsDecodeReducedByTheDctScaling)
{
    const Bytes file = QV::Test::BuildJpeg({.width = 800, .height = 600});
    // The expected decode is the strongest reduction whose width and height both exceed the box.
    // For 100x10 the 1/8 decode of 100x75 is high enough but no wider than the box, so 1/4 is
    // used. For 300x300 the half decode of 400x300 is only as high as the box, so the file is
    // decoded whole.
    const struct {
        SIZE box;
        int width;  // of the decoded page
        int height;
        const char* scale;  // djpeg's
    } cases[] = {
        {{80, 60}, 100, 75, "1/8"},
        {{100, 75}, 200, 150, "1/4"},  // the 1/8 decode would not exceed the box
        {{100, 10}, 200, 150, "1/4"},
        {{200, 200}, 400, 300, "1/2"},
        {{300, 300}, 800, 600, "1/1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.box.cx << "x" << c.box.cy);
        RecordingSink sink;
        // The flag and the box must be set before the read, because the loader picks its reduction
        // before the first row.
        sink.thumbnail = true;
        sink.thumbnailSize = c.box;
        ASSERT_TRUE(Read(file, sink));
        ASSERT_EQ(sink.pages.size(), 1u);
        EXPECT_EQ(sink.pages[0].Width(), c.width);
        EXPECT_EQ(sink.pages[0].Height(), c.height);
        // The account of the file speaks of the file, not of the decode.
        EXPECT_EQ(sink.statistics, L"800x600x24 Jpeg JFIF 1.1");
        EXPECT_EQ(sink.properties.OriginalImageSize.cx, 800);
        // Thumbnails are decoded with the fast transform and without smoothing the chroma, so
        // djpeg needs both options for its bytes to match, even at 1/1.
        const std::optional<Picture> expected = Djpeg(folder, file, {"-scale", c.scale, "-dct", "fast", "-nosmooth"});
        if (!expected)
            GTEST_SKIP() << "djpeg is not installed";
        ExpectSamePicture(FromSink(sink), *expected);
    }
}

// A sink that scales on to a smaller size: the decode keeps its full quality.
TEST_F(CLoadJpgTest, ASinkThatScalesOnGetsTheSmallestReductionNotBelowItsLeastSize)
{
    // A width of 801 divides by none of the reductions, which shows the rounding: 801 / 8 =
    // 100.125 becomes 101, a quarter becomes 201 and a half 401.
    const Bytes file = QV::Test::BuildJpeg({.width = 801, .height = 600});
    // Unlike the thumbnail's box, the least size may be met exactly: 101x75 still takes the 1/8
    // decode, and one more row or column moves on to 1/4. A least size beyond the file gives the
    // whole picture, never an enlarged one.
    const struct {
        SIZE least;
        int width;  // of the decoded page: each side rounded up
        int height;
        const char* scale;  // djpeg's
    } cases[] = {
        {{101, 75}, 101, 75, "1/8"},
        {{101, 76}, 201, 150, "1/4"},
        {{102, 10}, 201, 150, "1/4"},
        {{400, 300}, 401, 300, "1/2"},
        {{401, 301}, 801, 600, "1/1"},
        {{2000, 2000}, 801, 600, "1/1"},
    };
    // Read receives this as a plain RecordingSink, so the loader has to discover the second
    // interface from the object itself at run time.
    struct ReducingSink : RecordingSink, QV::IReducedDecode {
        SIZE least{};
        // Ignores the size it is offered and answers with the case's fixed minimum.
        SIZE GetLeastDecodedSize(SIZE) override { return least; }
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.least.cx << "x" << c.least.cy);
        ReducingSink sink;
        sink.least = c.least;
        ASSERT_TRUE(Read(file, sink));
        ASSERT_EQ(sink.pages.size(), 1u);
        EXPECT_EQ(sink.pages[0].Width(), c.width);
        EXPECT_EQ(sink.pages[0].Height(), c.height);
        EXPECT_EQ(sink.properties.OriginalImageSize.cx, 801);
        // Floating-point transform and default smoothing, as in a full decode: the thumbnail's
        // faster settings do not apply to such a sink.
        const std::optional<Picture> expected = Djpeg(folder, file, {"-scale", c.scale, "-dct", "float"});
        if (!expected)
            GTEST_SKIP() << "djpeg is not installed";
        ExpectSamePicture(FromSink(sink), *expected);
    }
}

TEST_F(CLoadJpgTest, AnOversizedFileIsRefusedBeforeAnyRow)
{
    // Only the frame header is changed for each case, so a tiny file can claim any size.
    const Bytes small = QV::Test::BuildJpeg({.width = 8, .height = 8, .components = 1});
    // 32767 is the largest side accepted and 32768 the first one refused, tried for the width and
    // the height separately.
    const struct {
        int width;
        int height;
        bool read;
    } cases[] = {
        {32767, 8, true},
        {32768, 8, false},
        {8, 32768, false},
        {40000, 100, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        RecordingStatus caseStatus;
        RecordingSink sink;
        sink.continueAfterMetaData = false;  // the pixels of the claimed size are not there
        const QV::Blob blob = QV::Test::ToBlob(WithFrameSize(small, c.width, c.height));
        QV::StreamConstBlob stream(blob);
        if (c.read) {
            // Succeeds although no pixel is read: a sink that stops after the facts is not a
            // failure.
            EXPECT_TRUE(loader.Read(L"", stream, sink, caseStatus));
        } else {
            // The refusal is an exception, whose detail text is compared; the loader's return
            // value plays no part.
            EXPECT_EQ(QV::Test::InvalidFileDetail([&] { loader.Read(L"", stream, sink, caseStatus); }),
                      "JPEG: the image is larger than 32767 pixels a side");
            // Not even the description or the statistics have been handed over when the size is
            // refused.
            EXPECT_TRUE(sink.calls.empty());
        }
    }
}

// A panorama beyond the pixel budget is decoded for showing at the largest of
// the library's reductions that fits (half of 24000 x 8000), never whole; a
// plain read, which would decode it whole, is refused with its size, and so is
// a header that claims more than its bytes can hold, whatever reads it.
TEST_F(CLoadJpgTest, APictureBeyondThePixelBudgetIsShownReducedOrRefusedWithItsSize)
{
    const std::filesystem::path panorama = folder.path / "panorama.jpg";
    QV::Test::WriteLargeGreyJpeg(panorama, QV::Test::kPanoramaWidth, QV::Test::kPanoramaHeight);
    const std::string panoramaText = QV::Test::ReadText(panorama);
    const QV::Blob panoramaBlob = QV::Test::ToBlob(Bytes(panoramaText.begin(), panoramaText.end()));
    // 30000 is below the limit of 32767 a side, so this file passes that check and is refused for
    // its byte count instead.
    const Bytes claiming = QV::Test::JpegClaiming(30000, 30000);
    const QV::Blob claimingBlob = QV::Test::ToBlob(claiming);
    // The message names the size of the file itself, so the expected text is built from the bytes
    // just made.
    const std::string claimed =
        "30000x30000 pixels declared in " + std::to_string(claiming.size()) +
        " bytes: too little data for that size, the file is damaged";

    // The sink ends with the lambda, so the image is examined only after the sink is gone.
    const auto fitting = [&](const QV::Blob& blob, QV::Image& image) {
        QV::StreamConstBlob stream(blob);
        QV::FittingImageStream sink(image);
        return loader.Read(L"", stream, sink, status);
    };
    QV::Image shown;
    ASSERT_TRUE(fitting(panoramaBlob, shown));
    ASSERT_EQ(shown.Pages.size(), 1u);
    const QV::Page page = shown.GetFirstPage();
    // The file has 24000 * 8000 = 192 million pixels; half of each side leaves 12000 * 4000 = 48
    // million.
    EXPECT_EQ(page.GetWidth(), QV::Test::kPanoramaWidth / 2);
    EXPECT_EQ(page.GetHeight(), QV::Test::kPanoramaHeight / 2);
    EXPECT_EQ(page.GetFormat(), QV::PixelFormat8GrayScale);
    // Column 3000 of the halved page shows column 6000 of the file, so the shade is taken from
    // there; the tolerance allows for the averaging and the lossy coding.
    EXPECT_NEAR(page.GetRow(100)[3000], QV::Test::LargeJpegShade(6000, QV::Test::kPanoramaWidth), 3);
    EXPECT_EQ(shown.Statistics, L"24000x8000x8 Jpeg JFIF 1.1") << "the file's size, not the shown one's";
    EXPECT_EQ(shown.Properties.OriginalImageSize.cx, QV::Test::kPanoramaWidth);
    EXPECT_EQ(shown.GetMetaData(QV::MetaDataJpegFile).Data.Size(), panoramaText.size())
        << "the whole file is kept for lossless turns and saves";

    // Each case brings its own sink type, because the sink decides whether a reduced decode is
    // possible. The entries refer to the blobs above and build a new image for each read.
    const struct {
        const char* what;
        const QV::Blob& file;
        std::function<bool(QV::IStreamIn&)> read;
        std::string refusal;
    } refused[] = {
        {"the panorama read whole", panoramaBlob,
         [&](QV::IStreamIn& stream) {
             QV::Image image;
             QV::ImageStream<QV::IImageStream, 1> sink(image);
             return loader.Read(L"", stream, sink, status);
         },
         "24000x8000 pixels: too large to open"},
        {"a header's claim, to show", claimingBlob,
         [&](QV::IStreamIn& stream) {
             QV::Image image;
             QV::FittingImageStream sink(image);
             return loader.Read(L"", stream, sink, status);
         },
         claimed},
        {"a header's claim, for a thumbnail", claimingBlob,
         [&](QV::IStreamIn& stream) {
             QV::Image image;
             QV::ImageStreamThumbnail<QV::IImageStream> sink(image, g_EmptySearchCriteria, 160, 120);
             return loader.Read(L"", stream, sink, status);
         },
         claimed},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        QV::StreamConstBlob stream(c.file);
        EXPECT_EQ(QV::Test::InvalidFileDetail([&] { c.read(stream); }), c.refusal);
    }
}

TEST_F(CLoadJpgTest, CmykDecodesToTheColoursOfItsInks)
{
    // Patches of 16 × 16: red, green, white, black and a shadow, as cyan,
    // magenta, yellow and black ink; each becomes a blue-green-red pixel. The
    // inks multiply: (255 - C)(255 - K) / 255 per channel, so the shadow keeps
    // its colour.
    const int inks[5][4] = {{0, 255, 255, 0}, {255, 0, 255, 0}, {0, 0, 0, 0}, {0, 0, 0, 255}, {100, 50, 0, 100}};
    // The shadow, traced with 255 - K = 155: blue is 255 * 155 / 255 = 155, green 205 * 155 / 255
    // = 124.6, so 125, and red 155 * 155 / 255 = 94.2, so 94.
    const std::vector<int> colours[5] = {{0, 0, 255}, {0, 255, 0}, {255, 255, 255}, {0, 0, 0}, {155, 125, 94}};
    // Fills the 80 x 16 pixels row by row, with x / 16 choosing the patch. Quality 100 keeps the
    // coding loss within the tolerance used below.
    const auto patches = [&](bool inverted) {
        JpegFixture fixture{.width = 80, .height = 16, .components = 4, .quality = 100};
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 80; ++x)
                for (int c = 0; c < 4; ++c)
                    fixture.pixels.push_back(static_cast<uint8_t>(inverted ? 255 - inks[x / 16][c] : inks[x / 16][c]));
        return fixture;
    };
    // The same inverted inks, but stored as YCCK, so the decoder has a colour conversion to undo
    // before the inks are combined.
    JpegFixture ycck = patches(true);
    ycck.ycck = true;

    // The Adobe segment decides how the samples are read: inverted with it, as plain ink amounts
    // without it. The last case therefore stores uninverted inks and removes the segment that
    // would claim otherwise.
    const struct {
        const char* what;
        Bytes file;
    } cases[] = {
        // Adobe's applications store the samples inverted and say so in their
        // APP14 segment, which libjpeg writes for every CMYK file.
        {"CMYK with the Adobe segment", QV::Test::BuildJpeg(patches(true))},
        {"YCCK with the Adobe segment", QV::Test::BuildJpeg(ycck)},
        {"CMYK without it", WithoutSegment(QV::Test::BuildJpeg(patches(false)), 0xEE)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingSink sink;
        ASSERT_TRUE(Read(c.file, sink));
        EXPECT_EQ(sink.pages.at(0).format, QV::PixelFormat24);
        // The depth is that of the decoded page, 24 bits, not the 32 bits of four inks in the
        // file; without a JFIF header the version is left out.
        EXPECT_EQ(sink.statistics, L"80x16x24 Jpeg");
        for (int patch = 0; patch < 5; ++patch) {
            SCOPED_TRACE(testing::Message() << "patch " << patch);
            // Pixel (16 * patch + 8, 8) is the middle of its patch, away from the edges where
            // neighbouring colours can blend.
            ExpectNear(PixelAt(sink, 16 * patch + 8, 8), colours[patch], 3);
        }
    }
}

// ImageMagick writes CMYK the way Adobe's applications do: the patches read
// back as they were drawn.
TEST_F(CLoadJpgTest, CmykFromImageMagickKeepsItsColours)
{
    const std::string path = folder.Native("cmyk.jpg");
    // Four squares of 16 x 16 appended side by side make a picture of 64 x 16, converted to CMYK
    // before it is written.
    const std::string command = "convert -size 16x16 xc:red xc:lime xc:white xc:black +append -colorspace CMYK "
                                "-quality 100 " + path + " 2>/dev/null";
    // A non-zero exit skips the test, whether the tool is absent or the conversion itself failed.
    if (std::system(command.c_str()) != 0)
        GTEST_SKIP() << "ImageMagick's convert is not installed";
    const std::string text = QV::Test::ReadText(path);
    RecordingSink sink;
    ASSERT_TRUE(Read(Bytes(text.begin(), text.end()), sink));
    // Blue comes first, so red is {0, 0, 255}; the tool's lime is full green.
    const std::vector<int> colours[4] = {{0, 0, 255}, {0, 255, 0}, {255, 255, 255}, {0, 0, 0}};
    for (int patch = 0; patch < 4; ++patch) {
        SCOPED_TRACE(testing::Message() << "patch " << patch);
        ExpectNear(PixelAt(sink, 16 * patch + 8, 8), colours[patch], 3);
    }
}

TEST_F(CLoadJpgTest, StatisticsAndResolutionComeFromTheHeader)
{
    // Dots per inch are divided by 0.0254 and cut off: 72 gives 2834.6, kept as 2834, and 150
    // gives 5905.5, kept as 5905. Dots per centimetre are multiplied by 100. A file with no
    // density unit or no JFIF header counts as 72 dots per inch.
    const struct {
        const char* what;
        JpegFixture fixture;
        std::wstring statistics;
        int xPelsPerMeter;
        int yPelsPerMeter;
        QV::PixelFormat format;
    } cases[] = {
        {"no density unit", {}, L"16x8x24 Jpeg JFIF 1.1", 2834, 2834, QV::PixelFormat24},
        {"72 dots per inch", {.densityUnit = 1, .xDensity = 72, .yDensity = 72}, L"16x8x24 Jpeg JFIF 1.1", 2834,
         2834, QV::PixelFormat24},
        {"300 by 150 dots per inch", {.densityUnit = 1, .xDensity = 300, .yDensity = 150}, L"16x8x24 Jpeg JFIF 1.1",
         11811, 5905, QV::PixelFormat24},
        {"28 dots per centimetre", {.densityUnit = 2, .xDensity = 28, .yDensity = 28}, L"16x8x24 Jpeg JFIF 1.1",
         2800, 2800, QV::PixelFormat24},
        {"grey", {.components = 1, .densityUnit = 1, .xDensity = 96, .yDensity = 96}, L"16x8x8 Jpeg JFIF 1.1", 3779,
         3779, QV::PixelFormat8GrayScale},
        {"no JFIF header", {.jfif = false}, L"16x8x24 Jpeg", 2834, 2834, QV::PixelFormat24},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingSink sink;
        ASSERT_TRUE(Read(QV::Test::BuildJpeg(c.fixture), sink));
        EXPECT_EQ(sink.statistics, c.statistics);
        EXPECT_EQ(sink.properties.XPelsPerMeter, c.xPelsPerMeter);
        EXPECT_EQ(sink.properties.YPelsPerMeter, c.yPelsPerMeter);
        EXPECT_EQ(sink.properties.OriginalBpp, c.format);
        EXPECT_EQ(sink.properties.OriginalImageSize.cx, 16);
        EXPECT_EQ(sink.properties.OriginalImageSize.cy, 8);
        EXPECT_EQ(sink.loaderName, kKey);
    }
}

// The sink's calling order: the image's facts, then the question, the page and
// its rows, the whole file, and the end.
TEST_F(CLoadJpgTest, TellsTheSinkInItsOrder)
{
    // Three rows keep the complete list of calls short enough to compare as a whole.
    const Bytes file = QV::Test::BuildJpeg({.width = 8, .height = 3, .components = 1});
    const std::vector<std::wstring> facts = {
        L"SetDescription", L"SetLoaderName: " + kKey, L"SetStatistics: 8x3x8 Jpeg JFIF 1.1", L"SetProperties"};
    // The kept stream covers the whole file, headers included, so its length is the file's size.
    const std::wstring kept = L"SetMetaDataFromStream: kind 7, " + std::to_wstring(file.size()) + L" bytes";

    RecordingSink full;
    full.wantOriginalStream = true;
    ASSERT_TRUE(Read(file, full));
    std::vector<std::wstring> expected = facts;
    // The page is created before its first row, and the rows arrive from the top down, each
    // exactly once.
    for (const wchar_t* call : {L"CreatePage: 0,0,8,3 format 5", L"SetLine: 0", L"SetLine: 1", L"SetLine: 2"})
        expected.push_back(call);
    expected.push_back(kept);
    expected.push_back(L"Finish");
    EXPECT_EQ(full.calls, expected);
    EXPECT_EQ(full.originalStream, file);
    // The progress ends at the number of rows, so a display that follows it reaches its end.
    EXPECT_EQ(status.Of(L"Progress").back(), L"3/3");

    // A sink that wants no pixels (a thumbnail that fails a search) gets the
    // facts and, when it asks, the file.
    RecordingSink factsOnly;
    factsOnly.continueAfterMetaData = false;
    factsOnly.wantOriginalStream = true;
    ASSERT_TRUE(Read(file, factsOnly));
    // The list ends with the kept file: without a page there are neither rows nor a Finish.
    expected = facts;
    expected.push_back(kept);
    EXPECT_EQ(factsOnly.calls, expected);
}

// The thumbnail sink asks its search after the facts, so a search by the date
// a photo was taken sees the date from the file's EXIF block and decodes the
// pixels only of the photos it keeps.
TEST_F(CLoadJpgTest, AThumbnailSearchByDateTakenSeesTheExifDate)
{
    constexpr uint16_t kDateTimeOriginal = 36867, kAscii = 2;
    QV::Test::ExifBlockBuilder exif(false);
    // The value is 20 bytes, 19 characters and a closing zero, too long for the entry's own
    // four-byte field. The entry is therefore written with 0 first, and its field is filled in
    // below with the offset of the text.
    const uint32_t directory = exif.AppendDirectory({QV::Test::ExifEntry::At(kDateTimeOriginal, kAscii, 20, 0)});
    exif.SetFirstDirectory(directory);
    // The explicit length of 20 takes the literal's closing zero along. The text is appended
    // behind the directory, and the offset this returns goes into the entry.
    exif.Put32(QV::Test::ExifBlockBuilder::ValueField(directory, 0),
               exif.AppendBytes(std::string("2019:07:14 12:00:00", 20)));
    JpegFixture fixture{.width = 64, .height = 48};
    fixture.markers = {{JPEG_APP0 + 1, exif.Block()}};
    const Bytes file = QV::Test::BuildJpeg(fixture);

    // Only the year differs between the two searches, and 2019 is the one in the EXIF block.
    for (const uint32_t year : {2019u, 2020u}) {
        SCOPED_TRACE(year);
        QV::SearchCriteria criteria(L"", false, false, 0, 0, false, 0, true, 7, year);
        QV::Image thumbnail;
        {
            QV::ImageStreamThumbnail<QV::IImageStream> sink(thumbnail, criteria, 16, 16);
            const QV::Blob blob = QV::Test::ToBlob(file);
            QV::StreamConstBlob stream(blob);
            ASSERT_TRUE(loader.Read(L"", stream, sink, status));
        }
        // A photo the search rejects is still read successfully and has its statistics; only its
        // page is missing.
        EXPECT_EQ(thumbnail.Pages.size(), year == 2019u ? 1u : 0u);
        EXPECT_EQ(thumbnail.Statistics, L"64x48x24 Jpeg JFIF 1.1");
    }
}

// The loader counts its own buffers (the stream buffer and the rows) while it
// decodes, and gives them all back.
TEST_F(CLoadJpgTest, CountsItsBuffersWhileItDecodes)
{
    // Measures inside SetLine because the buffers exist only while Read runs; before and after the
    // call there is nothing of them to see.
    struct Sink : RecordingSink {
        int64_t peak = 0;
        void SetLine(int y, const uint8_t* row) override
        {
            peak = std::max<int64_t>(peak, QV::TempBufferBytes.load());
            RecordingSink::SetLine(y, row);
        }
    } sink;
    // The counter is global to the process, so only the difference from this starting value
    // belongs to the loader.
    const int64_t before = QV::TempBufferBytes.load();
    ASSERT_TRUE(Read(QV::Test::BuildJpeg({.width = 100, .height = 20}), sink));
    // 64 KiB for the stream, four rows of 300 bytes.
    EXPECT_EQ(sink.peak - before, 65536 + 4 * 300);
}

TEST_F(CLoadJpgTest, HandsOnTheMetadataSegments)
{
    QV::Test::ExifBlockBuilder exif(false);
    // Tag 274 is the orientation; the value 6 is looked for in the properties at the end.
    exif.SetFirstDirectory(exif.AppendDirectory({QV::Test::ExifEntry::Short(274, 6)}));
    // An IPTC data set: the marker 0x1C, record 2, number 0x69, then a two-byte length of 7 for
    // the seven letters.
    const Bytes iptcData = Join({{0x1C, 0x02, 0x69, 0x00, 0x07}, B("Harbour")});
    // The explicit length of 22 keeps the embedded zeros: 14 bytes of signature, 4 of 8BIM, 2 of
    // the resource number and 2 for an empty name. A four-byte length follows, here 5 + 7 = 12,
    // which fits into its last byte.
    const Bytes iptcSegment = Join({B(std::string("Photoshop 3.0\0008BIM\x04\x04\0\0", 22)),
                                    {0, 0, 0, static_cast<uint8_t>(iptcData.size())}, iptcData});
    const Bytes xmpPacket = B("<x:xmpmeta xmlns:x='adobe:ns:meta/'/>");
    const Bytes profile = B("a colour profile's bytes");
    JpegFixture fixture;
    // The ICC segment's {1, 1} says that it is part 1 of 1. The lengths 12 and 29 include the
    // closing zero of each signature, without which the segments would not be recognised.
    fixture.markers = {
        {JPEG_APP0 + 1, exif.Block()},
        {JPEG_APP0 + 2, Join({B(std::string("ICC_PROFILE\0", 12)), {1, 1}, profile})},
        {JPEG_APP0 + 13, iptcSegment},
        {JPEG_APP0 + 1, Join({B(std::string("http://ns.adobe.com/xap/1.0/\0", 29)), xmpPacket})},
        {JPEG_COM, B("a comment")},
    };
    RecordingSink sink;
    ASSERT_TRUE(Read(QV::Test::BuildJpeg(fixture), sink));
    // Five segments go in and four entries come out, because the comment is not handed on as
    // metadata.
    ASSERT_EQ(sink.metaData.size(), 4u);
    // The profile, the IPTC data and the XMP packet must arrive without the signatures and
    // resource header they travelled behind.
    const struct {
        int kind;
        Bytes bytes;
    } expected[] = {
        {QV::MetaDataExif, exif.Block()},
        {QV::MetaDataIcc, profile},
        {QV::MetaDataIptc, iptcData},
        {QV::MetaDataXmp, xmpPacket},
    };
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sink.metaData[i].Kind, expected[i].kind);
        EXPECT_EQ(BlobBytes(sink.metaData[i].Data), expected[i].bytes);
    }
    EXPECT_EQ(sink.properties.Orientation, 6);
}

// Another format's bytes are not this loader's: false, for the front end to
// try the format they name. A JPEG the library cannot decode throws with the
// library's message, and the loader serves on.
TEST_F(CLoadJpgTest, BadInputFailsWithItsTextAndTheLoaderServesOn)
{
    const Bytes file = QV::Test::BuildJpeg({.width = 64, .height = 48});
    // Only one byte of this copy changes, so the markers and lengths stay intact and the decoder
    // gets as far as the table itself.
    Bytes badTable = file;
    // The first quantisation table's precision and index byte: an index of 15.
    for (std::size_t i = 0; i + 4 < badTable.size(); ++i)
        if (badTable[i] == 0xFF && badTable[i + 1] == 0xDB) {
            // Behind the marker come two length bytes, then the byte to change. Its upper half is
            // the precision, 0 here, and its lower half the index, 15, which the message repeats.
            badTable[i + 4] = 0x0F;
            break;
        }
    // Read has three endings: false for bytes that are not a JPEG, true for a picture, even an
    // incomplete one, and an exception for a JPEG without a usable one.
    enum Outcome { False, True, Throws };
    // The two bytes of the start-of-image marker already make the input a JPEG, so that case
    // throws, while an empty file only returns false.
    const struct {
        const char* what;
        Bytes bytes;
        Outcome outcome;
        std::string detail;
        int rows;
        std::wstring statistics;
    } cases[] = {
        {"an empty file", {}, False, "", 0, L""},
        {"not a JPEG", B("GIF89a and more bytes"), False, "", 0, L""},
        {"only the start of image", Bytes(file.begin(), file.begin() + 2), Throws,
         "JPEG: JPEG datastream contains no image", 0, L""},
        {"cut inside the header", Bytes(file.begin(), file.begin() + 40), Throws,
         "JPEG: JPEG datastream contains no image", 0, L""},
        {"a table index beyond any", badTable, Throws, "JPEG: Bogus DQT index 15", 0, L""},
        // The decoder only warns, and the missing rows come out grey; the
        // statistics say that the file is damaged, and with the warning.
        {"cut after the header", Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(file.size() / 2)),
         True, "", 48, L"64x48x24 Jpeg JFIF 1.1, damaged: Premature end of JPEG file"},
        {"whole", file, True, "", 48, L"64x48x24 Jpeg JFIF 1.1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingStatus caseStatus;
        RecordingSink sink;
        const QV::Blob blob = QV::Test::ToBlob(c.bytes);
        QV::StreamConstBlob stream(blob);
        if (c.outcome == Throws) {
            EXPECT_EQ(QV::Test::InvalidFileDetail([&] { loader.Read(L"", stream, sink, caseStatus); }), c.detail);
        } else {
            EXPECT_EQ(loader.Read(L"", stream, sink, caseStatus), c.outcome == True);
        }
        // In none of the cases is an error text sent to the status: a failure shows in the
        // exception or the return value alone.
        EXPECT_TRUE(caseStatus.Of(L"SetItemError").empty());
        // A file cut after its header still delivers all 48 rows, while a case that throws or
        // returns false delivers none.
        EXPECT_EQ(sink.Of(L"SetLine").size(), static_cast<std::size_t>(c.rows));
        EXPECT_EQ(sink.finishes, c.outcome == True ? 1 : 0);
        if (c.outcome == True) {
            EXPECT_EQ(sink.statistics, c.statistics);
        }
    }
}

// A file damaged in use is still a picture: with other bytes written into
// its data the decoder stops with an error, cut short it only warns; either
// way the page comes with the rows read before the damage, for the viewer
// and for a thumbnail, and the statistics say that the file is damaged.
TEST_F(CLoadJpgTest, ADamagedFileGivesTheRowsBeforeTheDamageAndSaysItIsDamaged)
{
    const std::optional<QV::Test::DamagedJpegs> jpegs = QV::Test::MakeDamagedJpegs(folder);
    if (!jpegs)
        GTEST_SKIP() << "cjpeg is not installed";
    // The undamaged file goes through the same loader and is the reference for the rows that
    // precede the damage.
    RecordingSink whole;
    ASSERT_TRUE(Read(jpegs->whole, whole));
    const struct {
        const char* what;
        const Bytes& file;
        const wchar_t* damage;
    } cases[] = {
        {"20 KB of other bytes inside", jpegs->junkInside, L"Unsupported marker type 0x04"},
        {"cut in the middle", jpegs->cut, L"Premature end of JPEG file"},
    };
    for (const auto& c : cases) {
        for (const bool thumbnail : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (thumbnail ? ", as a thumbnail" : ""));
            RecordingSink sink;
            sink.thumbnail = thumbnail;
            ASSERT_TRUE(Read(c.file, sink));
            ASSERT_EQ(sink.pages.size(), 1u);
            EXPECT_EQ(sink.finishes, 1);
            // Searching backwards from position 0 can match only at the very start, so this is a
            // test for the prefix.
            EXPECT_EQ(sink.statistics.rfind(L"320x240x24 Jpeg JFIF 1.1, damaged: ", 0), 0u)
                << QV::Platform::WideToUtf8(sink.statistics);
            EXPECT_NE(sink.statistics.find(c.damage), std::wstring::npos)
                << QV::Platform::WideToUtf8(sink.statistics);
            // A thumbnail is decoded with other settings, so its rows are not comparable with the
            // full decode; for it the page, the end and the statistics are enough.
            if (thumbnail)
                continue;
            const Picture read = FromSink(sink);
            const Picture sound = FromSink(whole);
            // The page has its full height even though the data stopped early.
            ASSERT_EQ(read.height, 240);
            for (int y = 0; y < 64; ++y)
                ASSERT_EQ(read.rows[y], sound.rows[y]) << "row " << y << ", before the damage";
        }
    }
}

TEST_F(CLoadJpgTest, CancellingStopsReadsAndWrites)
{
    RecordingSink sink;
    // Cancels at the first poll. Some rows have been delivered by then, so the test only demands
    // more than none and fewer than all 64.
    status.cancelAfterPolls = 0;
    EXPECT_FALSE(Read(QV::Test::BuildJpeg({.width = 16, .height = 64}), sink));
    EXPECT_EQ(status.Of(L"SetItemError"), std::vector<std::wstring>{L"Canceled!"});
    EXPECT_GT(sink.Of(L"SetLine").size(), 0u);
    EXPECT_LT(sink.Of(L"SetLine").size(), 64u);
    EXPECT_EQ(sink.finishes, 0);

    // Needs a status of its own, since the fixture's is already set to cancel and has the first
    // error in its log.
    RecordingStatus writeStatus;
    // Lets two polls pass, so the log shows the progress of rows 0 and 1 and nothing after them.
    writeStatus.cancelAfterPolls = 2;
    QV::Image image;
    image.Create(16, 8, QV::PixelFormat24);
    QV::Blob blob;
    QV::StreamBlob stream(&blob);
    EXPECT_FALSE(loader.Write(L"", stream, image, writeStatus));
    EXPECT_EQ(writeStatus.Of(L"SetItemError"), std::vector<std::wstring>{L"Canceled!"});
    EXPECT_EQ(writeStatus.Of(L"Progress"), (std::vector<std::wstring>{L"0/8", L"1/8"}));
}

TEST_F(CLoadJpgTest, WritesPagesOfEveryFormatInTheirColours)
{
    const uint32_t green = 0x00FF00, purple = 0x800080;
    // The colours are blue, green, red: the 24-bit page is red on top, {0, 0, 255}, and the
    // palette's 0x800080 comes back as {128, 0, 128}.
    const struct {
        const char* what;
        QV::PixelFormat format;
        std::vector<int> top;     // blue, green, red of the top half as read back
        std::vector<int> bottom;  // of the bottom half
    } cases[] = {
        {"24-bit", QV::PixelFormat24, {0, 0, 255}, {255, 0, 0}},
        {"8-bit palette", QV::PixelFormat8, {0, 255, 0}, {128, 0, 128}},
        {"grey", QV::PixelFormat8GrayScale, {200, 200, 200}, {30, 30, 30}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QV::Image image;
        const QV::Page page = image.Create(32, 32, c.format);
        if (c.format == QV::PixelFormat8) {
            // The pixels below use the entries 1 and 2 only, so the rest of the palette can stay
            // as created.
            page.GetPalette()[1] = green;
            page.GetPalette()[2] = purple;
        }
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                // A pixel takes three bytes on the 24-bit page and one on the others, as an index
                // or as a shade.
                uint8_t* p = page.GetRow(y) + (c.format == QV::PixelFormat24 ? 3 * x : x);
                if (c.format == QV::PixelFormat24) {
                    p[0] = y < 16 ? 0 : 255;  // red on top, blue below
                    p[2] = y < 16 ? 255 : 0;
                } else if (c.format == QV::PixelFormat8) {
                    *p = y < 16 ? 1 : 2;
                } else {
                    *p = y < 16 ? 200 : 30;
                }
            }
        // A high quality keeps the coding loss within the tolerance of 4.
        loader.Quality = 95;
        const Bytes file = Write(image);
        ASSERT_FALSE(file.empty());
        RecordingSink sink;
        ASSERT_TRUE(Read(file, sink));
        // Rows 4 and 28 lie well inside the two halves, far from the border at row 16 where the
        // colours can mix. PixelAt reads three bytes a pixel, so the grey page too is expected
        // back in colour.
        ExpectNear(PixelAt(sink, 16, 4), c.top, 4);
        ExpectNear(PixelAt(sink, 16, 28), c.bottom, 4);
    }
    EXPECT_EQ(status.Of(L"SetStatusText").back(), L"Encoding Joint Photographic Experts Group JFIF");
}

// Told to write as a file was encoded, the writer takes that file's tables
// and sampling, as another reader judges them; told no longer, its own
// settings again, which the request left as they were.
TEST_F(CLoadJpgTest, WritesAsASourceOnlyWhileToldAndKeepsItsOwnSettings)
{
    // The last column is what identify prints: its estimate of the quality from the tables, then
    // the sampling of each component. 1x1 throughout is full chroma, while a leading 2x2 means
    // chroma halved both ways.
    const struct {
        int quality;
        bool fullChroma;
        const char* identified;
    } cases[] = {{90, true, "90 1x1,1x1,1x1"}, {50, false, "50 2x2,1x1,1x1"}};
    QV::Image image;
    image.Create(32, 16, QV::PixelFormat24);
    const auto identify = [&](const Bytes& file) {
        QV::Test::WriteBytes(folder.path / "written.jpg", file);
        return QV::Test::ToolOutput("identify -format '%Q %[jpeg:sampling-factor]' '" +
                                    folder.Native("written.jpg") + "'");
    };
    const bool identifyInstalled = QV::Test::ToolInstalled("identify");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.quality);
        const QV::Blob source =
            QV::Test::ToBlob(QV::Test::BuildJpeg({.width = 24, .height = 16, .quality = c.quality, .fullChroma = c.fullChroma}));
        QV::StreamConstBlob stream(source);
        const std::optional<QV::SourceEncoding> encoding = loader.ReadEncoding(stream);
        ASSERT_TRUE(encoding);
        // The encoding is passed by address and stays alive until WriteAs(nullptr) below, so it
        // covers the whole write.
        loader.WriteAs(&*encoding);
        const Bytes like = Write(image);
        loader.WriteAs(nullptr);
        const Bytes own = Write(image);
        // Writing as a source must not leak into the public setting, which stays at its default of
        // 75.
        EXPECT_EQ(loader.Quality, 75);
        // The tool is needed only for these two checks, so the rest of the test runs without it,
        // and the skip is reported at the very end.
        if (identifyInstalled) {
            EXPECT_EQ(identify(like), c.identified);
            EXPECT_EQ(identify(own), "75 2x2,1x1,1x1");
        }
    }
    const QV::Blob png = QV::Test::ToBlob(B("\x89PNG\r\n\x1a\n"));
    QV::StreamConstBlob other(png);
    EXPECT_FALSE(loader.ReadEncoding(other)) << "another format's bytes";
    if (!identifyInstalled)
        GTEST_SKIP() << "identify (imagemagick) is not installed: the written files' tables are not read back";
}

TEST_F(CLoadJpgTest, WritesTheResolutionAndTheMetadataBack)
{
    // Pixels per metre times 0.0254, rounded to the nearest: 2834 gives 71.98 and becomes 72, 3780
    // gives 96.01 and becomes 96. The rounding makes up for the reader's cutting off, so 72 dots
    // per inch survive a round trip.
    const struct {
        int pelsPerMeter;
        int dotsPerInch;
    } cases[] = {{2834, 72}, {11811, 300}, {3780, 96}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pelsPerMeter);
        QV::Image image;
        image.Create(16, 8, QV::PixelFormat24);
        image.Properties.XPelsPerMeter = c.pelsPerMeter;
        // Stays fixed while the horizontal value changes, so that a mix-up of the two axes would
        // show.
        image.Properties.YPelsPerMeter = 2834;
        const Bytes file = Write(image);
        // libjpeg reads the header here without the loader, so an error made alike in its reader
        // and writer cannot cancel out.
        jpeg_decompress_struct info;
        jpeg_error_mgr error;
        // The error manager must be in place before the decompressor is created, because creating
        // it can already report errors.
        info.err = jpeg_std_error(&error);
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, file.data(), static_cast<unsigned long>(file.size()));
        ASSERT_EQ(jpeg_read_header(&info, TRUE), JPEG_HEADER_OK);
        EXPECT_EQ(info.density_unit, 1);
        EXPECT_EQ(info.X_density, c.dotsPerInch);
        EXPECT_EQ(info.Y_density, 72);
        jpeg_destroy_decompress(&info);
    }

    // Every kind that travels in segments comes back as it went; the kept
    // file and the loader's own record do not become segments.
    QV::Image image;
    image.Create(16, 8, QV::PixelFormat24);
    QV::Test::ExifBlockBuilder exif(true);
    exif.SetFirstDirectory(exif.AppendDirectory({QV::Test::ExifEntry::Short(274, 1)}));
    const Bytes iptc = Join({{0x1C, 0x02, 0x69, 0x00, 0x03}, B("Sea")});
    const Bytes xmp = B("<x:xmpmeta xmlns:x='adobe:ns:meta/'/>");
    // A segment's length field has 16 bits, so one segment holds less than 65536 bytes. The 70000
    // bytes have to be split on writing and joined again on reading.
    const Bytes icc(70000, 0x5A);  // more than one segment holds
    for (const auto& [kind, bytes] : std::vector<std::pair<int, Bytes>>{
             {QV::MetaDataExif, exif.Block()}, {QV::MetaDataIptc, iptc}, {QV::MetaDataXmp, xmp},
             {QV::MetaDataIcc, icc}, {QV::MetaDataLoaderOwn, B("own")}})
        image.SetMetaData(QV::MetaData(bytes.size(), kind, bytes.data()));
    RecordingSink sink;
    ASSERT_TRUE(Read(Write(image), sink));
    std::vector<std::pair<int, Bytes>> back;
    for (const QV::MetaData& entry : sink.metaData)
        back.emplace_back(entry.Kind, BlobBytes(entry.Data));
    // The entries come back in the order EXIF, ICC, IPTC, XMP, not in the order they were set.
    EXPECT_EQ(back, (std::vector<std::pair<int, Bytes>>{
                        {QV::MetaDataExif, exif.Block()}, {QV::MetaDataIcc, icc}, {QV::MetaDataIptc, iptc},
                        {QV::MetaDataXmp, xmp}}));
}

TEST_F(CLoadJpgTest, QualityIsClampedToTheLibrarysRange)
{
    QV::Image image;
    image.Create(16, 16, QV::PixelFormat24);
    const auto written = [&](int quality) {
        loader.Quality = quality;
        return Write(image);
    };
    // The two ends of the range must differ first; otherwise the comparisons with 150 and -5 would
    // prove nothing.
    const Bytes best = written(100);
    const Bytes worst = written(0);
    EXPECT_NE(best, worst);
    EXPECT_EQ(written(150), best);
    EXPECT_EQ(written(-5), worst);
}

using QV::Test::FullStream;

TEST_F(CLoadJpgTest, WriteFailuresGiveTheirText)
{
    // An image without pages is refused with false; only the failing stream below leads to an
    // exception.
    QV::Image empty;
    QV::Blob blob;
    QV::StreamBlob stream(&blob);
    EXPECT_FALSE(loader.Write(L"", stream, empty, status));

    QV::Image image;
    image.Create(16, 8, QV::PixelFormat24);
    FullStream full;
    // The failure line is reached only when Write returns normally; an exception of another type
    // leaves the test and fails it.
    try {
        loader.Write(L"", full, image, status);
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Output file write error --- out of disk space?");
    }
    // The compressor was reset: the next write succeeds.
    EXPECT_FALSE(Write(image).empty());
}

// A JPEG-backed image is re-written from its kept file by the lossless
// transformations when they are there; otherwise its pixels are encoded.
TEST_F(CLoadJpgTest, AJpegBackedImageGoesToTheRewriterWhenOneIsInstalled)
{
    // A static can be used in the lambda below without a capture. It outlives the test, so it is
    // set back to 0 for a repeated run.
    static int rewrites = 0;
    rewrites = 0;
    QV::Image image;
    image.Create(16, 8, QV::PixelFormat24);
    const Bytes kept = QV::Test::BuildJpeg({});
    image.SetMetaData(QV::MetaData(kept.size(), QV::MetaDataJpegFile, kept.data()));

    // This rewriter only counts the call and copies the kept file out, so the written bytes must
    // equal it exactly.
    QV::InstallKeptJpegRewriter([](QV::IStreamOut& stream, const QV::Image& backed, QV::IStatus&) {
        ++rewrites;
        const QV::Blob file = backed.GetMetaData(QV::MetaDataJpegFile).Data;
        DWORD written = 0;
        return stream.Write(file.Data(), static_cast<DWORD>(file.Size()), &written);
    });
    EXPECT_EQ(Write(image), kept);
    EXPECT_EQ(rewrites, 1);
    // The rewriter is installed for the whole process, so it is removed here, both for the write
    // below and for the tests that follow.
    QV::InstallKeptJpegRewriter(nullptr);

    const Bytes encoded = Write(image);
    EXPECT_FALSE(encoded.empty());
    // The image's page was never drawn from the kept file, so encoding its pixels gives other
    // bytes.
    EXPECT_NE(encoded, kept);
    EXPECT_EQ(rewrites, 1);
}

TEST_F(CLoadJpgTest, SettingsTravelThroughTheArchive)
{
    // Points the settings at the test's own folder, so the user's are neither read nor changed.
    QV::Test::ScopedEnv configHome{"XDG_CONFIG_HOME", folder.Native("config")};
    const std::wstring section = Application::GetSettingsKey() + L"\\Loader\\" + kKey;
    loader.Quality = 42;
    loader.Progressive = true;
    loader.Arithmetic = true;
    loader.Optimize = false;
    {
        // Opened for writing in a scope of its own, so the archive is closed before it is opened
        // again for reading.
        CPropertyArchiveRegistry archive(section, true);
        ASSERT_TRUE(archive.IsOpen());
        loader.WriteSettings(&archive);
    }
    QV::ScopeObj<CLoadJpg> other;
    // Set to the opposite of the stored value, so that false can only have come from the archive.
    other.Optimize = true;
    {
        CPropertyArchiveRegistry archive(section, false);
        ASSERT_TRUE(archive.IsOpen());
        other.ReadSettings(&archive);
    }
    EXPECT_EQ(other.Quality, 42);
    EXPECT_TRUE(other.Progressive);
    EXPECT_TRUE(other.Arithmetic);
    EXPECT_FALSE(other.Optimize);

    // Missing values keep the loader's own.
    QV::ScopeObj<CLoadJpg> fresh;
    // Nothing has been written to this section, so each lookup comes back without a value.
    CPropertyArchiveRegistry archive(Application::GetSettingsKey() + L"\\Elsewhere", true);
    fresh.ReadSettings(&archive);
    EXPECT_EQ(fresh.Quality, 75);
    EXPECT_FALSE(fresh.Progressive);
}

// The program's own front end finds the loader by name and by signature, keeps
// the file with the image, and thumbnails through the reduced decode.
TEST_F(CLoadJpgTest, ReadsThroughTheFrontEnd)
{
    QV::Test::ScopedEnv configHome{"XDG_CONFIG_HOME", folder.Native("config")};
    const ImageLoaderRegistry registry;
    const Bytes file = QV::Test::BuildJpeg({.width = 800, .height = 600});
    // The same bytes under two names: with the extension the loader is found by name, without it
    // by the signature.
    QV::Test::WriteBytes(folder.path / "photo.jpg", file);
    QV::Test::WriteBytes(folder.path / "photo", file);
    CLoadAny loadAny(registry);
    for (const char* name : {"photo.jpg", "photo"}) {
        SCOPED_TRACE(name);
        QV::Image image;
        ASSERT_TRUE(loadAny.LoadImageFile(folder.Wide(name), image, status));
        EXPECT_EQ(image.LoaderName, kKey);
        EXPECT_EQ(image.GetFirstPage().GetWidth(), 800);
        // Kept by reference, not in memory beside the pixels.
        const QV::MetaData kept = image.GetMetaData(QV::MetaDataJpegFile);
        EXPECT_TRUE(kept.Data.IsEmpty());
        // The content is fetched when asked for, so the file must still be in the folder at this
        // point.
        EXPECT_EQ(BlobBytes(kept.ReadBytes()), file);
    }

    QV::Image thumbnail;
    {
        // The 800 x 600 photo is fitted into the 80 x 80 box with its proportions kept, which
        // gives 80 x 60; the statistics go on naming the file's size.
        QV::ImageStreamThumbnail<QV::IImageStream> sink(thumbnail, g_EmptySearchCriteria, 80, 80);
        ASSERT_TRUE(loadAny.LoadFile(folder.Wide("photo.jpg"), sink, status));
    }
    ASSERT_EQ(thumbnail.Pages.size(), 1u);
    EXPECT_EQ(thumbnail.GetFirstPage().GetWidth(), 80);
    EXPECT_EQ(thumbnail.GetFirstPage().GetHeight(), 60);
    EXPECT_EQ(thumbnail.Statistics, L"800x600x24 Jpeg JFIF 1.1");
}

} // namespace
