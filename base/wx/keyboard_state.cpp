/*
 * Tests the Control bit in the modifier state GDK keeps for the default display; without a display
 * the key counts as up.
 */
#include "base/wx/keyboard_state.h"

#include <gtk/gtk.h>

namespace QV {

bool IsControlKeyDown()
{
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr)
        return false;
    return (gdk_keymap_get_modifier_state(gdk_keymap_get_for_display(display)) & GDK_CONTROL_MASK) != 0;
}

} // namespace QV
