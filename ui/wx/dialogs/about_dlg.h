// "About Quorvandale": the program's icon, its name and version, a second
// line, a link to the web site (opened in the user's browser) and what the
// program is for. Run by the about command.
#pragma once

#include <string>

#include "base/wx/dialog.h"

class wxCommandEvent;
class wxHyperlinkEvent;

class CAboutDlg : public QV::CDialog {
public:
    enum {
        IDD = 1222,
        IDOK = ::IDOK,
        IDCANCEL = ::IDCANCEL,
        IDC_VERSION = 1214,
        IDC_LINK = 1218,
    };

    // IDOK or IDCANCEL.
    int DoModal(wxWindow* parent);

    void OnInitDialog();
    void OnOK(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    // Opens the link through the desktop's default browser.
    void OnLink(wxHyperlinkEvent& event);

    // "Quorvandale v2.31.40", a line break, and the second line.
    static std::wstring GetVersionText();

private:
    void CreateControls();
};
