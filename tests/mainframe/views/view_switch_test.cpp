/*
 * Checks how switching views changes the frame, using a host that records each request in plain
 * fields and views that count their activations and refreshes. A switch goes from ViewSwitch to
 * the old and the new view and then to the host, which places the window, shows the bands and
 * updates the command states. Some of the order is checked inside the host: placing windows and
 * changing bands need the update lock, and updating states needs the wait cursor. The depth
 * counters must be back at zero after a switch, also after one that throws. No real window is made
 * for the splitter.
 */
#include "mainframe/views/view_switch.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <vector>

#include "mainframe/command_fakes.h"

namespace {

using QV::ScopeObj;
using QV::Test::FakeView;

// The frame's windows as the view switch reaches them.
class RecordingHost : public IViewSwitchHost {
public:
    // Counters and not flags, so that nested calls are allowed and a missing or extra end shows as
    // a depth other than zero.
    void BeginWaitCursor() override { ++cursorDepth; }
    void EndWaitCursor() override { --cursorDepth; }
    void LockWindowUpdate() override { ++lockDepth; }
    void UnlockWindowUpdate() override { --lockDepth; }
    wxWindow* GetViewParent() override { return splitter; }
    void PlaceViewWindow(wxWindow* viewWindow) override
    {
        EXPECT_GT(lockDepth, 0);
        rightPane = viewWindow;
    }
    std::vector<UINT> GetBandIds() override { return bandIds; }
    void ShowBand(UINT bandId, bool show) override
    {
        EXPECT_GT(lockDepth, 0);
        if (show)
            shownBands.insert(bandId);
        else
            shownBands.erase(bandId);
    }
    void ShowStatusBar(bool show) override { statusBar = show; }
    void ShowFolderPane(bool show) override { folderPane = show; }
    void UpdateLayout(bool resizeBars) override
    {
        EXPECT_TRUE(resizeBars);
        ++layouts;
    }
    bool IsFullScreenMode() const override { return fullScreen; }
    void UpdateCommandStates() override
    {
        EXPECT_GT(cursorDepth, 0);
        ++stateUpdates;
    }

