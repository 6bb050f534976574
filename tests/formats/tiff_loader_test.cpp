/*
 * Tests reading and writing TIFF through CLoadTiff. For reading, files built in memory go into a
 * sink that records the loader's calls, and the recorded rows are compared with rows computed from
 * the page description. For writing, an image is saved to bytes, which are then read back by the
 * loader or examined with libtiff and, where installed, with command-line tools. Files that are
 * damaged, cut short or claim too much must fail with an exact reason and leave no page of their
 * own behind. The memory callbacks of the TIFF fixture serve wherever a test opens libtiff itself.
 */
#include "formats/tiff/load_tiff.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/exceptions.h"
#include "base/file_fixtures.h"
#include "base/full_stream.h"
#include "base/recording_status.h"
#include "base/scoped_env.h"
#include "base/stream_blob.h"
#include "base/tool_output.h"
#include "formats/image_loader_registry.h"
#include "formats/invalid_file_detail.h"
#include "formats/jpeg_test_file.h"
#include "formats/load_any.h"
#include "formats/pattern_page.h"
#include "formats/recording_sink.h"
#include "formats/tiff/tiff_client.h"
#include "formats/tiff_fixture.h"
#include "imaging/heap_balance.h"
#include "imaging/image.h"
#include "imaging/image_surface_lock.h"
#include "imaging/orientation_fixtures.h"
#include "imaging/pixel_budget.h"
#include "platform/byte_order.h"

namespace {

using QV::Test::Bytes;
using QV::Test::RecordingSink;
using QV::Test::TiffPage;

// Each call uses a new loader, so nothing carries over from one file to the next. The path is
// empty, which leaves the loader nothing but the bytes to go by. Bytes of another format give
// false, while a TIFF without a usable page throws, so callers that expect a failure have to know
// which of the two they want.
bool ReadTiff(const Bytes& file, RecordingSink& sink, QV::IStatus& status = QV::g_NullStatus)
{
    QV::ScopeObj<CLoadTiff> loader;
    const QV::Blob blob = QV::Test::ToBlob(file);
    QV::StreamConstBlob stream(blob);
    return loader.Read(L"", stream, sink, status);
}

// The bytes come back whether or not the write succeeded; a caller that passes no `result` notices
// a failure only when it reads them.
Bytes WriteTiff(const QV::Image& image, bool* result = nullptr)
{
    QV::ScopeObj<CLoadTiff> loader;
    QV::Blob blob;
    QV::StreamBlob stream(&blob);
    const bool written = loader.Write(L"", stream, image, QV::g_NullStatus);
    if (result != nullptr)
        *result = written;
    // The stream is closed before the blob is read, so that the bytes are taken from a finished
    // file.
    stream.Close(nullptr);
    return Bytes(blob.Data(), blob.Data() + blob.Size());
}

// A written file's directories, looked at with libtiff itself.
class TiffReader {
public:
    // libtiff keeps a pointer to m_memory, so the object has to stay where it was built. When
    // libtiff refuses the file the handle is null, which is why the tests check get() before they
    // ask for a tag.
    explicit TiffReader(const Bytes& file)
    {
        m_memory.data = file;
        m_tiff = TIFFClientOpen("written.tif", "r", &m_memory, QV::Test::Detail::TiffMemoryRead,
                                QV::Test::Detail::TiffMemoryWrite, QV::Test::Detail::TiffMemorySeek,
                                QV::Test::Detail::TiffMemoryClose, QV::Test::Detail::TiffMemorySize,
                                QV::Test::Detail::TiffMemoryMap, QV::Test::Detail::TiffMemoryUnmap);
    }
    // Runs before m_memory is destroyed, so the callbacks still have their data while libtiff
    // closes.
    ~TiffReader()
    {
        if (m_tiff != nullptr)
            TIFFClose(m_tiff);
    }
    TIFF* operator->() const { return m_tiff; }
    TIFF* get() const { return m_tiff; }

    // libtiff writes through the pointer without knowing its type, so the accessor must fit the
    // tag: this one for 16-bit fields such as the photometric interpretation, Long for 32-bit ones
    // such as the rows per strip. A missing tag reads as 0.
    uint16_t Short(ttag_t tag) const
    {
        uint16_t value = 0;
        TIFFGetField(m_tiff, tag, &value);
        return value;
    }
    uint32_t Long(ttag_t tag) const
    {
        uint32_t value = 0;
        TIFFGetField(m_tiff, tag, &value);
        return value;
    }

private:
    QV::Test::Detail::TiffMemory m_memory;
    TIFF* m_tiff = nullptr;
};

// The top byte of every pixel of the pattern pages written here.
constexpr uint8_t kHalfAlpha = 0x80;

// Every row of the page, top first, as the page stores it.
std::vector<Bytes> RowsOf(const QV::Page& page)
{
    // Whole strides are taken, so a comparison covers the padding bytes as well as the pixels.
    std::vector<Bytes> rows;
    for (int y = 0; y < page.GetHeight(); ++y)
        rows.emplace_back(page.GetRow(y), page.GetRow(y) + page.GetStride());
    return rows;
}

// The rows a strip-decoded page of the fixture should have: each TIFF row,
// red and blue exchanged for RGB, padded to the page's stride.
std::vector<Bytes> ExpectedRows(const TiffPage& page, QV::PixelFormat format)
{
    // Works from the same source as the file: the page's own rows, or the pattern where it has
    // none.
    const Bytes file = page.rows.empty() ? QV::Test::Detail::TiffPatternRows(page) : page.rows;
    const std::size_t rowBytes = QV::Test::Detail::TiffRowBytes(page);
    const auto stride = static_cast<std::size_t>(QV::CalcStride(format, page.width));
    std::vector<Bytes> rows;
    for (int y = 0; y < page.height; ++y) {
        // Starts as zeros, so the padding is expected to be zero: 3 pixels of 24 bits fill 9 bytes
        // of a 12-byte stride.
        Bytes row(stride);
        std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(rowBytes * y), rowBytes, row.begin());
        // Steps from pixel to pixel and exchanges the first and third byte, which is right for
        // 8-bit samples only. A fourth sample stays in place, and the bound keeps the exchange
        // inside the row.
        if (page.photometric == PHOTOMETRIC_RGB)
            for (std::size_t i = 0; i + 2 < rowBytes; i += page.samplesPerPixel)
                std::swap(row[i], row[i + 2]);
        rows.push_back(row);
    }
    return rows;
}

// Every test ends with the pages, blobs and buffers it made released.
using CLoadTiffTest = QV::Test::HeapBalanced;

// The other fields keep the fixture's defaults: three 8-bit samples, no compression, strips of
// four rows. Tests turn the result into other kinds of page by changing single fields.
TiffPage RgbPage(int width, int height)
{
    TiffPage page;
    page.width = width;
    page.height = height;
    return page;
}

// The three pages differ in size, depth, colour model and compression, so anything that leaks from
// one directory into the next shows in the format, the width or the rows.
TEST_F(CLoadTiffTest, ReadsEveryDirectoryAsAFinishedPage)
{
    TiffPage rgb = RgbPage(16, 8);
    TiffPage grey;
    grey.width = 10;
    grey.height = 5;
    grey.samplesPerPixel = 1;
    grey.photometric = PHOTOMETRIC_MINISBLACK;
    grey.compression = COMPRESSION_LZW;
    TiffPage palette;
    palette.width = 7;
    palette.height = 3;
    palette.samplesPerPixel = 1;
    palette.bitsPerSample = 4;
    palette.photometric = PHOTOMETRIC_PALETTE;
    palette.compression = COMPRESSION_PACKBITS;

    RecordingSink sink;
    ASSERT_TRUE(ReadTiff(QV::Test::BuildTiff({rgb, grey, palette}), sink));
    ASSERT_EQ(sink.pages.size(), 3u);
    EXPECT_EQ(sink.finishes, 3);
    // The text still describes the first directory after all three have been read, unlike the
    // properties checked below.
    EXPECT_EQ(sink.statistics, L"16x8x24 Tiff  RGB");
    EXPECT_EQ(sink.loaderName, L"TaggedImageFile");
    // The properties are those of the last directory.
    EXPECT_EQ(sink.properties.OriginalImageSize.cx, 7);
    EXPECT_EQ(sink.properties.OriginalBpp, QV::PixelFormat4);

    // Holds references, not copies, so the pages above must live as long as the table.
    const struct {
        const TiffPage& page;
        QV::PixelFormat format;
    } expected[] = {{rgb, QV::PixelFormat24}, {grey, QV::PixelFormat8}, {palette, QV::PixelFormat4}};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sink.pages[i].format, expected[i].format);
        EXPECT_TRUE(sink.pages[i].rowsInOrder);
        EXPECT_EQ(sink.pages[i].Width(), expected[i].page.width);
        EXPECT_EQ(sink.pages[i].rows, ExpectedRows(expected[i].page, expected[i].format));
    }
    // Each page: made, then its record and palette, its rows, its end.
    const std::vector<std::wstring> firstPage(sink.calls.begin(), sink.calls.begin() + 8);
    // The page is PixelFormat24, which the record prints as 8. The properties are set twice: for
    // the picture before the page exists, and again once it has been made and before its first
    // row.
    EXPECT_EQ(firstPage, (std::vector<std::wstring>{L"SetStatistics: 16x8x24 Tiff  RGB",
                                                    L"SetLoaderName: TaggedImageFile", L"SetProperties",
                                                    L"SetDescription", L"CreatePage: 0,0,16,8 format 8",
                                                    L"SetProperties", L"SetLine: 0", L"SetLine: 1"}));
}

