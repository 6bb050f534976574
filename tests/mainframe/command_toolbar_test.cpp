/*
 * Checks the command toolbar on a real frame: the tools built from a list of command ids, their
 * enabled state, replacing the list, and the notice given when the toolbar goes away. Callers
 * speak in command numbers while the tools carry menu ids, so the tests convert between the two
 * when they look a tool up.
 */
#include "mainframe/command_toolbar.h"

#include <gtest/gtest.h>

#include <wx/frame.h>

#include "ui/wx/menu_command_id.h"

namespace {

class CommandToolbarTest : public ::testing::Test {
protected:
    // Destroying the frame takes its child toolbars along, so the first test does not delete its
    // own.
    ~CommandToolbarTest() override { frame->Destroy(); }

    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "toolbar");
};

TEST_F(CommandToolbarTest, TheDefaultMainToolbarHasItsButtonsAndSeparatorsAndFollowsStates)
{
    const std::vector<ToolbarButton> buttons = MakeToolbarButtons(GetDefaultToolbarButtons(kMainToolbarId));
    auto* toolbar = new CommandToolbar(frame, kMainToolbarId, buttons);
    // Separators count as tools, so positions run from 0 to 28.
    ASSERT_EQ(toolbar->GetToolsCount(), 29u);
    const struct {
        std::size_t position;
        UINT command;  // 0: a separator
        // a toggle shows checked, a drop-down has its arrow
        wxItemKind kind;
    } cases[] = {
        {0, 40185, wxITEM_CHECK}, {3, 0, wxITEM_SEPARATOR}, {4, 40006, wxITEM_DROPDOWN},
        {24, 40054, wxITEM_DROPDOWN}, {28, 57667, wxITEM_NORMAL},
    };
    for (const auto& c : cases) {
        const wxToolBarToolBase* tool = toolbar->GetToolByPos(static_cast<int>(c.position));
        ASSERT_NE(tool, nullptr) << c.position;
        if (c.command == 0) {
            EXPECT_TRUE(tool->IsSeparator()) << c.position;
            continue;
        }
        EXPECT_EQ(QV::CommandOfMenuId(tool->GetId()), c.command) << c.position;
        EXPECT_EQ(tool->GetKind(), c.kind) << c.position;
    }
    toolbar->SetCommandState(40006, false, false);
    EXPECT_FALSE(toolbar->GetToolEnabled(QV::MenuIdOfCommand(40006)));
    toolbar->SetCommandState(40006, true, false);
    EXPECT_TRUE(toolbar->GetToolEnabled(QV::MenuIdOfCommand(40006)));
    // A command the toolbar does not carry changes nothing.
    toolbar->SetCommandState(40041, false, false);

    // Reset puts another list in place.
    toolbar->SetButtons(MakeToolbarButtons(std::vector<WORD>{40041, 0}));
    // The 0 becomes a separator and counts too, and reading the ids back returns it.
    EXPECT_EQ(toolbar->GetToolsCount(), 2u);
    EXPECT_EQ(GetButtonIds(toolbar->GetButtons()), (std::vector<WORD>{40041, 0}));
}

TEST_F(CommandToolbarTest, GoingAwayTellsItsOwner)
{
    auto* toolbar = new CommandToolbar(frame, kWebToolbarId, MakeToolbarButtons(GetDefaultToolbarButtons(kWebToolbarId)));
    UINT told = 0;
    // The callback gets the toolbar while its id can still be read; after Destroy the pointer must
    // not be used.
    toolbar->onDestroy = [&](CommandToolbar& gone) { told = gone.GetToolbarId(); };
    toolbar->Destroy();
    EXPECT_EQ(told, kWebToolbarId);
}

} // namespace
