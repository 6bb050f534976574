#include "tools/run_outputs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "base/file.h"
#include "base/file_fixtures.h"
#include "base/status.h"
#include "formats/bmp_fixture.h"
#include "formats/built_in_formats.h"
#include "formats/image_magick.h"
#include "formats/load_any.h"
#include "formats/load_free_image.h"
#include "formats/tiff_fixture.h"
#include "imaging/image.h"
#include "platform/text.h"
#include "tools/tool_folder_fixture.h"

namespace {

using namespace QV;
namespace fx = QV::Test;

TEST(RunOutputs, ANumberedNameKeepsTheFolderAndTheExtension)
{
    struct Case {
        const wchar_t* path;
        int number;
        const wchar_t* numbered;
    };
    for (const Case& c : {Case{L"/a/photo.jpg", 1, L"/a/photo.jpg"}, Case{L"/a/photo.jpg", 2, L"/a/photo (2).jpg"},
                          Case{L"/a.b/notes", 3, L"/a.b/notes (3)"}, Case{L"/a/.profile", 2, L"/a/.profile (2)"},
                          Case{L"/a/proofs.v2.png", 10, L"/a/proofs.v2 (10).png"}}) {
        EXPECT_EQ(RunOutputs::NumberedPath(c.path, c.number), c.numbered) << Platform::WideToUtf8(c.path);
    }
}

TEST(RunOutputs, ANewOutputTakesTheNextFreeNameAndReplacesNothing)
{
    fx::TempFolder folder;
    fx::WriteText(folder.path / "photo.jpg", "original");
    std::filesystem::create_directory(folder.path / "photo (2).jpg");  // a folder holds a name too
    RunOutputs outputs;
    CFileTemp first;
    ASSERT_TRUE(RunOutputs::OpenNew(first, folder.Wide("photo.jpg")));
    ASSERT_TRUE(first.Write("first", 5, nullptr));
    // Another program takes the name the first output was opened for.
    fx::WriteText(folder.path / "photo (3).jpg", "theirs");
    ASSERT_TRUE(outputs.Commit(first, g_NullStatus));
    EXPECT_EQ(first.GetTargetPath(), folder.Wide("photo (4).jpg"));

    EXPECT_EQ(fx::ReadText(folder.path / "photo.jpg"), "original");
    EXPECT_EQ(fx::ReadText(folder.path / "photo (3).jpg"), "theirs");
    EXPECT_EQ(fx::ReadText(folder.path / "photo (4).jpg"), "first");
    EXPECT_TRUE(outputs.Wrote(folder.Wide("photo (4).jpg")));
    EXPECT_FALSE(outputs.Wrote(folder.Wide("photo.jpg")));
}

TEST(RunOutputs, FilesAndFoldersAreKnownWhateverPathLeadsToThem)
{
    fx::TempFolder folder;
    std::filesystem::create_directories(folder.path / "pictures" / "out" / "deeper");
    std::filesystem::create_directory_symlink(folder.path / "pictures", folder.path / "link");
    fx::WriteText(folder.path / "pictures" / "out" / "a.jpg", "a");
    RunOutputs outputs;
    outputs.AddOutputFolder(folder.Wide("link/./out/"));
    outputs.AddWritten(folder.Wide("pictures/out/a.jpg"));

    EXPECT_TRUE(outputs.IsOutputFolder(folder.Wide("pictures/out")));
    EXPECT_FALSE(outputs.IsOutputFolder(folder.Wide("pictures/out/deeper")));
    EXPECT_FALSE(outputs.IsOutputFolder(folder.Wide("pictures")));
    EXPECT_TRUE(outputs.IsInOutputFolder(folder.Wide("pictures/out/deeper/new.jpg")));
    EXPECT_FALSE(outputs.IsInOutputFolder(folder.Wide("pictures/new.jpg")));
    EXPECT_TRUE(outputs.Wrote(folder.Wide("link/out/../out/a.jpg")));
    // The same name, another file: what the run wrote is gone.
    std::filesystem::remove(folder.path / "pictures" / "out" / "a.jpg");
    fx::WriteText(folder.path / "pictures" / "out" / "a.jpg", "someone else's");
    EXPECT_FALSE(outputs.Wrote(folder.Wide("pictures/out/a.jpg")));
}

TEST(RunOutputs, AnOutputFolderMustBeAFullPath)
{
    EXPECT_EQ(OutputFolderProblem(L"/home/me/out"), L"");
    EXPECT_EQ(OutputFolderProblem(L"/"), L"");
    EXPECT_EQ(OutputFolderProblem(L""), L"No output folder was given: please choose the folder the new files go to.");
    EXPECT_EQ(OutputFolderProblem(L"out/small"),
              L"The output folder 'out/small' is not a full path: please choose a folder that starts with '/'.");
}

} // namespace

