/*
 * Runs the print job through the platform's dialogs and keeps printer settings and job in step.
 * Print and PageSetup both check for a printer, copy the job's orientation into m_data, show a
 * dialog and take the outcome back through TakePrintData, which also passes the sheet to the job.
 * The layout is redone afterwards, since the sheet may have changed. During printing,
 * ProgressPrintout links the job to a progress dialog.
 */
#include "tools/wx/folder_printer.h"

#include <wx/print.h>
#include <wx/printdlg.h>

#include "base/application.h"
#include "base/message_box.h"
#include "base/process_globals.h"
#include "base/wx/progress_dlg.h"
#include "platform/text.h"
#include "platform/wx/print_preview_guard.h"
#include "platform/wx/printers.h"
#include "tools/print_folder.h"
#include "tools/wx/print_job.h"

namespace {

constexpr UINT kPrintingTitleId = 164;
constexpr UINT kNoPrinterId = 212;
constexpr UINT kDocumentNameId = 515;

class GtkPrintDialogs final : public IPrintDialogs {
public:
    bool HasPrinter() override { return QV::Platform::HasPrinter(); }

    PrintDialogResult Print(wxWindow* owner, wxPrintDialogData& data, wxPrintout& printout) override
    {
        // Made before the dialog so that it covers the whole printing call, and asked for its
        // answer afterwards.
        const QV::Platform::PrintPreviewGuard preview;
        wxPrinter printer(&data);
        const bool printed = printer.Print(owner, &printout, true);
        // wxPrinter works on its own copy of the data, so the choices are copied back, after a
        // failed print as well; a cancel leaves the caller's data as it was.
        if (wxPrinter::GetLastError() != wxPRINTER_CANCELLED)
            data = printer.GetPrintDialogData();
        if (preview.WasPreviewRefused())
            return PrintDialogResult::PreviewRefused;
        return printed ? PrintDialogResult::Printed : PrintDialogResult::NotPrinted;
    }

    bool PageSetup(wxWindow* owner, wxPageSetupDialogData& data) override
    {
        wxPageSetupDialog dialog(owner, &data);
        if (dialog.ShowModal() != wxID_OK)
            return false;
        data = dialog.GetPageSetupDialogData();
        return true;
    }
};

// The job's printout once the user has confirmed the print dialog: the
// items come from their files, and the progress dialog shows the pages and
// can stop them.
class ProgressPrintout final : public CPrintJob {
public:
    ProgressPrintout(CPrintFolder& job, wxWindow* owner)
        : CPrintJob(job, g_Application.GetString(kDocumentNameId)), m_job(job), m_owner(owner)
    {
    }
    // Covers a printout that ends without OnEndPrinting. EndProgress may run twice, as the second
    // run sets the same values again.
    ~ProgressPrintout() override { EndProgress(); }

    void OnBeginPrinting() override
    {
        m_progress = std::make_unique<CProgressDlg>(CProgressDlg::IDD_PROGRESS);
        m_progress->CreateWithTitleId(m_owner, kPrintingTitleId);
        m_job.LoadFullImages = true;
        m_job.SetStatus(m_progress.get());
    }
    void OnEndPrinting() override { EndProgress(); }

private:
    void EndProgress()
    {
        // The job was given a plain pointer to the dialog, so it has to be cleared before the
        // dialog is destroyed.
        m_job.SetStatus(nullptr);
        m_job.LoadFullImages = false;
        m_progress.reset();
    }

    CPrintFolder& m_job;
    wxWindow* m_owner;
    std::unique_ptr<CProgressDlg> m_progress;
};

// The print view is the program's own preview: the user is sent there.
std::wstring NoPreviewerText()
{
    std::wstring text = L"Nothing was printed: the desktop has no print previewer";
    if (const std::string program = QV::Platform::PrintPreviewGuard::PreviewerProgram(); !program.empty())
        text += L" (\"" + QV::Platform::Utf8ToWide(program) + L"\" is not installed)";
    return text + L". The print view shows the pages as they will print, on the paper chosen in the print dialog.";
}

} // namespace

std::unique_ptr<IPrintDialogs> MakeGtkPrintDialogs() { return std::make_unique<GtkPrintDialogs>(); }

CFolderPrinter::CFolderPrinter(CPrintFolder& job, IPrintDialogs& dialogs) : m_job(job), m_dialogs(dialogs)
{
    // m_data holds the wxWidgets defaults here; the call matters for its other half, which gives
    // the job a sheet before any dialog is shown.
    TakePrintData(m_data);
}

void CFolderPrinter::TakePrintData(const wxPrintData& data)
{
    m_data = data;
    m_job.SetDevMode(DevModeFromPrintData(m_data));
}

bool CFolderPrinter::CheckPrinter()
{
    if (m_dialogs.HasPrinter())
        return true;
    QV::CMessageBox().Show(kNoPrinterId, MB_ICONHAND | MB_HELP);
    return false;
}

void CFolderPrinter::Print(wxWindow* owner)
{
    if (!CheckPrinter())
        return;
    // Blank paper is no print: the user is told why instead.
    if (const std::wstring nothing = m_job.GetNothingToPrintText(); !nothing.empty()) {
        QV::CMessageBox().ShowText(nothing, MB_ICONEXCLAMATION | MB_HELP);
        return;
    }
    // The count read next follows this layout and bounds the page range: 5 pages offer 1 to 5, all
    // chosen at first.
    m_job.UpdateLayout();
    const int pages = m_job.GetLastPageCount();
    m_data.SetOrientation(m_job.PrintLandscape ? wxLANDSCAPE : wxPORTRAIT);
    wxPrintDialogData dialog(m_data);
    dialog.EnablePageNumbers(true);
    dialog.SetMinPage(1);
    dialog.SetMaxPage(pages);
    dialog.SetFromPage(1);
    dialog.SetToPage(pages);
    PrintDialogResult result = PrintDialogResult::NotPrinted;
    {
        // The inner block destroys the printout first, so the progress dialog is gone and
        // LoadFullImages is off before the layout and the box below.
        ProgressPrintout printout(m_job, owner);
        result = m_dialogs.Print(owner, dialog, printout);
    }
    // After a cancel the GTK dialogs leave the data as it was given, so this takes back the same
    // printer and paper.
    TakePrintData(dialog.GetPrintData());
    m_job.UpdateLayout();
    if (result == PrintDialogResult::PreviewRefused)
        QV::CMessageBox().ShowText(NoPreviewerText(), MB_ICONEXCLAMATION | MB_HELP);
}

void CFolderPrinter::PageSetup(wxWindow* owner)
{
    if (!CheckPrinter())
        return;
    m_data.SetOrientation(m_job.PrintLandscape ? wxLANDSCAPE : wxPORTRAIT);
    // GTK's page setup shows no margins, and answers with the paper's own
    // instead of the ones it was given: the job keeps its margins.
    wxPageSetupDialogData setup(m_data);
    if (m_dialogs.PageSetup(owner, setup)) {
        TakePrintData(setup.GetPrintData());
        // The dialog may have turned the sheet. PrintLandscape has to follow before UpdateLayout,
        // and the next Print takes its orientation from it.
        m_job.PrintLandscape = m_data.GetOrientation() == wxLANDSCAPE;
    }
    m_job.UpdateLayout();
}
