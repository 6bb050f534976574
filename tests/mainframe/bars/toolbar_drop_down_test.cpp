/*
 * Checks the menus that open from the toolbar's drop-down buttons. The back and forward arrows get
 * a menu built from the folder history by BuildFolderDropDown. The option buttons are mapped by
 * OptionsDropDownIndex to a popup of one menu resource, whose commands are compared in order.
 */
#include "mainframe/bars/toolbar_drop_down.h"

#include <gtest/gtest.h>

#include "base/recording_coupling.h"
#include "folder/folder_history.h"
#include "folder/location_list.h"
#include "folder/location_menus_fixture.h"
#include "folder/shell_menu.h"
#include "platform/menu_resource.h"

namespace {

TEST(ToolbarDropDown, TheBackArrowListsEarlierFoldersNearestFirstAndForwardTheLaterOnes)
{
    QV::Test::LocationFolders folders;
    FolderHistory history;
    for (const char* name : {"a", "b", "c", "d"})
        history.Add(folders.Item(name));
    QV::CShellItem current;
    // The history stands at d after the four folders are added, and one step back makes c the
    // current one. That leaves b and a behind it, nearest first, and d ahead.
    ASSERT_TRUE(history.Step(-1, current));
    QV::Test::RecordingCoupling owner;
    LocationList locations(owner);

    const struct {
        // The ids also tell the two menus apart: earlier folders count up from 5001 and later ones
        // from 5101.
        UINT command;
        std::vector<UINT> ids;
        std::vector<std::string> folders;
    } cases[] = {
        {40006, {5001, 5002}, {"b", "a"}},
        {40008, {5101}, {"d"}},
    };
    for (const auto& c : cases) {
        QV::CShellMenu menu;
        ASSERT_TRUE(BuildFolderDropDown(c.command, history, locations, menu));
        std::vector<UINT> ids;
        for (const QV::CShellMenu::Entry& entry : menu.GetEntries())
            if (entry.kind == QV::CShellMenu::Kind::Location)
                ids.push_back(entry.id);
        EXPECT_EQ(ids, c.ids) << c.command;
        // The texts are looked up by position from the start of the menu, so the folders must be
        // its first entries.
        for (std::size_t i = 0; i < c.folders.size() && i < menu.GetEntries().size(); ++i)
            EXPECT_NE(menu.GetEntries()[i].text.find(folders.Path(c.folders[i])), std::wstring::npos) << c.command;
    }
    QV::CShellMenu none;
    // A command that is neither arrow is refused, and the menu passed in stays empty.
    EXPECT_FALSE(BuildFolderDropDown(40041, history, locations, none));
    EXPECT_TRUE(none.IsEmpty());
}

TEST(ToolbarDropDown, TheOptionButtonsOpenThePopupsOfTheOptionsMenu)
{
    const QV::Platform::MenuResource options = QV::Platform::LoadMenuResource(kDropDownOptionsMenu);
    // The popups are indexed up to 4 below, so a wrong size has to stop the test here.
    ASSERT_EQ(options.size(), 5u);
    const struct {
        UINT command;
        int popup;
        // The popup's commands, 0 for a separator.
        std::vector<unsigned> ids;
    } cases[] = {
        {40302, 0, {40255, 40256, 40300, 0, 40431, 40432, 40433, 40434, 40435, 40436}},
        {40164, 1, {40303, 40304, 40305, 40306, 40378, 0, 40307}},
        {40343, 3, {40340, 40339, 40419, 40341, 0, 40350, 40352}},
        {40344, 4, {40348, 40347, 40371, 0, 40354}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OptionsDropDownIndex(c.command), c.popup) << c.command;
        const QV::Platform::MenuResourceItem& popup = options[static_cast<std::size_t>(c.popup)];
        ASSERT_TRUE(popup.IsPopup()) << c.command;
        std::vector<unsigned> ids;
        // Separators are items with id 0, so comparing the ids also checks where the groups are
        // divided.
        for (const QV::Platform::MenuResourceItem& item : popup.items)
            ids.push_back(item.id);
        EXPECT_EQ(ids, c.ids) << c.command;
    }
    EXPECT_EQ(OptionsDropDownIndex(40006), std::nullopt);
    // The tools' pages take their output folder from the third popup.
    ASSERT_EQ(options[2].items.size(), 2u);
    EXPECT_EQ(options[2].items[0].id, 40132u);
    EXPECT_EQ(options[2].items[1].id, 40130u);
}

} // namespace
