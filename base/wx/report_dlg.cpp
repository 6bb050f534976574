#include "base/wx/report_dlg.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/hyperlink.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "base/crash_report.h"
#include "base/version.h"

namespace {

// The dialog's size in dialog units.
constexpr int kWidthDialogUnits = 260;
constexpr int kHeightDialogUnits = 92;

} // namespace

wxBEGIN_EVENT_TABLE(CReportDlg, wxDialog)
    EVT_INIT_DIALOG(CReportDlg::OnInitDialog)
    EVT_BUTTON(CReportDlg::IDC_SEND, CReportDlg::OnCommand)
    EVT_BUTTON(CReportDlg::IDC_EXIT, CReportDlg::OnCommand)
wxEND_EVENT_TABLE()

CReportDlg::CReportDlg(wxWindow* parent) : wxDialog(parent, IDD, "Quorvandale Crash Report")
{
    auto* text = new wxBoxSizer(wxVERTICAL);
    auto* problem = new wxStaticText(
        this, IDC_TEXT, "Quorvandale has encountered a problem and needs to close. Sorry for the inconvenience.");
    text->Add(problem, 0, wxBOTTOM, 8);
    auto* explanation = new wxStaticText(
        this, wxID_ANY,
        "You can send a bug report email to Quorvandale support to help a solution be developed to this problem. No "
        "personal information will be sent only system parameters. All reports are treated as confidential and "
        "anonymous.");
    text->Add(explanation, 0, wxBOTTOM, 8);
    text->Add(new wxHyperlinkCtrl(this, IDC_HYPERLINK, QV::kWebSite, QV::kWebSite), 0);

    auto* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(new wxStaticBitmap(this, wxID_ANY, wxArtProvider::GetBitmap(wxART_ERROR, wxART_MESSAGE_BOX)), 0,
             wxRIGHT, 12);
    top->Add(text, 1, wxEXPAND);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    auto* send = new wxButton(this, IDC_SEND, "&Send");
    buttons->Add(send, 0, wxRIGHT, 8);
    buttons->Add(new wxButton(this, IDC_EXIT, "E&xit"));
    send->SetDefault();
    SetEscapeId(IDC_EXIT);

    auto* all = new wxBoxSizer(wxVERTICAL);
    all->Add(top, 1, wxEXPAND | wxALL, 12);
    all->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 12);
    const wxSize size = ConvertDialogToPixels(wxSize(kWidthDialogUnits, kHeightDialogUnits));
    problem->Wrap(size.GetWidth() - 80);
    explanation->Wrap(size.GetWidth() - 80);
    SetSizerAndFit(all);
    SetMinSize(size);
    wxSize best = GetBestSize();
    best.IncTo(size);
    SetSize(best);
}

void CReportDlg::OnInitDialog(wxInitDialogEvent& event)
{
    CentreOnParent();
    event.Skip();
}

void CReportDlg::OnCommand(wxCommandEvent& event) { EndModal(event.GetId()); }

namespace CrashReport {

void OfferPendingReport(wxWindow* parent)
{
    OfferPendingReport(
        [parent] {
            CReportDlg dialog(parent);
            return dialog.ShowModal();
        },
        std::string());
}

} // namespace CrashReport
