/*
 * Feeds PSD files to CLoadPsd and checks what it hands to a recording sink: pages, palettes,
 * statistics text, metadata and errors. Most tests fill in a PsdFixture, have BuildPsd turn it
 * into bytes and pass them to the fixture class's Read, which starts with an empty sink, so the
 * checks after a Read see only that file. Pixel then picks one pixel out of the first page for
 * comparison with generated samples or hand-computed values. The closing test instead reads files
 * made by running ImageMagick, so it needs that program to be available.
 */
#include "formats/psd/load_psd.h"

#include <gtest/gtest.h>

#include "base/exceptions.h"
#include "base/file_fixtures.h"
#include "base/stream_blob.h"
#include "formats/image_magick.h"
#include "formats/invalid_file_detail.h"
#include "formats/psd_fixture.h"
#include "formats/recording_sink.h"
#include "imaging/heap_balance.h"

namespace {

using QV::Test::Bytes;
using QV::Test::PsdFixture;
using QV::Test::RecordingSink;

// Derives from HeapBalanced, so what a test still holds in the sink at its end can matter to the
// heap check; one test below empties the sink for that reason.
class CLoadPsdTest : public QV::Test::HeapBalanced {
protected:
    // Returns the loader's own result and catches nothing, so a file that is refused by an
    // exception throws through to the caller. The tests of bad files depend on telling false from
    // a throw.
    bool Read(const Bytes& bytes)
    {
        // Reset before loading, not after, so that a refused file leaves an empty sink rather than
        // the records of the previous file. Tests that call Read in a loop depend on this.
        sink = RecordingSink();
        // Named and declared ahead of the stream so that it is destroyed after it.
        const QV::Blob blob = QV::Test::ToBlob(bytes);
        QV::StreamConstBlob stream(blob);
        CLoadPsd loader;
        return loader.Read(L"", stream, sink, QV::g_NullStatus);
    }

    // The pixel's bytes in the delivered page (y from the top).
    std::vector<uint8_t> Pixel(int x, int y) const
    {
        // The at() calls turn a missing page or row into an exception instead of a stray read. The
        // column x has no such check and must lie within the page.
        const RecordingSink::PageRecord& page = sink.pages.at(0);
        // Integer division gives 0 bytes for formats of less than 8 bits a pixel, so Pixel cannot
        // serve one-bit pages; the bitmap test looks at the row bytes directly.
        const int bytes = QV::GetStorageBits(page.format) / 8;
        const uint8_t* p = page.rows.at(static_cast<std::size_t>(y)).data() + x * bytes;
        return std::vector<uint8_t>(p, p + bytes);
    }

