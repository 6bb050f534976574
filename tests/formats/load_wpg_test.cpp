#include "formats/wpg/load_wpg.h"

#include <gtest/gtest.h>

#include "base/stream_blob.h"
#include "formats/recording_sink.h"
#include "imaging/pixel_budget.h"
#include "formats/wpg_fixture.h"
#include "imaging/heap_balance.h"

namespace {

using QV::Test::Bytes;
using QV::Test::RecordingSink;
using QV::Test::WpgFile;

class CLoadWpgTest : public QV::Test::HeapBalanced {
protected:
    bool Read(const Bytes& bytes)
    {
        sink = RecordingSink();
        const QV::Blob blob = QV::Test::ToBlob(bytes);
        QV::StreamConstBlob stream(blob);
        CLoadWpg loader;
        return loader.Read(L"", stream, sink, QV::g_NullStatus);
    }

    // The first `bytes` of a delivered row.
    Bytes Row(std::size_t page, int y, std::size_t bytes) const
    {
        const Bytes& row = sink.pages.at(page).rows.at(static_cast<std::size_t>(y));
        return Bytes(row.begin(), row.begin() + static_cast<std::ptrdiff_t>(std::min(bytes, row.size())));
    }

    RecordingSink sink;
};

// Rows of the pattern, `rowBytes` each.
std::vector<Bytes> PatternRows(int height, std::size_t rowBytes)
{
    std::vector<Bytes> rows(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y)
        for (std::size_t i = 0; i < rowBytes; ++i)
            rows[static_cast<std::size_t>(y)].push_back(i < 5 ? 0x33 : QV::Test::PatternSample(static_cast<int>(i), y, 0));
    return rows;
}

TEST_F(CLoadWpgTest, DeliversEveryBitmapOfBothVersionsAsAPage)
{
    const struct {
        const char* name;
        int version;
        int bits;
        int depthCode;  // version 2
        int compression;
        QV::PixelFormat format;
    } cases[] = {
        {"WPG1, 1 bit", 1, 1, 0, 1, QV::PixelFormat1},
        {"WPG1, 2 bits", 1, 2, 0, 1, QV::PixelFormat2},
        {"WPG1, 4 bits", 1, 4, 0, 1, QV::PixelFormat4},
        {"WPG1, 8 bits", 1, 8, 0, 1, QV::PixelFormat8},
        {"WPG2, 8 bits raw", 2, 8, 4, 0, QV::PixelFormat8},
        {"WPG2, 4 bits RLE", 2, 4, 3, 1, QV::PixelFormat4},
        {"WPG2, 24 bits RLE", 2, 24, 8, 1, QV::PixelFormat24},
        {"WPG2, 1 bit raw", 2, 1, 1, 0, QV::PixelFormat1},
    };
    const int width = 37, height = 6;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t rowBytes = (static_cast<std::size_t>(c.bits) * width + 7) / 8;
        std::vector<Bytes> rows = PatternRows(height, rowBytes);
        rows[3] = rows[2];  // a row repeat in version 1
        WpgFile file(c.version);
        if (c.version == 1) {
            file.Bitmap1(width, height, static_cast<uint16_t>(c.bits), QV::Test::EncodeWpg1(rows));
        } else {
            Bytes data;
            for (const Bytes& row : rows)
                data.insert(data.end(), row.begin(), row.end());
            file.Record(1, {0, 0, 0, 0, 0})  // start
                .Bitmap2(width, height, static_cast<uint8_t>(c.depthCode), static_cast<uint8_t>(c.compression),
                         c.compression == 0 ? data : QV::Test::EncodeWpg2(rows));
        }
        file.Bitmap1(1, 1, 8, {0x01, 0x05});  // a second page (in version 2 an unknown record, skipped)
        ASSERT_TRUE(Read(file));
        ASSERT_EQ(sink.pages.size(), c.version == 1 ? 2u : 1u);
        EXPECT_EQ(sink.Of(L"CreatePage")[0], L"0,0,37,6 format " + std::to_wstring(c.format) + L" any order");
        for (int y = 0; y < height; ++y) {
            Bytes expected = rows[static_cast<std::size_t>(y)];
            if (c.bits == 24)
                for (std::size_t i = 0; i + 2 < expected.size(); i += 3)
                    std::swap(expected[i], expected[i + 2]);  // R, G, B in the file; B, G, R in the page
            EXPECT_EQ(Row(0, y, rowBytes), expected) << "row " << y;
        }
        EXPECT_EQ(sink.finishes, static_cast<int>(sink.pages.size()));
        // The reader sets none of these.
        EXPECT_TRUE(sink.Of(L"SetStatistics").empty());
        EXPECT_TRUE(sink.Of(L"SetLoaderName").empty());
    }
}

