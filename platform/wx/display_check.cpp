#include "platform/wx/display_check.h"

#include <cstdlib>

#include <gdk/gdk.h>

namespace QV::Platform {

namespace {

const char* DisplayVariable(const char* variable)
{
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

} // namespace

std::optional<std::string> WhyNoDisplay()
{
    // Opened by GDK's own choice of its backends, then closed again: the
    // toolkit opens it afresh as it starts.
    if (GdkDisplay* display = gdk_display_manager_open_display(gdk_display_manager_get(), nullptr)) {
        gdk_display_close(display);
        return std::nullopt;
    }
    const char* name = DisplayVariable("DISPLAY");
    if (name == nullptr)
        name = DisplayVariable("WAYLAND_DISPLAY");
    if (name == nullptr)
        return std::string("DISPLAY is not set");
    return "\"" + std::string(name) + "\" cannot be opened";
}

} // namespace QV::Platform
