/*
 * Runs CToolContactSheet over small generated pictures in a temporary folder and checks the sheets
 * it leaves on disk, the row it reports for each picture, and the settings it stores. A test
 * usually sets the grid in the shared print job, writes its pictures, opens the folder, has the
 * fixture build a tool from that job, and runs it. The job has to be set first, because the tool
 * works on a copy of its own. Sheet contents are read back with ImageMagick, so they are not
 * judged by the program's own decoders.
 */
#include "tools/tool_contact_sheet.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/application.h"
#include "base/full_file_system.h"
#include "base/property_archive_registry.h"
#include "base/recording_message_box_host.h"
#include "base/tool_output.h"
#include "formats/built_in_formats.h"
#include "tools/print_folder_fixture.h"
#include "tools/tool_folder_fixture.h"
#include "ui/dialogs/image_loader_choice.h"
#include "support/test_labels.h"

namespace {

using namespace QV;
namespace fx = QV::Test;

// The expected "600 400" from identify and the "600 x 400" in the summary text spell this size
// out, so they must change with it.
constexpr SIZE kSheet{600, 400};

// Sheets of 600 x 400 in PNG into "out", 3 x 2 cells, no annotation lines.
class CToolContactSheetTest : public fx::ToolFolderFixture {
protected:
    CToolContactSheetTest()
    {
        job.Columns = 3;
        job.Rows = 2;
        job.Annotations = {};
    }

    // Solid BMP files "01.bmp" and on, red, the last `blue` of them blue.
    void WriteImages(int count, int blue = 0)
    {
        // Numbers are padded to two digits so that the names sort in the order of creation; the
        // pixel checks rely on this to know which picture fills which cell.
        for (int i = 1; i <= count; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "%02d.bmp", i);
            // With count 7 and blue 1 the test is i > 6, so only "07.bmp" is blue; with the
            // default of 0 it is never true and all are red.
            fx::WriteText(files.path / name, fx::BmpFile(30, 20, i > count - blue ? fx::kBluePixel : fx::kRedPixel));
        }
    }

    // Sheets in the format of `key`.
    std::unique_ptr<CToolContactSheet> Tool(const wchar_t* key = kPngFormat.Key)
    {
        auto tool = std::make_unique<CToolContactSheet>(job, kSheet);
        tool->OutputFolder = output.Wide("out");
        tool->BaseName = L"base";
        format.FillLoaderList();
        // The choice is made by key, not by a fixed index, so it does not depend on the order of
        // the list. `format` belongs to the fixture, so a test can still ask it for the chosen
        // factory and loader after this returns.
        for (int i = 0; i < static_cast<int>(format.GetEntries().size()); ++i)
            if (format.GetFactory(i)->GetKey() == key)
                format.EnsureLoader(i);
        EXPECT_NE(format.GetLoader(), nullptr);
        tool->SetFormat(format.GetCurrentFactory(), RefPtr<IImageLoader>(format.GetLoader()));
        return tool;
    }
    std::vector<std::string> Written() const { return FilesBelow(output.path / "out"); }
    // The colour at the sheet's pixel as ImageMagick reads it, "RRGGBB".
    std::string PixelOf(const char* sheet, int x, int y) const
    {
        const std::string path = (output.path / "out" / sheet).string();
        // If the command gives no output, the fallback text fails the colour comparison and names
        // the likely cause in the test's message.
        return fx::ToolOutput("convert '" + path + "' -format '%[hex:p{" + std::to_string(x) + "," +
                              std::to_string(y) + "}]' info:")
            .value_or("ImageMagick is missing");
    }
    // The middle of the cell at the index of a sheet, as the tool lays it out.
    POINT Middle(CToolContactSheet& tool, int index) const
    {
        // Asks the tool's job and not the fixture's, since the tool drops the margins from its own
        // copy and the cells are laid out from that.
        const POINT origin = tool.GetJob().GetCellOrigin(index);
        const SIZE cell = tool.GetJob().GetCellSize();
        return POINT{origin.x + cell.cx / 2, origin.y + cell.cy / 2};
    }

    fx::TempFolder output;
    CPrintFolder job{state, fx::BuiltInFormats()};
    ImageLoaderChoice format{fx::BuiltInFormats(), L"ContactSheetWizard"};
    fx::RecordingMessageBoxHost boxes;
};

QV_TEST_STARTS_THREADS(CToolContactSheetTest, FullSheetsAreWrittenInTurnAndTheLastPartSheetStartsCleared);

