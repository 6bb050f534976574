// The base of every page of a batch tool's wizard (the shared pages and the
// tools' own): the header with the tool's title and description (hidden on
// the Introduction, About to Process and Complete pages), and the wizard's
// notifications turned into the page's hooks: the first activation fills the
// controls, an activation sets the sheet's buttons, leaving with Next stores
// the controls, Cancel and Help are answered here.
#pragma once

#include <functional>
#include <string>

#include <wx/wizard.h>

#include "platform/win_types.h"
#include "tools/tool_wizard.h"

class wxSizer;
class wxStaticText;

namespace QV {

// What a tool gives every page of its wizard.
struct ToolSheetInfo {
    std::wstring title;
    std::wstring description;
    std::wstring introText;
    std::wstring completeText;
    std::wstring showOutputText;  // empty: the "Show Output" box is hidden
    DWORD helpContextId = 0;
    std::function<std::wstring()> aboutText;
    // The whole run, reporting to the wizard's status.
    std::function<void()> process;
};

template <typename T>
ToolSheetInfo MakeToolSheetInfo(T& tool)
{
    return {T::GetTitle(),           T::GetDescription(),
            T::GetIntroText(),       T::GetCompleteText(),
            T::GetShowOutputText(),  T::kHelpContextId,
            [&tool] { return tool.GetAboutText(); },
            [&tool] { tool.Process(tool); }};
}

class CToolPage : public wxWizardPageSimple {
public:
    // The sheet's buttons a page asks for.
    enum : int { PSWIZB_BACK = 1, PSWIZB_NEXT = 2, PSWIZB_FINISH = 4 };
    enum class Header { Shown, Hidden };

    CToolPage(wxWizard* sheet, CToolWizardBase& tool, const ToolSheetInfo& info, Header header);

    CToolWizardBase& GetTool() const { return m_tool; }
    const ToolSheetInfo& GetInfo() const { return m_info; }
    // Enables Back and Next (or Finish) of the sheet.
    void SetWizardButtons(int buttons);

protected:
    // The sizer the page's own controls go into, below the header.
    wxSizer* GetBody() const { return m_body; }

    // The buttons on activation.
    virtual int GetWizardButtons() const { return PSWIZB_BACK | PSWIZB_NEXT; }
    // The first time the page shows: the controls take the wizard's values.
    virtual void OnInitDialog() {}
    // Every time the page shows, after its buttons were set.
    virtual void OnSetActive() {}
    // Left with Next; false keeps the page.
    virtual bool OnWizardNext() { return true; }
    // Left with Back or Next (after OnWizardNext); false keeps the page.
    virtual bool OnKillActive() { return true; }
    // Cancel pressed; false keeps the sheet open.
    virtual bool OnQueryCancel() { return true; }

private:
    void OnPageChanged(wxWizardEvent& event);
    void OnPageChanging(wxWizardEvent& event);
    void OnCancel(wxWizardEvent& event);
    void OnHelp(wxWizardEvent& event);

    CToolWizardBase& m_tool;
    const ToolSheetInfo& m_info;
    wxSizer* m_body = nullptr;
    bool m_initialised = false;
};

// A page class X of a tool's wizard derives from CToolPropertyPage<X>.
template <typename X>
class CToolPropertyPage : public CToolPage {
public:
    using CToolPage::CToolPage;
};

// Presses a button of the sheet (wxID_FORWARD: Next or Finish, wxID_BACKWARD,
// wxID_CANCEL) as the user would, also one that is disabled.
void PressWizardButton(wxWizard& sheet, int id);

} // namespace QV
