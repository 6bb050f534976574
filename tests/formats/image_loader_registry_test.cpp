#include "formats/image_loader_registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "formats/built_in_formats.h"
#include "base/stream_blob.h"
#include "formats/fake_loader.h"
#include "formats/fixture_bytes.h"
#include "formats/recording_sink.h"
#include "formats/bmp_fixture.h"
#include "formats/psd_fixture.h"
#include "formats/wpg_fixture.h"
#include "base/recording_status.h"

namespace {

using QV::IImageLoaderFactory;
using QV::Test::FakeFormat;
using QV::Test::FakeLoaderFactory;

// The eight built-in rows over fake loaders, registered and signed as the
// program registers its own loaders.
class ImageLoaderRegistryTest : public ::testing::Test {
protected:
    ImageLoaderRegistryTest()
    {
        for (FakeFormat* format : {&jpeg, &bmp, &png, &tiff, &psd, &wpg, &metaFile, &compoundDoc})
            registry.Register(std::make_unique<FakeLoaderFactory>(*format));
        registry.AddSignature(kSignatureJpeg, L"JPG");
        registry.AddSignature(kSignatureBmp, L"BMP");
        registry.AddSignature(kSignaturePng, L"PNG");
        registry.AddSignature(kSignatureTiffIntel, L"TIF");
        registry.AddSignature(kSignatureTiffMotorola, L"TIF");
    }

    std::wstring KeyOf(const IImageLoaderFactory* factory) const
    {
        return factory == nullptr ? L"(none)" : factory->GetKey();
    }

