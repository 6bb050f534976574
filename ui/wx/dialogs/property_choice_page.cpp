/*
 * Joins an option page and the property list in one object that edits the caller's target. An id
 * other than IDD_COLUMNS gets the annotation texts. Applying stores the rows and never refuses.
 */
#include "ui/wx/dialogs/property_choice_page.h"

#include <wx/sizer.h>

namespace QV {

CPropertyChoicePage::CPropertyChoicePage(int idd, CArrayDWORD& target, DWORD helpContext)
    : COptionsPage(idd == IDD_COLUMNS ? "Detail view" : "Thumbnail annotations", helpContext),
      CPropertyDlgImpl(target), m_idd(idd)
{
}

void CPropertyChoicePage::CreateControls()
{
    SetPageContent(CreatePropertyControls(this, m_idd == IDD_COLUMNS
                                                    ? "Select the columns shown in thumbnail detail view"
                                                    : "Select information that is displayed under a thumbnail"));
}

bool CPropertyChoicePage::OnApply()
{
    StoreList();
    return true;
}

} // namespace QV
