/*
 * Runs the resize tool over generated pictures and checks what it leaves: the rows, the files on
 * disk and their bytes, sizes and permissions. A test writes its pictures first, then opens the
 * folder, then builds the tool, which takes the open folder as its output folder on construction;
 * SizeTo and the options follow before Process. Overwrite sends results over the sources and makes
 * FolderOut count for nothing; otherwise they go to FolderOut. ImageMagick's identify reads the
 * results, so the tool's own loaders do not vouch for its writers. A small animation format made
 * here shows what a writer is handed.
 */
#include "tools/tool_resize.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/recording_message_box_host.h"
#include "base/full_file_system.h"
#include "base/tool_output.h"
#include "formats/bmp_fixture.h"
#include "formats/jpeg_fixture.h"
#include "formats/psd_fixture.h"
#include "formats/tiff_fixture.h"
#include "imaging/orientation_fixtures.h"
#include "platform/registry.h"
#include "tools/tool_folder_fixture.h"
#include "support/no_hard_links.h"

namespace {

using namespace QV;
namespace fx = QV::Test;

// A format of animations: "ANIM" reads as an 8 x 6 first frame and a second
// frame that covers only 4 x 2 of it; a write records what it was given.
struct AnimationFormat {
    std::vector<std::wstring> writtenPages;  // "<width>x<height>" of each page written
};

// The factory makes loaders as they are needed, so what a write saw is kept outside them, in the
// AnimationFormat they refer to, which must outlive the registry.
class AnimationLoader : public CLoadBase {
public:
    explicit AnimationLoader(AnimationFormat& format) : m_format(format) {}

    bool Read(const std::wstring&, IStreamIn& stream, IImageStream& sink, IStatus&) override
    {
        char magic[4] = {};
        DWORD read = 0;
        if (!stream.Read(magic, 4, &read) || read != 4 || std::string(magic, 4) != "ANIM")
            return false;
        sink.SetLoaderName(L"anim");
        sink.AddImageFlags(ImageFlagAnimated);
        // One line serves both frames: 8 pixels of 4 bytes, of which the second frame, 4 wide,
        // needs the first 16 bytes.
        const std::vector<uint8_t> row(4 * 8, 0x80);
        sink.CreatePage({0, 0, 8, 6}, PixelFormat32, true);
        for (int y = 0; y < 6; ++y)
            sink.SetLine(y, row.data());
        // The rectangle gives left, top, right and bottom: from 2,2 to 6,4 is a frame 4 wide and 2
        // high, inside the 8 x 6 of the first.
        sink.CreatePage({2, 2, 6, 4}, PixelFormat32, true);
        for (int y = 0; y < 2; ++y)
            sink.SetLine(y, row.data());
        return true;
    }
    bool Write(const std::wstring&, IStreamOut& stream, const Image& image, IStatus&) override
    {
        for (const Page& page : image.Pages)
            m_format.writtenPages.push_back(std::to_wstring(page.GetWidth()) + L"x" + std::to_wstring(page.GetHeight()));
        DWORD written = 0;
        // The signature alone is written, enough for the file to exist and to be read as an
        // animation again.
        return stream.Write("ANIM", 4, &written);
    }
    std::wstring GetTitle() override { return L"Animation"; }

private:
    AnimationFormat& m_format;
};

class AnimationFactory final : public IImageLoaderFactory {
public:
    explicit AnimationFactory(AnimationFormat& format) : m_format(format) {}
    std::wstring GetKey() const override { return L"anim"; }
    std::wstring GetTitle() const override { return L"Animation"; }
    std::wstring GetSection() const override { return kImageLoaderSection; }
    std::wstring GetDescription() const override { return L"Animation"; }
    std::wstring GetMimeType() const override { return L"image/x-anim"; }
    uint32_t GetFlags() const override { return FlagCanWrite; }
    // FreeImage's number for an unknown format: AnimationLoader does the reading and writing.
    int GetFreeImageFormat() const override { return -1; }
    IImageLoader* CreateLoader() const override { return new RefObj<AnimationLoader>(m_format); }
    std::wstring GetDefaultExtension() const override { return L"ANIM"; }
    std::wstring GetExtensions() const override { return L"ANIM"; }

private:
    AnimationFormat& m_format;
};

class CToolResizeTest : public fx::ToolFolderFixture {
protected:
    // Resizes to `width` x `height` pixels, proportions kept.
    static void SizeTo(CToolResize& tool, int width, int height)
    {
        // KeepAspect is not touched here but is on by default, so the two sides are a box to fit
        // in: 40 x 30 into 20 x 20 becomes 20 x 15.
        tool.GetOptions().Width = width;
        tool.GetOptions().Height = height;
        tool.GetOptions().Type = CFilterResize::kPixels;
    }

