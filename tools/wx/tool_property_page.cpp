/*
 * Gives wizard pages their common layout and translates the wizard's events into virtual hooks.
 * Showing a page calls OnInitDialog the first time, then sets the buttons, then calls OnSetActive.
 * Leaving it calls OnWizardNext when going forward, then OnKillActive in both directions, and a
 * false from either vetoes the change.
 */
#include "tools/wx/tool_property_page.h"

#include <wx/button.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>

#include "base/process_globals.h"

namespace QV {

// Keeps a reference to `info`, not a copy, so the caller's object must live as long as the page.
CToolPage::CToolPage(wxWizard* sheet, CToolWizardBase& tool, const ToolSheetInfo& info, Header header)
    : wxWizardPageSimple(sheet), m_tool(tool), m_info(info)
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    if (header == Header::Shown) {
        // The title and description above the page's own controls, as a
        // wizard's interior pages show them.
        auto* band = new wxPanel(this, wxID_ANY);
        band->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
        auto* texts = new wxBoxSizer(wxVERTICAL);
        auto* title = new wxStaticText(band, wxID_ANY, wxEmptyString);
        // The font comes before the label so that the control is sized for the bold text.
        title->SetFont(title->GetFont().Bold());
        title->SetLabel(info.title);
        texts->Add(title, 0, wxLEFT | wxTOP | wxRIGHT, 10);
        texts->Add(new wxStaticText(band, wxID_ANY, info.description), 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
        texts->AddSpacer(2);
        band->SetSizer(texts);
        column->Add(band, 0, wxEXPAND);
        column->Add(new wxStaticLine(this), 0, wxEXPAND | wxBOTTOM, 8);
    }
    m_body = new wxBoxSizer(wxVERTICAL);
    column->Add(m_body, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 12);
    SetSizer(column);

    Bind(wxEVT_WIZARD_PAGE_CHANGED, &CToolPage::OnPageChanged, this);
    Bind(wxEVT_WIZARD_PAGE_CHANGING, &CToolPage::OnPageChanging, this);
    Bind(wxEVT_WIZARD_CANCEL, &CToolPage::OnCancel, this);
    Bind(wxEVT_WIZARD_HELP, &CToolPage::OnHelp, this);
}

void CToolPage::SetWizardButtons(int buttons)
{
    wxWindow* sheet = GetParent();
    if (wxWindow* back = sheet->FindWindow(wxID_BACKWARD))
        back->Enable((buttons & PSWIZB_BACK) != 0);
    // Next and Finish are the same button, wxID_FORWARD, so either flag enables it.
    if (wxWindow* next = sheet->FindWindow(wxID_FORWARD))
        next->Enable((buttons & (PSWIZB_NEXT | PSWIZB_FINISH)) != 0);
}

// Only the page's own notifications: the sheet sends each to the page it concerns.
void CToolPage::OnPageChanged(wxWizardEvent& event)
{
    if (event.GetPage() != this)
        return event.Skip();
    // Later visits skip OnInitDialog, so the controls keep what the user entered.
    if (!m_initialised) {
        m_initialised = true;
        OnInitDialog();
    }
    // The buttons are set before OnSetActive, which can therefore still override them.
    SetWizardButtons(GetWizardButtons());
    OnSetActive();
}

void CToolPage::OnPageChanging(wxWizardEvent& event)
{
    if (event.GetPage() != this)
        return event.Skip();
    // A refusal here returns at once, so OnKillActive does not run and stores nothing.
    if (event.GetDirection() && !OnWizardNext()) {
        event.Veto();
        return;
    }
    if (!OnKillActive())
        event.Veto();
}

void CToolPage::OnCancel(wxWizardEvent& event)
{
    if (event.GetPage() != this)
        return event.Skip();
    if (!OnQueryCancel())
        event.Veto();
}

void CToolPage::OnHelp(wxWizardEvent& event)
{
    if (event.GetPage() != this)
        return event.Skip();
    g_Application.ShowHelp(m_info.helpContextId);
}

void PressWizardButton(wxWizard& sheet, int id)
{
    wxWindow* button = sheet.FindWindow(id);
    if (button == nullptr)
        return;
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(button);
    // The click goes straight to the sheet's handler, past the button itself, which is why a
    // disabled one works too. It is handled before this call returns.
    sheet.GetEventHandler()->ProcessEvent(click);
}

} // namespace QV
