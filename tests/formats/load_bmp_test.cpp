/*
 * Exercises CLoadBmp in both directions with GoogleTest. Reading tests build a BMP in memory from
 * a BmpFixture, run it through the loader and compare what the RecordingSink collected with the
 * bytes that went in; one takes its files from ImageMagick instead. Writing tests encode an Image
 * into a blob, check header fields at fixed offsets, and read the result back through the same
 * loader and through FreeImage. The sink, the status and the written bytes live in the test
 * fixture, so a test must call Read or Write before it looks at them.
 */
#include "formats/bmp/load_bmp.h"

#include <gtest/gtest.h>

#include <cstring>

#include "base/exceptions.h"
#include "base/file_fixtures.h"
#include "base/recording_status.h"
#include "base/stream_blob.h"
#include "formats/bmp_fixture.h"
#include "formats/freeimage_fixture.h"
#include "formats/image_magick.h"
#include "formats/invalid_file_detail.h"
#include "formats/recording_sink.h"
#include "imaging/heap_balance.h"
#include "imaging/image_surface_lock.h"

namespace {

using QV::Test::BmpFixture;
using QV::Test::Bytes;
using QV::Test::RecordingSink;

// Values of the header's compression field: 3 means that channel masks describe the pixels, 1
// means run-length encoded 8-bit indices.
constexpr uint32_t kBitFields = 3;
constexpr uint32_t kRle8 = 1;

// Holds the results of the last Read in sink and of the last Write in written. The pixel helpers
// look at the first recorded page only, so they need a Read that delivered one.
class CLoadBmpTest : public QV::Test::HeapBalanced {
protected:
    // Returns the loader's own result and lets its exceptions through, because the refusal test
    // tells a plain false from an exception with a detail text.
    bool Read(const Bytes& bytes)
    {
        // A fresh sink for each call: tests read many files in a loop, and pages left from the
        // previous file would spoil the page counts and the check that a refused file made no
        // calls.
        sink = RecordingSink();
        const QV::Blob blob = QV::Test::ToBlob(bytes);
        QV::StreamConstBlob stream(blob);
        CLoadBmp loader;
        return loader.Read(L"", stream, sink, QV::g_NullStatus);
    }
    // Fills written even when the loader returns false, so a caller must check the result before
    // trusting the bytes.
    bool Write(const QV::Image& image)
    {
        QV::Blob blob;
        QV::StreamBlob stream(&blob);
        CLoadBmp loader;
        const bool result = loader.Write(L"", stream, image, status);
        // The stream is closed before its blob is copied, so the copy is taken after the last step
        // of writing.
        stream.Close(nullptr);
        written.assign(blob.Data(), blob.Data() + blob.Size());
        return result;
    }
    // The page row y (from the top), the first `bytes` of it.
    Bytes Row(int y, std::size_t bytes) const
    {
        // The at() calls turn a missing page or row into an exception instead of a stray read. The
        // byte count is not checked: it must not exceed the length of the recorded row.
        const Bytes& row = sink.pages.at(0).rows.at(static_cast<std::size_t>(y));
        return Bytes(row.begin(), row.begin() + static_cast<std::ptrdiff_t>(bytes));
    }
    uint32_t Pixel32(int x, int y) const
    {
        uint32_t value = 0;
        std::memcpy(&value, sink.pages.at(0).rows.at(static_cast<std::size_t>(y)).data() + 4 * x, 4);
        return value;
    }
    // Bytes in memory order: blue, green, red, so pure red reads as {0, 0, 255}. The offset of 3 *
    // x holds only for pages with 24 bits per pixel.
    std::vector<uint8_t> Pixel24(int x, int y) const
    {
        const uint8_t* p = sink.pages.at(0).rows.at(static_cast<std::size_t>(y)).data() + 3 * x;
        return {p[0], p[1], p[2]};
    }

