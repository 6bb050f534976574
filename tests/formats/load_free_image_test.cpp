#include "formats/load_free_image.h"

#include <gtest/gtest.h>

#include "platform/freeimage.h"

namespace {

using QV::IImageLoaderFactory;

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

} // namespace