TEST_F(CLoadWpgTest, PaletteRecordsGiveTheirColoursExactly)
{
    Bytes rgb;
    for (int i = 0; i < 16; ++i)
        for (int c = 0; c < 3; ++c)
            rgb.push_back(static_cast<uint8_t>(i * 16 + c * 5));
    rgb[0] = 0xFF;  // entry 0 red
    rgb[1] = rgb[2] = 0;
    ASSERT_TRUE(Read(WpgFile(1).Palette1(0, 16, rgb).Bitmap1(2, 1, 4, {0x01, 0x01})));
    ASSERT_EQ(sink.pages.size(), 1u);
    const std::vector<uint32_t>& palette = sink.pages[0].palette;
    ASSERT_EQ(palette.size(), 16u);
    EXPECT_EQ(palette[0], 0xFF0000u);
    for (uint32_t i = 1; i < 16; ++i)
        EXPECT_EQ(palette[i], (i * 16) << 16 | (i * 16 + 5) << 8 | (i * 16 + 10)) << "entry " << i;

    // Version 2: a start, a count and four bytes an entry (red, green, blue, alpha).
    ASSERT_TRUE(Read(WpgFile(2).Palette2(2, 2, {1, 2, 3, 255, 4, 5, 6, 255}).Bitmap2(2, 1, 3, 0, {0x23})));
    ASSERT_EQ(sink.pages.size(), 1u);
    EXPECT_EQ(sink.pages[0].palette[2], 0x010203u);
    EXPECT_EQ(sink.pages[0].palette[3], 0x040506u);
    EXPECT_EQ(sink.pages[0].palette[1], 0x0000A8u);  // untouched: the default's
}

TEST_F(CLoadWpgTest, BitmapsWithoutAPaletteRecordGetTheDefaultOne)
{
    ASSERT_TRUE(Read(WpgFile(1).Bitmap1(2, 1, 8, {0x02, 0x00, 0x01}).Bitmap1(8, 1, 1, {0x01, 0xF0})));
    ASSERT_EQ(sink.pages.size(), 2u);
    const std::vector<uint32_t>& vga = sink.pages[0].palette;
    ASSERT_EQ(vga.size(), 256u);
    // The VGA's colours: the EGA sixteen, greys, the rings of hues, black.
    const struct {
        std::size_t index;
        uint32_t colour;
    } entries[] = {{0, 0x000000}, {1, 0x0000A8}, {4, 0xA80000}, {6, 0xA85400}, {7, 0xA8A8A8}, {15, 0xFCFCFC},
                   {16, 0x000000}, {17, 0x141414}, {18, 0x202020}, {19, 0x2C2C2C}, {31, 0xFCFCFC},
                   {32, 0x0000FC}, {40, 0xFC0000}, {48, 0x00FC00}, {104, 0x000070}, {176, 0x000040},
                   {247, 0x2C3040}, {248, 0x000000}, {255, 0x000000}};
    for (const auto& e : entries)
        EXPECT_EQ(vga[e.index], e.colour) << "entry " << e.index;
    // One bit a pixel: black and white.
    EXPECT_EQ(sink.pages[1].palette, (std::vector<uint32_t>{0x000000, 0xFFFFFF}));
}

TEST_F(CLoadWpgTest, OneBitBitmapsWhosePaletteIsAllBlackGetWhite)
{
    ASSERT_TRUE(Read(WpgFile(1).Palette1(0, 2, {0, 0, 0, 0, 0, 0}).Bitmap1(8, 1, 1, {0x01, 0x0F})));
    EXPECT_EQ(sink.pages.at(0).palette, (std::vector<uint32_t>{0x000000, 0xFFFFFF}));
    ASSERT_TRUE(Read(WpgFile(1).Palette1(0, 2, {0, 0, 0, 0, 0, 200}).Bitmap1(8, 1, 1, {0x01, 0x0F})));
    EXPECT_EQ(sink.pages.at(0).palette, (std::vector<uint32_t>{0x000000, 0x0000C8}));
}

