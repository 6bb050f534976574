// A tiny picture format for tests of loading folder items: a file is the text
// "QVPIC <width> <height> <pages> <animated> <shade>" and decodes into that many
// 24-bit pages filled with the shade (page n with shade + n). Registered under
// the extensions a folder preview looks at, with its signature "QV", in a
// registry of its own; counts the files it was asked to read.
#pragma once

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/file_fixtures.h"
#include "formats/image_loader.h"
#include "formats/image_loader_registry.h"
#include "formats/load_any.h"
#include "imaging/image.h"

namespace QV::Test {

inline std::atomic<int> g_TestPictureReads{0};

struct TestPicture {
    int width = 40;
    int height = 30;
    int pages = 1;
    bool animated = false;
    int shade = 0x40;

    std::string Text() const
    {
        return "QVPIC " + std::to_string(width) + " " + std::to_string(height) + " " + std::to_string(pages) + " " +
               std::to_string(animated ? 1 : 0) + " " + std::to_string(shade);
    }
    void WriteTo(const std::filesystem::path& path) const { WriteText(path, Text()); }
};

class TestPictureLoader : public CLoadBase {
public:
    static constexpr const wchar_t* kKey = L"TestPicture";

    bool Read(const std::wstring&, IStreamIn& stream, IImageStream& sink, IStatus&) override
    {
        ++g_TestPictureReads;
        char buffer[128] = {};
        DWORD read = 0;
        stream.Read(buffer, sizeof(buffer) - 1, &read);
        TestPicture picture;
        int animated = 0;
        if (std::sscanf(buffer, "QVPIC %d %d %d %d %d", &picture.width, &picture.height, &picture.pages, &animated,
                        &picture.shade) != 5 ||
            picture.width <= 0 || picture.height <= 0 || picture.pages <= 0)
            return false;
        sink.SetLoaderName(kKey);
        sink.SetStatistics(std::to_wstring(picture.width) + L"x" + std::to_wstring(picture.height) + L"x24");
        if (animated != 0)
            sink.AddImageFlags(ImageFlagAnimated);
        if (!sink.ContinueAfterMetaData())
            return true;
        std::vector<uint8_t> row(static_cast<std::size_t>(picture.width) * 3 + 4);
        for (int page = 0; page < picture.pages; ++page) {
            sink.CreatePage({0, 0, picture.width, picture.height}, PixelFormat24, true);
            sink.SetFrameDelay(100);
            std::fill(row.begin(), row.end(), static_cast<uint8_t>(picture.shade + page));
            for (int y = 0; y < picture.height; ++y)
                sink.SetLine(y, row.data());
        }
        return true;
    }
    bool Write(const std::wstring&, IStreamOut&, const Image&, IStatus&) override { return false; }
    std::wstring GetTitle() override { return L"Test picture"; }
};

// The test format's factory, whose loaders are `Loader`s (TestPictureLoader or
// one built on it) and whose flags are `Flags`.
template <class Loader, uint32_t Flags>
class TestPictureFactoryOf final : public IImageLoaderFactory {
public:
    std::wstring GetKey() const override { return TestPictureLoader::kKey; }
    std::wstring GetTitle() const override { return L"Test picture"; }
    std::wstring GetSection() const override { return kImageLoaderSection; }
    std::wstring GetDescription() const override { return L"Test picture"; }
    std::wstring GetMimeType() const override { return L"image/x-test"; }
    uint32_t GetFlags() const override { return Flags; }
    int GetFreeImageFormat() const override { return -1; }
    IImageLoader* CreateLoader() const override { return new RefObj<Loader>(); }
    std::wstring GetDefaultExtension() const override { return L"JPG"; }
    std::wstring GetExtensions() const override { return L"JPG,PNG,GIF,TIF,BMP"; }
};

using TestPictureFactory = TestPictureFactoryOf<TestPictureLoader, IImageLoaderFactory::FlagWebFormat>;

// A registry holding only the test format, by extension and by signature.
inline std::unique_ptr<ImageLoaderRegistry> MakeTestPictureRegistry()
{
    auto registry = std::make_unique<ImageLoaderRegistry>(ImageLoaderRegistry::Contents::Empty);
    registry->Register(std::make_unique<TestPictureFactory>());
    registry->AddSignature(0x5651, TestPictureLoader::kKey);  // "QV"
    return registry;
}

} // namespace QV::Test
