/*
 * Stacks labelled bands in rows on a panel and paints the gradient and labels behind them. A
 * vertical sizer holds one horizontal sizer per row, and each band is a sizer of its own within a
 * row: an optional spacer as room for the label, then the child window. The label has no window;
 * Paint draws it over that spacer, whose place GetLabelRect reads back from the sizers. Bands are
 * looked up by id in m_bands, which keeps the child, sizer and label text of each.
 */
#include "mainframe/bars/rebar_bands.h"

#include <algorithm>

#include <wx/sizer.h>

#include "base/color_helpers.h"
#include "imaging/render.h"
#include "imaging/render_colors.h"
#include "imaging/wx/menu_draw.h"
#include "imaging/wx/window_paint.h"
#include "mainframe/bars/command_toolbar.h"
#include "platform/text_canvas.h"

// SetSizer hands the sizer to the panel, which deletes it; m_sizer, like the row and band sizers
// below it, is just a pointer for use here.
RebarBands::RebarBands(wxWindow* parent) : wxPanel(parent, wxID_ANY), m_sizer(new wxBoxSizer(wxVERTICAL))
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetSizer(m_sizer);
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) { QV::PaintClient(*this, [this](QV::CRender& render) { Paint(render); }); });
    // The gradient spans the whole height: a new height changes every row.
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        Refresh();
    });
}

// The row takes the full width but only its own height. m_row stays on the newest row, which is
// where Add puts bands.
void RebarBands::StartRow()
{
    m_row = new wxBoxSizer(wxHORIZONTAL);
    m_sizer->Add(m_row, 0, wxEXPAND);
}

void RebarBands::AddBand(UINT bandId, wxWindow* child, const std::wstring& label)
{
    StartRow();
    Add(bandId, child, label, Fit::Fill);
}

void RebarBands::AddBandBeside(UINT bandId, wxWindow* child, const std::wstring& label)
{
    // The first band may be added this way too, and then needs a row to stand in.
    if (m_row == nullptr)
        StartRow();
    Add(bandId, child, label, Fit::Beside);
}

void RebarBands::Add(UINT bandId, wxWindow* child, const std::wstring& label, Fit fit)
{
    // The band takes the row's height, so that its label centres on it.
    auto* band = new wxBoxSizer(wxHORIZONTAL);
    // Done before the child is added, so the spacer is item 0, where SetLabelRoom and GetLabelRect
    // look for it.
    SetLabelRoom(*band, label);
    switch (fit) {
    case Fit::Fill:
        // A toolbar that fills its row gives way to a narrow window: what
        // does not fit is reached through its chevron.
        if (auto* toolbar = dynamic_cast<CommandToolbar*>(child))
            toolbar->SetOverflow(true);
        band->Add(child, 1, wxEXPAND);
        m_row->Add(band, 1, wxEXPAND);
        break;
    case Fit::FillCentred:
        // The child takes the spare width but keeps its own height, centred in the row.
        band->Add(child, 1, wxALIGN_CENTER_VERTICAL);
        m_row->Add(band, 1, wxEXPAND);
        break;
    case Fit::Beside:
        // Proportion 0 keeps the child at its own width, leaving the spare width to the filling
        // bands of the row.
        band->Add(child, 0, wxALIGN_CENTER_VERTICAL);
        m_row->Add(band, 0, wxEXPAND);
        break;
    }
    m_bands.push_back(BandEntry{bandId, child, band, label});
}

void RebarBands::SetLabelRoom(wxBoxSizer& sizer, const std::wstring& label)
{
    // The room is a spacer before the child: the band's first item.
    wxSizerItem* first = sizer.GetItemCount() > 0 ? sizer.GetItem(static_cast<size_t>(0)) : nullptr;
    // An old spacer goes first, so that relabelling does not pile up room. The test matters
    // because item 0 of an unlabelled band is the child itself.
    if (first != nullptr && first->IsSpacer())
        sizer.Remove(0);
    // The room is the text's width plus padding on both sides; an empty label takes none.
    if (!label.empty())
        sizer.Insert(0, MeasureBarText(label) + 2 * kLabelPadding, 0);
}

