// The program's option sheets: a modal sheet of pages with OK, Cancel and
// Help (no Apply) that reopens on the page shown when it last closed. A page
// fills its controls from its settings the first time it is shown; OK applies
// the pages that were shown, in order, and the first page that refuses keeps
// the sheet open on itself; pages never shown change nothing; Cancel applies
// nothing. Help opens the help of the page shown.
#pragma once

#include <wx/panel.h>
#include <wx/propdlg.h>

#include "base/wx/dialog.h"
#include "platform/win_types.h"

class wxBookCtrlEvent;
class wxCommandEvent;
class wxSizer;

namespace QV {

class COptionsPage : public wxPanel {
public:
    COptionsPage(wxString caption, DWORD helpContext) : m_caption(std::move(caption)), m_helpContext(helpContext) {}

    const wxString& GetCaption() const { return m_caption; }
    DWORD GetHelpContext() const { return m_helpContext; }

    // Makes the panel in the sheet's book and its controls.
    bool CreatePage(wxWindow* book);
    // Fills the controls from the settings once, the first time the page shows.
    void EnsureInitialised();
    bool IsInitialised() const { return m_initialised; }
    // Stores the page's values; false keeps the sheet open on the page.
    virtual bool OnApply() = 0;
    void OnHelp();

    // The page has changes to apply (a control was changed).
    void SetModified(bool modified = true) { m_modified = modified; }
    bool IsModified() const { return m_modified; }

    int Gap(Spacing spacing) const { return SpacingPixels(*this, spacing); }

protected:
    virtual void CreateControls() = 0;
    virtual void OnInitDialog() = 0;
    // The page's controls, inside the margin every page has.
    void SetPageContent(wxSizer* content);

private:
    wxString m_caption;
    DWORD m_helpContext;
    bool m_initialised = false;
    bool m_modified = false;
};

class COptionsSheet : public CDialogBase<wxPropertySheetDialog> {
public:
    static constexpr int IDOK = ::IDOK;
    static constexpr int IDCANCEL = ::IDCANCEL;

    // `startPage` is the setting that keeps the page shown last; it must
    // outlive the sheet.
    COptionsSheet(wxString title, DWORD& startPage) : m_title(std::move(title)), m_startPage(startPage) {}

    // Builds the pages, runs the sheet over `parent` and remembers the page
    // shown; IDOK or IDCANCEL.
    int DoModal(wxWindow* parent);

    int GetPageCount() const;
    COptionsPage* GetPage(int index) const;
    int GetActivePage() const;
    // Shows the page, filling it first when it was never shown.
    void SetActivePage(int index);
    // What OK does: true when every shown page applied.
    bool ApplyPages();

protected:
    // Adds the sheet's pages in order with AddOptionsPage.
    virtual void BuildPages() = 0;
    void AddOptionsPage(COptionsPage* page);

private:
    void OnPageChanged(wxBookCtrlEvent& event);
    void OnOK(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    void OnHelp(wxCommandEvent& event);

    wxString m_title;
    DWORD& m_startPage;
};

} // namespace QV
