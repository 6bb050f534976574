/*
 * Builds the format page in two steps: the constructor names the registry and settings section,
 * and Create makes the panel, then the loader's controls, and only then fills them, since
 * InitLoaderChoice needs them to exist.
 */
#include "tools/wx/tool_contact_sheet_format.h"

#include <wx/sizer.h>
#include <wx/stattext.h>

CToolContactSheetFormat::CToolContactSheetFormat(const ImageLoaderRegistry& registry)
    : CImageLoaderDlgImpl<CToolContactSheetFormat>(registry, kSection)
{
}

bool CToolContactSheetFormat::Create(wxWindow* parent)
{
    if (!wxPanel::Create(parent, wxID_ANY))
        return false;
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, wxID_ANY, "Specify the format the contact sheets will be saved in."), 0,
               wxBOTTOM, 10);
    sizer->Add(CreateLoaderControls(this), 0, wxEXPAND);
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(sizer, 1, wxEXPAND | wxALL, 12);
    SetSizer(outer);
    InitLoaderChoice();
    return true;
}
