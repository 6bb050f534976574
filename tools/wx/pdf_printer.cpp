/*
 * Drives a printout by hand through the calls of a print run, with a cairo PDF page as the sheet.
 * PrintToPdf turns the paper size into points for the document and into device units for the
 * printout, sets the printout up, then prints page by page through a SheetDC. The bytes go through
 * a callback into a temporary file, which replaces the target only when the run succeeds. The
 * printout's setters come before OnPreparePrinting and its page info after it, because a printout
 * may count its pages from that layout.
 */
#include "tools/wx/pdf_printer.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <wx/dcgraph.h>
#include <wx/graphics.h>

#include "base/file.h"
#include "platform/pdf_document.h"
#include "platform/text.h"
#include "tools/wx/print_job.h"

namespace QV {
namespace {

constexpr double kPointsPerInch = 72;
constexpr double kTenthsOfMillimetrePerInch = 254;

// A graphics-context DC that reports a printer's sheet: wx's own takes its
// size from the context, which a PDF page's context does not know.
class SheetDCImpl : public wxGCDCImpl {
public:
    SheetDCImpl(wxDC* owner, wxGraphicsContext* context, wxSize size, int resolution)
        : wxGCDCImpl(owner, context), m_size(size), m_resolution(resolution)
    {
    }
    void DoGetSize(int* width, int* height) const override
    {
        if (width != nullptr)
            *width = m_size.x;
        if (height != nullptr)
            *height = m_size.y;
    }
    void DoGetSizeMM(int* width, int* height) const override
    {
        // Rounds back from device units: 2976 units at 360 per inch are 209.97 mm, reported as
        // 210.
        if (width != nullptr)
            *width = static_cast<int>(std::lround(m_size.x * 25.4 / m_resolution));
        if (height != nullptr)
            *height = static_cast<int>(std::lround(m_size.y * 25.4 / m_resolution));
    }
    wxSize GetPPI() const override { return wxSize(m_resolution, m_resolution); }

private:
    wxSize m_size;
    int m_resolution;
};

class SheetDC : public wxDC {
public:
    // Takes the context over.
    SheetDC(wxGraphicsContext* context, wxSize size, int resolution)
        : wxDC(new SheetDCImpl(this, context, size, resolution))
    {
    }
};

} // namespace

bool PrintToPdf(wxPrintout& printout, const wxPrintData& data, const std::wstring& path, IStatus& status, int from,
                int to, int resolution)
{
    SIZE paper = GetPaperSize(data);
    // GetPaperSize gives the sheet upright, so landscape swaps the sides before any size is
    // derived from them.
    if (data.GetOrientation() == wxLANDSCAPE)
        std::swap(paper.cx, paper.cy);
    const double widthPoints = paper.cx * kPointsPerInch / kTenthsOfMillimetrePerInch;
    const double heightPoints = paper.cy * kPointsPerInch / kTenthsOfMillimetrePerInch;
    // A4 is 2100 by 2970 tenths of a millimetre: at 360 units per inch that makes 2976 by 4209
    // units, and about 595.3 by 841.9 points for the document.
    const wxSize pixels(static_cast<int>(std::lround(paper.cx * resolution / kTenthsOfMillimetrePerInch)),
                        static_cast<int>(std::lround(paper.cy * resolution / kTenthsOfMillimetrePerInch)));

    // Declared before the document, whose write callback keeps a reference to it.
    CFileTemp file;
    if (!file.OpenWrite(path)) {
        status.SetItemError(L"'" + path + L"': cannot be written");
        return false;
    }
    bool printed = false;
    try {
        Platform::PdfDocument document(
            [&file](const unsigned char* bytes, std::size_t size) {
                DWORD written = 0;
                // A short write counts as a failure too.
                return file.Write(bytes, static_cast<DWORD>(size), &written) && written == size;
            },
            widthPoints, heightPoints);
        document.SetTitle(printout.GetTitle().ToStdWstring());
        wxGraphicsContext* context =
            wxGraphicsRenderer::GetCairoRenderer()->CreateContextFromNativeContext(document.GetCairoContext());
        // Device units of the resolution from here on, as on a printer.
        context->Scale(kPointsPerInch / resolution, kPointsPerInch / resolution);
        // Declared after the document, so it is destroyed first, while the cairo context it draws
        // on still exists.
        SheetDC dc(context, pixels, resolution);

        printout.SetPPIScreen(wxGetDisplayPPI());
        printout.SetPPIPrinter(resolution, resolution);
        printout.SetPageSizePixels(pixels.x, pixels.y);
        printout.SetPaperRectPixels(wxRect(pixels));
        int widthMM = 0;
        int heightMM = 0;
        dc.GetSizeMM(&widthMM, &heightMM);
        printout.SetPageSizeMM(widthMM, heightMM);
        printout.SetDC(&dc);
        printout.OnPreparePrinting();
        int minPage = 0;
        int maxPage = 0;
        int pageFrom = 0;
        int pageTo = 0;
        printout.GetPageInfo(&minPage, &maxPage, &pageFrom, &pageTo);
        // Only two zeros mean the printout's own choice; other ranges are clamped. In a job of 5
        // pages, 2 to 9 becomes 2 to 5, while 7 to 9 becomes 7 to 5, which prints nothing and
        // returns false.
        if (from == 0 && to == 0) {
            from = pageFrom;
            to = pageTo;
        }
        from = std::max(from, minPage);
        to = std::min(to, maxPage);
        printout.OnBeginPrinting();
        printed = from <= to && printout.OnBeginDocument(from, to);
        if (printed) {
            // A page that HasPage denies ends the loop without failing the run; a false from
            // OnPrintPage fails it.
            for (int page = from; page <= to && printed && printout.HasPage(page); ++page) {
                dc.StartPage();
                printed = printout.OnPrintPage(page);
                dc.EndPage();
                document.ShowPage();
            }
            printout.OnEndDocument();
        }
        printout.OnEndPrinting();
        // The DC is local and the printout outlives it, so the pointer must not stay behind.
        printout.SetDC(nullptr);
        if (printed)
            document.Finish();
    } catch (const std::runtime_error& error) {
        // The document could not be made or written.
        printout.SetDC(nullptr);
        status.SetItemError(Platform::Utf8ToWide(error.what()));
        printed = false;
    }
    // Each failure after the file was opened ends here, and Abort leaves the target path
    // untouched. On success the result of Close decides.
    if (!printed) {
        file.Abort();
        return false;
    }
    return file.Close(&status);
}

} // namespace QV
