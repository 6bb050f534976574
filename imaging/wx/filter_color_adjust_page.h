// The colour adjust filter's settings dialog: eight sliders with their
// percentage fields in three groups (contrast and brightness; red, green and
// blue; hue, saturation and lightness), Reset, and a preview of the adjusted
// image. Run by CFilterColorAdjust::DisplaySettingsDialog through the
// installed dialogs.
#pragma once

#include "imaging/filters/filter_color_adjust.h"
#include "imaging/wx/settings_dialog.h"

class wxCommandEvent;

class CFilterColorAdjustPage : public QV::CSettingsDialogImpl<CFilterColorAdjustPage> {
public:
    enum {
        IDD = 1229,
        IDC_CONTRAST_BRIGHTNESS = 1085,
        IDC_RED_GREEN_BLUE = 1086,
        IDC_HUE_SATURATION_LIGHTNESS = 1087,
    };
    // The slider and field of one setting, in the order of the settings.
    struct Pair {
        int slider;
        int edit;
        int CFilterColorAdjust::*setting;
        const char* label;
    };
    static const Pair kPairs[8];
    static constexpr int kSliderMin = -100;
    static constexpr int kSliderMax = 100;

    // The filter must outlive the page, which edits it in place.
    CFilterColorAdjustPage(const QV::Image& image, CFilterColorAdjust& filter);
    // IDOK or IDCANCEL, 0 when the dialog cannot be made.
    int DoModal(wxWindow* parent);

    void CreateControls();
    void OnInitDialog();
    void OnReset();
    bool PreviewOperation(const QV::Image& source, QV::Image& result, QV::IStatus& status);

private:
    void OnHScroll(wxCommandEvent& event);
    void OnEditChange(wxCommandEvent& event);

    CFilterColorAdjust* m_filter;
};
