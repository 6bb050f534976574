// Printing the folder's print job through the platform's dialogs: the print
// dialog, which prints the pages the user chooses with a progress dialog
// over the printing, and the page setup, which turns the job's sheet. It
// keeps the printer settings the dialogs leave (printer, paper, orientation)
// and hands the job the sheet they give. The dialogs are GTK's; tests stand
// in for them. UI thread.
#pragma once

#include <memory>

#include <wx/cmndata.h>

class CPrintFolder;
class wxPrintout;
class wxWindow;

// How the print dialog ended.
enum class PrintDialogResult {
    NotPrinted,  // cancelled, or the printing failed
    Printed,
    // "Preview" pressed without the desktop's previewer: nothing was printed
    // and no file was written.
    PreviewRefused,
};

// What printing asks of the platform.
class IPrintDialogs {
public:
    virtual ~IPrintDialogs() = default;
    // At least one printer is listed (GTK's "Print to File" counts).
    virtual bool HasPrinter() = 0;
    // The print dialog over the data, then the printing of the pages chosen
    // there. The data takes back the dialog's choices unless the user
    // cancelled.
    virtual PrintDialogResult Print(wxWindow* owner, wxPrintDialogData& data, wxPrintout& printout) = 0;
    // The page setup over the data; true when the user confirmed, the data
    // then holding the choices.
    virtual bool PageSetup(wxWindow* owner, wxPageSetupDialogData& data) = 0;
};

// GTK's print dialog (with its "Print to File") and page setup; its Preview
// without a previewer installed is refused (platform/wx/print_preview_guard.h).
std::unique_ptr<IPrintDialogs> MakeGtkPrintDialogs();

class CFolderPrinter {
public:
    // Both outlive the printer. Hands the job the sheet of GTK's default paper.
    CFolderPrinter(CPrintFolder& job, IPrintDialogs& dialogs);

    // Without a printer, the error box and nothing else; without an image to
    // print (none selected with "Selected Images Only"), a box saying so and
    // nothing else. Else the print dialog over pages 1 to the page count;
    // when the user confirms, the chosen pages printed from the items' files
    // under a progress dialog, and the job takes the dialog's printer and
    // sheet. A preview the desktop cannot show is refused with a box that
    // says so (the print view shows the pages). The job is laid out again in
    // every case but the first two.
    void Print(wxWindow* owner);
    // Without a printer, the error box and nothing else. Else the page
    // setup in the job's orientation; when the user confirms, the job takes
    // the sheet and PrintLandscape the orientation. The job is laid out again.
    void PageSetup(wxWindow* owner);

    const wxPrintData& GetPrintData() const { return m_data; }

private:
    // The job's printer and sheet from the settings the dialogs left.
    void TakePrintData(const wxPrintData& data);
    bool CheckPrinter();

    CPrintFolder& m_job;
    IPrintDialogs& m_dialogs;
    wxPrintData m_data;
};
