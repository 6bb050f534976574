// "Rename File": the focused item's base name and extension, edited apart.
#pragma once

#include <functional>
#include <string>

#include "base/wx/dialog.h"

class wxCommandEvent;
class wxTextCtrl;

class CRenameDlg : public QV::CDialog {
public:
    enum { IDD = 2023, IDOK = ::IDOK, IDCANCEL = ::IDCANCEL, IDC_EXTENSION = 1088, IDC_NAME = 1094 };

    explicit CRenameDlg(const std::wstring& fileName);

    // IDOK or IDCANCEL; both read the fields back.
    int DoModal(wxWindow* parent);
    // Asked on OK with the new name: why the name may not be taken, as the
    // user is told in a box, or empty when it may. A refused name keeps the
    // dialog open on the text as typed, the name box selected, so that the
    // user corrects it instead of starting again.
    std::function<std::wstring(const std::wstring& newName)> RefuseName;
    // Base name and extension joined (a dot put in when the extension lacks it).
    std::wstring GetNewName() const;

    std::wstring Name;
    std::wstring Extension;

private:
    void OnEnd(wxCommandEvent& event);

    wxTextCtrl* m_name = nullptr;
    wxTextCtrl* m_extension = nullptr;
};

namespace QV {
class Folder;
} // namespace QV

// The rename command's single-file path: the focused item under a new name
// typed in CRenameDlg. An empty name, "." or "..", or a name that is only an
// extension is refused with a box that says so, and the dialog stays open for
// a corrected name (Cancel then leaves the file as it was); a name that is no valid file
// name, or that holds '/', is refused before the file is touched, as is a
// rename the file system refuses, with a box "Failed to rename '<old>' as
// '<new>': <reason>." that gives the system's reason. True when the item was
// renamed.
bool RenameFocusedItem(QV::Folder& folder, wxWindow* parent);
