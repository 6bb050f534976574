// The part of a page that edits a CFilterResize: the width and height
// combo boxes, the unit list with the resolution fields, the scaling method,
// "Maintain aspect ratio" and the batch tool's "only down" choice. The resize
// filter's settings dialog uses it, and the batch resize tool's page will.
//
// The page T makes the controls with these ids and provides
//   template <typename Change> void ChangeResizeSettings(Change change);
//       applies the change to the descriptor (under its preview's lock) and
//       lets a preview follow;
// and calls InitResizeControls from its initialisation, after
// BindResizeControls once its controls exist.
#pragma once

#include <algorithm>
#include <string>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/display.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "base/wx/combo_helpers.h"
#include "imaging/filters/filter_page_values.h"
#include "imaging/filters/filter_resize.h"
#include "platform/string_table.h"
#include "platform/win_types.h"

namespace QV {

enum : int {
    IDC_RESIZE_HEIGHT = 1097,
    IDC_RESIZE_KEEP_ASPECT = 1106,
    IDC_RESIZE_SCALE_DOWN = 1166,
    IDC_RESIZE_WIDTH = 1219,
    IDC_RESIZE_Y_RESOLUTION = 1294,
    IDC_RESIZE_X_RESOLUTION = 1323,
    IDC_RESIZE_UNIT = 1324,
    IDC_RESIZE_UNIT_LABEL = 1325,
    IDC_RESIZE_METHOD = 1327,
};

// The scaling methods in the order of CFilterResize::Filter.
inline constexpr const char* kResizeMethodNames[CFilterResize::kMethodCount] = {
    "Optimised", "Box Point", "Box Large", "Box Small", "Triangle", "Hermite",  "Hanning",
    "Hamming",   "Blackman",  "Gaussian",  "Quadratic", "Cubic",    "Catrom",   "Mitchell",
    "Lanczos",   "Blackman Bessel", "Blackman Sinc",
};

// The unit names (380 "Pixels", 381 "Inches", 382 "Centimeters") and the
// resolution label (370 "Pixels Per Inch", 371 "Pixels Per CM").
constexpr unsigned IDS_RESIZE_PIXELS = 380;
constexpr unsigned IDS_PIXELS_PER_INCH = 370;
constexpr unsigned IDS_PIXELS_PER_CM = 371;

// Ties the controls to one CFilterResize. The class is a base of T, so casting this to T reaches
// the window functions and ChangeResizeSettings without virtual calls. A user's edit arrives in an
// On handler, is written to the descriptor through Change and, where another figure depends on it,
// goes back into the controls under an Updating scope.
template <typename T>
class CResizePage {
public:
    explicit CResizePage(CFilterResize& filter) : m_filter(&filter) {}

protected:
    void BindResizeControls()
    {
        // Command events travel up from a control to its parent window, so binding on the page
        // with the control's id is enough.
        T& page = static_cast<T&>(*this);
        page.Bind(wxEVT_TEXT, [this](wxCommandEvent&) { OnSizeText(IDC_RESIZE_WIDTH); }, IDC_RESIZE_WIDTH);
        page.Bind(wxEVT_TEXT, [this](wxCommandEvent&) { OnSizeText(IDC_RESIZE_HEIGHT); }, IDC_RESIZE_HEIGHT);
        page.Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) { OnSizeChosen(IDC_RESIZE_WIDTH); }, IDC_RESIZE_WIDTH);
        page.Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) { OnSizeChosen(IDC_RESIZE_HEIGHT); }, IDC_RESIZE_HEIGHT);
        for (const int id : {IDC_RESIZE_KEEP_ASPECT, IDC_RESIZE_SCALE_DOWN})
            page.Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnCheck(); }, id);
        for (const int id : {IDC_RESIZE_X_RESOLUTION, IDC_RESIZE_Y_RESOLUTION})
            page.Bind(wxEVT_TEXT, [this](wxCommandEvent&) { OnResolutionText(); }, id);
        page.Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnUnitChange(); }, IDC_RESIZE_UNIT);
        page.Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnMethodChange(); }, IDC_RESIZE_METHOD);
    }

    // Fills the controls from the descriptor.
    void InitResizeControls()
    {
        // SetValue on a text or combo box raises wxEVT_TEXT; without the flag, filling the first
        // resolution field would run a handler that reads the second before it is filled.
        const Updating updating(*this);
        const CFilterResize& filter = *m_filter;
        const wxRect screen = wxDisplay(0u).GetClientArea();
        const int widths[] = {320, 640, 800, 1024, 1280, 1600, 2048, screen.GetWidth(), filter.imageWidth, -1};
        const int heights[] = {320, 640, 800, 1024, 1280, 1600, 2048, screen.GetHeight(), filter.imageHeight, -1};
        if (auto* combo = Find<wxComboBox>(IDC_RESIZE_WIDTH))
            ComboFillNumbers(widths, combo, filter.Width);
        if (auto* combo = Find<wxComboBox>(IDC_RESIZE_HEIGHT))
            ComboFillNumbers(heights, combo, filter.Height);
        if (auto* units = Find<wxChoice>(IDC_RESIZE_UNIT)) {
            // The three names are added in id order, so the list index equals filter.Type: 0 is id
            // 380, 2 is id 382. OnUnitChange relies on the same match.
            for (unsigned id = IDS_RESIZE_PIXELS; id < IDS_RESIZE_PIXELS + 3; ++id)
                units->Append(StringOf(id));
            // A unit outside the list (only from the registry) shows none.
            units->SetSelection(filter.Type >= 0 && filter.Type < 3 ? filter.Type : wxNOT_FOUND);
        }
        if (auto* methods = Find<wxChoice>(IDC_RESIZE_METHOD)) {
            for (const char* name : kResizeMethodNames)
                methods->Append(name);
            // A stored method out of range shows the nearest entry; the descriptor keeps its value
            // until the user picks one.
            methods->SetSelection(std::clamp(filter.Filter, 0, CFilterResize::kMethodCount - 1));
        }
        if (auto* box = Find<wxCheckBox>(IDC_RESIZE_KEEP_ASPECT))
            box->SetValue(filter.KeepAspect);
        if (auto* box = Find<wxCheckBox>(IDC_RESIZE_SCALE_DOWN))
            box->SetValue(filter.ScaleDown);
        SetText(IDC_RESIZE_X_RESOLUTION, ResolutionFigure(filter.XPelsPerMeter, filter.Type));
        SetText(IDC_RESIZE_Y_RESOLUTION, ResolutionFigure(filter.YPelsPerMeter, filter.Type));
        // Writes to the descriptor too: with the ratio kept, the height is worked out anew and
        // replaces the one filled in above.
        SetWidth(filter.Width);
        UpdateUnitControls();
    }

