// "Rename Selected Files": the template and start number of the batch rename,
// and the batch rename itself over the open folder's selection.
#pragma once

#include <string>

#include "base/wx/dialog.h"
#include "platform/win_types.h"

class wxCommandEvent;
class wxSpinButton;
class wxSpinEvent;
class wxTextCtrl;

namespace QV {
class Folder;
class RenameSettings;
} // namespace QV

class CRenameSelectedDlg : public QV::CDialog {
public:
    enum {
        IDD = 2027,
        IDOK = ::IDOK,
        IDCANCEL = ::IDCANCEL,
        IDC_HELP = ::IDHELP,
        IDC_START = 1208,
        IDC_SPIN = 1209,
        IDC_TEMPLATE = 1213,
    };
    static constexpr DWORD kHelpContext = 0x200B2;

    CRenameSelectedDlg(const std::wstring& pattern, int start) : Template(pattern), Start(start) {}

    // IDOK or IDCANCEL; both read the fields back.
    int DoModal(wxWindow* parent);

    std::wstring Template;
    int Start;

private:
    void OnEnd(wxCommandEvent& event);
    void OnHelp(wxCommandEvent& event);

    wxTextCtrl* m_template = nullptr;
    void OnSpin(wxSpinEvent& event);

    wxTextCtrl* m_start = nullptr;
    wxSpinButton* m_spin = nullptr;
};

// Asks for the template and start number, then renames the folder's selected
// files under a progress dialog; "Failed to rename all files." when it was
// cancelled. The settings are stored by their owner whatever happens.
void RenameSelectedFiles(QV::RenameSettings& settings, QV::Folder& folder, wxWindow* parent);
