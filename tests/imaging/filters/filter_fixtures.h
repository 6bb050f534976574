// Sources for the filter tests: images with chosen pixels, texts, properties
// and metadata of every kind the filters treat apart, and the checks of what a
// result must carry over from its source.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "imaging/image.h"
#include "imaging/meta_data.h"
#include "tests/imaging/page_pixels.h"

namespace QV::Test {

// A page of the image at rect whose pixel (x, y) (page-relative) holds
// value(x, y), written through its lock (palette indices for paletted formats).
inline Page FillPage(Image& image, const RECT& rect, PixelFormat format, const std::function<uint32_t(int, int)>& value)
{
    const Page page = image.CreatePage(rect, format);
    const RefPtr<IImageSurfaceLock> lock = CImageLockBase::Create(page);
    std::vector<uint32_t> row(static_cast<std::size_t>(page.GetWidth()));
    for (int y = 0; y < page.GetHeight(); ++y) {
        for (int x = 0; x < page.GetWidth(); ++x)
            row[static_cast<std::size_t>(x)] = value(x, y);
        lock->SetLine(row.data(), y, 0, page.GetWidth());
    }
    return page;
}

// An opaque grey.
constexpr uint32_t GreyPixel(uint32_t level) { return 0xFF000000u | level * 0x010101u; }

inline Blob BlobOf(const std::string& bytes)
{
    Blob blob;
    blob.Assign(bytes.size(), bytes.data());
    return blob;
}

// The descriptive part: texts, properties and metadata of kinds 3-7, 25 and 26.
inline void AddDescription(Image& image)
{
    image.Title = L"Headline";
    image.Tags = L"one; two";
    image.Description = L"A caption";
    image.Flickr = L"1234";
    image.ObjectName = L"Object";
    image.Statistics = L"6 x 4";
    image.LoaderName = L"JPG";
    image.ExtraText1 = L"extra";
    image.Properties.XPelsPerMeter = 11811;
    image.Properties.YPelsPerMeter = 3937;
    image.Properties.IsoSpeed = 400;
    image.Properties.Orientation = 1;
    for (int kind : {MetaDataIptc, MetaDataExif, MetaDataIcc, MetaDataXmp, MetaDataJpegFile, MetaDataLoaderOwn,
                     MetaDataPngFile})
        image.MetaData.emplace_back(kind, BlobOf("kind " + std::to_string(kind)));
}

// A colourful opaque value for (x, y): every channel differs along both axes.
inline uint32_t Colour(int x, int y)
{
    return 0xFF000000u | static_cast<uint32_t>(40 * x + 20) << 16 | static_cast<uint32_t>(50 * y + 10) << 8 |
           static_cast<uint32_t>((30 * x + 70 * y) % 256);
}

// Two pages of 6 × 4 (24-bit, then 8-bit paletted with a ramp of colours) and
// the whole descriptive part. Every call makes an equal image with pages of
// its own, so that a second one shows whether a filter wrote into its source.
inline Image MakeFilterSource()
{
    Image image;
    FillPage(image, RECT{0, 0, 6, 4}, PixelFormat24, Colour);
    const Page paletted = FillPage(image, RECT{0, 0, 6, 4}, PixelFormat8,
                                   [](int x, int y) { return static_cast<uint32_t>(x * 4 + y); });
    for (int i = 0; i < 256; ++i)
        paletted.GetPalette()[i] = static_cast<uint32_t>(i * 0x0A0301) & 0xFFFFFF;
    paletted->FrameDelay = 70;
    paletted->Flags = PageFlagFrameDelay;
    AddDescription(image);
    return image;
}

// The result carries the source's texts, properties and metadata, but not the
// kept files and the loader's own record.
inline void ExpectDescriptionCopied(const Image& source, const Image& result, bool resolutionToo = true)
{
    EXPECT_EQ(result.Title, source.Title);
    EXPECT_EQ(result.Tags, source.Tags);
    EXPECT_EQ(result.Description, source.Description);
    EXPECT_EQ(result.Flickr, source.Flickr);
    EXPECT_EQ(result.ObjectName, source.ObjectName);
    EXPECT_EQ(result.Statistics, source.Statistics);
    EXPECT_EQ(result.LoaderName, source.LoaderName);
    EXPECT_EQ(result.Properties.IsoSpeed, source.Properties.IsoSpeed);
    if (resolutionToo) {
        EXPECT_EQ(result.Properties.XPelsPerMeter, source.Properties.XPelsPerMeter);
        EXPECT_EQ(result.Properties.YPelsPerMeter, source.Properties.YPelsPerMeter);
    }
    for (int kind : {MetaDataIptc, MetaDataExif, MetaDataIcc, MetaDataXmp}) {
        ASSERT_TRUE(result.HasMetaData(kind)) << "kind " << kind;
        const Blob& blob = result.GetMetaData(kind).Data;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(blob.Data()), blob.Size()), "kind " + std::to_string(kind));
    }
    for (int kind : {MetaDataJpegFile, MetaDataLoaderOwn, MetaDataPngFile})
        EXPECT_FALSE(result.HasMetaData(kind)) << "kind " << kind;
}

// The rendered colours of a page, row by row from the top.
inline Pixels RenderedPixels(const Page& page)
{
    const RefPtr<IImageSurfaceLock> lock = CImageLockBase::Create(page);
    const int w = page.GetWidth();
    Pixels values(static_cast<std::size_t>(w) * page.GetHeight());
    for (int y = 0; y < page.GetHeight(); ++y)
        lock->RenderLine(values.data() + static_cast<std::size_t>(y) * w, y, 0, w);
    return values;
}

inline Pixels WithoutTopByte(Pixels values)
{
    for (uint32_t& v : values)
        v &= 0xFFFFFF;
    return values;
}

} // namespace QV::Test
