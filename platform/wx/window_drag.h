// Moving and resizing a top-level window that has no system decorations: the
// window manager takes over the pointer and moves or sizes the window until
// the button is released (GTK's begin-move and begin-resize drags, which GDK
// carries out itself where no window manager runs). Called by the skinned
// caption from its button-press handler, on the toolkit thread.
#pragma once

#include <cstdint>

namespace QV::Platform {

// The edge or corner a resize drag moves, in GDK's order.
enum class WindowEdge { NorthWest, North, NorthEast, West, East, SouthWest, South, SouthEast };

// `window` is the top-level window's native widget (wxWindow::GetHandle());
// (rootX, rootY) the pointer on the screen; `button` the pressed button
// (1 the left). The event time is that of the event being handled. Nothing
// for a null window or one that is not realised.
void BeginMoveDrag(void* window, int button, int rootX, int rootY);
void BeginResizeDrag(void* window, WindowEdge edge, int button, int rootX, int rootY);

// What the window manager may do to a window that draws its own caption.
struct WindowFunctions {
    bool resize = true;
    bool minimize = true;
    bool maximize = true;
};

// Gives the window manager those functions (and moving and closing) for
// `window`, now if it is shown and each time it is shown. GTK hints a
// window without system decorations as not resizable (the Motif hints), and
// a window manager that reads the hint (openbox) then refuses to maximise the
// window or to resize it by a drag.
void AllowWindowFunctions(void* window, WindowFunctions functions);

} // namespace QV::Platform
