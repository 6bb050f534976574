// The bar area at the top of the main window: rows of bands, each band a
// window under its band id, shown or hidden by id as the active view asks. A
// band either starts a new row, which it fills, or stands at its own size
// beside the band before it. UI thread only.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include <wx/panel.h>

#include "platform/win_types.h"

class wxBoxSizer;

class RebarBands : public wxPanel {
public:
    explicit RebarBands(wxWindow* parent);

    // Adds `child` (a window made with this as its parent) as the last band,
    // on a new row.
    void AddBand(UINT bandId, wxWindow* child);
    // A band on a new row with its label at its left: the band's window is a
    // panel holding the label and the child that `makeChild` makes with the
    // panel as its parent, which fills the rest of the row. The child.
    wxWindow* AddBand(UINT bandId, const wxString& label, const std::function<wxWindow*(wxWindow* parent)>& makeChild);
    // Adds `child` at its own size on the row of the band before it (on a
    // new row when there is none).
    void AddBandBeside(UINT bandId, wxWindow* child);
    // The next band added beside starts a new row.
    void EndRow() { m_row = nullptr; }
    // The band ids in band order.
    std::vector<UINT> GetBandIds() const;
    wxWindow* GetBand(UINT bandId) const;
    void ShowBand(UINT bandId, bool show);
    bool IsBandShown(UINT bandId) const;

private:
    wxBoxSizer* m_sizer;
    wxBoxSizer* m_row = nullptr;
    std::vector<std::pair<UINT, wxWindow*>> m_bands;
};
