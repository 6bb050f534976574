/*
 * Edits one shortcut: a read-only drop-down picks the command and a hot key field takes the keys.
 * DoModal builds the window, copies the public fields into the controls and runs the dialog; OnOK
 * copies the controls back into the same fields. The fields must therefore be set before DoModal,
 * and Cancel leaves m_cmd, m_fVirt and m_key as they were.
 */
#include "ui/wx/dialogs/accelerator_edit_dlg.h"

#include <wx/bmpcbox.h>
#include <wx/imaglist.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "base/wx/command_image_list.h"
#include "ui/wx/controls/hot_key_ctrl.h"
#include "base/wx/dialog_buttons.h"

int CAcceleratorEditDlg::DoModal(wxWindow* parent)
{
    if (!Create(parent, wxID_ANY, "Edit Accelerator"))
        return IDCANCEL;
    CreateControls();
    OnInitDialog();
    return ShowModal();
}

void CAcceleratorEditDlg::CreateControls()
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, wxID_ANY, "Command:"), 0, wxLEFT | wxRIGHT | wxTOP, Gap(QV::Spacing::Margin));
    m_combo = new wxBitmapComboBox(this, IDC_COMMAND, wxEmptyString, wxDefaultPosition, wxSize(260, -1), 0, nullptr,
                                   wxCB_READONLY);
    sizer->Add(m_combo, 0, wxEXPAND | wxALL, Gap(QV::Spacing::Margin));
    sizer->Add(new wxStaticText(this, wxID_ANY, "Accelerator Hot Key:"), 0, wxLEFT | wxRIGHT, Gap(QV::Spacing::Margin));
    m_hotKey = new QV::CHotKeyCtrl(this, IDC_HOTKEY);
    sizer->Add(m_hotKey, 0, wxEXPAND | wxALL, Gap(QV::Spacing::Margin));
    sizer->Add(QV::MakeOkCancelRow(*this), 0, wxALIGN_RIGHT | wxALL, Gap(QV::Spacing::Margin));
    SetSizerAndFit(sizer);

    Bind(wxEVT_BUTTON, &CAcceleratorEditDlg::OnOK, this, IDOK);
    Bind(wxEVT_BUTTON, &CAcceleratorEditDlg::OnCancel, this, IDCANCEL);
}

void CAcceleratorEditDlg::OnInitDialog()
{
    CentreOnParent();
    // Sorted before the drop-down is filled, so that position n in it is m_commands[n]; OnOK
    // relies on this to turn the selection back into a command id.
    QV::SortCommandList(m_commands);
    wxImageList* images = QV::GetCommandImageList();
    for (const QV::CommandTableEntry& entry : m_commands) {
        // An entry without a usable image still gets its row, with an empty bitmap: in a list of
        // 40 images, the numbers -1 and 40 both fail this test.
        const bool hasImage = images != nullptr && entry.image >= 0 && entry.image < images->GetImageCount();
        m_combo->Append(entry.name, hasImage ? images->GetBitmap(entry.image) : wxBitmap());
    }
    const int selection = QV::CommandListSelection(m_commands, m_cmd);
    if (selection >= 0)
        m_combo->SetSelection(selection);
    m_hotKey->SetHotKey(QV::HotKeyFromAccel(m_fVirt, m_key));
    m_hotKey->SetFocus();
}

void CAcceleratorEditDlg::OnOK(wxCommandEvent&)
{
    // No command is selected only for a shortcut whose command the table does
    // not know: it keeps that command.
    const int selection = m_combo->GetSelection();
    if (selection != wxNOT_FOUND && selection < static_cast<int>(m_commands.size()))
        m_cmd = static_cast<WORD>(m_commands[static_cast<std::size_t>(selection)].id);
    // Writes both m_fVirt and m_key. The dialog closes with OK whatever the key is; the shortcut
    // list discards a result whose m_key is 0.
    QV::AccelFromHotKey(m_hotKey->GetHotKey(), m_fVirt, m_key);
    EndModal(IDOK);
}

void CAcceleratorEditDlg::OnCancel(wxCommandEvent&) { EndModal(IDCANCEL); }
