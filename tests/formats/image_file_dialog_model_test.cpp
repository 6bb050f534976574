#include "formats/image_file_dialog_model.h"
#include "base/stream_blob.h"

#include <gtest/gtest.h>

#include <map>

#include <algorithm>
#include <fstream>

#include "base/file_fixtures.h"
#include "base/scoped_env.h"
#include "formats/built_in_formats.h"
#include "formats/fake_loader.h"
#include "imaging/heap_balance.h"

namespace {

using QV::Test::FakeFormat;
using QV::Test::FakeLoaderFactory;

struct NameCase {
    const wchar_t* nameBox;
    const wchar_t* extension;
    std::optional<std::wstring> expected;
};

TEST(NameForFileType, TheNameFollowsTheChosenType)
{
    const NameCase cases[] = {
        {L"/home/me/pictures/a.jpg", L"PNG", L"a.PNG"},  // folder dropped, case of the type kept
        {L"a.jpg", L"PNG", L"a.PNG"},
        {L"holiday.2024.tiff", L"JPG", L"holiday.2024.JPG"},  // only the last extension changes
        {L"a.", L"BMP", L"a.BMP"},
        {L"/folder.d/name", L"PNG", std::nullopt},  // a dot in the folder is no extension
        {L"a", L"PNG", std::nullopt},
        {L".profile", L"PNG", std::nullopt},  // a leading dot begins the name
        {L"", L"PNG", std::nullopt},
        {L"a.jpg", L"", std::nullopt},  // no type, no change
        {L"bild \u00e4\u00f6\u00fc.jpeg", L"TIF", L"bild \u00e4\u00f6\u00fc.TIF"},
    };
    for (const NameCase& c : cases)
        EXPECT_EQ(NameForFileType(c.nameBox, c.extension), c.expected)
            << "name box \"" << testing::PrintToString(std::wstring(c.nameBox)) << "\" type " << c.extension;
}

// The built-in rows over fake loaders: four writable formats, JPEG with options.
class ImageFileDialogModelTest : public QV::Test::HeapBalanced, protected QV::Test::FakeBuiltInFormats {
protected:
    ImageFileDialogModelTest()
    {
        for (FakeFormat* format : {&jpeg, &bmp, &png, &tiff, &psd, &wpg})
            registry.Register(std::make_unique<FakeLoaderFactory>(*format));
    }

    static QV::Image ReadWith(const wchar_t* loaderName)
    {
        QV::Image image;
        image.LoaderName = loaderName;
        return image;
    }

