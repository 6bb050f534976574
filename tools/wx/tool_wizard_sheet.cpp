#include "tools/wx/tool_wizard_sheet.h"

namespace QV {

CToolWizardSheet::CToolWizardSheet(wxWindow* parent, CToolWizardBase& tool, ToolSheetInfo info)
    : m_tool(tool), m_info(std::move(info))
{
    SetExtraStyle(wxWIZARD_EX_HELPBUTTON);
    Create(parent, wxID_ANY, m_info.title);
    AddPage(new CToolWizardPageFilesIntro(this, m_tool, m_info));
    Bind(wxEVT_CLOSE_WINDOW, &CToolWizardSheet::OnClose, this);
}

void CToolWizardSheet::OnClose(wxCloseEvent& event)
{
    // On the Complete page the work is done and only Finish is offered: the
    // title bar's close is that Finish, so that the page's choices ("Show
    // Output") and the tool's (the format options of Convert) are kept.
    if (dynamic_cast<CToolWizardPageFilesEnd*>(GetCurrentPage()) != nullptr) {
        PressWizardButton(*this, wxID_FORWARD);
        return;
    }
    event.Skip();
}

void CToolWizardSheet::AddPage(CToolPage* page)
{
    if (!m_pages.empty())
        wxWizardPageSimple::Chain(m_pages.back(), page);
    m_pages.push_back(page);
}

CFilesInput* CToolWizardSheet::AddFilesInputPage()
{
    auto* page = new CFilesInput(this, m_tool, m_info);
    AddPage(page);
    return page;
}

CFilesOutput* CToolWizardSheet::AddOutputPage()
{
    auto* page = new CFilesOutput(this, m_tool, m_info);
    AddPage(page);
    return page;
}

int CToolWizardSheet::Run()
{
    AddPage(new CToolWizardPageFilesAboutToProcess(this, m_tool, m_info));
    AddPage(new CToolWizardPageFilesProgress(this, m_tool, m_info));
    AddPage(new CToolWizardPageFilesEnd(this, m_tool, m_info));
    // Sized for the largest page of the chain. (A page put into the page
    // area's sizer instead would collapse the sheet's layout once it hides.)
    FitToPage(m_pages.front());
    return RunWizard(m_pages.front()) ? kFinished : kCancelled;
}

} // namespace QV