TEST_F(CToolContactSheetTest, FullSheetsAreWrittenInTurnAndTheLastPartSheetStartsCleared)
{
    WriteImages(7, 1);
    OpenFiles();
    auto tool = Tool();
    tool->Process(*tool);
    EXPECT_TRUE(boxes.shown.empty());
    ASSERT_EQ(Written(), (std::vector<std::string>{"base 1.png", "base 2.png"}));
    EXPECT_EQ(fx::ToolOutput("identify -format '%w %h' '" + (output.path / "out/base 2.png").string() + "'"),
              "600 400");
    // Cells count from 0 in a grid of 3 x 2, so 5 is the last one. Seven pictures fill all six
    // cells of the first sheet and leave one for cell 0 of the second.
    const POINT first = Middle(*tool, 0);
    const POINT second = Middle(*tool, 1);
    const POINT last = Middle(*tool, 5);
    EXPECT_EQ(PixelOf("base 1.png", first.x, first.y), "FF0000");
    EXPECT_EQ(PixelOf("base 1.png", last.x, last.y), "FF0000");
    EXPECT_EQ(PixelOf("base 2.png", first.x, first.y), "0000FF") << "the seventh image";
    // Cell 1 was red on the first sheet, so white here shows that the second sheet did not start
    // from the first one's pixels.
    EXPECT_EQ(PixelOf("base 2.png", second.x, second.y), "FFFFFF") << "no image of the first sheet left over";
    for (const auto& item : tool->GetItems())
        EXPECT_FALSE(item->failed) << Platform::WideToUtf8(item->name);
}

QV_TEST_STARTS_THREADS(CToolContactSheetTest, SheetsPerImageCountFollowTheGrid);

TEST_F(CToolContactSheetTest, SheetsPerImageCountFollowTheGrid)
{
    struct Case {
        int images;
        bool onePerPage;
        std::vector<std::string> files;
    };
    // Six pictures fill one grid of 3 x 2 exactly, and no empty second sheet may follow. One per
    // page gives three sheets for three pictures, and no pictures give no sheet.
    for (const Case& c : {Case{6, false, {"base 1.png"}}, Case{3, true, {"base 1.png", "base 2.png", "base 3.png"}},
                          Case{0, false, {}}}) {
        SCOPED_TRACE(testing::Message() << c.images << " images, one per page " << c.onePerPage);
        // Both folders are emptied for each case: pictures left over would be counted again, and
        // sheets left over would push the new ones on to higher numbers.
        std::filesystem::remove_all(files.path);
        std::filesystem::create_directories(files.path);
        std::filesystem::remove_all(output.path / "out");
        WriteImages(c.images);
        OpenFiles();
        job.PrintOnePerPage = c.onePerPage;
        auto tool = Tool();
        tool->Process(*tool);
        EXPECT_EQ(Written(), c.files);
    }
}

QV_TEST_STARTS_THREADS(CToolContactSheetTest, AnUnreadableImageTakesNoCellAndTheRunGoesOn);

TEST_F(CToolContactSheetTest, AnUnreadableImageTakesNoCellAndTheRunGoesOn)
{
    // One row of three columns makes three cells. If the unreadable file took one, "03.bmp" would
    // need a second sheet.
    job.Rows = 1;
    WriteImages(3);
    // The name sorts between "02.bmp" and "03.bmp", so the failure comes in the middle of a sheet
    // and a good picture still has to follow it.
    fx::WriteText(files.path / "02a.bmp", "no picture");
    OpenFiles();
    auto tool = Tool();
    tool->Process(*tool);
    EXPECT_EQ(Written(), (std::vector<std::string>{"base 1.png"})) << "three readable images fill one sheet";
    EXPECT_EQ(Rows(*tool), (std::vector<std::wstring>{
                               L"01.bmp: ", L"02.bmp: ",
                               L"02a.bmp: Failed to load, possibly not an image or unsupported image type (failed)",
                               L"03.bmp: "}));
}

QV_TEST_STARTS_THREADS(CToolContactSheetTest, ASheetThatCannotBeWrittenIsReportedAndItsNumberIsNotReused);