    RecordingSink sink;
    QV::Test::RecordingStatus status;
    Bytes written;
};

// Compares the three colour channels one by one and ignores the top byte, so alpha or filler never
// counts as a difference. Channels are cast to int before subtracting, since an unsigned
// difference below zero would wrap to a huge value.
void ExpectNear(uint32_t got, uint32_t expected, int tolerance, const char* what)
{
    for (const int shift : {0, 8, 16})
        EXPECT_LE(std::abs(static_cast<int>((got >> shift) & 0xFF) - static_cast<int>((expected >> shift) & 0xFF)),
                  tolerance)
            << what << ": 0x" << std::hex << got << " for 0x" << expected;
}

// Reads a little-endian value byte by byte, which works at unaligned offsets such as 2 or 14. The
// caller must make sure that at + 3 is inside the data.
uint32_t Le32(const Bytes& bytes, std::size_t at)
{
    return uint32_t{bytes[at]} | uint32_t{bytes[at + 1]} << 8 | uint32_t{bytes[at + 2]} << 16 |
           uint32_t{bytes[at + 3]} << 24;
}

// Gives neighbouring entries different values in all three channels, so swapped channels or a
// shifted table show up: entry 0 is 0x400000, entry 1 is 0x410203. The mask keeps the top byte 0
// once the sum grows past 24 bits.
std::vector<uint32_t> Ramp(std::size_t entries)
{
    std::vector<uint32_t> palette;
    for (std::size_t i = 0; i < entries; ++i)
        palette.push_back(static_cast<uint32_t>(i * 0x010203 + 0x400000) & 0xFFFFFF);
    return palette;
}

TEST_F(CLoadBmpTest, ReadsUncompressedRowsOfEveryDepthUpright)
{
    const struct {
        uint16_t bitCount;
        std::size_t paletteEntries;
        QV::PixelFormat format;
    } cases[] = {{1, 2, QV::PixelFormat1},   {4, 16, QV::PixelFormat4},   {8, 256, QV::PixelFormat8},
                 {16, 0, QV::PixelFormat555}, {24, 0, QV::PixelFormat24}, {32, 0, QV::PixelFormat32}};
    for (const auto& c : cases) {
        // A positive height means rows stored from the bottom up, a negative one from the top
        // down. Both must give the same upright page.
        for (const int32_t height : {3, -3}) {
            SCOPED_TRACE(testing::Message() << c.bitCount << " bits, height " << height);
            BmpFixture fixture;
            fixture.bitCount = c.bitCount;
            fixture.height = height;
            fixture.palette = Ramp(c.paletteEntries);
            ASSERT_TRUE(Read(QV::Test::BuildBmp(fixture)));
            ASSERT_EQ(sink.pages.size(), 1u);
            EXPECT_EQ(sink.pages[0].format, c.format);
            EXPECT_EQ(sink.pages[0].palette, fixture.palette);
            const Bytes rows = QV::Test::BmpPatternRows(fixture);
            // Rows in the file are padded to four bytes: five pixels take 4 bytes at 1 bit, 12 at
            // 16 bits and 16 at 24 bits. The comparison below covers the padding too.
            const std::size_t stride = QV::Test::BmpStride(5, c.bitCount);
            for (int y = 0; y < 3; ++y) {
                // For height 3 the page's top row, y = 0, is stored row 2; for height -3 it is
                // stored row 0.
                const std::size_t stored = static_cast<std::size_t>(height > 0 ? 2 - y : y);  // file order
                EXPECT_EQ(Row(y, stride), Bytes(rows.begin() + static_cast<std::ptrdiff_t>(stored * stride),
                                                rows.begin() + static_cast<std::ptrdiff_t>((stored + 1) * stride)))
                    << "row " << y;
            }
            const std::wstring bits = std::to_wstring(QV::GetBitsPerPixel(c.format));
            // The text keeps the sign of the height, as in "5x-3x24 Windows Bitmap", while
            // OriginalImageSize below must be positive for both orders.
            EXPECT_EQ(sink.statistics, L"5x" + std::to_wstring(height) + L"x" + bits + L" Windows Bitmap");
            EXPECT_EQ(sink.loaderName, L"MicrosoftWindowsBitmap");
            EXPECT_EQ(sink.properties.XPelsPerMeter, 3780);
            EXPECT_EQ(sink.properties.YPelsPerMeter, 2835);
            EXPECT_EQ(sink.properties.OriginalImageSize.cx, 5);
            EXPECT_EQ(sink.properties.OriginalImageSize.cy, 3);
            EXPECT_EQ(sink.properties.OriginalBpp, c.format);
        }
    }
}

// Where the colour table ends and the bits begin.
TEST_F(CLoadBmpTest, FindsTheBitsByTheOffsetFieldOrAfterTheColourTable)
{
    // Built once, since every case below stores the same 8-bit pixels and differs only in what
    // comes before them.
    const Bytes rows = [] {
        BmpFixture f;
        f.bitCount = 8;
        return QV::Test::BmpPatternRows(f);
    }();
    // With the whole table the bits start at 14 + 40 + 4 * 256 = 1078, with seven colours at 82,
    // and with the gap at 1087, which only the offset field can tell. A count of 1000000 has to be
    // taken as 256; otherwise the table would seem to run past the end of the file.
    const struct {
        const char* name;
        uint32_t coloursUsed;
        std::size_t tableEntries;
        std::size_t gap;
        bool offsetField;
    } cases[] = {
        {"no colours counted: the whole table", 0, 256, 0, false},
        {"a short table", 7, 7, 0, false},
        {"a gap, found by the offset", 0, 256, 9, true},
        {"a count beyond any table, with the offset", 1000000, 256, 0, true},
        {"a count beyond any table, without the offset", 1000000, 256, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BmpFixture fixture;
        fixture.bitCount = 8;
        fixture.coloursUsed = c.coloursUsed;
        fixture.palette = Ramp(c.tableEntries);
        fixture.gap = c.gap;
        fixture.offsetField = c.offsetField;
        ASSERT_TRUE(Read(QV::Test::BuildBmp(fixture)));
        ASSERT_EQ(sink.pages.size(), 1u);
        std::vector<uint32_t> palette = fixture.palette;
        palette.resize(256, 0);
        // Entries the file does not supply keep their grey: with seven colours stored, entry 7
        // must be 0x070707.
        for (std::size_t i = c.tableEntries; i < 256; ++i)
            palette[i] = static_cast<uint32_t>(i * 0x010101);  // a new page's grey ramp
        EXPECT_EQ(sink.pages[0].palette, palette);
        // A table length wrong by even one entry would move the start of the bits by four bytes
        // and show up here.
        EXPECT_EQ(Row(2, 8), Bytes(rows.begin(), rows.begin() + 8));  // the bottom row, stored first
    }
}

TEST_F(CLoadBmpTest, ReadsTheLargerHeadersOfCurrentTools)
{
    // 52 and 56 bytes: Adobe's headers with the colour masks, and the alpha
    // mask too; 108 and 124: V4 and V5.
    for (const uint32_t headerBytes : {52u, 56u, 108u, 124u}) {
        SCOPED_TRACE(headerBytes);
        // First a plain 24-bit file, to show that a longer header moves the start of the bits and
        // changes nothing else.
        BmpFixture plain;
        plain.headerBytes = headerBytes;
        ASSERT_TRUE(Read(QV::Test::BuildBmp(plain)));
        ASSERT_EQ(sink.pages.size(), 1u);
        EXPECT_EQ(sink.pages[0].format, QV::PixelFormat24);
        const Bytes rows = QV::Test::BmpPatternRows(plain);
        EXPECT_EQ(Row(2, 15), Bytes(rows.begin(), rows.begin() + 15));

        // Bit fields: the masks inside the header, alpha among them.
        BmpFixture fields;
        fields.headerBytes = headerBytes;
        fields.bitCount = 32;
        fields.compression = kBitFields;
        // An unusual channel order, so that copying the pixels unchanged would fail. The first
        // pixel's bytes 80 11 22 33 form 0x33221180, from which the masks take red 0x11, green
        // 0x22, blue 0x33 and alpha 0x80.
        fields.masks = {0x0000FF00, 0x00FF0000, 0xFF000000, 0x000000FF};  // red, green, blue, alpha
        fields.width = 2;
        fields.height = 1;
        fields.rows = {0x80, 0x11, 0x22, 0x33, 0xFF, 0x44, 0x55, 0x66};
        ASSERT_TRUE(Read(QV::Test::BuildBmp(fields)));
        ASSERT_EQ(sink.pages.size(), 1u);
        // Headers with an alpha mask give a page with alpha: blue, green, red, alpha.
        if (headerBytes >= 56) {
            EXPECT_EQ(sink.pages[0].format, QV::PixelFormat32Alpha);
            EXPECT_EQ(Bytes(sink.pages[0].rows[0].begin(), sink.pages[0].rows[0].begin() + 8),
                      (Bytes{0x33, 0x22, 0x11, 0x80, 0x66, 0x55, 0x44, 0xFF}));
        } else {
            EXPECT_EQ(Pixel24(0, 0), (std::vector<uint8_t>{0x33, 0x22, 0x11}));
            EXPECT_EQ(Pixel24(1, 0), (std::vector<uint8_t>{0x66, 0x55, 0x44}));
        }

        // An alpha byte that is 0 everywhere is a byte left unused: opaque.
        fields.rows = {0x00, 0x11, 0x22, 0x33, 0x00, 0x44, 0x55, 0x66};
        ASSERT_TRUE(Read(QV::Test::BuildBmp(fields)));
        // Also proves that the page has three bytes per pixel, whatever the header size: on a
        // four-byte page, offset 3 would be the first pixel's alpha and not the second pixel's
        // blue.
        EXPECT_EQ(Pixel24(1, 0), (std::vector<uint8_t>{0x66, 0x55, 0x44}));
    }
}

// The shared DIB decoder's other paths: bit fields after a classic header and
// run-length encoding.
TEST_F(CLoadBmpTest, DecodesBitFieldsAndRunLengths)
{
    BmpFixture fields;
    fields.bitCount = 16;
    fields.compression = kBitFields;
    // Five bits of red, six of green and five of blue. After the 40-byte header these masks stand
    // where a colour table would.
    fields.masks = {0xF800, 0x07E0, 0x001F};
    fields.width = 2;
    fields.height = 1;
    fields.rows = {0x00, 0xF8, 0xE0, 0x07};  // pure red, pure green
    ASSERT_TRUE(Read(QV::Test::BuildBmp(fields)));
    // The largest five-bit value, 31, has to become 255; shifting it left by three would give only
    // 248. The same holds for the six-bit green below.
    EXPECT_EQ(Pixel24(0, 0), (std::vector<uint8_t>{0, 0, 255}));
    EXPECT_EQ(Pixel24(1, 0), (std::vector<uint8_t>{0, 255, 0}));

    BmpFixture runs;
    runs.bitCount = 8;
    runs.compression = kRle8;
    runs.width = 4;
    runs.height = 2;
    runs.coloursUsed = 3;
    runs.palette = {0x000000, 0xFF0000, 0x00FF00};
    // Pairs of count and palette index: four pixels of 1, then 0 0 ends the row; two of 2 and two
    // of 1 follow, and 0 1 ends the bitmap.
    runs.rows = {4, 1, 0, 0, 2, 2, 2, 1, 0, 1};  // bottom row red, top row green then red
    ASSERT_TRUE(Read(QV::Test::BuildBmp(runs)));
    ASSERT_EQ(sink.pages.size(), 1u);
    // Run-length data arrives as decoded 24-bit colours, without palette indices, unlike the
    // uncompressed 8-bit files above.
    EXPECT_EQ(sink.pages[0].format, QV::PixelFormat24);
    EXPECT_EQ(Pixel24(0, 1), (std::vector<uint8_t>{0, 0, 255}));
    EXPECT_EQ(Pixel24(1, 0), (std::vector<uint8_t>{0, 255, 0}));
    EXPECT_EQ(Pixel24(2, 0), (std::vector<uint8_t>{0, 0, 255}));
    // The depth in the text is the file's 8 bits, not the 24 of the delivered page.
    EXPECT_EQ(sink.statistics, L"4x2x8 Windows Bitmap");
}

TEST_F(CLoadBmpTest, RowsACutFileDoesNotReachStayBlack)
{
    BmpFixture fixture;
    // Three rows of 16 bytes make 48, so 28 remain: the whole bottom row, which is stored first,
    // and 12 bytes of the middle one.
    fixture.truncate = 20;  // the top row and four bytes of the middle one
    ASSERT_TRUE(Read(QV::Test::BuildBmp(fixture)));
    const Bytes rows = QV::Test::BmpPatternRows(fixture);
    EXPECT_EQ(Row(2, 15), Bytes(rows.begin(), rows.begin() + 15));
    // The 12 bytes that survive hold four pixels; the fifth pixel of the row must come out as
    // zeros.
    Bytes middle(rows.begin() + 16, rows.begin() + 28);
    middle.resize(15, 0);
    EXPECT_EQ(Row(1, 15), middle);
    EXPECT_EQ(Row(0, 15), Bytes(15, 0));
}

TEST_F(CLoadBmpTest, RefusesWhatIsNoBitmapItReads)
{
    // Applies a single change to an otherwise valid fixture, so each refusal can be traced to the
    // field that was altered.
    const auto with = [](auto change) {
        BmpFixture fixture;
        change(fixture);
        return QV::Test::BuildBmp(fixture);
    };
    // Without the "BM" mark the loader returns false; once the mark is there, a defect raises an
    // exception with a detail text. The last two cases guard the size arithmetic: -2^31 has no
    // positive counterpart in 32 bits, and 2^31 - 1 columns of 24 bits need more than 6 billion
    // bytes a row.
    const struct {
        const char* name;
        Bytes file;
        const char* detail;  // null: false
    } cases[] = {
        {"empty", Bytes(), nullptr},
        {"not a bitmap", Bytes(30, 0), nullptr},
        {"headers only half there", [] { Bytes b(30, 0); b[0] = 'B'; b[1] = 'M'; return b; }(),
         "BMP: the file ends inside its header"},
        {"an OS/2 core header", with([](BmpFixture& f) { f.headerBytes = 12; }), "BMP: an information header of 12 bytes"},
        {"a 64-byte OS/2 header", with([](BmpFixture& f) { f.headerBytes = 64; }), "BMP: an information header of 64 bytes"},
        {"two planes", with([](BmpFixture& f) { f.planes = 2; }), "BMP: 2 planes"},
        {"a colour table beyond the end", with([](BmpFixture& f) { f.bitCount = 8; f.coloursUsed = 200; f.palette = Ramp(3); }), "BMP: the file ends inside its colour table"},
        {"no width", with([](BmpFixture& f) { f.width = 0; }), "BMP: a bitmap of 24 bits, compression 0, cannot be decoded"},
        {"JPEG inside", with([](BmpFixture& f) { f.compression = 4; }), "BMP: a bitmap of 24 bits, compression 4, cannot be decoded"},
        {"a larger header cut short", with([](BmpFixture& f) { f.headerBytes = 124; f.truncate = 60; }), "BMP: the file ends inside its header"},
        {"bit-field masks cut short",
         with([](BmpFixture& f) { f.bitCount = 16; f.compression = 3; f.masks = {0xF800, 0x07E0, 0x001F}; f.truncate = 42; }), "BMP: the file ends inside its colour table"},
        {"2^31 rows top-down", with([](BmpFixture& f) { f.height = INT32_MIN; f.rows = Bytes(64, 0); }), "BMP: a bitmap of 24 bits, compression 0, cannot be decoded"},
        {"2^31 - 1 columns", with([](BmpFixture& f) { f.width = INT32_MAX; f.rows = Bytes(64, 0); }), "BMP: a bitmap of 24 bits, compression 0, cannot be decoded"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.detail == nullptr)
            EXPECT_FALSE(Read(c.file));
        else
            EXPECT_EQ(QV::Test::InvalidFileDetail([&] { Read(c.file); }), c.detail);
        // The loader has to finish its checks before it touches the sink, so that a refused file
        // leaves no half-delivered page behind.
        EXPECT_TRUE(sink.calls.empty());
    }
}

// ImageMagick writes the 124-byte header ("BMP:"), with bit fields and alpha
// when the picture has alpha.
TEST_F(CLoadBmpTest, ReadsWhatImageMagickWrites)
{
    QV::Test::TempFolder folder;
    // A width of 11 gives 33 bytes a row at 24 bits, so ImageMagick has to pad its rows to 36 and
    // the loader must skip the padding.
    const int width = 11, height = 5;
    std::string ppm = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                ppm.push_back(static_cast<char>(QV::Test::PatternSample(x, y, c)));
    const std::string source = folder.Native("source.ppm");
    QV::Test::WriteBytes(source, Bytes(ppm.begin(), ppm.end()));
    for (const bool alpha : {false, true}) {
        SCOPED_TRACE(alpha ? "with alpha" : "without alpha");
        const std::string target = folder.Native(alpha ? "alpha.bmp" : "plain.bmp");
        std::vector<std::string> args = {source};
        if (alpha)
            args.insert(args.end(), {"-alpha", "set"});
        args.push_back("BMP:" + target);
        std::string why;
        // An ASSERT, because without the converted file nothing below has any meaning; why carries
        // the reason into the failure message.
        ASSERT_TRUE(QV::Test::RunConvert(args, &why)) << why;
        const Bytes file = QV::Test::ReadBytes(target);
        // 14 bytes of file header and the 4-byte header size must be present before Le32 reads at
        // offset 14.
        ASSERT_GE(file.size(), 18u);
        EXPECT_EQ(Le32(file, 14), 124u) << "the header ImageMagick wrote";
        ASSERT_TRUE(Read(file));
        ASSERT_EQ(sink.pages.size(), 1u);
        EXPECT_EQ(sink.pages[0].format, alpha ? QV::PixelFormat32Alpha : QV::PixelFormat24);
        if (alpha) {
            EXPECT_EQ(sink.pages[0].rows[0][3], 255);  // "-alpha set": opaque
        }
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // Counts back from the end of the PPM, so the length of its text header does not
                // matter: pixel 0,0 lies 3 * 55 = 165 bytes before the end, pixel 10,4 only 3.
                const char* rgb = ppm.data() + ppm.size() - 3 * (width * (height - y) - x);
                const uint8_t* p = sink.pages[0].rows[static_cast<std::size_t>(y)].data() +
                                   (sink.pages[0].format == QV::PixelFormat24 ? 3 : 4) * x;
                // PPM samples come as red, green, blue and page bytes as blue, green, red, hence
                // the reversed indices.
                EXPECT_EQ((std::vector<uint8_t>{p[0], p[1], p[2]}),
                          (std::vector<uint8_t>{static_cast<uint8_t>(rgb[2]), static_cast<uint8_t>(rgb[1]),
                                                static_cast<uint8_t>(rgb[0])}))
                    << "pixel " << x << "," << y;
            }
    }
}

TEST_F(CLoadBmpTest, WritesAPalettePageWithItsTable)
{
    QV::Image image;
    QV::Page page = image.Create(5, 3, QV::PixelFormat8);
    for (int i = 0; i < 256; ++i)
        page.GetPalette()[i] = static_cast<uint32_t>(i * 0x030201);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            page.GetRow(y)[x] = static_cast<uint8_t>(y * 10 + x);
    image.Properties.XPelsPerMeter = 1000;
    image.Properties.YPelsPerMeter = 2000;
    ASSERT_TRUE(Write(image));
    EXPECT_EQ(status.Of(L"SetStatusText"), std::vector<std::wstring>{L"Encoding Microsoft Windows bitmap"});
    // 14 bytes of file header, 40 of information header and 256 table entries of 4 bytes make
    // 1078; each row of five indices is padded to 8.
    ASSERT_EQ(written.size(), 1078u + 3 * 8);
    EXPECT_EQ(written[0], 'B');
    EXPECT_EQ(written[1], 'M');
    EXPECT_EQ(Le32(written, 2), 1078u + 24);  // file size
    EXPECT_EQ(Le32(written, 10), 1078u);      // the bits
    EXPECT_EQ(Le32(written, 14), 40u);
    EXPECT_EQ(Le32(written, 18), 5u);
    // A positive height, which announces the bottom-up order checked at the end of the file's
    // bytes.
    EXPECT_EQ(Le32(written, 22), 3u);
    EXPECT_EQ(written[28], 8);
    EXPECT_EQ(Le32(written, 30), 0u);   // uncompressed
    EXPECT_EQ(Le32(written, 34), 24u);
    EXPECT_EQ(Le32(written, 38), 1000u);
    EXPECT_EQ(Le32(written, 42), 2000u);
    EXPECT_EQ(Le32(written, 46), 256u);  // colours used
    // Entry 7 starts at 54 + 28 = 82 and must hold 0x150E07.
    EXPECT_EQ(Le32(written, 54 + 4 * 7), 7u * 0x030201);
    EXPECT_EQ(written[1078], 20);  // the bottom row first
    EXPECT_EQ(written[1078 + 16], 0);

    ASSERT_TRUE(Read(written));
    EXPECT_EQ(sink.pages[0].format, QV::PixelFormat8);
    EXPECT_EQ(Row(1, 5), (Bytes{10, 11, 12, 13, 14}));
}

// Pages of every format read back (by this loader and by FreeImage's) as the
// program shows them; 32-bit pages with alpha blended over their background.
TEST_F(CLoadBmpTest, WritesEveryFormatAsItIsShown)
{
    // The bit count is what the file must store. A 2-bit page is widened to 4 bits, while both
    // special 8-bit formats stay at 8.
    const struct {
        QV::PixelFormat format;
        int bitCount;
    } cases[] = {{QV::PixelFormat1, 1},    {QV::PixelFormat2, 4},   {QV::PixelFormat4, 4},
                 {QV::PixelFormat8, 8},    {QV::PixelFormat8Alpha, 8}, {QV::PixelFormat8GrayScale, 8},
                 {QV::PixelFormat555, 16}, {QV::PixelFormat565, 16}, {QV::PixelFormat24, 24},
                 {QV::PixelFormat32, 32},  {QV::PixelFormat32Alpha, 32}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        QV::Image image;
        QV::Page page = image.Create(7, 3, c.format);
        // Fills the whole stride, padding included, so unused bytes at the end of a row are not
        // conveniently zero.
        for (int y = 0; y < 3; ++y)
            for (int64_t i = 0; i < page.GetStride(); ++i)
                page.GetRow(y)[i] = QV::Test::PatternSample(static_cast<int>(i), y, 0);
        for (int i = 0; i < page.GetPaletteSize(); ++i)
            page.GetPalette()[i] = static_cast<uint32_t>(i * 0x050301 + 0x102030) & 0xFFFFFF;
        // An unusual colour, so that blending pixels with alpha over black or white instead would
        // be noticed.
        page->BackgroundColor = 0x204060;
        ASSERT_TRUE(Write(image));
        EXPECT_EQ(written[28], c.bitCount);
        // The page as the program renders it is the reference. Stored bytes cannot be compared,
        // because the file may use another depth or hold blended colours.
        const QV::RefPtr<QV::IImageSurfaceLock> shown = QV::CImageLockBase::Create(page);

        ASSERT_TRUE(Read(written));
        QV::Image back;
        // Rebuilds a page from what the sink recorded, so that both sides go through the same
        // rendering.
        QV::Page readPage = back.CreatePage(sink.pages[0].rect, sink.pages[0].format);
        std::copy(sink.pages[0].palette.begin(), sink.pages[0].palette.end(), readPage.GetPalette());
        for (int y = 0; y < 3; ++y)
            std::copy(sink.pages[0].rows[y].begin(), sink.pages[0].rows[y].end(), readPage.GetRow(y));
        const QV::RefPtr<QV::IImageSurfaceLock> read = QV::CImageLockBase::Create(readPage);

        const QV::Platform::FreeImageBitmap other = QV::Test::LoadWithFreeImage(FIF_BMP, written);
        ASSERT_TRUE(other);
        for (int y = 0; y < 3; ++y) {
            uint32_t expected[7], got[7];
            shown->RenderLine(expected, y, 0, 7);
            read->RenderLine(got, y, 0, 7);
            // Five-bit channels widen by shifting in the program, by repeating
            // their bits in the bit-field decoder and by scaling in FreeImage.
            const int tolerance = c.bitCount == 16 ? 7 : 0;
            for (int x = 0; x < 7; ++x) {
                ExpectNear(got[x], expected[x], tolerance, "read back");
                RGBQUAD colour{};
                // FreeImage counts rows from the bottom, so its row 2 is the page's row 0.
                const unsigned row = static_cast<unsigned>(2 - y);
                BYTE index = 0;
                // Succeeds only for bitmaps with a palette; for deeper ones the call fails and the
                // colour is read directly.
                if (FreeImage_GetPixelIndex(other.get(), static_cast<unsigned>(x), row, &index))
                    colour = FreeImage_GetPalette(other.get())[index];
                else
                    FreeImage_GetPixelColor(other.get(), static_cast<unsigned>(x), row, &colour);
                // Puts the channels together as 0xRRGGBB, the layout ExpectNear compares with the
                // rendered line.
                ExpectNear(colour.rgbBlue | colour.rgbGreen << 8 | colour.rgbRed << 16u, expected[x], tolerance,
                           "FreeImage");
            }
        }
    }
}

// A writer that fails after some bytes.
class FailingStream : public QV::StreamBlob {
public:
    FailingStream(QV::Blob* blob, std::size_t room) : StreamBlob(blob), m_room(room) {}
    bool Write(const void* buffer, DWORD count, DWORD* written) override
    {
        const DWORD now = static_cast<DWORD>(std::min<std::size_t>(count, m_room));
        m_room -= now;
        StreamBlob::Write(buffer, now, written);
        return now == count;
    }

private:
    // Bytes that can still be accepted; it only shrinks and cannot go below zero, since no more
    // than this amount is subtracted.
    std::size_t m_room;
};

TEST_F(CLoadBmpTest, FailsWithoutAPageOrWhenAWriteFails)
{
    // An image without pages has nothing to encode, and the writer must say so by returning false.
    EXPECT_FALSE(Write(QV::Image()));
    QV::Image image;
    image.Create(40, 30, QV::PixelFormat24);
    // The stream gives out inside the 14-byte file header, just after the 54 bytes of headers, and
    // in the middle of the 3600 bytes of pixels. Each failure has to reach the caller, wherever it
    // happens.
    for (const std::size_t room : {10u, 60u, 1000u}) {
        SCOPED_TRACE(room);
        QV::Blob blob;
        FailingStream stream(&blob, room);
        CLoadBmp loader;
        EXPECT_FALSE(loader.Write(L"", stream, image, status));
    }
}

} // namespace
