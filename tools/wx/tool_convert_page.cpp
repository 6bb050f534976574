/*
 * Turns the row chosen in a combo box into the format a conversion writes. The tool supplies the
 * list when the page first shows, and from then on the page passes it row numbers: to ask whether
 * a format has options, to show them, and to commit the choice on Next.
 */
#include "tools/wx/tool_convert_page.h"

#include <wx/bmpcbox.h>
#include <wx/button.h>
#include <wx/imaglist.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "base/wx/command_image_list.h"
#include "tools/wx/tool_wizard_sheet.h"

CToolConvertPage1::CToolConvertPage1(wxWizard* sheet, CToolConvert& tool, const QV::ToolSheetInfo& info)
    : CToolPropertyPage(sheet, tool, info, Header::Shown), m_tool(tool)
{
    wxSizer* body = GetBody();
    body->AddSpacer(20);
    body->Add(new wxStaticText(this, wxID_ANY, "Please select the image type you want to convert images to.",
                               wxDefaultPosition, wxDefaultSize, wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE),
              0, wxEXPAND | wxBOTTOM, 8);
    m_formats = new wxBitmapComboBox(this, IDC_FORMAT, wxEmptyString, wxDefaultPosition, wxSize(420, -1), 0, nullptr,
                                     wxCB_READONLY);
    body->Add(m_formats, 0, wxALIGN_CENTRE_HORIZONTAL | wxBOTTOM, 10);
    m_options = new wxButton(this, IDC_FORMAT_OPTIONS, "Format Options...", wxDefaultPosition, wxSize(240, -1));
    body->Add(m_options, 0, wxALIGN_CENTRE_HORIZONTAL);
    m_formats->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) { UpdateOptionsButton(); });
    m_options->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnFormatOptions(); });
}

// Rows go in unsorted, in the order FillFormatList returns them, because the row number is what
// the tool gets back.
void CToolConvertPage1::OnInitDialog()
{
    wxBitmap picture;
    // Index 74 needs a list of at least 75 images; otherwise the entries carry an empty bitmap and
    // show their text alone.
    if (wxImageList* images = QV::GetCommandImageList(); images != nullptr && kFormatImage < images->GetImageCount())
        picture = images->GetBitmap(kFormatImage);
    for (const QV::ImageLoaderChoice::Entry& entry : m_tool.FillFormatList())
        m_formats->Append(entry.text, picture, static_cast<void*>(entry.factory));
    if (!m_formats->IsListEmpty())
        m_formats->SetSelection(m_tool.GetListSelection());
    // Selecting from code sends no wxEVT_COMBOBOX, so the button has to be updated by hand here.
    UpdateOptionsButton();
}

void CToolConvertPage1::UpdateOptionsButton() { m_options->Enable(m_tool.HasFormatOptions(m_formats->GetSelection())); }

void CToolConvertPage1::OnFormatOptions() { m_tool.ShowFormatOptions(m_formats->GetSelection()); }

// Runs for Next and not for Back, so going back commits nothing.
bool CToolConvertPage1::OnWizardNext()
{
    m_tool.CommitFormatChoice(m_formats->GetSelection());
    return true;
}

int DoModalConvert(CToolConvert& tool, wxWindow* parent)
{
    return QV::DoModal(tool, parent, [&tool](QV::CToolWizardSheet& sheet) {
        sheet.AddFilesInputPage();
        sheet.AddPage(new CToolConvertPage1(&sheet, tool, sheet.GetInfo()));
        sheet.AddOutputPage();
    });
}
