/*
 * Builds the gallery test's dialog in code and runs the test from it. DoModal creates the controls
 * and binds the buttons. Run Test checks the typed folder, has CTestGalleries write the galleries
 * under a progress dialog, then writes the returned report text and opens it. The report path is
 * kept in the object, and the opener, picker and templates folder are members that can be replaced
 * before a run.
 */
#include "web/wx/test_dlg.h"

#include <cerrno>

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "base/message_box.h"
#include "base/shell_open.h"
#include "base/wx/dialog_buttons.h"
#include "base/wx/progress_dlg.h"
#include "tools/tool_wizard.h"
#include "tools/wx/tool_wizard_pages.h"
#include "web/template_sets.h"
#include "web/test_galleries.h"

namespace {

// "Failed to write index file %s"
constexpr unsigned kWriteFailedId = 529;
constexpr UINT kErrorStyle = 0x4010;

} // namespace

// The opener starts as the desktop's, so m_openReport can be called without a test for an empty
// function.
CTestDlg::CTestDlg(FolderState& folders, const ImageLoaderRegistry& registry, QV::ThumbnailCache* cache)
    : m_folders(folders),
      m_registry(registry),
      m_cache(cache),
      m_templatesFolder(QV::GetTemplatesFolder()),
      m_openReport([](const std::wstring& path) { return QV::ShellOpenOrExplain(path); })
{
}

int CTestDlg::DoModal(wxWindow* parent)
{
    // The text controls exist only after this succeeds, and OnRunTest and OnSelectCommand use them
    // unchecked.
    if (!Create(parent, IDD, "Test HTML galleries"))
        return IDCANCEL;
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, wxID_ANY, "Output folder:"), 0, wxLEFT | wxRIGHT | wxTOP,
               Gap(QV::Spacing::Margin));
    auto* folderRow = new wxBoxSizer(wxHORIZONTAL);
    m_folder = new wxTextCtrl(this, IDC_FOLDER, CTestGalleries::DefaultOutputFolder(), wxDefaultPosition,
                              wxSize(ConvertDialogToPixels(wxSize(200, 0)).x, -1));
    m_select = new wxButton(this, IDC_SELECT, "...", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    folderRow->Add(m_folder, 1, wxALIGN_CENTER_VERTICAL);
    folderRow->Add(m_select, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, Gap(QV::Spacing::Related));
    sizer->Add(folderRow, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, Gap(QV::Spacing::Margin));
    QV::ButtonRow row;
    row.closing = {QV::DialogButton(IDOK, L"Run Test"), QV::DialogButton(IDCANCEL, L"Close")};
    sizer->Add(QV::MakeButtonRow(*this, row), 0, wxALIGN_RIGHT | wxALL, Gap(QV::Spacing::Margin));
    SetSizerAndFit(sizer);

    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnRunTest(); }, IDOK);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(IDCANCEL); }, IDCANCEL);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnSelect(); }, IDC_SELECT);
    CentreOnParent();
    return ShowModal();
}

void CTestDlg::OnSelect() { OnSelectCommand(QV::TrackOutputFolderMenu(*m_select)); }

// Kept apart from the menu, so a command can be carried out without showing it.
void CTestDlg::OnSelectCommand(int command) { QV::ApplyOutputFolderCommand(command, *m_folder, m_folders, m_picker); }

void CTestDlg::OnRunTest()
{
    if (!QV::AcceptOutputFolder(m_folder->GetValue().ToStdWstring()))
        return;
    const std::wstring folder = CTestGalleries::OutputFolderOf(m_folder->GetValue().ToStdWstring());
    // Set before the run, so GetReportPath names this path even when the run stops early. The two
    // parts are joined as they stand, with no separator added.
    m_reportPath = folder + CTestGalleries::kReportName;
    wxWindow* const runTest = FindWindow(IDOK);
    wxWindow* const close = FindWindow(IDCANCEL);
    // While the run goes on, neither button can start a second one or end the dialog under it.
    runTest->Disable();
    close->Disable();
    std::optional<std::wstring> report;
    {
        // The block ends the progress dialog's life before the buttons come back and before an
        // error box or the report appears.
        CProgressDlg progress(kProgressTemplateId);
        progress.CreateWithTitleId(this, kProgressTitleId);
        report = CTestGalleries(m_folders, m_registry, m_cache, m_templatesFolder).Run(folder, progress);
    }
    runTest->Enable();
    close->Enable();
    // A run that stopped (its box said why, or the user cancelled) has no report.
    if (!report)
        return;
    // A report that is not there is not opened: the desktop would show an
    // error of its own, or an older report.
    if (!CTestGalleries::WriteReport(m_reportPath, *report)) {
        // errno belongs to the failed write, so no other work should come between that call and
        // this one.
        QV::CMessageBox().ShowFileError(kWriteFailedId, m_reportPath, errno, kErrorStyle);
        return;
    }
    m_openReport(m_reportPath);
}