    QV::Test::TempFolder folder;
    // The front end keeps its loaders' options in the settings when it goes.
    QV::Test::ScopedEnv configHome{"XDG_CONFIG_HOME", folder.Native("config")};
    ImageLoaderRegistry registry{ImageLoaderRegistry::Contents::Empty};
};

TEST_F(ImageFileDialogModelTest, WildcardListsTheWritableFormatsInFilterOrder)
{
    ImageFileDialogModel model(registry, L"a.jpg");
    EXPECT_EQ(model.GetWildcard(),
              L"BMP - Microsoft Windows bitmap ( *.bmp;*.dib)|*.bmp;*.dib|"
              L"JPG - Joint Photographic Experts Group JFIF ( *.jpg;*.jpeg;*.jpe)|*.jpg;*.jpeg;*.jpe|"
              L"PNG - Portable Network Graphics ( *.png)|*.png|"
              L"TIF - Tagged Image File ( *.tif;*.tiff)|*.tif;*.tiff");
}

TEST_F(ImageFileDialogModelTest, OptionsAreEnabledForJpegOnly)
{
    ImageFileDialogModel model(registry, L"a.jpg");
    const wchar_t* const expected[] = {L"BMP", L"JPG", L"PNG", L"TIF"};
    for (int position = 1; position <= 4; ++position) {
        const ImageFileDialogModel::TypeView view = model.OnTypeChange(position, L"a.jpg");
        EXPECT_EQ(view.extension, expected[position - 1]);
        EXPECT_EQ(view.optionsEnabled, view.extension == L"JPG") << "position " << position;
        EXPECT_EQ(model.GetSelectedExtension(), view.extension);
    }
}

// The whole list the program offers, FreeImage's writable formats included.
TEST(ImageFileDialogModel, AmongTheBuiltInFormatsOnlyJpegHasOptions)
{
    const ImageLoaderRegistry registry;
    ImageFileDialogModel model(registry, L"a.jpg");
    const std::wstring wildcard = model.GetWildcard();
    const int entries = static_cast<int>(std::count(wildcard.begin(), wildcard.end(), L'|') + 1) / 2;
    ASSERT_GT(entries, 4);
    int enabled = 0;
    for (int position = 1; position <= entries; ++position) {
        const ImageFileDialogModel::TypeView view = model.OnTypeChange(position, L"a.jpg");
        EXPECT_FALSE(view.extension.empty()) << "position " << position;
        EXPECT_EQ(view.optionsEnabled, view.extension == L"JPG") << "position " << position << " " << view.extension;
        enabled += view.optionsEnabled;
    }
    EXPECT_EQ(enabled, 1);
}

// Formats that share an extension are told apart by their key: choosing the
// raw PBM saves the raw kind ("P4"), the ASCII one the ASCII kind ("P1"); a
// colour picture saved as a bitmap is a bitmap, not a pixmap.
TEST(ImageFileDialogModel, TheChosenFormatsKeyIsWhatIsSavedWith)
{
    const ImageLoaderRegistry registry;
    ImageFileDialogModel model(registry, L"a.pbm");
    const std::wstring wildcard = model.GetWildcard();
    const int entries = static_cast<int>(std::count(wildcard.begin(), wildcard.end(), L'|') + 1) / 2;
    QV::Image image;
    image.Create(9, 5, QV::PixelFormat24);
    std::map<std::wstring, std::string> magic;
    for (int position = 1; position <= entries; ++position) {
        const ImageFileDialogModel::TypeView view = model.OnTypeChange(position, L"a.pbm");
        if (view.extension != L"PBM")
            continue;
        QV::Blob blob;
        QV::StreamBlob stream(&blob);
        ASSERT_TRUE(model.GetLoadAny().Write(model.GetSelectedFormat(), stream, image, QV::g_NullStatus));
        stream.Close(nullptr);
        ASSERT_GE(blob.Size(), 2u);
        magic[model.GetSelectedFormat()] = std::string(reinterpret_cast<const char*>(blob.Data()), 2);
    }
    EXPECT_EQ(magic, (std::map<std::wstring, std::string>{{L"PBM", "P1"}, {L"PBMRAW", "P4"}}));
}

TEST_F(ImageFileDialogModelTest, TypeChangeShowsTheFormatsDescription)
{
    ImageFileDialogModel model(registry, L"a.jpg");
    const ImageFileDialogModel::TypeView view = model.OnTypeChange(3, L"/pictures/a.jpg");
    EXPECT_EQ(view.name, L"a.PNG");
    EXPECT_EQ(view.description, png.description);
    EXPECT_FALSE(view.description.empty());

    // A position outside the list: no type, nothing to describe, the name kept.
    const ImageFileDialogModel::TypeView outside = model.OnTypeChange(9, L"a.PNG");
    EXPECT_EQ(outside.extension, L"");
    EXPECT_EQ(outside.name, std::nullopt);
    EXPECT_FALSE(outside.optionsEnabled);
    EXPECT_EQ(outside.description, L"");
}

TEST_F(ImageFileDialogModelTest, SetImageStartsOnTheImagesTypeOrElseJpeg)
{
    struct Case {
        const wchar_t* loaderName;
        int position;
        const wchar_t* extension;
    };
    const Case cases[] = {
        {L"PortableNetworkGraphics", 3, L"PNG"},
        {L"TaggedImageFile", 4, L"TIF"},
        {L"PhotoShop", 2, L"JPG"},  // read only
        {L"WordPerfectGraphic", 2, L"JPG"},
        {L"", 2, L"JPG"},
        {L"NoSuchFormat", 2, L"JPG"},
    };
    for (const Case& c : cases) {
        ImageFileDialogModel model(registry, L"/pictures/scan.psd");
        EXPECT_EQ(model.GetFilterPosition(), ImageFileDialogModel::kInitialFilterPosition);
        model.SetImage(ReadWith(c.loaderName));
        EXPECT_EQ(model.GetFilterPosition(), c.position) << testing::PrintToString(std::wstring(c.loaderName));
        EXPECT_EQ(model.GetSelectedExtension(), c.extension);
        EXPECT_EQ(model.GetInitialName(), L"/pictures/scan." + std::wstring(c.extension));
    }
}

TEST_F(ImageFileDialogModelTest, CompletePathAddsTheDefaultExtensionToANameWithoutOne)
{
    ImageFileDialogModel model(registry, L"a");
    model.SetImage(ReadWith(L"PortableNetworkGraphics"));
    EXPECT_EQ(model.GetInitialName(), L"a.PNG");
    EXPECT_EQ(model.CompletePath(L"/out/b"), L"/out/b.PNG");
    EXPECT_EQ(model.CompletePath(L"/out/b.jpg"), L"/out/b.jpg");  // the typed extension stays
    EXPECT_EQ(model.CompletePath(L""), L"");

    // The chooser confirmed only "kept"; a file "kept.PNG" is not replaced unasked.
    std::ofstream(folder.Native("kept.PNG")) << "an earlier picture";
    EXPECT_EQ(model.CompletePath(folder.Wide("kept")), folder.Wide("kept"));
    EXPECT_EQ(model.CompletePath(folder.Wide("new")), folder.Wide("new.PNG"));
}

TEST_F(ImageFileDialogModelTest, OptionsRunTheChosenFormatsDialogOverTheKeptImage)
{
    jpeg.optionsAnswer = false;
    ImageFileDialogModel model(registry, L"a.jpg");
    model.SetImage(ReadWith(L"JointPhotographicExpertsGroupJFIF"));
    EXPECT_FALSE(model.ShowOptions());
    EXPECT_FALSE(model.AreOptionsConfirmed()) << "cancelled";
    jpeg.optionsAnswer = true;
    EXPECT_TRUE(model.ShowOptions());
    EXPECT_TRUE(model.AreOptionsConfirmed());
    EXPECT_EQ(jpeg.created, 1);
    // Cancelled later, the options confirmed before still hold.
    jpeg.optionsAnswer = false;
    EXPECT_FALSE(model.ShowOptions());
    EXPECT_TRUE(model.AreOptionsConfirmed());
}

} // namespace
