#include "formats/load_free_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "base/exceptions.h"
#include "base/file.h"
#include "base/file_fixtures.h"
#include "base/heap_counters.h"
#include "base/recording_status.h"
#include "base/stream_blob.h"
#include "formats/freeimage_fixture.h"
#include "formats/invalid_file_detail.h"
#include "formats/png_fixture.h"
#include "formats/image_magick.h"
#include "formats/recording_sink.h"
#include "imaging/heap_balance.h"
#include "imaging/image.h"
#include "imaging/image_stream.h"
#include "imaging/image_surface_lock.h"
#include "platform/freeimage.h"
#include "platform/text.h"

namespace {

using QV::IImageLoaderFactory;
using QV::Platform::FreeImageBitmap;
using QV::Test::Bytes;
using QV::Test::PatternSample;
using QV::Test::RecordingSink;

constexpr uint32_t kWrite = IImageLoaderFactory::FlagCanWrite;
constexpr uint32_t kWeb = IImageLoaderFactory::FlagWebFormat;

struct FactoryCase {
    int format;
    const wchar_t* key;
    const wchar_t* title;
    const wchar_t* extensions;
    const wchar_t* defaultExtension;
    const wchar_t* mimeType;
    uint32_t flags;
};

// What FreeImage 3.18 says about its formats, with the program's two mends: a
// default extension that is one of the format's own, and no saving for formats
// FreeImage writes only from floating-point bitmaps.
TEST(CLoadFreeImageFactory, AsksFreeImageAboutItsFormat)
{
    const FactoryCase cases[] = {
        {FIF_GIF, L"GIF", L"Graphics Interchange Format", L"gif", L"GIF", L"image/gif", kWrite | kWeb},
        {FIF_JPEG, L"JPEG", L"JPEG - JFIF Compliant", L"jpg,jif,jpeg,jpe", L"JPEG", L"image/jpeg", kWrite | kWeb},
        {FIF_PNG, L"PNG", L"Portable Network Graphics", L"png", L"PNG", L"image/png", kWrite | kWeb},
        {FIF_TARGA, L"TARGA", L"Truevision Targa", L"tga,targa", L"TARGA", L"image/x-tga", kWrite},
        {FIF_PBMRAW, L"PBMRAW", L"Portable Bitmap (RAW)", L"pbm", L"PBM", L"image/freeimage-pnm", kWrite},
        {FIF_PGMRAW, L"PGMRAW", L"Portable Greymap (RAW)", L"pgm", L"PGM", L"image/freeimage-pnm", kWrite},
        {FIF_PPMRAW, L"PPMRAW", L"Portable Pixelmap (RAW)", L"ppm", L"PPM", L"image/freeimage-pnm", kWrite},
        {FIF_KOALA, L"KOALA", L"C64 Koala Graphics", L"koa", L"KOA", L"image/x-koala", 0},
        {FIF_LBM, L"IFF", L"IFF Interleaved Bitmap", L"iff,lbm", L"IFF", L"image/x-iff", 0},
        {FIF_WBMP, L"WBMP", L"Wireless Bitmap", L"wap,wbmp,wbm", L"WBMP", L"image/vnd.wap.wbmp", kWrite},
        {FIF_HDR, L"HDR", L"High Dynamic Range Image", L"hdr", L"HDR", L"image/vnd.radiance", 0},
        {FIF_EXR, L"EXR", L"ILM OpenEXR", L"exr", L"EXR", L"image/x-exr", 0},
        {FIF_PFM, L"PFM", L"Portable floatmap", L"pfm", L"PFM", L"image/x-portable-floatmap", 0},
        {FIF_PCX, L"PCX", L"Zsoft Paintbrush", L"pcx", L"PCX", L"image/x-pcx", 0},
        {99, L"", L"", L"", L"", L"", 0},  // a number FreeImage does not know
        {-1, L"", L"", L"", L"", L"", 0},
    };
    for (const FactoryCase& c : cases) {
        SCOPED_TRACE(c.format);
        const CLoadFreeImageFactory factory(c.format);
        EXPECT_EQ(factory.GetKey(), c.key);
        EXPECT_EQ(factory.GetTitle(), c.title);
        EXPECT_EQ(factory.GetDescription(), c.title);
        EXPECT_EQ(factory.GetExtensions(), c.extensions);
        EXPECT_EQ(factory.GetDefaultExtension(), c.defaultExtension);
        EXPECT_EQ(factory.GetMimeType(), c.mimeType);
        EXPECT_EQ(factory.GetFlags(), c.flags);
        EXPECT_EQ(factory.GetSection(), L"Image Loader");
        EXPECT_EQ(factory.GetFreeImageFormat(), -1);
    }
}

TEST(CLoadFreeImageFactory, MakesACountedLoaderTitledWithTheDescription)
{
    const CLoadFreeImageFactory factory(FIF_TARGA);
    QV::IImageLoader* loader = factory.CreateLoader();
    loader->AddRef();
    EXPECT_EQ(loader->GetTitle(), L"Truevision Targa");
    EXPECT_TRUE(loader->ShowOptionsDialog(QV::Image()));
    loader->Release();
}

// FreeImage's routines over a memory stream of 100 bytes (byte i holds i):
// each step seeks, then reads one byte where it landed.
TEST(FreeImageStreamIo, SeeksExactlyFromEveryOriginAndTellsWhereItStands)
{
    Bytes bytes(100);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i);
    const QV::Blob blob = QV::Test::ToBlob(bytes);
    QV::StreamConstBlob stream(blob);
    FreeImageStreamIo io(stream);
    FreeImageIO* routines = FreeImageStreamIo::Routines();

