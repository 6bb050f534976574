// Showing a pop-up menu and waiting for the user's choice, as the main
// window's commands, the toolbar drop-downs and the command bar do.
#pragma once

#include <wx/menu.h>
#include <wx/window.h>

#include "platform/win_types.h"

namespace QV {

// The menu under `owner` at a screen point, first moved onto a visible
// display; the chosen command's id (menu_command_id.h), 0 when the menu was
// closed without one.
// Returns after the menu has closed; nothing is sent to the owner.
int TrackPopupMenuAt(wxMenu& menu, const POINT& point, wxWindow& owner);

} // namespace QV
