/*
 * Connects wx's print run to the folder print job and translates wx's print data into the job's
 * units. OnPreparePrinting lays the job out from the sizes the printout was given, which
 * GetPageInfo needs for its page count, and OnPrintPage then draws single pages through the DC's
 * cairo context. GetPaperSize supplies the sheet for DevModeFromPrintData and for printing into a
 * PDF.
 */
#include "tools/wx/print_job.h"

#include <wx/dc.h>
#include <wx/paper.h>

#include "imaging/wx/dc_cairo.h"
#include "platform/cairo_dc.h"
#include "platform/wx/printers.h"

CPrintJob::CPrintJob(CPrintFolder& job, const std::wstring& title) : wxPrintout(title), m_job(job) {}

void CPrintJob::OnPreparePrinting()
{
    int resolutionX = 0;
    int resolutionY = 0;
    GetPPIPrinter(&resolutionX, &resolutionY);
    int width = 0;
    int height = 0;
    GetPageSizePixels(&width, &height);
    // The paper's rectangle starts where the printable page starts, or before it.
    const wxRect paper = GetPaperRectPixels();
    // The job wants the unprintable margin as a positive offset: a paper rectangle starting at -50
    // gives 50.
    const PrintDeviceCaps caps{paper.width, paper.height, -paper.x, -paper.y, width, height, resolutionX, resolutionY};
    m_job.Layout(&caps);
}

void CPrintJob::GetPageInfo(int* minPage, int* maxPage, int* pageFrom, int* pageTo)
{
    *minPage = 1;
    *maxPage = m_job.GetLastPageCount();
    *pageFrom = 1;
    *pageTo = m_job.GetLastPageCount();
}

bool CPrintJob::OnPrintPage(int page)
{
    wxDC* dc = GetDC();
    void* cairo = dc != nullptr ? QV::GetCairoContext(*dc) : nullptr;
    if (cairo == nullptr)
        return false;
    QV::Platform::CairoDC canvas(cairo);
    // The sheet in device units onto the whole surface, whatever units the
    // surface has (a printer's page is in points).
    const wxRect paper = GetPaperRectPixels();
    int width = 0;
    int height = 0;
    GetPageSizePixels(&width, &height);
    // The paper's sides are divisors below, so an empty sheet stops the printing here.
    if (paper.width <= 0 || paper.height <= 0 || width <= 0 || height <= 0)
        return false;
    const QV::Platform::CairoDC::Extents surface = canvas.GetClipExtents();
    const double scaleX = (surface.right - surface.left) / paper.width;
    const double scaleY = (surface.bottom - surface.top) / paper.height;
    // Moves the page's origin in by the margin. With a paper 1000 wide from -50, a page 900 wide
    // and a surface from 0 to 500, the scale is 0.5 and the page covers 25 to 475.
    const double left = surface.left - paper.x * scaleX;
    const double top = surface.top - paper.y * scaleY;
    canvas.SetMapping(SIZE{width, height},
                      QV::Platform::CairoDC::Extents{left, top, left + width * scaleX, top + height * scaleY});
    m_job.PrePrintPage(page, canvas);
    const bool printed = m_job.PrintPage(page, canvas);
    // Runs even after a failed page, so that each PrePrintPage has its counterpart.
    m_job.PostPrintPage(page, canvas);
    return printed;
}

SIZE GetPaperSize(const wxPrintData& data)
{
    if (data.GetPaperId() != wxPAPER_NONE && wxThePrintPaperDatabase != nullptr) {
        if (const wxPrintPaperType* paper = wxThePrintPaperDatabase->FindPaperType(data.GetPaperId()))
            return SIZE{paper->GetWidth(), paper->GetHeight()};
    }
    // wxPrintData gives whole millimetres: 210 by 297 becomes 2100 by 2970.
    const wxSize millimetres = data.GetPaperSize();
    if (millimetres.x > 0 && millimetres.y > 0)
        return SIZE{millimetres.x * 10, millimetres.y * 10};
    return QV::Platform::DefaultPaperSize();
}

PrinterDevMode DevModeFromPrintData(const wxPrintData& data)
{
    PrinterDevMode devMode;
    devMode.deviceName = data.GetPrinterName().ToStdWstring();
    // The sheet stays upright here; orientation travels separately, so the sides must not be
    // swapped as well.
    const SIZE paper = GetPaperSize(data);
    devMode.paperWidth = paper.cx;
    devMode.paperLength = paper.cy;
    devMode.orientation =
        data.GetOrientation() == wxLANDSCAPE ? PrinterDevMode::DMORIENT_LANDSCAPE : PrinterDevMode::DMORIENT_PORTRAIT;
    // Negative qualities are draft to high, not dots per inch.
    if (data.GetQuality() > 0)
        devMode.printQuality = data.GetQuality();
    return devMode;
}
