// "Edit Accelerator": binds one key combination to one command. The list of
// shortcuts (CAcceleratorListDlg) fills its command list and accelerator
// fields, runs it, and on OK reads the fields back.
#pragma once

#include <vector>

#include "base/wx/dialog.h"
#include "platform/win_types.h"
#include "ui/dialogs/accelerator_list.h"

class wxBitmapComboBox;
class wxCommandEvent;

namespace QV {
class CHotKeyCtrl;
}

class CAcceleratorEditDlg : public QV::CDialog {
public:
    enum {
        IDD = 1223,
        IDOK = ::IDOK,
        IDCANCEL = ::IDCANCEL,
        IDC_COMMAND = 1056,
        IDC_HOTKEY = 1099,
    };

    // IDOK or IDCANCEL.
    int DoModal(wxWindow* parent);

    void OnInitDialog();
    void OnOK(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);

    wxBitmapComboBox* GetCommandCombo() const { return m_combo; }
    QV::CHotKeyCtrl* GetHotKeyCtrl() const { return m_hotKey; }

    // Set before the dialog runs; on OK the accelerator holds the result.
    std::vector<QV::CommandTableEntry> m_commands;
    BYTE m_fVirt = 0;
    WORD m_key = 0;
    WORD m_cmd = 0;

private:
    void CreateControls();

    wxBitmapComboBox* m_combo = nullptr;
    QV::CHotKeyCtrl* m_hotKey = nullptr;
};