    // Holds the records of the latest Read only. Anything needed from an earlier file must be
    // copied out before the next call.
    RecordingSink sink;
};

// Sample c of pixel (x, y) as the fixture fills channel c.
uint8_t Sample(int x, int y, int c) { return QV::Test::PatternSample(x, y, c); }

// Runs each case raw and RLE with the same samples, so both compressions must give identical
// pages. Colours are expected in the order blue, green, red, which is why channel 2 comes first
// and channel 0 third; a fourth channel follows as alpha and a fifth is dropped. The one-byte
// formats take channel 0 alone, however many channels the file has.
TEST_F(CLoadPsdTest, PlacesEachModesChannelsInThePage)
{
    const struct {
        const char* name;
        uint16_t mode;
        uint16_t channels;
        QV::PixelFormat format;
        // The bytes of pixel (x, y) from the channels' samples.
        std::vector<uint8_t> (*expected)(int x, int y);
        const wchar_t* modeName;
    } cases[] = {
        {"RGB", 3, 3, QV::PixelFormat24,
         [](int x, int y) { return std::vector<uint8_t>{Sample(x, y, 2), Sample(x, y, 1), Sample(x, y, 0)}; },
         L"RGB"},
        {"RGB and alpha", 3, 4, QV::PixelFormat32Alpha,
         [](int x, int y) {
             return std::vector<uint8_t>{Sample(x, y, 2), Sample(x, y, 1), Sample(x, y, 0), Sample(x, y, 3)};
         },
         L"RGB"},
        {"RGB, alpha and a spare channel", 3, 5, QV::PixelFormat32Alpha,
         [](int x, int y) {
             return std::vector<uint8_t>{Sample(x, y, 2), Sample(x, y, 1), Sample(x, y, 0), Sample(x, y, 3)};
         },
         L"RGB"},
        {"grey", 1, 1, QV::PixelFormat8GrayScale, [](int x, int y) { return std::vector<uint8_t>{Sample(x, y, 0)}; },
         L"Grayscale"},
        {"grey with alpha: the first channel", 1, 2, QV::PixelFormat8GrayScale,
         [](int x, int y) { return std::vector<uint8_t>{Sample(x, y, 0)}; }, L"Grayscale"},
        {"duotone", 8, 1, QV::PixelFormat8, [](int x, int y) { return std::vector<uint8_t>{Sample(x, y, 0)}; },
         L"Duotone"},
        {"multichannel", 7, 3, QV::PixelFormat8, [](int x, int y) { return std::vector<uint8_t>{Sample(x, y, 0)}; },
         L"Multichannel"},
    };
    // 0 stores the rows raw, 1 as RLE.
    for (const uint16_t compression : {0, 1}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << (compression ? ", RLE" : ", raw"));
            PsdFixture fixture;
            fixture.mode = c.mode;
            fixture.channels = c.channels;
            // Width and height differ, and both are odd, so swapped dimensions or an assumed even
            // row length would show.
            fixture.width = 5;
            fixture.height = 3;
            fixture.compression = compression;
            ASSERT_TRUE(Read(QV::Test::BuildPsd(fixture)));
            ASSERT_EQ(sink.pages.size(), 1u);
            EXPECT_EQ(sink.pages[0].format, c.format);
            EXPECT_EQ(sink.pages[0].Width(), 5);
            EXPECT_EQ(sink.pages[0].Height(), 3);
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 5; ++x)
                    EXPECT_EQ(Pixel(x, y), c.expected(x, y)) << "pixel " << x << "," << y;
            // The text is width x height x bits, then the format and the mode name. The
            // compression word is left empty for raw data but its spaces stay, hence two blanks:
            // "5x3x24 PSD  RGB" against "5x3x24 PSD RLE RGB".
            const std::wstring bits = std::to_wstring(QV::GetBitsPerPixel(c.format));
            EXPECT_EQ(sink.statistics, L"5x3x" + bits + (compression ? L" PSD RLE " : L" PSD  ") + c.modeName);
            EXPECT_EQ(sink.loaderName, L"PhotoShop");
            EXPECT_EQ(sink.properties.OriginalBpp, c.format);
            EXPECT_EQ(sink.properties.OriginalImageSize.cx, 5);
            EXPECT_EQ(sink.properties.OriginalImageSize.cy, 3);
            EXPECT_EQ(sink.properties.XPelsPerMeter, 2834);
            EXPECT_EQ(sink.finishes, 1);
        }
    }
}

// The file stores the palette as three separate runs, while the page wants one value per entry
// with red in the high byte and blue in the low one. The number of entries is a third of the
// table's length, as the six-byte table in the second half shows.
TEST_F(CLoadPsdTest, IndexedFilesBringTheirPalette)
{
    PsdFixture fixture;
    fixture.mode = 2;
    fixture.channels = 1;
    // The runs start at 0, 50 and 100 so that mixed-up colours show. Entry 1 has red 1, green 51
    // and blue 101, giving 0x013365; entry 255 wraps to green 49 and blue 99, giving 0xFF3163.
    for (int run = 0; run < 3; ++run)  // all reds, then all greens, then all blues
        for (int i = 0; i < 256; ++i)
            fixture.colourModeData.push_back(static_cast<uint8_t>(i + run * 50));
    ASSERT_TRUE(Read(QV::Test::BuildPsd(fixture)));
    ASSERT_EQ(sink.pages.size(), 1u);
    EXPECT_EQ(sink.pages[0].format, QV::PixelFormat8);
    ASSERT_EQ(sink.pages[0].palette.size(), 256u);
    for (uint32_t i : {0u, 1u, 100u, 255u})
        EXPECT_EQ(sink.pages[0].palette[i], ((i + 100) & 0xFF) | ((i + 50) & 0xFF) << 8 | i << 16) << "entry " << i;
    EXPECT_EQ(Pixel(2, 1), std::vector<uint8_t>{Sample(2, 1, 0)});
    EXPECT_EQ(sink.statistics, L"4x3x8 PSD  Indexed");

    // A shorter table sets only its own entries; the rest keep the grey ramp.
    fixture.colourModeData = {10, 11, 20, 21, 30, 31};
    ASSERT_TRUE(Read(QV::Test::BuildPsd(fixture)));
    EXPECT_EQ(sink.pages[0].palette[0], 0x0A141Eu);
    EXPECT_EQ(sink.pages[0].palette[1], 0x0B151Fu);
    EXPECT_EQ(sink.pages[0].palette[2], 0x020202u);
}