    const struct {
        long offset;
        int origin;
        int result;
        long position;  // told after the seek
        int byte;       // read there; -1: nothing to read
    } steps[] = {
        {10, SEEK_SET, 0, 10, 10},
        {5, SEEK_CUR, 0, 16, 16},    // from 11, after the byte read
        {-3, SEEK_CUR, 0, 14, 14},   // backwards
        {-1, SEEK_CUR, 0, 14, 14},   // one byte back
        {-26, SEEK_END, 0, 74, 74},  // a trailer before the end
        {0, SEEK_END, 0, 100, -1},   // the end itself reads nothing
        {150, SEEK_SET, 0, 150, -1},
        {-60, SEEK_CUR, 0, 90, 90},  // back from beyond the end
        {-1, SEEK_SET, -1, 91, 91},  // before the start: refused, nothing moves
        {-93, SEEK_CUR, -1, 92, 92},
        {-101, SEEK_END, -1, 93, 93},
        {5, 7, 0, 5, 5},             // an unknown origin counts from the start
        {0x100000005L, SEEK_SET, 0, 0x100000005L, -1},  // beyond 4 GiB
        {-0x100000000L, SEEK_CUR, 0, 5, 5},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(testing::Message() << "seek " << step.offset << " from " << step.origin);
        EXPECT_EQ(routines->seek_proc(io.Handle(), step.offset, step.origin), step.result);
        EXPECT_EQ(routines->tell_proc(io.Handle()), step.position);
        uint8_t byte = 0;
        EXPECT_EQ(routines->read_proc(&byte, 1, 1, io.Handle()), step.byte < 0 ? 0u : 1u);
        if (step.byte >= 0) {
            EXPECT_EQ(byte, step.byte);
        }
    }
}

TEST(FreeImageStreamIo, ReadsWholeItemsAndCountsEveryByte)
{
    const QV::Blob blob = QV::Test::ToBlob(Bytes(10, 7));
    QV::StreamConstBlob stream(blob);
    FreeImageStreamIo io(stream);
    FreeImageIO* routines = FreeImageStreamIo::Routines();
    uint32_t items[3] = {};
    // Two whole items of four bytes and two bytes of a third.
    EXPECT_EQ(routines->read_proc(items, 4, 3, io.Handle()), 2u);
    EXPECT_EQ(routines->tell_proc(io.Handle()), 10);
    EXPECT_EQ(routines->write_proc(items, 4, 1, io.Handle()), 0u);  // an input takes no writes
}

TEST(FreeImageStreamIo, WritesAndSeeksWithinAnOutput)
{
    QV::Blob blob;
    QV::StreamBlob stream(&blob);
    FreeImageStreamIo io(static_cast<QV::IStreamOut&>(stream));
    FreeImageIO* routines = FreeImageStreamIo::Routines();
    uint8_t bytes[6] = {1, 2, 3, 4, 5, 6};
    EXPECT_EQ(routines->write_proc(bytes, 2, 3, io.Handle()), 3u);
    EXPECT_EQ(routines->tell_proc(io.Handle()), 6);
    EXPECT_EQ(routines->seek_proc(io.Handle(), -4, SEEK_END), 0);
    EXPECT_EQ(routines->tell_proc(io.Handle()), 2);
    uint8_t patch = 9;
    EXPECT_EQ(routines->write_proc(&patch, 1, 1, io.Handle()), 1u);
    EXPECT_EQ(routines->seek_proc(io.Handle(), 0, SEEK_END), 0);
    EXPECT_EQ(routines->write_proc(&patch, 1, 1, io.Handle()), 1u);
    EXPECT_EQ(routines->read_proc(bytes, 1, 1, io.Handle()), 0u);  // an output gives nothing to read
    stream.Close(nullptr);
    EXPECT_EQ(Bytes(blob.Data(), blob.Data() + blob.Size()), (Bytes{1, 2, 9, 4, 5, 6, 9}));
}

// An output that takes only its first few bytes, as a full disk does.
class ShortOutput : public QV::StreamBlob {
public:
    ShortOutput(QV::Blob* blob, DWORD room) : StreamBlob(blob), m_room(room) {}

    bool Write(const void* buffer, DWORD count, DWORD* written) override
    {
        const DWORD part = std::min(count, m_room);
        m_room -= part;
        DWORD done = 0;
        if (part > 0)
            StreamBlob::Write(buffer, part, &done);
        if (written != nullptr)
            *written = done;
        return part == count;
    }

private:
    DWORD m_room;
};

