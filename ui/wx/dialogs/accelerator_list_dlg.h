// "List Keyboard Accelerators": every shortcut of the main window with its
// command, sorted by command, with Add..., Edit... and Remove over a working
// copy. The keyboard-shortcut command fills the table and the command table,
// runs it, and on OK installs and stores the new table; Cancel leaves the
// table it was given as it was.
#pragma once

#include <optional>

#include "base/wx/dialog.h"
#include "ui/accelerator_table.h"
#include "ui/dialogs/accelerator_list.h"

class wxCommandEvent;
class wxListCtrl;

class CAcceleratorListDlg : public QV::CDialog {
public:
    enum {
        IDD = 1224,
        IDOK = ::IDOK,
        IDCANCEL = ::IDCANCEL,
        IDC_LIST = 1111,
        IDC_ADD = 1035,
        IDC_EDIT = 1072,
        IDC_REMOVE = 1151,
    };

    // IDOK or IDCANCEL.
    int DoModal(wxWindow* parent);

    void OnInitDialog();
    void OnAdd(wxCommandEvent& event);
    void OnEdit(wxCommandEvent& event);
    void OnRemove(wxCommandEvent& event);
    void OnOK(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);

    // The key combination of the selected row; 0 when none is selected.
    DWORD GetSelectedAccelerator() const;
    wxListCtrl* GetList() const { return m_listCtrl; }
    const QV::AcceleratorList& GetWorkingCopy() const { return m_accelerators; }

    // Set by the caller before the dialog runs; on OK the table is the new one.
    QV::AcceleratorTable m_table;
    QV::CommandTable m_commands;

private:
    void CreateControls();
    // The new row's index.
    long AddRow(const QV::ACCEL& accel);
    void RemoveRows(DWORD combination);
    // Selects and focuses the row: the one just added, also when another row
    // has the same keys.
    void SelectRow(long row);
    // Runs the edit dialog from `accel`; the edited shortcut when it answered
    // OK with a key.
    std::optional<QV::ACCEL> RunEditDialog(const QV::ACCEL& accel);

    QV::AcceleratorList m_accelerators{QV::AcceleratorTable()};
    wxListCtrl* m_listCtrl = nullptr;
};