// A multi-page file read into an image and saved again keeps every page.
TEST_F(CLoadTiffTest, WritesBackEveryPageItRead)
{
    // A 1-bit fax page between a colour page and a grey one, so that the writer has to change its
    // layout twice within one file.
    TiffPage fax = RgbPage(40, 6);
    fax.samplesPerPixel = 1;
    fax.bitsPerSample = 1;
    fax.photometric = PHOTOMETRIC_MINISWHITE;
    fax.compression = COMPRESSION_CCITTFAX4;
    TiffPage grey = RgbPage(10, 5);
    grey.samplesPerPixel = 1;
    grey.photometric = PHOTOMETRIC_MINISBLACK;
    QV::Image image;
    {
        // The inner scope destroys the sink, the loader and the source bytes before the image is
        // looked at, so the pages have to stand on their own.
        QV::ImageStream<QV::IImageStream, 0> sink(image);
        QV::ScopeObj<CLoadTiff> loader;
        const QV::Blob blob = QV::Test::ToBlob(QV::Test::BuildTiff({RgbPage(16, 8), fax, grey}));
        QV::StreamConstBlob stream(blob);
        ASSERT_TRUE(loader.Read(L"", stream, sink, QV::g_NullStatus));
    }
    ASSERT_EQ(image.Pages.size(), 3u);

    bool result = false;
    const Bytes file = WriteTiff(image, &result);
    ASSERT_TRUE(result);
    // The temporary reader lives until the end of this statement, long enough for libtiff to count
    // its directories.
    EXPECT_EQ(TIFFNumberOfDirectories(TiffReader(file).get()), 3);
    // The second read is compared with the image and not with the first file, since the writer is
    // free to choose another layout as long as format and rows come back the same.
    RecordingSink sink;
    ASSERT_TRUE(ReadTiff(file, sink));
    ASSERT_EQ(sink.pages.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(sink.pages[i].format, image.Pages[i].GetFormat()) << "page " << i;
        EXPECT_EQ(sink.pages[i].rows, RowsOf(image.Pages[i])) << "page " << i;
    }
}

