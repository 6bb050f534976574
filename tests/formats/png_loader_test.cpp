/*
 * Drives the PNG loader in both directions and compares its results with expectations built
 * independently of it. Files come from the libpng fixture, or are put together chunk by chunk
 * where libpng would not write them; they are read into a recording sink or into a real image, and
 * images are written back to bytes whose chunks are then taken apart. The helpers before the
 * fixture class parse, insert and damage chunks, and keep lengths and CRCs consistent unless a
 * test wants them wrong. The tests share one loader per case, and the outcome of the latest write
 * is left in a member.
 */
#include "formats/png/load_png.h"

#include <gtest/gtest.h>

#include <cstring>

#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "base/exceptions.h"
#include "base/file.h"
#include "base/file_fixtures.h"
#include "base/full_stream.h"
#include "base/heap_counters.h"
#include "base/process_globals.h"
#include "base/recording_status.h"
#include "base/scoped_env.h"
#include "base/stream_blob.h"
#include "formats/exif_block_builder.h"
#include "formats/image_loader_registry.h"
#include "formats/jpeg_test_file.h"
#include "formats/load_any.h"
#include "formats/pattern_page.h"
#include "formats/png_fixture.h"
#include "formats/recording_sink.h"
#include "imaging/heap_balance.h"
#include "imaging/image.h"
#include "imaging/image_stream.h"
#include "imaging/image_stream_thumbnail.h"
#include "imaging/image_surface_lock.h"
#include "imaging/orientation_fixtures.h"
#include "imaging/page_pixels.h"
#include "imaging/pixel_budget.h"
#include "platform/text.h"

namespace {

using QV::Test::Bytes;
using QV::Test::PngFixture;
using QV::Test::RecordingSink;

// The array's size counts the ending zero: 17 characters and 1 make 18, which a test below uses to
// step over the keyword in a chunk.
constexpr char kXmpKeyword[] = "XML:com.adobe.xmp";

// Holds the four-letter type and the body; the length and the CRC are not kept, so a chunk took
// data.size() + 12 bytes in the file.
struct Chunk {
    std::string type;
    Bytes data;
};

// The chunks of a PNG file in order (the signature skipped, CRCs not checked).
std::vector<Chunk> ChunksOf(const Bytes& file)
{
    std::vector<Chunk> chunks;
    // Starts behind the 8-byte signature and goes on while there is room for an empty chunk, which
    // is 4 bytes each of length, type and CRC.
    for (std::size_t at = 8; at + 12 <= file.size();) {
        // The length is stored highest byte first. Widening the first byte keeps a length with the
        // top bit set from overflowing an int.
        const std::size_t length = std::size_t{file[at]} << 24 | file[at + 1] << 16 | file[at + 2] << 8 | file[at + 3];
        // A chunk that claims more than the file holds ends the list, so a cut file gives the
        // whole chunks before the cut.
        if (at + 12 + length > file.size())
            break;
        chunks.push_back({std::string(file.begin() + at + 4, file.begin() + at + 8),
                          Bytes(file.begin() + at + 8, file.begin() + at + 8 + length)});
        at += 12 + length;
    }
    return chunks;
}

// Keeps file order and repeated types, so that a test can check where a chunk stands.
std::vector<std::string> TypesOf(const Bytes& file)
{
    std::vector<std::string> types;
    for (const Chunk& chunk : ChunksOf(file))
        types.push_back(chunk.type);
    return types;
}

// Returns the first chunk of the type, or null. The pointer goes into the caller's list and is
// good only as long as that list: with a temporary list it may be used for nothing beyond the same
// expression.
const Chunk* FindChunk(const std::vector<Chunk>& chunks, const std::string& type)
{
    for (const Chunk& chunk : chunks)
        if (chunk.type == type)
            return &chunk;
    return nullptr;
}

// Highest byte first, as PNG stores its numbers: 45455 is 0xB18F and gives 00 00 B1 8F.
Bytes Be32(uint32_t value)
{
    return {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8),
            static_cast<uint8_t>(value)};
}

// A chunk with its CRC, put right after the first chunk of the type `after`.
Bytes WithChunkAfter(Bytes file, const std::string& after, const std::string& type, const Bytes& data)
{
    // Runs along the ends of the chunks: after the loop it is the offset just behind the wanted
    // chunk, or behind the last whole chunk when the type does not occur.
    std::size_t at = 8;
    for (const Chunk& chunk : ChunksOf(file)) {
        at += 12 + chunk.data.size();
        if (chunk.type == after)
            break;
    }
    // The length counts the data alone, without type or CRC.
    Bytes chunk = Be32(static_cast<uint32_t>(data.size()));
    chunk.insert(chunk.end(), type.begin(), type.end());
    chunk.insert(chunk.end(), data.begin(), data.end());
    // The CRC covers type and data but not the length, hence the 4 bytes skipped at the front.
    const uLong crc = crc32(0, chunk.data() + 4, static_cast<uInt>(chunk.size() - 4));
    const Bytes crcBytes = Be32(static_cast<uint32_t>(crc));
    chunk.insert(chunk.end(), crcBytes.begin(), crcBytes.end());
    file.insert(file.begin() + static_cast<std::ptrdiff_t>(at), chunk.begin(), chunk.end());
    return file;
}

// A chunk with its CRC, put right after the header chunk.
Bytes WithChunk(Bytes file, const std::string& type, const Bytes& data)
{
    // The new chunk goes directly behind the header, so of several calls the last one's chunk
    // comes first in the file.
    return WithChunkAfter(std::move(file), "IHDR", type, data);
}

// Every pixel as 8-bit RGBA, decoded by libpng itself.
Bytes DecodeRgba(const Bytes& file)
{
    // Uses libpng's simplified interface as an independent judge of the pixels. An empty result
    // means that libpng refused the file.
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size()))
        return {};
    // Must be set before the size is computed, since PNG_IMAGE_SIZE depends on the format: 4 bytes
    // a pixel here.
    image.format = PNG_FORMAT_RGBA;
    Bytes pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
        return {};
    return pixels;
}

Bytes BytesOf(const QV::MetaData& entry) { return Bytes(entry.Data.Data(), entry.Data.Data() + entry.Data.Size()); }

// Gives the tests a loader and short ways through it. The helpers make a new stream for each call,
// so a file can be read any number of times from its start.
class CLoadPngTest : public QV::Test::HeapBalanced {
protected:
    // Returns the loader's own answer and lets its exceptions through, because the tests tell
    // false and a throw apart.
    bool Read(const Bytes& file, RecordingSink& sink, QV::IStatus& status = QV::g_NullStatus)
    {
        const QV::Blob blob = QV::Test::ToBlob(file);
        QV::StreamConstBlob stream(blob);
        return loader.Read(L"", stream, sink, status);
    }

    // Through the sink that keeps the file, as the program opens images.
    QV::Image ReadImage(const Bytes& file)
    {
        QV::Image image;
        const QV::Blob blob = QV::Test::ToBlob(file);
        QV::StreamConstBlob stream(blob);
        QV::ImageStream<QV::IImageStream, 1> sink(image);
        // The fatal assertions need a function that returns nothing, so a failed read is only
        // recorded here and the image is returned as it stands.
        EXPECT_TRUE(loader.Read(L"", stream, sink, QV::g_NullStatus));
        return image;
    }

    // Gives the bytes written and leaves the loader's answer in `written`, which the caller has to
    // check before the next call replaces it. When the loader throws, `written` keeps its earlier
    // value.
    Bytes Write(const QV::Image& image, QV::IStatus& status = QV::g_NullStatus)
    {
        QV::Blob blob;
        QV::StreamBlob stream(&blob);
        written = loader.Write(L"", stream, image, status);
        // The stream is closed before the blob's size and bytes are taken.
        stream.Close(nullptr);
        return Bytes(blob.Data(), blob.Data() + blob.Size());
    }

    QV::ScopeObj<CLoadPng> loader;
    bool written = false;
    QV::Test::TempFolder folder;
};

// The rows a fixture should give, from the rows PNG stores.
using RowConversion = std::function<Bytes(const uint8_t* stored, int width)>;

// Computes the rows from the fixture's stored rows, so the loader is never compared with itself.
std::vector<Bytes> ExpectedRows(const PngFixture& fixture, QV::PixelFormat format, const RowConversion& convert)
{
    // Makes the same choice as BuildPng: a fixture without rows stands for the pattern.
    const Bytes stored = fixture.rows.empty() ? QV::Test::Detail::PngPatternRows(fixture) : fixture.rows;
    const std::size_t rowBytes = QV::Test::Detail::PngRowBytes(fixture);
    const auto stride = static_cast<std::size_t>(QV::CalcStride(format, fixture.width));
    std::vector<Bytes> rows;
    for (int y = 0; y < fixture.height; ++y) {
        Bytes row = convert(stored.data() + rowBytes * y, fixture.width);
        // Fills the row up to the page's stride with zeros, so the comparison covers the padding
        // bytes as well.
        row.resize(stride);
        rows.push_back(row);
    }
    return rows;
}

Bytes AsStored(const uint8_t* stored, std::size_t count) { return Bytes(stored, stored + count); }

