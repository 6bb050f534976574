// The one table of the commands that menus and toolbars show: each command's
// picture in the shared command pictures, the kinds of element that show it
// (for the update-UI map), whether it may be placed on a toolbar, its
// drop-down style and the string of its button label. The update-UI map and
// the id -> picture table are made from it.
#pragma once

#include <map>
#include <span>
#include <vector>

#include "mainframe/commands/update_ui_state.h"
#include "platform/menu_resource.h"
#include "platform/win_types.h"

struct CommandTableRow {
    enum class DropDown : BYTE { None, Arrow, Whole };

    WORD id;
    int image;  // index in the shared command pictures, -1 for none
    WORD types;  // UPDUI_MENUPOPUP, UPDUI_MENUBAR, UPDUI_TOOLBAR
    bool customizable;  // may be placed on a toolbar during customisation
    DropDown dropDown;
    UINT label;  // string whose text before its first line break labels the button; 0 for none
};

// The rows in table order.
std::span<const CommandTableRow> GetCommandTable();
// The row of `id`, or null.
const CommandTableRow* FindCommandRow(UINT id);
// One update-UI entry per row, in row order.
std::vector<UpdateUIEntry> MakeUpdateUIMap();
// The rows' entries, then one menu entry for every command of `menu` (its
// sub-menus included) that no row names: a menu item whose command is not
// registered then shows disabled instead of doing nothing when chosen.
std::vector<UpdateUIEntry> MakeUpdateUIMap(const QV::Platform::MenuResource& menu);
// Command id -> picture index, for every row with a picture.
std::map<UINT, int> MakeCommandImageTable();

// Whether a command can answer checked (the toggles and choices among the
// commands); menus make its items checkable.
bool IsCheckableCommand(UINT id);
