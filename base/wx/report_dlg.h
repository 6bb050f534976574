// The crash dialog: tells the user that the program failed, links to the web
// site and asks whether to mail a report (Send, 1) or not (Exit, 2). Shown at the
// start after a crash, never inside the failing process.
#pragma once

#include "base/wx/dialog.h"

class CReportDlg : public QV::CDialog {
public:
    enum { IDD = 129, IDC_TEXT = 130, IDC_HYPERLINK = 1218, IDC_SEND = 1, IDC_EXIT = 2 };

    explicit CReportDlg(wxWindow* parent);

private:
    void OnInitDialog(wxInitDialogEvent& event);
    void OnCommand(wxCommandEvent& event);

    wxDECLARE_EVENT_TABLE();
};

namespace CrashReport {

// Offers the newest crash of an earlier run with the crash dialog over `parent`
// and mails its report when the user chooses Send. Called once at start.
void OfferPendingReport(wxWindow* parent);

} // namespace CrashReport
