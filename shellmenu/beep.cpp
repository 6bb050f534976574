#include "shellmenu/beep.h"

#include <dlfcn.h>

namespace Corvexmenu {

void Beep()
{
    // GDK 3 and GDK 4 share these three calls; the display is opaque here.
    using GetDefaultDisplay = void* (*)();
    using DisplayCall = void (*)(void*);
    const auto getDefault = reinterpret_cast<GetDefaultDisplay>(dlsym(RTLD_DEFAULT, "gdk_display_get_default"));
    const auto beep = reinterpret_cast<DisplayCall>(dlsym(RTLD_DEFAULT, "gdk_display_beep"));
    if (getDefault == nullptr || beep == nullptr)
        return;
    void* display = getDefault();
    if (display == nullptr)
        return;
    beep(display);
    // A short-lived process may end before its main loop would send the request.
    if (const auto flush = reinterpret_cast<DisplayCall>(dlsym(RTLD_DEFAULT, "gdk_display_flush")))
        flush(display);
}

} // namespace Corvexmenu
