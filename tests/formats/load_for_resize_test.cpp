/*
 * Checks two ways of resizing a picture while reading it: LoadImageForResize, which may decode a
 * JPEG at a reduced scale and leaves the filter to the caller, and LoadImageResized, which can
 * hand back the finished result. The tests write generated JPEG and PNG files to a temporary
 * folder, read them through a loader backed by the fixture's own registry, and compare the outcome
 * with a reference. For the reduced read the reference is the filter applied to the full decode;
 * for the streamed read it is the filter applied to the reduced read. The full size reported by
 * the read has to be passed on to the filter, since the decoded page may be smaller than the
 * picture in the file.
 */
#include "formats/load_for_resize.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "base/file_fixtures.h"
#include "base/process_globals.h"
#include "base/tool_output.h"
#include "formats/image_loader.h"
#include "formats/image_loader_registry.h"
#include "formats/jpeg/load_jpg.h"
#include "formats/jpeg_fixture.h"
#include "formats/load_any.h"
#include "formats/png/load_png.h"
#include "formats/png_fixture.h"
#include "imaging/filters/filter_resize.h"
#include "imaging/image.h"
#include "imaging/orientation_fixtures.h"
#include "imaging/page_pixels.h"
#include "platform/text.h"
#include "tests/base/recording_status.h"

namespace {

using QV::Test::Bytes;

// A photograph-like picture: smooth gradients with a soft disc, no detail
// finer than the reductions average away; 1 (grey), 3 or 4 (CMYK) samples.
Bytes SmoothPixels(int width, int height, int components = 3)
{
    // Samples are interleaved, row by row from the top with no padding, which gives width * height
    // * components bytes. The first factor is widened so that the product is computed as
    // std::size_t.
    Bytes pixels;
    pixels.reserve(static_cast<std::size_t>(width) * height * components);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double dx = x - width * 0.4;
            const double dy = y - height * 0.6;
            // The disc is a Gaussian bump centred at 40% of the width and 60% of the height, and
            // its spread grows with the area. At 1200x900 the divisor is 54000, so the bump falls
            // from 90 to about 33 at some 232 pixels from the centre.
            const double disc = 90.0 * std::exp(-(dx * dx + dy * dy) / (0.05 * width * height));
            // The ranges are chosen to fit a byte without wrapping: the second sample is the
            // largest and stays below 30 + 120 + 90 = 240.
            const uint8_t samples[] = {static_cast<uint8_t>(20 + 200.0 * x / width),
                                       static_cast<uint8_t>(30 + 120.0 * y / height + disc),
                                       static_cast<uint8_t>(60 + disc), static_cast<uint8_t>(40 + 100.0 * y / height)};
            // Three components take the first three samples and four take the whole array. Grey
            // takes the second sample alone, because that one carries both a gradient and the
            // disc.
            pixels.insert(pixels.end(), samples + (components == 1 ? 1 : 0),
                          samples + (components == 1 ? 2 : components));
        }
    }
    return pixels;
}

// The mean difference of two pages' rendered colour samples; the pages have
// the same size.
double MeanDifference(const QV::Page& a, const QV::Page& b)
{
    // The loops below take their bounds from the first page and index the second with them, so a
    // caller has to establish equal sizes before calling.
    const std::vector<QV::Test::Pixels> ours = QV::Test::RenderedRows(a);
    const std::vector<QV::Test::Pixels> theirs = QV::Test::RenderedRows(b);
    double total = 0;
    // The three low bytes of each rendered pixel are compared one at a time. Both are cast to int
    // before the subtraction so that a negative difference keeps its sign for std::abs. The sum is
    // then divided by three samples per pixel, giving a mean on the 0 to 255 scale.
    for (std::size_t y = 0; y < ours.size(); ++y)
        for (std::size_t x = 0; x < ours[y].size(); ++x)
            for (const int shift : {0, 8, 16})
                total += std::abs(static_cast<int>((ours[y][x] >> shift) & 0xFF) -
                                  static_cast<int>((theirs[y][x] >> shift) & 0xFF));
    return total / (3.0 * a.GetWidth() * a.GetHeight());
}

