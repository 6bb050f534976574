// What a toolbar button's drop-down arrow opens: the folder history's back
// and forward lists, the location list's copy-to, go-to and move-to menus,
// or a pop-up of the thumbnail, arrangement, search and tag options.
#pragma once

#include <optional>

#include "platform/win_types.h"

namespace QV {
class CShellMenu;
}
class FolderHistory;
class LocationList;

// The options menu whose pop-ups the option buttons open.
constexpr UINT kDropDownOptionsMenu = 178;

// Fills `menu` with the folder menu of `command` (40006 back, 40008 forward,
// 40053 copy to, 40054 go to, 40055 move to); false for another command.
bool BuildFolderDropDown(UINT command, const FolderHistory& history, const LocationList& locations, QV::CShellMenu& menu);
// The pop-up of menu 178 that `command` opens (40302: 0, 40164: 1, 40343: 3,
// 40344: 4); nothing for another command.
std::optional<int> OptionsDropDownIndex(UINT command);
