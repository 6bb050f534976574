/*
 * Checks that picture bytes handed over with a format name such as image/png become a one-page
 * image only when the name and the bytes agree. Each picture is encoded from one pattern, by the
 * PNG fixture or by ImageMagick, and the page read back is compared, as rendered rows, with
 * colours computed straight from that pattern. Refused input has to leave the caller's image as it
 * was, so the tests look at the image after a failure too.
 */
#include "formats/dropped_image.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/file_fixtures.h"
#include "formats/bmp_fixture.h"
#include "formats/image_magick.h"
#include "formats/png_fixture.h"
#include "imaging/heap_balance.h"
#include "imaging/page_pixels.h"

namespace {

using QV::Test::Bytes;

class ReadDroppedImageTest : public QV::Test::HeapBalanced {
protected:
    static constexpr int kWidth = 11;
    static constexpr int kHeight = 5;

    // The pattern picture as colours, row by row from the top.
    static std::vector<QV::Test::Pixels> PatternColours()
    {
        std::vector<QV::Test::Pixels> rows(kHeight);
        // Channel 0 goes into bits 16 to 23, channel 1 into bits 8 to 15 and channel 2 into the
        // lowest byte: samples 1, 2, 3 give 0x010203.
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                rows[y].push_back(uint32_t{QV::Test::PatternSample(x, y, 0)} << 16 |
                                  uint32_t{QV::Test::PatternSample(x, y, 1)} << 8 | QV::Test::PatternSample(x, y, 2));
        return rows;
    }

    // The pattern as ImageMagick writes it in `kind` ("BMP3" for the 40-byte
    // header, "BMP" for the 124-byte one, as other programs put it on the clipboard).
    Bytes ConvertedPattern(const std::string& kind)
    {
        const Bytes pixels = QV::Test::PatternPixels(kWidth, kHeight, 3);
        std::string ppm = "P6\n" + std::to_string(kWidth) + " " + std::to_string(kHeight) + "\n255\n";
        ppm.append(pixels.begin(), pixels.end());
        const std::string source = folder.Native("pattern.ppm");
        QV::Test::WriteBytes(source, Bytes(ppm.begin(), ppm.end()));
        const std::string target = folder.Native("pattern." + kind);
        std::string why;
        // The kind before the colon sets ImageMagick's output format whatever the file's extension
        // is, so BMP3 and BMP give different headers.
        EXPECT_TRUE(QV::Test::RunConvert({source, kind + ":" + target}, &why)) << why;
        return QV::Test::ReadBytes(target);
    }

    QV::Test::TempFolder folder;
};

TEST_F(ReadDroppedImageTest, ReadsEachFormatOnlyUnderItsOwnName)
{
    QV::Test::PngFixture png;
    png.width = kWidth;
    png.height = kHeight;
    const Bytes pngBytes = QV::Test::BuildPng(png);
    const Bytes classicBmp = ConvertedPattern("BMP3");
    const Bytes largeHeaderBmp = ConvertedPattern("BMP");
    // Byte 14 follows the 14-byte file header and is the low byte of the little-endian header
    // size, so it tells which of the two headers was written.
    ASSERT_EQ(classicBmp.at(14), 40);
    ASSERT_EQ(largeHeaderBmp.at(14), 124);

    // The 30 bytes of the cut PNG are the 8-byte signature, 8 bytes of chunk length and type, the
    // 13 bytes of IHDR data and one of its four checksum bytes.
    const struct {
        const char* name;
        std::string format;
        Bytes bytes;
        bool reads;
    } cases[] = {
        {"PNG written by libpng", "image/png", pngBytes, true},
        {"BMP with the classic header", "image/bmp", classicBmp, true},
        {"BMP with the 124-byte header", "image/bmp", largeHeaderBmp, true},
        {"PNG offered as BMP", "image/bmp", pngBytes, false},
        {"BMP offered as PNG", "image/png", classicBmp, false},
        {"PNG offered as text", "text/plain", pngBytes, false},
        {"PNG under an upper-case name", "IMAGE/PNG", pngBytes, false},
        {"PNG cut inside its header", "image/png", Bytes(pngBytes.begin(), pngBytes.begin() + 30), false},
        {"nothing", "image/png", Bytes(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QV::Image image;
        image.Create(1, 1, QV::PixelFormat8);
        // A second handle on the 1 x 1 page: had a failed read put another page in its place,
        // SharesRecordWith would no longer hold.
        const QV::Page before = image.GetFirstPage();
        ASSERT_EQ(QV::ReadDroppedImage(c.format, c.bytes, image), c.reads);
        if (c.reads) {
            ASSERT_EQ(image.Pages.size(), 1u);
            EXPECT_EQ(QV::Test::RenderedRows(image.GetFirstPage()), PatternColours());
            EXPECT_TRUE(image.LoaderName.empty()) << "no format of its own: saving asks for one";
        } else {
            ASSERT_EQ(image.Pages.size(), 1u);
            EXPECT_TRUE(image.GetFirstPage().SharesRecordWith(before)) << "the image is unchanged";
        }
    }
    EXPECT_TRUE(QV::IsDroppedImageFormat("image/png"));
    EXPECT_TRUE(QV::IsDroppedImageFormat("image/bmp"));
    EXPECT_FALSE(QV::IsDroppedImageFormat("text/uri-list"));
}

TEST_F(ReadDroppedImageTest, ABitmapHeaderAloneCannotClaimALargePage)
{
    // 54 bytes: a file header and an information header claiming 16384 x 8192
    // at 32 bits (512 MiB), and no rows.
    QV::Test::BmpFixture fixture;
    fixture.width = 16384;
    fixture.height = 8192;
    fixture.bitCount = 32;
    fixture.rows = Bytes(1, 0);  // (empty rows would mean the whole pattern)
    fixture.truncate = 1;
    const Bytes bmp = QV::Test::BuildBmp(fixture);
    ASSERT_EQ(bmp.size(), 54u);
    // An allocation of exactly 54 bytes lets a memory checker notice a read past the end; a vector
    // may own spare capacity behind its data.
    const std::unique_ptr<uint8_t[]> block(new uint8_t[bmp.size()]);
    std::copy(bmp.begin(), bmp.end(), block.get());
    QV::Image image;
    EXPECT_FALSE(QV::ReadDroppedImage("image/bmp", {block.get(), bmp.size()}, image));
    EXPECT_TRUE(image.Pages.empty());
}

} // namespace