// Each test gets a fresh temporary folder, a registry that starts with the JPEG loader alone, and
// a loader that works from that registry. Tests that need PNG register it themselves.
class LoadImageForResizeTest : public ::testing::Test {
protected:
    // Fitted into width x height, proportions kept; the Lanczos kernel unless
    // another method is given (0 the fast scaling, else the kernel + 1).
    static CFilterResize Fit(int width, int height, int method = 14)
    {
        // Fields not set here keep the defaults of CFilterResize. Tests that need a box filled
        // regardless of proportions change KeepAspect on the returned copy.
        CFilterResize filter;
        filter.Width = width;
        filter.Height = height;
        filter.Filter = method;
        return filter;
    }

    LoadImageForResizeTest() { registry.Register(std::make_unique<ImageLoaderFactory<CLoadJpg>>()); }

    std::wstring WriteJpeg(const std::string& name, int width, int height)
    {
        return WriteJpeg(name, {.width = width, .height = height, .pixels = SmoothPixels(width, height)});
    }

    std::wstring WriteJpeg(const std::string& name, const QV::Test::JpegFixture& fixture)
    {
        return WriteFile(name, QV::Test::BuildJpeg(fixture));
    }

    // A 1600x1200 photograph that its EXIF orientation (6) turns upright to
    // 1200x1600, tagged by exiftool; none without exiftool.
    std::optional<std::wstring> WriteTurnedJpeg()
    {
        // Asking for the version is a cheap probe for the tool. The empty result lets the calling
        // test skip itself, which a helper returning a value cannot do with GTEST_SKIP.
        if (!QV::Test::ToolOutput("exiftool -ver"))
            return std::nullopt;
        const std::wstring path = WriteJpeg("turned.jpg", 1600, 1200);
        const std::string file = QV::Platform::WideToFileName(path);
        // With -n the 6 is taken as the raw tag value rather than as a description, and
        // -overwrite_original keeps exiftool from leaving a backup copy beside the file. The
        // pixels stay stored as 1600x1200; the tag alone asks for the turn. This is an EXPECT
        // because ASSERT macros need a function returning void.
        EXPECT_TRUE(QV::Test::ToolOutput("exiftool -q -n -Orientation=6 -overwrite_original '" + file + "'"));
        return path;
    }

    std::wstring WriteFile(const std::string& name, const Bytes& bytes)
    {
        // The string is built from an iterator range, so zero bytes inside the image data do not
        // cut it short.
        QV::Test::WriteText(folder.path / name, std::string(bytes.begin(), bytes.end()));
        return folder.Wide(name);
    }

    // The reduced read and the filter from it against the filter applied to
    // the full decode: the same size and format, almost the same colours.
    void ExpectResizedAsFromTheFullDecode(const std::wstring& path, const CFilterResize& filter,
                                          int decodedWidth)
    {
        // ASSERT macros in this helper leave the helper, not the test that called it, so a loop in
        // the caller goes on with its next case.
        QV::Image decoded;
        SIZE fullSize{};
        ASSERT_TRUE(QV::LoadImageForResize(loader, path, filter, decoded, fullSize, QV::g_NullStatus));
        // Pins the scale that was chosen. Without it a read that never reduced anything would pass
        // the comparisons below just as well.
        EXPECT_EQ(decoded.GetFirstPage().GetWidth(), decodedWidth);
        QV::Image result;
        // The target is worked out from the full size, not from the decoded page. For a 1601x1201
        // file the page is 401 wide, and proportions taken from such rounded sides could differ
        // from those of the file.
        ASSERT_TRUE(filter.Apply(decoded, fullSize, result, nullptr));

        const QV::Image expected = ResizedInFull(path, filter);
        const QV::Page ours = result.GetFirstPage();
        const QV::Page theirs = expected.GetFirstPage();
        // Sizes must match before MeanDifference indexes one page with the other's bounds, hence
        // ASSERT here and EXPECT for what follows.
        ASSERT_EQ(ours.GetWidth(), theirs.GetWidth());
        ASSERT_EQ(ours.GetHeight(), theirs.GetHeight());
        EXPECT_EQ(ours.GetFormat(), theirs.GetFormat());
        // The pixels cannot be demanded equal, since a reduced decode followed by a smaller
        // resample rounds differently from one resample of the full picture. A mean below 1.5
        // levels out of 255 still catches a shift or a wrong colour conversion.
        EXPECT_LT(MeanDifference(ours, theirs), 1.5);
        // These describe the picture rather than its pixels; the original size in particular has
        // to be that of the file, not that of the reduced page.
        EXPECT_EQ(result.Properties.XPelsPerMeter, expected.Properties.XPelsPerMeter);
        EXPECT_EQ(result.Properties.OriginalImageSize.cx, expected.Properties.OriginalImageSize.cx);
        EXPECT_EQ(result.LoaderName, expected.LoaderName);
    }