// A write cut short stops the writer with FreeImage's string, unless the
// writer must run to its end to free what it holds (GIF's, TGA's): then it
// gets the short count, and every later write writes nothing.
TEST(FreeImageStreamIo, AWriteCutShortThrowsOrReturnsWhatLanded)
{
    for (const bool finish : {false, true}) {
        SCOPED_TRACE(finish ? "finishing" : "throwing");
        QV::Blob blob;
        ShortOutput stream(&blob, 5);
        FreeImageStreamIo io(static_cast<QV::IStreamOut&>(stream));
        if (finish)
            io.FinishFailedWrites();
        FreeImageIO* routines = FreeImageStreamIo::Routines();
        uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        EXPECT_EQ(routines->write_proc(bytes, 2, 2, io.Handle()), 2u);
        EXPECT_FALSE(io.WriteFailed());
        if (finish) {
            EXPECT_EQ(routines->write_proc(bytes, 2, 2, io.Handle()), 0u);
            EXPECT_EQ(routines->write_proc(bytes, 1, 1, io.Handle()), 0u);
        } else {
            EXPECT_THROW(routines->write_proc(bytes, 2, 2, io.Handle()), const char*);
        }
        EXPECT_TRUE(io.WriteFailed());
        EXPECT_EQ(routines->tell_proc(io.Handle()), 5);
    }
}

// Positions beyond 4 GiB reach a file exactly (the file stays sparse).
TEST(FreeImageStreamIo, SeeksAnOutputFileBeyondFourGibibytes)
{
    QV::Test::TempFolder folder;
    const std::string path = folder.Native("far.bin");
    QV::CFile file;
    ASSERT_TRUE(file.OpenWrite(QV::Platform::Utf8ToWide(path)));
    FreeImageStreamIo io(static_cast<QV::IStreamOut&>(file));
    FreeImageIO* routines = FreeImageStreamIo::Routines();
    const long far = 0x140000000L;
    ASSERT_EQ(routines->seek_proc(io.Handle(), far, SEEK_SET), 0);
    uint8_t byte = 7;
    EXPECT_EQ(routines->write_proc(&byte, 1, 1, io.Handle()), 1u);
    EXPECT_EQ(routines->tell_proc(io.Handle()), far + 1);
    EXPECT_EQ(routines->seek_proc(io.Handle(), -1, SEEK_END), 0);
    EXPECT_EQ(routines->tell_proc(io.Handle()), far);
    ASSERT_TRUE(file.Close(nullptr));
    EXPECT_EQ(std::filesystem::file_size(path), static_cast<std::uintmax_t>(far + 1));
}

// A stream that fails as a compressed file does on bad data: by throwing.
class ThrowingStream : public QV::StreamConstBlob {
public:
    explicit ThrowingStream(const QV::Blob& blob) : StreamConstBlob(blob) {}
    bool Read(void*, DWORD, DWORD*) override { throw QV::invalid_file("damaged"); }
};

class CLoadFreeImageTest : public QV::Test::HeapBalanced {
protected:
    // Reads the bytes with the loader of that format into the recording sink.
    bool Read(FREE_IMAGE_FORMAT format, const Bytes& bytes)
    {
        const QV::Blob blob = QV::Test::ToBlob(bytes);
        QV::StreamConstBlob stream(blob);
        CLoadFreeImage loader(format);
        return loader.Read(L"", stream, sink, QV::g_NullStatus);
    }
    // What reading the bytes throws: the invalid file's detail.
    std::string ReadFailure(FREE_IMAGE_FORMAT format, const Bytes& bytes)
    {
        return QV::Test::InvalidFileDetail([&] { Read(format, bytes); });
    }
    // Writes the image with the loader of that format; the written bytes land in `written`.
    bool Write(FREE_IMAGE_FORMAT format, const QV::Image& image)
    {
        QV::Blob blob;
        QV::StreamBlob stream(&blob);
        CLoadFreeImage loader(format);
        const bool result = loader.Write(L"", stream, image, status);
        stream.Close(nullptr);
        written.assign(blob.Data(), blob.Data() + blob.Size());
        return result;
    }

    RecordingSink sink;
    QV::Test::RecordingStatus status;
    Bytes written;
};

// A page of the format filled with the pattern, its palette a colour ramp.
QV::Image PatternImage(QV::PixelFormat format, int width = 16, int height = 8)
{
    QV::Image image;
    QV::Page page = image.Create(width, height, format);
    for (int y = 0; y < height; ++y)
        for (int64_t i = 0; i < page.GetStride(); ++i)
            page.GetRow(y)[i] = PatternSample(static_cast<int>(i), y, 0);
    for (int i = 0; i < page.GetPaletteSize(); ++i)
        page.GetPalette()[i] = static_cast<uint32_t>(i * 0x030507 + 0x102030) & 0xFFFFFF;
    return image;
}

// One row of a FreeImage bitmap counted from the top.
const BYTE* TopRow(FIBITMAP* bitmap, int y)
{
    return FreeImage_GetScanLine(bitmap, static_cast<int>(FreeImage_GetHeight(bitmap)) - 1 - y);
}

