// The crop filter's settings dialog: how to select the crop region, whether
// to crop JPEG files losslessly, and a preview of the crop. Run by
// CFilterCrop::DisplaySettingsDialog through the installed dialogs.
#pragma once

#include "imaging/filters/filter_crop.h"
#include "imaging/wx/settings_dialog.h"

class CFilterCropPage : public QV::CSettingsDialogImpl<CFilterCropPage> {
public:
    enum { IDD = 2011, IDC_HOW_TO_SELECT = 1096, IDC_LOSSLESS = 1084 };

    // The filter must outlive the page, which edits it in place.
    CFilterCropPage(const QV::Image& image, CFilterCrop& filter);
    // IDOK or IDCANCEL, 0 when the dialog cannot be made.
    int DoModal(wxWindow* parent);

    void CreateControls();
    void OnInitDialog();
    bool PreviewOperation(const QV::Image& source, QV::Image& result, QV::IStatus& status);

private:
    void OnLossLess(wxCommandEvent& event);

    CFilterCrop* m_filter;
};