    // The filter applied to the whole decoded file, as the viewer's filter
    // command scales the open image.
    QV::Image ResizedInFull(const std::wstring& path, const CFilterResize& filter)
    {
        QV::Image full;
        EXPECT_TRUE(loader.LoadImageFile(path, full, QV::g_NullStatus));
        QV::Image result;
        EXPECT_TRUE(filter.Apply(full, result, nullptr));
        return result;
    }

    QV::Test::TempFolder folder;
    QV::Test::AutoRotateSetting autoRotate{true};
    ImageLoaderRegistry registry{ImageLoaderRegistry::Contents::Empty};
    CLoadAny loader{registry};
};

TEST_F(LoadImageForResizeTest, ReducedDecodesGiveTheSameSizeAndAlmostTheSamePixels)
{
    // The expected scale is the smallest one whose sides, rounded up, still cover the target. For
    // 1600x1200 into 190x190, 1/8 gives 200x150 and suffices; for 1000x1000, 1/2 gives 800 and
    // falls short, so the full 1600 is decoded. For 1200x800 into 200x100, 1/8 gives 150x100, too
    // narrow, so 1/4 gives 300x200, which also covers 100x200.
    const struct {
        int width;
        int height;
        int boxWidth;
        int boxHeight;
        bool keepAspect;
        int method;  // 0 the fast scaling, else the resampler's kernel + 1
        int decodedWidth;  // the reduced decode
    } cases[] = {
        {1600, 1200, 400, 400, true, 14, 400},  // 1/4 reaches the target exactly
        {1601, 1201, 300, 300, true, 14, 401},  // 1/4; 1/8 (201) would fall short
        {1600, 1200, 190, 190, true, 1, 200},   // 1/8
        {1600, 1200, 1000, 1000, true, 11, 1600},  // no reduction reaches it
        {1200, 800, 200, 100, false, 14, 300},  // the sides may come swapped: both kept
        {1000, 700, 250, 250, true, 0, 250},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " to " << c.boxWidth << "x" << c.boxHeight);
        const std::wstring path = WriteJpeg("photo.jpg", c.width, c.height);
        CFilterResize filter = Fit(c.boxWidth, c.boxHeight, c.method);
        filter.KeepAspect = c.keepAspect;

        QV::Image decoded;
        SIZE fullSize{};
        ASSERT_TRUE(QV::LoadImageForResize(loader, path, filter, decoded, fullSize, QV::g_NullStatus));
        // The size reported is that of the picture in the file, even where the decoded page is
        // smaller.
        EXPECT_EQ(fullSize.cx, c.width);
        EXPECT_EQ(fullSize.cy, c.height);
        ExpectResizedAsFromTheFullDecode(path, filter, c.decodedWidth);
    }
}

// Grey, CMYK (stored inverted, as Adobe's applications write it, and coded
// as YCCK) and progressive files reduce like a baseline colour file.
TEST_F(LoadImageForResizeTest, EveryKindOfJpegReducesLikeItsFullDecode)
{
    const struct {
        const char* name;
        int components;
        bool ycck;
        bool progressive;
    } kinds[] = {
        {"grey", 1, false, false},
        {"cmyk", 4, false, false},
        {"ycck", 4, true, false},
        {"progressive", 3, false, true},
        {"progressive grey", 1, false, true},
    };
    // A 1200x900 file fitted into this box becomes 300x225, which is exactly its 1/4 decode, so
    // each kind is expected at a decoded width of 300.
    const CFilterResize filter = Fit(300, 300);
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.name);
        const std::wstring path = WriteJpeg("kind.jpg", {.width = 1200,
                                                         .height = 900,
                                                         .components = kind.components,
                                                         .ycck = kind.ycck,
                                                         .progressive = kind.progressive,
                                                         .pixels = SmoothPixels(1200, 900, kind.components)});
        ExpectResizedAsFromTheFullDecode(path, filter, 300);  // 1/4
    }
}

