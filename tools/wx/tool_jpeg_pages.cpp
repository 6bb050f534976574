/*
 * Moves the lossless JPEG tool's bool options to radio buttons on one page and check boxes on the
 * next. Each constructor pairs its controls with pointers to the tool's bools, and the same list
 * of pairs then serves both to fill the controls and to store them. The pointers lead straight
 * into the tool, so it must outlive the pages.
 */
#include "tools/wx/tool_jpeg_pages.h"

#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>

#include "tools/wx/tool_wizard_sheet.h"

using namespace QV;

CToolJpegPage1::CToolJpegPage1(wxWizard* sheet, CToolJpeg& tool, const ToolSheetInfo& info)
    : CToolPropertyPage(sheet, tool, info, Header::Shown), m_tool(tool)
{
    GetBody()->AddSpacer(8);
    // wxRB_GROUP opens the group and the radio buttons created after it join it, so this one has
    // to be created first.
    m_none = new wxRadioButton(this, IDC_NONE, "No Transformation", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    GetBody()->Add(m_none, 0, wxLEFT | wxBOTTOM, 4);
    const struct {
        int id;
        const char* label;
        bool* option;
    } choices[] = {
        {IDC_MIRROR_LR, "Mirror image left-right", &tool.MirrorLR},
        {IDC_MIRROR_TB, "Mirror image top-bottom", &tool.MirrorTB},
        {IDC_ROTATE_90, "Rotate image 90 degrees (right)", &tool.Rotate90},
        {IDC_ROTATE_180, "Rotate image 180 degrees", &tool.Rotate180},
        {IDC_ROTATE_270, "Rotate image 270 degrees (left)", &tool.Rotate270},
    };
    for (const auto& choice : choices) {
        auto* radio = new wxRadioButton(this, choice.id, choice.label);
        GetBody()->Add(radio, 0, wxLEFT | wxBOTTOM, 4);
        m_choices.emplace_back(radio, choice.option);
    }
}

// The table order decides between several set options: with MirrorTB and Rotate180 both true,
// MirrorTB shows, and leaving the page stores Rotate180 as false.
void CToolJpegPage1::OnInitDialog()
{
    bool any = false;
    for (const auto& [radio, option] : m_choices) {
        // Radio buttons of one group: only the first option set shows.
        if (*option && !any)
            radio->SetValue(true);
        any = any || *option;
    }
    m_none->SetValue(!any);
}

// "No Transformation" has no entry in m_choices; when it is chosen, all five options become false.
bool CToolJpegPage1::OnKillActive()
{
    for (const auto& [radio, option] : m_choices)
        *option = radio->GetValue();
    return true;
}

CToolJpegPage2::CToolJpegPage2(wxWizard* sheet, CToolJpeg& tool, const ToolSheetInfo& info)
    : CToolPropertyPage(sheet, tool, info, Header::Shown)
{
    GetBody()->AddSpacer(16);
    const struct {
        int id;
        const char* label;
        bool* option;
    } boxes[] = {
        {IDC_DROP_EDGE, "Drop non-transformable edge blocks", &tool.DropEdge},
        {IDC_OPTIMIZE, "Optimize Huffman table (smaller file, but slow compression)", &tool.Optimize},
        {IDC_PROGRESSIVE, "Create progressive JPEG file", &tool.Progressive},
        {IDC_GREYSCALE, "Reduce to grayscale (omit color data)", &tool.GreyScale},
    };
    for (const auto& box : boxes) {
        auto* check = new wxCheckBox(this, box.id, box.label);
        GetBody()->Add(check, 0, wxLEFT | wxBOTTOM, 6);
        m_boxes.emplace_back(check, box.option);
    }
}

void CToolJpegPage2::OnInitDialog()
{
    for (const auto& [check, option] : m_boxes)
        check->SetValue(*option);
}

// Unlike the transformations, the boxes are independent, so any combination can be stored.
bool CToolJpegPage2::OnKillActive()
{
    for (const auto& [check, option] : m_boxes)
        *option = check->GetValue();
    return true;
}

int DoModalJpeg(CToolJpeg& tool, wxWindow* parent)
{
    return DoModal(tool, parent, [&tool](CToolWizardSheet& sheet) {
        sheet.AddFilesInputPage();
        sheet.AddPage(new CToolJpegPage1(&sheet, tool, sheet.GetInfo()));
        sheet.AddPage(new CToolJpegPage2(&sheet, tool, sheet.GetInfo()));
    });
}
