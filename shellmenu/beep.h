// The desktop's bell, rung when a menu entry cannot reach the viewer.
// Found at run time in the GDK the process has loaded (Nautilus's GTK 4), so
// that the extension links no toolkit of its own.
#pragma once

namespace Corvexmenu {

// Rings the bell of the default display through the process's GDK; a process
// without GDK or without a display stays silent.
void Beep();

} // namespace Corvexmenu