// A format without a reduced decode reads in full, and the filter gives what
// it gives from an image read the usual way.
TEST_F(LoadImageForResizeTest, AFormatThatCannotReduceReadsInFull)
{
    // Registered after the fixture has built its loader, which works because the loader consults
    // the same registry object.
    registry.Register(std::make_unique<ImageLoaderFactory<CLoadPng>>());
    const std::wstring path = WriteFile("picture.png", QV::Test::BuildPng({.width = 640, .height = 480}));
    const CFilterResize filter = Fit(100, 100);
    QV::Image decoded;
    SIZE fullSize{};
    ASSERT_TRUE(QV::LoadImageForResize(loader, path, filter, decoded, fullSize, QV::g_NullStatus));
    EXPECT_EQ(fullSize.cx, 640);
    EXPECT_EQ(fullSize.cy, 480);
    QV::Image result;
    ASSERT_TRUE(filter.Apply(decoded, fullSize, result, nullptr));
    const QV::Image expected = ResizedInFull(path, filter);
    // Exact equality is fair here, unlike for JPEG: both results start from the same full decode,
    // so the filter sees identical input.
    EXPECT_EQ(QV::Test::RenderedRows(result.GetFirstPage()), QV::Test::RenderedRows(expected.GetFirstPage()));
}

// A photograph taken upright with the camera turned: the target is the
// upright picture's, as though it had been decoded in full.
TEST_F(LoadImageForResizeTest, AnImageTurnedUprightAfterTheReadKeepsItsTarget)
{
    const std::optional<std::wstring> turned = WriteTurnedJpeg();
    if (!turned)
        GTEST_SKIP() << "exiftool is not installed";
    const std::wstring& path = *turned;
    const CFilterResize filter = Fit(300, 300);

    QV::Image decoded;
    SIZE fullSize{};
    ASSERT_TRUE(QV::LoadImageForResize(loader, path, filter, decoded, fullSize, QV::g_NullStatus));
    EXPECT_EQ(fullSize.cx, 1200);
    EXPECT_EQ(fullSize.cy, 1600);
    // The stored 1600x1200 is decoded at 1/4 to 400x300 and then turned to 300x400. At 1/8 the
    // turned page would be 150x200, too small for the target.
    EXPECT_EQ(decoded.GetFirstPage().GetWidth(), 300);  // 1/4, turned
    QV::Image result;
    ASSERT_TRUE(filter.Apply(decoded, fullSize, result, nullptr));
    const QV::Image expected = ResizedInFull(path, filter);
    EXPECT_EQ(result.GetFirstPage().GetWidth(), expected.GetFirstPage().GetWidth());
    EXPECT_EQ(result.GetFirstPage().GetHeight(), expected.GetFirstPage().GetHeight());
    // The upright 1200x1600 fits the box by its height: 1200 * 300 / 1600 = 225. A target computed
    // from the stored, unturned sides would be 300 wide instead.
    EXPECT_EQ(result.GetFirstPage().GetWidth(), 225);
}

