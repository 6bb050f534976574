// The lossless JPEG tool's two pages between Files Input and About to
// Process: "Loss-less JPEG transformations" chooses one transformation,
// "Advanced JPEG Options" the coding options. Both only move the tool's bool
// options to their controls when first shown and back whenever they are
// left, with Back as well as with Next. And the tool's launch.
#pragma once

#include <utility>
#include <vector>

#include "tools/tool_jpeg.h"
#include "tools/wx/tool_property_page.h"

class wxCheckBox;
class wxRadioButton;

class CToolJpegPage1 : public QV::CToolPropertyPage<CToolJpegPage1> {
public:
    enum {
        IDD = 1250,
        IDC_NONE = 1121,
        IDC_MIRROR_LR = 1114,
        IDC_MIRROR_TB = 1115,
        IDC_ROTATE_90 = 1157,
        IDC_ROTATE_180 = 1155,
        IDC_ROTATE_270 = 1156,
    };

    CToolJpegPage1(wxWizard* sheet, CToolJpeg& tool, const QV::ToolSheetInfo& info);

protected:
    void OnInitDialog() override;
    bool OnKillActive() override;

private:
    CToolJpeg& m_tool;
    wxRadioButton* m_none;
    // Each transformation's radio button and its option.
    std::vector<std::pair<wxRadioButton*, bool*>> m_choices;
};

class CToolJpegPage2 : public QV::CToolPropertyPage<CToolJpegPage2> {
public:
    enum {
        IDD = 1251,
        IDC_DROP_EDGE = 1071,
        IDC_OPTIMIZE = 1125,
        IDC_PROGRESSIVE = 1136,
        IDC_GREYSCALE = 1093,
    };

    CToolJpegPage2(wxWizard* sheet, CToolJpeg& tool, const QV::ToolSheetInfo& info);

protected:
    void OnInitDialog() override;
    bool OnKillActive() override;

private:
    std::vector<std::pair<wxCheckBox*, bool*>> m_boxes;
};

// Runs the lossless JPEG wizard over `parent` with its settings; the sheet's answer.
int DoModalJpeg(CToolJpeg& tool, wxWindow* parent);
