/*
 * Prints a contact sheet job through PrintToPdf into a temporary folder and judges the outcome
 * from outside, by running poppler's command-line tools on the PDF. The usual path is to fill the
 * folder, adjust the job or the print data, call Print, then read back page count, sheet size,
 * text or rendered pixels. A test that finds its tool missing is skipped instead of failing. The
 * last two tests need no tool: one prints to an impossible path, the other checks how wxPrintData
 * is turned into the job's own device settings.
 */
#include "tools/wx/print_job.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>

#include <wx/image.h>

#include "base/recording_status.h"
#include "base/tool_output.h"
#include "tools/print_folder_fixture.h"
#include "tools/wx/pdf_printer.h"

namespace {

using namespace QV;
namespace fx = QV::Test;

// The job printed into a PDF file on A4 paper, and what poppler's tools read from it.
class CPrintJobTest : public fx::PrintFolderFixture {
protected:
    // Fixed paper, since the default depends on the machine and the size test expects exact A4
    // figures.
    CPrintJobTest() { data.SetPaperId(wxPAPER_A4); }

    // Returns void because ASSERT_TRUE leaves the function it stands in. With from and to left at
    // 0 the whole job is printed.
    void Print(int from = 0, int to = 0)
    {
        CPrintJob printout(job, L"Proofs");
        fx::RecordingStatus status;
        ASSERT_TRUE(PrintToPdf(printout, data, pdf, status, from, to)) << testing::PrintToString(status.calls);
    }
    // Empty when the command gives no result, which callers take as the tool not being installed.
    // The path is put in single quotes for the shell.
    std::optional<std::string> Tool(const std::string& command) const
    {
        return fx::ToolOutput(command + " '" + temp.Native("job.pdf") + "'");
    }

    wxPrintData data;
    // Initialised from temp, which the base class has already constructed by then.
    std::wstring pdf = temp.Wide("job.pdf");
};

// Ten pictures at nine to a sheet give two pages. A4 is 210 x 297 mm, and 210 / 25.4 * 72 =
// 595.276 points.
TEST_F(CPrintJobTest, PagesAndSheetAsPdfinfoReadsThem)
{
    MakeFolder(10);
    Print();
    // With a page range pdfinfo prints a size for each page, hence the field "Page    1 size" with
    // its padded number. The range may reach beyond the last page.
    const auto info = Tool("pdfinfo -f 1 -l 9");
    if (!info)
        GTEST_SKIP() << "pdfinfo (poppler-utils) is not installed";
    EXPECT_EQ(fx::ToolOutputField(*info, "Pages"), "2") << *info;
    EXPECT_EQ(fx::ToolOutputField(*info, "Page    1 size"), "595.276 x 841.89 pts (A4)");
    EXPECT_EQ(fx::ToolOutputField(*info, "Title"), "Proofs");

    // Prints again over the same PDF. The tool answered above, so its second result is used
    // without a check.
    data.SetOrientation(wxLANDSCAPE);
    Print();
    EXPECT_EQ(fx::ToolOutputField(*Tool("pdfinfo -f 1 -l 9"), "Page    1 size"), "841.89 x 595.276 pts (A4)");
    EXPECT_GT(job.GetPageRect().right, job.GetPageRect().bottom) << "laid out for the turned sheet";
}

// 25 pictures fill 9 + 9 + 7 cells, three pages. Printing 2 to 3 gives a PDF of two pages that
// still carry their numbers within the whole job.
TEST_F(CPrintJobTest, OnlyTheChosenPagesArePrinted)
{
    MakeFolder(25);
    Print(2, 3);
    const auto info = Tool("pdfinfo");
    if (!info)
        GTEST_SKIP() << "pdfinfo (poppler-utils) is not installed";
    EXPECT_EQ(fx::ToolOutputField(*info, "Pages"), "2");
    // The trailing "-" sends the text to standard output. A failed call becomes an empty string,
    // which the searches for pages 2 and 3 then report.
    const std::string printed = fx::ToolOutput("pdftotext '" + temp.Native("job.pdf") + "' -").value_or("");
    EXPECT_EQ(printed.find("Page 1 of 3"), std::string::npos) << printed;
    EXPECT_NE(printed.find("Page 2 of 3"), std::string::npos) << printed;
    EXPECT_NE(printed.find("Page 3 of 3"), std::string::npos) << printed;
}

TEST_F(CPrintJobTest, TextBeyondAsciiStaysText)
{
    MakeFolder(1);
    // Accents, a dash and Greek letters have to come back as characters, so glyphs drawn as mere
    // shapes would fail here.
    job.Footer = L"Fußnote — Ελληνικά 2026";
    job.Header = L"Überschrift";
    Print();
    const auto text = fx::ToolOutput("pdftotext '" + temp.Native("job.pdf") + "' -");
    if (!text)
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    EXPECT_NE(text->find("Fußnote — Ελληνικά 2026"), std::string::npos) << *text;
    EXPECT_NE(text->find("Überschrift"), std::string::npos) << *text;
}

TEST_F(CPrintJobTest, CellsAreWhereTheLayoutPutsThem)
{
    // Red pictures as wide as their cells, no text anywhere.
    MakeFolder(9, fx::SolidThumbnail(40, 30, fx::kRedPixel));
    job.Annotations = {};
    job.ShowHeader = false;
    job.ShowFooter = false;
    job.ShowPageNumbers = false;
    Print();
    // -singlefile keeps the page number out of the name, so the output is exactly page.png.
    if (!fx::ToolOutput("pdftoppm -png -r 50 -f 1 -l 1 -singlefile '" + temp.Native("job.pdf") + "' '" +
                        temp.Native("page") + "'"))
        GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
    // wxImage can load a PNG only with its handler registered, and it takes ownership of the one
    // added.
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr)
        wxImage::AddHandler(new wxPNGHandler);
    wxImage page;
    ASSERT_TRUE(page.LoadFile(temp.Native("page.png"), wxBITMAP_TYPE_PNG));
    // Device units of the PDF's 360 dots per inch to pixels of 50.
    const auto at = [&](int x, int y) {
        // Multiplied before dividing, as integer 50 / 360 would be 0. For example, x = 720 gives
        // pixel 100.
        const int px = x * 50 / 360;
        const int py = y * 50 / 360;
        return std::array<int, 3>{page.GetRed(px, py), page.GetGreen(px, py), page.GetBlue(px, py)};
    };
    const RECT printable = job.GetPrintableRect();
    const SIZE cell = job.GetCellSize();
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            SCOPED_TRACE(testing::Message() << "cell " << column << ", " << row);
            // Cells follow each other without a gap in the layout. The white strip between
            // pictures lies inside the cell, so column 2 starts at exactly twice the cell width.
            const int left = printable.left + column * cell.cx;
            const int top = printable.top + row * cell.cy;
            EXPECT_EQ(at(left + cell.cx / 2, top + cell.cy / 2), (std::array<int, 3>{255, 0, 0}));
            // The spacing between the cells stays paper.
            EXPECT_EQ(at(left + 4, top + cell.cy / 2), (std::array<int, 3>{255, 255, 255}));
        }
    }
    // 20 units are almost three pixels at this resolution, enough to be clear of the printable
    // area's edge.
    EXPECT_EQ(at(printable.left - 20, printable.top - 20), (std::array<int, 3>{255, 255, 255})) << "the margin";
}

