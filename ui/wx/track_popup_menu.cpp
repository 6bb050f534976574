/*
 * Clamps the point horizontally to the work area, runs the menu in the owner's client coordinates
 * and turns the selection into a command id.
 */
#include "ui/wx/track_popup_menu.h"

#include "base/wx/window_helpers.h"
#include "ui/wx/menu_command_id.h"

namespace QV {

int TrackPopupMenuAt(wxMenu& menu, const POINT& point, wxWindow& owner)
{
    const wxPoint screen(ClampXToWorkArea(point), point.y);
    const int id = owner.GetPopupMenuSelectionFromUser(menu, owner.ScreenToClient(screen));
    return id == wxID_NONE ? 0 : static_cast<int>(CommandOfMenuId(id));
}

} // namespace QV
