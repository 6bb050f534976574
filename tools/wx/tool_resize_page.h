// The resize tool's page "Resize Settings" between Files Input and Output: the
// resize filter's controls over the tool's own options, every change written
// into them at once (nothing is stored on Next). And the resize tool's launch.
#pragma once

#include "imaging/wx/resize_page.h"
#include "tools/tool_resize.h"
#include "tools/wx/tool_property_page.h"

class CToolResizePage : public QV::CToolPropertyPage<CToolResizePage>, public QV::CResizePage<CToolResizePage> {
public:
    enum { IDD = 2028 };

    CToolResizePage(wxWizard* sheet, CToolResize& tool, const QV::ToolSheetInfo& info);

    // The page shows no preview: a change only reaches the options.
    template <typename Change>
    void ChangeResizeSettings(Change change)
    {
        change();
    }

    using CToolPropertyPage::Bind;
    using CToolPropertyPage::FindWindow;

protected:
    void OnInitDialog() override { InitResizeControls(); }
};

// Runs the resize wizard over `parent` with its settings; the sheet's answer.
int DoModalResize(CToolResize& tool, wxWindow* parent);
