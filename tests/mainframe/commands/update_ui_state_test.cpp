/*
 * Drives UpdateUIState with fake commands and checks the state word of each id and the dirty mask
 * over all ids. SetMap says in which interface elements an id appears, an update asks a lookup for
 * each command and marks those elements where the answer changed, and TakeChanges hands the marked
 * ids of the requested elements to a callback and clears those marks. The tests therefore run in
 * the order map, update, take, and a second take without an update yields nothing.
 */
#include "mainframe/commands/update_ui_state.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "mainframe/command_fakes.h"

namespace {

using QV::Test::RecordingCommand;

constexpr WORD kPopupAndToolbar = UPDUI_MENUPOPUP | UPDUI_TOOLBAR;

// One call of the TakeChanges callback, kept as a value so that whole lists can be compared, order
// included.
struct Applied {
    UINT id;
    bool enabled;
    bool checked;
    bool operator==(const Applied&) const = default;
};

class UpdateUIStateTest : public ::testing::Test {
protected:
    UpdateUIStateTest()
    {
        state.SetMap({{100, kPopupAndToolbar}, {200, UPDUI_MENUPOPUP}, {300, UPDUI_MENUBAR | UPDUI_TOOLBAR}});
    }

    void Update()
    {
        state.UpdateCommandStates([this](UINT id) -> QV::ICommand* {
            // An id without an entry gives null, which is how a test makes a command missing;
            // erasing an entry does the same later on.
            auto it = commands.find(id);
            return it == commands.end() ? nullptr : &it->second;
        });
    }

    std::vector<Applied> Take(WORD type)
    {
        std::vector<Applied> applied;
        state.TakeChanges(type, [&](UINT id, bool enabled, bool checked) { applied.push_back({id, enabled, checked}); });
        return applied;
    }

    UpdateUIState state;
    std::map<UINT, RecordingCommand> commands;
};

TEST_F(UpdateUIStateTest, AMissingCommandTurnsDisabledAndMarksItsElements)
{
    // Indexing the map creates a default command, which counts as enabled and unchecked. Id 200
    // gets none, so it alone changes.
    commands[100];
    commands[300];
    Update();
    EXPECT_EQ(state.GetState(100), 0);
    EXPECT_EQ(state.GetState(200), UPDUI_DISABLED | UPDUI_MENUPOPUP);
    EXPECT_EQ(state.GetDirtyMask(), UPDUI_MENUPOPUP);

    // The same answers again change nothing more.
    EXPECT_EQ(Take(UPDUI_MENUPOPUP), (std::vector<Applied>{{200, false, false}}));
    Update();
    // The disabled bit stays while the popup mark, already taken, does not return: an unchanged
    // answer marks nothing.
    EXPECT_EQ(state.GetState(200), UPDUI_DISABLED);
    EXPECT_EQ(state.GetDirtyMask(), 0);
}

TEST_F(UpdateUIStateTest, StateBitTransitions)
{
    struct Step {
        const char* name;
        bool enabled;
        bool checked;
        WORD before;  // the state word of id 100 before the update
        WORD after;
    };
    const Step steps[] = {
        {"enabled, unchanged", true, false, 0, 0},
        {"becomes disabled", false, false, 0, UPDUI_DISABLED | kPopupAndToolbar},
        {"becomes enabled again", true, false, UPDUI_DISABLED, kPopupAndToolbar},
        {"becomes checked", true, true, 0, UPDUI_CHECKED | kPopupAndToolbar},
        {"checked stays checked", true, true, UPDUI_CHECKED, UPDUI_CHECKED},
        {"the second checked state becomes the first", true, true, UPDUI_CHECKED2,
         UPDUI_CHECKED | kPopupAndToolbar},
        {"the second checked state is cleared", true, false, UPDUI_CHECKED2, kPopupAndToolbar},
        {"disabled and checked at once", false, true, 0, UPDUI_DISABLED | UPDUI_CHECKED | kPopupAndToolbar},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        state.SetMap({{100, kPopupAndToolbar}});
        // Reach the state word `before` through the rules themselves.
        RecordingCommand& command = commands[100];
        // A command can only yield the plain checked bit. For a `before` of UPDUI_CHECKED2 the
        // update therefore gives 0, and SetCheck with 2 adds the second checked state afterwards.
        command.enabled = (step.before & UPDUI_DISABLED) == 0;
        command.checked = (step.before & UPDUI_CHECKED) != 0;
        Update();
        state.TakeChanges(UPDUI_ELEMENTS, [](UINT, bool, bool) {});
        if ((step.before & UPDUI_CHECKED2) != 0) {
            state.SetCheck(100, 2);
            state.TakeChanges(UPDUI_ELEMENTS, [](UINT, bool, bool) {});
        }
        ASSERT_EQ(state.GetState(100), step.before);

        command.enabled = step.enabled;
        command.checked = step.checked;
        Update();
        EXPECT_EQ(state.GetState(100), step.after);
        // Id 100 is the only one mapped, so the mask over all ids equals the element bits of its
        // own word.
        EXPECT_EQ(state.GetDirtyMask(), step.after & UPDUI_ELEMENTS);
    }
}

TEST_F(UpdateUIStateTest, ToolbarsTakeTheirChangesAndLeaveThePopupMarks)
{
    commands[100];
    commands[200];
    commands[300];
    Update();
    state.TakeChanges(UPDUI_ELEMENTS, [](UINT, bool, bool) {});

    commands[100].checked = true;
    commands.erase(200);
    commands.erase(300);
    Update();
    EXPECT_EQ(state.GetDirtyMask(), UPDUI_MENUPOPUP | UPDUI_TOOLBAR | UPDUI_MENUBAR);
    // Id 100 became checked and id 300 lost its command, and both sit on the toolbar. Id 200
    // changed too, but it belongs to the popup menu alone and must not show up here.
    EXPECT_EQ(Take(UPDUI_TOOLBAR), (std::vector<Applied>{{100, true, true}, {300, false, false}}));
    EXPECT_EQ(state.GetDirtyMask(), UPDUI_MENUPOPUP | UPDUI_MENUBAR);
    EXPECT_EQ(state.GetState(100), UPDUI_CHECKED | UPDUI_MENUPOPUP);
    EXPECT_TRUE(Take(UPDUI_TOOLBAR).empty());
    EXPECT_EQ(Take(UPDUI_MENUPOPUP), (std::vector<Applied>{{100, true, true}, {200, false, false}}));
}

TEST_F(UpdateUIStateTest, MarkAllRewritesEveryElementNextTime)
{
    commands[100];
    commands[200];
    commands[300];
    Update();
    EXPECT_EQ(state.GetDirtyMask(), 0);
    state.MarkAllCommandStates();
    EXPECT_EQ(state.GetDirtyMask(), UPDUI_ELEMENTS);
    EXPECT_EQ(Take(UPDUI_TOOLBAR), (std::vector<Applied>{{100, true, false}, {300, true, false}}));
    // Id 300 is mapped to the menu bar and the toolbar. The take cleared its toolbar mark, so the
    // menu bar mark is all that remains.
    EXPECT_EQ(state.GetState(300), UPDUI_MENUBAR);
}

} // namespace
