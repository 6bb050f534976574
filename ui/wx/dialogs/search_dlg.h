// "Search for images": the criteria of an image search and where it runs (the
// user's pictures or the open folder, each with everything below it),
// remembered in section "Search" whichever way the dialog ends. The search
// command hands the mode and criteria to FolderState::Search after either
// search button.
#pragma once

#include <cstdint>
#include <vector>

#include "base/wx/dialog.h"
#include "base/search_criteria.h"
#include "platform/win_types.h"

class FolderState;
class wxCheckBox;
class wxChoice;
class wxCommandEvent;
class wxItemContainer;
class wxTextCtrl;

// Month box: "Any Month", then the months (entry i is month i). Year box: this
// year in UTC and the nine before it, each with the year as its data.
void FillMonthYearCombos(wxItemContainer* months, wxItemContainer* years);

class CSearchDlg : public QV::CDialog {
public:
    enum {
        IDD = 1266,
        IDOK = ::IDOK,
        IDCANCEL = ::IDCANCEL,
        IDC_SEARCH_MY_PICTURES = 3,
        IDC_HELP = ::IDHELP,
        IDC_SEARCH_CURRENT = 1085,
        IDC_DAYS = 1169,
        IDC_DATE_MODIFIED = 1167,
        IDC_DATE_TAKEN = 1168,
        IDC_ADVANCED = 1180,
        IDC_TEXT = 1181,
        IDC_ONLY_IMAGES = 1183,
        IDC_SIZE = 1190,
        IDC_SIZE_KB = 1202,
        IDC_SIZE_OPTION = 1203,
        IDC_MONTH = 1204,
        IDC_YEAR = 1205,
    };
    static constexpr DWORD kHelpContext = 0x20016;

    // IDOK after either search button, else IDCANCEL.
    int DoModal(wxWindow* parent);
    QV::SearchCriteria GetSearch() const { return m_criteria; }
    DWORD GetMode() const { return m_mode; }

    // Runs the dialog and, after a search button, starts the search; true then.
    static bool Run(wxWindow* parent, FolderState& folders);

private:
    void OnEnd(wxCommandEvent& event);
    void OnAdvanced(wxCommandEvent& event);
    QV::SearchCriteria ReadControls();

    QV::SearchCriteria m_criteria;
    DWORD m_mode = 1;  // 1 the user's pictures, 0 the open folder
    std::vector<int> m_years;
    wxTextCtrl* m_text = nullptr;
    wxCheckBox* m_onlyImages = nullptr;
    wxCheckBox* m_size = nullptr;
    wxChoice* m_sizeOption = nullptr;
    wxTextCtrl* m_sizeKB = nullptr;
    wxCheckBox* m_dateModified = nullptr;
    wxTextCtrl* m_days = nullptr;
    wxCheckBox* m_dateTaken = nullptr;
    wxChoice* m_month = nullptr;
    wxChoice* m_year = nullptr;
};