TEST_F(CToolContactSheetTest, ASheetThatCannotBeWrittenIsReportedAndItsNumberIsNotReused)
{
    // Writes as the PNG format does, but fails the first sheet.
    class FailsFirstSheet : public CLoadBase {
    public:
        explicit FailsFirstSheet(IImageLoader& png) : m_png(&png) {}
        // The sources are not read through the loader given to SetFormat, so refusing here does
        // not disturb the run.
        bool Read(const std::wstring&, IStreamIn&, IImageStream&, IStatus&) override { return false; }
        bool Write(const std::wstring& name, IStreamOut& stream, const Image& image, IStatus& status) override
        {
            // The first call compares 0 > 0 and stops before the PNG loader is reached, yet the
            // counter still moves to 1, so later calls pass through. The status is left untouched,
            // which is why the row carries the general message without a reason.
            return m_writes++ > 0 && m_png->Write(name, stream, image, status);
        }
        std::wstring GetTitle() override { return L"PNG, failing once"; }

    private:
        RefPtr<IImageLoader> m_png;
        int m_writes = 0;
    };
    job.Rows = 1;
    job.Columns = 1;
    WriteImages(2);
    OpenFiles();
    auto tool = Tool();
    // Replaces the loader that Tool() set but keeps the PNG factory, so the sheets are still named
    // ".png".
    tool->SetFormat(format.GetCurrentFactory(), RefPtr<IImageLoader>(new RefObj<FailsFirstSheet>(*format.GetLoader())));
    tool->Process(*tool);
    // With one cell per sheet, each picture has a sheet to itself, and the failed write shows on
    // the row of "01.bmp" alone.
    EXPECT_EQ(Rows(*tool), (std::vector<std::wstring>{L"01.bmp: Failed to save image. (failed)", L"02.bmp: "}));
    EXPECT_EQ(Written(), std::vector<std::string>{"base 2.png"});
}

QV_TEST_STARTS_THREADS(CToolContactSheetTest, ASheetOnAFullDiskGivesTheSystemsReason);

// A sheet written onto a full disk fails with the system's reason, not with
// what the codec made of the refused write (libjpeg's "out of disk space?",
// libpng's error), and leaves nothing on the disk.
TEST_F(CToolContactSheetTest, ASheetOnAFullDiskGivesTheSystemsReason)
{
    const fx::FullFileSystem full;
    if (!full.Mounted())
        GTEST_SKIP() << "no right to mount a small file system";
    job.Rows = 1;
    job.Columns = 1;
    WriteImages(1);
    OpenFiles();
    for (const wchar_t* key : {kPngFormat.Key, kJpegFormat.Key}) {
        SCOPED_TRACE(Platform::WideToUtf8(key));
        auto tool = Tool(key);
        // An empty name stands for the folder itself, so the sheet goes straight onto the full
        // disk.
        tool->OutputFolder = full.folder.Wide("");
        tool->Process(*tool);
        EXPECT_EQ(Rows(*tool), (std::vector<std::wstring>{L"01.bmp: Failed to save image. No space left on device (failed)"}));
        EXPECT_EQ(FilesBelow(full.folder.path), std::vector<std::string>{"filler"});
    }
}

QV_TEST_STARTS_THREADS(CToolContactSheetTest, ASecondRunKeepsTheSheetsOfTheFirst);

// The sheets take the next free numbers, also past a name something else
// holds; the walk never takes an earlier run's sheets for pictures.
TEST_F(CToolContactSheetTest, ASecondRunKeepsTheSheetsOfTheFirst)
{
    job.Rows = 1;
    job.Columns = 1;
    WriteImages(2);
    OpenFiles();
    // The sheets go below the folder that is walked, unlike in the other tests, so a recursive
    // second run could come across them.
    const std::filesystem::path out = files.path / "sheets";
    {
        auto tool = Tool();
        tool->OutputFolder = files.Wide("sheets");
        tool->Recurse = true;
        tool->Process(*tool);
    }
    ASSERT_EQ(FilesBelow(out), (std::vector<std::string>{"base 1.png", "base 2.png"}));
    // Kept to compare the bytes at the end, since the list of names alone would not show that a
    // sheet had been overwritten.
    const std::string first = fx::ReadText(out / "base 1.png");
    std::filesystem::create_directory(out / "base 4.png");
    OpenFiles();
    auto tool = Tool();
    tool->OutputFolder = files.Wide("sheets");
    tool->Recurse = true;
    tool->Process(*tool);

    EXPECT_EQ(Rows(*tool), (std::vector<std::wstring>{L"01.bmp: ", L"02.bmp: "}));
    // Numbers 1 and 2 are taken by the first run, 3 is free, 4 is held by the folder, so the
    // second picture gets 5. The folder itself is missing from the list because FilesBelow gives
    // only files.
    EXPECT_EQ(FilesBelow(out), (std::vector<std::string>{"base 1.png", "base 2.png", "base 3.png", "base 5.png"}));
    EXPECT_EQ(fx::ReadText(out / "base 1.png"), first);
}

TEST_F(CToolContactSheetTest, ASheetOfNoWidthReportsEveryImageAndWritesNothing)
{
    WriteImages(7);
    OpenFiles();
    auto tool = Tool();
    // No sheet can be created at this width. Seven pictures are more than one sheet holds, so the
    // checks also cover those that would have gone on the second.
    tool->SheetWidth = 0;
    tool->Process(*tool);
    EXPECT_TRUE(Written().empty());
    ASSERT_EQ(tool->GetItems().size(), 7u);
    for (const auto& item : tool->GetItems())
        EXPECT_EQ(item->message, L"Failed to create destination image.");
}

