/*
 * Stacks rows in a vertical sizer and keeps a list of ids and windows in the order they were
 * added. The sizers decide where a band stands, while lookups by id go through the list, so adding
 * a band has to update both.
 */
#include "mainframe/rebar_bands.h"

#include <wx/sizer.h>
#include <wx/stattext.h>

RebarBands::RebarBands(wxWindow* parent) : wxPanel(parent, wxID_ANY), m_sizer(new wxBoxSizer(wxVERTICAL))
{
    SetSizer(m_sizer);
}

void RebarBands::AddBand(UINT bandId, wxWindow* child)
{
    m_row = new wxBoxSizer(wxHORIZONTAL);
    m_sizer->Add(m_row, 0, wxEXPAND);
    m_bands.emplace_back(bandId, child);
    m_row->Add(child, 1, wxEXPAND);
}

// Joins the row that the last added band left open. Proportion 0 keeps the child's own width,
// while a band added with proportion 1 takes the rest of the row.
void RebarBands::AddBandBeside(UINT bandId, wxWindow* child)
{
    if (m_row == nullptr) {
        m_row = new wxBoxSizer(wxHORIZONTAL);
        m_sizer->Add(m_row, 0, wxEXPAND);
    }
    m_bands.emplace_back(bandId, child);
    m_row->Add(child, 0, wxALIGN_CENTER_VERTICAL);
}

wxWindow* RebarBands::AddBand(UINT bandId, const wxString& label,
                              const std::function<wxWindow*(wxWindow* parent)>& makeChild)
{
    auto* band = new wxPanel(this, wxID_ANY);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(band, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, FromDIP(4));
    wxWindow* child = makeChild(band);
    row->Add(child, 1, wxALIGN_CENTER_VERTICAL);
    band->SetSizer(row);
    // The panel is registered, not the child, so GetBand gives the panel, and hiding the band
    // hides label and child together.
    AddBand(bandId, band);
    return child;
}

std::vector<UINT> RebarBands::GetBandIds() const
{
    std::vector<UINT> ids;
    for (const auto& [id, window] : m_bands)
        ids.push_back(id);
    return ids;
}

wxWindow* RebarBands::GetBand(UINT bandId) const
{
    // If an id was added twice, the first band with it is found.
    for (const auto& [id, window] : m_bands)
        if (id == bandId)
            return window;
    return nullptr;
}

void RebarBands::ShowBand(UINT bandId, bool show)
{
    // The band's row holds it: the search goes through the rows.
    if (wxWindow* band = GetBand(bandId))
        m_sizer->Show(band, show, true);
}

bool RebarBands::IsBandShown(UINT bandId) const
{
    wxWindow* band = GetBand(bandId);
    return band != nullptr && band->IsShown();
}
