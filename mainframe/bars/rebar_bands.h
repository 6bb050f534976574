// The bar area at the top of the main window: rows of bands, each band a
// window under its band id, shown or hidden by id as the active view asks. A
// band either starts a new row, which it fills, or stands at its own size
// beside the band before it. A band may carry a label, which takes room
// before its window. The area draws itself: a vertical gradient from the
// shared background colour down to its contrast colour, and each label
// centred in its part of the band. UI thread only.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <wx/panel.h>

#include "platform/win_types.h"

class wxBoxSizer;

namespace QV {
class CRender;
}

class RebarBands : public wxPanel {
public:
    // Room beside a label's text.
    static constexpr int kLabelPadding = 4;

    explicit RebarBands(wxWindow* parent);

    // Adds `child` (a window made with this as its parent) as the last band,
    // on a new row.
    void AddBand(UINT bandId, wxWindow* child, const std::wstring& label = {});
    // A band on a new row with a label: the child that `makeChild` makes
    // with this as its parent stands centred after the label and fills the
    // rest of the row. The child.
    wxWindow* AddBand(UINT bandId, const wxString& label, const std::function<wxWindow*(wxWindow* parent)>& makeChild);
    // Adds `child` at its own size on the row of the band before it (on a
    // new row when there is none).
    void AddBandBeside(UINT bandId, wxWindow* child, const std::wstring& label = {});
    // The next band added beside starts a new row.
    void EndRow() { m_row = nullptr; }
    // Gives a band its label (empty: none); the bands are laid out again.
    void SetBandLabel(UINT bandId, const std::wstring& label);
    std::wstring GetBandLabel(UINT bandId) const;
    // The band ids in band order.
    std::vector<UINT> GetBandIds() const;
    wxWindow* GetBand(UINT bandId) const;
    void ShowBand(UINT bandId, bool show);
    bool IsBandShown(UINT bandId) const;
    // The client rectangle of a shown band's label; nothing without one.
    std::optional<wxRect> GetLabelRect(UINT bandId) const;

    // Draws the area into a renderer covering the client area.
    void Paint(QV::CRender& render) const;
    // The gradient for a bar whose client rectangle is `bar` in the
    // renderer's coordinates: a child paints its slice of the area's gradient
    // with the area's rectangle moved by its own position.
    static void PaintGradient(QV::CRender& render, const RECT& bar);

private:
    struct BandEntry {
        UINT id;
        wxWindow* child;
        wxBoxSizer* sizer;  // the label's room and the child
        std::wstring label;
    };
    enum class Fit { Fill, FillCentred, Beside };
    void Add(UINT bandId, wxWindow* child, const std::wstring& label, Fit fit);
    void StartRow();
    const BandEntry* Find(UINT bandId) const;
    static void SetLabelRoom(wxBoxSizer& sizer, const std::wstring& label);

    wxBoxSizer* m_sizer;
    wxBoxSizer* m_row = nullptr;
    std::vector<BandEntry> m_bands;
};
