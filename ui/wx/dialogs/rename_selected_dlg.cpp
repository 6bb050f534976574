/*
 * Asks for the template and start number of a batch rename and runs the job with them.
 * RenameSelectedFiles fills CRenameSelectedDlg from the settings, copies the fields back only
 * after OK, and then starts the job under a progress dialog. The start number lives in the text
 * box: the arrows beside it only rewrite that text, and OnEnd reads it from there.
 */
#include "ui/wx/dialogs/rename_selected_dlg.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/spinbutt.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

#include "base/message_box.h"
#include "base/process_globals.h"
#include "base/wx/progress_dlg.h"
#include "ui/dialogs/dialog_item_int.h"
#include "ui/dialogs/rename_settings.h"
#include "base/wx/dialog_buttons.h"

int CRenameSelectedDlg::DoModal(wxWindow* parent)
{
    if (!Create(parent, wxID_ANY, "Rename Selected Files"))
        return IDCANCEL;
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, wxID_ANY,
                                "Specify a template to use for renaming files.\nExample 'My Image ###'"),
               0, wxALL, 10);
    auto* fields = new wxFlexGridSizer(2, Gap(QV::Spacing::Related), Gap(QV::Spacing::Related));
    fields->AddGrowableCol(1);
    fields->Add(new wxStaticText(this, wxID_ANY, "&Template:"), 0, wxALIGN_CENTER_VERTICAL);
    m_template = new wxTextCtrl(this, IDC_TEMPLATE, Template, wxDefaultPosition, wxSize(240, -1));
    m_template->SetMaxLength(255);
    fields->Add(m_template, 1, wxEXPAND);
    fields->Add(new wxStaticText(this, wxID_ANY, "&Start at:"), 0, wxALIGN_CENTER_VERTICAL);
    auto* startRow = new wxBoxSizer(wxHORIZONTAL);
    // The unsigned cast keeps a minus sign out of a box that takes digits only.
    m_start = new wxTextCtrl(this, IDC_START, std::to_wstring(static_cast<unsigned>(Start)), wxDefaultPosition,
                             wxSize(100, -1), 0, wxTextValidator(wxFILTER_DIGITS));
    m_spin = new wxSpinButton(this, IDC_SPIN, wxDefaultPosition, wxDefaultSize, wxSP_VERTICAL);
    // The top of the range is 2147483647, the largest int, which is also where OnSpin stops.
    m_spin->SetRange(0, 0x7FFFFFFF);
    m_spin->SetValue(Start);
    startRow->Add(m_start, 1, wxEXPAND);
    startRow->Add(m_spin, 0, wxEXPAND);
    fields->Add(startRow, 1, wxEXPAND);
    sizer->Add(fields, 0, wxEXPAND | wxLEFT | wxRIGHT, Gap(QV::Spacing::Margin));
    sizer->Add(new wxStaticText(this, wxID_ANY,
                                "* Use #'s to specify positions used by numeric enumerator.\n"
                                "* Use ? to insert original filename in pattern."),
               0, wxALL, 10);
    auto* buttons = QV::MakeOkCancelRow(*this, {QV::kHelpButton});
    sizer->Add(buttons, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, Gap(QV::Spacing::Margin));
    SetSizerAndFit(sizer);
    Bind(wxEVT_BUTTON, &CRenameSelectedDlg::OnEnd, this, IDOK);
    Bind(wxEVT_BUTTON, &CRenameSelectedDlg::OnEnd, this, IDCANCEL);
    // Help goes to a handler that does not end the dialog, so the entries stay as they are.
    Bind(wxEVT_BUTTON, &CRenameSelectedDlg::OnHelp, this, IDC_HELP);
    m_spin->Bind(wxEVT_SPIN_UP, &CRenameSelectedDlg::OnSpin, this);
    m_spin->Bind(wxEVT_SPIN_DOWN, &CRenameSelectedDlg::OnSpin, this);
    CentreOnParent();
    return ShowModal();
}

// Steps from the number typed, not from the arrows' own count.
void CRenameSelectedDlg::OnSpin(wxSpinEvent& event)
{
    const int typed = std::max(0, QV::DialogItemInt(m_start->GetValue().ToStdWstring()));
    const bool up = event.GetEventType() == wxEVT_SPIN_UP;
    // Stops at both ends: 7 steps to 8 or 6, 0 stays 0 going down, and 2147483647 stays put going
    // up, where adding 1 would overflow the int.
    const int next = up ? (typed < 0x7FFFFFFF ? typed + 1 : typed) : std::max(0, typed - 1);
    m_start->ChangeValue(std::to_wstring(next));
    // Keeps the arrows' own position from moving, as the text box alone holds the number.
    event.Veto();
}

void CRenameSelectedDlg::OnEnd(wxCommandEvent& event)
{
    Template = m_template->GetValue().ToStdWstring();
    // Digits only; a number beyond the running number's range gives 0 as well.
    Start = std::max(0, QV::DialogItemInt(m_start->GetValue().ToStdWstring()));
    EndModal(event.GetId());
}

void CRenameSelectedDlg::OnHelp(wxCommandEvent&) { g_Application.ShowHelp(kHelpContext); }

void RenameSelectedFiles(QV::RenameSettings& settings, QV::Folder& folder, wxWindow* parent)
{
    CRenameSelectedDlg dialog(settings.Template, settings.Start);
    // The dialog reads its fields on Cancel as well, but they are dropped here and the settings
    // keep their old values.
    if (dialog.DoModal(parent) != CRenameSelectedDlg::IDOK)
        return;
    settings.Template = dialog.Template;
    // Position is set along with Start, so that a value left by an earlier run does not carry over
    // into this one.
    settings.Start = settings.Position = dialog.Start;
    CProgressDlg progress(192);
    // The progress object outlives the job, because it is asked afterwards whether the user
    // cancelled.
    progress.Create(parent, L"Renaming Selected Files");
    // Cancel in the progress stops the renaming: not a failure.
    if (!QV::StartRenameJob(folder, settings, progress) && !progress.IsCancelled())
        QV::CMessageBox().ShowText(L"Failed to rename all files.", 0x4010);
}
