/*
 * Keeps six radio buttons, a checkbox and a degrees field in step with a rotate filter that is
 * edited in place. kChoices ties each button or box to its bool in the filter, and both directions
 * run over that table: OnInitDialog writes the settings into the controls and OnChoice reads the
 * controls back. The degrees travel separately through OnDegreesChange. What the user changes goes
 * through EditSettings, and the degrees field is enabled only while RotateX is set.
 */
#include "imaging/wx/filter_rotate_page.h"

#include <string>

#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "imaging/filters/filter_page_values.h"

using namespace QV;

// OnInitDialog and OnChoice loop over this table, so a new choice needs a row here as well as a
// control in CreateControls. The last row is the checkbox; the six before it are radio buttons
// that exclude one another.
const CFilterRotatePage::Choice CFilterRotatePage::kChoices[7] = {
    {IDC_MIRROR_LR, &CFilterRotate::MirrorLR},   {IDC_MIRROR_TB, &CFilterRotate::MirrorTB},
    {IDC_ROTATE_90, &CFilterRotate::Rotate90},   {IDC_ROTATE_180, &CFilterRotate::Rotate180},
    {IDC_ROTATE_270, &CFilterRotate::Rotate270}, {IDC_ROTATE_X, &CFilterRotate::RotateX},
    {IDC_LOSSLESS, &CFilterRotate::LossLess},
};

CFilterRotatePage::CFilterRotatePage(const Image& image, CFilterRotate& filter)
    : CSettingsDialogImpl(image), m_filter(&filter)
{
}

int CFilterRotatePage::DoModal(wxWindow* parent)
{
    return CSettingsDialogImpl::DoModal(parent, "Rotate", wxSize(325, 127));
}

void CFilterRotatePage::CreateControls()
{
    CreatePreview(DialogRect(7, 7, 120, 113), DialogRect(13, 18, 108, 96));
    const struct {
        int id;
        const char* text;
    } radios[] = {
        {IDC_MIRROR_LR, "Mirror image left-right"},         {IDC_MIRROR_TB, "Mirror image top-bottom"},
        {IDC_ROTATE_90, "Rotate image 90 degrees (right)"}, {IDC_ROTATE_180, "Rotate image 180 degrees"},
        {IDC_ROTATE_270, "Rotate image 270 degrees (left)"}, {IDC_ROTATE_X, "Rotate image X degrees"},
    };
    int top = 8;
    for (const auto& radio : radios) {
        const wxRect rect = DialogRect(134, top, 128, 11);
        // wxRB_GROUP on the first button starts the group and the five after it join, so ticking
        // one clears the others.
        new wxRadioButton(this, radio.id, radio.text, rect.GetPosition(), rect.GetSize(),
                          radio.id == IDC_MIRROR_LR ? wxRB_GROUP : 0);
        Bind(wxEVT_RADIOBUTTON, &CFilterRotatePage::OnChoice, this, radio.id);
        top += 13;
    }
    // Six steps of 13 from 8 leave top at 86: the degrees field stands there, right under the last
    // radio button, and the checkbox follows at 103.
    const wxRect degrees = DialogRect(146, top, 34, 12);
    new wxTextCtrl(this, IDC_DEGREES, wxEmptyString, degrees.GetPosition(), degrees.GetSize());
    const wxRect label = DialogRect(184, top + 2, 40, 8);
    new wxStaticText(this, wxID_ANY, "degrees", label.GetPosition(), label.GetSize());
    Bind(wxEVT_TEXT, &CFilterRotatePage::OnDegreesChange, this, IDC_DEGREES);
    const wxRect lossless = DialogRect(134, top + 17, 128, 11);
    new wxCheckBox(this, IDC_LOSSLESS, "Lossless rotation of jpegs if possible.", lossless.GetPosition(),
                   lossless.GetSize());
    Bind(wxEVT_CHECKBOX, &CFilterRotatePage::OnChoice, this, IDC_LOSSLESS);
    CreateButton(IDC_SETTINGS_OK, "OK", DialogRect(268, 7, 50, 14))->SetDefault();
    CreateButton(IDC_SETTINGS_CANCEL, "Cancel", DialogRect(268, 24, 50, 14));
    CreateButton(IDC_SETTINGS_HELP, "&Help", DialogRect(268, 41, 50, 14));
}

void CFilterRotatePage::OnInitDialog()
{
    // SetValue on the text control sends wxEVT_TEXT, which OnDegreesChange drops while the dialog
    // is filling itself.
    const UpdatingScope updating(*this);
    // LossLess does not count as a choice, since it names no turn or mirroring: a filter with
    // LossLess alone set still gets MirrorLR.
    bool any = false;
    for (const Choice& choice : kChoices) {
        if (choice.id != IDC_LOSSLESS)
            any = any || m_filter->*choice.setting;
    }
    // A registry without any choice: the first one.
    if (!any)
        m_filter->MirrorLR = true;
    for (const Choice& choice : kChoices) {
        wxWindow* box = FindWindow(choice.id);
        if (auto* radio = dynamic_cast<wxRadioButton*>(box))
            radio->SetValue(m_filter->*choice.setting);
        else if (auto* check = dynamic_cast<wxCheckBox*>(box))
            check->SetValue(m_filter->*choice.setting);
    }
    if (auto* edit = dynamic_cast<wxTextCtrl*>(FindWindow(IDC_DEGREES)))
        edit->SetValue(std::to_wstring(m_filter->Degrees));
    EnableDegrees();
}

// Reads a radio button or a checkbox by its id; a missing control or one of another kind gives
// false.
bool CFilterRotatePage::IsChecked(int id)
{
    wxWindow* box = FindWindow(id);
    if (auto* radio = dynamic_cast<wxRadioButton*>(box))
        return radio->GetValue();
    if (auto* check = dynamic_cast<wxCheckBox*>(box))
        return check->GetValue();
    return false;
}

void CFilterRotatePage::EnableDegrees()
{
    if (wxWindow* edit = FindWindow(IDC_DEGREES))
        edit->Enable(m_filter->RotateX);
}

void CFilterRotatePage::OnChoice(wxCommandEvent&)
{
    // All seven settings are read again, not just the one clicked: the radio button that loses its
    // tick sends no event, so its setting would otherwise stay true beside the new one.
    EditSettings([&] {
        for (const Choice& choice : kChoices)
            m_filter->*choice.setting = IsChecked(choice.id);
    });
    EnableDegrees();
}

void CFilterRotatePage::OnDegreesChange(wxCommandEvent&)
{
    if (IsUpdating())
        return;
    const auto* edit = dynamic_cast<wxTextCtrl*>(FindWindow(IDC_DEGREES));
    if (edit == nullptr)
        return;
    // Only the setting gets the reduced number; the text in the field stays as typed.
    const int degrees = ReduceDegrees(LeadingInteger(edit->GetValue().ToStdWstring()));
    EditSettings([&] { m_filter->Degrees = degrees; });
}

bool CFilterRotatePage::PreviewOperation(const Image& source, Image& result, IStatus& status)
{
    return ApplySettingsCopy(*m_filter, source, result, status);
}
