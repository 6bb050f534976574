/*
 * Turns menu resource items into a wxMenu tree and later updates the states of its items. MakeMenu
 * stores each command under its shifted menu id; ApplyCommandStates walks the tree and shifts the
 * id back before asking for the state.
 */
#include "ui/wx/menu_resource_wx.h"

#include "platform/string_table.h"
#include "ui/wx/menu_command_id.h"

namespace QV {

wxString ToolkitMenuLabel(const std::wstring& text)
{
    const std::size_t tab = text.find(L'\t');
    if (tab == std::wstring::npos)
        return wxString(text);
    const std::wstring separator = L" " + Platform::LoadString(kShortcutOrTextId) + L" ";
    // The search starts at the tab, so the same word in the label itself cuts nothing: "Copy",
    // tab, "Ctrl+C OR Ctrl+Insert" keeps everything up to "Ctrl+C".
    const std::size_t second = text.find(separator, tab);
    return wxString(second == std::wstring::npos ? text : text.substr(0, second));
}

std::unique_ptr<wxMenu> MakeMenu(const std::vector<Platform::MenuResourceItem>& items, const CheckableCommand& checkable,
                                 const CommandPicture& picture)
{
    auto menu = std::make_unique<wxMenu>();
    for (const Platform::MenuResourceItem& item : items) {
        if (item.separator) {
            menu->AppendSeparator();
        } else if (item.IsPopup()) {
            // The parent menu takes ownership of the submenu, hence the release.
            menu->AppendSubMenu(MakeMenu(item.items, checkable, picture).release(), wxString(item.text));
        } else {
            const wxItemKind kind = checkable && checkable(item.id) ? wxITEM_CHECK : wxITEM_NORMAL;
            // MenuIdOfCommand throws for a command no item can carry; the unique_ptr then frees
            // the menu built so far.
            auto* entry = new wxMenuItem(menu.get(), MenuIdOfCommand(item.id), ToolkitMenuLabel(item.text), wxString(), kind);
            if (picture && kind == wxITEM_NORMAL)
                if (const wxBitmap bitmap = picture(item.id); bitmap.IsOk())
                    entry->SetBitmap(bitmap);
            menu->Append(entry);
        }
    }
    return menu;
}

void ApplyCommandStates(wxMenu& menu, const CommandItemState& state)
{
    for (wxMenuItem* item : menu.GetMenuItems()) {
        if (item->IsSeparator())
            continue;
        if (wxMenu* sub = item->GetSubMenu()) {
            ApplyCommandStates(*sub, state);
            continue;
        }
        bool enabled = true;
        bool checked = false;
        if (!state(CommandOfMenuId(item->GetId()), enabled, checked))
            continue;
        // Comparing first leaves items already in the right state untouched.
        if (item->IsEnabled() != enabled)
            item->Enable(enabled);
        // Only checkable items can show a check; another item keeps its look.
        if (item->IsCheckable() && item->IsChecked() != checked)
            item->Check(checked);
    }
}

} // namespace QV
