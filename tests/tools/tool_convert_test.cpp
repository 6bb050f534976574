#include "tools/tool_convert.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "base/application.h"
#include "base/property_archive_registry.h"
#include "base/recording_message_box_host.h"
#include "base/shell_file_operation.h"
#include "base/fat_image.h"
#include "base/full_file_system.h"
#include "base/temporary_home.h"
#include "base/tool_output.h"
#include "formats/bmp_fixture.h"
#include "formats/built_in_formats.h"
#include "formats/jpeg/jpeg_transform.h"
#include "formats/jpeg/load_jpg.h"
#include "formats/jpeg_fixture.h"
#include "formats/png_fixture.h"
#include "formats/tiff_fixture.h"
#include "tools/tool_folder_fixture.h"
#include "ui/writable_formats.h"
#include "support/no_hard_links.h"
#include "support/test_labels.h"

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

    // The Trash of the test program's home, emptied for each test.
    static std::filesystem::path Trash() { return fx::TemporaryHome::Home() / ".local/share/Trash"; }
    static std::vector<std::string> TrashedFiles()
    {
        return std::filesystem::exists(Trash() / "files") ? FilesBelow(Trash() / "files") : std::vector<std::string>();
    }
    void SetUp() override { std::filesystem::remove_all(Trash()); }
    void TearDown() override { std::filesystem::remove_all(Trash()); }

    // The items of the folders found by a search, in one list as the folder
    // window shows them.
    void OpenFound(const std::vector<std::string>& names)
    {
        OpenFiles();
        const RefPtr<Folder> folder = state.GetFolder();
        folder->Clear();
        for (const std::string& name : names) {
            RefPtr<FolderItem> item(new RefObj<FolderItem>());
            ASSERT_TRUE(item->InitFromPath(files.Wide(name))) << name;
            folder->AddItem(item);
        }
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

TEST_F(CToolConvertTest, OverwriteMovesTheSourceToTheTrashOnceItsConversionReadsBack)
{
    const fx::Bytes picture = fx::BuildBmp({});
    Write("picture.bmp", picture);
    Write("taken.bmp", picture);
    // A folder holds the name of the output of "taken.bmp": it gets the next.
    std::filesystem::create_directory(files.path / "taken.jpg");
    OpenFiles();
    auto tool = ToJpeg();
    tool->Overwrite = true;
    tool->FolderOut = files.Wide("kept for the next run");
    tool->Process(*tool);

    EXPECT_EQ(Rows(*tool), (std::vector<std::wstring>{L"picture.bmp: ",
                                                     L"taken.bmp: Written as 'taken (2).jpg': the name was taken."}));
    EXPECT_EQ(FilesBelow(files.path), (std::vector<std::string>{"picture.jpg", "taken (2).jpg"}));
    EXPECT_TRUE(std::filesystem::is_directory(files.path / "taken.jpg"));
    EXPECT_EQ(Identify("%m %wx%h", files.path / "picture.jpg"), "JPEG 5x3");
    EXPECT_EQ(TrashedFiles(), (std::vector<std::string>{"picture.bmp", "taken.bmp"}));
    EXPECT_EQ(fx::ReadBytes(Trash() / "files" / "picture.bmp"), picture);
    EXPECT_EQ(tool->FolderOut, files.Wide("kept for the next run"));
}

// Outputs that come out with one name, and an original that has it already:
// with the defaults (the alternate folder is the open folder) every original
// stays as it was; with Overwrite only the converted sources go, to the Trash.
TEST_F(CToolConvertTest, AnOutputNeverReplacesAnotherFileButTakesTheNextFreeName)
{
    fx::JpegFixture photo;
    photo.quality = 95;
    const fx::Bytes jpeg = fx::BuildJpeg(photo);
    const fx::Bytes bmp = fx::BuildBmp({});
    const fx::Bytes png = fx::BuildPng({});
    for (const bool overwrite : {false, true}) {
        SCOPED_TRACE(overwrite ? "overwrite" : "defaults");
        std::filesystem::remove_all(files.path);
        std::filesystem::remove_all(Trash());
        Write("photo.bmp", bmp);
        Write("photo.jpg", jpeg);
        Write("photo.png", png);
        OpenFiles();
        auto tool = ToJpeg();
        tool->Overwrite = overwrite;
        tool->Process(*tool);
        for (const auto& item : tool->GetItems())
            EXPECT_FALSE(item->failed) << Platform::WideToUtf8(item->message);
        if (!overwrite) {
            EXPECT_EQ(FilesBelow(files.path), (std::vector<std::string>{"photo (2).jpg", "photo (3).jpg",
                                                                       "photo (4).jpg", "photo.bmp", "photo.jpg",
                                                                       "photo.png"}));
            EXPECT_EQ(fx::ReadBytes(files.path / "photo.bmp"), bmp);
            EXPECT_EQ(fx::ReadBytes(files.path / "photo.jpg"), jpeg);
            EXPECT_EQ(fx::ReadBytes(files.path / "photo.png"), png);
            EXPECT_EQ(TrashedFiles(), std::vector<std::string>());
        } else {
            // The JPEG is its own output, rewritten in place.
            EXPECT_EQ(FilesBelow(files.path),
                      (std::vector<std::string>{"photo (2).jpg", "photo (3).jpg", "photo.jpg"}));
            EXPECT_EQ(TrashedFiles(), (std::vector<std::string>{"photo.bmp", "photo.jpg", "photo.png"}));
            EXPECT_EQ(fx::ReadBytes(Trash() / "files" / "photo.jpg"), jpeg);
            EXPECT_EQ(fx::ReadBytes(Trash() / "files" / "photo.png"), png);
        }
        for (const char* output : {"photo (2).jpg", "photo (3).jpg"})
            EXPECT_EQ(Identify("%m", files.path / output), "JPEG") << output;
    }
}

// After a search the items come from many folders: two of one name both
// survive, each output beside its own source, or both in the chosen folder.
TEST_F(CToolConvertTest, SameNamedPicturesFromTwoFoldersEachKeepTheirOwnOutput)
{
    fx::BmpFixture small;
    Write("a/x.bmp", fx::BuildBmp(small));
    small.width = 7;
    Write("b/x.bmp", fx::BuildBmp(small));
    const fx::TempFolder output;
    for (const bool overwrite : {false, true}) {
        SCOPED_TRACE(overwrite ? "overwrite" : "alternate folder");
        OpenFound({"a/x.bmp", "b/x.bmp"});
        auto tool = ToJpeg();
        tool->Overwrite = overwrite;
        tool->FolderOut = output.Wide("");
        tool->Process(*tool);
        ASSERT_EQ(tool->GetItems().size(), 2u);
        for (const auto& item : tool->GetItems())
            EXPECT_FALSE(item->failed) << Platform::WideToUtf8(item->message);
        if (!overwrite) {
            EXPECT_EQ(Identify("%wx%h ", output.path / "x.jpg") + Identify("%wx%h", output.path / "x (2).jpg"),
                      "5x3 7x3");
            EXPECT_EQ(FilesBelow(files.path), (std::vector<std::string>{"a/x.bmp", "b/x.bmp"}));
        } else {
            EXPECT_EQ(Identify("%wx%h ", files.path / "a/x.jpg") + Identify("%wx%h", files.path / "b/x.jpg"),
                      "5x3 7x3");
            EXPECT_EQ(TrashedFiles().size(), 2u);
        }
    }
}

// A source the Trash cannot take stays, and its row says so: converted
// beside it, or (for its own format) not replaced at all. The reason comes
// first, without the original's path: a name of 250 characters does not push
// it out of the row.
TEST_F(CToolConvertTest, ASourceThatCannotGoToTheTrashIsKeptAndItsRowSaysSo)
{
    const fx::Bytes bmp = fx::BuildBmp({});
    const fx::Bytes jpeg = fx::BuildJpeg({});
    for (const std::size_t length : {1, 246}) {
        SCOPED_TRACE(length);
        std::filesystem::remove_all(files.path);
        const std::string a(length, 'a');
        const std::string b(length, 'b');
        Write(a + ".bmp", bmp);
        Write(b + ".jpg", jpeg);
        // A file where the Trash's folder would be made.
        std::filesystem::create_directories(Trash().parent_path());
        fx::WriteText(Trash(), "in the way");
        OpenFiles();
        auto tool = ToJpeg();
        tool->Overwrite = true;
        tool->Process(*tool);

        const std::vector<std::wstring> rows = Rows(*tool);
        ASSERT_EQ(rows.size(), 2u);
        const std::pair<std::string, std::string> expected[] = {
            {a + ".bmp: ", ": the original could not be moved to the Trash, so it is kept; the converted picture is '" +
                               a + ".jpg'. (failed)"},
            {b + ".jpg: ", ": the original could not be moved to the Trash, so it is kept. (failed)"}};
        for (std::size_t i = 0; i < rows.size(); ++i) {
            // The system's reason first, and no name of the picture before its end.
            const std::wstring start = Platform::Utf8ToWide(expected[i].first);
            const std::wstring end = Platform::Utf8ToWide(expected[i].second);
            ASSERT_TRUE(rows[i].starts_with(start) && rows[i].ends_with(end)) << Platform::WideToUtf8(rows[i]);
            const std::wstring reason = rows[i].substr(start.size(), rows[i].size() - start.size() - end.size());
            EXPECT_TRUE(reason.ends_with(L"Not a directory")) << Platform::WideToUtf8(reason);
            if (length > 1)
                EXPECT_EQ(reason.find(Platform::Utf8ToWide(i == 0 ? a : b)), std::wstring::npos);
        }
        EXPECT_EQ(FilesBelow(files.path), (std::vector<std::string>{a + ".bmp", a + ".jpg", b + ".jpg"}));
        EXPECT_EQ(fx::ReadBytes(files.path / (a + ".bmp")), bmp);
        EXPECT_EQ(fx::ReadBytes(files.path / (b + ".jpg")), jpeg);
        std::filesystem::remove(Trash());
    }
}

// Pictures whose files were cut short read with their missing rows blank.
// Into another folder the result is written, and the row fails, naming the
// damage; with Overwrite the original is never replaced by such a result, nor
// moved to the Trash, and the row says why.
TEST_F(CToolConvertTest, APictureCutShortIsConvertedOnlyBesideItAndItsRowSaysItIsDamaged)
{
    fx::Bytes tiff = fx::BuildDirectoryFirstTiff(64, 48, 8);
    tiff.resize(tiff.size() - 16);
    const std::string header = "P6\n64 48\n255\n";
    fx::Bytes ppm(header.begin(), header.end());
    ppm.resize(ppm.size() + 64 * 48 * 3 - 16, 0x80);
    const fx::Bytes bmp = fx::BuildBmp({});
    const std::wstring damagedTiff = L"The picture is damaged (the rows from row 41 on could not be read)";
    const std::wstring damagedPpm = L"The picture is damaged (the file ends before its last row)";
    for (const bool overwrite : {false, true}) {
        SCOPED_TRACE(overwrite ? "overwrite" : "into another folder");
        std::filesystem::remove_all(files.path);
        std::filesystem::remove_all(Trash());
        Write("cut.tif", tiff);
        std::filesystem::create_directory(files.path / "out");  // as the wizard makes it
        Write("short.ppm", ppm);
        Write("whole.bmp", bmp);
        OpenFiles();
        auto tool = ToJpeg();
        tool->Overwrite = overwrite;
        tool->FolderOut = files.Wide("out");
        tool->Process(*tool);

        if (overwrite) {
            const std::wstring kept = L", so it is kept as it is: a new version would hold only what could be read of it. (failed)";
            EXPECT_EQ(Rows(*tool), (std::vector<std::wstring>{L"cut.tif: " + damagedTiff + kept,
                                                             L"short.ppm: " + damagedPpm + kept, L"whole.bmp: "}));
            EXPECT_EQ(FilesBelow(files.path), (std::vector<std::string>{"cut.tif", "short.ppm", "whole.jpg"}));
            EXPECT_EQ(TrashedFiles(), (std::vector<std::string>{"whole.bmp"}));
        } else {
            const std::wstring written = L": the new file holds only what could be read of it. (failed)";
            EXPECT_EQ(Rows(*tool), (std::vector<std::wstring>{L"cut.tif: " + damagedTiff + written,
                                                             L"short.ppm: " + damagedPpm + written, L"whole.bmp: "}));
            EXPECT_EQ(FilesBelow(files.path), (std::vector<std::string>{"cut.tif", "out/cut.jpg", "out/short.jpg",
                                                                        "out/whole.jpg", "short.ppm", "whole.bmp"}));
            EXPECT_EQ(Identify("%m %wx%h", files.path / "out" / "cut.jpg"), "JPEG 64x48");
            EXPECT_TRUE(TrashedFiles().empty());
            EXPECT_EQ(fx::ReadBytes(files.path / "whole.bmp"), bmp);
        }
        EXPECT_EQ(fx::ReadBytes(files.path / "cut.tif"), tiff);
        EXPECT_EQ(fx::ReadBytes(files.path / "short.ppm"), ppm);
    }
}

// A result is as private as its picture: rewritten in place, or written
// beside it in another format.
TEST_F(CToolConvertTest, AResultKeepsThePermissionsOfItsPicture)
{
    const fx::Bytes jpeg = fx::BuildJpeg({});
    Write("private.jpg", jpeg);
    Write("shared.bmp", fx::BuildBmp({}));
    ::chmod((files.path / "private.jpg").c_str(), 0600);
    ::chmod((files.path / "shared.bmp").c_str(), 0640);
    const fx::TempFolder temp;
    const fx::TempPathOverride tempPath(temp.path);
    OpenFiles();
    auto tool = ToJpeg();
    tool->Overwrite = true;
    tool->Process(*tool);

    EXPECT_EQ(Rows(*tool), (std::vector<std::wstring>{L"private.jpg: ", L"shared.bmp: "}));
    EXPECT_EQ(FilesBelow(files.path), (std::vector<std::string>{"private.jpg", "shared.jpg"}));
    EXPECT_EQ(std::filesystem::status(files.path / "private.jpg").permissions(), std::filesystem::perms(0600));
    EXPECT_EQ(std::filesystem::status(files.path / "shared.jpg").permissions(), std::filesystem::perms(0640));
    EXPECT_EQ(Identify("%m", files.path / "private.jpg"), "JPEG");
    EXPECT_EQ(fx::ReadBytes(Trash() / "files" / "private.jpg"), jpeg);
    EXPECT_TRUE(std::filesystem::is_empty(temp.path));
}

// The original goes to the Trash just before its converted file takes its
// name. When the converted file then cannot (here it vanishes, as a cleaner
// of the folder would take it), the original is back in its place as it was;
// when not even that can be (another program took the name meanwhile), the
// row says that the original is in the Trash and where the converted file is.
TEST_F(CToolConvertTest, AFailureAfterTheTrashPutsTheOriginalBackOrSaysWhereEverythingIs)
{
    fx::JpegFixture photo;
    photo.quality = 95;
    const fx::Bytes jpeg = fx::BuildJpeg(photo);
    for (const bool nameTaken : {false, true}) {
        SCOPED_TRACE(nameTaken ? "name taken" : "converted file lost");
        std::filesystem::remove_all(files.path);
        std::filesystem::remove_all(Trash());
        Write("photo.jpg", jpeg);
        ::chmod((files.path / "photo.jpg").c_str(), 0600);
        const fx::TempFolder temp;
        const fx::TempPathOverride tempPath(temp.path);
        OpenFiles();
        auto tool = ToJpeg();
        tool->Overwrite = true;
        tool->TrashOriginal = [&](const std::wstring& path, std::wstring& failure) {
            if (!MoveToTrash(path, failure))
                return false;
            if (nameTaken) {
                fx::WriteText(files.path / "photo.jpg", "theirs");
                return true;
            }
            // The converted file waits under a hidden name of its own; the
            // original's hidden second name is the one with two names.
            for (const auto& entry : std::filesystem::directory_iterator(files.path))
                if (entry.path().filename().string().starts_with(".QV") && entry.hard_link_count() == 1)
                    std::filesystem::remove(entry.path());
            return true;
        };
        tool->Process(*tool);

        const std::vector<std::wstring> rows = Rows(*tool);
        ASSERT_EQ(rows.size(), 1u);
        if (!nameTaken) {
            EXPECT_EQ(rows[0], L"photo.jpg: The converted file could not take the original's place, so the original "
                               L"is kept (a copy of it is also in the Trash): No such file or directory (failed)");
            EXPECT_EQ(FilesBelow(files.path), std::vector<std::string>{"photo.jpg"});
            EXPECT_EQ(fx::ReadBytes(files.path / "photo.jpg"), jpeg);
            EXPECT_EQ(std::filesystem::status(files.path / "photo.jpg").permissions(), std::filesystem::perms(0600));
        } else {
            // Under a visible name, which no sweep of leftovers takes.
            const std::string kept = "photo (2).jpg";
            EXPECT_EQ(FilesBelow(files.path), (std::vector<std::string>{kept, "photo.jpg"}));
            EXPECT_EQ(rows[0], L"photo.jpg: File exists: the converted file could not take the original's place; "
                               L"the original is in the Trash, and the converted picture is 'photo (2).jpg'. (failed)");
            EXPECT_EQ(Identify("%m", files.path / kept), "JPEG");
            EXPECT_EQ(fx::ReadText(files.path / "photo.jpg"), "theirs");
        }
        EXPECT_EQ(fx::ReadBytes(Trash() / "files" / "photo.jpg"), jpeg);
        EXPECT_TRUE(std::filesystem::is_empty(temp.path));
    }
}

// On a file system without hard links or a no-replace rename (FAT and exFAT
// through FUSE): Convert with Overwrite encodes a picture of the format anew
// in its place and gives another its new file, each original in the Trash
// with its bytes and no name left empty; Convert into another folder writes
// new files and keeps every original. No hidden file is left anywhere.
TEST_F(CToolConvertTest, ConvertsWhereTheFileSystemHasNoHardLinks)
{
    fx::JpegFixture photo;
    photo.quality = 95;
    const fx::Bytes jpeg = fx::BuildJpeg(photo);
    const fx::Bytes bmp = fx::BuildBmp({});
    for (const bool overwrite : {true, false}) {
        SCOPED_TRACE(overwrite ? "overwrite" : "into another folder");
        std::filesystem::remove_all(files.path);
        std::filesystem::remove_all(Trash());
        Write("photo.jpg", jpeg);
        Write("picture.bmp", bmp);
        const fx::TempFolder output;
        OpenFiles();
        auto tool = ToJpeg();
        tool->Overwrite = overwrite;
        tool->FolderOut = output.Wide("");
        {
            const fx::NoHardLinks fat;
            tool->Process(*tool);
            EXPECT_GT(fx::NoHardLinks::Refused(), 0);
        }
        EXPECT_EQ(Rows(*tool), (std::vector<std::wstring>{L"photo.jpg: ", L"picture.bmp: "}));
        const std::filesystem::path written = overwrite ? files.path : output.path;
        EXPECT_EQ(Identify("%m %wx%h", written / "photo.jpg"), "JPEG 16x8");
        EXPECT_EQ(Identify("%m %wx%h", written / "picture.jpg"), "JPEG 5x3");
        if (overwrite) {
            EXPECT_EQ(FilesBelow(files.path), (std::vector<std::string>{"photo.jpg", "picture.jpg"}));
            EXPECT_EQ(TrashedFiles(), (std::vector<std::string>{"photo.jpg", "picture.bmp"}));
            EXPECT_EQ(fx::ReadBytes(Trash() / "files" / "photo.jpg"), jpeg);
            EXPECT_EQ(fx::ReadBytes(Trash() / "files" / "picture.bmp"), bmp);
        } else {
            EXPECT_EQ(FilesBelow(files.path), (std::vector<std::string>{"photo.jpg", "picture.bmp"}));
            EXPECT_EQ(FilesBelow(output.path), (std::vector<std::string>{"photo.jpg", "picture.jpg"}));
            EXPECT_EQ(fx::ReadBytes(files.path / "photo.jpg"), jpeg);
            EXPECT_EQ(fx::ReadBytes(files.path / "picture.bmp"), bmp);
            EXPECT_TRUE(TrashedFiles().empty());
        }
    }
}

// On a FAT file system through FUSE (an image mounted by fusefat), Convert
// with Overwrite of a picture whose name is too long for its original's
// guarding copy to carry it whole: the picture is encoded anew in its place,
// the original is in the Trash with its bytes, and nothing hidden is left
// beside it. The desktop's Trash on the card takes names of up to 245
// characters (its note of the file adds ".trashinfo"); a name of 250 goes
// to a Trash that moves it into a folder of the card.
TEST_F(CToolConvertTest, OverwritesAPictureWithALongNameOnFat)
{
    const fx::FatImage fat;
    if (!fat.Mounted())
        GTEST_SKIP() << fat.Why();
    fx::JpegFixture photo;
    photo.quality = 95;
    const fx::Bytes jpeg = fx::BuildJpeg(photo);
    for (const std::size_t length : {245, 250}) {
        SCOPED_TRACE(length);
        const bool desktopTrash = length == 245;
        const std::filesystem::path folder = fat.folder.path / std::to_string(length);
        const std::filesystem::path cardTrash = fat.folder.path / ("trash" + std::to_string(length));
        std::filesystem::create_directory(folder);
        std::filesystem::create_directory(cardTrash);
        const std::string name = std::string(length - 4, 'p') + ".jpg";
        std::ofstream(folder / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
        ASSERT_TRUE(state.OpenFolderPath(Platform::FileNameToWide(folder.string())));
        auto tool = ToJpeg();
        tool->Overwrite = true;
        if (!desktopTrash)
            tool->TrashOriginal = [&](const std::wstring& path, std::wstring&) {
                std::filesystem::rename(Platform::WideToFileName(path), cardTrash / name);
                return true;
            };
        tool->Process(*tool);

        EXPECT_EQ(Rows(*tool), std::vector<std::wstring>{Platform::FileNameToWide(name) + L": "});
        EXPECT_EQ(Identify("%m %wx%h", folder / name), "JPEG 16x8");
        EXPECT_NE(fx::ReadBytes(folder / name), jpeg);
        EXPECT_EQ(FilesBelow(folder), std::vector<std::string>{name});
        if (desktopTrash) {
            const std::filesystem::path trash = fat.folder.path / (".Trash-" + std::to_string(::getuid()));
            EXPECT_EQ(fx::ReadBytes(trash / "files" / name), jpeg);
        } else {
            EXPECT_EQ(fx::ReadBytes(cardTrash / name), jpeg);
        }
    }
}

// The same name of 250 characters with the desktop's Trash, which refuses it
// there: the picture is kept as it was, and its row gives the Trash's reason
// first, not after the picture's path (which would push it out of the row).
TEST_F(CToolConvertTest, APictureTheTrashRefusesOnFatIsKeptAndItsRowSaysWhyFirst)
{
    const fx::FatImage fat;
    if (!fat.Mounted())
        GTEST_SKIP() << fat.Why();
    const fx::Bytes jpeg = fx::BuildJpeg({});
    const std::string name = std::string(246, 'p') + ".jpg";
    std::ofstream(fat.folder.path / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
    ASSERT_TRUE(state.OpenFolderPath(Platform::FileNameToWide(fat.folder.path.string())));
    auto tool = ToJpeg();
    tool->Overwrite = true;
    tool->Process(*tool);

    const std::vector<std::wstring> rows = Rows(*tool);
    ASSERT_EQ(rows.size(), 1u);
    const std::wstring start = Platform::FileNameToWide(name) + L": ";
    const std::wstring end = L": the original could not be moved to the Trash, so it is kept. (failed)";
    ASSERT_TRUE(rows[0].starts_with(start) && rows[0].ends_with(end)) << Platform::WideToUtf8(rows[0]);
    // The system's reason alone, without the picture's path.
    const std::wstring reason = rows[0].substr(start.size(), rows[0].size() - start.size() - end.size());
    EXPECT_FALSE(reason.empty());
    EXPECT_EQ(reason.find(L'/'), std::wstring::npos) << Platform::WideToUtf8(reason);
    EXPECT_EQ(fx::ReadBytes(fat.folder.path / name), jpeg);
}

// A full disk fails the row with the system's reason, and nothing is left
// in the folder.
TEST_F(CToolConvertTest, AFullDiskSaysSoOnTheRow)
{
    const fx::FullFileSystem full;
    if (!full.Mounted())
        GTEST_SKIP() << "no right to mount a small file system";
    Write("picture.bmp", fx::BuildBmp({}));
    OpenFiles();
    auto tool = ToJpeg();
    tool->FolderOut = full.folder.Wide("");
    tool->Process(*tool);
    EXPECT_EQ(Rows(*tool),
              (std::vector<std::wstring>{L"picture.bmp: Failed to write file: No space left on device (failed)"}));
    EXPECT_EQ(FilesBelow(full.folder.path), std::vector<std::string>{"filler"});
}

// A folder that can take no file is refused before any picture is read, and
// nothing is written anywhere, the temporary folder included.
TEST_F(CToolConvertTest, AnOutputFolderThatCannotBeMadeIsRefusedAndNothingIsWritten)
{
    Write("a.jpg", fx::BuildJpeg({}));
    Write("b.bmp", fx::BuildBmp({}));
    fx::WriteText(files.path / "file", "a file");
    const fx::TempFolder temp;
    const fx::TempPathOverride tempPath(temp.path);
    fx::RecordingMessageBoxHost boxes;
    OpenFiles();
    auto tool = ToJpeg();
    tool->FolderOut = files.Wide("file/out");
    tool->Process(*tool);

    EXPECT_TRUE(tool->GetItems().empty());
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_NE(boxes.shown[0].text.find(L"'" + files.Wide("file/out") + L"' cannot be opened or created"),
              std::wstring::npos)
        << Platform::WideToUtf8(boxes.shown[0].text);
    EXPECT_NE(boxes.shown[0].text.find(L"Not a directory"), std::wstring::npos);
    EXPECT_EQ(FilesBelow(files.path), (std::vector<std::string>{"a.jpg", "b.bmp", "file"}));
    EXPECT_TRUE(std::filesystem::is_empty(temp.path));
}

QV_TEST_STARTS_THREADS(CToolConvertTest, AnOutputFolderInsideTheWalkedFolderIsNeverConvertedAgain);

TEST_F(CToolConvertTest, AnOutputFolderInsideTheWalkedFolderIsNeverConvertedAgain)
{
    Write("top.bmp", fx::BuildBmp({}));
    Write("sub/inner.bmp", fx::BuildBmp({}));
    std::filesystem::create_directory(files.path / "out");
    for (int run = 1; run <= 2; ++run) {
        OpenFiles();
        auto tool = ToJpeg();
        tool->Recurse = true;
        tool->FolderOut = files.Wide("out");
        tool->Process(*tool);
        EXPECT_EQ(tool->GetItems().size(), 2u) << "run " << run;
    }
    EXPECT_EQ(FilesBelow(files.path / "out"),
              (std::vector<std::string>{"sub/inner (2).jpg", "sub/inner.jpg", "top (2).jpg", "top.jpg"}));
}

TEST_F(CToolConvertTest, OverwriteSaysTheOriginalsGoToTheTrash)
{
    OpenFiles();
    CToolConvert tool(state, fx::BuiltInFormats());
    EXPECT_NE(tool.DescribeOutput(true).find(L"moved to the Trash"), std::wstring::npos);
    EXPECT_EQ(tool.DescribeOutput(false), tool.CToolWizardBase::DescribeOutput(false));
}

TEST_F(CToolConvertTest, AnOutputFolderThatIsNoFullPathIsRefusedBeforeAnythingIsRead)
{
    Write("a.bmp", fx::BuildBmp({}));
    OpenFiles();
    fx::RecordingMessageBoxHost boxes;
    for (const wchar_t* folder : {L"", L"out"}) {
        auto tool = ToJpeg();
        tool->FolderOut = folder;
        tool->Process(*tool);
        EXPECT_TRUE(tool->GetItems().empty());
    }
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[1].text,
              L"The output folder 'out' is not a full path: please choose a folder that starts with '/'.");
    EXPECT_EQ(FilesBelow(files.path), std::vector<std::string>{"a.bmp"});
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
                            L"notes.txt: Failed to load, possibly not an image or unsupported image type (failed)"),
                  rows.end());
    }
    EXPECT_EQ(FilesBelow(files.path),
              (std::vector<std::string>{"sub/deeper/deep.bmp", "sub/inner.png", "sub/notes.txt", "top.png"}));
}

// A TIFF cut inside its only strip is refused before any row; its row calls
// it damaged, not possibly no image at all, as a file that is no picture is.
TEST_F(CToolConvertTest, AFileRefusedAsDamagedIsCalledDamagedOnItsRow)
{
    const fx::Bytes tiff = fx::BuildDirectoryFirstTiff(64, 48, 48, false);
    Write("cut.tif", fx::Bytes(tiff.begin(), tiff.end() - 64 * 48 / 2));
    Write("notes.txt", fx::Bytes{'n', 'o', 't', 'e', 's'});
    std::filesystem::create_directory(files.path / "out");
    OpenFiles();
    auto tool = ToJpeg();
    tool->FolderOut = files.Wide("out");
    tool->Process(*tool);
    EXPECT_EQ(Rows(*tool),
              (std::vector<std::wstring>{
                  L"cut.tif: The picture is damaged (the file ends before its last row): nothing of it could be read. "
                  L"(failed)",
                  L"notes.txt: Failed to load, possibly not an image or unsupported image type (failed)"}));
    EXPECT_TRUE(FilesBelow(files.path / "out").empty());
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
