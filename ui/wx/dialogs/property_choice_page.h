// An option page that is nothing but a property choice (dialog 1269, the
// properties that annotate thumbnails or images; 1272, the detail view's
// columns) over a list of property ids kept by the settings: the view
// options' annotation and column pages and the web and print annotation pages.
#pragma once

#include "ui/wx/dialogs/options_sheet.h"
#include "ui/wx/dialogs/property_dlg_impl.h"

namespace QV {

class CPropertyChoicePage : public COptionsPage, public CPropertyDlgImpl {
public:
    enum { IDD_ANNOTATIONS = 1269, IDD_COLUMNS = 1272 };

    // The target list outlives the page.
    CPropertyChoicePage(int idd, CArrayDWORD& target, DWORD helpContext);
    bool OnApply() override;
    int GetDialogId() const { return m_idd; }

protected:
    void CreateControls() override;
    void OnInitDialog() override { InitProperties(); }
    void OnPropertiesChanged() override { SetModified(); }

private:
    int m_idd;
};

// The base of the web and print option pages: their help.
class CPropertyPageOptionsPage : public COptionsPage {
public:
    static constexpr DWORD kHelpContext = 0x2000B;

    explicit CPropertyPageOptionsPage(wxString caption) : COptionsPage(std::move(caption), kHelpContext) {}
};

} // namespace QV