public:
    // The width typed or chosen; the height follows when the aspect ratio is kept.
    void SetWidth(int value)
    {
        // Both figures change within one action, so a page that locks around it never shows its
        // preview a new width with an old height. For a 1600 x 1200 image, a width of 800 gives
        // 800 * 1200 / 1600 = 600.
        Change([&] {
            m_filter->Width = value;
            if (m_filter->KeepAspect && m_filter->hasImageSize)
                m_filter->Height = MulDiv(m_filter->Width, m_filter->imageHeight, m_filter->imageWidth);
        });
        // Only the other field is rewritten, leaving alone the one being typed in. The flag keeps
        // its event from coming back through SetHeight: with a 1000 x 333 image, width 100 gives
        // height 33, which would turn the width into 99.
        if (m_filter->KeepAspect && m_filter->hasImageSize) {
            const Updating updating(*this);
            SetText(IDC_RESIZE_HEIGHT, m_filter->Height);
        }
    }
    void SetHeight(int value)
    {
        Change([&] {
            m_filter->Height = value;
            if (m_filter->KeepAspect && m_filter->hasImageSize)
                m_filter->Width = MulDiv(m_filter->Height, m_filter->imageWidth, m_filter->imageHeight);
        });
        if (m_filter->KeepAspect && m_filter->hasImageSize) {
            const Updating updating(*this);
            SetText(IDC_RESIZE_WIDTH, m_filter->Width);
        }
    }

