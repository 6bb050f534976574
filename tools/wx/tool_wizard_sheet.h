// A batch tool's wizard as the user sees it: the sheet with the shared pages
// around the tool's own, run modally. DoModal is the whole launch: the tool's
// settings are read, its pages added (the Introduction first, About to
// Process, Progress and Complete last), the sheet runs over the parent window
// and the settings are written back, also after Cancel.
#pragma once

#include <vector>

#include <wx/wizard.h>

#include "tools/tool_wizard.h"
#include "tools/wx/tool_property_page.h"
#include "tools/wx/tool_wizard_pages.h"

namespace QV {

class CToolWizardSheet : public wxWizard {
public:
    // The sheet's answers.
    enum { kFinished = 1, kCancelled = 2 };

    // Captioned with the tool's title, over `parent` (may be null), with the
    // Introduction page.
    CToolWizardSheet(wxWindow* parent, CToolWizardBase& tool, ToolSheetInfo info);

    CToolWizardBase& GetTool() const { return m_tool; }
    const ToolSheetInfo& GetInfo() const { return m_info; }

    // Appends a page made over this sheet.
    void AddPage(CToolPage* page);
    CFilesInput* AddFilesInputPage();
    CFilesOutput* AddOutputPage();

    // Appends About to Process, Progress and Complete, shows the sheet from
    // its first page and answers kFinished or kCancelled.
    int Run();

    const std::vector<CToolPage*>& GetPages() const { return m_pages; }

private:
    // The title bar's close: Finish on the Complete page, else Cancel.
    void OnClose(wxCloseEvent& event);

    CToolWizardBase& m_tool;
    ToolSheetInfo m_info;
    std::vector<CToolPage*> m_pages;
};

// `addPages` (CToolWizardSheet&) adds the tool's pages between the
// Introduction and About to Process, its Files Input page first.
template <typename T, typename AddPages>
int DoModal(T& tool, wxWindow* parent, AddPages addPages)
{
    return RunToolWizard(tool, [&] {
        CToolWizardSheet sheet(parent, tool, MakeToolSheetInfo(tool));
        addPages(sheet);
        return sheet.Run();
    });
}

} // namespace QV
