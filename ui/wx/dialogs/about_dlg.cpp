#include "ui/wx/dialogs/about_dlg.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/hyperlink.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "base/shell_open.h"
#include "base/text_format.h"
#include "base/product_addresses.h"
#include "base/version.h"
#include "base/wx/dialog_buttons.h"

namespace {

constexpr const wchar_t* kSecondLine = L"Image viewer, browser and organiser";
constexpr const char* kDescription = "View, search and manage the pictures on your computer.";
constexpr int kAboutIconSize = 48;

// The desktop theme's picture of the program: its viewer icon, else a picture's.
wxBitmap ProgramIcon()
{
    for (const char* name : {"image-viewer", "image-x-generic"}) {
        const wxBitmap icon = wxArtProvider::GetBitmap(name, wxART_OTHER, wxSize(kAboutIconSize, kAboutIconSize));
        if (icon.IsOk())
            return icon;
    }
    return wxArtProvider::GetBitmap(wxART_INFORMATION, wxART_MESSAGE_BOX);
}

} // namespace

std::wstring CAboutDlg::GetVersionText()
{
    return QV::Format(L"Quorvandale v%d.%d.%d\n%s", QV::kVersionMajor, QV::kVersionMinor, QV::kVersionBuild,
                      kSecondLine);
}

int CAboutDlg::DoModal(wxWindow* parent)
{
    if (!Create(QV::DialogOwner(parent), wxID_ANY, "About Quorvandale"))
        return IDCANCEL;
    CreateControls();
    OnInitDialog();
    return ShowModal();
}

void CAboutDlg::CreateControls()
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* group = new wxStaticBoxSizer(wxHORIZONTAL, this);
    group->Add(new wxStaticBitmap(group->GetStaticBox(), wxID_ANY, ProgramIcon()), 0, wxALL | wxALIGN_TOP,
               Gap(QV::Spacing::Related));
    auto* texts = new wxBoxSizer(wxVERTICAL);
    texts->Add(new wxStaticText(group->GetStaticBox(), IDC_VERSION, wxEmptyString), 0, wxBOTTOM,
               Gap(QV::Spacing::Related));
    // The link's text and address are set when the dialog opens.
    texts->Add(new wxHyperlinkCtrl(group->GetStaticBox(), IDC_LINK, " ", " "), 0);
    group->Add(texts, 1, wxALL, Gap(QV::Spacing::Related));
    sizer->Add(group, 0, wxEXPAND | wxALL, Gap(QV::Spacing::Margin));
    sizer->Add(new wxStaticText(this, wxID_ANY, kDescription, wxDefaultPosition, wxDefaultSize, wxALIGN_CENTRE_HORIZONTAL),
               0, wxEXPAND | wxLEFT | wxRIGHT, 10);
    // Only OK; Escape and the close box answer Cancel, which has no button
    // for the toolkit to press.
    sizer->Add(QV::MakeButtonRow(*this, {.closing = {QV::kOkButton}}), 0, wxALIGN_CENTRE | wxALL,
               Gap(QV::Spacing::Margin));
    SetSizerAndFit(sizer);

    Bind(wxEVT_BUTTON, &CAboutDlg::OnOK, this, IDOK);
    Bind(wxEVT_BUTTON, &CAboutDlg::OnCancel, this, IDCANCEL);
    Bind(wxEVT_HYPERLINK, &CAboutDlg::OnLink, this, IDC_LINK);
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        if (event.GetKeyCode() == WXK_ESCAPE && IsModal())
            EndModal(IDCANCEL);
        else
            event.Skip();
    });
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
        if (IsModal())
            EndModal(IDCANCEL);
        else
            event.Skip();
    });
}

void CAboutDlg::OnInitDialog()
{
    FindWindow(IDC_VERSION)->SetLabel(GetVersionText());
    auto* link = static_cast<wxHyperlinkCtrl*>(FindWindow(IDC_LINK));
    const std::wstring homePage = QV::GetProductAddresses().HomePage;
    link->SetLabel(homePage);
    link->SetURL(homePage);
    // Centred at the size its texts give it, not at the size it had before.
    Fit();
    QV::CentreOnOwner(*this);
    // Not on the link, which the toolkit would give the focus as the first
    // control: Enter would open the browser instead of closing the box.
    FindWindow(IDOK)->SetFocus();
}

void CAboutDlg::OnOK(wxCommandEvent&) { EndModal(IDOK); }

void CAboutDlg::OnCancel(wxCommandEvent&) { EndModal(IDCANCEL); }

// Not skipped: the control would open the address itself, past the program's
// own check of what may be opened.
void CAboutDlg::OnLink(wxHyperlinkEvent& event) { QV::ShellOpenOrExplain(event.GetURL().ToStdWstring()); }