// The colour of a pixel (y from the top) as 0x00RRGGBB, through the palette
// for paletted bitmaps.
uint32_t ColourAt(FIBITMAP* bitmap, int x, int y)
{
    const unsigned row = FreeImage_GetHeight(bitmap) - 1 - static_cast<unsigned>(y);
    RGBQUAD colour{};
    BYTE index = 0;
    if (FreeImage_GetPixelIndex(bitmap, static_cast<unsigned>(x), row, &index))
        colour = FreeImage_GetPalette(bitmap)[index];
    else
        FreeImage_GetPixelColor(bitmap, static_cast<unsigned>(x), row, &colour);
    return colour.rgbBlue | colour.rgbGreen << 8 | colour.rgbRed << 16u;
}

TEST_F(CLoadFreeImageTest, DeliversStandardBitmapsAsPagesOfTheirDepth)
{
    const struct {
        FREE_IMAGE_FORMAT format;
        int bitsPerPixel;
        QV::PixelFormat page;
    } cases[] = {
        {FIF_GIF, 8, QV::PixelFormat8},     {FIF_GIF, 4, QV::PixelFormat4},
        {FIF_PBMRAW, 1, QV::PixelFormat1},  {FIF_PPMRAW, 24, QV::PixelFormat24},
        {FIF_TARGA, 16, QV::PixelFormat555},
        // The pattern's fourth bytes are alpha that is not all opaque.
        {FIF_TARGA, 32, QV::PixelFormat32Alpha},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << FreeImage_GetFormatFromFIF(c.format) << " " << c.bitsPerPixel);
        QV::Test::FreeImageFixture fixture;
        fixture.format = c.format;
        fixture.bitsPerPixel = c.bitsPerPixel;
        const Bytes file = QV::Test::BuildWithFreeImage(fixture);
        const FreeImageBitmap expected = QV::Test::LoadWithFreeImage(c.format, file);
        ASSERT_TRUE(expected);
        sink = RecordingSink();
        ASSERT_TRUE(Read(c.format, file));
        ASSERT_EQ(sink.pages.size(), 1u);
        const RecordingSink::PageRecord& page = sink.pages[0];
        EXPECT_EQ(page.format, c.page);
        EXPECT_EQ(page.Width(), 16);
        EXPECT_EQ(page.Height(), 8);
        EXPECT_TRUE(page.rowsInOrder);
        const unsigned rowBytes = FreeImage_GetLine(expected.get());
        for (int y = 0; y < 8; ++y)
            EXPECT_EQ(std::memcmp(page.rows[y].data(), TopRow(expected.get(), y), rowBytes), 0) << "row " << y;
        if (QV::IsPalettedFormat(c.page)) {
            const RGBQUAD* palette = FreeImage_GetPalette(expected.get());
            for (unsigned i = 0; i < FreeImage_GetColorsUsed(expected.get()); ++i)
                EXPECT_EQ(page.palette[i], palette[i].rgbBlue | palette[i].rgbGreen << 8 | palette[i].rgbRed << 16u)
                    << "entry " << i;
        }
        EXPECT_EQ(sink.properties.OriginalBpp, c.page);
        EXPECT_EQ(sink.finishes, 1);
    }
}

// A GIF's transparent index clears that palette entry's alpha; a TGA's
// alpha stays, and a TGA whose alpha is all opaque is plain 32-bit colour.
TEST_F(CLoadFreeImageTest, TransparencyBecomesAlpha)
{
    {
        const FreeImageBitmap bitmap(FreeImage_Allocate(8, 4, 8));
        ASSERT_TRUE(bitmap);
        RGBQUAD* palette = FreeImage_GetPalette(bitmap.get());
        for (int i = 0; i < 256; ++i)
            palette[i] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(255 - i), 7, 0};
        for (unsigned y = 0; y < 4; ++y)
            for (unsigned x = 0; x < 8; ++x)
                FreeImage_GetScanLine(bitmap.get(), static_cast<int>(y))[x] = static_cast<BYTE>(x % 4);
        FreeImage_SetTransparentIndex(bitmap.get(), 3);
        sink = RecordingSink();
        ASSERT_TRUE(Read(FIF_GIF, QV::Test::SaveWithFreeImage(FIF_GIF, bitmap.get())));
        ASSERT_EQ(sink.pages.size(), 1u);
        EXPECT_EQ(sink.pages[0].format, QV::PixelFormat8Alpha);
        EXPECT_EQ(sink.pages[0].palette[3] >> 24, 0u);
        EXPECT_EQ(sink.pages[0].palette[2], 0xFF07FD02u);  // opaque, as it was
    }
    for (const bool opaque : {false, true}) {
        SCOPED_TRACE(opaque ? "opaque" : "with alpha");
        const FreeImageBitmap bitmap(FreeImage_Allocate(8, 4, 32));
        ASSERT_TRUE(bitmap);
        for (unsigned y = 0; y < 4; ++y) {
            BYTE* row = FreeImage_GetScanLine(bitmap.get(), static_cast<int>(y));
            for (unsigned x = 0; x < 8; ++x) {
                row[4 * x + FI_RGBA_RED] = 200;
                row[4 * x + FI_RGBA_GREEN] = 100;
                row[4 * x + FI_RGBA_BLUE] = 50;
                row[4 * x + FI_RGBA_ALPHA] = opaque ? 255 : static_cast<BYTE>(x * 30);
            }
        }
        sink = RecordingSink();
        ASSERT_TRUE(Read(FIF_TARGA, QV::Test::SaveWithFreeImage(FIF_TARGA, bitmap.get())));
        ASSERT_EQ(sink.pages.size(), 1u);
        EXPECT_EQ(sink.pages[0].format, opaque ? QV::PixelFormat32 : QV::PixelFormat32Alpha);
        if (!opaque) {
            EXPECT_EQ(sink.pages[0].rows[0][4 * 2 + 3], 60);  // the alpha of the third pixel
        }
    }
}

