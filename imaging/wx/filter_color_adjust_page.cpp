/*
 * Lets the user set eight percentages of a colour filter, each through a slider and a text field
 * that follow one another. A single table ties each pair of control ids to a filter member, and
 * building, loading, event handling and reset all walk it. Either control's handler stores the
 * value in the filter and updates its partner. Because writing a field raises a text event, an
 * updating scope marks the page's own writes so that they are not taken for typing.
 */
#include "imaging/wx/filter_color_adjust_page.h"

#include <algorithm>

#include <wx/slider.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "base/text_format.h"
#include "imaging/filters/filter_page_values.h"

using namespace QV;

// The order matters: CreateControls picks its groups by position, rows 0 and 1, 2 to 4, and 5 to
// 7. A row moved or inserted here changes the group it appears in.
const CFilterColorAdjustPage::Pair CFilterColorAdjustPage::kPairs[8] = {
    {1058, 1057, &CFilterColorAdjust::Contrast, "Contrast"},
    {1044, 1043, &CFilterColorAdjust::Brightness, "Brightness"},
    {1145, 1144, &CFilterColorAdjust::Red, "Red"},
    {1092, 1091, &CFilterColorAdjust::Green, "Green"},
    {1042, 1041, &CFilterColorAdjust::Blue, "Blue"},
    {1101, 1100, &CFilterColorAdjust::Hue, "Hue"},
    {1162, 1161, &CFilterColorAdjust::Saturation, "Saturation"},
    {1110, 1109, &CFilterColorAdjust::Lightness, "Lightness"},
};

namespace {

constexpr int kSliderStep = 10;

std::wstring PercentText(int value) { return Format(L"%d%%", value); }

} // namespace

// The page keeps a pointer to the caller's filter and edits that object directly, so the filter
// must outlive the page.
CFilterColorAdjustPage::CFilterColorAdjustPage(const Image& image, CFilterColorAdjust& filter)
    : CSettingsDialogImpl(image), m_filter(&filter)
{
}

int CFilterColorAdjustPage::DoModal(wxWindow* parent)
{
    return CSettingsDialogImpl::DoModal(parent, "Color Adjust", wxSize(423, 340));
}

void CFilterColorAdjustPage::CreateControls()
{
    CreatePreview(DialogRect(7, 7, 200, 326), DialogRect(13, 18, 188, 309));
    // The three groups at the right, one row of label, slider and field per setting.
    const struct {
        int id;
        const char* title;
        int top;
        // first and count select a run of kPairs, so they have to be kept in step with that table.
        int first;
        int count;
    } groups[] = {
        {IDC_CONTRAST_BRIGHTNESS, "Contrast and Brightness", 7, 0, 2},
        {IDC_RED_GREEN_BLUE, "Red, Green and Blue", 82, 2, 3},
        {IDC_HUE_SATURATION_LIGHTNESS, "Hue, Saturation, and Lightness", 183, 5, 3},
    };
    constexpr int kLeft = 214;
    constexpr int kRowHeight = 26;
    for (const auto& group : groups) {
        // The height is 12 for the title, 26 per row and 4 below. Three rows make 94, so the group
        // starting at 82 ends at 176, clear of the next one at 183.
        const wxRect box = DialogRect(kLeft, group.top, 145, 12 + group.count * kRowHeight + 4);
        new wxStaticBox(this, group.id, group.title, box.GetPosition(), box.GetSize());
        for (int i = 0; i < group.count; ++i) {
            const Pair& pair = kPairs[group.first + i];
            // Blue, the third row of the second group, starts at 82 + 12 + 2 × 26 = 146.
            const int row = group.top + 12 + i * kRowHeight;
            const wxRect label = DialogRect(kLeft + 6, row, 90, 8);
            new wxStaticText(this, wxID_ANY, pair.label, label.GetPosition(), label.GetSize());
            const wxRect slider = DialogRect(kLeft + 4, row + 8, 100, 15);
            new wxSlider(this, pair.slider, 0, kSliderMin, kSliderMax, slider.GetPosition(), slider.GetSize(),
                         wxSL_HORIZONTAL | wxSL_AUTOTICKS);
            const wxRect edit = DialogRect(kLeft + 106, row + 9, 33, 12);
            new wxTextCtrl(this, pair.edit, wxEmptyString, edit.GetPosition(), edit.GetSize());
            // All rows share the two handlers, which find their table row again from the id in the
            // event.
            Bind(wxEVT_SLIDER, &CFilterColorAdjustPage::OnHScroll, this, pair.slider);
            Bind(wxEVT_TEXT, &CFilterColorAdjustPage::OnEditChange, this, pair.edit);
        }
    }
    CreateButton(IDC_SETTINGS_OK, "OK", DialogRect(366, 7, 50, 14))->SetDefault();
    CreateButton(IDC_SETTINGS_CANCEL, "Cancel", DialogRect(366, 24, 50, 14));
    CreateButton(IDC_RESET, "Reset", DialogRect(366, 41, 50, 14));
    CreateButton(IDC_SETTINGS_HELP, "&Help", DialogRect(366, 58, 50, 14));
}