// The parent folder does not exist, and printing must report failure without creating it.
TEST_F(CPrintJobTest, AFileThatCannotBeWrittenFailsAndLeavesNothing)
{
    MakeFolder(1);
    CPrintJob printout(job, L"Proofs");
    fx::RecordingStatus status;
    const std::wstring path = temp.Wide("missing folder/job.pdf");
    EXPECT_FALSE(PrintToPdf(printout, data, path, status));
    EXPECT_FALSE(std::filesystem::exists(temp.path / "missing folder"));
}

// Paper sizes are in tenths of a millimetre: Letter's 8.5 inches are 215.9 mm, so 2159. Width and
// length stay those of the upright sheet, and the turn is carried by the orientation alone.
TEST_F(CPrintJobTest, ThePrintDataGivesThePrinter)
{
    wxPrintData letter;
    letter.SetPaperId(wxPAPER_LETTER);
    letter.SetOrientation(wxLANDSCAPE);
    letter.SetQuality(600);
    letter.SetPrinterName("Office");
    const PrinterDevMode devMode = DevModeFromPrintData(letter);
    EXPECT_EQ(devMode.deviceName, L"Office");
    EXPECT_EQ(devMode.paperWidth, 2159);
    EXPECT_EQ(devMode.paperLength, 2794);
    EXPECT_EQ(devMode.orientation, PrinterDevMode::DMORIENT_LANDSCAPE);
    EXPECT_EQ(devMode.printQuality, 600);
    // wxWidgets' named qualities are negative constants, not resolutions, so the device settings
    // keep their default.
    letter.SetQuality(wxPRINT_QUALITY_HIGH);
    EXPECT_EQ(DevModeFromPrintData(letter).printQuality, PrinterDevMode{}.printQuality) << "not dots per inch";
    const SIZE paper = GetPaperSize(wxPrintData());
    EXPECT_TRUE(paper.cx == 2100 || paper.cx == 2159) << "GTK's default: A4 or US Letter, " << paper.cx;
}

} // namespace