// A rotated bitmap (type 0x14) uses the palette before it; the next bitmap does not.
TEST_F(CLoadWpgTest, ARotatedBitmapUsesUpThePalette)
{
    ASSERT_TRUE(Read(WpgFile(1)
                         .Palette1(0, 2, {10, 20, 30, 40, 50, 60})
                         .Bitmap1(2, 1, 8, {0x02, 0x00, 0x01}, true)
                         .Bitmap1(2, 1, 8, {0x02, 0x00, 0x01})));
    ASSERT_EQ(sink.pages.size(), 2u);
    EXPECT_EQ(sink.pages[0].palette[1], 0x28323Cu);
    EXPECT_EQ(sink.pages[1].palette[1], 0x0000A8u);
}

// Each token of the version 1 runs, including runs that carry on into the next row.
TEST_F(CLoadWpgTest, DecodesVersionOneRuns)
{
    const Bytes runs = {
        0x83, 0x11,        // 0x11 three times
        0x80, 0x02,        // two bytes of 0xFF
        0x02, 0x21, 0x22,  // two literal bytes: the first row is full after one
        0x85, 0x44,        // five bytes of 0x44
        0x00, 0x05,        // the row before, five times: two rows are left
        0x87, 0x55,        // past the last row: not read
    };
    ASSERT_TRUE(Read(WpgFile(1).Bitmap1(6, 4, 8, runs)));
    ASSERT_EQ(sink.pages.size(), 1u);
    EXPECT_EQ(Row(0, 0, 6), (Bytes{0x11, 0x11, 0x11, 0xFF, 0xFF, 0x21}));
    EXPECT_EQ(Row(0, 1, 6), (Bytes{0x22, 0x44, 0x44, 0x44, 0x44, 0x44}));
    EXPECT_EQ(Row(0, 2, 6), Row(0, 1, 6));
    EXPECT_EQ(Row(0, 3, 6), Row(0, 1, 6));
}

TEST_F(CLoadWpgTest, DecodesVersionTwoRunsOfEverySampleSize)
{
    const Bytes data = {
        0x7D, 0x02,        // samples of two bytes
        0x81, 0xAB, 0xCD,  // one sample twice
        0xFD, 0x00,        // the last sample once more
        0x7E,              // XOR: reported and skipped
        0x7D, 0x01,        // samples of one byte again
        0x7F, 0x01,        // two samples of 0x00
        0xFF, 0x02,        // three of 0xFF
        0x00, 0x42,        // one literal sample
        0xFE, 0x00,        // the row again, once
    };
    testing::internal::CaptureStderr();
    ASSERT_TRUE(Read(WpgFile(2).Bitmap2(12, 2, 4, 1, data)));
    const std::string reported = testing::internal::GetCapturedStderr();
    EXPECT_EQ(reported, "\nUnsupported WPG token XOR, please report!");
    ASSERT_EQ(sink.pages.size(), 1u);
    const Bytes row = {0xAB, 0xCD, 0xAB, 0xCD, 0xAB, 0xCD, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x42};
    EXPECT_EQ(Row(0, 0, 12), row);
    EXPECT_EQ(Row(0, 1, 12), row);
}

