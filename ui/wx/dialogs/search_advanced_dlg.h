// "Advanced Search": the search text as three word lists, all of the words
// (AND), at least one of them (OR) and none of them (NOT).
#pragma once

#include <string>

#include "base/wx/dialog.h"
#include "base/search_node_list.h"
#include "platform/win_types.h"

class wxCommandEvent;
class wxTextCtrl;

class CSearchAdvancedDlg : public QV::CDialog {
public:
    enum {
        IDD = 1265,
        IDOK = ::IDOK,
        IDCANCEL = ::IDCANCEL,
        IDC_HELP = ::IDHELP,
        IDC_ALL = 1037,
        IDC_NONE = 1122,
        IDC_ANY = 1127,
    };
    static constexpr DWORD kHelpContext = 0x20016;

    explicit CSearchAdvancedDlg(std::wstring query) : m_query(std::move(query)) {}

    // IDOK or IDCANCEL; only OK takes the lists.
    int DoModal(wxWindow* parent);
    // The query written from the lists, every term behind its operator words.
    std::wstring GetQuery();

private:
    void OnEnd(wxCommandEvent& event);

    std::wstring m_query;
    QV::CSearchNodeList m_nodes;
    wxTextCtrl* m_all = nullptr;
    wxTextCtrl* m_any = nullptr;
    wxTextCtrl* m_none = nullptr;
};