    std::vector<UINT> bandIds{Band::MenuBar, Band::Logo,     Band::MainToolbar, Band::AddressBar, Band::SearchBox,
                              Band::DateBoxes, Band::TagBox, Band::WebToolbar,  Band::PrintToolbar};
    // Only an identity to compare with: the address of the tag below, cast to a window pointer.
    // Nothing in this fixture may call through it.
    wxWindow* splitter = reinterpret_cast<wxWindow*>(&splitterTag);
    char splitterTag = 0;
    // Starts with a band that neither the normal nor the web view lists, so a switch has to hide
    // old bands as well as show new ones.
    std::set<UINT> shownBands{Band::PrintToolbar};
    wxWindow* rightPane = nullptr;
    bool statusBar = false;
    bool folderPane = false;
    bool fullScreen = false;
    int cursorDepth = 0;
    int lockDepth = 0;
    int layouts = 0;
    int stateUpdates = 0;
};

class ViewSwitchTest : public ::testing::Test {
protected:
    RecordingHost host;
    ApplicationSettings settings;
    // Built on the fixture's settings object, so a test that changes a field there sees it at the
    // next activation or band update.
    ViewSwitch views{host, settings};
    ScopeObj<FakeView> normal{std::set<UINT>{Band::MenuBar, Band::Logo, Band::MainToolbar, Band::AddressBar}};
    ScopeObj<FakeView> web{std::set<UINT>{Band::MenuBar, Band::Logo, Band::WebToolbar}};
    ScopeObj<FakeView> slideShow;
};

TEST_F(ViewSwitchTest, SwitchingDeactivatesTheOldViewAndShowsTheNewOnesBands)
{
    views.ActivateView(normal);
    EXPECT_EQ(views.GetActiveView(), &normal);
    EXPECT_EQ(normal.activated, 1);
    EXPECT_EQ(normal.activatedIn, host.splitter);
    EXPECT_EQ(host.rightPane, normal.window);
    EXPECT_EQ(host.shownBands, normal.bands);
    EXPECT_EQ(views.GetActiveCommandMap(), &normal.GetCommandMap());

    views.ActivateView(web);
    EXPECT_EQ(normal.deactivated, 1);
    EXPECT_EQ(host.rightPane, web.window);
    EXPECT_EQ(host.shownBands, web.bands);
    EXPECT_EQ(host.stateUpdates, 2);
    EXPECT_EQ(host.cursorDepth, 0);
    EXPECT_EQ(host.lockDepth, 0);

    // This view was given no bands at all, so every band shown before must go.
    views.ActivateView(slideShow);
    EXPECT_TRUE(host.shownBands.empty());
}

TEST_F(ViewSwitchTest, AViewThatCannotBeShownLeavesTheOneBeforeInPlace)
{
    views.ActivateView(normal);
    web.activationFails = true;
    EXPECT_THROW(views.ActivateView(web), std::runtime_error);
    EXPECT_EQ(views.GetActiveView(), &normal);
    // Once for the first switch and once more when the failed one put it back. The exception still
    // reaches the caller, and the old view's window is in the right pane again.
    EXPECT_EQ(normal.activated, 2);
    EXPECT_EQ(host.rightPane, normal.window);
    EXPECT_EQ(host.cursorDepth, 0);
    EXPECT_EQ(host.lockDepth, 0);

    web.activationFails = false;
    views.ActivateView(web);
    EXPECT_EQ(views.GetActiveView(), &web);
    EXPECT_EQ(host.rightPane, web.window);
}

TEST_F(ViewSwitchTest, SwitchingToTheActiveViewStillReappliesBandsAndStates)
{
    views.ActivateView(normal);
    // Upsets the shown bands behind the switch's back, so that only a fresh pass over them can
    // make the comparison below succeed.
    host.shownBands = {Band::PrintToolbar, Band::TagBox};
    const int layouts = host.layouts;

    views.ActivateView(normal);
    // The view itself is left alone, with no second activation; only the bands, the layout and the
    // command states are done again.
    EXPECT_EQ(normal.activated, 1);
    EXPECT_EQ(normal.deactivated, 0);
    EXPECT_EQ(host.shownBands, normal.bands);
    EXPECT_EQ(host.layouts, layouts + 1);
    EXPECT_EQ(host.stateUpdates, 2);
}

TEST_F(ViewSwitchTest, FoldersOffHidesThePaneInEveryViewAndFullScreenHidesItUntilLeft)
{
    settings.ShowFolders = false;
    // The fixture's members are of a wrapper type around FakeView, so each address is cast to the
    // common pointer type for the list.
    for (FakeView* view : {static_cast<FakeView*>(&normal), static_cast<FakeView*>(&web),
                           static_cast<FakeView*>(&slideShow)}) {
        views.ActivateView(*view);
        EXPECT_FALSE(host.folderPane);
    }

    settings.ShowFolders = true;
    views.ActivateView(normal);
    EXPECT_TRUE(host.folderPane);
    EXPECT_TRUE(host.statusBar);

    host.fullScreen = true;
    // Full screen is only read when the bands are updated, so changing the flag has no effect
    // until this call.
    views.UpdateBands();
    EXPECT_FALSE(host.folderPane);
    EXPECT_FALSE(host.statusBar);
    // The bars of the active view stay in full-screen mode.
    EXPECT_EQ(host.shownBands, normal.bands);

    host.fullScreen = false;
    views.UpdateBands();
    EXPECT_TRUE(host.folderPane);
    EXPECT_TRUE(host.statusBar);
}

TEST_F(ViewSwitchTest, StatusBarFollowsItsSetting)
{
    settings.ShowStatusBar = false;
    views.ActivateView(normal);
    EXPECT_FALSE(host.statusBar);
    settings.ShowStatusBar = true;
    views.UpdateBands();
    EXPECT_TRUE(host.statusBar);
}

TEST_F(ViewSwitchTest, RefreshReachesOnlyViewsWithAWindow)
{
    views.ActivateView(normal);
    // Only the normal view was activated and so has a window. The null entry must be passed over
    // without harm.
    RefreshViewsWithWindows({&normal, &web, &slideShow, nullptr});
    EXPECT_EQ(normal.refreshed, 1);
    EXPECT_EQ(web.refreshed, 0);
    EXPECT_EQ(slideShow.refreshed, 0);
}

} // namespace
