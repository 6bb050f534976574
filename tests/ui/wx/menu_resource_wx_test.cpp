/*
 * Turns a table of menu rows into a menu resource and the resource into a wxMenu, then checks the
 * menu's structure, its shortcut labels and the states applied to it. Items are looked up by
 * command through MenuIdOfCommand, because the id an item has in the menu can differ from the
 * command it sends.
 */
#include "ui/wx/menu_resource_wx.h"

#include <gtest/gtest.h>

#include <iterator>
#include <map>

#include "platform/string_table.h"
#include "ui/wx/menu_command_id.h"

namespace {

using QV::Platform::MakeMenuResource;
using QV::Platform::MenuTableRow;

// The second column is the depth: the two rows at 2 belong to the "Toolbars" popup above them, and
// the row at 1 after them is back in the outer menu. With command 0, a row with text opens a popup
// and a row with null text is a separator.
const MenuTableRow kRows[] = {
    {9, 0, 0, L"&View"},
    {9, 1, 40176, L"&Normal Mode\tCtrl+Shift+N"},
    {9, 1, 0, nullptr},
    {9, 1, 0, L"Toolbars"},
    {9, 2, 40185, L"Folders"},
    {9, 2, 59393, L"Status Bar"},
    {9, 1, 40340, L"Search Current Folder"},
};

// The item that sends `command` (searched in submenus too).
wxMenuItem* Item(wxMenu& menu, UINT command)
{
    // A miss is reported here but does not end the test, and null is returned.
    wxMenuItem* item = menu.FindItem(QV::MenuIdOfCommand(command));
    EXPECT_NE(item, nullptr) << command;
    return item;
}

std::unique_ptr<wxMenu> ViewMenu()
{
    const auto resource = MakeMenuResource(kRows, std::size(kRows), 9);
    // The front entry is the "View" popup, so the menu holds that popup's items, not the popup
    // itself. The predicate picks the commands that become checkable.
    return QV::MakeMenu(resource.front().items, [](UINT id) { return id == 40185 || id == 59393; });
}

TEST(MenuResourceWx, PopupsSeparatorsAndCommandsBecomeMenuItems)
{
    const auto menu = ViewMenu();
    // Depth 1 only: 40176, the separator, "Toolbars" and 40340. The two toolbar commands count in
    // their submenu.
    ASSERT_EQ(menu->GetMenuItemCount(), 4u);
    EXPECT_TRUE(menu->FindItemByPosition(1)->IsSeparator());
    wxMenu* toolbars = menu->FindItemByPosition(2)->GetSubMenu();
    ASSERT_NE(toolbars, nullptr);
    // A command above the toolkit's id range travels under its shifted id.
    wxMenuItem* statusBar = Item(*toolbars, 59393);
    ASSERT_NE(statusBar, nullptr);
    EXPECT_TRUE(statusBar->IsCheckable());
    ASSERT_NE(Item(*menu, 40340), nullptr);
    EXPECT_FALSE(Item(*menu, 40340)->IsCheckable());
    ASSERT_NE(Item(*menu, 40176), nullptr);
    EXPECT_EQ(Item(*menu, 40176)->GetItemLabelText(), "Normal Mode");
}

TEST(MenuResourceWx, TheToolkitIsGivenTheFirstOfSeveralShortcuts)
{
    // The word between shortcuts comes from the string table, so the cases use whatever text is
    // loaded there.
    const std::wstring either = L" " + QV::Platform::LoadString(QV::kShortcutOrTextId) + L" ";
    const struct {
        std::wstring text;
        wxString label;
    } cases[] = {
        {L"&Copy\tCtrl+C" + either + L"Ctrl+Insert", "&Copy\tCtrl+C"},
        {L"&Paste\tCtrl+V" + either + L"Shift+Insert" + either + L"Ctrl+Y", "&Paste\tCtrl+V"},
        {L"&Rename\tF2", "&Rename\tF2"},
        {L"Search Current Folder", "Search Current Folder"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QV::ToolkitMenuLabel(c.text), c.label);
}

TEST(MenuResourceWx, StatesReachNestedItemsAndOnlyCheckableOnesShowChecks)
{
    const auto menu = ViewMenu();
    // Every command answers checked; 40176 has no state and keeps its item.
    const std::map<UINT, bool> enabled{{40185, true}, {59393, false}, {40340, false}};
    QV::ApplyCommandStates(*menu, [&](UINT id, bool& isEnabled, bool& isChecked) {
        auto it = enabled.find(id);
        if (it == enabled.end())
            return false;
        isEnabled = it->second;
        isChecked = true;
        return true;
    });
    EXPECT_TRUE(Item(*menu, 40185)->IsChecked());
    EXPECT_TRUE(Item(*menu, 40185)->IsEnabled());
    // Enabled and checked are independent: 59393 is greyed and still shows its check.
    EXPECT_FALSE(Item(*menu, 59393)->IsEnabled());
    EXPECT_TRUE(Item(*menu, 59393)->IsChecked());
    EXPECT_FALSE(Item(*menu, 40340)->IsEnabled());
    // The callback answered checked for 40340 too, but only its enabled state can show.
    EXPECT_FALSE(Item(*menu, 40340)->IsCheckable());
    EXPECT_TRUE(Item(*menu, 40176)->IsEnabled());
}

} // namespace