    static std::string Identify(const std::filesystem::path& path)
    {
        // The quotes keep names such as 'large (2).jpg' whole in the shell. Without ImageMagick
        // the text returned matches no expected value, so the test fails and names the cause.
        return fx::ToolOutput("identify -format '%m %wx%h' '" + path.string() + "'").value_or("ImageMagick is missing");
    }

};

TEST_F(CToolResizeTest, AnAnimationIsResizedAsItsFullFrames)
{
    AnimationFormat format;
    // Only the test's format is registered here, so no other loader can take the file.
    ImageLoaderRegistry registry(ImageLoaderRegistry::Contents::Empty);
    registry.Register(std::make_unique<AnimationFactory>(format));
    fx::WriteText(files.path / "moving.anim", "ANIM");
    std::filesystem::create_directory(files.path / "out");
    OpenFiles();
    CToolResize tool(state, registry);
    SizeTo(tool, 4, 3);
    tool.FolderOut = files.Wide("out");
    tool.Process(tool);

    EXPECT_EQ(Rows(tool), (std::vector<std::wstring>{L"moving.anim: "}));
    // 8 x 6 halved is 4 x 3 for both. The second frame on its own, 4 x 2, already fits that box
    // and would have been written as 4x2, so it was put onto the full picture first.
    EXPECT_EQ(format.writtenPages, (std::vector<std::wstring>{L"4x3", L"4x3"}));
    EXPECT_TRUE(std::filesystem::exists(files.path / "out" / "moving.anim"));
}

TEST_F(CToolResizeTest, AFormatThatCannotBeWrittenIsLeftAsItIs)
{
    const fx::Bytes psd = fx::BuildPsd({});
    Write("layers.psd", psd);
    OpenFiles();
    CToolResize tool(state, fx::BuiltInFormats());
    SizeTo(tool, 2, 2);
    // Even with leave to replace the source, the tool must not touch a format it cannot write.
    tool.Overwrite = true;
    tool.Process(tool);
    EXPECT_EQ(Rows(tool), (std::vector<std::wstring>{L"layers.psd: Saving of this image type is not supported (failed)"}));
    EXPECT_EQ(fx::ReadText(files.path / "layers.psd"), std::string(psd.begin(), psd.end()));
}

TEST_F(CToolResizeTest, OverwriteWithRecurseRewritesEachFileInPlaceAndMakesNoFolder)
{
    fx::BmpFixture bmp;
    bmp.width = 40;
    bmp.height = 30;
    Write("a.bmp", fx::BuildBmp(bmp));
    Write("sub/b.bmp", fx::BuildBmp(bmp));
    OpenFiles();
    CToolResize tool(state, fx::BuiltInFormats());
    SizeTo(tool, 20, 20);
    tool.Overwrite = true;
    tool.Recurse = true;
    // Names a folder that does not exist: with Overwrite on it must be neither used nor created.
    tool.FolderOut = files.Wide("never");
    tool.Process(tool);

    EXPECT_EQ(Rows(tool), (std::vector<std::wstring>{L"a.bmp: ", L"b.bmp: "}));
    // The full listing also shows that no temporary file stays behind.
    EXPECT_EQ(FilesBelow(files.path), (std::vector<std::string>{"a.bmp", "sub/b.bmp"}));
    EXPECT_FALSE(std::filesystem::exists(files.path / "never"));
    EXPECT_EQ(Identify(files.path / "a.bmp"), "BMP3 20x15");
    EXPECT_EQ(Identify(files.path / "sub" / "b.bmp"), "BMP3 20x15");
}

TEST_F(CToolResizeTest, TheAlternateFolderGetsTheSameNamesAndFormats)
{
    fx::JpegFixture photo;
    photo.width = 64;
    photo.height = 48;
    Write("photo.jpg", fx::BuildJpeg(photo));
    fx::BmpFixture small;  // 5 x 3: "only down" leaves it at its size
    Write("small.bmp", fx::BuildBmp(small));
    Write("sub/inner.bmp", fx::BuildBmp(small));
    // Fits as well: copied as it is, never encoded again at another quality.
    photo.width = 16;
    photo.height = 16;
    photo.quality = 95;
    const fx::Bytes fits = fx::BuildJpeg(photo);
    Write("sub/fits.jpg", fits);
    const fx::TempFolder output;
    OpenFiles();
    CToolResize tool(state, fx::BuiltInFormats());
    SizeTo(tool, 32, 32);
    tool.GetOptions().ScaleDown = true;
    tool.Recurse = true;
    tool.FolderOut = output.Wide("");
    tool.Process(tool);

    std::vector<std::wstring> rows = Rows(tool);
    std::sort(rows.begin(), rows.end());  // a sub-folder's items come in the order it lists them
    EXPECT_EQ(rows, (std::vector<std::wstring>{L"fits.jpg: ", L"inner.bmp: ", L"photo.jpg: ", L"small.bmp: "}));
    // The sub-folder is made again under the output folder, so equal names in different folders
    // cannot meet.
    EXPECT_EQ(FilesBelow(output.path),
              (std::vector<std::string>{"photo.jpg", "small.bmp", "sub/fits.jpg", "sub/inner.bmp"}));
    // 64 x 48 into 32 x 32: the wider side decides, a factor of one half, so 32 x 24.
    EXPECT_EQ(Identify(output.path / "photo.jpg"), "JPEG 32x24");
    EXPECT_EQ(fx::ReadBytes(output.path / "small.bmp"), fx::BuildBmp(small));
    EXPECT_EQ(fx::ReadBytes(output.path / "sub" / "fits.jpg"), fits);
    EXPECT_EQ(Identify(files.path / "photo.jpg"), "JPEG 64x48") << "the source stays";
}

// Written into another folder, a result is as private as its picture, whether
// it was resized or copied as it is because it fits already; the pictures
// themselves stay as they were.
TEST_F(CToolResizeTest, AResultInAnotherFolderKeepsThePermissionsOfItsPicture)
{
    fx::JpegFixture photo;
    photo.width = 64;
    photo.height = 48;
    const fx::Bytes jpeg = fx::BuildJpeg(photo);
    fx::BmpFixture square;
    square.width = 40;
    square.height = 40;
    const fx::Bytes bmp = fx::BuildBmp(square);
    const fx::Bytes small = fx::BuildBmp({});  // 5 x 3: fits, copied as it is
    const struct {
        const char* name;
        // A reference, so the three pictures above must live as long as the table; the last loop
        // compares the sources with them.
        const fx::Bytes& bytes;
        std::filesystem::perms mode;
        const char* result;
    } pictures[] = {{"private.jpg", jpeg, std::filesystem::perms(0600), "JPEG 32x24"},
                    {"shared.bmp", bmp, std::filesystem::perms(0640), "BMP3 32x32"},
                    {"small.bmp", small, std::filesystem::perms(0600), "BMP3 5x3"}};
    for (const auto& picture : pictures) {
        Write(picture.name, picture.bytes);
        // Set after the write, which creates the file with the default mode. The usual umask of
        // 022 would give 0644, which is none of the modes here, so a result that was merely
        // created would show.
        std::filesystem::permissions(files.path / picture.name, picture.mode);
    }
    const fx::TempFolder output;
    OpenFiles();
    CToolResize tool(state, fx::BuiltInFormats());
    SizeTo(tool, 32, 32);
    tool.GetOptions().ScaleDown = true;
    tool.FolderOut = output.Wide("");
    tool.Process(tool);

    EXPECT_EQ(Rows(tool), (std::vector<std::wstring>{L"private.jpg: ", L"shared.bmp: ", L"small.bmp: "}));
    for (const auto& picture : pictures) {
        SCOPED_TRACE(picture.name);
        EXPECT_EQ(Identify(output.path / picture.name), picture.result);
        EXPECT_EQ(std::filesystem::status(output.path / picture.name).permissions(), picture.mode);
        EXPECT_EQ(std::filesystem::status(files.path / picture.name).permissions(), picture.mode);
        EXPECT_EQ(fx::ReadBytes(files.path / picture.name), picture.bytes);
    }
}

// A photograph taken with the camera turned is read reduced (1/4 here) and
// still gets the target of its upright picture; one that already fits is
// read whole and keeps its size.
TEST_F(CToolResizeTest, ALargeJpegReadReducedGetsTheTargetOfItsUprightPicture)
{
    if (!fx::ToolOutput("exiftool -ver"))
        GTEST_SKIP() << "exiftool is not installed";
    const fx::AutoRotateSetting autoRotate{true};
    fx::JpegFixture photo;
    photo.width = 1600;
    photo.height = 1200;
    Write("turned.jpg", fx::BuildJpeg(photo));
    // With -n the orientation is given as a number; 6 means the stored picture must be turned a
    // quarter clockwise to stand upright. Asserted, as an untagged photograph would test nothing
    // of this.
    ASSERT_TRUE(fx::ToolOutput("exiftool -q -n -Orientation=6 -overwrite_original '" +
                               (files.path / "turned.jpg").string() + "'"));
    photo.width = 200;
    photo.height = 150;
    Write("fits.jpg", fx::BuildJpeg(photo));
    const fx::TempFolder output;
    OpenFiles();
    CToolResize tool(state, fx::BuiltInFormats());
    SizeTo(tool, 300, 300);
    tool.GetOptions().ScaleDown = true;
    tool.FolderOut = output.Wide("");
    tool.Process(tool);

    EXPECT_EQ(Rows(tool), (std::vector<std::wstring>{L"fits.jpg: ", L"turned.jpg: "}));
    // Upright the picture is 1200 x 1600, and 300 / 1600 makes it 225 x 300; the stored sides
    // would have given 300x225. Read at 1/4 it is still 300 x 400, larger than the target, while
    // 1/8 would be 150 x 200 and too small.
    EXPECT_EQ(Identify(output.path / "turned.jpg"), "JPEG 225x300");
    EXPECT_EQ(Identify(output.path / "fits.jpg"), "JPEG 200x150");
}

TEST_F(CToolResizeTest, OnlyDownLeavesASmallImageUntouchedWhenOverwriting)
{
    const fx::Bytes small = fx::BuildBmp({});
    Write("small.bmp", small);
    OpenFiles();
    CToolResize tool(state, fx::BuiltInFormats());
    // Far larger than the 5 x 3 picture, so only ScaleDown keeps it from being enlarged.
    SizeTo(tool, 640, 480);
    tool.GetOptions().ScaleDown = true;
    tool.Overwrite = true;
    tool.Process(tool);
    // In place there is nothing to write, and the row says so without counting as failed; copied
    // to another folder, such a picture has an empty message.
    EXPECT_EQ(Rows(tool), (std::vector<std::wstring>{L"small.bmp: It fits the size already: left as it is."}));
    EXPECT_EQ(fx::ReadText(files.path / "small.bmp"), std::string(small.begin(), small.end()));
}

// A picture cut short is resized into another folder with its row naming
// the damage; over the original it is left as it is.
TEST_F(CToolResizeTest, APictureCutShortIsNeverResizedOverItself)
{
    fx::Bytes tiff = fx::BuildDirectoryFirstTiff(64, 48, 8);
    // The end of the picture data is missing while the directory, written first, can still be
    // read: the rows up to 40 load and the last 8 of 48 are lost.
    tiff.resize(tiff.size() - 16);
    for (const bool overwrite : {false, true}) {
        SCOPED_TRACE(overwrite ? "overwrite" : "into another folder");
        // Both rounds start from the same content; Write makes the folder again.
        std::filesystem::remove_all(files.path);
        Write("cut.tif", tiff);
        std::filesystem::create_directory(files.path / "out");  // as the wizard makes it
        OpenFiles();
        CToolResize tool(state, fx::BuiltInFormats());
        SizeTo(tool, 32, 32);
        tool.Overwrite = overwrite;
        // Set in both rounds, but with Overwrite on nothing may land in it.
        tool.FolderOut = files.Wide("out");
        tool.Process(tool);

        const std::wstring damaged = L"cut.tif: The picture is damaged (the rows from row 41 on could not be read)";
        if (overwrite) {
            EXPECT_EQ(Rows(tool), (std::vector<std::wstring>{damaged + L", so it is kept as it is: a new version would "
                                                                        L"hold only what could be read of it. (failed)"}));
            // The empty 'out' folder does not appear, as FilesBelow lists no folders.
            EXPECT_EQ(FilesBelow(files.path), (std::vector<std::string>{"cut.tif"}));
        } else {
            EXPECT_EQ(Rows(tool), (std::vector<std::wstring>{
                                      damaged + L": the new file holds only what could be read of it. (failed)"}));
            EXPECT_EQ(FilesBelow(files.path), (std::vector<std::string>{"cut.tif", "out/cut.tif"}));
            EXPECT_EQ(Identify(files.path / "out" / "cut.tif"), "TIFF 32x24");
        }
        EXPECT_EQ(fx::ReadBytes(files.path / "cut.tif"), tiff);
    }
}

// The Output page starts on the alternate folder, filled with the open
// folder: a plain run writes beside the originals and replaces none of them;
// a picture that fits already is left as it is.
TEST_F(CToolResizeTest, APlainRunKeepsEveryOriginalAndWritesTheResultsBeside)
{
    fx::JpegFixture photo;
    photo.width = 64;
    photo.height = 48;
    photo.quality = 95;
    const fx::Bytes large = fx::BuildJpeg(photo);
    photo.width = 16;
    photo.height = 12;
    const fx::Bytes fits = fx::BuildJpeg(photo);
    Write("large.jpg", large);
    Write("fits.jpg", fits);
    OpenFiles();
    CToolResize tool(state, fx::BuiltInFormats());
    SizeTo(tool, 32, 32);
    tool.GetOptions().ScaleDown = true;
    // The tool took this from the open folder when it was built, so OpenFiles must come first.
    // Asserted, as the results would otherwise land elsewhere.
    ASSERT_EQ(tool.FolderOut, Platform::FileNameToWide(files.path.string()));
    // The same tool runs twice: its rows add up to four, and the folder's items are still the two
    // it was opened with, so 'large (2).jpg' is not resized in the second run.
    for (int run = 1; run <= 2; ++run)
        tool.Process(tool);

    const std::wstring fitsRow = L"fits.jpg: It fits the size already: left as it is.";
    // The second run finds 'large (2).jpg' taken as well and goes on to the next number.
    EXPECT_EQ(Rows(tool), (std::vector<std::wstring>{fitsRow, L"large.jpg: Written as 'large (2).jpg': the name was taken.",
                                                    fitsRow, L"large.jpg: Written as 'large (3).jpg': the name was taken."}));
    EXPECT_EQ(FilesBelow(files.path),
              (std::vector<std::string>{"fits.jpg", "large (2).jpg", "large (3).jpg", "large.jpg"}));
    EXPECT_EQ(fx::ReadBytes(files.path / "large.jpg"), large);
    EXPECT_EQ(fx::ReadBytes(files.path / "fits.jpg"), fits);
    EXPECT_EQ(Identify(files.path / "large (2).jpg"), "JPEG 32x24");
}

// A resize that fails (here a size whose rows could not be addressed) is the
// row's error, and nothing is written.
TEST_F(CToolResizeTest, AResizeThatFailsSaysSoOnItsRow)
{
    fx::BmpFixture tall;
    tall.width = 1;
    tall.height = 40000;
    const fx::Bytes bmp = fx::BuildBmp(tall);
    Write("tall.bmp", bmp);
    const fx::TempFolder output;
    OpenFiles();
    CToolResize tool(state, fx::BuiltInFormats());
    SizeTo(tool, CFilterResize::kMaxSide, CFilterResize::kMaxSide);
    // Off, so that both sides grow to kMaxSide; in proportion a picture 1 wide and 40000 high
    // would stay a narrow strip.
    tool.GetOptions().KeepAspect = false;
    tool.GetOptions().Filter = 1;
    tool.FolderOut = output.Wide("");
    tool.Process(tool);
    EXPECT_EQ(Rows(tool),
              (std::vector<std::wstring>{L"tall.bmp: Failed to create destination image. (std::bad_alloc) (failed)"}));
    EXPECT_TRUE(FilesBelow(output.path).empty());
    EXPECT_EQ(fx::ReadBytes(files.path / "tall.bmp"), bmp);
}

// An output folder where a file is cannot take the results: the run is
// refused before a picture is read, with a box that names the folder.
TEST_F(CToolResizeTest, AWriteThatFailsReplacesNothingAndSaysWhere)
{
    Write("a.bmp", fx::BuildBmp({}));
    const fx::TempFolder output;
    fx::WriteText(output.path / "file", "where the output folder should be");
    fx::RecordingMessageBoxHost boxes;
    OpenFiles();
    CToolResize tool(state, fx::BuiltInFormats());
    SizeTo(tool, 2, 2);
    tool.FolderOut = output.Wide("file");
    tool.Process(tool);
    // No rows at all, not a failed one: the refusal comes before the walk over the items.
    EXPECT_TRUE(Rows(tool).empty());
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_TRUE(boxes.shown[0].text.starts_with(L"The destination folder '" + output.Wide("file") +
                                                L"' cannot be opened or created."))
        << Platform::WideToUtf8(boxes.shown[0].text);
    EXPECT_EQ(fx::ReadText(output.path / "file"), "where the output folder should be");
    EXPECT_EQ(Identify(files.path / "a.bmp"), "BMP3 5x3");
}

// On a file system without hard links or a no-replace rename (FAT and exFAT
// through FUSE): a result in place replaces its picture, a result in another
// folder is a new file beside none replaced, and nothing hidden is left.
TEST_F(CToolResizeTest, ResizesWhereTheFileSystemHasNoHardLinks)
{
    fx::BmpFixture bmp;
    bmp.width = 40;
    bmp.height = 30;
    const fx::Bytes picture = fx::BuildBmp(bmp);
    for (const bool overwrite : {true, false}) {
        SCOPED_TRACE(overwrite ? "overwrite" : "into another folder");
        std::filesystem::remove_all(files.path);
        Write("a.bmp", picture);
        const fx::TempFolder output;
        // A file of the result's name is there already, so the round into another folder must
        // choose 'a (2).bmp' and leave this one alone.
        fx::WriteText(output.path / "a.bmp", "taken");
        OpenFiles();
        CToolResize tool(state, fx::BuiltInFormats());
        SizeTo(tool, 20, 20);
        tool.Overwrite = overwrite;
        tool.FolderOut = output.Wide("");
        {
            // Covers Process alone: the files are set up and checked without the restriction.
            const fx::NoHardLinks fat;
            tool.Process(tool);
        }
        // FilesBelow lists names with a leading dot too, so a temporary file left over would show.
        EXPECT_EQ(FilesBelow(files.path), std::vector<std::string>{"a.bmp"});
        if (overwrite) {
            EXPECT_EQ(Rows(tool), std::vector<std::wstring>{L"a.bmp: "});
            EXPECT_EQ(Identify(files.path / "a.bmp"), "BMP3 20x15");
        } else {
            EXPECT_EQ(Rows(tool), std::vector<std::wstring>{L"a.bmp: Written as 'a (2).bmp': the name was taken."});
            EXPECT_EQ(fx::ReadBytes(files.path / "a.bmp"), picture);
            EXPECT_EQ(FilesBelow(output.path), (std::vector<std::string>{"a (2).bmp", "a.bmp"}));
            EXPECT_EQ(fx::ReadText(output.path / "a.bmp"), "taken");
            EXPECT_EQ(Identify(output.path / "a (2).bmp"), "BMP3 20x15");
        }
    }
}

// A full disk fails the row with the system's reason and the path, the
// reason first: a long path would push it beyond what the row shows.
TEST_F(CToolResizeTest, AFullDiskSaysSoOnTheRow)
{
    const fx::FullFileSystem full;
    if (!full.Mounted())
        GTEST_SKIP() << "no right to mount a small file system";
    fx::BmpFixture bmp;
    bmp.width = 40;
    bmp.height = 30;
    Write("a.bmp", fx::BuildBmp(bmp));
    OpenFiles();
    CToolResize tool(state, fx::BuiltInFormats());
    SizeTo(tool, 20, 20);
    tool.FolderOut = full.folder.Wide("");
    tool.Process(tool);
    EXPECT_EQ(Rows(tool), std::vector<std::wstring>{L"a.bmp: No space left on device. The destination file '" +
                                                    full.folder.Wide("a.bmp") +
                                                    L"' cannot be opened or created. (failed)"});
    // No empty or partial a.bmp may stay behind after the failure.
    EXPECT_EQ(FilesBelow(full.folder.path), std::vector<std::string>{"filler"});
}

TEST_F(CToolResizeTest, TheSectionHoldsOnlyTheEightResizeValues)
{
    OpenFiles();
    {
        // The tool ends with this block, so the second one can have its values only from the
        // stored section.
        CToolResize tool(state, fx::BuiltInFormats());
        // The callback takes the place of the pages: it changes the options and returns 1, after
        // which the section is expected to hold them.
        RunToolWizard(tool, [&] {
            SizeTo(tool, 1000, 750);
            tool.Recurse = true;
            tool.Overwrite = true;
            tool.FolderOut = L"/elsewhere";
            return 1;
        });
    }
    const Platform::RegistryKey key = Platform::RegistryKey::CurrentUser().OpenSubKey(L"ResizeWizard");
    ASSERT_TRUE(key.IsOpen());
    std::vector<std::wstring> names = key.EnumValues();
    std::sort(names.begin(), names.end());
    // Recurse, Overwrite and FolderOut were changed too but must not be stored: a later run must
    // not replace pictures because an earlier one did.
    EXPECT_EQ(names, (std::vector<std::wstring>{L"Filter", L"Height", L"KeepAspect", L"ScaleDown", L"Type", L"Width",
                                                L"XPelsPerMeter", L"YPelsPerMeter"}));

    CToolResize again(state, fx::BuiltInFormats());
    RunToolWizard(again, [&] {
        // Checked inside the callback, so the stored values have to be in the tool before the
        // pages would open.
        EXPECT_EQ(again.GetOptions().Width, 1000);
        EXPECT_FALSE(again.Recurse);
        EXPECT_FALSE(again.Overwrite);
        // Again the open folder, not the '/elsewhere' of the first run.
        EXPECT_EQ(again.FolderOut, Platform::FileNameToWide(files.path.string()));
        return 2;
    });
}

} // namespace
