/*
 * Checks the JPEG preview, which encodes an image at a chosen quality and hands back what the
 * compression made of it. Preview sets the quality on the loader, lets MakeJpegPreviewSource fit
 * the image into a box, and passes that to RenderJpegPreview. The tests compare the results by
 * summed pixel error or by size, using a stripe pattern on which low qualities do visible damage.
 */
#include "formats/jpeg/jpeg_preview.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "base/recording_status.h"
#include "base/referenced.h"
#include "formats/jpeg/load_jpg.h"
#include "formats/jpeg_fixture.h"
#include "imaging/meta_data.h"
#include "imaging/page_pixels.h"

namespace {

using QV::Test::Pixels;

// Sharp grey stripes beside a gradient: high qualities keep them nearly as
// they are, low ones visibly smear them.
QV::Image Stripes(int width = 48, int height = 32)
{
    Pixels values;
    // Bars 3 pixels wide alternate between light grey and a diagonal gradient. The gradient factor
    // is at most 15, giving F0 in each channel, so no channel carries into the next; x = 1, y = 2
    // gives 303030.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            values.push_back((x / 3) % 2 != 0 ? 0x00F0F0F0u : 0x00101010u * static_cast<uint32_t>((x + y) % 16));
    QV::Image image;
    QV::Test::AddPage(image, RECT{0, 0, width, height}, QV::PixelFormat24, values);
    return image;
}

// The summed difference of two pages' channels.
long Difference(const QV::Image& a, const QV::Image& b)
{
    const Pixels pa = QV::Test::ReadPixels(a.GetFirstPage());
    const Pixels pb = QV::Test::ReadPixels(b.GetFirstPage());
    long sum = 0;
    // Stops at the shorter page, so pages of different size are compared only as far as both
    // reach.
    for (std::size_t i = 0; i < pa.size() && i < pb.size(); ++i)
        for (int shift : {0, 8, 16})
            sum += std::abs(static_cast<int>((pa[i] >> shift) & 0xFF) - static_cast<int>((pb[i] >> shift) & 0xFF));
    return sum;
}

QV::Image Preview(CLoadJpg& loader, const QV::Image& image, int quality, SIZE box = {100, 100})
{
    // The quality stays set on the loader after the call, so each call overwrites the previous
    // one's.
    loader.Quality = quality;
    QV::Test::RecordingStatus status;
    QV::Image result;
    EXPECT_TRUE(QV::RenderJpegPreview(loader, QV::MakeJpegPreviewSource(image, box), box, status, result))
        << "quality " << quality;
    return result;
}

int g_rewrites = 0;

// A JPEG-backed image's kept file would be re-written as it is, whatever the
// quality; the preview must show the quality chosen.
TEST(JpegPreview, ShowsTheChosenQualityEvenForAJpegBackedImage)
{
    QV::Image image = Stripes();
    const QV::Test::Bytes kept = QV::Test::BuildJpeg({.width = 48, .height = 32});
    image.SetMetaData(QV::MetaData(kept.size(), QV::MetaDataJpegFile, kept.data()));
    g_rewrites = 0;
    // Stands in for the real rewriter and copies the kept file unchanged. Were the preview to use
    // it, the counter would rise and both qualities would show the same picture.
    QV::InstallKeptJpegRewriter([](QV::IStreamOut& stream, const QV::Image& backed, QV::IStatus&) {
        ++g_rewrites;
        const QV::Blob file = backed.GetMetaData(QV::MetaDataJpegFile).Data;
        DWORD written = 0;
        return stream.Write(file.Data(), static_cast<DWORD>(file.Size()), &written);
    });

    QV::ScopeObj<CLoadJpg> loader;
    const QV::Image low = Preview(loader, image, 5);
    const QV::Image high = Preview(loader, image, 100);
    // The rewriter is installed globally, so it is removed again before the checks and does not
    // reach later tests.
    QV::InstallKeptJpegRewriter(nullptr);

    EXPECT_EQ(g_rewrites, 0);
    EXPECT_TRUE(image.HasMetaData(QV::MetaDataJpegFile)) << "the image itself keeps its file";
    const long lowError = Difference(low, image);
    const long highError = Difference(high, image);
    // Asking for three times the error, not just more, shows that the two qualities really took
    // effect.
    EXPECT_GT(lowError, 3 * highError) << "low " << lowError << " high " << highError;
}

TEST(JpegPreview, ALargeImageIsReducedBeforeItIsEncodedASmallOneKeepsItsSize)
{
    QV::ScopeObj<CLoadJpg> loader;
    const QV::Image large = Stripes(400, 100);
    // The width is the tighter limit: 100 / 400 is a quarter, 80 / 100 is not, so 400 x 100
    // becomes 100 x 25 with its proportions kept.
    const QV::Image source = QV::MakeJpegPreviewSource(large, {100, 80});
    const RECT reduced = source.GetBoundingRect();
    EXPECT_EQ(reduced.right - reduced.left, 100);
    EXPECT_EQ(reduced.bottom - reduced.top, 25);
    const RECT shown = Preview(loader, large, 75, {100, 80}).GetBoundingRect();
    EXPECT_EQ(shown.right - shown.left, 100);
    EXPECT_EQ(shown.bottom - shown.top, 25);

    // 48 x 32 fits the default box of 100 x 100 and must not be enlarged to fill it.
    const RECT small = Preview(loader, Stripes(48, 32), 75).GetBoundingRect();
    EXPECT_EQ(small.right - small.left, 48);
    EXPECT_EQ(small.bottom - small.top, 32);
}

TEST(JpegPreview, AFailedOrCancelledEncodeLeavesTheResultAlone)
{
    QV::ScopeObj<CLoadJpg> loader;
    QV::Image result = Stripes(8, 8);
    QV::Test::RecordingStatus status;
    EXPECT_FALSE(QV::RenderJpegPreview(loader, QV::Image(), {100, 100}, status, result));  // nothing to encode
    status.cancelled = true;
    EXPECT_FALSE(QV::RenderJpegPreview(loader, Stripes(), {100, 100}, status, result));
    // The 8-pixel width from the start, checked once after both failures, shows that neither
    // replaced the result.
    EXPECT_EQ(result.GetBoundingRect().right, 8);
}

} // namespace