// Keeps every step-th sample of count, then exchanges the first and third
// of each group of channels (RGB to BGR).
Bytes Samples(const uint8_t* stored, int pixels, int channels, int step, bool swap)
{
    Bytes row;
    // With a step of 2 the index lands on the high byte of each 16-bit sample, since PNG stores
    // that byte first: 0xC05A gives 0xC0.
    for (int i = 0; i < pixels * channels; ++i)
        row.push_back(stored[i * step]);
    // Advancing by whole pixels leaves a fourth sample alone: 1 2 3 4 becomes 3 2 1 4, with alpha
    // still last.
    if (swap)
        for (std::size_t i = 0; i + 2 < row.size(); i += channels)
            std::swap(row[i], row[i + 2]);
    return row;
}

// The statistics tell the bits of the file and the format those of the page, and the two may
// differ: colour of 16 bits a channel is reported as 48 bits but arrives on a 24-bit page.
TEST_F(CLoadPngTest, ReadsEachColourTypeIntoItsPageFormat)
{
    // Three colours in a 4-bit palette, so that the entries beyond them can be checked too.
    const std::vector<png_color> colours = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    // The width of 13 makes packed rows end inside a byte: 1-bit rows take (13 + 7) / 8 = 2 bytes
    // and 4-bit rows (13 + 1) / 2 = 7.
    const struct {
        const char* name;
        int colorType;
        int bitDepth;
        QV::PixelFormat format;
        const wchar_t* statistics;
        RowConversion convert;
    } cases[] = {
        {"grey 1", PNG_COLOR_TYPE_GRAY, 1, QV::PixelFormat1, L"13x5x1 PNG Image",
         [](const uint8_t* s, int w) { return AsStored(s, (w + 7) / 8); }},
        {"grey 8", PNG_COLOR_TYPE_GRAY, 8, QV::PixelFormat8, L"13x5x8 PNG Image",
         [](const uint8_t* s, int w) { return AsStored(s, w); }},
        {"grey 16", PNG_COLOR_TYPE_GRAY, 16, QV::PixelFormat8, L"13x5x16 PNG Image",
         [](const uint8_t* s, int w) { return Samples(s, w, 1, 2, false); }},
        {"RGB 8", PNG_COLOR_TYPE_RGB, 8, QV::PixelFormat24, L"13x5x24 PNG Image",
         [](const uint8_t* s, int w) { return Samples(s, w, 3, 1, true); }},
        {"RGB 16", PNG_COLOR_TYPE_RGB, 16, QV::PixelFormat24, L"13x5x48 PNG Image",
         [](const uint8_t* s, int w) { return Samples(s, w, 3, 2, true); }},
        {"RGBA 8", PNG_COLOR_TYPE_RGB_ALPHA, 8, QV::PixelFormat32Alpha, L"13x5x32 PNG Image",
         [](const uint8_t* s, int w) { return Samples(s, w, 4, 1, true); }},
        {"RGBA 16", PNG_COLOR_TYPE_RGB_ALPHA, 16, QV::PixelFormat32Alpha, L"13x5x64 PNG Image",
         [](const uint8_t* s, int w) { return Samples(s, w, 4, 2, true); }},
        {"palette 4", PNG_COLOR_TYPE_PALETTE, 4, QV::PixelFormat4, L"13x5x4 PNG Image",
         [](const uint8_t* s, int w) { return AsStored(s, (w + 1) / 2); }},
        // Grey with alpha has no page format of its own: colour with alpha.
        {"grey with alpha 8", PNG_COLOR_TYPE_GRAY_ALPHA, 8, QV::PixelFormat32Alpha, L"13x5x16 PNG Image",
         [](const uint8_t* s, int w) {
             // The grey value is repeated for the three colours and alpha follows: {g, a} becomes
             // {g, g, g, a}.
             Bytes row;
             for (int x = 0; x < w; ++x)
                 row.insert(row.end(), {s[2 * x], s[2 * x], s[2 * x], s[2 * x + 1]});
             return row;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PngFixture fixture;
        fixture.width = 13;
        fixture.height = 5;
        fixture.colorType = c.colorType;
        fixture.bitDepth = c.bitDepth;
        if (c.colorType == PNG_COLOR_TYPE_PALETTE)
            fixture.palette = colours;
        RecordingSink sink;
        ASSERT_TRUE(Read(QV::Test::BuildPng(fixture), sink));
        ASSERT_EQ(sink.pages.size(), 1u);
        EXPECT_EQ(sink.pages[0].format, c.format);
        EXPECT_TRUE(sink.pages[0].rowsInOrder);
        EXPECT_EQ(sink.statistics, c.statistics);
        EXPECT_EQ(sink.loaderName, L"PortableNetworkGraphics");
        EXPECT_EQ(sink.pages[0].rows, ExpectedRows(fixture, c.format, c.convert));
        // Decoded straight into an image's page: the same rows.
        EXPECT_EQ(QV::Test::StoredRows(ReadImage(QV::Test::BuildPng(fixture)).GetFirstPage()), sink.pages[0].rows);
        // A 4-bit page has 16 entries whatever the file's palette holds; the entries after the
        // file's three stay 0. Colours are 0xRRGGBB.
        if (c.colorType == PNG_COLOR_TYPE_PALETTE) {
            ASSERT_EQ(sink.pages[0].palette.size(), 16u);
            EXPECT_EQ(sink.pages[0].palette[0], 0xFF0000u);
            EXPECT_EQ(sink.pages[0].palette[2], 0x0000FFu);
            EXPECT_EQ(sink.pages[0].palette[3], 0u);
        } else if (c.colorType != PNG_COLOR_TYPE_GRAY || c.bitDepth == 8) {
            // Grey of 1 bit does get a palette, checked in a test of its own below, so the
            // condition keeps it out of this branch, as it does grey of 16 bits.
            EXPECT_TRUE(sink.Of(L"SetPalette").empty());
        }
        // This holds the page's format and not the file's depth: PixelFormat8 for a grey file of
        // 16 bits.
        EXPECT_EQ(sink.properties.OriginalBpp, c.format);
        EXPECT_EQ(sink.properties.OriginalImageSize.cx, 13);
        EXPECT_EQ(sink.finishes, 1);
    }
}

// A grey file's thumbnail is as light as the file: its loader sets no palette
// for 8 and 16 bits, and the shrinking thumbnail takes a page's grey ramp.
TEST_F(CLoadPngTest, AGreyFilesThumbnailKeepsItsLevels)
{
    // Far from both black and white, so levels lost or turned round on the way would show.
    constexpr uint8_t kLevel = 0xC0;
    for (const int bitDepth : {8, 16}) {
        SCOPED_TRACE(bitDepth);
        PngFixture fixture;
        // 256 by 64 does not fit into 64 by 64, which forces a reduction to a quarter.
        fixture.width = 256;
        fixture.height = 64;
        fixture.colorType = PNG_COLOR_TYPE_GRAY;
        fixture.bitDepth = bitDepth;
        // Light grey everywhere; a 16-bit sample's low byte only refines it.
        for (int i = 0; i < fixture.width * fixture.height; ++i) {
            // At 16 bits each sample is 0xC05A, high byte first, and its high byte is the same
            // level as at 8 bits.
            fixture.rows.push_back(kLevel);
            if (bitDepth == 16)
                fixture.rows.push_back(0x5A);
        }
        const QV::Blob blob = QV::Test::ToBlob(QV::Test::BuildPng(fixture));
        QV::StreamConstBlob stream(blob);
        QV::Image thumbnail;
        {
            // The sink lives only in this block, so the thumbnail is looked at after the sink is
            // gone.
            QV::ImageStreamThumbnail<QV::IImageStream> sink(thumbnail, g_EmptySearchCriteria, 64, 64);
            ASSERT_TRUE(loader.Read(L"", stream, sink, QV::g_NullStatus));
        }
        ASSERT_EQ(thumbnail.Pages.size(), 1u);
        ASSERT_EQ(thumbnail.Pages[0].GetWidth(), 64) << "shrunk, not passed through";
        // Each of the three colour channels has to come within 8 of the level, which leaves room
        // for rounding while shrinking.
        for (const QV::Test::Pixels& row : QV::Test::RenderedRows(thumbnail.Pages[0]))
            for (const uint32_t pixel : row)
                for (const int shift : {0, 8, 16})
                    ASSERT_NEAR(static_cast<int>(pixel >> shift & 0xFF), kLevel, 8)
                        << std::hex << "pixel 0x" << pixel;
    }
}

// Grey pages of fewer than 8 bits get their levels from black to white.
TEST_F(CLoadPngTest, SpreadsFewGreyLevelsFromBlackToWhite)
{
    // The step is 255 / (2^depth - 1): 85 (0x55) for 2 bits and 17 (0x11) for 4 bits, so entry 8
    // is 8 × 17 = 136, or 0x88.
    const struct {
        int bitDepth;
        std::vector<std::pair<int, uint32_t>> entries;  // index, value
    } cases[] = {
        {1, {{0, 0x000000}, {1, 0xFFFFFF}}},
        {2, {{0, 0x000000}, {1, 0x555555}, {2, 0xAAAAAA}, {3, 0xFFFFFF}}},
        {4, {{0, 0x000000}, {1, 0x111111}, {8, 0x888888}, {15, 0xFFFFFF}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bitDepth);
        PngFixture fixture;
        fixture.colorType = PNG_COLOR_TYPE_GRAY;
        fixture.bitDepth = c.bitDepth;
        RecordingSink sink;
        ASSERT_TRUE(Read(QV::Test::BuildPng(fixture), sink));
        ASSERT_EQ(sink.pages.size(), 1u);
        // One entry for each value a sample can take; this must hold before the entries are
        // indexed.
        ASSERT_EQ(sink.pages[0].palette.size(), std::size_t{1} << c.bitDepth);
        for (const auto& [index, value] : c.entries)
            EXPECT_EQ(sink.pages[0].palette[index], value) << "entry " << index;
    }
}

// A palette with alpha needs entries with a fourth byte, so the 2-bit indices are spread out to a
// whole byte each on an 8-bit page.
TEST_F(CLoadPngTest, PaletteTransparencyGivesAlphaInThePalette)
{
    PngFixture fixture;
    fixture.colorType = PNG_COLOR_TYPE_PALETTE;
    fixture.bitDepth = 2;
    fixture.palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    // Two alpha values for three colours: a tRNS chunk may be shorter than the palette.
    fixture.transparency = {0, 128};
    RecordingSink sink;
    ASSERT_TRUE(Read(QV::Test::BuildPng(fixture), sink));
    ASSERT_EQ(sink.pages.size(), 1u);
    EXPECT_EQ(sink.pages[0].format, QV::PixelFormat8Alpha);
    ASSERT_EQ(sink.pages[0].palette.size(), 256u);
    // Alpha is the top byte, and the colour stays although it is fully clear. The second value,
    // 128, appears as 0x80 in the next entry.
    EXPECT_EQ(sink.pages[0].palette[0], 0x00FF0000u);
    EXPECT_EQ(sink.pages[0].palette[1], 0x8000FF00u);
    EXPECT_EQ(sink.pages[0].palette[2], 0xFF0000FFu);  // beyond the tRNS values: opaque
    // One index a byte.
    const Bytes stored = QV::Test::Detail::PngPatternRows(fixture);
    // Sixteen 2-bit pixels take 4 bytes, so row 1 starts at byte 4. The leftmost pixel is in the
    // highest bits: x = 5 is in byte 4 + 1, shifted down by 6 - 2 = 4.
    for (int x = 0; x < fixture.width; ++x)
        EXPECT_EQ(sink.pages[0].rows[1][x], stored[4 + x / 4] >> (6 - 2 * (x % 4)) & 3) << x;
}

// A grey or colour image's tRNS value is clear alpha, everything else
// opaque, as libpng's own decoder shows the file.
TEST_F(CLoadPngTest, AKeyColourGivesAlphaAsLibpngDecodesIt)
{
    // The key's fields are index, red, green, blue and grey. A key has to match the whole sample,
    // so the 16-bit ones repeat the low byte that the fixture's pattern writes, value ^ 0x5A: a
    // value of 0 is stored as 0x005A.
    const struct {
        const char* name;
        int colorType;
        int bitDepth;
        png_color_16 key;
    } cases[] = {
        {"grey 8", PNG_COLOR_TYPE_GRAY, 8, {0, 0, 0, 0, 0}},
        {"grey 2", PNG_COLOR_TYPE_GRAY, 2, {0, 0, 0, 0, 0}},
        {"grey 16", PNG_COLOR_TYPE_GRAY, 16, {0, 0, 0, 0, 0x5A}},
        {"colour 8", PNG_COLOR_TYPE_RGB, 8, {0, 0, 101, 202, 0}},
        {"colour 16", PNG_COLOR_TYPE_RGB, 16, {0, 0x5A, (101 << 8) | (101 ^ 0x5A), (202 << 8) | (202 ^ 0x5A), 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PngFixture fixture;
        fixture.colorType = c.colorType;
        fixture.bitDepth = c.bitDepth;
        fixture.transparentColor = c.key;
        const Bytes file = QV::Test::BuildPng(fixture);
        const QV::Image image = ReadImage(file);
        ASSERT_EQ(image.Pages.size(), 1u);
        // Even a grey file gets the 32-bit format, since the key adds an alpha value to its
        // pixels.
        EXPECT_EQ(image.Pages[0].GetFormat(), QV::PixelFormat32Alpha);
        const Bytes theirs = DecodeRgba(file);
        ASSERT_EQ(theirs.size(), 4u * fixture.width * fixture.height);
        const QV::Test::Pixels ours = QV::Test::ReadPixels(image.Pages[0]);
        int clear = 0;
        for (std::size_t i = 0; i < ours.size(); ++i) {
            // libpng's simple decoder takes 16-bit samples as linear light and
            // makes them sRGB: its colours are compared for 8 bits and less.
            const uint8_t* rgba = &theirs[4 * i];
            EXPECT_EQ(ours[i] >> 24, rgba[3]) << i;
            // The colour of a clear pixel is left out of the comparison; only its alpha has to
            // agree.
            if (c.bitDepth <= 8 && rgba[3] != 0) {
                EXPECT_EQ(ours[i] & 0xFFFFFF, uint32_t{rgba[0]} << 16 | uint32_t{rgba[1]} << 8 | rgba[2]) << i;
            }
            clear += rgba[3] == 0;
        }
        // Both clear and opaque pixels have to occur, otherwise a key that matched nothing, or
        // everything, would go unnoticed.
        EXPECT_GT(clear, 0);
        EXPECT_LT(clear, static_cast<int>(ours.size()));
    }
}

// A file that cannot be opened gives no bytes, which the caller takes as "not installed".
Bytes ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

constexpr char kSrgbProfile[] = "/usr/share/color/icc/sRGB.icc";

// An EXIF block as the program keeps it ("Exif" header first) with the
// orientation in IFD0 and the pixel size in the EXIF directory.
Bytes ExifBlock(int orientation, bool bigEndian)
{
    // The byte order is the builder's, so the same block can be made both ways.
    QV::Test::ExifBlockBuilder b(bigEndian);
    // Tag 274 is the orientation and 34665 the offset of the EXIF directory, 0 until that
    // directory has been placed.
    const uint32_t ifd0 = b.AppendDirectory({QV::Test::ExifEntry::Short(274, static_cast<uint16_t>(orientation)),
                                             QV::Test::ExifEntry::Long(34665, 0)});
    b.SetFirstDirectory(ifd0);
    // Tags 40962 and 40963 are the pixel width and height; 16 and 8 are the size of a default
    // fixture.
    const uint32_t sub =
        b.AppendDirectory({QV::Test::ExifEntry::Long(40962, 16), QV::Test::ExifEntry::Long(40963, 8)});
    // Entry 1 of the first directory now gets the real offset, which was not known before the
    // second directory was appended.
    b.Put32(QV::Test::ExifBlockBuilder::ValueField(ifd0, 1), sub);
    return b.Block();
}

// An iCCP chunk's body: the name, its terminator, deflate, the profile.
Bytes IccpChunk(const Bytes& profile)
{
    // The variable goes in as the room available and comes back as the length used, so the buffer
    // has to be cut to it afterwards.
    uLongf size = compressBound(static_cast<uLong>(profile.size()));
    Bytes packed(size);
    EXPECT_EQ(compress(packed.data(), &size, profile.data(), static_cast<uLong>(profile.size())), Z_OK);
    packed.resize(size);
    // After the name come its ending zero and the compression method, 0 for deflate.
    Bytes body = {'s', 'R', 'G', 'B', 0, 0};
    body.insert(body.end(), packed.begin(), packed.end());
    return body;
}

// The orientation and camera values of an eXIf chunk turn the picture as a
// JPEG's would; the chunk and a colour profile are kept, and a save writes
// both back with the orientation the pixels have, as exiftool reads them.
TEST_F(CLoadPngTest, ExifAndColourProfileAreReadAndWrittenBack)
{
    const Bytes profile = ReadFile(kSrgbProfile);
    if (profile.empty())
        GTEST_SKIP() << kSrgbProfile << " is not installed";
    // Orientation 6 asks for a quarter turn clockwise, which exchanges width and height, so a
    // missed turn shows in the size alone.
    const Bytes exif = ExifBlock(6, true);
    // The chunk starts with the TIFF header, so the six bytes of the "Exif" header in front are
    // left off.
    const Bytes tiff(exif.begin() + 6, exif.end());
    for (const bool autoRotate : {true, false}) {
        SCOPED_TRACE(autoRotate ? "turned upright" : "as stored");
        // Lives for one turn of the loop, and so covers both the first read and the reading back
        // of the saved file.
        const QV::Test::AutoRotateSetting setting(autoRotate);
        const Bytes file =
            WithChunk(WithChunk(QV::Test::BuildPng(PngFixture{}), "eXIf", tiff), "iCCP", IccpChunk(profile));
        QV::Image image = ReadImage(file);
        ASSERT_EQ(image.Pages.size(), 1u);
        // Turned upright, the picture of 16 by 8 becomes 8 by 16 and its orientation 1; as stored,
        // it keeps 16 by 8 and orientation 6.
        EXPECT_EQ(image.Pages[0].GetWidth(), autoRotate ? 8 : 16);
        EXPECT_EQ(image.Properties.Orientation, autoRotate ? 1 : 6);
        EXPECT_EQ(BytesOf(image.GetMetaData(QV::MetaDataIcc)), profile);
        // The block in the image is still the one read, orientation 6 included, even when the
        // pixels were turned; the values are adapted only in the saved file.
        EXPECT_EQ(BytesOf(image.GetMetaData(QV::MetaDataExif)), exif);

        // Encoded from the pixels, not the kept file (whose re-write keeps
        // the stored rows with their orientation).
        image.MetaData.erase(std::remove_if(image.MetaData.begin(), image.MetaData.end(),
                                            [](const QV::MetaData& m) { return m.Kind == QV::MetaDataPngFile; }),
                             image.MetaData.end());
        const Bytes saved = Write(image);
        ASSERT_TRUE(written);
        const QV::Image back = ReadImage(saved);
        EXPECT_EQ(BytesOf(back.GetMetaData(QV::MetaDataIcc)), profile);
        EXPECT_TRUE(back.HasMetaData(QV::MetaDataExif));
        // Leaves out just the check with the external tool; both settings still go through the
        // reading and saving above.
        if (!QV::Test::ExifToolInstalled())
            continue;
        const std::string path = folder.Native("saved.png");
        QV::Test::WriteBytes(path, saved);
        std::map<std::string, std::string> tags =
            QV::Test::ExifToolTags(path, {"-Orientation", "-ExifImageWidth", "-ExifImageHeight", "-ProfileDescription"});
        // The stored size and orientation must fit the pixels written. If a turned picture were
        // saved with the old value, a viewer would turn it a second time.
        EXPECT_EQ(tags["Orientation"], autoRotate ? "Horizontal (normal)" : "Rotate 90 CW");
        EXPECT_EQ(tags["ExifImageWidth"], autoRotate ? "8" : "16");
        EXPECT_EQ(tags["ExifImageHeight"], autoRotate ? "16" : "8");
        // A tag the tool did not report is an empty string in the map, so this also catches a
        // missing profile.
        EXPECT_FALSE(tags["ProfileDescription"].empty());
    }
}

TEST_F(CLoadPngTest, InterlacedImagesEqualTheirPlainTwins)
{
    // None of the sizes is a multiple of 8 in both directions, so the interlacing passes end in
    // incomplete blocks, and the packed formats also end inside a byte.
    const struct {
        const char* name;
        int colorType;
        int bitDepth;
        int height;
    } cases[] = {
        {"RGB 8", PNG_COLOR_TYPE_RGB, 8, 100},
        {"RGBA 16", PNG_COLOR_TYPE_RGB_ALPHA, 16, 9},
        {"palette 2", PNG_COLOR_TYPE_PALETTE, 2, 11},
        {"grey 1", PNG_COLOR_TYPE_GRAY, 1, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PngFixture fixture;
        fixture.width = 19;
        fixture.height = c.height;
        fixture.colorType = c.colorType;
        fixture.bitDepth = c.bitDepth;
        if (c.colorType == PNG_COLOR_TYPE_PALETTE)
            fixture.palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {9, 9, 9}};
        // Only the interlace flag differs between the two files, so the plain one's rows are the
        // expected result.
        RecordingSink plain;
        ASSERT_TRUE(Read(QV::Test::BuildPng(fixture), plain));
        fixture.interlaced = true;
        RecordingSink interlaced;
        ASSERT_TRUE(Read(QV::Test::BuildPng(fixture), interlaced));
        ASSERT_EQ(interlaced.pages.size(), 1u);
        EXPECT_FALSE(interlaced.pages[0].rowsInOrder);
        // The height of 100 gives 700 calls. The sink thus sees rows again and again, which is why
        // they do not count as in order.
        EXPECT_EQ(interlaced.Of(L"SetLine").size(), 7u * c.height);  // every row once a pass
        EXPECT_EQ(interlaced.pages[0].rows, plain.pages[0].rows);
        // Its passes merged in an image's page itself: the same rows.
        EXPECT_EQ(QV::Test::StoredRows(ReadImage(QV::Test::BuildPng(fixture)).GetFirstPage()), plain.pages[0].rows);
        // Bits of a pixel in the file: 3 × 8 for the colour case, 4 × 16 for the one with alpha,
        // otherwise the depth itself.
        const int bits = c.colorType == PNG_COLOR_TYPE_RGB         ? 24
                         : c.colorType == PNG_COLOR_TYPE_RGB_ALPHA ? 64
                                                                   : c.bitDepth;
        EXPECT_EQ(interlaced.statistics,
                  L"19x" + std::to_wstring(c.height) + L"x" + std::to_wstring(bits) + L" Interlaced (7) PNG Image");
    }
}

// An interlaced image is completed pass by pass in the rows of the image's
// own page: no buffer of the whole image is made beside it. A sink that
// holds no page gets the rows from such a buffer.
TEST_F(CLoadPngTest, AnInterlacedImageIsCompletedInThePageWithoutASecondCopy)
{
    // Samples the temporary memory at each progress call, that is while rows are being delivered
    // and a buffer of the whole image would be alive.
    struct PeakStatus : QV::Test::RecordingStatus {
        int64_t peak = 0;
        void Progress(int, int) override { peak = std::max<int64_t>(peak, QV::TempBufferBytes.load()); }
    };
    PngFixture fixture;
    fixture.width = 400;
    fixture.height = 300;
    fixture.interlaced = true;
    const Bytes file = QV::Test::BuildPng(fixture);
    // Three bytes a pixel make at least 400 × 3 × 300 = 360,000 bytes, large beside the small
    // buffers a read needs anyway.
    const int64_t imageBytes = QV::CalcStride(QV::PixelFormat24, 400) * 300;
    // The counter belongs to the whole process, so only the growth over this value tells anything
    // about a read.
    const int64_t before = QV::TempBufferBytes.load();

    PeakStatus intoPage;
    QV::Image image;
    {
        const QV::Blob blob = QV::Test::ToBlob(file);
        QV::StreamConstBlob stream(blob);
        QV::ImageStream<QV::IImageStream, 0> sink(image);
        ASSERT_TRUE(loader.Read(L"", stream, sink, intoPage));
    }
    // Half an image leaves room for row buffers but not for a second copy of the pixels.
    EXPECT_LT(intoPage.peak - before, imageBytes / 2);

    PeakStatus intoRows;
    RecordingSink rows;
    ASSERT_TRUE(Read(file, rows, intoRows));
    // The recording sink offers no page to decode into, so the complete buffer has to show up
    // here. This also proves that the measurement above can see one.
    EXPECT_GE(intoRows.peak - before, imageBytes);
    EXPECT_EQ(QV::Test::StoredRows(image.GetFirstPage()), rows.pages.at(0).rows);
}

// The keyword is compared with its case, both kinds of text chunk count, and of two packets the
// later one wins.
TEST_F(CLoadPngTest, TakesTheXmpOfTheLastChunkUnderItsKeyword)
{
    const std::string packet = "<x:xmpmeta xmlns:x='adobe:ns:meta/'/>";
    const struct {
        const char* name;
        std::vector<QV::Test::PngText> texts;
        std::string xmp;
    } cases[] = {
        {"none", {}, ""},
        {"iTXt", {{"Comment", "hello", false}, {kXmpKeyword, packet, true}}, packet},
        {"tEXt", {{kXmpKeyword, packet, false}}, packet},
        {"another case", {{"xml:com.adobe.xmp", packet, true}}, ""},
        {"the later one", {{kXmpKeyword, "first", true}, {kXmpKeyword, packet, true}}, packet},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PngFixture fixture;
        fixture.texts = c.texts;
        const Bytes file = QV::Test::BuildPng(fixture);
        RecordingSink sink;
        ASSERT_TRUE(Read(file, sink));
        // Both entries arrive even for a file without texts; what is missing is then an empty
        // entry, not an absent one.
        ASSERT_EQ(sink.metaData.size(), 2u);  // SetDescription's IPTC and XMP
        EXPECT_EQ(sink.metaData[0].Kind, QV::MetaDataIptc);
        EXPECT_TRUE(sink.metaData[0].Data.IsEmpty());
        EXPECT_EQ(sink.metaData[1].Kind, QV::MetaDataXmp);
        EXPECT_EQ(BytesOf(sink.metaData[1]), Bytes(c.xmp.begin(), c.xmp.end()));
        // The whole file is kept, after the page was finished.
        EXPECT_EQ(sink.originalStreamKind, QV::MetaDataPngFile);
        EXPECT_EQ(sink.originalStream, file);
        // The file has to be the last thing the sink is told, after the page and the descriptions.
        EXPECT_EQ(sink.calls.back(), L"SetMetaDataFromStream: kind 26, " + std::to_wstring(file.size()) + L" bytes");
    }
}

// Indexed pages keep their depth and become palette images. The others become colour of 8 bits a
// channel, and only the format with alpha keeps a fourth channel, so some formats come back as a
// different one with the same colours.
TEST_F(CLoadPngTest, WritesEachPageFormatAndReadsItBack)
{
    const struct {
        const char* name;
        QV::PixelFormat format;
        uint8_t colourType;  // in the header
        uint8_t bitDepth;
        QV::PixelFormat readBack;
    } cases[] = {
        {"1-bit", QV::PixelFormat1, PNG_COLOR_TYPE_PALETTE, 1, QV::PixelFormat1},
        {"2-bit", QV::PixelFormat2, PNG_COLOR_TYPE_PALETTE, 2, QV::PixelFormat2},
        {"4-bit", QV::PixelFormat4, PNG_COLOR_TYPE_PALETTE, 4, QV::PixelFormat4},
        {"8-bit", QV::PixelFormat8, PNG_COLOR_TYPE_PALETTE, 8, QV::PixelFormat8},
        {"8-bit grey", QV::PixelFormat8GrayScale, PNG_COLOR_TYPE_RGB, 8, QV::PixelFormat24},
        {"5-6-5", QV::PixelFormat565, PNG_COLOR_TYPE_RGB, 8, QV::PixelFormat24},
        {"24-bit", QV::PixelFormat24, PNG_COLOR_TYPE_RGB, 8, QV::PixelFormat24},
        {"32-bit", QV::PixelFormat32, PNG_COLOR_TYPE_RGB, 8, QV::PixelFormat24},
        {"32-bit alpha", QV::PixelFormat32Alpha, PNG_COLOR_TYPE_RGB_ALPHA, 8, QV::PixelFormat32Alpha},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QV::Image image;
        // The width of 21 leaves the last byte of a row partly used at 1, 2 and 4 bits.
        const QV::Page page = QV::Test::AddPatternPage(image, 21, 6, c.format);
        const Bytes file = Write(image);
        ASSERT_TRUE(written);
        const std::vector<Chunk> chunks = ChunksOf(file);
        ASSERT_FALSE(chunks.empty());
        ASSERT_EQ(chunks[0].type, "IHDR");
        // The header's body is width and height, 4 bytes each, then the bit depth at 8 and the
        // colour type at 9.
        EXPECT_EQ(chunks[0].data[8], c.bitDepth);
        EXPECT_EQ(chunks[0].data[9], c.colourType);
        EXPECT_EQ(FindChunk(chunks, "iTXt"), nullptr);  // no XMP, no text

        RecordingSink sink;
        ASSERT_TRUE(Read(file, sink));
        ASSERT_EQ(sink.pages.size(), 1u);
        EXPECT_EQ(sink.pages[0].format, c.readBack);
        QV::Image back;
        // Rebuilds a page from what the sink recorded, so that both sides can be compared through
        // the same kind of lock.
        const QV::Page read = back.CreatePage(sink.pages[0].rect, sink.pages[0].format);
        for (int y = 0; y < 6; ++y)
            std::copy(sink.pages[0].rows[y].begin(), sink.pages[0].rows[y].end(), read.GetRow(y));
        std::copy(sink.pages[0].palette.begin(), sink.pages[0].palette.end(), read.GetPalette());
        const QV::RefPtr<QV::IImageSurfaceLock> originalLock = QV::CImageLockBase::Create(page);
        const QV::RefPtr<QV::IImageSurfaceLock> readLock = QV::CImageLockBase::Create(read);
        std::vector<uint32_t> expected(21);
        std::vector<uint32_t> actual(21);
        for (int y = 0; y < 6; ++y) {
            // With alpha the stored pixels themselves are compared. The other formats are rendered
            // to colours first, because a 5-6-5 or grey original and its 24-bit copy have nothing
            // else in common.
            if (c.format == QV::PixelFormat32Alpha) {
                originalLock->GetLine(expected.data(), y, 0, 21);
                readLock->GetLine(actual.data(), y, 0, 21);
            } else {
                originalLock->RenderLine(expected.data(), y, 0, 21);
                readLock->RenderLine(actual.data(), y, 0, 21);
            }
            for (int x = 0; x < 21; ++x)
                if (c.format != QV::PixelFormat32Alpha) {
                    // The top byte carries no colour and is cleared on both sides.
                    actual[x] &= 0xFFFFFF;
                    expected[x] &= 0xFFFFFF;
                }
            EXPECT_EQ(actual, expected) << "row " << y;
        }
    }
}

// Saves one image that has a palette with alpha, a resolution and an XMP packet, checks the chunks
// in the file, then reads them back.
TEST_F(CLoadPngTest, WritesPaletteAlphaResolutionAndXmp)
{
    QV::Image image;
    QV::Page page = QV::Test::AddPatternPage(image, 9, 4, QV::PixelFormat8Alpha);
    // Gives the entries an opaque alpha and their own index as the blue value, so they all differ.
    // Entry 0 is then made clear but keeps a colour.
    for (int i = 0; i < 256; ++i)
        page.GetPalette()[i] = 0xFF000000u | static_cast<uint32_t>(i);
    page.GetPalette()[0] = 0x00123456;
    // 3780 pixels a metre are about 96 an inch.
    image.Properties.XPelsPerMeter = 3780;
    image.Properties.YPelsPerMeter = 3780;
    const std::string packet = "<x:xmpmeta xmlns:x='adobe:ns:meta/'>new</x:xmpmeta>";
    image.SetMetaData(QV::MetaData(packet.size(), QV::MetaDataXmp, packet.data()));
    const Bytes file = Write(image);
    ASSERT_TRUE(written);

    const std::vector<Chunk> chunks = ChunksOf(file);
    const Chunk* alphas = FindChunk(chunks, "tRNS");
    ASSERT_NE(alphas, nullptr);
    // The chunk holds one alpha value per palette entry, and only the first is not opaque.
    Bytes expected(256, 255);
    expected[0] = 0;
    EXPECT_EQ(alphas->data, expected);
    // The XMP follows the image data.
    const std::vector<std::string> types = TypesOf(file);
    // The order at the end of the file matters here, so the last three types are compared and not
    // just looked up.
    EXPECT_EQ(std::vector<std::string>(types.end() - 3, types.end()),
              (std::vector<std::string>{"IDAT", "iTXt", "IEND"}));
    const Chunk* text = FindChunk(chunks, "iTXt");
    // No compression, no language, no translated keyword.
    const std::string header = std::string(kXmpKeyword) + std::string(5, '\0');
    // The five zeros are the end of the keyword, the compression flag, the compression method, and
    // the ends of the empty language and of the empty translated keyword.
    EXPECT_EQ(std::string(text->data.begin(), text->data.end()), header + packet);

    RecordingSink sink;
    ASSERT_TRUE(Read(file, sink));
    EXPECT_EQ(sink.properties.XPelsPerMeter, 3780);
    EXPECT_EQ(sink.properties.YPelsPerMeter, 3780);
    ASSERT_EQ(sink.metaData.size(), 2u);
    EXPECT_EQ(BytesOf(sink.metaData[1]), Bytes(packet.begin(), packet.end()));
    // The colour of a fully clear entry survives the way out and back.
    EXPECT_EQ(sink.pages[0].palette[0], 0x00123456u);

    // Without a resolution there is no pHYs, and the reader keeps 2834.
    image.Properties.XPelsPerMeter = 0;
    // Only the horizontal value was cleared; one missing value is enough to leave the chunk out.
    const Bytes plain = Write(image);
    EXPECT_EQ(FindChunk(ChunksOf(plain), "pHYs"), nullptr);
    RecordingSink plainSink;
    ASSERT_TRUE(Read(plain, plainSink));
    // 2834 pixels a metre are about 72 an inch.
    EXPECT_EQ(plainSink.properties.XPelsPerMeter, 2834);
    EXPECT_EQ(plainSink.properties.YPelsPerMeter, 2834);
}

// A file read and saved again keeps its rows and the chunks that describe
// them; its texts go, and the XMP is the image's current one.
TEST_F(CLoadPngTest, RewritesAKeptFileChunkByChunk)
{
    // The smallest block that still has a form: big-endian mark, 42, the first directory at offset
    // 8, and no entries in it.
    const Bytes exif = {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 0};
    // A palette named "sug" with 8-bit samples and a single entry: red 1, green 2, blue 3, alpha
    // 255, frequency 1.
    const Bytes suggested = {'s', 'u', 'g', 0, 8, 1, 2, 3, 255, 0, 1};
    const Bytes safeToCopy = {1, 2, 3};
    for (const bool interlaced : {false, true}) {
        SCOPED_TRACE(interlaced ? "interlaced" : "plain");
        PngFixture fixture;
        fixture.width = 23;
        fixture.height = 17;
        fixture.interlaced = interlaced;
        fixture.texts = {{"Comment", "a comment", false}, {kXmpKeyword, "<old/>", true}};
        Bytes file = QV::Test::BuildPng(fixture);
        file = WithChunk(file, "eXIf", exif);
        file = WithChunk(file, "sPLT", suggested);
        // The case of a chunk type's fourth letter tells whether an editor that does not know the
        // chunk may copy it: lower case allows it, as here, and upper case forbids it.
        file = WithChunk(file, "quVa", safeToCopy);
        file = WithChunk(file, "quVA", safeToCopy);  // not safe to copy

        QV::Image image = ReadImage(file);
        ASSERT_TRUE(image.HasMetaData(QV::MetaDataPngFile));
        const std::string packet = "<x:xmpmeta xmlns:x='adobe:ns:meta/'>current</x:xmpmeta>";
        // Replaces the packet read from the file, so the save has to choose between the kept chunk
        // and the image's value.
        image.SetMetaData(QV::MetaData(packet.size(), QV::MetaDataXmp, packet.data()));
        const Bytes saved = Write(image);
        ASSERT_TRUE(written);

        EXPECT_EQ(DecodeRgba(saved), DecodeRgba(file));
        // Signature 8, length and type 8, then byte 12 of the header's body: 8 + 8 + 12 = 28.
        EXPECT_EQ(saved[28], interlaced ? 1 : 0);  // the header's interlace method
        const std::vector<Chunk> chunks = ChunksOf(saved);
        EXPECT_EQ(FindChunk(chunks, "tEXt"), nullptr);
        std::vector<std::string> texts;
        for (const Chunk& chunk : chunks)
            if (chunk.type == "iTXt")
                texts.emplace_back(chunk.data.begin() + sizeof kXmpKeyword + 4, chunk.data.end());
        // A body starts with the keyword and five zeros, 18 + 4 = 22 bytes, and the rest is the
        // packet. Exactly one may remain: the old packet beside the new one would make two.
        EXPECT_EQ(texts, std::vector<std::string>{packet});
        ASSERT_NE(FindChunk(chunks, "eXIf"), nullptr);
        EXPECT_EQ(FindChunk(chunks, "eXIf")->data, exif);
        ASSERT_NE(FindChunk(chunks, "sPLT"), nullptr);
        EXPECT_EQ(FindChunk(chunks, "sPLT")->data, suggested);
        ASSERT_NE(FindChunk(chunks, "quVa"), nullptr);
        EXPECT_EQ(FindChunk(chunks, "quVa")->data, safeToCopy);
        EXPECT_EQ(FindChunk(chunks, "quVA"), nullptr);
    }
}

// The viewer's images keep their PNG file by reference: the re-write reads it
// again and gives what the bytes in memory give; once it is no longer the one
// read, the image's pixels are encoded instead.
TEST_F(CLoadPngTest, AFileKeptByReferenceIsRewrittenOnlyWhileItIsTheOneRead)
{
    PngFixture fixture;
    fixture.texts = {{"Comment", "a comment", false}};
    const Bytes file = QV::Test::BuildPng(fixture);
    QV::Test::WriteBytes(folder.path / "picture.png", file);
    QV::Image image;
    {
        // The stream belongs to this block, so the later save has to open the file again by
        // itself.
        QV::CFile stream;
        ASSERT_TRUE(stream.OpenRead(folder.Wide("picture.png")));
        QV::ImageStream<QV::IImageStream, 1> sink(image);
        ASSERT_TRUE(loader.Read(L"", stream, sink, QV::g_NullStatus));
    }
    // Makes sure that the image holds a reference to the file; without one the comparison below
    // would only repeat the case in memory.
    ASSERT_FALSE(image.GetMetaData(QV::MetaDataPngFile).File.IsNull());
    const std::string packet = "<x:xmpmeta xmlns:x='adobe:ns:meta/'>current</x:xmpmeta>";
    const QV::MetaData xmp(packet.size(), QV::MetaDataXmp, packet.data());
    image.SetMetaData(xmp);
    QV::Image inMemory = ReadImage(file);
    inMemory.SetMetaData(xmp);
    // Compares the complete files, so chunk order and compressed data have to agree as well as the
    // pixels.
    EXPECT_EQ(Write(image), Write(inMemory));

    // Another file in its place: the image's own pixels are written, not the
    // other file re-written (nor the save refused).
    QV::Test::WriteBytes(folder.path / "picture.png", QV::Test::BuildPng({.width = 3, .height = 2}));
    // The new file is 3 by 2 pixels, so the size alone tells which picture was saved.
    const QV::Image saved = ReadImage(Write(image));
    EXPECT_TRUE(written);
    const QV::Page before = image.GetFirstPage();
    const QV::Page after = saved.GetFirstPage();
    // Equal sizes and formats have to hold before the rows are compared, since the loop below uses
    // the first page's height and stride for both.
    ASSERT_EQ(after.GetWidth(), before.GetWidth());
    ASSERT_EQ(after.GetHeight(), before.GetHeight());
    ASSERT_EQ(after.GetFormat(), before.GetFormat());
    for (int y = 0; y < before.GetHeight(); ++y)
        EXPECT_EQ(std::memcmp(after.GetRow(y), before.GetRow(y), static_cast<std::size_t>(before.GetStride())), 0) << y;
}

// The body of a chunk after its type: the profile's name, then the profile
// inflated (libpng compresses it again when it writes).
Bytes InflatedProfile(const Bytes& body)
{
    // Skips the name's ending zero and the method byte. Without a zero the search stops at the end
    // and the start lies 2 beyond the body, which the next test turns into an empty result.
    const std::size_t start = std::find(body.begin(), body.end(), 0) - body.begin() + 2;
    // One MiB is the most that can be inflated; a larger profile fails and gives an empty result.
    Bytes unpacked(1 << 20);
    uLongf size = static_cast<uLongf>(unpacked.size());
    if (start > body.size() ||
        uncompress(unpacked.data(), &size, body.data() + start, static_cast<uLong>(body.size() - start)) != Z_OK)
        return {};
    unpacked.resize(size);
    // The name and the method byte stay in front, so comparing two results also compares those.
    Bytes named(body.begin(), body.begin() + static_cast<std::ptrdiff_t>(start));
    named.insert(named.end(), unpacked.begin(), unpacked.end());
    return named;
}

Bytes Joined(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Takes the string by its length and not up to a zero, so texts with embedded zeros stay whole.
Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Each chunk the re-write copies, in a palette image that can hold them all
// (one file per chunk, as sRGB and iCCP exclude each other): the saved file
// holds it with the body the original held.
TEST_F(CLoadPngTest, RewriteCopiesEveryChunkThatDescribesThePixels)
{
    std::ifstream source(kSrgbProfile, std::ios::binary);
    const Bytes profile((std::istreambuf_iterator<char>(source)), std::istreambuf_iterator<char>());
    // Without the profile there would be no iCCP body to test, so the test fails here instead of
    // passing with less. An ICC header with its tag count alone takes 132 bytes.
    ASSERT_GT(profile.size(), 132u) << kSrgbProfile << " (icc-profiles-free, installed by scripts/install-deps)";

    // An empty body means that the fixture already writes the chunk itself.
    struct Row {
        const char* type;
        Bytes body;
        // The default suits most chunks. Those that refer to palette entries have to follow PLTE,
        // or libpng would not accept them.
        const char* after = "IHDR";  // where the chunk may stand
    };
    // The bodies below depend on the four colours: the histogram needs 4 × 2 bytes, the background
    // index must be below 4, and tRNS may have at most 4 values.
    const std::vector<png_color> palette = {{10, 20, 30}, {200, 100, 0}, {0, 255, 0}, {90, 90, 250}};
    // Numbers are stored highest byte first, and signed ones in two's complement: the offset
    // 0xFFFFFFEC is -20.
    const std::vector<Row> rows = {
        {"cHRM", Joined({Be32(31270), Be32(32900), Be32(64000), Be32(33000), Be32(30000), Be32(60000), Be32(15000),
                         Be32(6000)})},
        {"gAMA", Be32(45455)},
        {"iCCP", IccpChunk(profile)},
        {"sRGB", {1}},
        {"sBIT", {5, 6, 5}},
        {"PLTE", {}},  // the fixture's own palette
        {"bKGD", {2}, "PLTE"},
        {"hIST", {0, 7, 1, 0, 0, 3, 255, 255}, "PLTE"},
        {"oFFs", Joined({Be32(100), Be32(0xFFFFFFECu), {1}})},
        {"pCAL", Joined({Text("depth"), {0}, Be32(0), Be32(255), {0, 2}, Text("m"), {0}, Text("0"), {0}, Text("1.5")})},
        {"pHYs", Joined({Be32(3780), Be32(2835), {1}})},
        {"sCAL", Joined({{1}, Text("0.5"), {0}, Text("0.25")})},
        {"tRNS", {0, 128, 255}, "PLTE"},
        {"eXIf", {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 0}},
        {"sPLT", {'s', 'u', 'g', 0, 8, 1, 2, 3, 255, 0, 1}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.type);
        PngFixture fixture;
        fixture.colorType = PNG_COLOR_TYPE_PALETTE;
        fixture.palette = palette;
        Bytes file = QV::Test::BuildPng(fixture);
        Bytes expected = row.body;
        if (expected.empty()) {
            // For the palette itself the expected body is taken from the file before the loader
            // has touched it.
            const std::vector<Chunk> own = ChunksOf(file);
            ASSERT_NE(FindChunk(own, row.type), nullptr);
            expected = FindChunk(own, row.type)->data;
        } else {
            file = WithChunkAfter(file, row.after, row.type, row.body);
        }

        const Bytes saved = Write(ReadImage(file));
        ASSERT_TRUE(written);
        const std::vector<Chunk> chunks = ChunksOf(saved);
        const Chunk* kept = FindChunk(chunks, row.type);
        ASSERT_NE(kept, nullptr) << "the chunk was lost";
        // The compressed bytes may differ between two compressors or settings, so this one chunk
        // is compared after inflating.
        if (std::string(row.type) == "iCCP")
            EXPECT_EQ(InflatedProfile(kept->data), InflatedProfile(expected));
        else
            EXPECT_EQ(kept->data, expected);
        // A chunk such as tRNS also changes what the pixels look like, so the decoded picture is
        // compared besides the chunk.
        EXPECT_EQ(DecodeRgba(saved), DecodeRgba(file));
    }
}

// A colour profile that libpng complains about (here its light source is not
// D50) is kept as it stands: the complaint is no reason to fail the save.
TEST_F(CLoadPngTest, RewriteKeepsAColourProfileLibpngWarnsAbout)
{
    std::ifstream source("/usr/share/color/icc/sRGB.icc", std::ios::binary);
    Bytes profile((std::istreambuf_iterator<char>(source)), std::istreambuf_iterator<char>());
    if (profile.size() < 132)
        GTEST_SKIP() << "icc-profiles-free is not installed";
    // One flipped bit is enough to move the light source away from the expected value, while the
    // length and the tags stay right.
    profile[70] ^= 0x10;  // the PCS illuminant
    uLongf packedSize = compressBound(static_cast<uLong>(profile.size()));
    Bytes packed(packedSize);
    ASSERT_EQ(compress(packed.data(), &packedSize, profile.data(), static_cast<uLong>(profile.size())), Z_OK);
    Bytes chunk = {'s', 'R', 'G', 'B', 0, 0};  // name, its end, compression method
    // Copies only the bytes that compress reported as used; the buffer was made for the worst
    // case.
    chunk.insert(chunk.end(), packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(packedSize));
    const Bytes file = WithChunk(QV::Test::BuildPng(PngFixture{}), "iCCP", chunk);

    const QV::Image image = ReadImage(file);
    const Bytes saved = Write(image);
    ASSERT_TRUE(written);
    const std::vector<Chunk> chunks = ChunksOf(saved);
    const Chunk* kept = FindChunk(chunks, "iCCP");
    ASSERT_NE(kept, nullptr);
    const std::size_t start = std::find(kept->data.begin(), kept->data.end(), 0) - kept->data.begin() + 2;
    EXPECT_EQ(std::string(kept->data.begin(), kept->data.begin() + 4), "sRGB");
    // Exactly the size of the original: a longer profile in the saved file makes the inflating
    // fail, and a shorter one fails the comparison.
    Bytes unpacked(profile.size());
    uLongf unpackedSize = static_cast<uLongf>(unpacked.size());
    ASSERT_EQ(uncompress(unpacked.data(), &unpackedSize, kept->data.data() + start,
                         static_cast<uLong>(kept->data.size() - start)),
              Z_OK);
    EXPECT_EQ(unpacked, profile);
    EXPECT_EQ(DecodeRgba(saved), DecodeRgba(file));
}

// Cancelling counts as a failure with its own message and not as an exception, in both directions.
TEST_F(CLoadPngTest, CancellingFailsTheReadAndTheWrite)
{
    PngFixture fixture;
    QV::Test::RecordingStatus status;
    status.cancelAfterPolls = 2;
    RecordingSink sink;
    EXPECT_FALSE(Read(QV::Test::BuildPng(fixture), sink, status));
    // The poll comes after a row has been handed over: two polls pass and report progress, and the
    // third row is delivered before the poll that stops the read. So there are three rows but only
    // two progress calls.
    EXPECT_EQ(sink.Of(L"SetLine").size(), 3u);
    // A sink whose page was cut short is not told that the page is finished.
    EXPECT_EQ(sink.finishes, 0);
    EXPECT_EQ(status.Of(L"SetItemError"), std::vector<std::wstring>{L"Canceled!"});
    EXPECT_EQ(status.Of(L"Progress"), (std::vector<std::wstring>{L"1/8", L"2/8"}));

    QV::Image image;
    QV::Test::AddPatternPage(image, 5, 5, QV::PixelFormat24);
    // Cancelled from the start, yet the status text is still set before the first poll ends the
    // write.
    QV::Test::RecordingStatus writeStatus;
    writeStatus.cancelled = true;
    Write(image, writeStatus);
    EXPECT_FALSE(written);
    EXPECT_EQ(writeStatus.Of(L"SetItemError"), std::vector<std::wstring>{L"Canceled!"});
    EXPECT_EQ(writeStatus.Of(L"SetStatusText"), std::vector<std::wstring>{L"Encoding Portable Network Graphics"});
}

// A 64 x 64 RGB file of noise: its image data spans several blocks, so a
// cut or a damage lands inside the image.
Bytes NoisyPng()
{
    PngFixture noisy;
    noisy.width = 64;
    noisy.height = 64;
    // The fixed seed gives the same 12,288 bytes on each run, so a cut or a damage lands in the
    // same place.
    std::mt19937 random(7);
    for (int i = 0; i < 64 * 64 * 3; ++i)
        noisy.rows.push_back(static_cast<uint8_t>(random()));
    return QV::Test::BuildPng(noisy);
}

// Once there is a page, trouble with the data still counts as a successful read. Before that the
// answer is false for foreign bytes and an exception for a broken PNG, and in neither case may a
// page be left in the sink.
TEST_F(CLoadPngTest, SucceedsOnlyOnceThePageExists)
{
    const Bytes whole = NoisyPng();
    const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() * 2 / 3));
    const Bytes plain = QV::Test::BuildPng(PngFixture{});
    // A width of 524,288 for a file of a few hundred bytes, with its CRC.
    Bytes huge = plain;
    // The width is in bytes 16 to 19, 00 00 00 10 for the 16 pixels. Setting byte 17 to 8 and
    // clearing byte 19 makes it 0x00080000 = 524,288.
    huge[17] = 0x08;
    huge[19] = 0x00;
    // Type and body of the header, 4 + 13 = 17 bytes from offset 12. The CRC is renewed at 29 so
    // that the size is what gets refused and not the checksum.
    const uLong crc = crc32(0, huge.data() + 12, 17);
    for (int i = 0; i < 4; ++i)
        huge[29 + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));

    // Another format's bytes are not this loader's: false, for the front end
    // to try the format the bytes name. A PNG broken before its page is an
    // invalid file with libpng's text.
    enum Outcome { False, True, Throws };
    const struct {
        const char* name;
        Bytes file;
        Outcome outcome;
        const char* detail;
    } cases[] = {
        {"empty", {}, False, ""},
        {"not a PNG", {'G', 'I', 'F', '8', '9', 'a', 0, 0}, False, ""},
        {"cut in the header", Bytes(plain.begin(), plain.begin() + 20), Throws, "PNG: Failed to decode image file"},
        {"larger than its data", huge, Throws, "PNG: the image is larger than the file's data can hold"},
        {"cut in the image data", cut, True, ""},
    };
    for (const auto& c : cases) {
        RecordingSink sink;
        if (c.outcome == Throws) {
            // Only the exception for an invalid file is caught; another type goes on to the test
            // framework and fails the test.
            try {
                Read(c.file, sink);
                ADD_FAILURE() << c.name << ": no exception";
            } catch (const QV::invalid_file& error) {
                EXPECT_EQ(error.detail(), c.detail) << c.name;
            }
        } else {
            EXPECT_EQ(Read(c.file, sink), c.outcome == True) << c.name;
        }
        EXPECT_EQ(sink.pages.size(), c.outcome == True ? 1u : 0u) << c.name;
    }
}

// The CRC of the first chunk of the type made wrong.
Bytes WithCrcBroken(Bytes file, const std::string& type)
{
    // Stops one past the chunk's CRC, so at - 1 is the last byte of that CRC. For a type that does
    // not occur it is the last whole chunk that gets damaged.
    std::size_t at = 8;
    for (const Chunk& chunk : ChunksOf(file)) {
        at += 12 + chunk.data.size();
        if (chunk.type == type)
            break;
    }
    file[at - 1] ^= 0xFF;
    return file;
}

// A file that is shown although it is damaged says so in its statistics,
// with libpng's message; a sound file does not.
TEST_F(CLoadPngTest, ADamagedFileSaysSoInItsStatistics)
{
    const Bytes whole = NoisyPng();
    // The length is given because the text has a zero inside: 7 letters, the zero and 6 characters
    // make 14.
    const Bytes text = WithChunk(whole, "tEXt", Text(std::string("Comment\0a note", 14)));
    // Libpng names the chunk in front of a CRC message. A file that simply ends has no such chunk
    // to blame, and its text stands alone.
    const struct {
        const char* name;
        Bytes file;
        const wchar_t* damage;  // nullptr: none
    } cases[] = {
        {"sound", text, nullptr},
        {"image data's CRC", WithCrcBroken(whole, "IDAT"), L", damaged: IDAT: CRC error"},
        {"a text chunk's CRC", WithCrcBroken(text, "tEXt"), L", damaged: tEXt: CRC error"},
        {"end chunk's CRC", WithCrcBroken(whole, "IEND"), L", damaged: IEND: CRC error"},
        {"cut in the image data", Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() / 2)),
         L", damaged: Failed to decode image file"},
    };
    for (const auto& c : cases) {
        RecordingSink sink;
        EXPECT_TRUE(Read(c.file, sink)) << c.name;
        EXPECT_EQ(sink.pages.size(), 1u) << c.name;
        const std::wstring sound = L"64x64x24 ";
        // Searching backwards from position 0 can match only at the very start, so this asks
        // whether the normal text comes first.
        EXPECT_EQ(sink.statistics.rfind(sound, 0), 0u) << c.name;
        if (c.damage == nullptr) {
            EXPECT_EQ(sink.statistics.find(L"damaged"), std::wstring::npos) << c.name;
        } else {
            const std::wstring damage = c.damage;
            // Must hold before the subtraction below, which would wrap round for a shorter text.
            ASSERT_GE(sink.statistics.size(), damage.size()) << c.name;
            // Compares only the end of the text, since the damage is added behind the usual
            // description.
            EXPECT_EQ(sink.statistics.substr(sink.statistics.size() - damage.size()), damage) << c.name;
        }
    }
}

// Notes the most temporary memory in use whenever the reader asks for data,
// which is when libpng fills a chunk buffer it has just made.
class MemoryWatchingStream : public QV::StreamConstBlob {
public:
    using StreamConstBlob::StreamConstBlob;
    bool Read(void* buffer, DWORD count, DWORD* read) override
    {
        // Looks at the counter before passing the call on: a buffer made for this data already
        // exists at that moment.
        most = std::max(most, QV::TempBufferBytes.load());
        return StreamConstBlob::Read(buffer, count, read);
    }
    int64_t most = 0;
};

// A chunk that claims a gigabyte in a file of a few hundred bytes gets no
// buffer of that size; the re-write of such a kept file fails cleanly.
TEST_F(CLoadPngTest, AChunkLongerThanTheFileCostsNoMemory)
{
    const Bytes plain = QV::Test::BuildPng(PngFixture{});
    // A text chunk of 1 GiB announced just before the end chunk, its data missing.
    Bytes file(plain.begin(), plain.end() - 12);
    // The length 0x40000000 is 1 GiB, followed by the type and just three bytes of the promised
    // data.
    const Bytes claim = {0x40, 0, 0, 0, 't', 'E', 'X', 't', 'a', 0, 'b'};
    file.insert(file.end(), claim.begin(), claim.end());
    const QV::Blob blob = QV::Test::ToBlob(file);
    const int64_t before = QV::TempBufferBytes.load();
    // 64 MiB is far more than a small picture needs and a sixteenth of what the chunk claims.
    constexpr int64_t kMuchLess = int64_t{64} << 20;

    QV::Image image;
    {
        MemoryWatchingStream stream(blob);
        QV::ImageStream<QV::IImageStream, 1> sink(image);
        EXPECT_TRUE(loader.Read(L"", stream, sink, QV::g_NullStatus));  // the page came first
        // Has to be asked while the stream still exists, as the highest value is kept in it.
        EXPECT_LT(stream.most - before, kMuchLess);
    }
    ASSERT_EQ(image.Pages.size(), 1u);

    // The re-write reads the same bytes from the kept file.
    image.SetMetaData(QV::MetaData(QV::MetaDataPngFile, blob));
    QV::Blob output;
    QV::StreamBlob out(&output);
    // Here the missing data is an error, unlike in the read: the re-write cannot copy the file to
    // its end.
    EXPECT_THROW(loader.Write(L"", out, image, QV::g_NullStatus), std::runtime_error);
}

// A write that fails on its stream throws with a text, while an image without pages is answered
// with a plain false.
TEST_F(CLoadPngTest, AFailedWriteThrowsLibpngsError)
{
    QV::Image image;
    QV::Test::AddPatternPage(image, 5, 5, QV::PixelFormat24);
    QV::Test::FullStream stream;
    try {
        loader.Write(L"", stream, image, QV::g_NullStatus);
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Failed to encode image");
    }
    EXPECT_FALSE(loader.Write(L"", stream, QV::Image(), QV::g_NullStatus));
}

// The extension says JPEG, but the content decides which loader gets the stream.
TEST_F(CLoadPngTest, IsFoundByItsFirstBytesUnderAnotherExtension)
{
    QV::Test::TempFolder folder;
    // Set before the registry is built, so that the registry sees this empty folder as the
    // configuration home and not the user's own.
    QV::Test::ScopedEnv configHome{"XDG_CONFIG_HOME", folder.Native("config")};
    const ImageLoaderRegistry registry;
    CLoadAny loadAny(registry);
    const QV::Blob blob = QV::Test::ToBlob(QV::Test::BuildPng(PngFixture{}));
    QV::StreamConstBlob stream(blob);
    RecordingSink sink;
    EXPECT_TRUE(loadAny.Read(L".jpg", stream, sink, QV::g_NullStatus));
    EXPECT_EQ(sink.loaderName, L"PortableNetworkGraphics");
}

// Writes length, type, data and CRC without libpng, so a file can declare sizes that no encoder
// would be given pixels for.
void AppendChunk(Bytes& file, const std::string& type, const Bytes& data)
{
    const auto length = static_cast<uint32_t>(data.size());
    for (int shift = 24; shift >= 0; shift -= 8)
        file.push_back(static_cast<uint8_t>(length >> shift));
    // Type and data are joined first because the CRC runs over both.
    Bytes body(type.begin(), type.end());
    body.insert(body.end(), data.begin(), data.end());
    file.insert(file.end(), body.begin(), body.end());
    const uLong crc = crc32(0, body.data(), static_cast<uInt>(body.size()));
    for (int shift = 24; shift >= 0; shift -= 8)
        file.push_back(static_cast<uint8_t>(crc >> shift));
}

// A PNG that declares the size and carries `padding` bytes in a private chunk
// before a token of image data: large enough that its data could hold the rows.
Bytes DeclaredPng(uint32_t width, uint32_t height, uint8_t colorType, bool interlaced, std::size_t padding)
{
    Bytes file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    for (const uint32_t value : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            header.push_back(static_cast<uint8_t>(value >> shift));
    // Bit depth 8, the colour type, compression and filter method 0, then the interlace method,
    // which completes the 13 bytes of the header.
    header.insert(header.end(), {8, colorType, 0, 0, static_cast<uint8_t>(interlaced ? 1 : 0)});
    AppendChunk(file, "IHDR", header);
    AppendChunk(file, "prVt", Bytes(padding, 0));
    AppendChunk(file, "IDAT", {0x78, 0x9C, 0x03, 0x00});
    AppendChunk(file, "IEND", {});
    return file;
}

// Sizes over the pixel budget are refused by the size they declare, before
// the page or the rows an interlaced image keeps are allocated.
TEST_F(CLoadPngTest, RefusesSizesOverThePixelBudgetNamingThem)
{
    // Deflate shrinks data at most about 1032 times, and a file too short for its rows is refused
    // for that reason instead. The padding avoids this: 25200 × 33300 × 3 is about 2.52 billion
    // bytes and needs some 2.44 million, fewer than the 2.5 million given; 8192 × 8192 needs about
    // 65,030 of 65,536.
    const struct {
        const char* name;
        Bytes file;
        bool thumbnail;
        const char* error;  // null: read
    } cases[] = {
        {"25200 x 33300 colour", DeclaredPng(25200, 33300, PNG_COLOR_TYPE_RGB, false, 2500000), false,
         "25200x33300 pixels: too large to open"},
        {"1 pixel wide, interlaced, 1 MB", DeclaredPng(1, 500000000, PNG_COLOR_TYPE_GRAY, true, 1 << 20), false,
         "1x500000000 pixels: too large to open"},
        {"within the budget, over the thumbnail budget", DeclaredPng(10000, 8000, PNG_COLOR_TYPE_GRAY, false, 100000),
         true, "10000x8000 pixels: too large to open"},
        {"within the budget", DeclaredPng(8192, 8192, PNG_COLOR_TYPE_GRAY, false, 65536), false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingSink sink;
        // The same kind of file can pass or fail by this flag, since thumbnails have a smaller
        // budget of their own.
        sink.thumbnail = c.thumbnail;
        if (c.error == nullptr) {
            // The token of data decodes nothing; the page exists, its rows empty.
            Read(c.file, sink);
            EXPECT_EQ(sink.pages.size(), 1u);
            continue;
        }
        try {
            Read(c.file, sink);
            ADD_FAILURE() << "read";
        } catch (const QV::image_too_large& error) {
            EXPECT_STREQ(error.what(), c.error);
            // The wide message has to carry the same text with the size in it.
            EXPECT_EQ(error.Message(), QV::Platform::Utf8ToWide(c.error));
        }
        // Shows that the refusal came before a page was opened in the sink.
        EXPECT_TRUE(sink.pages.empty());
    }
}

} // namespace
