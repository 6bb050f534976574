// The loader tests trust these builders to write what they were asked for:
// each built file is read back with its own library.
#include <gtest/gtest.h>

#include <cstdlib>

#include "formats/freeimage_fixture.h"
#include "formats/jpeg_fixture.h"
#include "formats/png_fixture.h"
#include "formats/tiff_fixture.h"

namespace {

using QV::Test::Bytes;

TEST(FixtureBuilders, JpegHasTheAskedSizeComponentsAndMarkers)
{
    QV::Test::JpegFixture fixture;
    fixture.width = 21;
    fixture.height = 9;
    fixture.components = 1;
    fixture.progressive = true;
    fixture.markers.push_back({JPEG_APP0 + 1, Bytes{'E', 'x', 'i', 'f', 0, 0, 'I', 'I'}});
    const Bytes file = QV::Test::BuildJpeg(fixture);

    jpeg_decompress_struct info;
    jpeg_error_mgr error;
    // The error manager goes in before the create call, which can itself report an error through
    // it.
    info.err = jpeg_std_error(&error);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, file.data(), static_cast<unsigned long>(file.size()));
    // Must come before jpeg_read_header: libjpeg passes over APP1 unless told to keep it. The
    // limit 0xFFFF is more than a marker segment can hold, so the data is kept whole.
    jpeg_save_markers(&info, JPEG_APP0 + 1, 0xFFFF);
    ASSERT_EQ(jpeg_read_header(&info, TRUE), JPEG_HEADER_OK);
    EXPECT_EQ(info.image_width, 21u);
    EXPECT_EQ(info.image_height, 9u);
    EXPECT_EQ(info.num_components, 1);
    EXPECT_TRUE(jpeg_has_multiple_scans(&info));
    ASSERT_NE(info.marker_list, nullptr);
    // The length counts the data without the marker code and the segment's own length field: four
    // letters, two zeros and two letters make 8.
    EXPECT_EQ(info.marker_list->data_length, 8u);
    EXPECT_EQ(info.marker_list->data[0], 'E');
    jpeg_destroy_decompress(&info);

    fixture.width = 0;
    EXPECT_THROW(QV::Test::BuildJpeg(fixture), std::runtime_error);
}

TEST(FixtureBuilders, PngRowsComeBackAsBuilt)
{
    // The cases mix whole bytes with packed samples: without interlacing, 13 grey pixels of 1 bit
    // take 13 bits of a 2-byte row, and 13 palette pixels of 4 bits would take 52 bits of a 7-byte
    // row.
    const struct {
        int colorType;
        int bitDepth;
        bool interlaced;
    } cases[] = {
        {PNG_COLOR_TYPE_RGB, 8, false},
        {PNG_COLOR_TYPE_RGB_ALPHA, 16, true},
        {PNG_COLOR_TYPE_GRAY, 1, false},
        {PNG_COLOR_TYPE_PALETTE, 4, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "colour type " << c.colorType << ", " << c.bitDepth << " bits");
        QV::Test::PngFixture fixture;
        fixture.width = 13;
        fixture.height = 5;
        fixture.colorType = c.colorType;
        fixture.bitDepth = c.bitDepth;
        fixture.interlaced = c.interlaced;
        if (c.colorType == PNG_COLOR_TYPE_PALETTE)
            fixture.palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
        fixture.texts.push_back({"XML:com.adobe.xmp", "<x:xmpmeta/>", true});
        const Bytes file = QV::Test::BuildPng(fixture);

        // libpng's simplified API wants a zeroed structure with its version set, and refuses to
        // begin otherwise.
        png_image image = {};
        image.version = PNG_IMAGE_VERSION;
        ASSERT_TRUE(png_image_begin_read_from_memory(&image, file.data(), file.size()));
        EXPECT_EQ(image.width, 13u);
        EXPECT_EQ(image.height, 5u);
        // Pixels are compared just where the file already has the layout asked for; the other
        // cases check that the header reads and gives the size.
        if (c.colorType == PNG_COLOR_TYPE_RGB && c.bitDepth == 8) {
            image.format = PNG_FORMAT_RGB;
            // The size macro uses image.format, so that is set first: 13 × 5 × 3 gives 195 bytes.
            // The row stride of 0 below means rows without padding, as PatternPixels lays them.
            Bytes pixels(PNG_IMAGE_SIZE(image));
            ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr));
            EXPECT_EQ(pixels, QV::Test::PatternPixels(13, 5, 3));
        }
        png_image_free(&image);
    }
}

