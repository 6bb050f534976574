/*
 * Supplies the layout for the resize settings, while the base CResizePage brings their behaviour.
 * The constructor hands that base the tool's options, creates the controls under the IDC_RESIZE
 * IDs and then calls BindResizeControls; InitResizeControls follows when the page first shows.
 * DoModalResize places the page in the wizard.
 */
#include "tools/wx/tool_resize_page.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "tools/wx/tool_wizard_sheet.h"

using namespace QV;

CToolResizePage::CToolResizePage(wxWizard* sheet, CToolResize& tool, const ToolSheetInfo& info)
    : CToolPropertyPage(sheet, tool, info, Header::Shown), CResizePage(tool.GetOptions())
{
    // Cells fill from left to right, two to a row: Width and Height, then Type, then Resolution,
    // then Filter.
    auto* fields = new wxFlexGridSizer(2, wxSize(12, 4));
    // Puts the label above its control and adds both to the grid as one cell.
    auto labelled = [this, fields](const char* label, wxWindow* control) {
        auto* cell = new wxBoxSizer(wxVERTICAL);
        cell->Add(new wxStaticText(this, wxID_ANY, label));
        cell->Add(control, 0, wxEXPAND | wxTOP, 2);
        fields->Add(cell, 0, wxEXPAND);
    };
    labelled("Width", new wxComboBox(this, IDC_RESIZE_WIDTH, wxEmptyString, wxDefaultPosition, wxSize(120, -1), 0,
                                     nullptr, wxCB_DROPDOWN | wxCB_SORT));
    labelled("Height", new wxComboBox(this, IDC_RESIZE_HEIGHT, wxEmptyString, wxDefaultPosition, wxSize(120, -1), 0,
                                      nullptr, wxCB_DROPDOWN | wxCB_SORT));
    labelled("Type", new wxChoice(this, IDC_RESIZE_UNIT));
    // An empty cell ends the row; without it Resolution would move up beside Type. The spacer
    // after Resolution does the same for Filter.
    fields->AddSpacer(0);

    auto* resolution = new wxBoxSizer(wxHORIZONTAL);
    for (const int id : {IDC_RESIZE_X_RESOLUTION, IDC_RESIZE_Y_RESOLUTION})
        resolution->Add(new wxTextCtrl(this, id, wxEmptyString, wxDefaultPosition, wxSize(56, -1), wxTE_RIGHT), 0,
                        wxRIGHT, 4);
    // Starts empty, so its width is fixed at 130 to keep room for the text it gets later.
    resolution->Add(new wxStaticText(this, IDC_RESIZE_UNIT_LABEL, wxEmptyString, wxDefaultPosition, wxSize(130, -1)),
                    0, wxALIGN_CENTRE_VERTICAL);
    auto* resolutionCell = new wxBoxSizer(wxVERTICAL);
    resolutionCell->Add(new wxStaticText(this, wxID_ANY, "Resolution"));
    resolutionCell->Add(resolution, 0, wxTOP, 2);
    fields->Add(resolutionCell);
    fields->AddSpacer(0);
    labelled("Filter", new wxChoice(this, IDC_RESIZE_METHOD));

    auto* flags = new wxBoxSizer(wxVERTICAL);
    // The line breaks are part of the label because a check box does not wrap its text. The wide
    // literal carries the typographic apostrophe, which plain ASCII lacks.
    auto* keep = new wxCheckBox(this, IDC_RESIZE_KEEP_ASPECT,
                                L"Maintain aspect ratio?\nAspect ratio is the relationship of the\nimage\u2019s width "
                                L"to height. If you want to\nretain the original proportions when\nresizing, select this "
                                L"check box. ");
    auto* down = new wxCheckBox(this, IDC_RESIZE_SCALE_DOWN,
                                "Only Resize images larger than this size\ndown. Do not Resize smaller images up.");
    flags->Add(keep, 0, wxBOTTOM, 12);
    flags->Add(down);

    auto* columns = new wxBoxSizer(wxHORIZONTAL);
    columns->Add(fields, 0, wxRIGHT, 16);
    columns->Add(flags, 1);
    GetBody()->Add(columns, 1, wxEXPAND);
    // Comes last, once all the controls with the resize IDs have been created.
    BindResizeControls();
}

int DoModalResize(CToolResize& tool, wxWindow* parent)
{
    return DoModal(tool, parent, [&tool](CToolWizardSheet& sheet) {
        sheet.AddFilesInputPage();
        sheet.AddPage(new CToolResizePage(&sheet, tool, sheet.GetInfo()));
        sheet.AddOutputPage();
    });
}
