#include "ui/wx/menu_resource_wx.h"

#include "ui/wx/menu_command_id.h"

namespace QV {

std::unique_ptr<wxMenu> MakeMenu(const std::vector<Platform::MenuResourceItem>& items, const CheckableCommand& checkable)
{
    auto menu = std::make_unique<wxMenu>();
    for (const Platform::MenuResourceItem& item : items) {
        if (item.separator)
            menu->AppendSeparator();
        else if (item.IsPopup())
            menu->AppendSubMenu(MakeMenu(item.items, checkable).release(), wxString(item.text));
        else
            menu->Append(MenuIdOfCommand(item.id), wxString(item.text), wxString(),
                         checkable && checkable(item.id) ? wxITEM_CHECK : wxITEM_NORMAL);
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
        if (item->IsEnabled() != enabled)
            item->Enable(enabled);
        // Only checkable items can show a check; another item keeps its look.
        if (item->IsCheckable() && item->IsChecked() != checked)
            item->Check(checked);
    }
}

} // namespace QV
