#include "tools/wx/folder_printer.h"

#include <wx/print.h>
#include <wx/printdlg.h>

#include "base/application.h"
#include "base/message_box.h"
#include "base/process_globals.h"
#include "base/wx/progress_dlg.h"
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

    bool Print(wxWindow* owner, wxPrintDialogData& data, wxPrintout& printout) override
    {
        wxPrinter printer(&data);
        const bool printed = printer.Print(owner, &printout, true);
        if (wxPrinter::GetLastError() != wxPRINTER_CANCELLED)
            data = printer.GetPrintDialogData();
        return printed;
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
        m_job.SetStatus(nullptr);
        m_job.LoadFullImages = false;
        m_progress.reset();
    }

    CPrintFolder& m_job;
    wxWindow* m_owner;
    std::unique_ptr<CProgressDlg> m_progress;
};

} // namespace

std::unique_ptr<IPrintDialogs> MakeGtkPrintDialogs() { return std::make_unique<GtkPrintDialogs>(); }

CFolderPrinter::CFolderPrinter(CPrintFolder& job, IPrintDialogs& dialogs) : m_job(job), m_dialogs(dialogs)
{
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
    m_job.UpdateLayout();
    const int pages = m_job.GetLastPageCount();
    m_data.SetOrientation(m_job.PrintLandscape ? wxLANDSCAPE : wxPORTRAIT);
    wxPrintDialogData dialog(m_data);
    dialog.EnablePageNumbers(true);
    dialog.SetMinPage(1);
    dialog.SetMaxPage(pages);
    dialog.SetFromPage(1);
    dialog.SetToPage(pages);
    {
        ProgressPrintout printout(m_job, owner);
        m_dialogs.Print(owner, dialog, printout);
    }
    TakePrintData(dialog.GetPrintData());
    m_job.UpdateLayout();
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
        m_job.PrintLandscape = m_data.GetOrientation() == wxLANDSCAPE;
    }
    m_job.UpdateLayout();
}