TEST(FixtureBuilders, TiffKeepsPagesByteOrderAndTags)
{
    QV::Test::TiffPage first;
    first.tags.push_back({TIFFTAG_XMLPACKET, Bytes{'<', 'x', '/', '>'}});
    QV::Test::TiffPage second;
    second.width = 32;
    second.height = 20;
    second.samplesPerPixel = 1;
    second.photometric = PHOTOMETRIC_PALETTE;
    // TIFF tile sides are multiples of 16. At 32 × 20 this gives two by two tiles, the lower ones
    // with 4 rows of picture.
    second.tileSize = 16;
    for (const bool motorola : {false, true}) {
        SCOPED_TRACE(motorola ? "MM" : "II");
        Bytes file = QV::Test::BuildTiff({first, second}, motorola);
        ASSERT_GE(file.size(), 2u);
        EXPECT_EQ(file[0], motorola ? 'M' : 'I');

        QV::Test::Detail::TiffMemory memory{file, 0};
        TIFF* tiff = TIFFClientOpen("read.tif", "r", &memory, QV::Test::Detail::TiffMemoryRead,
                                    QV::Test::Detail::TiffMemoryWrite, QV::Test::Detail::TiffMemorySeek,
                                    QV::Test::Detail::TiffMemoryClose, QV::Test::Detail::TiffMemorySize,
                                    QV::Test::Detail::TiffMemoryMap, QV::Test::Detail::TiffMemoryUnmap);
        ASSERT_NE(tiff, nullptr);
        // Counting leaves the current directory alone, so the tag and the scanline below are still
        // the first page's.
        EXPECT_EQ(TIFFNumberOfDirectories(tiff), 2);
        uint32_t count = 0;
        void* xmp = nullptr;
        // libtiff hands back a count and a pointer to data that stays the handle's and is not
        // freed here.
        EXPECT_TRUE(TIFFGetField(tiff, TIFFTAG_XMLPACKET, &count, &xmp));
        EXPECT_EQ(count, 4u);
        Bytes row(static_cast<std::size_t>(TIFFScanlineSize(tiff)));
        // Row 3 rather than row 0, so that rows out of order would show.
        ASSERT_EQ(TIFFReadScanline(tiff, row.data(), 3, 0), 1);
        const Bytes expected = QV::Test::Detail::TiffPatternRows(first);
        EXPECT_EQ(row, Bytes(expected.begin() + 3 * row.size(), expected.begin() + 4 * row.size()));
        ASSERT_TRUE(TIFFReadDirectory(tiff));
        EXPECT_TRUE(TIFFIsTiled(tiff));
        TIFFClose(tiff);
    }
}

TEST(FixtureBuilders, FreeImageSavesInTheAskedFormat)
{
    const struct {
        FREE_IMAGE_FORMAT format;
        int bitsPerPixel;
    } cases[] = {{FIF_GIF, 8}, {FIF_TARGA, 24}, {FIF_PPMRAW, 24}, {FIF_WBMP, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(FreeImage_GetFormatFromFIF(c.format));
        QV::Test::FreeImageFixture fixture;
        fixture.format = c.format;
        fixture.bitsPerPixel = c.bitsPerPixel;
        Bytes file = QV::Test::BuildWithFreeImage(fixture);
        // FreeImage reads the caller's buffer in place, so file has to outlive memory.
        FIMEMORY* memory = FreeImage_OpenMemory(file.data(), static_cast<DWORD>(file.size()));
        // The format is named, not detected: Targa and WBMP files have no signature at their start
        // to go by.
        FIBITMAP* bitmap = FreeImage_LoadFromMemory(c.format, memory, 0);
        ASSERT_NE(bitmap, nullptr);
        EXPECT_EQ(FreeImage_GetWidth(bitmap), 16u);
        EXPECT_EQ(FreeImage_GetHeight(bitmap), 8u);
        FreeImage_Unload(bitmap);
        FreeImage_CloseMemory(memory);
    }
}

} // namespace
