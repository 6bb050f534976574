// Whether the toolkit will find a display, asked before it starts: GTK,
// started without one, reports its failure in a window it cannot make, and
// the process ends by a trap.
#pragma once

#include <optional>
#include <string>

namespace QV::Platform {

// Nothing when the display the toolkit would open (DISPLAY's, or
// WAYLAND_DISPLAY's, as GDK chooses) opens; else why not, as a line for the
// user ("DISPLAY is not set", "\":5\" cannot be opened").
std::optional<std::string> WhyNoDisplay();

} // namespace QV::Platform
