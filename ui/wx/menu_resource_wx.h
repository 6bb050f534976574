// Menus of the program's menu resources as toolkit menus, and the enabled and
// checked states of their commands applied as a menu opens. Items carry the
// commands' menu ids (menu_command_id.h). UI thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <wx/menu.h>

#include "platform/menu_resource.h"
#include "platform/win_types.h"

namespace QV {

// Whether a command can show checked (its item is made checkable).
using CheckableCommand = std::function<bool(UINT command)>;
// The state of a command for its item: false when the states have none for
// it (the item then keeps its state).
using CommandItemState = std::function<bool(UINT command, bool& enabled, bool& checked)>;

// The word that joins an item's shortcuts in its text ("Ctrl+C OR Ctrl+Insert").
constexpr unsigned kShortcutOrTextId = 289;

// The text the toolkit is given for an item: it reads what follows the tab as
// the one shortcut it shows, so of a list of alternatives only the first is
// kept (the others stay bound through the window's key table).
wxString ToolkitMenuLabel(const std::wstring& text);

// The picture of a command's item; a null bitmap for none.
using CommandPicture = std::function<wxBitmap(UINT command)>;

// A menu of `items`: popups become submenus, separators separators. An item
// that is not checkable takes its command's picture, if any, as it is made
// (GTK gives an item a picture only when the item is added).
std::unique_ptr<wxMenu> MakeMenu(const std::vector<Platform::MenuResourceItem>& items, const CheckableCommand& checkable,
                                 const CommandPicture& picture = {});

// Applies the states to every item of `menu` and of its submenus.
void ApplyCommandStates(wxMenu& menu, const CommandItemState& state);

} // namespace QV
