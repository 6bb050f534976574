/*
 * Captures a window's client area into an off-screen picture during construction and remembers
 * whether that worked.
 */
#include "imaging/wx/window_snapshot.h"

#include "base/wx/window_picture.h"

namespace QV {
namespace {

RECT ClientRectOf(const wxWindow& window)
{
    const wxSize size = window.GetClientSize();
    return RECT{0, 0, size.GetWidth(), size.GetHeight()};
}

} // namespace

// Members initialise in the order the class declares them: the picture needs the finished
// rectangle and PrintWindow the finished picture, so that order must stay.
WindowSnapshot::WindowSnapshot(wxWindow& window)
    : m_window(window)
    , m_clientRect(ClientRectOf(window))
    , m_offscreen(nullptr, &m_clientRect)
    , m_printed(PrintWindow(window, m_offscreen))
{
}

bool PrintWindow(wxWindow& window, OffscreenDC& picture)
{
    if (!picture.IsValid())
        return false;
    const RECT& rect = picture.GetRect();
    RenderSurface& surface = picture.GetRender().GetSurface();
    return PrintWindowClient(window, surface.GetBits(), surface.GetWidth(), surface.GetHeight(), surface.GetWidth(),
                             rect.left, rect.top);
}

} // namespace QV
