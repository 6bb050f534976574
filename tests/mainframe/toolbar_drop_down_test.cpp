/*
 * Builds the history arrows' drop-down menus from a four-folder history and checks their ids and
 * order, then checks which popup index each option button's command gives.
 */
#include "mainframe/toolbar_drop_down.h"

#include <gtest/gtest.h>

#include "folder/folder_history.h"
#include "folder/location_list.h"
#include "folder/location_menus_fixture.h"
#include "folder/shell_menu.h"
#include "base/recording_coupling.h"

namespace {

TEST(ToolbarDropDown, TheBackArrowListsEarlierFoldersNearestFirstAndForwardTheLaterOnes)
{
    QV::Test::LocationFolders folders;
    FolderHistory history;
    for (const char* name : {"a", "b", "c", "d"})
        history.Add(folders.Item(name));
    // One step back from d makes c current, which leaves b and a behind it and d ahead.
    QV::CShellItem current;
    ASSERT_TRUE(history.Step(-1, current));
    QV::Test::RecordingCoupling owner;
    LocationList locations(owner);

    const struct {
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
        // Entry i must name folder i, so the locations have to come first; the second bound keeps
        // a short menu from being read past its end.
        for (std::size_t i = 0; i < c.folders.size() && i < menu.GetEntries().size(); ++i)
            EXPECT_NE(menu.GetEntries()[i].text.find(folders.Path(c.folders[i])), std::wstring::npos) << c.command;
    }
    // A command that is neither arrow returns false and adds no entry.
    QV::CShellMenu none;
    EXPECT_FALSE(BuildFolderDropDown(40041, history, locations, none));
    EXPECT_TRUE(none.IsEmpty());
}

TEST(ToolbarDropDown, TheOptionButtonsOpenTheirPopups)
{
    // Index 0 is a real popup, so a command without one gives nullopt.
    EXPECT_EQ(OptionsDropDownIndex(40302), 0);
    EXPECT_EQ(OptionsDropDownIndex(40164), 1);
    EXPECT_EQ(OptionsDropDownIndex(40343), 3);
    EXPECT_EQ(OptionsDropDownIndex(40344), 4);
    EXPECT_EQ(OptionsDropDownIndex(40006), std::nullopt);
}

} // namespace
