/*
 * Checks the two hooks through which images are read: the reader for the built-in sample and the
 * application's loader for files. Fake readers stand in for the decoders, and one of them records
 * its arguments in a global for the test to compare. Both hooks are shared state and have to be
 * cleared after use.
 */
#include "imaging/image_reader.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "base/exceptions.h"
#include "base/stream.h"
#include "imaging/image.h"
#include "tests/imaging/heap_balance.h"

namespace {

using namespace QV;

// The registry lives in the format library; the fakes below never look inside it.
alignas(16) unsigned char g_registryStorage[16];
// Gives a reference with a recognisable address. Tests may compare that address but must not use
// the object behind it.
ImageLoaderRegistry& Registry() { return *reinterpret_cast<ImageLoaderRegistry*>(g_registryStorage); }

struct Seen {
    std::wstring name;
    uint8_t first[2] = {};
    ImageLoaderRegistry* registry = nullptr;
};
// The fake readers are free functions, so a global is how their arguments reach the test.
Seen g_seen;

bool ReadSample(ImageLoaderRegistry& registry, const std::wstring& name, IStreamIn& stream, Image& image, IStatus&)
{
    g_seen.name = name;
    g_seen.registry = &registry;
    DWORD read = 0;
    // Two bytes are enough to recognise the marker FF D8 that starts a JPEG file.
    stream.Read(g_seen.first, 2, &read);
    image.Create(3, 2, PixelFormat24);
    return true;
}

bool ReadNothing(ImageLoaderRegistry&, const std::wstring&, IStreamIn&, Image& image, IStatus&)
{
    image.Create(1, 1, PixelFormat24);  // a loader may leave a partial image behind
    return false;
}

bool ReadBroken(ImageLoaderRegistry&, const std::wstring&, IStreamIn&, Image&, IStatus&)
{
    throw invalid_file("sample: truncated");
}

class ImageReaderTest : public Test::HeapBalanced {
protected:
    void TearDown() override
    {
        SetReadImageFunction(nullptr);
        HeapBalanced::TearDown();
    }
};

TEST_F(ImageReaderTest, TheSampleImageIsReadAsAJpegThroughTheInstalledReader)
{
    Image result;
    // A page is put in beforehand to show that the target is emptied even when no reader is
    // installed and the call throws.
    result.Create(9, 9, PixelFormat8);
    EXPECT_THROW(Image::LoadFromResource(result, Registry()), std::logic_error);
    EXPECT_TRUE(result.Pages.empty());

    SetReadImageFunction(ReadSample);
    Image::LoadFromResource(result, Registry());
    EXPECT_EQ(g_seen.name, L"JPG");
    EXPECT_EQ(g_seen.registry, &Registry());
    EXPECT_EQ(g_seen.first[0], 0xFF);
    EXPECT_EQ(g_seen.first[1], 0xD8);
    ASSERT_EQ(result.Pages.size(), 1u);
    EXPECT_EQ(result.GetFirstPage().GetWidth(), 3);

    SetReadImageFunction(ReadNothing);
    // A reader that returns false raises no error; the caller sees an image without pages, and the
    // 1 x 1 page is dropped.
    Image::LoadFromResource(result, Registry());
    EXPECT_TRUE(result.Pages.empty()) << "nothing of a failed read is kept";

    SetReadImageFunction(ReadBroken);
    // An exception from the reader is passed on to the caller, unlike a plain false.
    EXPECT_THROW(Image::LoadFromResource(result, Registry()), invalid_file);
}

TEST_F(ImageReaderTest, FilesLoadThroughTheApplicationsLoader)
{
    Image image;
    EXPECT_FALSE(LoadImageFile(L"/any.jpg", image)) << "nothing installed";
    SetLoadImageFileFunction([](const std::wstring& path, Image& target) {
        // The width depends on the path, so a width of 2 proves that the path arrived unchanged.
        target.Create(path == L"/any.jpg" ? 2 : 1, 1, PixelFormat24);
        return true;
    });
    EXPECT_TRUE(LoadImageFile(L"/any.jpg", image));
    EXPECT_EQ(image.GetFirstPage().GetWidth(), 2);
    // The fixture clears the other hook, so this one is removed here.
    SetLoadImageFileFunction(nullptr);
}

} // namespace
