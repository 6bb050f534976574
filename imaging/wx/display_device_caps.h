// Reads the screen's size in pixels and in millimetres from the display and
// stores it for the metafile loader (platform/device_caps.h), whose players run
// on worker threads that may not ask the display themselves. The millimetres
// follow the display's logical resolution, as the system's own figures do, so
// that a drawing of a given size in millimetres looks the same as text of that
// size. Called on the UI thread once the toolkit runs, and again when the
// display changes.
#pragma once

#include <wx/gdicmn.h>

#include "platform/device_caps.h"

namespace QV {

void InstallDisplayDeviceCaps();

// The values of a screen of the size in pixels at the resolution in pixels per
// inch (96 where the resolution is unknown).
Platform::DeviceCaps DeviceCapsOf(const wxSize& pixels, const wxSize& pixelsPerInch);

} // namespace QV
