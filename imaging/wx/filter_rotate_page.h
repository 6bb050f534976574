// The rotate filter's settings dialog: mirror left-right or top-bottom, a
// quarter, half or three-quarter turn, or any number of degrees, whether to
// turn JPEG files losslessly, and a preview of the result. Run by
// CFilterRotate::DisplaySettingsDialog through the installed dialogs.
#pragma once

#include "imaging/filters/filter_rotate.h"
#include "imaging/wx/settings_dialog.h"

class wxCommandEvent;

class CFilterRotatePage : public QV::CSettingsDialogImpl<CFilterRotatePage> {
public:
    enum {
        IDD = 1261,
        IDC_DEGREES = 1064,
        IDC_LOSSLESS = 1084,
        IDC_MIRROR_LR = 1114,
        IDC_MIRROR_TB = 1115,
        IDC_ROTATE_180 = 1155,
        IDC_ROTATE_270 = 1156,
        IDC_ROTATE_90 = 1157,
        IDC_ROTATE_X = 1160,
    };

    // The filter must outlive the page, which edits it in place.
    CFilterRotatePage(const QV::Image& image, CFilterRotate& filter);
    // IDOK or IDCANCEL, 0 when the dialog cannot be made.
    int DoModal(wxWindow* parent);

    void CreateControls();
    void OnInitDialog();
    bool PreviewOperation(const QV::Image& source, QV::Image& result, QV::IStatus& status);

private:
    // The seven choices and their boxes, in the settings' order.
    struct Choice {
        int id;
        bool CFilterRotate::*setting;
    };
    static const Choice kChoices[7];

    void OnChoice(wxCommandEvent& event);
    void OnDegreesChange(wxCommandEvent& event);
    bool IsChecked(int id);
    void EnableDegrees();

    CFilterRotate* m_filter;
};
