// The picture of a window's client area taken before a visible change (a new
// image in the pane, a new layout of the thumbnails), for the fade that shows
// the change. The window and its children draw themselves into the picture as
// they do when painted, since what a window shows cannot be read back. Taken,
// given to QV::FadeIn and freed by the caller, on the UI thread.
#pragma once

#include <wx/window.h>

#include "imaging/offscreen_dc.h"
#include "platform/win_types.h"

namespace QV {

class WindowSnapshot {
public:
    explicit WindowSnapshot(wxWindow& window);
    WindowSnapshot(const WindowSnapshot&) = delete;
    WindowSnapshot& operator=(const WindowSnapshot&) = delete;

    wxWindow& GetWindow() const { return m_window; }
    // (0, 0, client width, client height).
    const RECT& GetClientRect() const { return m_clientRect; }
    // The old picture over the client rectangle.
    OffscreenDC& GetOffscreen() { return m_offscreen; }
    // The picture's rectangle; empty when the window has no client area or
    // could not draw itself.
    RECT GetRect() const { return m_printed ? m_offscreen.GetRect() : RECT{}; }

private:
    wxWindow& m_window;
    RECT m_clientRect;
    OffscreenDC m_offscreen;
    bool m_printed;
};

// The window's client area and children drawn into the picture, whose
// rectangle is in client coordinates; false when the window cannot draw now.
bool PrintWindow(wxWindow& window, OffscreenDC& picture);

} // namespace QV