// The bits are delivered as stored and not inverted; the palette gives them their meaning, with
// white at index 0 and black at index 1.
TEST_F(CLoadPsdTest, BitmapModeRowsArePackedBitsWithSetBitsBlack)
{
    PsdFixture fixture;
    fixture.mode = 0;
    fixture.channels = 1;
    fixture.depth = 1;
    fixture.width = 10;
    fixture.height = 2;
    // One channel holding both rows end to end. Ten pixels need two bytes a row, so row 0 is A5 40
    // and row 1 is 0F 80. The 0x40 sets the tenth pixel, the last one inside the width.
    fixture.channelRows = {{0xA5, 0x40, 0x0F, 0x80}};
    ASSERT_TRUE(Read(QV::Test::BuildPsd(fixture)));
    ASSERT_EQ(sink.pages.size(), 1u);
    EXPECT_EQ(sink.pages[0].format, QV::PixelFormat1);
    EXPECT_EQ(sink.pages[0].palette, (std::vector<uint32_t>{0xFFFFFF, 0}));
    EXPECT_EQ(sink.pages[0].rows[0][0], 0xA5);
    EXPECT_EQ(sink.pages[0].rows[0][1], 0x40);
    EXPECT_EQ(sink.pages[0].rows[1][0], 0x0F);
    EXPECT_EQ(sink.statistics, L"10x2x1 PSD  Bitmap");
}

// Samples are stored high byte first, so two pixels take four bytes in each channel's row. RLE is
// used here to make sure that the unpacked row length counts both bytes of a sample.
TEST_F(CLoadPsdTest, SixteenBitSamplesGiveTheirHighByte)
{
    PsdFixture fixture;
    fixture.depth = 16;
    fixture.width = 2;
    fixture.height = 1;
    fixture.compression = 1;
    // Red, green and blue rows. In the second pixel red is FF 00 and green 00 FF, so taking the
    // low bytes instead would swap the two and fail the check.
    fixture.channelRows = {{0x12, 0x34, 0xFF, 0x00}, {0x56, 0x78, 0x00, 0xFF}, {0x9A, 0xBC, 0x80, 0x80}};
    ASSERT_TRUE(Read(QV::Test::BuildPsd(fixture)));
    EXPECT_EQ(Pixel(0, 0), (std::vector<uint8_t>{0x9A, 0x56, 0x12}));
    EXPECT_EQ(Pixel(1, 0), (std::vector<uint8_t>{0x80, 0x00, 0xFF}));
}