TEST_F(CLoadFreeImageTest, NamesTheFileByItsFormatAndResolution)
{
    QV::Test::FreeImageFixture fixture;
    fixture.format = FIF_PNG;
    fixture.bitsPerPixel = 24;
    fixture.dotsPerMeter = 3780;
    ASSERT_TRUE(Read(FIF_PNG, QV::Test::BuildWithFreeImage(fixture)));
    EXPECT_EQ(sink.statistics, L"16x8x24 Portable Network Graphics");
    EXPECT_EQ(sink.loaderName, L"PNG");
    EXPECT_EQ(sink.properties.XPelsPerMeter, 3780);
    EXPECT_EQ(sink.properties.YPelsPerMeter, 3780);
    EXPECT_EQ(sink.properties.OriginalImageSize.cx, 16);
    EXPECT_EQ(sink.properties.OriginalImageSize.cy, 8);
    EXPECT_EQ(sink.properties.Orientation, 1);
    // Image-level facts come before the end.
    EXPECT_EQ(sink.calls.back(), L"Finish");
}

// Bitmaps that are not plain colour: their kind decides before their depth.
TEST_F(CLoadFreeImageTest, ConvertsDeeperBitmapsByTheirKind)
{
    // 16 bits per channel: the high bytes as a 32-bit page.
    {
        const FreeImageBitmap deep(FreeImage_AllocateT(FIT_RGB16, 4, 2));
        auto* pixels = reinterpret_cast<FIRGB16*>(FreeImage_GetScanLine(deep.get(), 1));  // the top row
        pixels[0] = {0x1234, 0xABCD, 0xFF00};
        ASSERT_TRUE(Read(FIF_PNG, QV::Test::SaveWithFreeImage(FIF_PNG, deep.get())));
        ASSERT_EQ(sink.pages.size(), 1u);
        EXPECT_EQ(sink.pages[0].format, QV::PixelFormat32);
        EXPECT_EQ(sink.pages[0].rows[0][0], 0xFF);  // blue
        EXPECT_EQ(sink.pages[0].rows[0][1], 0xAB);
        EXPECT_EQ(sink.pages[0].rows[0][2], 0x12);
    }
    // 16-bit grey (a deep PGM) is not 5-5-5 colour: its levels as 8-bit grey.
    {
        sink = RecordingSink();
        const FreeImageBitmap grey(FreeImage_AllocateT(FIT_UINT16, 4, 2));
        auto* levels = reinterpret_cast<uint16_t*>(FreeImage_GetScanLine(grey.get(), 1));
        levels[0] = 0x8040;
        levels[3] = 0xFFFF;
        ASSERT_TRUE(Read(FIF_PGMRAW, QV::Test::SaveWithFreeImage(FIF_PGMRAW, grey.get())));
        ASSERT_EQ(sink.pages.size(), 1u);
        EXPECT_EQ(sink.pages[0].format, QV::PixelFormat8);
        EXPECT_EQ(sink.pages[0].rows[0][0], 0x80);
        EXPECT_EQ(sink.pages[0].rows[0][3], 0xFF);
        EXPECT_EQ(sink.pages[0].palette[0x80], 0x808080u);
    }
    // Floating point, grey (32 bits a pixel, like colour) or colour: FreeImage
    // converts neither, so nothing is delivered, and the file is refused.
    for (const FREE_IMAGE_TYPE type : {FIT_FLOAT, FIT_RGBF}) {
        SCOPED_TRACE(type);
        sink = RecordingSink();
        const FreeImageBitmap floats(FreeImage_AllocateT(type, 4, 2));
        EXPECT_EQ(ReadFailure(FIF_PFM, QV::Test::SaveWithFreeImage(FIF_PFM, floats.get())),
                  "could not be read: PFM: FreeImage gives no pixels of a kind a page holds");
        EXPECT_TRUE(sink.calls.empty());
    }
}