void CFilterColorAdjustPage::OnInitDialog()
{
    // Filling the fields below raises text events; under this scope OnEditChange ignores them, so
    // loading does not write the settings back.
    const UpdatingScope updating(*this);
    for (const int group : {IDC_CONTRAST_BRIGHTNESS, IDC_RED_GREEN_BLUE, IDC_HUE_SATURATION_LIGHTNESS})
        AddControl(group, AnchorStretchX);
    for (const Pair& pair : kPairs) {
        AddControl(pair.slider, AnchorStretchX);
        AddControl(pair.edit, AnchorRight);
    }
    for (const Pair& pair : kPairs) {
        auto* slider = dynamic_cast<wxSlider*>(FindWindow(pair.slider));
        if (slider == nullptr)
            continue;
        const int value = m_filter->*pair.setting;
        slider->SetRange(kSliderMin, kSliderMax);
        slider->SetPageSize(kSliderStep);
        slider->SetLineSize(kSliderStep);
        // Only the slider is held to the range. The field shows the stored value itself, so a
        // larger setting is not silently altered by opening the page.
        slider->SetValue(std::clamp(value, kSliderMin, kSliderMax));
        slider->SetTickFreq(kSliderStep);
        if (auto* edit = dynamic_cast<wxTextCtrl*>(FindWindow(pair.edit)))
            edit->SetValue(PercentText(value));
    }
}

void CFilterColorAdjustPage::OnHScroll(wxCommandEvent& event)
{
    for (const Pair& pair : kPairs) {
        if (pair.slider != event.GetId())
            continue;
        const auto* slider = dynamic_cast<wxSlider*>(FindWindow(pair.slider));
        if (slider == nullptr)
            return;
        const int position = slider->GetValue();
        // Must be in place before the field is written, or OnEditChange would run as well and
        // store the same value a second time.
        const UpdatingScope updating(*this);
        if (auto* edit = dynamic_cast<wxTextCtrl*>(FindWindow(pair.edit)))
            edit->SetValue(PercentText(position));
        EditSettings([&] { m_filter->*pair.setting = position; });
        return;
    }
}

void CFilterColorAdjustPage::OnEditChange(wxCommandEvent& event)
{
    // Lets through typing and the writes of OnReset, but not those made under an UpdatingScope.
    if (IsUpdating())
        return;
    for (const Pair& pair : kPairs) {
        if (pair.edit != event.GetId())
            continue;
        const auto* edit = dynamic_cast<wxTextCtrl*>(FindWindow(pair.edit));
        if (edit == nullptr)
            return;
        // Kept as typed, beyond the slider's range too; the slider shows it
        // held to its range.
        const int value = LeadingInteger(edit->GetValue().ToStdWstring());
        // Setting a wxSlider from code sends no slider event, so OnHScroll does not run and
        // overwrite the typed value with the clamped one.
        if (auto* slider = dynamic_cast<wxSlider*>(FindWindow(pair.slider)))
            slider->SetValue(std::clamp(value, kSliderMin, kSliderMax));
        EditSettings([&] { m_filter->*pair.setting = value; });
        return;
    }
}

void CFilterColorAdjustPage::OnReset()
{
    // Each field's change runs the typing path, so every setting and slider
    // returns to 0 and the preview follows.
    for (const Pair& pair : kPairs) {
        // There is deliberately no UpdatingScope here, unlike in OnHScroll: under one,
        // OnEditChange would return early and the filter would keep its old settings while the
        // fields showed 0%.
        if (auto* edit = dynamic_cast<wxTextCtrl*>(FindWindow(pair.edit)))
            edit->SetValue(PercentText(0));
    }
}

bool CFilterColorAdjustPage::PreviewOperation(const Image& source, Image& result, IStatus& status)
{
    return ApplySettingsCopy(*m_filter, source, result, status);
}
