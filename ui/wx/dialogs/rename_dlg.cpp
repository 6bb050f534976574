/*
 * Renames the focused item of a folder after asking for its new name in a dialog.
 * RenameFocusedItem fetches the item, hands its name to CRenameDlg, which edits base name and
 * extension apart, and joins them again for the rename. OnEnd puts each OK to the RefuseName
 * callback before it closes the dialog. What passes is checked once more before the item is
 * touched, and a failure ends in one box with its reason.
 */
#include "ui/wx/dialogs/rename_dlg.h"

#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "base/message_box.h"
#include "base/path_helpers.h"
#include "folder/folder.h"
#include "ui/dialogs/rename_settings.h"
#include "base/wx/dialog_buttons.h"
#include "platform/file_handle.h"
#include "platform/format.h"
#include "platform/string_table.h"

namespace {

constexpr unsigned kFailedToRenameId = 462;  // "Failed to rename"

} // namespace

CRenameDlg::CRenameDlg(const std::wstring& fileName) { QV::SplitFileName(fileName, Name, Extension); }

std::wstring CRenameDlg::GetNewName() const { return QV::JoinFileName(Name, Extension); }

int CRenameDlg::DoModal(wxWindow* parent)
{
    // Reported as a cancel, so that RenameFocusedItem stops without touching the item.
    if (!Create(parent, wxID_ANY, "Rename File"))
        return IDCANCEL;
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* fields = new wxFlexGridSizer(2, Gap(QV::Spacing::Related), Gap(QV::Spacing::Related));
    // Extra width is shared 3 to 1: of 40 spare pixels the name gets 30 and the extension 10.
    fields->AddGrowableCol(0, 3);
    fields->AddGrowableCol(1, 1);
    fields->Add(new wxStaticText(this, wxID_ANY, "Name"));
    fields->Add(new wxStaticText(this, wxID_ANY, "Extension"));
    m_name = new wxTextCtrl(this, IDC_NAME, Name, wxDefaultPosition, wxSize(260, -1));
    m_extension = new wxTextCtrl(this, IDC_EXTENSION, Extension, wxDefaultPosition, wxSize(80, -1));
    m_name->SetMaxLength(255);
    m_extension->SetMaxLength(255);
    fields->Add(m_name, 1, wxEXPAND);
    fields->Add(m_extension, 1, wxEXPAND);
    sizer->Add(fields, 1, wxEXPAND | wxALL, Gap(QV::Spacing::Margin));
    sizer->Add(QV::MakeOkCancelRow(*this), 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, Gap(QV::Spacing::Margin));
    SetSizerAndFit(sizer);
    Bind(wxEVT_BUTTON, &CRenameDlg::OnEnd, this, IDOK);
    Bind(wxEVT_BUTTON, &CRenameDlg::OnEnd, this, IDCANCEL);
    CentreOnParent();
    return ShowModal();
}

void CRenameDlg::OnEnd(wxCommandEvent& event)
{
    // Read before the check, because GetNewName joins these two members and not the boxes. After a
    // refusal the next button press reads them afresh.
    Name = m_name->GetValue().ToStdWstring();
    Extension = m_extension->GetValue().ToStdWstring();
    if (event.GetId() == IDOK && RefuseName) {
        const std::wstring refused = RefuseName(GetNewName());
        if (!refused.empty()) {
            QV::CMessageBox().ShowText(refused, MB_ICONEXCLAMATION);
            m_name->SetFocus();
            m_name->SelectAll();
            return;
        }
    }
    EndModal(event.GetId());
}

bool RenameFocusedItem(QV::Folder& folder, wxWindow* parent)
{
    // The lock covers only the lookup and is free again while the dialog is open; the reference
    // keeps the item alive meanwhile.
    QV::RefPtr<QV::FolderItem> item;
    {
        QV::CAutoLock lock(folder.GetLock());
        item = folder.GetItem(folder.GetFocus());
    }
    if (item == nullptr)
        return false;
    const std::wstring oldName = item->GetFileName();
    CRenameDlg dialog(oldName);
    // Emptied, the Name box would leave the extension alone as the name: a
    // hidden file the list no longer shows. (A name with a '/' in it is no
    // file name at all: the check below refuses it.)
    dialog.RefuseName = [&oldName](const std::wstring& newName) {
        if (newName.find(L'/') != std::wstring::npos)
            return std::wstring();
        return QV::RefusedNewNameText(oldName, newName);
    };
    if (dialog.DoModal(parent) != CRenameDlg::IDOK)
        return false;
    const std::wstring newName = dialog.GetNewName();
    const bool holdsSlash = newName.find(L'/') != std::wstring::npos;
    bool renamed = false;
    std::wstring reason;
    // Tested first so that the slash gets its own reason: "a/b" is told about '/', not just that
    // it is invalid.
    if (holdsSlash) {
        reason = L"a file name cannot hold '/'";
    } else if (newName.empty() || !QV::IsValidFileName(newName)) {
        reason = L"it is not a valid file name";
    } else {
        int error = 0;
        {
            // Taken anew for the rename itself and given up before the message box waits for the
            // user.
            QV::CAutoLock lock(folder.GetLock());
            renamed = item->Rename(newName, &error);
        }
        if (error != 0)
            reason = QV::Platform::SystemErrorText(error);
    }
    if (!renamed) {
        // Both names and the reason: what was asked, and why it could not be,
        // in a line wider than the box's title.
        std::wstring text = QV::Platform::FormatString(L"%s '%s' as '%s'", QV::Platform::LoadString(kFailedToRenameId),
                                                       oldName, newName);
        // With no system error set the reason is empty, and the text ends in a full stop instead
        // of a colon and reason.
        QV::CMessageBox().ShowText(reason.empty() ? text + L"." : text + L": " + reason + L".", 0x4010);
    }
    // Runs after a failed rename too, but not after Cancel, which has returned above.
    folder.UpdateAnySelected();
    return renamed;
}
