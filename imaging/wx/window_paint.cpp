/*
 * Runs a window's painting callback against an off-screen renderer; the paint DC comes first
 * because wx requires one in each paint handler.
 */
#include "imaging/wx/window_paint.h"

#include <wx/dcclient.h>

#include "imaging/render.h"
#include "imaging/wx/wx_draw_target.h"

namespace QV {

void PaintClient(wxWindow& window, const std::function<void(CRender&)>& paint)
{
    wxPaintDC dc(&window);
    WxDrawTarget target(dc);
    CRender render;
    const wxSize size = window.GetClientSize();
    if (!render.Create(RECT{0, 0, size.x, size.y}, &target))
        return;
    paint(render);
    render.BlitToTarget();
}

} // namespace QV