void RebarBands::SetBandLabel(UINT bandId, const std::wstring& label)
{
    for (BandEntry& band : m_bands) {
        if (band.id != bandId)
            continue;
        band.label = label;
        SetLabelRoom(*band.sizer, label);
        // A new label width moves the child, so the sizers run again before the repaint.
        Layout();
        Refresh();
    }
}

std::wstring RebarBands::GetBandLabel(UINT bandId) const
{
    const BandEntry* band = Find(bandId);
    return band != nullptr ? band->label : std::wstring();
}

// The child is made with this panel as its parent, as a window in the panel's sizer must be, and
// is returned so the caller can keep it.
wxWindow* RebarBands::AddBand(UINT bandId, const wxString& label,
                              const std::function<wxWindow*(wxWindow* parent)>& makeChild)
{
    wxWindow* child = makeChild(this);
    StartRow();
    Add(bandId, child, label.ToStdWstring(), Fit::FillCentred);
    return child;
}

std::vector<UINT> RebarBands::GetBandIds() const
{
    std::vector<UINT> ids;
    for (const BandEntry& band : m_bands)
        ids.push_back(band.id);
    return ids;
}

// Gives the first band with the id, or null. The pointer goes into m_bands, so adding a band may
// invalidate it.
const RebarBands::BandEntry* RebarBands::Find(UINT bandId) const
{
    const auto found = std::find_if(m_bands.begin(), m_bands.end(), [bandId](const BandEntry& band) { return band.id == bandId; });
    return found != m_bands.end() ? &*found : nullptr;
}

wxWindow* RebarBands::GetBand(UINT bandId) const
{
    const BandEntry* band = Find(bandId);
    return band != nullptr ? band->child : nullptr;
}

// The last argument makes the search recursive, as the band's sizer is not a direct item of
// m_sizer. An unknown id does nothing. Showing or hiding moves no window by itself; the room
// changes at the next layout.
void RebarBands::ShowBand(UINT bandId, bool show)
{
    // The band's row holds it: the search goes through the rows.
    if (const BandEntry* band = Find(bandId))
        m_sizer->Show(band->sizer, show, true);
}

// Asks for the child's own flag, so a band can count as shown while the panel itself is hidden.
bool RebarBands::IsBandShown(UINT bandId) const
{
    wxWindow* band = GetBand(bandId);
    return band != nullptr && band->IsShown();
}

std::optional<wxRect> RebarBands::GetLabelRect(UINT bandId) const
{
    const BandEntry* band = Find(bandId);
    if (band == nullptr || band->label.empty() || !band->child->IsShown() || band->sizer->GetItemCount() == 0)
        return std::nullopt;
    // A band with a label has its spacer as item 0. Its width with the whole band's height gives
    // the area in which the text is centred.
    const wxSizerItem* room = band->sizer->GetItem(static_cast<size_t>(0));
    return wxRect(band->sizer->GetPosition(), wxSize(room->GetSize().x, band->sizer->GetSize().y));
}

// Shared with CommandToolbar, which passes the bar shifted into its own coordinates so that both
// draw the same gradient.
void RebarBands::PaintGradient(QV::CRender& render, const RECT& bar)
{
    using QV::RenderColors;
    QV::DrawGradient(QV::ContrastColor(RenderColors.Background, 64), RenderColors.Background, bar, render);
}

void RebarBands::Paint(QV::CRender& render) const
{
    const wxSize size = GetClientSize();
    PaintGradient(render, RECT{0, 0, size.x, size.y});
    QV::Platform::TextCanvas& canvas = render.GetSurface().GetTextCanvas();
    const HFONT previous = canvas.GetFont();
    canvas.SelectFont(QV::CRender::GetFont(0));
    canvas.SetTextColor(QV::RenderColors.BackgroundText);
    // Bands that are hidden or have no label give no rectangle and are passed over.
    for (const BandEntry& band : m_bands) {
        const std::optional<wxRect> label = GetLabelRect(band.id);
        if (!label)
            continue;
        // A label at x 0 and 52 wide has GetRight 51, so + 1 restores the exclusive edge 52 that a
        // RECT needs.
        RECT rect{label->x, label->y, label->GetRight() + 1, label->GetBottom() + 1};
        canvas.DrawText(band.label, rect, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
    }
    canvas.SelectFont(previous);
}