// Photoshop's CMYK samples are 255 less the ink; black comes into every colour.
TEST_F(CLoadPsdTest, ConvertsCmykWithItsBlackAndKeepsAFifthChannelAsAlpha)
{
    // Four channels give a 24-bit page; a fifth makes it 32-bit with alpha.
    for (const uint16_t channels : {4, 5}) {
        SCOPED_TRACE(channels);
        PsdFixture fixture;
        fixture.mode = 4;
        fixture.channels = channels;
        fixture.width = 4;
        fixture.height = 1;
        // Inks of (C, M, Y, K): none; full magenta and yellow (red); 200 cyan and
        // 100 black; full black.
        const uint8_t inks[4][4] = {{0, 0, 0, 0}, {0, 255, 255, 0}, {200, 0, 0, 100}, {0, 0, 0, 255}};
        fixture.channelRows.resize(channels);
        // Stored inverted, so the third pixel's inks 200, 0, 0, 100 become the samples 55, 255,
        // 255, 155.
        for (int c = 0; c < 4; ++c)
            for (const auto& ink : inks)
                fixture.channelRows[c].push_back(static_cast<uint8_t>(255 - ink[c]));
        // Unlike the inks, alpha is not inverted: these values must come back as they are.
        if (channels == 5)
            fixture.channelRows[4] = {255, 128, 0, 7};
        ASSERT_TRUE(Read(QV::Test::BuildPsd(fixture)));
        ASSERT_EQ(sink.pages.size(), 1u);
        EXPECT_EQ(sink.pages[0].format, channels == 5 ? QV::PixelFormat32Alpha : QV::PixelFormat24);
        // Each colour is its stored sample times the stored black over 255. For the third pixel
        // red is 55 * 155 / 255 = 33, and green and blue are 255 * 155 / 255 = 155.
        const std::vector<std::vector<uint8_t>> bgr = {{255, 255, 255}, {0, 0, 255}, {155, 155, 33}, {0, 0, 0}};
        for (int x = 0; x < 4; ++x) {
            std::vector<uint8_t> expected = bgr[static_cast<std::size_t>(x)];
            if (channels == 5)
                expected.push_back(fixture.channelRows[4][static_cast<std::size_t>(x)]);
            // The third pixel has alpha 0 when there are five channels, yet its colours are still
            // expected: without the mark of a transparent document nothing is unmatted or cleared.
            EXPECT_EQ(Pixel(x, 0), expected) << "pixel " << x;
        }
        EXPECT_EQ(sink.statistics, channels == 5 ? L"4x1x32 PSD  CMYK" : L"4x1x24 PSD  CMYK");
    }
}

// A document with transparency (a negative layer count) has its merged
// picture matted with white: the colours come back without the white. Without
// that mark the fourth channel is alpha over colours as they stand.
TEST_F(CLoadPsdTest, TheMergedPictureOfATransparentDocumentIsUnmattedFromWhite)
{
    for (const bool transparent : {true, false}) {
        SCOPED_TRACE(transparent ? "negative layer count" : "no layers");
        PsdFixture fixture;
        fixture.channels = 4;
        fixture.width = 2;
        fixture.height = 1;
        // (100, 0, 200) at half alpha over white, and a clear pixel.
        fixture.channelRows = {{177, 255}, {127, 255}, {227, 255}, {128, 0}};
        if (transparent)
            fixture.layerSection = {0, 0, 0, 2, 0xFF, 0xFF};
        ASSERT_TRUE(Read(QV::Test::BuildPsd(fixture)));
        const std::vector<uint8_t> first = Pixel(0, 0);  // blue, green, red, alpha
        // Undoing the matte for red gives (177 - 127) * 255 / 128 = 99.6, and for blue 199.2. The
        // stored samples were already rounded, so the loop below allows a difference of 1.
        const std::vector<uint8_t> expected = transparent ? std::vector<uint8_t>{199, 0, 99, 128}
                                                          : std::vector<uint8_t>{227, 127, 177, 128};
        for (std::size_t i = 0; i < 4; ++i)
            EXPECT_NEAR(first[i], expected[i], 1) << i;
        // With alpha 0 there is no colour to recover and the division has no answer, so the
        // unmatted pixel is expected to be all zero; the unmarked file keeps its white.
        EXPECT_EQ(Pixel(1, 0), transparent ? (std::vector<uint8_t>{0, 0, 0, 0}) : (std::vector<uint8_t>{255, 255, 255, 0}));
    }
}

// The colour profile and the XMP packet travel in image resources.
TEST_F(CLoadPsdTest, ReadsTheColourProfileAndXmpResources)
{
    // An odd length on purpose: the format pads resource data to an even size, so the XMP resource
    // behind it is found only if the pad byte is counted.
    const Bytes icc(131, 0x42);
    const std::string packet = "<x:xmpmeta xmlns:x='adobe:ns:meta/'/>";
    PsdFixture fixture;
    fixture.imageResources = QV::Test::PsdResource(1039, icc);
    const Bytes xmp(packet.begin(), packet.end());
    const Bytes more = QV::Test::PsdResource(1060, xmp);
    fixture.imageResources.insert(fixture.imageResources.end(), more.begin(), more.end());
    ASSERT_TRUE(Read(QV::Test::BuildPsd(fixture)));
    bool profile = false;
    bool description = false;
    // Searches all entries and compares both kind and bytes, so the test does not depend on the
    // order of the entries or on others beside them.
    for (const QV::MetaData& entry : sink.metaData) {
        const Bytes bytes(entry.Data.Data(), entry.Data.Data() + entry.Data.Size());
        profile = profile || (entry.Kind == QV::MetaDataIcc && bytes == icc);
        description = description || (entry.Kind == QV::MetaDataXmp && bytes == xmp);
    }
    EXPECT_TRUE(profile);
    EXPECT_TRUE(description);
    sink = RecordingSink();  // the entries' blobs go before the heap is checked
}

