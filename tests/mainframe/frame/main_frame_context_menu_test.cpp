// The main frame's context menus: which window asks for which menu, with the
// commands' current states. The menu bar's pop-up loop is replaced by a
// recorder, so no menu goes on the screen.
#include "mainframe/frame/main_frame.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <wx/weakref.h>

#include "base/application.h"
#include "base/file_fixtures.h"
#include "base/process_globals.h"
#include "base/scoped_env.h"
#include "base/wx/toolkit_globals.h"
#include "base/wx/wait_for.h"
#include "browser/image_window.h"
#include "browser/wx/folder_ctrl.h"
#include "browser/wx/image_ctrl.h"
#include "formats/image_loader_registry.h"
#include "mainframe/bars/command_toolbar.h"
#include "mainframe/bars/rebar_bands.h"
#include "mainframe/bars/toolbar_buttons.h"
#include "mainframe/commands/frame_commands.h"
#include "mainframe/views/normal_view.h"
#include "platform/menu_resource.h"
#include "tests/mainframe/program_frame.h"
#include "ui/wx/controls/skined_status_bar_ctrl.h"
#include "ui/wx/menu_command_id.h"

namespace {

namespace fs = std::filesystem;

// A menu as it would have shown: its commands in order (submenus in place)
// with their enabled and checked states.
struct ShownMenu {
    // Flattened: separators and submenu headings leave no entry, so the list can be compared
    // directly with `ResourceCommands`.
    std::vector<UINT> commands;
    // Enabled first, checked second. A command that stands twice in a menu is listed twice above
    // but has one entry here, with the state of its last item.
    std::map<UINT, std::pair<bool, bool>> states;
    bool markedShown = false;  // the process-wide mark while it showed

    // `at` throws for a command the menu doesn't hold, so a missing item fails the test instead of
    // reading as disabled or unchecked.
    bool Enabled(UINT id) const { return states.at(id).first; }
    bool Checked(UINT id) const { return states.at(id).second; }
};

// Walks depth first and appends to `shown` without clearing it, so the recursion for a submenu
// puts its commands exactly where the submenu stands. A menu of A, a submenu with B and C, then D
// gives A, B, C, D.
void Record(const wxMenu& menu, ShownMenu& shown)
{
    for (const wxMenuItem* item : menu.GetMenuItems()) {
        if (item->IsSeparator())
            continue;
        if (const wxMenu* sub = item->GetSubMenu()) {
            Record(*sub, shown);
            continue;
        }
        // The item carries a toolkit menu id; it is turned back into the command's number, which
        // is what the resource lists and the tests use.
        const UINT id = QV::CommandOfMenuId(item->GetId());
        shown.commands.push_back(id);
        // A plain item has no check state to ask for, so it counts as unchecked.
        shown.states[id] = {item->IsEnabled(), item->IsCheckable() && item->IsChecked()};
    }
}

// The commands of the first popup of a menu resource, in order.
std::vector<UINT> ResourceCommands(UINT menuId)
{
    std::vector<UINT> commands;
    // A `std::function` rather than `auto`, because the lambda calls itself by name for nested
    // popups. It flattens in the same way as `Record`.
    const std::function<void(const std::vector<QV::Platform::MenuResourceItem>&)> walk = [&](const auto& items) {
        for (const QV::Platform::MenuResourceItem& item : items) {
            if (item.IsPopup())
                walk(item.items);
            else if (!item.separator)
                commands.push_back(item.id);
        }
    };
    // `at(0)` throws if the resource has no entry at all, so a wrong menu id can't pass as an
    // empty menu.
    walk(QV::Platform::LoadMenuResource(menuId).at(0).items);
    return commands;
}

class CMainFrameContextMenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(temp.path / "photos");
        QV::Test::WriteText(temp.path / "photos" / "a.txt", "text");
        // The event is shared by the whole process; it is reset here and after the frame has
        // closed, so no test starts with it set by another.
        g_StopEvent.Reset();
        CMainFrame* made = QV::Test::NewProgramFrame(temp.Wide("cache.DB3"));
        // Stored before the first assertion, since `TearDown` also runs when `SetUp` stops early
        // and needs the frame to close it.
        frame = made;
        ASSERT_TRUE(made->CreateMainWindow(nullptr));
        ASSERT_NE(made->GetBrowserView(), nullptr);
        // Layout finishes only as events are handled. The thumbnail control needs a real size
        // before a test works out a mouse position from it.
        ASSERT_TRUE(QV::Test::WaitFor([&] {
            return made->IsShownOnScreen() && made->GetBrowserView()->GetFolderCtrl() != nullptr &&
                   made->GetBrowserView()->GetFolderCtrl()->GetClientSize().x > 0;
        }));
        // Stands in for the loop that would wait for the user. It reads the menu during the call,
        // while its states and the process-wide mark are those of a showing menu, and returns at
        // once.
        made->GetCommandBar()->popupLoop = [this](wxMenu& menu, const POINT&) {
            ShownMenu shown;
            Record(menu, shown);
            shown.markedShown = g_ImageWindowFlags.contextMenuShown;
            // Stored before the hook runs, so a menu opened from within the hook would come after
            // this one and raise the count to two.
            menus.push_back(std::move(shown));
            if (whileShown)
                whileShown();
            return 0;
        };
    }
    void TearDown() override
    {
        QV::Test::CloseFrame(frame);
        g_StopEvent.Reset();
        // Puts back the settings as a whole, after the frame is gone, so commands run by a test
        // don't change the start of the next.
        g_Application.ChangeSettings([&](ApplicationSettings& settings) { settings = m_saved; });
    }

    // Asks for a context menu in `window` as a right click in it does, or as
    // the keyboard does (no point).
    void RequestMenu(wxWindow& window, bool fromKeyboard)
    {
        // Context menu events carry screen coordinates; `wxDefaultPosition` is the toolkit's mark
        // for a request without a mouse position.
        const wxPoint at = fromKeyboard ? wxDefaultPosition : window.ClientToScreen(wxPoint(2, 2));
        wxContextMenuEvent event(wxEVT_CONTEXT_MENU, window.GetId(), at);
        event.SetEventObject(&window);
        // Handled synchronously, so a menu shown directly by the handler is already in `menus` on
        // return. As a command event it also travels up to parent windows when the window itself
        // doesn't handle it.
        window.HandleWindowEvent(event);
    }

    // The one menu a request showed.
    ShownMenu OnlyMenu()
    {
        // Not an `ASSERT`, which can't be used in a function that returns a value; with no menu
        // recorded, an empty one is returned instead.
        EXPECT_EQ(menus.size(), 1u);
        ShownMenu shown = menus.empty() ? ShownMenu{} : menus.back();
        // Emptied so that the next request in the same test is counted from zero.
        menus.clear();
        return shown;
    }

    // Declared first: the members below build their paths from it, and being destroyed in reverse
    // order they are gone before the folder is.
    QV::Test::TempFolder temp;
    QV::Test::ScopedEnv configHome{"XDG_CONFIG_HOME", temp.Native("config")};
    QV::Test::ScopedEnv home{"HOME", temp.Native("photos")};
    ToolkitGlobalsScope globals;
    // Becomes null by itself when the toolkit deletes the frame.
    wxWeakRef<CMainFrame> frame;
    std::vector<ShownMenu> menus;
    std::function<void()> whileShown;