// The pages before a fault are kept; a file that yields none is a failure.
TEST_F(CLoadWpgTest, KeepsThePagesBeforeAFault)
{
    const Bytes good = WpgFile(1).Bitmap1(2, 1, 8, {0x02, 1, 2});
    const struct {
        const char* name;
        Bytes file;
        std::size_t pages;
        std::string reported;
    } cases[] = {
        {"a cut-off bitmap after a whole one",
         [&] {
             Bytes file = WpgFile(1).Bitmap1(2, 1, 8, {0x02, 1, 2}).Bitmap1(20, 10, 8, {0x85, 7, 0x85, 7});
             file.resize(file.size() - 2);
             return file;
         }(),
         2, ""},
        {"a row repeat inside a row", WpgFile(1).Bitmap1(2, 1, 8, {0x02, 1, 2}).Bitmap1(4, 2, 8, {0x01, 9, 0x00, 1}), 2,
         ""},
        {"an unaligned RST", WpgFile(2).Bitmap2(4, 2, 4, 1, {0x00, 9, 0xFE, 0x00}), 1,
         "\nUnsupported WPG2 unaligned token RST x=1, please report!\n"},
        {"a sample size of 9", WpgFile(2).Bitmap2(4, 2, 4, 1, {0x7D, 9}), 1, ""},
        {"raw rows beyond the record", WpgFile(2).Bitmap2(400, 300, 4, 0, Bytes(100, 1)), 0, ""},
        {"a record beyond the end", [&] { Bytes file = good; file.push_back(0x0B); file.push_back(0xF0); return file; }(),
         1, ""},
        {"not WPG", Bytes(64, 'x'), 0, ""},
        {"another file type", [&] { Bytes file = good; file[9] = 0x17; return file; }(), 0, ""},
        {"version 3", [&] { Bytes file = good; file[10] = 3; return file; }(), 0, ""},
        {"reserved bytes set", [&] { Bytes file = good; file[15] = 1; return file; }(), 0, ""},
        {"a first record beyond the end", [&] { Bytes file = good; file[6] = 1; return file; }(), 0, ""},
        {"a header alone", Bytes(good.begin(), good.begin() + 16), 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStderr();
        EXPECT_EQ(Read(c.file), c.pages > 0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.reported);
        EXPECT_EQ(sink.pages.size(), c.pages);
    }
}

// A bitmap over the pixel budget is refused by its declared size; one after
// a good bitmap ends the file there.
TEST_F(CLoadWpgTest, RefusesABitmapOverThePixelBudget)
{
    try {
        Read(WpgFile(1).Bitmap1(65535, 65535, 8, {0x00, 0xFF}));
        ADD_FAILURE() << "read";
    } catch (const QV::image_too_large& error) {
        EXPECT_STREQ(error.what(), "65535x65535 pixels: too large to open");
    }
    EXPECT_TRUE(sink.pages.empty());
    EXPECT_TRUE(Read(WpgFile(1).Bitmap1(2, 1, 8, {0x02, 1, 2}).Bitmap1(65535, 65535, 8, {0x00, 0xFF})));
    EXPECT_EQ(sink.pages.size(), 1u);
}

// Counts and runs are held to the palette, the record, the row and the height.
TEST_F(CLoadWpgTest, HoldsCountsAndRunsToWhatThereIs)
{
    // A palette that claims entries up to 1000 but brings two.
    ASSERT_TRUE(Read(WpgFile(1).Palette1(254, 1000, {1, 2, 3, 4, 5, 6, 7}).Bitmap1(1, 1, 8, {0x01, 0xFF})));
    EXPECT_EQ(sink.pages.at(0).palette[254], 0x010203u);
    EXPECT_EQ(sink.pages.at(0).palette[255], 0x040506u);
    // A version 2 palette beyond the table sets nothing.
    ASSERT_TRUE(Read(WpgFile(2).Palette2(300, 5, Bytes(20, 9)).Bitmap2(1, 1, 4, 0, {0x00})));
    EXPECT_EQ(sink.pages.at(0).palette[1], 0x0000A8u);
    // Rows repeated past the height, and samples past the last row.
    ASSERT_TRUE(Read(WpgFile(2).Bitmap2(3, 2, 4, 1, {0x02, 1, 2, 3, 0xFE, 0xFF, 0xFF, 0x10})));
    EXPECT_EQ(sink.Of(L"SetLine"), (std::vector<std::wstring>{L"0", L"1"}));
    // Unknown depths and compressions are skipped: no page.
    EXPECT_FALSE(Read(WpgFile(2).Bitmap2(3, 2, 5, 1, {0x02, 1, 2, 3}).Bitmap2(3, 2, 4, 2, {0x02, 1, 2, 3})));
    EXPECT_FALSE(Read(WpgFile(1).Bitmap1(3, 2, 3, {0x02, 1, 2, 3}).Bitmap1(0, 2, 8, {0x02, 1, 2, 3})));
}

TEST_F(CLoadWpgTest, CannotWrite)
{
    QV::Image image;
    image.Create(2, 2, QV::PixelFormat24);
    QV::Blob blob;
    QV::StreamBlob stream(&blob);
    CLoadWpg loader;
    EXPECT_FALSE(loader.Write(L"", stream, image, QV::g_NullStatus));
    EXPECT_EQ(loader.GetTitle(), L"Word Perfect Graphic");
}

} // namespace
