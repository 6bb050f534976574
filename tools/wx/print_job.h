// The platform's print job over the folder print job: the wxPrintout that
// the print dialog's printer drives, and so does printing into a PDF file
// without a dialog (tools/wx/pdf_printer.h). The job is laid out for the
// device it prints on and draws each page onto the device's cairo context,
// its sheet mapped onto the whole page surface, so that a printer of any
// resolution gets the pages the preview shows. UI thread.
#pragma once

#include <string>

#include <wx/cmndata.h>
#include <wx/print.h>

#include "tools/print_folder.h"

class CPrintJob : public wxPrintout {
public:
    // The job outlives the printout; `title` names the document for the printer.
    CPrintJob(CPrintFolder& job, const std::wstring& title);

    // Lays the job out for the printer's page and resolution.
    void OnPreparePrinting() override;
    // Pages 1 to the page count, all of them chosen.
    void GetPageInfo(int* minPage, int* maxPage, int* pageFrom, int* pageTo) override;
    bool HasPage(int page) override { return m_job.IsValidPage(page); }
    // False (the printing stops) when the page cannot be drawn.
    bool OnPrintPage(int page) override;

private:
    CPrintFolder& m_job;
};

// The sheet the print data names, upright, in tenths of a millimetre: its
// paper, else its paper size, else GTK's default paper.
SIZE GetPaperSize(const wxPrintData& data);
// The printer as the job knows it: the print data's printer, sheet,
// orientation and (when it gives one in dots per inch) resolution.
PrinterDevMode DevModeFromPrintData(const wxPrintData& data);
