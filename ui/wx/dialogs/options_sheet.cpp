/*
 * Runs a modal sheet whose pages are filled on first showing and applied on OK. DoModal creates
 * the window, has the derived sheet add its pages, then opens the remembered one. Selecting a
 * page, by code or by its tab, leads to EnsureInitialised, and the flag set there also decides
 * which pages ApplyPages asks, since a page not yet filled has controls that do not reflect its
 * settings. The last active page goes back into the caller's setting after OK and Cancel alike.
 */
#include "ui/wx/dialogs/options_sheet.h"

#include <algorithm>

#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/sizer.h>

#include "base/application.h"
#include "base/process_globals.h"
#include "base/wx/dialog_buttons.h"

namespace QV {

bool COptionsPage::CreatePage(wxWindow* book)
{
    if (!Create(book, wxID_ANY))
        return false;
    CreateControls();
    return true;
}

void COptionsPage::EnsureInitialised()
{
    if (m_initialised)
        return;
    // Set before the fill, so a call that comes back here during OnInitDialog does not start a
    // second one.
    m_initialised = true;
    OnInitDialog();
}

void COptionsPage::SetPageContent(wxSizer* content)
{
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(content, 1, wxEXPAND | wxALL, Gap(Spacing::Margin));
    SetSizer(outer);
}

void COptionsPage::OnHelp() { g_Application.ShowHelp(m_helpContext); }

int COptionsSheet::DoModal(wxWindow* parent)
{
    if (!Create(parent, wxID_ANY, m_title))
        return IDCANCEL;
    GetInnerSizer()->Add(MakeButtonRow(*this, {.closing = {kOkButton, kCancelButton, kHelpButton}}),
                         wxSizerFlags().Expand().Border(wxALL, Gap(Spacing::Related)));
    BuildPages();
    // Wide enough for every tab to show without scrolling, and never narrower
    // than the widest page: a minimum width replaces the width the book
    // would ask for its pages, and a page laid out narrower than its content
    // squeezes its controls below their own minimum.
    int tabs = 0;
    // Each tab counts as its caption's width plus 40 pixels: captions of 60 and 90 pixels make 100
    // + 130 = 230.
    for (int index = 0; index < GetPageCount(); ++index)
        tabs += GetBookCtrl()->GetTextExtent(GetPage(index)->GetCaption()).x + 40;
    GetBookCtrl()->SetMinSize(wxSize(std::max(tabs, GetBookCtrl()->GetBestSize().x), -1));
    LayoutDialog();
    // Bound once the book is complete, so a page change while it is being built cannot mark a page
    // as shown.
    Bind(wxEVT_BOOKCTRL_PAGE_CHANGED, &COptionsSheet::OnPageChanged, this);
    Bind(wxEVT_BUTTON, &COptionsSheet::OnOK, this, IDOK);
    Bind(wxEVT_BUTTON, &COptionsSheet::OnCancel, this, IDCANCEL);
    Bind(wxEVT_BUTTON, &COptionsSheet::OnHelp, this, IDHELP);
    // A stored page beyond the sheet's (a damaged setting) opens the first.
    SetActivePage(m_startPage < static_cast<DWORD>(GetPageCount()) ? static_cast<int>(m_startPage) : 0);
    CentreOnParent();
    const int result = ShowModal();
    const int active = GetActivePage();
    // Without a selected page the index is -1, and the stored setting stays as it was.
    if (active >= 0)
        m_startPage = static_cast<DWORD>(active);
    return result;
}

void COptionsSheet::AddOptionsPage(COptionsPage* page)
{
    // The page becomes a child window of the book, which destroys it, so it must be allocated with
    // new.
    page->CreatePage(GetBookCtrl());
    GetBookCtrl()->AddPage(page, page->GetCaption());
}

int COptionsSheet::GetPageCount() const { return static_cast<int>(GetBookCtrl()->GetPageCount()); }

COptionsPage* COptionsSheet::GetPage(int index) const
{
    // Also covers the -1 of GetActivePage, so callers may pass that on and test for null.
    if (index < 0 || index >= GetPageCount())
        return nullptr;
    return dynamic_cast<COptionsPage*>(GetBookCtrl()->GetPage(static_cast<size_t>(index)));
}

int COptionsSheet::GetActivePage() const { return GetBookCtrl()->GetSelection(); }

void COptionsSheet::SetActivePage(int index)
{
    COptionsPage* page = GetPage(index);
    if (page == nullptr)
        return;
    // ChangeSelection sends no page-changed event, so OnPageChanged does not run and the page is
    // filled explicitly on the next line.
    GetBookCtrl()->ChangeSelection(static_cast<size_t>(index));
    page->EnsureInitialised();
}

void COptionsSheet::OnPageChanged(wxBookCtrlEvent& event)
{
    if (COptionsPage* page = GetPage(event.GetSelection()))
        page->EnsureInitialised();
    event.Skip();
}

bool COptionsSheet::ApplyPages()
{
    for (int index = 0; index < GetPageCount(); ++index) {
        COptionsPage* page = GetPage(index);
        if (page == nullptr || !page->IsInitialised())
            continue;
        if (!page->OnApply()) {
            // If the second of three shown pages refuses, the first has already stored its values,
            // the second comes to the front and the third is not asked.
            SetActivePage(index);
            return false;
        }
        page->SetModified(false);
    }
    return true;
}

void COptionsSheet::OnOK(wxCommandEvent&)
{
    if (ApplyPages())
        EndModal(IDOK);
}

void COptionsSheet::OnCancel(wxCommandEvent&) { EndModal(IDCANCEL); }

void COptionsSheet::OnHelp(wxCommandEvent&)
{
    if (COptionsPage* page = GetPage(GetActivePage()))
        page->OnHelp();
}

} // namespace QV
