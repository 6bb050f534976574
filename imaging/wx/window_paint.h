// A paint handler's whole work for a window the program draws itself: the
// client area drawn off-screen into a renderer, then shown in one blit.
#pragma once

#include <functional>

#include <wx/window.h>

namespace QV {

class CRender;

// Call from the window's paint handler: `paint` draws into a renderer whose
// rectangle is the client area. Nothing when the picture cannot be made.
void PaintClient(wxWindow& window, const std::function<void(CRender&)>& paint);

} // namespace QV