TEST_F(CLoadPsdTest, ConvertsLabAsPhotoshopStoresIt)
{
    PsdFixture fixture;
    fixture.mode = 9;
    fixture.width = 4;
    fixture.height = 1;
    // L 0..255 for 0..100; a and b with 128 for 0: white, black, mid grey and
    // the L*a*b* of pure red (53, 80, 67).
    fixture.channelRows = {{255, 0, 119, 135}, {128, 128, 128, 208}, {128, 128, 128, 195}};
    ASSERT_TRUE(Read(QV::Test::BuildPsd(fixture)));
    ASSERT_EQ(sink.pages.size(), 1u);
    EXPECT_EQ(sink.pages[0].format, QV::PixelFormat24);
    EXPECT_EQ(Pixel(0, 0), (std::vector<uint8_t>{255, 255, 255}));
    EXPECT_EQ(Pixel(1, 0), (std::vector<uint8_t>{0, 0, 0}));
    // Only neutrality is required of the mid grey, not a particular level, whereas red below is
    // compared exactly, so a change in the conversion's arithmetic or rounding can show up there.
    const std::vector<uint8_t> grey = Pixel(2, 0);
    EXPECT_TRUE(grey[0] == grey[1] && grey[1] == grey[2]) << int(grey[0]) << " " << int(grey[1]) << " " << int(grey[2]);
    EXPECT_EQ(Pixel(3, 0), (std::vector<uint8_t>{0, 0, 253}));
    EXPECT_EQ(sink.statistics, L"4x1x24 PSD  Lab");
}

// The IPTC entry holds the IPTC resource's datasets from the first of the
// application record on; other resources, and IPTC-like bytes inside them, stay out.
TEST_F(CLoadPsdTest, TakesTheIptcResourceForTheDescription)
{
    // Each dataset is the marker 0x1C, a record number, a dataset number, a two-byte length and
    // the data. This one belongs to record 1 and takes 5 + 3 = 8 bytes, which must be skipped to
    // reach record 2.
    const Bytes envelope = {0x1C, 0x01, 0x5A, 0x00, 0x03, 0x1B, 0x25, 0x47};
    const Bytes application = {0x1C, 0x02, 0x00, 0x00, 0x02, 0x00, 0x04,         // record version
                               0x1C, 0x02, 0x05, 0x00, 0x05, 'T', 'i', 't', 'l', 'e'};  // object name
    Bytes iptc = envelope;
    iptc.insert(iptc.end(), application.begin(), application.end());
    PsdFixture fixture;
    // The resources on either side also contain 1C 02. A plain search of the whole section for
    // those bytes would start in the first one, and copying to the section's end would take in the
    // third.
    for (const Bytes& block : {QV::Test::PsdResource(0x03ED, {0, 0x48, 0x1C, 0x02, 0, 1, 0, 1}),
                               QV::Test::PsdResource(0x0404, iptc),
                               QV::Test::PsdResource(0x040C, {0x1C, 0x02, 0x78, 0x00, 0x01, 'x'})})
        fixture.imageResources.insert(fixture.imageResources.end(), block.begin(), block.end());
    ASSERT_TRUE(Read(QV::Test::BuildPsd(fixture)));
    ASSERT_EQ(sink.metaData.size(), 2u);  // SetDescription's IPTC and XMP
    EXPECT_EQ(sink.metaData[0].Kind, QV::MetaDataIptc);
    EXPECT_EQ(Bytes(sink.metaData[0].Data.Data(), sink.metaData[0].Data.Data() + sink.metaData[0].Data.Size()),
              application);
    EXPECT_EQ(sink.metaData[1].Kind, QV::MetaDataXmp);
    EXPECT_TRUE(sink.metaData[1].Data.IsEmpty());

    // Without an IPTC resource the entry is still delivered, but empty, so metaData[0] exists here
    // too.
    fixture.imageResources = QV::Test::PsdResource(0x03ED, Bytes(16, 0));
    ASSERT_TRUE(Read(QV::Test::BuildPsd(fixture)));
    EXPECT_TRUE(sink.metaData[0].Data.IsEmpty());
}

