/*
 * Clears a control to the button face and draws the preview's first page in its middle, at the
 * preview's own size.
 */
#include "browser/wx/preview_paint.h"

#include <wx/dcbuffer.h>
#include <wx/settings.h>
#include <wx/window.h>

#include "imaging/image.h"
#include "imaging/render.h"
#include "imaging/wx/wx_draw_target.h"

namespace QV {

void PaintCentredPreview(wxWindow& control, const Image& preview)
{
    // Created before the empty check because a paint handler must always make its paint DC; it
    // requires wxBG_STYLE_PAINT on the control.
    wxAutoBufferedPaintDC dc(&control);
    const wxSize size = control.GetClientSize();
    dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
    dc.Clear();
    if (preview.Pages.empty())
        return;
    const RECT item{0, 0, size.GetWidth(), size.GetHeight()};
    RECT bounds = preview.GetBoundingRect();
    const LONG width = bounds.right - bounds.left;
    const LONG height = bounds.bottom - bounds.top;
    // Width 61 in a control of 100 gives left 50 - 30 = 20; a larger preview starts at a negative
    // offset.
    bounds.left = (item.left + item.right) / 2 - width / 2;
    bounds.top = (item.top + item.bottom) / 2 - height / 2;
    bounds.right = bounds.left + width;
    bounds.bottom = bounds.top + height;
    WxDrawTarget target(dc);
    CRender::DrawPageToDC(bounds, target, preview.GetFirstPage());
}

} // namespace QV