// A picture read with its rows resampled as they are decoded is the same
// image, pixels and description, as the filter applied to what
// LoadImageForResize reads; pictures that cannot be streamed come as read.
TEST_F(LoadImageForResizeTest, StreamedResizesEqualTheFilterOnTheReducedRead)
{
    registry.Register(std::make_unique<ImageLoaderFactory<CLoadPng>>());
    // The odd sides divide evenly by none of the reductions, so partial blocks at the right and
    // bottom edges are covered too: 1/4 of 1201x899 is 301x225.
    const auto jpeg = [&](int components, bool ycck, bool progressive) {
        return WriteJpeg("kind.jpg", {.width = 1201,
                                      .height = 899,
                                      .components = components,
                                      .ycck = ycck,
                                      .progressive = progressive,
                                      .pixels = SmoothPixels(1201, 899, components)});
    };
    const struct {
        const char* name;
        // Writing is deferred to the loop because the JPEG cases share one file name; writing
        // while the table is built would leave just the last picture for all of them.
        std::function<std::wstring()> write;
        int boxWidth;
        int boxHeight;
        bool keepAspect;
        int method;
        // The outcome expected of LoadImageResized. Streaming is expected for kernels that shrink
        // both sides; the fast scaling, a side that grows (1201 to 1500 while 899 shrinks to 300)
        // and PNG are expected back unresized.
        QV::ResizeRead read;
    } cases[] = {
        {"colour, 1/4", [&] { return jpeg(3, false, false); }, 300, 300, true, 14, QV::ResizeRead::Resized},
        {"colour, 1/2, Box Point", [&] { return jpeg(3, false, false); }, 500, 500, true, 1, QV::ResizeRead::Resized},
        {"colour, 1/8, Mitchell", [&] { return jpeg(3, false, false); }, 100, 100, true, 13, QV::ResizeRead::Resized},
        {"colour, not reduced", [&] { return jpeg(3, false, false); }, 1000, 1000, true, 11, QV::ResizeRead::Resized},
        {"grey", [&] { return jpeg(1, false, false); }, 300, 300, true, 14, QV::ResizeRead::Resized},
        {"cmyk", [&] { return jpeg(4, false, false); }, 300, 300, true, 14, QV::ResizeRead::Resized},
        {"ycck", [&] { return jpeg(4, true, false); }, 300, 300, true, 14, QV::ResizeRead::Resized},
        {"progressive", [&] { return jpeg(3, false, true); }, 300, 300, true, 16, QV::ResizeRead::Resized},
        {"the fast scaling", [&] { return jpeg(3, false, false); }, 300, 300, true, 0, QV::ResizeRead::AsRead},
        {"larger one way", [&] { return jpeg(3, false, false); }, 1500, 300, false, 14, QV::ResizeRead::AsRead},
        {"enlarged", [&] { return jpeg(3, false, false); }, 2000, 2000, true, 14, QV::ResizeRead::AsRead},
        {"png", [&] { return WriteFile("picture.png", QV::Test::BuildPng({.width = 640, .height = 480})); }, 100,
         100, true, 14, QV::ResizeRead::AsRead},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring path = c.write();
        CFilterResize filter = Fit(c.boxWidth, c.boxHeight, c.method);
        filter.KeepAspect = c.keepAspect;
        // Sets a resolution on the filter, so both paths are compared with this field filled in.
        filter.XPelsPerMeter = 5000;

        QV::Image decoded;
        SIZE fullSize{};
        // The reference read, done with the same filter, so that both paths start from the same
        // choice of decode scale.
        ASSERT_TRUE(QV::LoadImageForResize(loader, path, filter, decoded, fullSize, QV::g_NullStatus));
        QV::Image image;
        SIZE size{};
        ASSERT_EQ(QV::LoadImageResized(loader, path, filter, image, size, QV::g_NullStatus), c.read);
        EXPECT_EQ(size.cx, fullSize.cx);
        EXPECT_EQ(size.cy, fullSize.cy);
        if (c.read == QV::ResizeRead::AsRead) {
            // With AsRead the image has not been filtered yet: it equals the reduced read, and the
            // caller still has to apply the filter with the reported size.
            EXPECT_TRUE(image.IsEqual(decoded));
            continue;
        }
        QV::Image expected;
        // With Resized the filter's work is already done, so the reference needs Apply while the
        // streamed image is compared as it is.
        ASSERT_TRUE(filter.Apply(decoded, fullSize, expected, nullptr));
        EXPECT_TRUE(image.IsEqual(expected));
        EXPECT_EQ(QV::Test::RenderedRows(image.GetFirstPage()), QV::Test::RenderedRows(expected.GetFirstPage()));
    }
}