// Another format's bytes are not this loader's: false, for the front end to
// try the format they name. A file of the format that FreeImage cannot read
// throws with what FreeImage said about it.
TEST_F(CLoadFreeImageTest, FailsCleanlyOnWhatItCannotRead)
{
    EXPECT_EQ(ReadFailure(FIF_GIF, Bytes{'G', 'I', 'F', '8', '9', 'a', 1, 2}),
              "could not be read: GIF: EOF reading Logical Screen Descriptor");
    Bytes badTarga = QV::Test::BuildWithFreeImage({.format = FIF_TARGA, .bitsPerPixel = 24, .palette = {}});
    badTarga[2] = 12;  // an image type TGA does not have
    EXPECT_EQ(ReadFailure(FIF_TARGA, badTarga), "could not be read: TARGA: FreeImage could not decode the file");
    EXPECT_FALSE(Read(FIF_GIF, QV::Test::BuildPng({})));
    EXPECT_FALSE(Read(FIF_TARGA, QV::Test::BuildPng({})));
    EXPECT_FALSE(Read(static_cast<FREE_IMAGE_FORMAT>(-1), QV::Test::BuildWithFreeImage({})));
    EXPECT_TRUE(sink.calls.empty());
}

// FreeImage reads any bytes as these formats; the loader looks for their marks first.
TEST_F(CLoadFreeImageTest, ReadsKoalaAndPhotoCdFilesOnlyWithTheirMarks)
{
    Bytes koala(10003, 0x5A);  // a C64 program: load address, then the picture
    EXPECT_FALSE(Read(FIF_KOALA, koala));
    koala[0] = 0x00;
    koala[1] = 0x60;
    ASSERT_TRUE(Read(FIF_KOALA, koala));
    EXPECT_EQ(sink.pages.at(0).Width(), 320);
    EXPECT_EQ(sink.pages.at(0).Height(), 200);

    sink = RecordingSink();
    Bytes photoCd(800000, 0);
    EXPECT_FALSE(Read(FIF_PCD, photoCd));
    std::memcpy(photoCd.data() + 2048, "PCD_IPI", 7);
    ASSERT_TRUE(Read(FIF_PCD, photoCd));
    EXPECT_EQ(sink.pages.size(), 1u);
}

TEST_F(CLoadFreeImageTest, LetsAStreamsExceptionThroughOnceFreeImageHasReturned)
{
    const QV::Blob blob = QV::Test::ToBlob(QV::Test::BuildWithFreeImage({}));
    ThrowingStream stream(blob);
    CLoadFreeImage loader(FIF_GIF);
    EXPECT_THROW(loader.Read(L"", stream, sink, QV::g_NullStatus), QV::invalid_file);
    EXPECT_TRUE(sink.calls.empty());
}

TEST_F(CLoadFreeImageTest, WritesAPageAtItsOwnDepthWhenTheFormatTakesIt)
{
    // An 8-bit page as GIF keeps its palette and its indices.
    const QV::Image image = PatternImage(QV::PixelFormat8);
    ASSERT_TRUE(Write(FIF_GIF, image));
    EXPECT_EQ(status.Of(L"SetStatusText"), std::vector<std::wstring>{L"Encoding Graphics Interchange Format"});
    ASSERT_TRUE(Read(FIF_GIF, written));
    const QV::Page page = image.GetFirstPage();
    EXPECT_EQ(sink.pages[0].format, QV::PixelFormat8);
    EXPECT_EQ(sink.pages[0].palette, std::vector<uint32_t>(page.GetPalette(), page.GetPalette() + 256));
    for (int y = 0; y < 8; ++y)
        EXPECT_EQ(std::memcmp(sink.pages[0].rows[y].data(), page.GetRow(y), 16), 0) << "row " << y;
}

// Pages of formats FreeImage has no bitmap of, or depths the format does not
// take: what comes back shows the same colours.
TEST_F(CLoadFreeImageTest, WritesOtherPagesAtTheNearestDepthTheFormatTakes)
{
    const struct {
        const char* name;
        QV::PixelFormat page;
        FREE_IMAGE_FORMAT format;
        unsigned writtenBits;
    } cases[] = {
        {"2-bit as GIF", QV::PixelFormat2, FIF_GIF, 8},
        {"grey as PGM", QV::PixelFormat8GrayScale, FIF_PGMRAW, 8},
        {"5-5-5 as TARGA", QV::PixelFormat555, FIF_TARGA, 24},
        {"5-6-5 as PPM", QV::PixelFormat565, FIF_PPMRAW, 24},
        {"32-bit as PPM", QV::PixelFormat32, FIF_PPMRAW, 24},
        {"4-bit as PPM", QV::PixelFormat4, FIF_PPMRAW, 24},
        {"8-bit colours as PPM", QV::PixelFormat8, FIF_PPMRAW, 24},  // FreeImage would write the indices as greys
        {"8-bit colours as TARGA", QV::PixelFormat8, FIF_TARGA, 24},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QV::Image image = PatternImage(c.page);
        ASSERT_TRUE(Write(c.format, image));
        const FreeImageBitmap back = QV::Test::LoadWithFreeImage(c.format, written);
        ASSERT_TRUE(back);
        EXPECT_EQ(FreeImage_GetBPP(back.get()), c.writtenBits);
        const QV::RefPtr<QV::IImageSurfaceLock> lock = QV::CImageLockBase::Create(image.GetFirstPage());
        for (int y = 0; y < 8; ++y) {
            uint32_t shown[16];
            lock->RenderLine(shown, y, 0, 16);
            for (int x = 0; x < 16; ++x)
                EXPECT_EQ(ColourAt(back.get(), x, y), shown[x] & 0xFFFFFF) << "pixel " << x << "," << y;
        }
    }
}

