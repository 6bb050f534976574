/*
 * Asks how to send the pictures by email and then sends them. The dialog loads the stored settings
 * into its fields and stores them again when a button ends it. SendSelectedByEmail builds a CEmail
 * from those fields and takes it through Load, OpenZip, the job over the folder, AttachZip and
 * Send, in that order. A failure in Load, OpenZip or Send shows a message and returns false.
 */
#include "ui/wx/dialogs/email_dlg.h"

#include <wx/checkbox.h>
#include <wx/utils.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "base/message_box.h"
#include "base/wx/combo_helpers.h"
#include "base/wx/progress_dlg.h"
#include "ui/dialogs/dialog_item_int.h"
#include "ui/dialogs/email.h"
#include "base/wx/dialog_buttons.h"
#include "platform/string_table.h"

int CEmailDlg::DoModal(wxWindow* parent)
{
    if (!Create(parent, wxID_ANY, "Email Files"))
        return IDCANCEL;
    // Load starts from the dialog's own values, and the result is copied back before any control
    // is filled from the fields.
    QV::EmailSettings settings{Size, Zip, Shrink};
    settings.Load();
    Size = settings.Size;
    Zip = settings.Zip;
    Shrink = settings.Shrink;

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    m_zip = new wxCheckBox(this, IDC_ZIP, "Zip files, makes the overall email smaller");
    m_shrink = new wxCheckBox(this, IDC_SHRINK, "Shrink images, makes individual images smaller");
    sizer->Add(m_zip, 0, wxLEFT | wxRIGHT | wxTOP, Gap(QV::Spacing::Margin));
    sizer->Add(m_shrink, 0, wxLEFT | wxRIGHT | wxTOP, Gap(QV::Spacing::Margin));
    sizer->Add(new wxStaticText(this, wxID_ANY, "Resize the longest side to:"), 0, wxLEFT | wxRIGHT | wxTOP,
               Gap(QV::Spacing::Margin));
    m_size = new wxChoice(this, IDC_SIZE);
    sizer->Add(m_size, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, Gap(QV::Spacing::Margin));
    sizer->Add(QV::MakeOkCancelRow(*this), 0, wxALIGN_RIGHT | wxALL, Gap(QV::Spacing::Margin));
    SetSizerAndFit(sizer);

    QV::ComboFillNumbers(QV::kEmailSizes, m_size, Size);
    m_zip->SetValue(Zip);
    m_shrink->SetValue(Shrink);
    // Done by hand, because SetValue sends no check box event and OnShrink would not run for the
    // stored value.
    m_size->Enable(Shrink);
    Bind(wxEVT_CHECKBOX, &CEmailDlg::OnShrink, this, IDC_SHRINK);
    Bind(wxEVT_BUTTON, &CEmailDlg::OnEnd, this, IDOK);
    Bind(wxEVT_BUTTON, &CEmailDlg::OnEnd, this, IDCANCEL);
    CentreOnParent();
    return ShowModal();
}

void CEmailDlg::OnShrink(wxCommandEvent&) { m_size->Enable(m_shrink->GetValue()); }

// Serves both buttons: Cancel stores the choices just as OK does, and only the id given to
// EndModal tells the caller which one was pressed. The size is read even while its list is
// disabled, so turning Shrink off does not lose it.
void CEmailDlg::OnEnd(wxCommandEvent& event)
{
    Size = QV::DialogItemInt(m_size->GetStringSelection().ToStdWstring());
    Zip = m_zip->GetValue();
    Shrink = m_shrink->GetValue();
    QV::EmailSettings{Size, Zip, Shrink}.Store();
    EndModal(event.GetId());
}

bool SendSelectedByEmail(const ImageLoaderRegistry& registry, QV::Folder& folder, wxWindow* parent)
{
    constexpr UINT kErrorStyle = 0x4010;
    constexpr UINT kSendFailedId = 202;  // "Mapi Send Failed"
    CEmailDlg dialog;
    if (dialog.DoModal(parent) != CEmailDlg::IDOK)
        return false;
    // Created after the dialog has closed, so the user chooses with a normal cursor; it lasts
    // until the function returns, by whichever path.
    wxBusyCursor wait;
    QV::CEmail email(registry, dialog.Zip, dialog.Shrink, dialog.Size);
    if (!email.Load()) {
        QV::CMessageBox().Show(209, kErrorStyle);
        return false;
    }
    if (!email.OpenZip()) {
        QV::CMessageBox().Show(kSendFailedId, kErrorStyle);
        return false;
    }
    // Set by the job inside the block but tested after it, so the progress window is already
    // destroyed when a message box appears.
    bool finished = false;
    {
        CProgressDlg progress(192);
        progress.CreateWithTitleId(parent, 573);
        finished = QV::RunEmailJob(email, folder, progress);
    }
    // A cancelled job still offers what it attached.
    if (!finished)
        QV::CMessageBox().Show(kSendFailedId, kErrorStyle);
    // Follows the job, which needs the zip that OpenZip opened, and comes before Send.
    email.AttachZip();
    if (!email.Send({})) {
        // The string alone tells nothing of what to do: the reason follows it.
        std::wstring text = QV::Platform::LoadString(kSendFailedId);
        if (const std::wstring& reason = email.GetFailureReason(); !reason.empty())
            text += L"\n\n" + reason;
        QV::CMessageBox().ShowText(text, kErrorStyle);
        return false;
    }
    // Tells that Send succeeded. A job that did not finish has shown its message on the way, but
    // does not change this answer.
    return true;
}
