/*
 * Lays out the crop dialog and keeps its one checkbox in step with the filter: OnInitDialog copies
 * LossLess into the box and OnLossLess copies the box back through EditSettings. The filter is
 * changed in place through m_filter, and the preview applies it with ApplySettingsCopy. The crop
 * region itself has no control here, only a line of text that tells how to select it.
 */
#include "imaging/wx/filter_crop_page.h"

#include <wx/checkbox.h>
#include <wx/stattext.h>

using namespace QV;

CFilterCropPage::CFilterCropPage(const Image& image, CFilterCrop& filter)
    : CSettingsDialogImpl(image), m_filter(&filter)
{
}

int CFilterCropPage::DoModal(wxWindow* parent)
{
    return CSettingsDialogImpl::DoModal(parent, "Crop", wxSize(303, 197));
}

void CFilterCropPage::CreateControls()
{
    CreatePreview(DialogRect(7, 7, 232, 146), DialogRect(13, 18, 220, 130));
    new wxStaticText(this, IDC_HOW_TO_SELECT,
                     "To select a crop region: Hold down control and drag the cursor in the main image view.",
                     DialogRect(7, 158, 232, 18).GetPosition(), DialogRect(7, 158, 232, 18).GetSize());
    const wxRect lossless = DialogRect(7, 180, 232, 10);
    new wxCheckBox(this, IDC_LOSSLESS, "Lossless crop of jpegs if possible.", lossless.GetPosition(),
                   lossless.GetSize());
    CreateButton(IDC_SETTINGS_OK, "OK", DialogRect(246, 7, 50, 14))->SetDefault();
    CreateButton(IDC_SETTINGS_CANCEL, "Cancel", DialogRect(246, 24, 50, 14));
    CreateButton(IDC_SETTINGS_HELP, "&Help", DialogRect(246, 41, 50, 14));
    Bind(wxEVT_CHECKBOX, &CFilterCropPage::OnLossLess, this, IDC_LOSSLESS);
}

void CFilterCropPage::OnInitDialog()
{
    const UpdatingScope updating(*this);
    // Both controls lie below the preview, so they keep to the bottom edge and stretch with the
    // width.
    AddControl(IDC_LOSSLESS, AnchorStretchX | AnchorBottom);
    AddControl(IDC_HOW_TO_SELECT, AnchorStretchX | AnchorBottom);
    if (auto* box = dynamic_cast<wxCheckBox*>(FindWindow(IDC_LOSSLESS)))
        box->SetValue(m_filter->LossLess);
}

void CFilterCropPage::OnLossLess(wxCommandEvent&)
{
    const auto* box = dynamic_cast<wxCheckBox*>(FindWindow(IDC_LOSSLESS));
    // A missing box counts as unticked, so the setting turns false rather than keeping its old
    // value.
    EditSettings([&] { m_filter->LossLess = box != nullptr && box->GetValue(); });
}

bool CFilterCropPage::PreviewOperation(const Image& source, Image& result, IStatus& status)
{
    return ApplySettingsCopy(*m_filter, source, result, status);
}