namespace {

// A picture written in every format the program decodes itself, whole and cut
// to a third of its bytes: only the whole file reads as a picture. (FreeImage's
// decoders, in the helper process, show a cut file without saying so.)
TEST(ReadsAsPicture, AFileCutShortIsNoPicture)
{
    fx::TempFolder folder;
    CLoadAny loader(fx::BuiltInFormats());
    fx::BmpFixture bmp;
    bmp.width = 64;
    bmp.height = 48;
    fx::WriteBytes(folder.path / "source.bmp", fx::BuildBmp(bmp));
    Image image;
    ASSERT_TRUE(loader.LoadImageFile(folder.Wide("source.bmp"), image, g_NullStatus));
    int formats = 0;
    fx::BuiltInFormats().ForEachFactory([&](IImageLoaderFactory* format) {
        if ((format->GetFlags() & IImageLoaderFactory::FlagCanWrite) == 0 ||
            dynamic_cast<CLoadFreeImageFactory*>(format) != nullptr)
            return;
        const std::wstring key = format->GetKey();
        SCOPED_TRACE(Platform::WideToUtf8(key));
        const auto path = folder.path / "written";
        {
            CFile file;
            ASSERT_TRUE(file.OpenWrite(path.wstring()));
            if (!loader.Write(key, file, image, g_NullStatus))
                return;  // a format that cannot hold this picture
        }
        ++formats;
        EXPECT_TRUE(ReadsAsPicture(loader, key, path.wstring()));
        std::filesystem::resize_file(path, std::filesystem::file_size(path) / 3);
        EXPECT_FALSE(ReadsAsPicture(loader, key, path.wstring())) << "cut to a third";
    });
    EXPECT_GE(formats, 4);
}

// Files of the formats whose readers show what they could of a file cut
// short, written by the program, by ImageMagick or here, whole and cut: a
// file without its last 16 bytes, or cut to a third, is no copy of the picture.
TEST(ReadsAsPicture, AFileShorterThanItsHeaderDeclaresIsNoPicture)
{
    fx::TempFolder folder;
    CLoadAny loader(fx::BuiltInFormats());
    fx::BmpFixture bmp;
    bmp.width = 64;
    bmp.height = 48;
    fx::WriteBytes(folder.path / "source.bmp", fx::BuildBmp(bmp));
    Image image;
    ASSERT_TRUE(loader.LoadImageFile(folder.Wide("source.bmp"), image, g_NullStatus));
    const std::string source = (folder.path / "source.bmp").string();
    struct Case {
        const char* name;
        const wchar_t* key;
        // ImageMagick's arguments between the source and the output, whose
        // format comes first; none: written by the program.
        std::vector<std::string> convert;
        fx::Bytes bytes;  // written as they are
        // Bytes after the pixels that the picture does not need (TARGA's
        // footer): the cut of 16 bytes is of the pixels.
        std::uintmax_t trailer = 0;
    };
    // The raw bitmap forms, 64 x 48 pixels of 8 to a byte, made here.
    fx::Bytes bits(64 / 8 * 48);
    for (std::size_t i = 0; i < bits.size(); ++i)
        bits[i] = static_cast<uint8_t>(i * 37);
    fx::Bytes pbm = {'P', '4', '\n', '6', '4', ' ', '4', '8', '\n'};
    pbm.insert(pbm.end(), bits.begin(), bits.end());
    fx::Bytes wbmp = {0, 0, 64, 48};
    wbmp.insert(wbmp.end(), bits.begin(), bits.end());
    const std::vector<Case> cases = {
        {"our TIFF", kTiffFormat.Key, {}, {}, 0},
        {"ImageMagick's TIFF", kTiffFormat.Key, {"-compress", "none", "tiff:"}, {}, 0},
        {"a TIFF whose strips follow its directory", kTiffFormat.Key, {}, fx::BuildDirectoryFirstTiff(64, 48, 8), 0},
        {"our PPM", L"PPMRAW", {}, {}, 0},
        {"a 16-bit PPM", L"PPMRAW", {"-depth", "16", "ppm:"}, {}, 0},
        {"a PGM", L"PGMRAW", {"-colorspace", "gray", "-depth", "8", "pgm:"}, {}, 0},
        {"a PBM", L"PBMRAW", {}, pbm, 0},
        {"our TARGA", L"TARGA", {}, {}, 26},
        {"a run-length TARGA", L"TARGA", {"-compress", "RLE", "tga:"}, {}, 0},
        {"a WBMP", L"WBMP", {}, wbmp, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = folder.path / "written";
        std::filesystem::remove(path);
        if (!c.bytes.empty()) {
            fx::WriteBytes(path, c.bytes);
        } else if (c.convert.empty()) {
            CFile file;
            ASSERT_TRUE(file.OpenWrite(path.wstring()));
            ASSERT_TRUE(loader.Write(c.key, file, image, g_NullStatus));
        } else {
            std::vector<std::string> arguments = {source};
            arguments.insert(arguments.end(), c.convert.begin(), c.convert.end() - 1);
            arguments.push_back(c.convert.back() + path.string());
            std::string why;
            ASSERT_TRUE(fx::RunConvert(arguments, &why)) << why;
        }
        const auto size = std::filesystem::file_size(path);
        EXPECT_TRUE(ReadsAsPicture(loader, c.key, path.wstring())) << "whole";
        std::filesystem::resize_file(path, size - c.trailer - 16);
        EXPECT_FALSE(ReadsAsPicture(loader, c.key, path.wstring())) << "without its last 16 bytes";
        std::filesystem::resize_file(path, size / 3);
        EXPECT_FALSE(ReadsAsPicture(loader, c.key, path.wstring())) << "cut to a third";
    }
}

} // namespace