// A picture turned upright once read comes as read, turned; with the turn
// switched off it streams, and keeps its orientation as a read would.
TEST_F(LoadImageForResizeTest, APictureTurnedUprightOnceReadIsNotStreamed)
{
    const std::optional<std::wstring> turned = WriteTurnedJpeg();
    if (!turned)
        GTEST_SKIP() << "exiftool is not installed";
    const std::wstring& path = *turned;
    const CFilterResize filter = Fit(300, 300);

    QV::Image image;
    SIZE fullSize{};
    // The turn needs the whole page, which is why the picture is expected as read even though its
    // kernel and size would otherwise allow streaming.
    ASSERT_EQ(QV::LoadImageResized(loader, path, filter, image, fullSize, QV::g_NullStatus), QV::ResizeRead::AsRead);
    EXPECT_EQ(fullSize.cx, 1200);
    EXPECT_EQ(image.GetFirstPage().GetWidth(), 300);  // 1/4, turned

    // Overrides the fixture's setting from here to the end of the test, so the same file and
    // filter now take the other path.
    const QV::Test::AutoRotateSetting notTurned{false};
    ASSERT_EQ(QV::LoadImageResized(loader, path, filter, image, fullSize, QV::g_NullStatus),
              QV::ResizeRead::Resized);
    EXPECT_EQ(fullSize.cx, 1600);
    // The same number as above but a different picture: there it was the turned 1/4 decode of
    // 300x400, here it is the finished 300x225 result.
    EXPECT_EQ(image.GetFirstPage().GetWidth(), 300);
    // Since the pixels were not turned, the tag has to survive, or whoever shows the image later
    // could not tell that it lies on its side.
    EXPECT_EQ(image.Properties.Orientation, 6);
}

// The decoder's progress runs over the rows while they are resampled, and a
// cancel ends the read with nothing.
TEST_F(LoadImageForResizeTest, AStreamedResizeShowsProgressAndStopsOnCancel)
{
    const std::wstring path = WriteJpeg("photo.jpg", 1600, 1200);
    const CFilterResize filter = Fit(300, 300);
    QV::Image image;
    SIZE fullSize{};
    QV::Test::RecordingStatus status;
    ASSERT_EQ(QV::LoadImageResized(loader, path, filter, image, fullSize, status), QV::ResizeRead::Resized);
    const std::vector<std::wstring> progress = status.Of(L"Progress");
    ASSERT_FALSE(progress.empty());
    // The count is of decoded rows, not of result rows: 1600x1200 is decoded at 1/4 to 400x300,
    // while the result is 300x225.
    EXPECT_EQ(progress.back(), L"300/300");

    QV::Test::RecordingStatus cancelling;
    // A small number of polls makes the cancel arrive during the read instead of after it.
    cancelling.cancelAfterPolls = 3;
    EXPECT_EQ(QV::LoadImageResized(loader, path, filter, image, fullSize, cancelling), QV::ResizeRead::Failed);
    // The image still held the result of the first read when this call began, so an empty page
    // list shows that a cancelled read clears what was there.
    EXPECT_TRUE(image.Pages.empty());
}

TEST_F(LoadImageForResizeTest, AFileThatDoesNotLoadIsAFailure)
{
    // The name promises a JPEG but the content is plain text, so the file opens and then fails to
    // decode. The name missing.jpg is never written, which covers the failure to open. Both entry
    // points have to report each case.
    QV::Test::WriteText(folder.path / "broken.jpg", "not a picture");
    CFilterResize filter;
    QV::Image decoded;
    SIZE fullSize{};
    EXPECT_FALSE(QV::LoadImageForResize(loader, folder.Wide("broken.jpg"), filter, decoded, fullSize, QV::g_NullStatus));
    EXPECT_FALSE(QV::LoadImageForResize(loader, folder.Wide("missing.jpg"), filter, decoded, fullSize, QV::g_NullStatus));
    EXPECT_EQ(QV::LoadImageResized(loader, folder.Wide("broken.jpg"), filter, decoded, fullSize, QV::g_NullStatus),
              QV::ResizeRead::Failed);
    EXPECT_EQ(QV::LoadImageResized(loader, folder.Wide("missing.jpg"), filter, decoded, fullSize, QV::g_NullStatus),
              QV::ResizeRead::Failed);
}

} // namespace
