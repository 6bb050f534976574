/*
 * Sorts drop-down commands by id: one function fills the given menu from the folder history or the
 * locations, the other only names an index.
 */
#include "mainframe/bars/toolbar_drop_down.h"

#include "folder/folder_history.h"
#include "folder/location_list.h"
#include "folder/shell_menu.h"

bool BuildFolderDropDown(UINT command, const FolderHistory& history, const LocationList& locations, QV::CShellMenu& menu)
{
    switch (command) {
    case 40006:
        history.BuildBackMenu(menu);
        return true;
    case 40008:
        history.BuildForwardMenu(menu);
        return true;
    case 40053:
        locations.BuildCopyToMenu(menu);
        return true;
    case 40054:
        locations.BuildGoToMenu(menu);
        return true;
    case 40055:
        locations.BuildMoveToMenu(menu);
        return true;
    default:
        // The menu has not been touched here.
        return false;
    }
}

// The result is optional because 0 is a real index, so it cannot also mean "not an options
// command".
std::optional<int> OptionsDropDownIndex(UINT command)
{
    switch (command) {
    case 40302:
        return 0;
    case 40164:
        return 1;
    case 40343:
        return 3;
    case 40344:
        return 4;
    default:
        return std::nullopt;
    }
}
