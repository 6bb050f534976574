// The bar area at the top of the main window: a column of bands, each a
// window under its band id, shown or hidden by id as the active view asks.
// UI thread only.
#pragma once

#include <utility>
#include <vector>

#include <wx/panel.h>

#include "platform/win_types.h"

class wxBoxSizer;

class RebarBands : public wxPanel {
public:
    explicit RebarBands(wxWindow* parent);

    // Adds `child` (a window made with this as its parent) as the last band.
    void AddBand(UINT bandId, wxWindow* child);
    // The band ids in band order.
    std::vector<UINT> GetBandIds() const;
    wxWindow* GetBand(UINT bandId) const;
    void ShowBand(UINT bandId, bool show);
    bool IsBandShown(UINT bandId) const;

private:
    wxBoxSizer* m_sizer;
    std::vector<std::pair<UINT, wxWindow*>> m_bands;
};
