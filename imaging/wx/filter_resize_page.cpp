/*
 * Lays out the resize dialog and leaves the handling of its fields to the CResizePage base.
 * CreateControls makes the controls and has the base bind them; OnInitDialog anchors some of them
 * and has the base initialise them. What stays here is the layout, the anchoring and the preview,
 * which applies the filter held in m_filter.
 */
#include "imaging/wx/filter_resize_page.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

using namespace QV;

// The filter goes to the CResizePage base as well as into m_filter, which this class uses for the
// preview alone.
CFilterResizePage::CFilterResizePage(const Image& image, CFilterResize& filter)
    : CSettingsDialogImpl(image), CResizePage(filter), m_filter(&filter)
{
}

int CFilterResizePage::DoModal(wxWindow* parent)
{
    return CSettingsDialogImpl::DoModal(parent, "Resize", wxSize(439, 196));
}

void CFilterResizePage::CreateControls()
{
    CreatePreview(DialogRect(7, 7, 200, 182), DialogRect(13, 18, 188, 165));
    auto label = [this](const char* text, int x, int y, int width, int id = wxID_ANY) {
        const wxRect rect = DialogRect(x, y, width, 8);
        new wxStaticText(this, id, text, rect.GetPosition(), rect.GetSize());
    };
    // The controls passed in are made without a position or size and get both here.
    auto place = [this](wxWindow* control, int x, int y, int width, int height) {
        control->SetSize(DialogRect(x, y, width, height));
    };
    label("Width:", 214, 11, 40);
    place(new wxComboBox(this, IDC_RESIZE_WIDTH), 258, 8, 64, 14);
    label("Height:", 214, 29, 40);
    place(new wxComboBox(this, IDC_RESIZE_HEIGHT), 258, 26, 64, 14);
    label("Units:", 214, 47, 40);
    place(new wxChoice(this, IDC_RESIZE_UNIT), 258, 44, 110, 14);
    label("Resolution:", 214, 65, 42);
    place(new wxTextCtrl(this, IDC_RESIZE_X_RESOLUTION, wxEmptyString), 258, 62, 34, 14);
    place(new wxTextCtrl(this, IDC_RESIZE_Y_RESOLUTION, wxEmptyString), 296, 62, 34, 14);
    // The one label with an id of its own: it starts empty, and the id lets it be found again. The
    // others take wxID_ANY.
    label("", 334, 65, 60, IDC_RESIZE_UNIT_LABEL);
    label("Method:", 214, 83, 40);
    place(new wxChoice(this, IDC_RESIZE_METHOD), 258, 80, 110, 14);
    place(new wxCheckBox(this, IDC_RESIZE_KEEP_ASPECT, "Maintain aspect ratio?"), 214, 102, 160, 11);
    // The text breaks into two lines, hence a height of 20 where the one-line box above has 11.
    place(new wxCheckBox(this, IDC_RESIZE_SCALE_DOWN,
                         "Only Resize images larger than this size down.\nDo not Resize smaller images up."),
          214, 118, 218, 20);
    CreateButton(IDC_SETTINGS_OK, "OK", DialogRect(382, 7, 50, 14))->SetDefault();
    CreateButton(IDC_SETTINGS_CANCEL, "Cancel", DialogRect(382, 24, 50, 14));
    CreateButton(IDC_SETTINGS_HELP, "&Help", DialogRect(382, 41, 50, 14));
    // Kept last, when all the controls exist.
    BindResizeControls();
}

void CFilterResizePage::OnInitDialog()
{
    const UpdatingScope updating(*this);
    for (const int id : {IDC_RESIZE_UNIT, IDC_RESIZE_METHOD, IDC_RESIZE_KEEP_ASPECT, IDC_RESIZE_SCALE_DOWN})
        AddControl(id, AnchorStretchX);
    InitResizeControls();
}

bool CFilterResizePage::PreviewOperation(const Image& source, Image& result, IStatus& status)
{
    return ApplySettingsCopy(*m_filter, source, result, status);
}