private:
    // A copy taken when the fixture is constructed, before `SetUp` makes a frame that could change
    // the settings.
    ApplicationSettings m_saved = g_Application.Settings();
};

struct RequestCase {
    const char* name;
    std::function<wxWindow*(CMainFrame&)> window;
    bool fromKeyboard;
    UINT menu;  // 0: none
};

TEST_F(CMainFrameContextMenuTest, EachWindowAsksForItsOwnMenu)
{
    CImageCtrl* imagePane = frame->GetBrowserView()->GetImageCtrl();
    ASSERT_NE(imagePane, nullptr);
    // Owned and deleted by its parent pane. It has no menu handling of its own, so the request has
    // to reach the pane's menu from a child.
    auto* inImagePane = new wxWindow(imagePane, wxID_ANY);
    const RequestCase cases[] = {
        {"the image pane", [](CMainFrame& f) -> wxWindow* { return f.GetBrowserView()->GetImageCtrl(); }, false,
         CMainFrame::kImagePaneMenu},
        {"a window inside the image pane, from the keyboard", [&](CMainFrame&) -> wxWindow* { return inImagePane; }, true,
         CMainFrame::kImagePaneMenu},
        {"the thumbnail control, from the keyboard", [](CMainFrame& f) -> wxWindow* { return f.GetBrowserView()->GetFolderCtrl(); },
         true, CFolderCtrl::kItemMenuResource},
        // A right click there shows the menu as the button comes up (below).
        {"the thumbnail control, right button down", [](CMainFrame& f) -> wxWindow* { return f.GetBrowserView()->GetFolderCtrl(); },
         false, 0},
        {"the bar area", [](CMainFrame& f) -> wxWindow* { return f.GetBands(); }, false, CMainFrame::kBarsMenu},
        {"a toolbar on it", [](CMainFrame& f) -> wxWindow* { return f.GetToolbar(kMainToolbarId); }, false, CMainFrame::kBarsMenu},
        {"the status bar", [](CMainFrame& f) -> wxWindow* { return f.GetStatusBarCtrl(); }, false, 0},
        {"the folder tree", [](CMainFrame& f) -> wxWindow* { return f.GetSplitter()->GetWindow1(); }, false, 0},
    };
    for (const RequestCase& c : cases) {
        wxWindow* window = c.window(*frame);
        ASSERT_NE(window, nullptr) << c.name;
        RequestMenu(*window, c.fromKeyboard);
        if (c.menu == 0) {
            EXPECT_TRUE(menus.empty()) << c.name;
            // Drops an unexpected menu, so that one failing case doesn't spoil the count of the
            // next.
            menus.clear();
            continue;
        }
        const ShownMenu shown = OnlyMenu();
        EXPECT_EQ(shown.commands, ResourceCommands(c.menu)) << c.name;
        EXPECT_TRUE(shown.markedShown) << c.name;
        // The mark must be gone as soon as the popup loop has returned.
        EXPECT_FALSE(g_ImageWindowFlags.contextMenuShown) << c.name;
    }
}

