// The convert tool's page "Select Image Type" between Files Input and Output:
// the format the files are converted to, and that format's options. And the
// convert tool's launch.
#pragma once

#include "tools/tool_convert.h"
#include "tools/wx/tool_property_page.h"

class wxBitmapComboBox;
class wxButton;

class CToolConvertPage1 : public QV::CToolPropertyPage<CToolConvertPage1> {
public:
    enum { IDD = 1232, IDC_FORMAT = 1055, IDC_FORMAT_OPTIONS = 1164 };
    static constexpr int kFormatImage = 74;

    CToolConvertPage1(wxWizard* sheet, CToolConvert& tool, const QV::ToolSheetInfo& info);

    wxBitmapComboBox* GetFormatList() const { return m_formats; }

protected:
    void OnInitDialog() override;
    bool OnWizardNext() override;

private:
    void UpdateOptionsButton();
    void OnFormatOptions();

    CToolConvert& m_tool;
    wxBitmapComboBox* m_formats;
    wxButton* m_options;
};

// Runs the convert wizard over `parent` with its settings; the sheet's answer.
int DoModalConvert(CToolConvert& tool, wxWindow* parent);
