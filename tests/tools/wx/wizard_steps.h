// Steps through a batch tool's wizard from a test: the sheet showing now, its
// current page, its controls, and moving on until a page shows.
#pragma once

#include <stdexcept>
#include <string>

#include <wx/toplevel.h>

#include "base/wx/control_of.h"
#include "base/wx/wait_for.h"
#include "tools/wx/tool_wizard_sheet.h"

namespace QV::Test {

// The wizard showing now; null when none does.
inline CToolWizardSheet* OpenSheet()
{
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* sheet = dynamic_cast<CToolWizardSheet*>(window); sheet != nullptr && sheet->IsModal())
            return sheet;
    return nullptr;
}

template <typename Page>
Page* CurrentPage(CToolWizardSheet& sheet)
{
    return dynamic_cast<Page*>(sheet.GetCurrentPage());
}

// Next until a page of that type shows.
template <typename Page>
Page& NextTo(CToolWizardSheet& sheet)
{
    for (int presses = 0; CurrentPage<Page>(sheet) == nullptr; ++presses) {
        if (presses > 10)
            throw std::runtime_error("the page never showed");
        PressWizardButton(sheet, wxID_FORWARD);
    }
    return *CurrentPage<Page>(sheet);
}

// Next onto Progress, then the run: the Complete page once it has ended.
inline CToolWizardPageFilesEnd& RunToComplete(CToolWizardSheet& sheet)
{
    NextTo<CToolWizardPageFilesProgress>(sheet);
    if (!WaitFor([&] { return CurrentPage<CToolWizardPageFilesEnd>(sheet) != nullptr; }))
        throw std::runtime_error("the run never ended");
    return *CurrentPage<CToolWizardPageFilesEnd>(sheet);
}

} // namespace QV::Test
