// "Arrange Icons": any arrange-by key of the folder view and the direction.
// The thumbnail control's "More..." command runs it with the document's key
// and direction and applies a confirmed choice with its ArrangeByDirection
// (handed in as a function, so that the dialog needs nothing of the control).
#pragma once

#include <cstdint>
#include <vector>

#include "base/wx/dialog.h"
#include "ui/dialogs/sort_choice.h"

class wxCheckBox;
class wxChoice;
class wxCommandEvent;

class CSortDlg : public QV::CDialog {
public:
    enum { IDD = 1268, IDOK = ::IDOK, IDCANCEL = ::IDCANCEL, IDC_ASCENDING = 1039, IDC_SORT_BY = 1205 };

    CSortDlg(int32_t key, bool ascending) : Key(key), Ascending(ascending) {}

    // IDOK or IDCANCEL; both read the choice back (key -1 when none is chosen).
    int DoModal(wxWindow* parent);
    // Runs the dialog and, after OK, applies the choice; true after OK.
    static bool Run(wxWindow* parent, int32_t key, bool ascending, const QV::ArrangeByDirectionFunction& apply);

    int32_t Key;
    bool Ascending;

private:
    void OnEnd(wxCommandEvent& event);

    std::vector<QV::SortChoiceEntry> m_entries;
    wxChoice* m_sortBy = nullptr;
    wxCheckBox* m_ascending = nullptr;
};