private:
    // Marks the controls as being written by the page for as long as it lives. It restores the
    // earlier value rather than false, so the scope inside SetWidth does not end the one
    // InitResizeControls holds around it.
    class Updating {
    public:
        explicit Updating(CResizePage& page) : m_page(page), m_was(page.m_updating) { m_page.m_updating = true; }
        ~Updating() { m_page.m_updating = m_was; }
        Updating(const Updating&) = delete;
        Updating& operator=(const Updating&) = delete;

    private:
        CResizePage& m_page;
        bool m_was;
    };

    // Null both when the page has no such control and when it is of another class, so callers test
    // the result and a page may leave controls out.
    template <typename Control>
    Control* Find(int id)
    {
        return dynamic_cast<Control*>(static_cast<T&>(*this).FindWindow(id));
    }
    // The one way by which this class writes to the descriptor. The actions capture locals by
    // reference and OnUnitChange reads its result straight afterwards, so ChangeResizeSettings
    // must run the action before it returns.
    template <typename Action>
    void Change(Action action)
    {
        static_cast<T&>(*this).ChangeResizeSettings(action);
    }
    static wxString StringOf(unsigned id)
    {
        const wchar_t* text = Platform::FindString(id);
        return text != nullptr ? wxString(text) : wxString();
    }
    int ReadNumber(int id)
    {
        if (auto* combo = Find<wxComboBox>(id))
            return LeadingInteger(combo->GetValue().ToStdWstring());
        if (auto* edit = Find<wxTextCtrl>(id))
            return LeadingInteger(edit->GetValue().ToStdWstring());
        return 0;
    }
    // Raises wxEVT_TEXT, so callers hold an Updating scope.
    void SetText(int id, int value)
    {
        const wxString text(std::to_wstring(value));
        if (auto* combo = Find<wxComboBox>(id))
            combo->SetValue(text);
        else if (auto* edit = Find<wxTextCtrl>(id))
            edit->SetValue(text);
    }
    void UpdateUnitControls()
    {
        // Unit 0, pixels, has its resolution fields disabled; the label then reads as for
        // centimetres, as it does for any unit but inches.
        const int type = m_filter->Type;
        if (wxWindow* x = static_cast<T&>(*this).FindWindow(IDC_RESIZE_X_RESOLUTION))
            x->Enable(type > 0);
        if (wxWindow* y = static_cast<T&>(*this).FindWindow(IDC_RESIZE_Y_RESOLUTION))
            y->Enable(type > 0);
        if (auto* label = Find<wxStaticText>(IDC_RESIZE_UNIT_LABEL))
            label->SetLabel(StringOf(type == CFilterResize::kInches ? IDS_PIXELS_PER_INCH : IDS_PIXELS_PER_CM));
    }

    void OnSizeText(int id)
    {
        if (m_updating)
            return;
        // Runs at each change of the text, so typing 640 into an empty width box passes 6, 64 and
        // 640 through SetWidth.
        const int value = ReadNumber(id);
        id == IDC_RESIZE_WIDTH ? SetWidth(value) : SetHeight(value);
    }
    void OnSizeChosen(int id)
    {
        auto* combo = Find<wxComboBox>(id);
        if (combo == nullptr || combo->GetSelection() == wxNOT_FOUND)
            return;
        // Reads the chosen list entry, not the edit part, so the result does not hang on whether
        // the text has been updated yet.
        const int value = LeadingInteger(combo->GetString(combo->GetSelection()).ToStdWstring());
        id == IDC_RESIZE_WIDTH ? SetWidth(value) : SetHeight(value);
    }
    void OnCheck()
    {
        if (m_updating)
            return;
        auto* keep = Find<wxCheckBox>(IDC_RESIZE_KEEP_ASPECT);
        auto* down = Find<wxCheckBox>(IDC_RESIZE_SCALE_DOWN);
        // A missing box counts as not ticked. With the ratio kept, the height is fitted to the
        // width, so the width is the figure that survives.
        Change([&] {
            m_filter->KeepAspect = keep != nullptr && keep->GetValue();
            m_filter->ScaleDown = down != nullptr && down->GetValue();
            if (m_filter->KeepAspect && m_filter->hasImageSize)
                m_filter->Height = MulDiv(m_filter->Width, m_filter->imageHeight, m_filter->imageWidth);
        });
        const Updating updating(*this);
        SetText(IDC_RESIZE_WIDTH, m_filter->Width);
        SetText(IDC_RESIZE_HEIGHT, m_filter->Height);
    }
    void OnResolutionText()
    {
        if (m_updating)
            return;
        // Either field's event reads both. Nothing is written back, so a figure being typed is not
        // replaced by a rounded one.
        const int x = ReadNumber(IDC_RESIZE_X_RESOLUTION);
        const int y = ReadNumber(IDC_RESIZE_Y_RESOLUTION);
        Change([&] { SetResolutionFromFields(*m_filter, x, y); });
    }
    void OnUnitChange()
    {
        if (m_updating)
            return;
        auto* units = Find<wxChoice>(IDC_RESIZE_UNIT);
        if (units == nullptr || units->GetSelection() == wxNOT_FOUND)
            return;
        const int unit = units->GetSelection();
        const Updating updating(*this);
        // Read before the change, while the fields still hold figures in the old unit.
        const ResizeFields shown{ReadNumber(IDC_RESIZE_X_RESOLUTION), ReadNumber(IDC_RESIZE_Y_RESOLUTION),
                                 ReadNumber(IDC_RESIZE_WIDTH), ReadNumber(IDC_RESIZE_HEIGHT)};
        ResizeFields converted{};
        Change([&] { converted = ConvertResizeUnit(*m_filter, unit, shown); });
        // Written under the flag, or the first of these would run OnResolutionText with the fields
        // only partly converted.
        SetText(IDC_RESIZE_X_RESOLUTION, converted.x);
        SetText(IDC_RESIZE_Y_RESOLUTION, converted.y);
        SetText(IDC_RESIZE_WIDTH, converted.width);
        SetText(IDC_RESIZE_HEIGHT, converted.height);
        UpdateUnitControls();
    }
    void OnMethodChange()
    {
        if (m_updating)
            return;
        auto* methods = Find<wxChoice>(IDC_RESIZE_METHOD);
        if (methods == nullptr || methods->GetSelection() == wxNOT_FOUND)
            return;
        // The list was filled in the order of the descriptor's numbering, so the index is stored
        // as it is.
        const int method = methods->GetSelection();
        Change([&] { m_filter->Filter = method; });
    }

    bool m_updating = false;
    CFilterResize* m_filter;
};

} // namespace QV
