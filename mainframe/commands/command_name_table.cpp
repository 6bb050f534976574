/*
 * Reduces menu texts to plain names and looks commands up by id or by name. The id search and the
 * name table both walk popups recursively and clean every text the same way, so their names agree.
 * Popups and separators themselves never count as commands.
 */
#include "mainframe/commands/command_name_table.h"

#include <algorithm>

using QV::Platform::MenuResource;
using QV::Platform::MenuResourceItem;

// The limit counts raw characters, removed "&" signs included. "&Open\tCtrl+O" becomes "Open".
std::wstring CleanMenuText(const std::wstring& text)
{
    std::wstring cleaned;
    const std::size_t length = std::min(text.size(), kMaxMenuTextLength);
    for (std::size_t i = 0; i < length && text[i] != L'\t'; ++i)
        if (text[i] != L'&')
            cleaned += text[i];
    return cleaned;
}

namespace {

// The result points into the caller's menu and lasts only as long as that does.
const MenuResourceItem* FindItem(const std::vector<MenuResourceItem>& items, UINT id)
{
    for (const MenuResourceItem& item : items) {
        if (item.separator)
            continue;
        if (item.IsPopup()) {
            if (const MenuResourceItem* found = FindItem(item.items, id))
                return found;
        } else if (item.id == (id & 0xFFFF)) {
            return &item;
        }
    }
    return nullptr;
}

} // namespace

std::optional<std::wstring> FindMenuText(const MenuResource& menu, UINT id)
{
    if (const MenuResourceItem* item = FindItem(menu, id))
        return CleanMenuText(item->text);
    return std::nullopt;
}

std::wstring GetCommandText(const MenuResource& menuBar, const MenuResource& toolbarTexts, UINT id)
{
    // An item with an empty text still counts as found and ends the search here.
    if (auto text = FindMenuText(menuBar, id))
        return *text;
    if (auto text = FindMenuText(toolbarTexts, id))
        return *text;
    return std::to_wstring(id);
}

void CommandNameTable::BuildNameTable(const MenuResource& menu)
{
    Enter(menu);
}

void CommandNameTable::Enter(const std::vector<MenuResourceItem>& items)
{
    for (const MenuResourceItem& item : items) {
        if (item.separator)
            continue;
        if (item.IsPopup())
            Enter(item.items);
        else
            m_names[CleanMenuText(item.text)] = item.id;
    }
}

// Matches exactly, case included, so "&Open" finds nothing: the name must already be cleaned.
std::optional<UINT> CommandNameTable::Find(const std::wstring& name) const
{
    auto it = m_names.find(name);
    if (it == m_names.end())
        return std::nullopt;
    return it->second;
}
