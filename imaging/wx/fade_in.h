// The cross-fade that shows a sudden change of a window's picture (a new image
// in the pane, a new thumbnail layout or order). The caller takes a
// QV::WindowSnapshot, makes the change, calls FadeIn and frees the snapshot.
// A layer over the window's client area shows the blend, stepped by a timer at
// the display's refresh rate, and goes away when the fade ends; input meanwhile
// reaches the window as usual. UI thread only.
#pragma once

class wxWindow;

namespace QV {

class WindowSnapshot;

// Fades from the snapshot's picture to what the window draws now: at most 20
// steps, none begun more than 500 ms from now; then the window is repainted.
// Nothing happens for an empty snapshot. A fade still running on the window
// ends first.
void FadeIn(WindowSnapshot& snapshot);

// True while a fade runs on the window.
bool IsFading(wxWindow& window);

} // namespace QV
