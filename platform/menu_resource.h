// The program's menu resources: menus by the ids the rest of the program uses,
// compiled in from resources/menus/*.inc as rows (menu id, depth, item id,
// text). A row followed by deeper rows is a popup holding them; a row without
// a text is a separator. Lookups are safe from any thread.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace QV::Platform {

struct MenuTableRow {
    unsigned menuId;
    int depth;  // 0 for the menu's own items
    unsigned itemId;  // 0 for popups and separators
    const wchar_t* text;  // nullptr for a separator
};

extern const MenuTableRow g_MenuTableRows[];
extern const std::size_t g_MenuTableSize;

// One item of a menu: a command, a separator or a popup with its items.
struct MenuResourceItem {
    std::wstring text;  // as the resource writes it, "&" and a tab included
    unsigned id = 0;
    bool separator = false;
    std::vector<MenuResourceItem> items;  // a popup's items

    bool IsPopup() const { return !items.empty(); }
};

// A menu resource: its top-level items.
using MenuResource = std::vector<MenuResourceItem>;

// Menu `id` as a tree; throws std::runtime_error("Invalid menu resource")
// when the table has no such menu or its rows skip a level.
MenuResource LoadMenuResource(unsigned id);

// The same over rows of the caller's.
MenuResource MakeMenuResource(const MenuTableRow* rows, std::size_t count, unsigned id);

} // namespace QV::Platform