TEST_F(CMainFrameContextMenuTest, TheMenusShowTheCommandsCurrentStates)
{
    CImageCtrl* imagePane = frame->GetBrowserView()->GetImageCtrl();
    RequestMenu(*imagePane, false);
    EXPECT_FALSE(OnlyMenu().Checked(40178));
    frame->ExecuteCommand(40178);  // "Pin Image"
    RequestMenu(*imagePane, false);
    const ShownMenu pinned = OnlyMenu();
    EXPECT_TRUE(pinned.Enabled(40178));
    EXPECT_TRUE(pinned.Checked(40178));

    // Run once, the command must leave the item unchecked, so this relies on the status bar
    // showing at the start; the second run below switches it back.
    frame->ExecuteCommand(FrameCommand::StatusBar);
    RequestMenu(*frame->GetBands(), false);
    const ShownMenu bars = OnlyMenu();
    EXPECT_FALSE(bars.Checked(FrameCommand::StatusBar));
    // Compared with the live setting, as the test doesn't fix whether folders show.
    EXPECT_EQ(bars.Checked(FrameCommand::ShowFolders), g_Application.Settings().ShowFolders);
    frame->ExecuteCommand(FrameCommand::StatusBar);

    frame->ShowSlideShowView();
    wxWindow* slideShow = frame->GetSlideShowView().GetWindow();
    ASSERT_NE(slideShow, nullptr);
    RequestMenu(*slideShow, false);
    const ShownMenu show = OnlyMenu();
    EXPECT_EQ(show.commands, ResourceCommands(CMainFrame::kSlideShowMenu));
    EXPECT_TRUE(show.Checked(40146));  // "Show Current Image": not playing
    EXPECT_FALSE(show.Checked(40145));
    EXPECT_TRUE(show.Enabled(40154));
}

TEST_F(CMainFrameContextMenuTest, TheThumbnailControlShowsItsMenuAsTheRightButtonComesUp)
{
    CFolderCtrl* control = frame->GetBrowserView()->GetFolderCtrl();
    frame->ExecuteCommand(40255);  // the thumbnail layout
    wxMouseEvent up(wxEVT_RIGHT_UP);
    // Two pixels in from the bottom right corner: a client area of 800 by 600 gives (798, 598).
    up.SetPosition(wxPoint(control->GetClientSize().x - 2, control->GetClientSize().y - 2));
    up.SetEventObject(control);
    control->HandleWindowEvent(up);
    const ShownMenu shown = OnlyMenu();
    EXPECT_EQ(shown.commands, ResourceCommands(CFolderCtrl::kItemMenuResource));
    EXPECT_TRUE(shown.Checked(40255));
    EXPECT_FALSE(shown.Checked(40300));
}

TEST_F(CMainFrameContextMenuTest, NoSecondMenuWhileOneShows)
{
    CImageCtrl* imagePane = frame->GetBrowserView()->GetImageCtrl();
    // Called by the recorder once the first menu is stored and before its loop returns, so this
    // request arrives while that menu still counts as showing.
    whileShown = [&] {
        whileShown = nullptr;
        RequestMenu(*imagePane, false);
    };
    RequestMenu(*imagePane, false);
    // A second menu would have been recorded as well, making two.
    EXPECT_EQ(menus.size(), 1u);
}

} // namespace