// Palettes and grey levels as the pages get them, in the page palette's order
// (blue lowest, red third).
TEST_F(CLoadTiffTest, GivesEachOneSamplePageItsPalette)
{
    // The later pages are copies of this one with a few fields changed, so they all share its 40 x
    // 6 size and its single strip.
    TiffPage fax;
    fax.width = 40;
    fax.height = 6;
    fax.samplesPerPixel = 1;
    fax.bitsPerSample = 1;
    fax.photometric = PHOTOMETRIC_MINISWHITE;
    fax.compression = COMPRESSION_CCITTFAX4;
    fax.rowsPerStrip = 6;

    TiffPage grey8 = fax;
    grey8.bitsPerSample = 8;
    grey8.photometric = PHOTOMETRIC_MINISBLACK;
    grey8.compression = COMPRESSION_NONE;

    TiffPage grey4 = grey8;
    grey4.bitsPerSample = 4;

    // One channel is set in each of entries 1 to 3, so an exchange of red and blue shows at once.
    // Green 32768 is expected as 0x7F: 32768 * 255 / 65535 is 127.5, cut to 127, where taking the
    // top byte would give 128. Blue 257 comes out as 1.
    TiffPage wideMap = grey8;
    wideMap.photometric = PHOTOMETRIC_PALETTE;
    wideMap.red.assign(256, 0);
    wideMap.green.assign(256, 0);
    wideMap.blue.assign(256, 0);
    wideMap.red[1] = 65535;
    wideMap.green[2] = 32768;
    wideMap.blue[3] = 257;

    // No value here is above 255, and such a map is expected to be taken as 8-bit values and used
    // as it is: 200 becomes 0xC8. Scaled down like the 16-bit map above, it would end as 0 and the
    // page would be nearly black.
    TiffPage narrowMap = wideMap;
    narrowMap.bitsPerSample = 2;
    narrowMap.red = {0, 200, 0, 0};
    narrowMap.green = {0, 0, 100, 0};
    narrowMap.blue = {0, 0, 0, 255};

    const struct {
        const char* name;
        const TiffPage& page;
        QV::PixelFormat format;
        std::vector<std::pair<int, uint32_t>> entries;  // index, value
    } cases[] = {
        {"1-bit min-is-white fax", fax, QV::PixelFormat1, {{0, 0xFFFFFF}, {1, 0x000000}}},
        {"8-bit grey", grey8, QV::PixelFormat8, {{0, 0}, {1, 0x010101}, {128, 0x808080}, {255, 0xFFFFFF}}},
        // The levels spread over the range: 15 is white, not nearly black.
        {"4-bit grey", grey4, QV::PixelFormat4, {{1, 0x111111}, {15, 0xFFFFFF}}},
        {"16-bit colour map", wideMap, QV::PixelFormat8, {{1, 0xFF0000}, {2, 0x007F00}, {3, 0x000001}}},
        {"8-bit colour map", narrowMap, QV::PixelFormat2, {{1, 0xC80000}, {2, 0x006400}, {3, 0x0000FF}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingSink sink;
        ASSERT_TRUE(ReadTiff(QV::Test::BuildTiff(c.page), sink));
        ASSERT_EQ(sink.pages.size(), 1u);
        EXPECT_EQ(sink.pages[0].format, c.format);
        // Checked before the entries are looked up, as the indices below reach the last entry of
        // the palette.
        ASSERT_EQ(sink.pages[0].palette.size(), static_cast<std::size_t>(QV::GetPaletteSize(c.format)));
        for (const auto& [index, value] : c.entries)
            EXPECT_EQ(sink.pages[0].palette[index], value) << "entry " << index;
        // The rows hold the file's own indices for all the cases. Min-is-white is expressed by a
        // palette that starts with white, not by turning the bits over.
        EXPECT_EQ(sink.pages[0].rows, ExpectedRows(c.page, c.format));
    }
}

// Layouts whose strips are not the page's rows come through libtiff's RGBA
// reader and give the same page as their plain twin.
TEST_F(CLoadTiffTest, ReadsOtherLayoutsLikeTheirPlainTwin)
{
    // Neither 37 nor 21 is a multiple of 16 or 32, so both tile sizes leave partly filled tiles at
    // the right and bottom edges.
    const TiffPage plain = RgbPage(37, 21);
    TiffPage rgba = plain;
    rgba.samplesPerPixel = 4;
    rgba.extraSampleType = EXTRASAMPLE_UNASSALPHA;
    rgba.rows = QV::Test::PatternPixels(plain.width, plain.height, 4);
    for (std::size_t i = 3; i < rgba.rows.size(); i += 4)
        rgba.rows[i] = 255;  // opaque, so that libtiff's premultiplying changes nothing

    // At 32 one tile covers the full height but not the width; at 16 the page takes three columns
    // and two rows of tiles.
    TiffPage tiled = plain;
    tiled.tileSize = 32;
    TiffPage smallTiles = plain;
    smallTiles.tileSize = 16;
    smallTiles.compression = COMPRESSION_LZW;
    TiffPage deep = plain;
    deep.bitsPerSample = 16;
    const Bytes narrow = QV::Test::Detail::TiffPatternRows(plain);
    for (const uint8_t byte : narrow) {
        // Multiplying by 257 repeats the byte in both halves, 0x80 becoming 0x8080, so narrowing
        // to 8 bits gives back the plain page's value exactly.
        const uint16_t sample = static_cast<uint16_t>(byte * 257);
        // Copies the sample as it lies in memory, because the fixture takes 16-bit samples in the
        // machine's own byte order.
        deep.rows.insert(deep.rows.end(), reinterpret_cast<const uint8_t*>(&sample),
                         reinterpret_cast<const uint8_t*>(&sample) + 2);
    }
    TiffPage tiledAlpha = rgba;
    tiledAlpha.tileSize = 32;

    const struct {
        const char* name;
        const TiffPage& page;
        const TiffPage& twin;
        QV::PixelFormat format;
    } cases[] = {
        {"tiled", tiled, plain, QV::PixelFormat24},
        {"small compressed tiles", smallTiles, plain, QV::PixelFormat24},
        {"16-bit samples", deep, plain, QV::PixelFormat24},
        {"tiled with alpha", tiledAlpha, rgba, QV::PixelFormat32Alpha},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingSink sink;
        // The twin is read by the same loader and then compared with the computed rows too;
        // otherwise two reads that are wrong in the same way would pass.
        RecordingSink twin;
        ASSERT_TRUE(ReadTiff(QV::Test::BuildTiff(c.page), sink));
        ASSERT_TRUE(ReadTiff(QV::Test::BuildTiff(c.twin), twin));
        ASSERT_EQ(sink.pages.size(), 1u);
        EXPECT_EQ(sink.pages[0].format, c.format);
        EXPECT_EQ(sink.pages[0].rows, twin.pages[0].rows);
        EXPECT_EQ(twin.pages[0].rows, ExpectedRows(c.twin, c.format));
    }
}

// An alpha sample gives a page with alpha and colours as seen at full
// opacity, whether the file multiplied them by it or not; the tiled twins
// come through libtiff's RGBA reader, which multiplies and rounds.
TEST_F(CLoadTiffTest, ReadsAnAlphaSampleIntoAPageWithAlpha)
{
    const Bytes straight = {200, 100, 50, 128, 0, 0, 0, 0, 1, 2, 3, 255};
    // The straight colours times 128 / 255: 200 gives 100.4, 100 gives 50.2 and 50 gives 25.1,
    // each stored as the nearest whole number. The clear pixel is 0 either way, and the opaque one
    // does not change.
    const Bytes multiplied = {100, 50, 25, 128, 0, 0, 0, 0, 1, 2, 3, 255};
    const Bytes expected = {50, 100, 200, 128, 0, 0, 0, 0, 3, 2, 1, 255};  // blue, green, red, alpha
    const struct {
        const char* name;
        int extraSampleType;
        const Bytes& rows;
        int tileSize;
        QV::PixelFormat format;
    } cases[] = {
        {"unassociated", EXTRASAMPLE_UNASSALPHA, straight, 0, QV::PixelFormat32Alpha},
        {"associated", EXTRASAMPLE_ASSOCALPHA, multiplied, 0, QV::PixelFormat32Alpha},
        {"unassociated tiles", EXTRASAMPLE_UNASSALPHA, straight, 16, QV::PixelFormat32Alpha},
        {"associated tiles", EXTRASAMPLE_ASSOCALPHA, multiplied, 16, QV::PixelFormat32Alpha},
        // An extra sample that is not alpha: its bytes ride along unchanged.
        {"unspecified", EXTRASAMPLE_UNSPECIFIED, straight, 0, QV::PixelFormat32},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TiffPage page = RgbPage(3, 1);
        page.samplesPerPixel = 4;
        page.extraSampleType = c.extraSampleType;
        page.rows = c.rows;
        page.tileSize = c.tileSize;
        RecordingSink sink;
        ASSERT_TRUE(ReadTiff(QV::Test::BuildTiff(page), sink));
        ASSERT_EQ(sink.pages.size(), 1u);
        EXPECT_EQ(sink.pages[0].format, c.format);
        const Bytes& row = sink.pages[0].rows[0];
        // Three pixels of four bytes; the loop below indexes `expected` by the row's size, so a
        // longer row must stop here.
        ASSERT_EQ(row.size(), 12u);
        // One step of difference is allowed because the multiplied values have been rounded: 100 *
        // 255 / 128 is 199.2, so 199 comes back for an original 200.
        for (std::size_t i = 0; i < row.size(); ++i)
            EXPECT_NEAR(row[i], expected[i], 1) << "byte " << i;
    }
}

// Colours multiplied by their alpha are divided by it again rounded to the
// nearest value (truncating would darken every half-transparent pixel a
// step), and never beyond full intensity; clear pixels have no colour.
TEST_F(CLoadTiffTest, AssociatedAlphaIsDividedOutRoundedToTheNearestValue)
{
    // Red, green, blue multiplied by alpha, and alpha.
    const std::vector<std::array<int, 4>> pixels = {
        {1, 0, 1, 2},         // 127.5: 128, not 127
        {127, 126, 1, 254},   // 127.5 and 126.5: up; 1.004: 1
        {3, 2, 1, 200},       // 3.825, 2.55, 1.275
        {1, 33, 63, 64},      // 3.98, 131.48, 251.02
        {100, 150, 255, 128}, // 199.2, 298.8 and 508: no more than 255
        {9, 9, 9, 0},         // clear
    };
    Bytes rows;
    Bytes expected;
    for (const auto& [red, green, blue, alpha] : pixels) {
        rows.insert(rows.end(), {static_cast<uint8_t>(red), static_cast<uint8_t>(green), static_cast<uint8_t>(blue),
                                 static_cast<uint8_t>(alpha)});
        // Repeats the rule under test with lround, which takes halves up: 1 * 255 / 2 = 127.5
        // gives 128, and 255 * 255 / 128 = 508 is held at 255. Alpha 0 is handled first because
        // there is nothing to divide by.
        const auto divided = [alpha](int value) {
            return static_cast<uint8_t>(alpha == 0 ? 0 : std::min(255L, std::lround(value * 255.0 / alpha)));
        };
        expected.insert(expected.end(), {divided(blue), divided(green), divided(red), static_cast<uint8_t>(alpha)});
    }
    // Strips and tiles take different ways through the loader, and here both must match to the
    // byte, without the tolerance of the test before.
    for (const int tileSize : {0, 16}) {
        SCOPED_TRACE(tileSize == 0 ? "strips" : "tiles");
        // One row that is as wide as the list of pixels, so a single comparison covers all the
        // cases.
        TiffPage page = RgbPage(static_cast<int>(pixels.size()), 1);
        page.samplesPerPixel = 4;
        page.extraSampleType = EXTRASAMPLE_ASSOCALPHA;
        page.rows = rows;
        page.tileSize = tileSize;
        RecordingSink sink;
        ASSERT_TRUE(ReadTiff(QV::Test::BuildTiff(page), sink));
        ASSERT_EQ(sink.pages.size(), 1u);
        EXPECT_EQ(sink.pages[0].rows[0], expected);
    }
}

TEST_F(CLoadTiffTest, TurnsCmykAndLabIntoColours)
{
    // CMYK samples are amounts of ink: the first pixel has none and is white, the second has full
    // black, and the third has full cyan, which leaves red at 0 and green and blue at 255.
    TiffPage cmyk = RgbPage(3, 1);
    cmyk.samplesPerPixel = 4;
    cmyk.photometric = PHOTOMETRIC_SEPARATED;
    cmyk.rows = {0, 0, 0, 0, 0, 0, 0, 255, 255, 0, 0, 0};
    TiffPage lab = RgbPage(2, 1);
    lab.photometric = PHOTOMETRIC_CIELAB;
    lab.rows = {255, 0, 0, 0, 0, 0};  // L* 100 and 0, a* and b* 0

    // The rows run to the stride: 9 bytes of CMYK colours and 3 of padding, 6 bytes of Lab colours
    // and 2 of padding. No alpha is expected, so both pages are PixelFormat24 although the CMYK
    // file has four samples.
    const struct {
        const char* name;
        const TiffPage& page;
        Bytes row;  // blue, green, red
    } cases[] = {
        {"CMYK", cmyk, {255, 255, 255, 0, 0, 0, 255, 255, 0, 0, 0, 0}},
        {"CIE L*a*b*", lab, {255, 255, 255, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingSink sink;
        ASSERT_TRUE(ReadTiff(QV::Test::BuildTiff(c.page), sink));
        ASSERT_EQ(sink.pages.size(), 1u);
        EXPECT_EQ(sink.pages[0].format, QV::PixelFormat24);
        EXPECT_EQ(sink.pages[0].rows[0], c.row);
    }
}

// Bytes without a TIFF header are another format's: false, for the front end
// to try the format they name. A TIFF that gives no page throws with what
// libtiff said about it.
TEST_F(CLoadTiffTest, FailsWhenNoDirectoryGivesAPage)
{
    // A page of kind MASK has a valid directory and intact data but no way to become a picture,
    // which separates \"cannot be decoded\" from \"damaged\".
    TiffPage mask = RgbPage(8, 2);
    mask.samplesPerPixel = 1;
    mask.bitsPerSample = 1;
    mask.photometric = PHOTOMETRIC_MASK;
    const Bytes whole = QV::Test::BuildTiff(RgbPage(64, 64));
    // libtiff writes the strips before the directory: spoil the deflated ones.
    TiffPage deflated = RgbPage(64, 64);
    deflated.compression = COMPRESSION_ADOBE_DEFLATE;
    Bytes spoilt = QV::Test::BuildTiff(deflated);
    // The header keeps the directory's offset in bytes 4 to 7, little-endian because BuildTiff
    // writes \"II\" unless told otherwise. The fill starts after the 8-byte header and stops at
    // the directory, so the file still opens and only its pixels fail to decode.
    const uint32_t directory = QV::LoadLE32(spoilt.data() + 4);
    std::fill(spoilt.begin() + 8, spoilt.begin() + directory, 0xFF);

    const struct {
        const char* name;
        Bytes file;
        bool opens;          // the first directory is read
        const char* detail;  // null: false, another format's bytes
    } cases[] = {
        {"empty", {}, false, nullptr},
        {"not a TIFF", {'G', 'I', 'F', '8', '9', 'a', 0, 0}, false, nullptr},
        {"a TIFF mark of another version", {'I', 'I', 41, 0, 8, 0, 0, 0}, false, nullptr},
        {"cut in the header", {'I', 'I', 42, 0, 'x'}, false, "TIFF: Cannot read TIFF header"},
        {"header only: cut before its directory", Bytes(whole.begin(), whole.begin() + 8), false,
         "TIFF, damaged: the file ends before its directory"},
        {"a layout nothing decodes", QV::Test::BuildTiff(mask), true, "TIFF: no page could be decoded"},
        {"no strip decodes", spoilt, true, "TIFF: ZIPDecode: Decoding error at scanline 0, incorrect header check"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingSink sink;
        // A null detail stands for a plain false. Once the byte-order mark and the version match,
        // the file counts as a TIFF and has to throw, even when it ends after five bytes as in the
        // \"cut in the header\" case.
        if (c.detail == nullptr)
            EXPECT_FALSE(ReadTiff(c.file, sink));
        else
            EXPECT_EQ(QV::Test::InvalidFileDetail([&] { ReadTiff(c.file, sink); }), c.detail);
        EXPECT_TRUE(sink.pages.empty());
        // The statistics are set once the first directory has been read, so they tell a file that
        // failed on opening from one that failed on its pixels.
        EXPECT_EQ(sink.statistics.empty(), !c.opens);
    }
}

TEST_F(CLoadTiffTest, CarriesIptcXmpAndIccBothWays)
{
    // Eight bytes, the size that the resource holding them states below.
    const Bytes iptc = {0x1C, 0x02, 0x78, 0x00, 0x03, 'c', 'a', 't'};  // an odd size, padded in the resource
    const Bytes xmp = {'<', 'x', ':', 'x', 'm', 'p', 'm', 'e', 't', 'a', '/', '>'};
    const Bytes icc(200, 0x11);
    // A Photoshop tag with another resource first, and the IPTC one with a name.
    Bytes photoshop = {'8', 'B', 'I', 'M', 0x03, 0xED, 0, 0, 0, 0, 0, 2, 9, 9};
    // The name is a length byte and three letters, four bytes in all, and the four-byte size
    // follows it. The loader has to take the name's length into account to find the size and the
    // data, and the whole resource starts at offset 14, after the other one.
    const Bytes named = {'8', 'B', 'I', 'M', 0x04, 0x04, 3, 'a', 'b', 'c', 0, 0, 0, 8};
    photoshop.insert(photoshop.end(), named.begin(), named.end());
    photoshop.insert(photoshop.end(), iptc.begin(), iptc.end());

    TiffPage page = RgbPage(4, 2);
    // The IPTC records travel only inside the Photoshop tag here; the page has no IPTC tag of its
    // own.
    page.tags = {{TIFFTAG_PHOTOSHOP, photoshop}, {TIFFTAG_XMLPACKET, xmp}, {TIFFTAG_ICCPROFILE, icc}};
    QV::Image image;
    {
        QV::ImageStream<QV::IImageStream, 0> sink(image);
        QV::ScopeObj<CLoadTiff> loader;
        const QV::Blob blob = QV::Test::ToBlob(QV::Test::BuildTiff(page));
        QV::StreamConstBlob stream(blob);
        ASSERT_TRUE(loader.Read(L"", stream, sink, QV::g_NullStatus));
    }
    // Turns an entry's blob into Bytes, so that a mismatch is reported byte by byte.
    const auto bytesOf = [](const QV::MetaData& entry) {
        return Bytes(entry.Data.Data(), entry.Data.Data() + entry.Data.Size());
    };
    EXPECT_EQ(bytesOf(image.GetMetaData(QV::MetaDataIptc)), iptc);
    EXPECT_EQ(bytesOf(image.GetMetaData(QV::MetaDataXmp)), xmp);
    EXPECT_EQ(bytesOf(image.GetMetaData(QV::MetaDataIcc)), icc);

    // Written back into every page's tags, and read again the same.
    image.CreatePageLike(image.Pages[0]);
    const Bytes written = WriteTiff(image);
    RecordingSink sink;
    ASSERT_TRUE(ReadTiff(written, sink));
    ASSERT_EQ(sink.pages.size(), 2u);
    // Two pages with three entries each, always in the order IPTC, XMP, ICC; the loop below steps
    // from page to page by 3.
    ASSERT_EQ(sink.metaData.size(), 6u);  // per page: IPTC and XMP, then ICC
    for (std::size_t i = 0; i < 6; i += 3) {
        EXPECT_EQ(bytesOf(sink.metaData[i]), iptc);
        EXPECT_EQ(bytesOf(sink.metaData[i + 1]), xmp);
        EXPECT_EQ(bytesOf(sink.metaData[i + 2]), icc);
    }
}

// The first directory's orientation turns the picture upright as a JPEG's
// EXIF orientation does; unturned, the orientation is written back as it is,
// and exiftool reads it from the saved file.
TEST_F(CLoadTiffTest, ReadsAndWritesTheOrientation)
{
    QV::Test::TempFolder folder;
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        TiffPage page = RgbPage(5, 3);
        page.orientation = orientation;
        const Bytes file = QV::Test::BuildTiff(page);
        for (const bool autoRotate : {true, false}) {
            // Lives to the end of the iteration, so both the read and the write below happen under
            // this setting.
            const QV::Test::AutoRotateSetting setting(autoRotate);
            QV::Image image;
            {
                QV::ImageStream<QV::IImageStream, 0> sink(image);
                QV::ScopeObj<CLoadTiff> loader;
                const QV::Blob blob = QV::Test::ToBlob(file);
                QV::StreamConstBlob stream(blob);
                ASSERT_TRUE(loader.Read(L"", stream, sink, QV::g_NullStatus));
            }
            ASSERT_EQ(image.Pages.size(), 1u);
            // Orientations 5 to 8 include a quarter turn, so the 5 x 3 picture becomes 3 wide.
            // Orientations 1 to 4 only mirror it or turn it by half and keep its size.
            const bool swaps = autoRotate && orientation >= 5;
            EXPECT_EQ(image.Pages[0].GetWidth(), swaps ? 3 : 5);
            // Once the pixels are upright the image must say 1, or a viewer of the saved file
            // would turn it a second time.
            EXPECT_EQ(image.Properties.Orientation, autoRotate ? 1 : orientation);
            // Only the unturned image still has an orientation worth saving, so the file is
            // written and shown to exiftool in that case alone.
            if (autoRotate || !QV::Test::ExifToolInstalled())
                continue;
            const std::string path = folder.Native("oriented.tif");
            QV::Test::WriteBytes(path, WriteTiff(image));
            // Indexed by the orientation itself; entry 0 is a filler, as the values start at 1.
            const char* const names[9] = {"",
                                          "Horizontal (normal)",
                                          "Mirror horizontal",
                                          "Rotate 180",
                                          "Mirror vertical",
                                          "Mirror horizontal and rotate 270 CW",
                                          "Rotate 90 CW",
                                          "Mirror horizontal and rotate 90 CW",
                                          "Rotate 270 CW"};
            EXPECT_EQ(QV::Test::ExifToolTags(path, {"-Orientation"})["Orientation"], names[orientation]);
        }
    }
}

TEST_F(CLoadTiffTest, FindsIptcOnlyInAWholeResourceOnAnEvenOffset)
{
    // `resource` puts `head` in front of one IPTC resource with an empty name, so the length of
    // `head` is the offset at which the resource starts. The size is written into the last of its
    // four big-endian bytes and may differ from the four record bytes that follow.
    const Bytes records = {1, 2, 3, 4};
    const auto resource = [&](Bytes head, uint32_t size) {
        Bytes tag = std::move(head);
        const Bytes fixed = {'8', 'B', 'I', 'M', 0x04, 0x04, 0, 0, 0, 0, 0, static_cast<uint8_t>(size)};
        tag.insert(tag.end(), fixed.begin(), fixed.end());
        tag.insert(tag.end(), records.begin(), records.end());
        return tag;
    };
    const struct {
        const char* name;
        Bytes tag;
        bool found;
    } cases[] = {
        {"at the start", resource({}, 4), true},
        {"after two bytes", resource({7, 7}, 4), true},
        {"on an odd offset", resource({7}, 4), false},
        {"size beyond the tag", resource({}, 5), false},
        {"cut inside its size", Bytes{'8', 'B', 'I', 'M', 0x04, 0x04, 0, 0, 0, 0, 0, 0, 4}, false},
    };
    for (const auto& c : cases) {
        TiffPage page = RgbPage(2, 1);
        page.tags = {{TIFFTAG_PHOTOSHOP, c.tag}};
        RecordingSink sink;
        // A resource that cannot be used does not make the picture unreadable: the read succeeds
        // in all the cases.
        ASSERT_TRUE(ReadTiff(QV::Test::BuildTiff(page), sink)) << c.name;
        ASSERT_GE(sink.metaData.size(), 1u) << c.name;
        // The entry arrives even when no IPTC was found and is then empty, which is why its size
        // is checked and not whether it is there.
        EXPECT_EQ(sink.metaData[0].Data.Size(), c.found ? 4u : 0u) << c.name;
    }
}

TEST_F(CLoadTiffTest, ReadsAndWritesTheResolution)
{
    // Pixels per metre, with the fraction cut off: 300 per inch is 300 / 0.0254 = 11811.02, and
    // 150 is 5905.5, expected as 5905. Per centimetre the factor is 100. Without a unit the
    // numbers are only a ratio, so both directions fall back to 2834, the value of 72 per inch.
    const struct {
        uint16_t unit;
        float resolution;  // horizontal; the vertical one is half of it
        int32_t x;
        int32_t y;
    } cases[] = {
        {RESUNIT_INCH, 300, 11811, 5905},
        {RESUNIT_INCH, 72, 2834, 1417},
        {RESUNIT_CENTIMETER, 118, 11800, 5900},
        {RESUNIT_NONE, 300, 2834, 2834},
    };
    for (const auto& c : cases) {
        TiffPage page = RgbPage(2, 2);
        Bytes file = QV::Test::BuildTiff(page);
        // The fixture writes no resolution: add it with libtiff.
        {
            // Opened for update over a copy of the file. After the change the bytes are taken from
            // `memory`, not from `file`.
            QV::Test::Detail::TiffMemory memory{file, 0};
            TIFF* tiff = TIFFClientOpen("r+", "r+", &memory, QV::Test::Detail::TiffMemoryRead,
                                        QV::Test::Detail::TiffMemoryWrite, QV::Test::Detail::TiffMemorySeek,
                                        QV::Test::Detail::TiffMemoryClose, QV::Test::Detail::TiffMemorySize,
                                        QV::Test::Detail::TiffMemoryMap, QV::Test::Detail::TiffMemoryUnmap);
            ASSERT_NE(tiff, nullptr);
            TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, c.unit);
            TIFFSetField(tiff, TIFFTAG_XRESOLUTION, c.resolution);
            TIFFSetField(tiff, TIFFTAG_YRESOLUTION, c.resolution / 2);
            // The added tags make the directory longer, so libtiff writes it anew and links it in
            // place of the old one.
            TIFFRewriteDirectory(tiff);
            TIFFClose(tiff);
            // Comes after TIFFClose, when libtiff has written everything it still held.
            file = memory.data;
        }
        RecordingSink sink;
        ASSERT_TRUE(ReadTiff(file, sink));
        EXPECT_EQ(sink.properties.XPelsPerMeter, c.x) << c.resolution << " unit " << c.unit;
        EXPECT_EQ(sink.properties.YPelsPerMeter, c.y) << c.resolution << " unit " << c.unit;
    }

    QV::Image image;
    // 11811 per metre is 299.9994 per inch and 3937 is 99.9998. The exact comparisons below
    // therefore ask the writer to round, so that 300 per inch survives a read and a write without
    // drifting.
    QV::Test::AddPatternPage(image, 4, 4, QV::PixelFormat24, kHalfAlpha);
    image.Properties.XPelsPerMeter = 11811;
    image.Properties.YPelsPerMeter = 3937;
    const TiffReader written(WriteTiff(image));
    ASSERT_NE(written.get(), nullptr);
    float x = 0;
    float y = 0;
    TIFFGetField(written.get(), TIFFTAG_XRESOLUTION, &x);
    TIFFGetField(written.get(), TIFFTAG_YRESOLUTION, &y);
    EXPECT_EQ(written.Short(TIFFTAG_RESOLUTIONUNIT), RESUNIT_INCH);
    EXPECT_EQ(x, 300.0f);
    EXPECT_EQ(y, 100.0f);
}

TEST_F(CLoadTiffTest, WritesEachPageFormatInItsLayout)
{
    // The rows per strip follow from strips of about 1024 bytes, or 8192 bits: 50 pixels of 1 bit
    // give 8192 / 50 = 163, of 4 bits 8192 / 200 = 40, and 10 pixels of 24 bits 8192 / 240 = 34. A
    // row of 1000 pixels at 24 bits is longer than that, and the least is one row. The 3-row pages
    // keep the computed number even where it exceeds their height.
    const struct {
        const char* name;
        QV::PixelFormat format;
        int width;
        uint32_t palette0, palette1;  // the first two entries, for the palette formats
        uint16_t photometric;
        uint16_t bitsPerSample;
        uint16_t samples;
        uint16_t compression;
        uint32_t rowsPerStrip;
    } cases[] = {
        {"1-bit black first", QV::PixelFormat1, 50, 0x000000, 0xFFFFFF, PHOTOMETRIC_MINISBLACK, 1, 1,
         COMPRESSION_CCITTFAX4, 163},
        {"1-bit white first", QV::PixelFormat1, 50, 0xFFFFFF, 0x000000, PHOTOMETRIC_MINISWHITE, 1, 1,
         COMPRESSION_CCITTFAX4, 163},
        {"1-bit colours", QV::PixelFormat1, 50, 0x0000FF, 0xFFFFFF, PHOTOMETRIC_PALETTE, 1, 1,
         COMPRESSION_CCITTFAX4, 163},
        {"2-bit colours", QV::PixelFormat2, 50, 0x0000FF, 0xFFFFFF, PHOTOMETRIC_PALETTE, 2, 1, COMPRESSION_NONE, 81},
        {"4-bit colours", QV::PixelFormat4, 50, 0x0000FF, 0xFFFFFF, PHOTOMETRIC_PALETTE, 4, 1,
         COMPRESSION_PACKBITS, 40},
        {"8-bit colours", QV::PixelFormat8, 100, 0x0000FF, 0x00FF00, PHOTOMETRIC_PALETTE, 8, 1,
         COMPRESSION_PACKBITS, 10},
        {"8-bit with alpha", QV::PixelFormat8Alpha, 100, 0x0000FF, 0x00FF00, PHOTOMETRIC_PALETTE, 8, 1,
         COMPRESSION_PACKBITS, 10},
        {"8-bit grey", QV::PixelFormat8GrayScale, 100, 0, 0, PHOTOMETRIC_MINISBLACK, 8, 1, COMPRESSION_PACKBITS,
         10},
        {"5-5-5", QV::PixelFormat555, 10, 0, 0, PHOTOMETRIC_RGB, 8, 3, COMPRESSION_PACKBITS, 34},
        {"24-bit", QV::PixelFormat24, 1000, 0, 0, PHOTOMETRIC_RGB, 8, 3, COMPRESSION_PACKBITS, 1},
        {"32-bit alpha", QV::PixelFormat32Alpha, 10, 0, 0, PHOTOMETRIC_RGB, 8, 4, COMPRESSION_PACKBITS, 25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QV::Image image;
        // Refers to the page inside `image`: the palette set through it is the one WriteTiff
        // saves.
        QV::Page page = QV::Test::AddPatternPage(image, c.width, 3, c.format, kHalfAlpha);
        if (QV::IsPalettedFormat(c.format)) {
            // Opaque entries, so that the colours shown do not depend on alpha.
            for (int i = 0; i < page.GetPaletteSize(); ++i)
                page.GetPalette()[i] |= 0xFF000000u;
            // The first two entries decide the layout of a 1-bit page: black then white is
            // min-is-black, white then black is min-is-white, and anything else needs a colour
            // map.
            page.GetPalette()[0] = c.palette0 | 0xFF000000u;
            page.GetPalette()[1] = c.palette1 | 0xFF000000u;
        }
        bool result = false;
        const Bytes file = WriteTiff(image, &result);
        ASSERT_TRUE(result);
        const TiffReader written(file);
        ASSERT_NE(written.get(), nullptr);
        EXPECT_EQ(written.Short(TIFFTAG_PHOTOMETRIC), c.photometric);
        EXPECT_EQ(written.Short(TIFFTAG_BITSPERSAMPLE), c.bitsPerSample);
        EXPECT_EQ(written.Short(TIFFTAG_SAMPLESPERPIXEL), c.samples);
        EXPECT_EQ(written.Short(TIFFTAG_COMPRESSION), c.compression);
        EXPECT_EQ(written.Long(TIFFTAG_ROWSPERSTRIP), c.rowsPerStrip);
        // The fourth sample must be declared as unassociated alpha, since the page's colours are
        // written without being multiplied by it.
        if (c.samples == 4) {
            uint16_t count = 0;
            uint16_t* types = nullptr;
            ASSERT_TRUE(TIFFGetField(written.get(), TIFFTAG_EXTRASAMPLES, &count, &types));
            ASSERT_EQ(count, 1);
            EXPECT_EQ(types[0], EXTRASAMPLE_UNASSALPHA);
        }
        if (c.photometric == PHOTOMETRIC_PALETTE) {
            uint16_t* red = nullptr;
            uint16_t* green = nullptr;
            uint16_t* blue = nullptr;
            // The pointers lead into libtiff's own arrays and hold as long as `written` is open.
            // An 8-bit level is stored times 257, so 255 becomes 0xFFFF.
            ASSERT_TRUE(TIFFGetField(written.get(), TIFFTAG_COLORMAP, &red, &green, &blue));
            EXPECT_EQ(blue[0], 0xFFFF);  // a blue entry stays blue
            EXPECT_EQ(red[0], 0);
            EXPECT_EQ(green[1], (c.palette1 >> 8 & 0xFF) * 257);
        }

        // Read back: the same colours (16-bit pages come back as 24-bit
        // colours, a palette's alpha stays behind); 32-bit pages keep their bytes.
        RecordingSink sink;
        ASSERT_TRUE(ReadTiff(file, sink));
        ASSERT_EQ(sink.pages.size(), 1u);
        if (c.samples == 4 || c.format == QV::PixelFormat8Alpha) {
            // The indices, or the 32-bit pixels, as they were.
            EXPECT_EQ(sink.pages[0].rows, RowsOf(page));
            continue;
        }
        // The recorded rows and palette are put back into a page, so that both pages can be
        // rendered by the same code and compared as colours.
        QV::Image back;
        QV::Page read = back.CreatePage(sink.pages[0].rect, sink.pages[0].format);
        for (int y = 0; y < 3; ++y)
            std::copy(sink.pages[0].rows[y].begin(), sink.pages[0].rows[y].end(), read.GetRow(y));
        std::copy(sink.pages[0].palette.begin(), sink.pages[0].palette.end(), read.GetPalette());
        const QV::RefPtr<QV::IImageSurfaceLock> originalLock = QV::CImageLockBase::Create(page);
        const QV::RefPtr<QV::IImageSurfaceLock> readLock = QV::CImageLockBase::Create(read);
        // Colours are compared instead of bytes because a 5-5-5 page comes back with 24-bit
        // pixels: same picture, other rows. The top byte is left out of the comparison.
        std::vector<uint32_t> expected(c.width);
        std::vector<uint32_t> actual(c.width);
        for (int y = 0; y < 3; ++y) {
            originalLock->RenderLine(expected.data(), y, 0, c.width);
            readLock->RenderLine(actual.data(), y, 0, c.width);
            for (int x = 0; x < c.width; ++x)
                ASSERT_EQ(actual[x] & 0xFFFFFF, expected[x] & 0xFFFFFF) << "pixel " << x << ", " << y;
        }
    }
}

TEST_F(CLoadTiffTest, WritesEveryPageWithItsNumberAndName)
{
    // Three formats and sizes, 1-bit included, so that each page needs its own layout tags next to
    // the numbering.
    QV::Image image;
    QV::Test::AddPatternPage(image, 30, 20, QV::PixelFormat24, kHalfAlpha);
    QV::Test::AddPatternPage(image, 7, 9, QV::PixelFormat8GrayScale, kHalfAlpha);
    QV::Test::AddPatternPage(image, 33, 2, QV::PixelFormat1, kHalfAlpha);
    bool result = false;
    const Bytes file = WriteTiff(image, &result);
    ASSERT_TRUE(result);

    const TiffReader written(file);
    ASSERT_NE(written.get(), nullptr);
    EXPECT_EQ(TIFFNumberOfDirectories(written.get()), 3);
    for (uint16_t n = 0; n < 3; ++n) {
        // Selecting a directory replaces the tags libtiff holds, so everything is asked for again
        // on each turn.
        ASSERT_TRUE(TIFFSetDirectory(written.get(), n));
        uint16_t page = 0;
        uint16_t pages = 0;
        TIFFGetField(written.get(), TIFFTAG_PAGENUMBER, &page, &pages);
        EXPECT_EQ(page, n);
        EXPECT_EQ(pages, 3);
        char* name = nullptr;
        TIFFGetField(written.get(), TIFFTAG_PAGENAME, &name);
        // The name counts from 1 for people, while the page number tag counts from 0: the
        // directory with number 2 is \"Page 3\".
        EXPECT_STREQ(name, ("Page " + std::to_string(n + 1)).c_str());
        EXPECT_EQ(written.Long(TIFFTAG_SUBFILETYPE), static_cast<uint32_t>(FILETYPE_PAGE));
    }

    RecordingSink sink;
    ASSERT_TRUE(ReadTiff(file, sink));
    ASSERT_EQ(sink.pages.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(sink.pages[i].rows, RowsOf(image.Pages[i])) << "page " << i;

    // tiffinfo, where installed, agrees.
    QV::Test::TempFolder folder;
    const std::filesystem::path path = std::filesystem::path(folder.path) / "three.tif";
    QV::Test::WriteBytes(path, file);
    // The error output is joined to the normal output, so that the search for \"Error\" below sees
    // it. The quotes keep a path with spaces in one piece.
    const std::string command = "tiffinfo '" + path.string() + "' 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[4096];
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, n);
    const int status = ::pclose(pipe);
    // The shell ends with 127 when it does not find the command. The skip comes last, after all
    // the checks that need no tool have run.
    if (WEXITSTATUS(status) == 127)
        GTEST_SKIP() << "tiffinfo is not installed";
    std::size_t directories = 0;
    // Counts the directories by their headings, going on one character after each find so that the
    // search moves forward.
    for (std::size_t at = output.find("TIFF Directory"); at != std::string::npos;
         at = output.find("TIFF Directory", at + 1))
        ++directories;
    EXPECT_EQ(directories, 3u) << output;
    EXPECT_EQ(output.find("Error"), std::string::npos) << output;
    // The third page, counted from 0, of three.
    EXPECT_NE(output.find("Page Number: 2-3"), std::string::npos) << output;
}

TEST_F(CLoadTiffTest, WriteFailsWhenItCannotWriteEverything)
{
    // Each page has 1800 bytes of pixels before compression, against the 100 given to the stream.
    // The failure must come back as false; an exception would fail the test.
    QV::Image image;
    QV::Test::AddPatternPage(image, 30, 20, QV::PixelFormat24, kHalfAlpha);
    QV::Test::AddPatternPage(image, 30, 20, QV::PixelFormat24, kHalfAlpha);
    QV::ScopeObj<CLoadTiff> loader;
    QV::Test::FullStream full(100);
    EXPECT_FALSE(loader.Write(L"", full, image, QV::g_NullStatus));

    // An image without pages must be refused as well, since a TIFF needs at least one directory.
    QV::Image empty;
    QV::Test::FullStream untouched;
    EXPECT_FALSE(loader.Write(L"", untouched, empty, QV::g_NullStatus));
    QV::Image unknown;
    QV::Page page = QV::Test::AddPatternPage(unknown, 4, 4, QV::PixelFormat24, kHalfAlpha);
    // Overwrites just the format number; the pixels stay those of the 24-bit page. The writer has
    // to answer a format it has no layout for with false.
    page->Format = static_cast<QV::PixelFormat>(11);
    EXPECT_FALSE(loader.Write(L"", untouched, unknown, QV::g_NullStatus));
}

// Notes the temporary memory in use when the first row arrives, then stops
// the read as a sink that cannot hold the page does.
class FirstRowSink : public RecordingSink {
public:
    void SetLine(int y, const uint8_t* row) override
    {
        // Read before the row is handed on, so that whatever the recording needs for itself is not
        // counted.
        memoryAtFirstRow = QV::TempBufferBytes.load();
        RecordingSink::SetLine(y, row);
        throw std::bad_alloc();
    }
    int64_t memoryAtFirstRow = 0;
};

// A fax page as large as the pixel budget allows in one strip of 2,097 rows
// of 8 KB, with a few bytes of data: its rows come one by one, not through a
// buffer for the whole strip.
TEST_F(CLoadTiffTest, AStripOfTheWholePageCostsNoBuffer)
{
    // A row is 64000 bits or 8000 bytes, so decoding the strip whole would take 2097 * 8000 bytes,
    // about 16 MB.
    QV::Test::Detail::TiffMemory memory;
    TIFF* tiff = TIFFClientOpen("claim.tif", "w", &memory, QV::Test::Detail::TiffMemoryRead,
                                QV::Test::Detail::TiffMemoryWrite, QV::Test::Detail::TiffMemorySeek,
                                QV::Test::Detail::TiffMemoryClose, QV::Test::Detail::TiffMemorySize,
                                QV::Test::Detail::TiffMemoryMap, QV::Test::Detail::TiffMemoryUnmap);
    ASSERT_NE(tiff, nullptr);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, 64000);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, 2097);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 2097);
    // Every 1 bit of Group 4 is one white row like the row above.
    Bytes rows(16, 0xFF);
    // Stored as it is, without encoding. The 128 bits describe 128 white rows, far fewer than
    // declared but enough for the one row this test looks at.
    ASSERT_EQ(TIFFWriteRawStrip(tiff, 0, rows.data(), static_cast<tmsize_t>(rows.size())), 16);
    ASSERT_TRUE(TIFFWriteDirectory(tiff));
    // Closed before `memory` is read, and before the count of temporary memory starts.
    TIFFClose(tiff);

    const int64_t before = QV::TempBufferBytes.load();
    FirstRowSink sink;
    // The sink's exception does not come through: the read ends with true and keeps the page as
    // far as it got.
    EXPECT_TRUE(ReadTiff(memory.data, sink));
    ASSERT_EQ(sink.pages.size(), 1u);
    EXPECT_EQ(sink.pages[0].rows[0], Bytes(8000, 0));  // white
    // The limit of 4 MiB lies well above what single rows need and well below the 16 MB of the
    // whole strip. Only the difference counts, as other buffers may be in use already.
    EXPECT_LT(sink.memoryAtFirstRow - before, int64_t{4} << 20);
}

// A cancelled read ends the page after the strip in hand; every later
// directory still gives its first strip.
TEST_F(CLoadTiffTest, CancellingEndsEachPageAfterItsFirstStrip)
{
    // Twelve rows in three strips of four.
    TiffPage page = RgbPage(8, 12);
    page.rowsPerStrip = 4;
    QV::Test::RecordingStatus status;
    // Cancelled before the read begins, so whatever is delivered is the least a page gets.
    status.cancelled = true;
    RecordingSink sink;
    ASSERT_TRUE(ReadTiff(QV::Test::BuildTiff({page, page, page}), sink, status));
    ASSERT_EQ(sink.pages.size(), 3u);
    EXPECT_EQ(sink.finishes, 3);
    // Four rows from each of three pages. Row 3 is the last of the first strip and row 4 the first
    // of the next one, which must stay empty. The read still returns true and finishes all three
    // pages.
    EXPECT_EQ(sink.Of(L"SetLine").size(), 12u);
    for (const auto& read : sink.pages) {
        EXPECT_FALSE(read.rows[3].empty());
        EXPECT_TRUE(read.rows[4].empty());
    }
}

// A read-only stream of 6 GiB whose first bytes are a file and the rest
// zeros, with a 64-bit position as the file streams have.
class LargeStream : public QV::IStreamIn {
public:
    explicit LargeStream(Bytes file) : m_file(std::move(file)) {}
    bool Read(void* buffer, DWORD count, DWORD* read) override
    {
        // What is left before the end limits the count. At the end it is 0 and the method returns
        // false.
        const uint64_t n = std::min<uint64_t>(count, kSize - std::min(m_position, kSize));
        // Zeros first, then the file's bytes over them where the range still touches the file.
        // With a file of 300 bytes, reading 20 at position 290 gives 10 bytes of it and 10 zeros.
        std::memset(buffer, 0, n);
        if (m_position < m_file.size())
            std::memcpy(buffer, m_file.data() + m_position, std::min<uint64_t>(n, m_file.size() - m_position));
        m_position += n;
        *read = static_cast<DWORD>(n);
        return n > 0;
    }
    // A refused seek leaves the position alone, which the steps of the test below depend on. The
    // end itself is a valid position; one byte further is not.
    ULONGLONG Seek(int origin, LONGLONG distance) override
    {
        const int64_t base = origin == FILE_CURRENT ? static_cast<int64_t>(m_position)
                             : origin == FILE_END   ? static_cast<int64_t>(kSize)
                                                    : 0;
        // Compares the distance with the room on either side before adding, so that no sum can
        // overflow, however large the distance is.
        if (distance < -base || distance > static_cast<int64_t>(kSize) - base)
            return INVALID_SET_FILE_POINTER;
        return m_position = static_cast<uint64_t>(base + distance);
    }
    ULONGLONG GetSize(ULONGLONG& size) override { return size = kSize; }
    void GetFileName(std::wstring& name) override { name.clear(); }
    bool Abort() override { return true; }
    bool Close(QV::IStatus*) override { return true; }

    // More than 32 bits can hold: a position that was cut to 32 bits anywhere on the way would
    // come out 4 GiB too low.
    static constexpr uint64_t kSize = uint64_t{6} << 30;

private:
    Bytes m_file;
    uint64_t m_position = 0;
};

// libtiff's seek requests land exactly where they point, with 64-bit
// positions and a step back included; where the stream cannot go, libtiff
// hears of the failure.
TEST_F(CLoadTiffTest, SeeksWhereLibtiffAsks)
{
    const Bytes file = QV::Test::BuildTiff(RgbPage(4, 4));
    const toff_t failed = static_cast<toff_t>(-1);
    // A step back as libtiff passes it: the negative distance in an unsigned 64-bit number.
    const auto back = [](uint64_t n) { return static_cast<toff_t>(-static_cast<int64_t>(n)); };
    // `result` is the new position from the start of the stream, or all ones when the seek must
    // fail.
    struct Step {
        toff_t offset;
        int whence;
        toff_t result;
    };
    const toff_t size = file.size();
    // The steps run in order, each from where the one before ended: 10, back 1 to 9, on 5 to 14,
    // then from the end.
    const std::vector<Step> inMemory = {
        {10, SEEK_SET, 10},
        {back(1), SEEK_CUR, 9},
        {5, SEEK_CUR, 14},
        {back(1), SEEK_END, size - 1},
        {back(20), SEEK_CUR, size - 21},
        {back(size + 1), SEEK_END, failed},  // before the start
        {toff_t{5} << 32, SEEK_SET, failed},  // beyond what a memory stream reaches
        {0, SEEK_SET, 0},
    };
    constexpr toff_t large = LargeStream::kSize;
    const toff_t fiveGiB = toff_t{5} << 30;
    // The last step shows that the three failures before it moved nothing: the position is still
    // the end, and three bytes back from there is `large` - 3.
    const std::vector<Step> inALargeFile = {
        {fiveGiB, SEEK_SET, fiveGiB},
        {back(1), SEEK_CUR, fiveGiB - 1},
        {toff_t{1} << 30, SEEK_CUR, large - 1},
        {back(1), SEEK_END, large - 1},
        {0, SEEK_END, large},
        {1, SEEK_END, failed},  // past the end of a stream that refuses it
        {back(large + 1), SEEK_CUR, failed},
        {toff_t{1} << 63, SEEK_SET, failed},
        {~toff_t{0} - 2, SEEK_CUR, large - 3},  // three bytes back
    };

    const QV::Blob blob = QV::Test::ToBlob(file);
    QV::StreamConstBlob memory(blob);
    LargeStream largeStream(file);
    const struct {
        const char* name;
        QV::IStreamIn& stream;
        const std::vector<Step>& steps;
    } cases[] = {{"memory", memory, inMemory}, {"large file", largeStream, inALargeFile}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QV::TiffClient client;
        ASSERT_TRUE(client.OpenRead(c.stream));
        // Fetches the callback that the client registered and calls it directly, so the results
        // are the client's own, with no reading by libtiff in between. Both lists begin with an
        // absolute seek, so it does not matter where opening left the position.
        const TIFFSeekProc seek = TIFFGetSeekProc(client.Get());
        const thandle_t handle = TIFFClientdata(client.Get());
        for (const Step& step : c.steps)
            EXPECT_EQ(seek(handle, step.offset, step.whence), step.result)
                << "offset " << static_cast<int64_t>(step.offset) << " whence " << step.whence;
    }
}

// Goes through CLoadAny with an empty path, so the loader can be chosen only by the content, in
// either byte order.
TEST_F(CLoadTiffTest, IsFoundByItsFirstBytes)
{
    QV::Test::TempFolder folder;
    // Set before the registry is made, so that it works from an empty folder and not from the
    // settings of whoever runs the test.
    QV::Test::ScopedEnv configHome{"XDG_CONFIG_HOME", folder.Native("config")};
    const ImageLoaderRegistry registry;
    CLoadAny loadAny(registry);
    for (const bool motorola : {false, true}) {
        const QV::Blob blob = QV::Test::ToBlob(QV::Test::BuildTiff(RgbPage(5, 3), motorola));
        QV::StreamConstBlob stream(blob);
        RecordingSink sink;
        EXPECT_TRUE(loadAny.Read(L"", stream, sink, QV::g_NullStatus)) << (motorola ? "MM" : "II");
        EXPECT_EQ(sink.loaderName, L"TaggedImageFile");
    }
}

// One page declaring width x height 8-bit grey in one strip that holds only
// `stored` bytes, as a damaged file or a crafted one has it.
Bytes DeclaredTiff(uint32_t width, uint32_t height, uint16_t compression, std::size_t stored,
                   const Bytes& firstPage = {})
{
    QV::Test::Detail::TiffMemory memory;
    TIFF* tiff = TIFFClientOpen("declared.tif", "wl", &memory, QV::Test::Detail::TiffMemoryRead,
                                QV::Test::Detail::TiffMemoryWrite, QV::Test::Detail::TiffMemorySeek,
                                QV::Test::Detail::TiffMemoryClose, QV::Test::Detail::TiffMemorySize,
                                QV::Test::Detail::TiffMemoryMap, QV::Test::Detail::TiffMemoryUnmap);
    EXPECT_NE(tiff, nullptr);
    if (!firstPage.empty()) {
        // A small good page first: 2 x 1 grey.
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, 2);
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, 1);
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 1);
        // libtiff takes a buffer it may change, and `firstPage` is constant. It must hold at least
        // the 2 bytes of the row.
        Bytes row = firstPage;
        TIFFWriteScanline(tiff, row.data(), 0, 0);
        // Ends the small page; the tags set from here on belong to a second directory.
        TIFFWriteDirectory(tiff);
    }
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, compression);
    // As many rows per strip as the page has, so there is a single strip.
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, height);
    Bytes data(stored, 0x80);
    // Raw bytes are stored without being encoded or measured against the declared size. The
    // compression tag is therefore only a claim about them.
    TIFFWriteRawStrip(tiff, 0, data.data(), static_cast<tmsize_t>(data.size()));
    // Also writes the directory still pending, so none is written explicitly for this page.
    TIFFClose(tiff);
    return memory.data;
}