TEST_F(CLoadFreeImageTest, QuantisesOrDithersColourForFormatsOfFewColours)
{
    const struct {
        const char* name;
        QV::PixelFormat page;
        FREE_IMAGE_FORMAT format;
        unsigned writtenBits;
    } cases[] = {
        {"24-bit as GIF", QV::PixelFormat24, FIF_GIF, 8},
        {"32-bit as GIF", QV::PixelFormat32, FIF_GIF, 8},  // FreeImage's quantiser takes 32 bits too
        {"24-bit as WBMP", QV::PixelFormat24, FIF_WBMP, 1},
        {"8-bit as WBMP", QV::PixelFormat8, FIF_WBMP, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Write(c.format, PatternImage(c.page, 40, 30)));
        const FreeImageBitmap back = QV::Test::LoadWithFreeImage(c.format, written);
        ASSERT_TRUE(back);
        EXPECT_EQ(FreeImage_GetBPP(back.get()), c.writtenBits);
        EXPECT_EQ(FreeImage_GetWidth(back.get()), 40u);
        EXPECT_EQ(FreeImage_GetHeight(back.get()), 30u);
    }
}

TEST_F(CLoadFreeImageTest, WritesAlphaOnlyForPagesThatHaveIt)
{
    for (const QV::PixelFormat format : {QV::PixelFormat32, QV::PixelFormat32Alpha}) {
        SCOPED_TRACE(format);
        QV::Image image;
        QV::Page page = image.Create(2, 1, format);
        const uint32_t pixels[2] = {0x00112233, 0x80445566};
        std::memcpy(page.GetRow(0), pixels, sizeof pixels);
        ASSERT_TRUE(Write(FIF_TARGA, image));
        const FreeImageBitmap back = QV::Test::LoadWithFreeImage(FIF_TARGA, written);
        ASSERT_TRUE(back);
        ASSERT_EQ(FreeImage_GetBPP(back.get()), 32u);
        uint32_t read[2];
        std::memcpy(read, TopRow(back.get(), 0), sizeof read);
        if (format == QV::PixelFormat32)
            EXPECT_EQ(read[0], 0xFF112233u) << "the unused byte is written opaque";
        else
            EXPECT_EQ(read[0], 0x00112233u);
        EXPECT_EQ(read[1], format == QV::PixelFormat32 ? 0xFF445566u : 0x80445566u);
        // The page itself is left as it was.
        EXPECT_EQ(std::memcmp(page.GetRow(0), pixels, sizeof pixels), 0);
    }
}

TEST_F(CLoadFreeImageTest, RefusesToWriteWhatNoDepthOfTheFormatTakes)
{
    EXPECT_FALSE(Write(FIF_KOALA, PatternImage(QV::PixelFormat24)));
    EXPECT_EQ(status.Of(L"SetStatusText"), std::vector<std::wstring>{L"Encoding C64 Koala Graphics"});
    EXPECT_FALSE(Write(FIF_PFM, PatternImage(QV::PixelFormat24)));  // floating point only
    EXPECT_FALSE(Write(FIF_GIF, QV::Image()));
    EXPECT_TRUE(written.empty());
}

// A 3-frame animation written by ImageMagick: frames of their own sizes and
// places, delays, disposal methods, and a transparent colour on the last.
Bytes AnimatedGif(const QV::Test::TempFolder& folder)
{
    const std::string path = folder.Native("animated.gif");
    std::string why;
    const bool made = QV::Test::RunConvert(
        {"-dispose", "None", "-delay", "10", "-page", "8x6+0+0", "-size", "8x6", "xc:red",
         "-dispose", "Background", "-delay", "25", "-page", "8x6+2+1", "-size", "4x3", "xc:lime",
         "-dispose", "Previous", "-delay", "40", "-page", "8x6+0+3", "-size", "3x2", "xc:none", path},
        &why);
    if (!made)
        return {};
    const std::string text = QV::Test::ReadText(path);
    return Bytes(text.begin(), text.end());
}

// The top left pixel as the page shows it, 0x00RRGGBB.
uint32_t FirstPixel(const QV::Page& page)
{
    const QV::RefPtr<QV::IImageSurfaceLock> lock = QV::CImageLockBase::Create(page);
    uint32_t colour = 0;
    lock->RenderLine(&colour, 0, 0, 1);
    return colour & 0xFFFFFF;
}

