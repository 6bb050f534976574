#include "tools/tool_convert.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "base/application.h"
#include "base/property_archive_registry.h"
#include "base/recording_message_box_host.h"
#include "base/tool_output.h"
#include "formats/bmp_fixture.h"
#include "formats/built_in_formats.h"
#include "formats/jpeg/jpeg_transform.h"
#include "formats/jpeg/load_jpg.h"
#include "formats/jpeg_fixture.h"
#include "formats/png_fixture.h"
#include "tools/tool_folder_fixture.h"
#include "ui/writable_formats.h"

namespace {

using namespace QV;
namespace fx = QV::Test;

class CToolConvertTest : public fx::ToolFolderFixture {
protected:
    // The tool over the program's formats with the JPEG format chosen.
    std::unique_ptr<CToolConvert> ToJpeg()
    {
        auto tool = std::make_unique<CToolConvert>(state, fx::BuiltInFormats());
        const auto& entries = tool->FillFormatList();
        for (int i = 0; i < static_cast<int>(entries.size()); ++i)
            if (entries[static_cast<std::size_t>(i)].factory->GetKey() == kJpegFormat.Key)
                tool->CommitFormatChoice(i);
        EXPECT_NE(tool->GetChosenLoader(), nullptr);
        return tool;
    }

    // What ImageMagick's reader says of the file, in the format given.
    static std::string Identify(const char* format, const std::filesystem::path& path)
    {
        return fx::ToolOutput(std::string("identify -format '") + format + "' '" + path.string() + "'")
            .value_or("ImageMagick is missing");
    }

};

TEST_F(CToolConvertTest, ListsTheWritableFormatsInKeyOrderAndOffersOptionsWhereAFormatHasThem)
{
    OpenFiles();
    CToolConvert tool(state, fx::BuiltInFormats());
    const auto& entries = tool.FillFormatList();
    ASSERT_FALSE(entries.empty());
    std::wstring previous;
    for (int i = 0; i < static_cast<int>(entries.size()); ++i) {
        const IImageLoaderFactory& format = *entries[static_cast<std::size_t>(i)].factory;
        EXPECT_NE(format.GetFlags() & IImageLoaderFactory::FlagCanWrite, 0u) << format.GetKey();
        EXPECT_LT(previous, AsciiLowerCase(format.GetKey()));
        previous = AsciiLowerCase(format.GetKey());
        EXPECT_EQ(entries[static_cast<std::size_t>(i)].text, format.GetDefaultExtension() + L" - " + format.GetTitle());
        EXPECT_EQ(tool.HasFormatOptions(i), (format.GetFlags() & IImageLoaderFactory::FlagOptions) != 0);
        EXPECT_NE(format.GetKey(), kPsdFormat.Key) << "read only";
    }
    tool.DefaultSelection = static_cast<int>(entries.size());
    EXPECT_EQ(tool.GetListSelection(), 0) << "a stored entry that no longer fits selects the first";
}

TEST_F(CToolConvertTest, OverwriteToTheSameFormatEncodesTheFileAgainInPlaceWithTheChosenOptions)
{
    fx::JpegFixture photo;
    photo.width = 64;
    photo.height = 48;
    photo.quality = 95;
    Write("photo.JPG", fx::BuildJpeg(photo));
    {
        CPropertyArchiveRegistry archive(Application::GetSettingsKey(), true);
        ASSERT_TRUE(archive.StartWriteSection(L"Loader"));
        ASSERT_TRUE(archive.StartWriteSection(kJpegFormat.Key));
        archive.WriteInt(L"Quality", 20);
    }
    // With the lossless rewrite a JPEG read unchanged could be written as it was read.
    InstallKeptJpegRewriter(RewriteKeptJpeg);
    struct Removed {
        ~Removed() { InstallKeptJpegRewriter(nullptr); }
    } removed;
    OpenFiles();
    auto tool = ToJpeg();
    tool->Overwrite = true;
    tool->FolderOut = files.Wide("elsewhere");
    tool->Process(*tool);

    EXPECT_EQ(Rows(*tool), (std::vector<std::wstring>{L"photo.JPG: "}));
    EXPECT_EQ(FilesBelow(files.path), (std::vector<std::string>{"photo.JPG"})) << "the source's spelling is kept";
    EXPECT_EQ(Identify("%m %Q", files.path / "photo.JPG"), "JPEG 20") << "encoded anew, not copied from the file as it was";
}

TEST_F(CToolConvertTest, OverwriteWithAnotherFormatDeletesTheSourceOnceItsConversionIsInPlace)
{
    Write("picture.bmp", fx::BuildBmp({}));
    Write("taken.bmp", fx::BuildBmp({}));
    // The output of "taken.bmp" cannot be put in place: a folder has its name.
    std::filesystem::create_directory(files.path / "taken.jpg");
    OpenFiles();
    auto tool = ToJpeg();
    tool->Overwrite = true;
    tool->Process(*tool);

    EXPECT_EQ(Rows(*tool),
              (std::vector<std::wstring>{L"picture.bmp: ", L"taken.bmp: Failed to write file (failed)"}));
    EXPECT_EQ(FilesBelow(files.path), (std::vector<std::string>{"picture.jpg", "taken.bmp"}));
    EXPECT_TRUE(std::filesystem::is_directory(files.path / "taken.jpg"));
    EXPECT_EQ(Identify("%m %wx%h", files.path / "picture.jpg"), "JPEG 5x3");
}

TEST_F(CToolConvertTest, TheAlternateFolderTakesTheSubFoldersWhenRecursing)
{
    fx::PngFixture png;
    Write("top.png", fx::BuildPng(png));
    Write("sub/inner.png", fx::BuildPng(png));
    Write("sub/deeper/deep.bmp", fx::BuildBmp({}));
    fx::WriteText(files.path / "sub" / "notes.txt", "not an image");
    const fx::TempFolder output;
    std::filesystem::create_directory(output.path / "out");  // as the Output page leaves it
    OpenFiles();
    for (const bool recurse : {false, true}) {
        auto tool = ToJpeg();
        tool->FolderOut = output.Wide("out");
        tool->Recurse = recurse;
        tool->Process(*tool);
        if (!recurse) {
            // Sub-folders are passed over without a row.
            EXPECT_EQ(Rows(*tool), (std::vector<std::wstring>{L"top.png: "}));
            std::filesystem::remove_all(output.path / "out");
            std::filesystem::create_directory(output.path / "out");
            continue;
        }
        EXPECT_EQ(FilesBelow(output.path / "out"),
                  (std::vector<std::string>{"sub/deeper/deep.jpg", "sub/inner.jpg", "top.jpg"}));
        const std::vector<std::wstring> rows = Rows(*tool);
        EXPECT_NE(std::find(rows.begin(), rows.end(),
                            L"notes.txt: Failed to load, posibly not an image or unsupported image type (failed)"),
                  rows.end());
    }
    EXPECT_EQ(FilesBelow(files.path),
              (std::vector<std::string>{"sub/deeper/deep.bmp", "sub/inner.png", "sub/notes.txt", "top.png"}));
}

TEST_F(CToolConvertTest, TheToolKeepsItsValuesAlwaysAndTheFormatsOptionsOnlyWhenFinished)
{
    fx::WritableFormats formats;
    OpenFiles();
    for (const int result : {2, 1}) {
        CToolConvert tool(state, formats.registry);
        RunToolWizard(tool, [&] {
            tool.FillFormatList();
            tool.ShowFormatOptions(0);  // "JPG": its options dialog sets 90
            tool.Recurse = true;
            tool.FolderOut = L"/somewhere";
            return result;
        });
        CPropertyArchiveRegistry stored(L"ConvertWizard", false);
        ASSERT_TRUE(stored.IsOpen());
        bool recurse = false;
        std::wstring folder;
        EXPECT_TRUE(stored.ReadBool(L"Recurse", recurse));
        EXPECT_TRUE(recurse);
        EXPECT_TRUE(stored.ReadString(L"FolderOut", folder));
        EXPECT_EQ(folder, L"/somewhere");
        LONG selection = -1;
        EXPECT_TRUE(stored.ReadLong(L"DefaultSelection", selection));
        EXPECT_EQ(selection, 0);

        CPropertyArchiveRegistry settings(Application::GetSettingsKey(), false);
        DWORD quality = 0;
        const bool kept = settings.IsOpen() && settings.StartReadSection(L"Loader") &&
                          settings.StartReadSection(L"JPG") && settings.ReadDword(L"Quality", quality);
        EXPECT_EQ(kept, result == 1) << "result " << result;
        if (kept) {
            EXPECT_EQ(quality, 90u);
        }
    }
}

} // namespace