// A page over the pixel budget, or one whose strips cannot hold the rows it
// declares, is refused before any row is decoded, with the reason; pages
// before it stay.
TEST_F(CLoadTiffTest, RefusesPagesTheBudgetOrTheirDataCannotHold)
{
    // 7181 x 64264 is some 461 million pixels, over the budget whatever the data. 7181 x 6426 is
    // 46 million and would be allowed, but 1700 bytes cannot hold it: uncompressed they are 1700
    // pixels, and deflate expands by little more than a thousand to one, giving under two million.
    // The last case has exactly its 2048 bytes and must be read.
    const struct {
        const char* name;
        Bytes file;
        const char* error;  // null: read
        std::size_t pages;
    } cases[] = {
        {"7181 x 64264 in 1.7 KB", DeclaredTiff(7181, 64264, COMPRESSION_NONE, 1700), "7181x64264 pixels: too large to open", 0},
        // libtiff takes the one uncompressed strip to run to the end of the
        // file, as in a file cut short: damaged.
        {"uncompressed, 1.7 KB for 7181 x 6426", DeclaredTiff(7181, 6426, COMPRESSION_NONE, 1700),
         "TIFF: 7181x6426x8 Tiff  MINISBLACK, damaged: the file ends before its last row", 0},
        {"deflate, 1.7 KB for 7181 x 6426", DeclaredTiff(7181, 6426, COMPRESSION_ADOBE_DEFLATE, 1700),
         "TIFF: 7181x6426 pixels declared", 0},
        {"a good page before a refused one", DeclaredTiff(7181, 6426, COMPRESSION_NONE, 1700, {10, 20}), nullptr, 1},
        {"uncompressed, all its bytes", DeclaredTiff(64, 32, COMPRESSION_NONE, 64 * 32), nullptr, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingSink sink;
        // A refused page after a good one is no error for the file: the read returns true and the
        // page count below shows that one page came through.
        if (c.error == nullptr) {
            EXPECT_TRUE(ReadTiff(c.file, sink));
        } else {
            try {
                ReadTiff(c.file, sink);
                ADD_FAILURE() << "read";
            } catch (const QV::invalid_file& error) {
                // Compares the beginning only, so the text may go on after the expected part.
                EXPECT_EQ(error.detail().rfind(c.error, 0), 0u) << error.detail();
            }
        }
        EXPECT_EQ(sink.pages.size(), c.pages);
    }
}

// A file whose only strip is cut short by the end of the file (its directory
// comes first) holds too few bytes for its rows and is refused before any
// row, as a crafted one is; but it is called damaged, in the words a picture
// read from a damaged file has, so that what shows the refusal says so.
TEST_F(CLoadTiffTest, AFileCutInsideItsOnlyStripIsRefusedAsDamaged)
{
    // One uncompressed strip of 64 * 48 = 3072 bytes that lies behind the directory, at the very
    // end of the file.
    const Bytes whole = QV::Test::BuildDirectoryFirstTiff(64, 48, 48, false);
    QV::Test::TempFolder folder;
    QV::Test::WriteBytes(folder.path / "whole.tif", whole);
    // Where tiffinfo gives an answer, it confirms that the hand-built file is a TIFF of the
    // intended size, apart from what this loader thinks of it.
    if (const auto info = QV::Test::ToolOutput("tiffinfo '" + folder.Native("whole.tif") + "' 2>&1")) {
        EXPECT_NE(info->find("Image Width: 64 Image Length: 48"), std::string::npos) << *info;
    }
    // Takes off the last 1536 bytes, half of the strip: 24 of the 48 rows remain, and the
    // directory is untouched.
    const Bytes cut(whole.begin(), whole.end() - 64 * 48 / 2);
    RecordingSink sink;
    const std::string detail = QV::Test::InvalidFileDetail([&] { ReadTiff(cut, sink); });
    EXPECT_EQ(detail.rfind("TIFF: 64x48x8 Tiff ", 0), 0u) << detail;
    EXPECT_NE(detail.find(", damaged: the file ends before its last row"), std::string::npos) << detail;
    EXPECT_TRUE(sink.pages.empty());

    // The uncut file must read, so the refusal above is due to the missing bytes and to nothing
    // else in the file.
    RecordingSink wholeSink;
    ASSERT_TRUE(ReadTiff(whole, wholeSink));
    EXPECT_EQ(wholeSink.pages.size(), 1u);
}

// libtiff writes a file's directory after its data: cut short anywhere, such
// a file names a directory past its end, and is called damaged too, in
// either byte order and as BigTIFF. A header whose directory is in the file
// but unreadable is no such file.
TEST_F(CLoadTiffTest, AFileCutBeforeItsDirectoryIsRefusedAsDamaged)
{
    // Copies four characters by count because the marks contain a zero byte, at which a string
    // would end. The rest of the 64 bytes is filled with 0x55, so a directory at 5000 (0x1388)
    // lies beyond the end, while one at 16 lies inside but claims 0x5555 = 21845 entries.
    const auto header = [](const char* start, std::initializer_list<uint8_t> rest) {
        Bytes bytes(start, start + 4);
        bytes.insert(bytes.end(), rest);
        bytes.resize(64, 0x55);
        return bytes;
    };
    const struct {
        const char* name;
        Bytes file;
        bool damaged;
    } cases[] = {
        {"MM, directory at 5000", header("MM\0*", {0, 0, 0x13, 0x88}), true},
        {"BigTIFF, directory at 5000", header("II+\0", {8, 0, 0, 0, 0x88, 0x13, 0, 0, 0, 0, 0, 0}), true},
        {"II, directory at 16 of bad entries", header("II*\0", {16, 0, 0, 0}), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingSink sink;
        const std::string detail = QV::Test::InvalidFileDetail([&] { ReadTiff(c.file, sink); });
        // The third case has to throw as well, but with another text: its directory is within the
        // file, so the file was not cut before it.
        EXPECT_EQ(detail == "TIFF, damaged: the file ends before its directory", c.damaged) << detail;
    }
    // As ImageMagick writes one, cut to its first third.
    if (!QV::Test::ToolInstalled("convert"))
        GTEST_SKIP() << "ImageMagick's convert is not installed";
    QV::Test::TempFolder folder;
    const auto made = QV::Test::ToolOutput("convert -size 40x30 gradient:blue-white -compress none '" +
                                           folder.Native("whole.tif") + "'");
    const Bytes whole = QV::Test::ReadBytes(folder.path / "whole.tif");
    // 40 x 30 pixels of three bytes are 3600 bytes, so a smaller file means that convert did not
    // do what was asked; its output is then shown.
    ASSERT_GT(whole.size(), 3000u) << made.value_or("");
    // The first third holds the header and some pixels, while the header still names a directory
    // after the last pixel.
    const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() / 3));
    RecordingSink sink;
    EXPECT_EQ(QV::Test::InvalidFileDetail([&] { ReadTiff(cut, sink); }),
              "TIFF, damaged: the file ends before its directory");
}

} // namespace