// Every frame is a page at its place with its delay in milliseconds, disposal
// method and colours, and the image is animated; a thumbnail takes the first
// frame only.
TEST_F(CLoadFreeImageTest, ReadsEveryFrameOfAnAnimatedGif)
{
    const QV::Test::TempFolder folder;
    const Bytes gif = AnimatedGif(folder);
    ASSERT_FALSE(gif.empty()) << "ImageMagick did not write the animation";
    const QV::Blob blob = QV::Test::ToBlob(gif);
    QV::Image image;
    {
        CLoadFreeImage loader(FIF_GIF);
        QV::ImageStream<QV::IImageStream, 0> plain(image);
        QV::StreamConstBlob stream(blob);
        ASSERT_TRUE(loader.Read(L"", stream, plain, QV::g_NullStatus));
    }
    EXPECT_EQ(image.Flags & QV::ImageFlagAnimated, QV::ImageFlagAnimated);
    ASSERT_EQ(image.Pages.size(), 3u);
    const struct {
        RECT rect;
        uint32_t delay;
        uint32_t disposal;
        uint32_t firstPixel;  // 0x00RRGGBB through the palette
    } frames[] = {
        {{0, 0, 8, 6}, 100, 1, 0xFF0000},
        {{2, 1, 6, 4}, 250, 2, 0x00FF00},
        {{0, 3, 3, 5}, 400, 3, 0},
    };
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        const QV::Page& page = image.Pages[i];
        EXPECT_EQ(page->Left, frames[i].rect.left);
        EXPECT_EQ(page->Top, frames[i].rect.top);
        EXPECT_EQ(page->Right, frames[i].rect.right);
        EXPECT_EQ(page->Bottom, frames[i].rect.bottom);
        EXPECT_EQ(page->FrameDelay, frames[i].delay);
        EXPECT_TRUE(page->Flags & QV::PageFlagFrameDelay);
        EXPECT_EQ((page->Flags & QV::PageFlagDisposalMask) >> QV::PageFlagDisposalShift, frames[i].disposal);
        ASSERT_TRUE(QV::IsPalettedFormat(page.GetFormat()));
        if (i < 2) {
            EXPECT_EQ(FirstPixel(page), frames[i].firstPixel);
        }
    }
    // The last frame is all transparent: its pixels have the transparent colour.
    const QV::Page& last = image.Pages[2];
    EXPECT_TRUE(last->Flags & QV::PageFlagTransparentColor);
    const COLORREF transparent = last->TransparentColor;
    EXPECT_EQ(FirstPixel(last), (transparent & 0xFF) << 16 | (transparent & 0xFF00) | (transparent >> 16 & 0xFF));

    sink.thumbnail = true;
    sink.thumbnailSize = SIZE{160, 120};
    ASSERT_TRUE(Read(FIF_GIF, gif));
    ASSERT_EQ(sink.pages.size(), 1u);
    EXPECT_EQ(sink.pages[0].Width(), 8);
    EXPECT_EQ(sink.imageFlags & QV::ImageFlagAnimated, 0u);
}

// A crafted animation: 1 x 1 frames at the given places on a 1 x 1 screen.
Bytes FramesAt(std::initializer_list<POINT> places)
{
    Bytes gif = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0, 0, 0, 255, 255, 255};
    for (const POINT& at : places) {
        const auto x = static_cast<uint8_t>(at.x), xHigh = static_cast<uint8_t>(at.x >> 8);
        const auto y = static_cast<uint8_t>(at.y), yHigh = static_cast<uint8_t>(at.y >> 8);
        // The image descriptor, then one pixel of LZW data (minimum code size 2).
        gif.insert(gif.end(), {0x2C, x, xHigh, y, yHigh, 1, 0, 1, 0, 0, 2, 2, 0x44, 0x01, 0});
    }
    gif.push_back(0x3B);
    return gif;
}

// A few bytes of frames placed far apart would compose into gigabytes: the
// file is refused with the budget's text while the frames are read, in the
// helper as in the process, and nothing of the canvas's size is made.
TEST_F(CLoadFreeImageTest, AnAnimationOfFramesFarApartIsRefusedBeforeItIsComposed)
{
    const struct {
        const char* name;
        Bytes gif;
        const char* error;
    } cases[] = {
        {"four frames at the corners of 8001 x 8001", FramesAt({{0, 0}, {8000, 0}, {0, 8000}, {8000, 8000}}),
         "8001x8001 pixels x 3 frames: too large to open"},
        {"two frames at the corners of 65535 x 65535", FramesAt({{0, 0}, {65534, 65534}}),
         "65535x65535 pixels: too large to open"},
    };
    for (const auto& c : cases) {
        for (const CLoadFreeImage::Decoding decoding : {CLoadFreeImage::InHelper, CLoadFreeImage::InProcess}) {
            SCOPED_TRACE(std::string(c.name) + (decoding == CLoadFreeImage::InHelper ? ", helper" : ", in process"));
            const QV::Blob blob = QV::Test::ToBlob(c.gif);
            const int64_t before = QV::ImageHeapBytes.load();
            QV::Image image;
            {
                CLoadFreeImage loader(FIF_GIF, decoding);
                QV::ImageStream<QV::IImageStream, 0> sink(image);
                QV::StreamConstBlob stream(blob);
                EXPECT_EQ(QV::Test::InvalidFileDetail([&] { loader.Read(L"", stream, sink, QV::g_NullStatus); }),
                          c.error);
            }
            EXPECT_LT(QV::ImageHeapBytes.load() - before, 1 << 20);
            EXPECT_EQ(image.Flags & QV::ImageFlagAnimated, QV::ImageFlagAnimated);
        }
    }
}

} // namespace