TEST_F(CToolContactSheetTest, AnOutputFolderThatCannotBeMadeEndsTheRunWithItsError)
{
    WriteImages(2);
    OpenFiles();
    // A plain file stands where a parent folder is needed, so "file/out" cannot be created.
    fx::WriteText(output.path / "file", "in the way");
    auto tool = Tool();
    tool->OutputFolder = output.Wide("file/out");
    tool->Process(*tool);
    ASSERT_EQ(boxes.shown.size(), 1u);
    // The fixed text up to the quote has 24 characters, and 6 more from the start of the path make
    // 30. The rest of the message is not compared.
    EXPECT_EQ(boxes.shown[0].text.substr(0, 30), L"The destination folder '" + output.Wide("").substr(0, 6));
    EXPECT_EQ(boxes.shown[0].style, MB_OK | MB_ICONHAND | MB_HELP);
    EXPECT_TRUE(tool->GetItems().empty());
}

QV_TEST_STARTS_THREADS(CToolContactSheetTest, TheSheetsDropPageNumbersAndMarginsAndTheNameComesWithANumberAppended);

TEST_F(CToolContactSheetTest, TheSheetsDropPageNumbersAndMarginsAndTheNameComesWithANumberAppended)
{
    job.ShowPageNumbers = true;
    job.PrintMargin = RECT{1000, 1000, 1000, 1000};
    // Built directly, because Tool() would replace the default BaseName that is checked below.
    CToolContactSheet tool(job, kSheet);
    EXPECT_FALSE(tool.GetJob().ShowPageNumbers);
    EXPECT_EQ(tool.GetJob().PrintMargin.left, 0);
    EXPECT_EQ(tool.GetJob().PrintMargin.bottom, 0);
    EXPECT_TRUE(job.ShowPageNumbers) << "the print view's own options stay";
    EXPECT_EQ(tool.BaseName, L"ContactSheet");

    // A dot in the base name is no extension to replace.
    WriteImages(7);
    OpenFiles();
    auto dotted = Tool();
    dotted->BaseName = L"proofs.v2";
    dotted->Process(*dotted);
    EXPECT_EQ(Written(), (std::vector<std::string>{"proofs.v2 1.png", "proofs.v2 2.png"}));
}

TEST_F(CToolContactSheetTest, KeepsOnlyWhatItReadsBackAndWritesTheLayoutBeside)
{
    {
        auto tool = Tool();
        tool->Recurse = true;
        tool->Position = 4;
        tool->Template = L"grid";
        tool->SheetWidth = 320;
        tool->BaseName = L"other";
        // Changes only this tool's copy of the job; the fixture's job keeps its 3 columns, which
        // `next` is built from.
        tool->GetJob().Columns = 7;
        CPropertyArchiveRegistry archive(CToolContactSheet::GetSection(), true);
        tool->Write(archive);
    }
    CToolContactSheet next(job, kSheet);
    {
        CPropertyArchiveRegistry archive(CToolContactSheet::GetSection(), false);
        ASSERT_TRUE(archive.IsOpen());
        next.Read(archive);
        // Reading the stored 7 directly proves that the layout was written, so the 3 columns
        // checked at the end mean that Read passes it over, not that it was missing.
        LONG columns = 0;
        ASSERT_TRUE(archive.StartReadSection(L"Options"));
        EXPECT_TRUE(archive.ReadLong(L"Columns", columns));
        EXPECT_EQ(columns, 7);
    }
    EXPECT_TRUE(next.Recurse);
    EXPECT_EQ(next.Position, 4);
    EXPECT_EQ(next.Template, L"grid");
    EXPECT_EQ(next.OutputFolder, output.Wide("out"));
    EXPECT_EQ(next.SheetWidth, kSheet.cx) << "the size starts from its default";
    EXPECT_EQ(next.BaseName, L"ContactSheet");
    EXPECT_EQ(next.GetJob().Columns, 3) << "the layout comes from the print view";
}

TEST_F(CToolContactSheetTest, TheSummaryNamesTheFilesTheSizeTheFolderAndTheFormat)
{
    auto tool = Tool();
    tool->ComposeAboutText();
    EXPECT_EQ(tool->GetAboutText(), L"All files will be added to a set of contact sheets\r\n\r\nEach contact sheet will "
                                    L"be 600 x 400 pixels\r\n\r\nFiles will be written to " +
                                        output.Wide("out") + L"\r\n\r\nFiles will be saved in " +
                                        format.GetCurrentFactory()->GetTitle() + L" format");
    // The text is composed again after the change; its first 9 characters, the space included, now
    // differ from the "All files" of the first one.
    tool->SelectedOnly = true;
    tool->ComposeAboutText();
    EXPECT_EQ(tool->GetAboutText().substr(0, 9), L"Selected ");
}

} // namespace
