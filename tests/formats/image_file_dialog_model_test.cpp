#include "formats/image_file_dialog_model.h"
#include "base/stream_blob.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <tuple>

#include <algorithm>
#include <fstream>

#include "base/file.h"
#include "base/file_fixtures.h"
#include "base/tool_output.h"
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

// A name that already has one of the chosen type's extensions is left as it
// is, case and all; another extension gives way to the type's default one.
TEST_F(ImageFileDialogModelTest, TypeChangeKeepsANameThatHasOneOfTheTypesExtensions)
{
    ImageFileDialogModel model(registry, L"a.jpg");
    EXPECT_EQ(model.OnTypeChange(2, L"scan.jpg").name, std::nullopt);
    EXPECT_EQ(model.OnTypeChange(2, L"scan.jpeg").name, std::nullopt);
    EXPECT_EQ(model.OnTypeChange(3, L"scan.Png").name, std::nullopt);
    EXPECT_EQ(model.OnTypeChange(2, L"scan.png").name, L"scan.JPG");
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
        // The name's own extension was lower case: the proposed one is too.
        EXPECT_EQ(model.GetInitialName(), L"/pictures/scan." + AsciiLowerCase(c.extension));
    }
}

TEST_F(ImageFileDialogModelTest, CompletePathAddsTheDefaultExtensionToANameWithoutOne)
{
    ImageFileDialogModel model(registry, L"a");
    model.SetImage(ReadWith(L"PortableNetworkGraphics"));
    EXPECT_EQ(model.GetInitialName(), L"a.PNG");
    EXPECT_EQ(model.CompletePath(L"/out/b"), L"/out/b.PNG");
    EXPECT_EQ(model.CompletePath(L"/out/c."), L"/out/c.PNG");
    EXPECT_EQ(model.CompletePath(L"/out/holiday.2024"), L"/out/holiday.2024.PNG");  // no format's extension
    EXPECT_EQ(model.GetSelectedFormat(), png.key);
    EXPECT_EQ(model.CompletePath(L""), L"");

    // The chooser confirmed only "kept"; a file "kept.PNG" is not replaced unasked.
    std::ofstream(folder.Native("kept.PNG")) << "an earlier picture";
    EXPECT_EQ(model.CompletePath(folder.Wide("kept")), folder.Wide("kept"));
    EXPECT_EQ(model.CompletePath(folder.Wide("new")), folder.Wide("new.PNG"));
}

// A typed extension of a writable format chooses that format, whatever the
// list shows; the list's own format is kept when it has the extension too.
TEST_F(ImageFileDialogModelTest, ATypedExtensionOfAWritableFormatChoosesThatFormat)
{
    const struct {
        const wchar_t* typed;
        const wchar_t* listed;  // the extension of the entry the list shows
        const wchar_t* path;
        const wchar_t* format;  // the key saved with, and the list's extension after
        const wchar_t* extension;
    } cases[] = {
        {L"/out/copy.png", L"JPG", L"/out/copy.png", L"PNG", L"PNG"},
        {L"/out/copy.PNG", L"JPG", L"/out/copy.PNG", L"PNG", L"PNG"},
        {L"/out/copy.tiff", L"BMP", L"/out/copy.tiff", L"TIF", L"TIF"},
        {L"/out/copy.jpeg", L"JPG", L"/out/copy.jpeg", L"JPG", L"JPG"},
        {L"/out/copy.psd", L"JPG", L"/out/copy.psd.JPG", L"JPG", L"JPG"},  // read only
        {L"/out/copy", L"JPG", L"/out/copy.JPG", L"JPG", L"JPG"},
    };
    const std::map<std::wstring, int> positions = {{L"BMP", 1}, {L"JPG", 2}, {L"PNG", 3}, {L"TIF", 4}};
    const std::map<std::wstring, std::wstring> keys = {{L"PNG", png.key}, {L"TIF", tiff.key}, {L"JPG", jpeg.key}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.typed)) + " over " + testing::PrintToString(std::wstring(c.listed)));
        ImageFileDialogModel model(registry, L"/pictures/a.jpg");
        model.OnTypeChange(positions.at(c.listed), c.typed);
        EXPECT_EQ(model.CompletePath(c.typed), c.path);
        EXPECT_EQ(model.GetSelectedFormat(), keys.at(c.format));
        EXPECT_EQ(model.GetSelectedExtension(), c.extension);
        EXPECT_EQ(model.GetFilterPosition(), positions.at(c.extension));
    }
}

// With the program's own formats: "copy.png" typed while the list shows JPEG
// is PNG data, as another reader tells; "copy" is a JPEG named so.
TEST(ImageFileDialogModel, ACopyTypedAsPngOverTheJpegEntryIsWrittenAsPng)
{
    const QV::Test::TempFolder folder;
    const QV::Test::ScopedEnv configHome{"XDG_CONFIG_HOME", folder.Native("config")};
    const ImageLoaderRegistry registry;
    QV::Image image;
    image.Create(9, 5, QV::PixelFormat24);
    for (const auto& [typed, expected, kind] :
         {std::tuple{"copy.png", "copy.png", "PNG image data"}, std::tuple{"copy", "copy.JPG", "JPEG image data"}}) {
        SCOPED_TRACE(typed);
        ImageFileDialogModel model(registry, folder.Wide("photo.jpg"));
        model.SetImage(image);  // read by no format: the JPEG entry
        ASSERT_EQ(model.GetSelectedExtension(), L"JPG");
        const std::wstring path = model.CompletePath(folder.Wide(typed));
        ASSERT_EQ(path, folder.Wide(expected));
        QV::CFile file;
        ASSERT_TRUE(file.OpenWrite(path));
        ASSERT_TRUE(model.GetLoadAny().Write(model.GetSelectedFormat(), file, image, QV::g_NullStatus));
        file.Close(nullptr);
        const std::optional<std::string> said = QV::Test::ToolOutput("file --brief " + folder.Native(expected));
        ASSERT_TRUE(said.has_value()) << "file is not installed";
        EXPECT_EQ(said->rfind(kind, 0), 0u) << *said;
    }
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