    FakeFormat jpeg = FakeFormat::FromRow(kJpegFormat, "");
    FakeFormat bmp = FakeFormat::FromRow(kBmpFormat, "");
    FakeFormat png = FakeFormat::FromRow(kPngFormat, "");
    FakeFormat tiff = FakeFormat::FromRow(kTiffFormat, "");
    FakeFormat psd = FakeFormat::FromRow(kPsdFormat, "");
    FakeFormat wpg = FakeFormat::FromRow(kWpgFormat, "");
    FakeFormat metaFile = FakeFormat::FromRow(kMetaFileFormat, "");
    FakeFormat compoundDoc = FakeFormat::FromRow(kCompoundDocFormat, "");
    ImageLoaderRegistry registry{ImageLoaderRegistry::Contents::Empty};
};

TEST_F(ImageLoaderRegistryTest, FindsAFormatByKeyOrExtensionInAnyCase)
{
    const struct {
        const wchar_t* name;
        const wchar_t* key;
    } cases[] = {
        {L"JointPhotographicExpertsGroupJFIF", L"JointPhotographicExpertsGroupJFIF"},
        {L"jointPHOTOGRAPHICexpertsgroupjfif", L"JointPhotographicExpertsGroupJFIF"},
        {L".JPG", L"JointPhotographicExpertsGroupJFIF"},
        {L"jpe", L"JointPhotographicExpertsGroupJFIF"},
        {L"JPEG", L"JointPhotographicExpertsGroupJFIF"},
        {L".bmp", L"MicrosoftWindowsBitmap"},
        {L"Dib", L"MicrosoftWindowsBitmap"},
        {L".TIFF", L"TaggedImageFile"},
        {L"WMF", L"WindowsMetaFile"},
        {L"emf", L"WindowsMetaFile"},
        {L"PPS", L"CompoundDocFile"},
        {L".ppt", L"CompoundDocFile"},
        {L"VSD", L"CompoundDocFile"},
        {L"photoshop", L"PhotoShop"},
        {L"", L"(none)"},
        {L".", L"(none)"},
        {L"BM", L"(none)"},       // a signature's text is not a name
        {L"..jpg", L"(none)"},    // only one dot is taken off
        {L"jpg.", L"(none)"},
        {L"gif", L"(none)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KeyOf(registry.FindByKey(c.name)), c.key) << "name \"" << testing::PrintToString(c.name) << "\"";
}

TEST_F(ImageLoaderRegistryTest, TheFirstTwoBytesFindOnlyTheFourSignedFormats)
{
    const struct {
        uint16_t signature;
        const wchar_t* key;
    } cases[] = {
        {0xD8FF, L"JointPhotographicExpertsGroupJFIF"},
        {0x4D42, L"MicrosoftWindowsBitmap"},
        {0x5089, L"PortableNetworkGraphics"},
        {0x4949, L"TaggedImageFile"},
        {0x4D4D, L"TaggedImageFile"},
        {0xFFD8, L"(none)"},  // the bytes the other way round
        {0x4947, L"(none)"},  // "GI"
        {0x4238, L"(none)"},  // "8B", Photoshop
        {0x0000, L"(none)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KeyOf(registry.FindBySignature(c.signature)), c.key) << std::hex << "0x" << c.signature;
}

TEST_F(ImageLoaderRegistryTest, ASignatureOfAnUnknownTextFindsNothing)
{
    registry.AddSignature(0x4947, L"GIF");
    EXPECT_EQ(registry.FindBySignature(0x4947), nullptr);
}

TEST_F(ImageLoaderRegistryTest, VisitsEveryFormatOnceInLowerCasedKeyOrder)
{
    std::vector<std::wstring> keys;
    EXPECT_TRUE(registry.ForEachFactory([&](IImageLoaderFactory* factory) { keys.push_back(factory->GetKey()); }));
    EXPECT_EQ(keys, (std::vector<std::wstring>{L"CompoundDocFile", L"JointPhotographicExpertsGroupJFIF",
                                               L"MicrosoftWindowsBitmap", L"PhotoShop", L"PortableNetworkGraphics",
                                               L"TaggedImageFile", L"WindowsMetaFile", L"WordPerfectGraphic"}));
}

TEST_F(ImageLoaderRegistryTest, TheLaterRegisteredFormatTakesOverWhatBothName)
{
    FakeFormat first;
    first.key = L"First";
    first.extensions = L"ONE,,shared";  // the empty piece is skipped
    FakeFormat second;
    second.key = L"SECOND";
    second.extensions = L"Shared,two";
    registry.Register(std::make_unique<FakeLoaderFactory>(first));
    registry.Register(std::make_unique<FakeLoaderFactory>(second));
    EXPECT_EQ(KeyOf(registry.FindByKey(L"shared")), L"SECOND");
    EXPECT_EQ(KeyOf(registry.FindByKey(L"one")), L"First");
    EXPECT_EQ(KeyOf(registry.FindByKey(L"two")), L"SECOND");

    // A later format with the same key (in another case) takes the key over; the
    // earlier one stays valid for the extension only it names.
    FakeFormat again;
    again.key = L"first";
    again.extensions = L"three";
    registry.Register(std::make_unique<FakeLoaderFactory>(again));
    EXPECT_EQ(KeyOf(registry.FindByKey(L"FIRST")), L"first");
    EXPECT_EQ(KeyOf(registry.FindByKey(L"one")), L"First");

    // An extension that equals another format's key: the key wins.
    FakeFormat byExtension;
    byExtension.key = L"Other";
    byExtension.extensions = L"second";
    registry.Register(std::make_unique<FakeLoaderFactory>(byExtension));
    EXPECT_EQ(KeyOf(registry.FindByKey(L"second")), L"SECOND");
}

TEST_F(ImageLoaderRegistryTest, ClearForgetsEveryFormatAndSignature)
{
    registry.Clear();
    EXPECT_EQ(registry.FindByKey(L"JPG"), nullptr);
    EXPECT_EQ(registry.FindByKey(L"JointPhotographicExpertsGroupJFIF"), nullptr);
    EXPECT_EQ(registry.FindBySignature(kSignatureJpeg), nullptr);
    int visited = 0;
    registry.ForEachFactory([&](IImageLoaderFactory*) { ++visited; });
    EXPECT_EQ(visited, 0);
}

// The program's own registry, as far as its loaders are built: JPEG, BMP, PNG,
// TIFF, PSD, WPG, metafiles, compound documents and FreeImage's formats.
TEST(ImageLoaderRegistry, OffersFreeImagesFormatsButThoseWithLoadersOfTheirOwn)
{
    const ImageLoaderRegistry registry;
    std::set<std::wstring> keys;
    registry.ForEachFactory([&](IImageLoaderFactory* factory) { keys.insert(factory->GetKey()); });
    for (const wchar_t* key : {L"GIF", L"TARGA", L"PCX", L"PBM", L"PBMRAW", L"XPM", L"JNG", L"J2K", L"JP2", L"HDR",
                               L"EXR", L"RAW", L"PICT", L"SGI", L"G3", L"DDS", L"WBMP", L"IFF", L"KOALA", L"CUT"})
        EXPECT_EQ(keys.count(key), 1u) << testing::PrintToString(key);
    // FreeImage's BMP, ICO, JPEG, PNG, TIFF and PSD, and formats of newer libraries.
    for (const wchar_t* key : {L"BMP", L"ICO", L"JPEG", L"PNG", L"TIFF", L"PSD", L"WebP", L"JPEG-XR"})
        EXPECT_EQ(keys.count(key), 0u) << testing::PrintToString(key);
    EXPECT_EQ(keys.count(L"MicrosoftWindowsBitmap"), 1u);
    EXPECT_EQ(keys.count(L"PhotoShop"), 1u);
    EXPECT_EQ(keys.count(L"WordPerfectGraphic"), 1u);
    EXPECT_EQ(keys.count(L"WindowsMetaFile"), 1u);
    EXPECT_EQ(keys.count(L"CompoundDocFile"), 1u);
    EXPECT_EQ(keys.count(L"PortableNetworkGraphics"), 1u);
    EXPECT_EQ(keys.count(L"TaggedImageFile"), 1u);
    EXPECT_EQ(keys.size(), 37u);

    const IImageLoaderFactory* jpeg = registry.FindByKey(L"JointPhotographicExpertsGroupJFIF");
    ASSERT_NE(jpeg, nullptr);
    EXPECT_EQ(registry.FindByKey(L".jpg"), jpeg);
    EXPECT_EQ(registry.FindBySignature(kSignatureJpeg), jpeg);

    EXPECT_EQ(registry.FindByKey(L".GIF")->GetKey(), L"GIF");
    EXPECT_EQ(registry.FindByKey(L"tga")->GetKey(), L"TARGA");
    EXPECT_EQ(registry.FindByKey(L".NEF")->GetKey(), L"RAW");
    // Both PBM formats list "pbm"; the later number has the extension.
    EXPECT_EQ(registry.FindByKey(L".pbm")->GetKey(), L"PBMRAW");
    EXPECT_EQ(registry.FindByKey(L"pbm")->GetKey(), L"PBM");  // a key before an extension
    EXPECT_EQ(registry.FindByKey(L"ico"), nullptr);
    EXPECT_EQ(registry.FindByKey(L"webp"), nullptr);
    // A GIF file is found by its extension only.
    EXPECT_EQ(registry.FindBySignature(0x4947), nullptr);
}

// What every format of the program's registry promises, loaders included as
// they join it: a key and extensions, a default extension that finds the format
// again, and a reader that turns bytes it cannot decode into a clean failure.
TEST(ImageLoaderRegistry, EveryFormatKeepsTheContract)
{
    const ImageLoaderRegistry registry;
    std::mt19937 random(19);
    registry.ForEachFactory([&](IImageLoaderFactory* factory) {
        const std::wstring key = factory->GetKey();
        SCOPED_TRACE(testing::PrintToString(key));
        EXPECT_FALSE(key.empty());
        EXPECT_EQ(registry.FindByKey(key), factory);
        const std::vector<std::wstring> extensions = SplitExtensionList(factory->GetExtensions());
        EXPECT_FALSE(extensions.empty());
        const std::wstring defaultExtension = AsciiLowerCase(factory->GetDefaultExtension());
        EXPECT_TRUE(std::any_of(extensions.begin(), extensions.end(), [&](const std::wstring& extension) {
            return AsciiLowerCase(extension) == defaultExtension;
        })) << "default extension " << testing::PrintToString(factory->GetDefaultExtension());

        QV::RefPtr<QV::IImageLoader> loader(factory->CreateLoader());
        for (const std::size_t size : {0, 1, 2, 16, 1000}) {
            QV::Test::Bytes bytes(size);
            for (uint8_t& byte : bytes)
                byte = static_cast<uint8_t>(random());
            const QV::Blob blob = QV::Test::ToBlob(bytes);
            QV::StreamConstBlob stream(blob);
            QV::Test::RecordingSink sink;
            try {
                EXPECT_FALSE(loader->Read(factory->GetDefaultExtension(), stream, sink, QV::g_NullStatus))
                    << size << " random bytes";
            } catch (const QV::invalid_file&) {
                // as clean a failure as false
            }
        }
    });
}

// A newer request cancels a slow read: each loader of the program's own looks
// at the status between rows and ends with "Canceled!" and false, with the
// rest of the rows never delivered.
TEST(ImageLoaderRegistry, TheProgramsOwnLoadersStopBetweenRowsWhenCancelled)
{
    const ImageLoaderRegistry registry;
    QV::Test::PsdFixture psd;
    psd.width = 64;
    psd.height = 48;
    QV::Test::BmpFixture bmp;
    bmp.width = 64;
    bmp.height = 48;
    std::vector<QV::Test::Bytes> wpgRows(48, QV::Test::Bytes(64, 7));
    const struct {
        const wchar_t* extension;
        QV::Test::Bytes file;
    } cases[] = {
        {L"psd", QV::Test::BuildPsd(psd)},
        {L"bmp", QV::Test::BuildBmp(bmp)},
        {L"wpg", QV::Test::WpgFile(1).Bitmap1(64, 48, 8, QV::Test::EncodeWpg1(wpgRows))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.extension)));
        const IImageLoaderFactory* factory = registry.FindByKey(c.extension);
        ASSERT_NE(factory, nullptr);
        QV::RefPtr<QV::IImageLoader> loader(factory->CreateLoader());
        const QV::Blob blob = QV::Test::ToBlob(c.file);
        QV::StreamConstBlob stream(blob);
        QV::Test::RecordingSink sink;
        QV::Test::RecordingStatus status;
        status.cancelAfterPolls = 1;
        EXPECT_FALSE(loader->Read(c.extension, stream, sink, status));
        EXPECT_EQ(status.Of(L"SetItemError"), std::vector<std::wstring>{L"Canceled!"});
        std::size_t delivered = 0;
        for (const auto& page : sink.pages)
            delivered += static_cast<std::size_t>(std::count_if(page.rows.begin(), page.rows.end(),
                                                                [](const auto& row) { return !row.empty(); }));
        EXPECT_LE(delivered, 1u);
    }
}

} // namespace
