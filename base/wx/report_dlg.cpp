/*
 * Lays out the crash dialog with nested sizers and ends it with the id of the pressed button, so
 * the button ids double as the modal results. The parent-only OfferPendingReport puts the dialog
 * in a callback for the other overload; the dialog is built only when that callback runs, and the
 * callback returns the user's answer.
 */
#include "base/wx/report_dlg.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/hyperlink.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "base/crash_report.h"
#include "base/product_addresses.h"
#include "base/wx/dialog_buttons.h"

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

CReportDlg::CReportDlg(wxWindow* parent)
{
    // The window has to exist before the controls below can name it as their parent.
    Create(parent, IDD, "Quorvandale Crash Report");
    auto* text = new wxBoxSizer(wxVERTICAL);
    auto* problem = new wxStaticText(
        this, IDC_TEXT, "Quorvandale has encountered a problem and needs to close. Sorry for the inconvenience.");
    text->Add(problem, 0, wxBOTTOM, Gap(QV::Spacing::Related));
    auto* explanation = new wxStaticText(
        this, wxID_ANY,
        "You can send a bug report email to Quorvandale support to help a solution be developed to this problem. No "
        "personal information will be sent only system parameters. All reports are treated as confidential and "
        "anonymous.");
    text->Add(explanation, 0, wxBOTTOM, Gap(QV::Spacing::Related));
    const std::wstring homePage = QV::GetProductAddresses().HomePage;
    text->Add(new wxHyperlinkCtrl(this, IDC_HYPERLINK, homePage, homePage), 0);

    auto* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(new wxStaticBitmap(this, wxID_ANY, wxArtProvider::GetBitmap(wxART_ERROR, wxART_MESSAGE_BOX)), 0,
             wxRIGHT, Gap(QV::Spacing::Margin));
    top->Add(text, 1, wxEXPAND);

    auto* buttons = QV::MakeButtonRow(
        *this, {.closing = {{IDC_SEND, L"&Send"}, {IDC_EXIT, L"E&xit"}}, .defaultId = IDC_SEND, .escapeId = IDC_EXIT});

    auto* all = new wxBoxSizer(wxVERTICAL);
    all->Add(top, 1, wxEXPAND | wxALL, Gap(QV::Spacing::Margin));
    all->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, Gap(QV::Spacing::Margin));
    // Dialog units follow the dialog's font: with characters averaging 8 by 16 pixels, 260 x 92
    // units become 520 x 184 pixels.
    const wxSize size = ConvertDialogToPixels(wxSize(kWidthDialogUnits, kHeightDialogUnits));
    // The icon and the margins share the row, so the text wraps 80 pixels short of the width (440
    // of 520). Wrap before fitting, since the fit takes its height from the wrapped lines.
    problem->Wrap(size.GetWidth() - 80);
    explanation->Wrap(size.GetWidth() - 80);
    SetSizerAndFit(all);
    SetMinSize(size);
    // IncTo takes the larger value in each direction: a best size of 480 x 210 against 520 x 184
    // gives 520 x 210, so longer text makes the dialog taller and is not cut off.
    wxSize best = GetBestSize();
    best.IncTo(size);
    SetSize(best);
}

// Centres here because the constructor has settled the final size by now; Skip lets the toolkit's
// own initialisation run as well.
void CReportDlg::OnInitDialog(wxInitDialogEvent& event)
{
    CentreOnParent();
    event.Skip();
}

void CReportDlg::OnCommand(wxCommandEvent& event) { EndModal(event.GetId()); }

namespace CrashReport {

void OfferPendingReport(wxWindow* parent)
{
    // The callback keeps the bare pointer, so the parent must still exist when it runs.
    OfferPendingReport(
        [parent] {
            CReportDlg dialog(parent);
            return dialog.ShowModal();
        },
        std::string());
}

} // namespace CrashReport