// The image data must be found right after the section, whatever the section holds. Its filler
// would read as a negative layer count (0xEEEE), but three channels leave no alpha to unmatte
// with, so the samples are expected unchanged.
TEST_F(CLoadPsdTest, SkipsTheLayersInEitherForm)
{
    for (const bool lengthEight : {false, true}) {
        SCOPED_TRACE(lengthEight);
        PsdFixture fixture;
        fixture.layerSection = Bytes(37, 0xEE);
        fixture.layerLengthEight = lengthEight;
        fixture.compression = 1;
        ASSERT_TRUE(Read(QV::Test::BuildPsd(fixture)));
        EXPECT_EQ(Pixel(3, 2), (std::vector<uint8_t>{Sample(3, 2, 2), Sample(3, 2, 1), Sample(3, 2, 0)}));
    }
}

// A file that does not hold what it claims delivers nothing at all: bytes
// without the signature are another format's (false, for the front end to try
// the format they name); a PSD that cannot be read throws, naming what is wrong.
TEST_F(CLoadPsdTest, RefusesFilesThatAreNotWhatTheyClaim)
{
    // Builds a file from a default fixture with one change applied, for faults that the fixture
    // can express.
    const auto with = [](auto change) {
        PsdFixture fixture;
        change(fixture);
        return QV::Test::BuildPsd(fixture);
    };
    // Overwrites bytes of a finished file, for lengths that the fixture would otherwise write
    // correctly. It takes a copy, so plain stays intact for the next case; the value must fit
    // between at and the end, as nothing checks it.
    const auto corrupt = [](Bytes bytes, std::size_t at, Bytes value) {
        std::copy(value.begin(), value.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
        return bytes;
    };
    const Bytes plain = with([](PsdFixture&) {});
    const struct {
        const char* name;
        Bytes file;
        // The exact text matters: several cases are all about missing bytes, and the wording tells
        // which check refused the file.
        const char* detail;  // null: false
    } cases[] = {
        {"version 2 (large document)", with([](PsdFixture& f) { f.version = 2; }), "PSD: a version other than 1"},
        {"another signature", corrupt(plain, 0, {'8', 'B', 'P', 'X'}), nullptr},
        {"resources without 8BIM", with([](PsdFixture& f) { f.imageResources = Bytes(8, 'x'); }), "PSD: the image resources"},
        {"raw rows cut short", with([](PsdFixture& f) { f.truncate = 1; }), "PSD: the image data ends early"},
        {"RLE rows cut short", with([](PsdFixture& f) { f.compression = 1; f.truncate = 1; }), "PSD: the data ends early"},
        {"compression of layers only (zip)", with([](PsdFixture& f) { f.compression = 2; }), "PSD: the compression"},
        {"no width", with([](PsdFixture& f) { f.width = 0; }), "PSD: the image size"},
        {"no channels", with([](PsdFixture& f) { f.channels = 0; }), "PSD: the channel count"},
        {"wider than version 1 allows", with([](PsdFixture& f) { f.width = 30001; f.omitImageData = true; }), "PSD: the image size"},
        {"30000 x 30000 claimed by a few bytes",
         with([](PsdFixture& f) { f.width = f.height = 30000; f.omitImageData = true; f.compression = 1; }), "PSD: the image data ends early"},
        {"30000 x 1000 claimed by its row counts and a few runs",
         [&] {
             // The 2 * 3 * 1000 bytes are a two-byte count for each row of three channels. Each
             // following pair 81 00 unpacks to 257 - 129 = 128 zeros, so the four bytes yield 256
             // of the 90,000,000 samples claimed.
             Bytes file = with([](PsdFixture& f) { f.width = 30000; f.height = 1000; f.omitImageData = true; f.compression = 1; });
             file.insert(file.end(), 2 * 3 * 1000, 0);
             file.insert(file.end(), {0x81, 0x00, 0x81, 0x00});
             return file;
         }(), "PSD: the image data ends early"},
        {"colour mode data beyond the end", corrupt(plain, 26, {0x7F, 0xFF, 0xFF, 0xFF}), "PSD: the colour mode data"},
        {"image resources beyond the end", corrupt(plain, 30, {0x00, 0x10, 0x00, 0x00}), "PSD: the image resources"},
        {"layers beyond the end", corrupt(plain, 34, {0x00, 0x10, 0x00, 0x00}), "PSD: the data ends early"},
        {"one bit a sample outside bitmap mode", with([](PsdFixture& f) { f.depth = 1; }), "PSD: the depth"},
        {"floating point samples", with([](PsdFixture& f) { f.depth = 32; }), "PSD: the depth"},
        {"a header alone", Bytes(plain.begin(), plain.begin() + 26), "PSD: the data ends early"},
        {"empty", Bytes(), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.detail == nullptr)
            EXPECT_FALSE(Read(c.file));
        else
            EXPECT_EQ(QV::Test::InvalidFileDetail([&] { Read(c.file); }), c.detail);
        // Refusal has to come before anything reaches the sink, not halfway through a page. Read
        // emptied the sink first, so the calls counted here are this file's alone.
        EXPECT_TRUE(sink.calls.empty());
    }
}

// The image is an ordinary valid one, so the false result comes from the loader's lack of writing
// and not from its input.
TEST_F(CLoadPsdTest, CannotWrite)
{
    QV::Image image;
    image.Create(2, 2, QV::PixelFormat24);
    QV::Blob blob;
    QV::StreamBlob stream(&blob);
    CLoadPsd loader;
    EXPECT_FALSE(loader.Write(L"", stream, image, QV::g_NullStatus));
    EXPECT_EQ(loader.GetTitle(), L"Adobe Photoshop image");
}

// Files another program wrote: ImageMagick's PSD of a picture it also wrote as
// PPM, raw and RLE, and its CMYK of four colour patches.
TEST_F(CLoadPsdTest, ReadsWhatImageMagickWrites)
{
    QV::Test::TempFolder folder;
    const int width = 19, height = 7;
    std::string ppm = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                ppm.push_back(static_cast<char>(x < 8 ? 40 * c : Sample(x, y, c)));  // flat runs and noise
    const std::string source = folder.Native("source.ppm");
    QV::Test::WriteBytes(source, Bytes(ppm.begin(), ppm.end()));
    for (const char* compression : {"None", "RLE"}) {
        SCOPED_TRACE(compression);
        const std::string target = folder.Native(std::string("picture-") + compression + ".psd");
        std::string why;
        ASSERT_TRUE(QV::Test::RunConvert({source, "-compress", compression, target}, &why)) << why;
        ASSERT_TRUE(Read(QV::Test::ReadBytes(target)));
        ASSERT_EQ(sink.pages.size(), 1u);
        ASSERT_EQ(sink.pages[0].format, QV::PixelFormat24);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // Counts back from the end of the PPM, so the length of its text header does not
                // matter. Pixel (0, 0) lies 3 * 19 * 7 = 399 bytes before the end and pixel (18,
                // 6) the last 3.
                const char* rgb = ppm.data() + ppm.size() - 3 * (width * (height - y) - x);
                EXPECT_EQ(Pixel(x, y), (std::vector<uint8_t>{static_cast<uint8_t>(rgb[2]), static_cast<uint8_t>(rgb[1]),
                                                             static_cast<uint8_t>(rgb[0])}))
                    << "pixel " << x << "," << y;
            }
    }

    const std::string cmyk = folder.Native("cmyk.psd");
    std::string why;
    ASSERT_TRUE(QV::Test::RunConvert({"-size", "4x2", "xc:red", "xc:lime", "xc:white", "xc:black", "+append",
                                      "-colorspace", "CMYK", cmyk},
                                     &why))
        << why;
    ASSERT_TRUE(Read(QV::Test::ReadBytes(cmyk)));
    const std::vector<std::vector<uint8_t>> bgr = {{0, 0, 255}, {0, 255, 0}, {255, 255, 255}, {0, 0, 0}};
    // The patches are joined side by side into a 16 x 2 picture, so columns 1, 5, 9 and 13 of the
    // second row each fall inside a different patch.
    for (int patch = 0; patch < 4; ++patch)
        EXPECT_EQ(Pixel(4 * patch + 1, 1), bgr[static_cast<std::size_t>(patch)]) << "patch " << patch;
}

} // namespace
