/*
 * Checks the table of commands and what is built from it: the update map, the table of pictures
 * and the lookup of a single row. The second test builds the update map together with the main
 * menu, where commands without a row are added behind the rows, and then updates the states with a
 * lookup that finds no command.
 */
#include "mainframe/commands/command_table.h"

#include <gtest/gtest.h>

#include <set>

#include "mainframe/commands/command_name_table.h"
#include "mainframe/commands/update_ui_state.h"
#include "platform/menu_resource.h"
#include "platform/string_table.h"

namespace {

TEST(CommandTable, EveryRowIsOneCommandThatFeedsTheUpdateMapAndThePictures)
{
    const auto rows = GetCommandTable();
    // The size is fixed here, so adding or removing a row means changing this number too.
    ASSERT_EQ(rows.size(), 154u);
    std::set<WORD> ids;
    for (const CommandTableRow& row : rows) {
        SCOPED_TRACE(row.id);
        EXPECT_TRUE(ids.insert(row.id).second);
        // A row with no element flag would never have its state shown anywhere.
        EXPECT_NE(row.types & UPDUI_ELEMENTS, 0);
        EXPECT_GE(row.image, -1);
    }
    const auto map = MakeUpdateUIMap();
    ASSERT_EQ(map.size(), rows.size());
    // The map keeps the order of the rows, so its ends and its third entry can be checked by
    // position.
    EXPECT_EQ(map.front().id, 57664);
    EXPECT_EQ(map.back().id, 40455);
    EXPECT_EQ(map[2].types, UPDUI_MENUPOPUP | UPDUI_TOOLBAR);

    const auto images = MakeCommandImageTable();
    EXPECT_EQ(images.at(40177), 72);
    EXPECT_EQ(images.count(57665), 0u);
    EXPECT_EQ(FindCommandRow(40302)->dropDown, CommandTableRow::DropDown::Whole);
    EXPECT_EQ(FindCommandRow(40006)->dropDown, CommandTableRow::DropDown::Arrow);
    EXPECT_EQ(FindCommandRow(40176)->label, 216u);
    EXPECT_EQ(FindCommandRow(1), nullptr);
}

TEST(CommandTable, TheMainMenusCommandsWithoutARowShowDisabledUntilTheirCommandIsRegistered)
{
    const QV::Platform::MenuResource menu = QV::Platform::LoadMenuResource(100);
    const auto map = MakeUpdateUIMap(menu);
    const std::size_t rows = GetCommandTable().size();
    ASSERT_GT(map.size(), rows);
    std::set<WORD> ids;
    // An id that has a row and is also in the menu must appear once, not twice.
    for (const UpdateUIEntry& entry : map)
        EXPECT_TRUE(ids.insert(entry.id).second) << entry.id;
    // The first entries are the table's rows; those from this index on come from the menu alone
    // and so update menus only.
    for (std::size_t i = rows; i < map.size(); ++i)
        EXPECT_EQ(map[i].types, UPDUI_MENUPOPUP);
    // "Tag selected images" and "Generate test galleries..." have no row.
    EXPECT_EQ(ids.count(40348), 1u);
    EXPECT_EQ(ids.count(40333), 1u);

    UpdateUIState states;
    states.SetMap(map);
    states.UpdateCommandStates([](UINT) { return nullptr; });
    EXPECT_FALSE(states.IsEnabled(40348));
    EXPECT_FALSE(states.IsEnabled(40333));
}

} // namespace
