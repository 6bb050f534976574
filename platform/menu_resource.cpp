/*
 * Builds a menu's tree in one pass over the flat rows, keeping a stack of the item lists still
 * open, so that a row's depth picks the list that takes it.
 */
#include "platform/menu_resource.h"

#include <stdexcept>

namespace QV::Platform {

namespace {

[[noreturn]] void ThrowInvalidMenu()
{
    throw std::runtime_error("Invalid menu resource");
}

} // namespace

MenuResource MakeMenuResource(const MenuTableRow* rows, std::size_t count, unsigned id)
{
    MenuResource menu;
    // The popup open at each depth; rows of one menu stand together.
    std::vector<std::vector<MenuResourceItem>*> levels{&menu};
    bool found = false;
    for (std::size_t i = 0; i < count; ++i) {
        const MenuTableRow& row = rows[i];
        if (row.menuId != id)
            continue;
        found = true;
        if (row.depth < 0 || static_cast<std::size_t>(row.depth) >= levels.size())
            ThrowInvalidMenu();
        // Closes the lists deeper than this row: after depths 0 and 1 three are open, and another
        // row of depth 1 cuts them to two. Their pointers must go first, as the push below may
        // move the items they point into.
        levels.resize(static_cast<std::size_t>(row.depth) + 1);
        MenuResourceItem item;
        item.id = row.itemId;
        item.separator = row.text == nullptr;
        if (row.text != nullptr)
            item.text = row.text;
        levels.back()->push_back(std::move(item));
        levels.push_back(&levels.back()->back().items);
    }
    if (!found)
        ThrowInvalidMenu();
    return menu;
}

MenuResource LoadMenuResource(unsigned id)
{
    return MakeMenuResource(g_MenuTableRows, g_MenuTableSize, id);
}

} // namespace QV::Platform
