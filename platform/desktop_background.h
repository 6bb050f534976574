// The desktop's background colour as the desktop's settings give it (GNOME's
// org.gnome.desktop.background "primary-color"), for pictures of the desktop
// such as the wallpaper dialog's preview. Toolkit thread.
#pragma once

#include <optional>

#include "platform/win_types.h"

namespace QV::Platform {

// Nothing when the desktop keeps no such setting or its value is not a
// "#rrggbb" colour.
std::optional<COLORREF> DesktopBackgroundColor();

// A "#rrggbb" or "#rgb" colour text; nothing for anything else.
std::optional<COLORREF> ParseHexColor(const char* text);

} // namespace QV::Platform
