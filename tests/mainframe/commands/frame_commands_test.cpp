/*
 * Checks the main frame's commands against a fake frame that records what they ask of it. The
 * fixture registers the commands in a map with that frame and its views, and each test finds a
 * command by its number, invokes it and reads the fake's counters and flags. The pane toggles work
 * on the global application settings instead, so the fixture copies these first and puts them back
 * at the end. No window or thread is created by the fakes.
 */
#include "mainframe/commands/frame_commands.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "imaging/image.h"
#include "mainframe/command_fakes.h"

namespace {

using QV::ScopeObj;
using QV::Test::FakeView;

struct FakeImageState {
    const QV::Image& GetImage() const { return image; }
    // Counts the request and leaves the image alone, so a test decides by itself whether an image
    // is loaded.
    void ShowNext() { ++shownNext; }

    QV::Image image;
    int shownNext = 0;
};

// Stands for the thumbnail thread with no more than the flag that the pause command flips and
// reads back for its check mark.
struct FakeWorker {
    void SetPaused(bool value) { paused = value; }
    bool IsPaused() const { return paused; }
    bool paused = false;
};

// The frame as its commands use it.
struct FakeFrame {
    // Gives the dialog result chosen by the test, where 1 stands for OK and 2 for Cancel.
    int RunViewOptions()
    {
        ++optionsShown;
        return optionsAnswer;
    }
    void OnSettingChange() { ++settingChanges; }
    void RunFileAssociation() { ++associationsShown; }
    void ActivateView(ViewBase& view) { activeView = &view; }
    ViewBase* GetActiveView() { return activeView; }
    ViewBase& GetSlideShowView() { return slideShow; }
    FakeImageState& GetImageState() { return imageState; }
    void UpdateBands() { ++bandUpdates; }
    bool IsFullScreenMode() const { return fullScreen; }
    // Returns the state before the call, not the new one.
    bool SetFullScreen(bool value)
    {
        const bool previous = fullScreen;
        fullScreen = value;
        return previous;
    }
    FakeWorker& GetDecodeThumbsThread() { return worker; }
    void PostClose() { ++closesPosted; }

    // The slide show is not among the views passed at registration; the commands reach it through
    // GetSlideShowView.
    ScopeObj<FakeView> normal, slideShow, web, test, print;
    ViewBase* activeView = nullptr;
    FakeImageState imageState;
    FakeWorker worker;
    int optionsAnswer = 2;
    int optionsShown = 0;
    int settingChanges = 0;
    int associationsShown = 0;
    int bandUpdates = 0;
    int closesPosted = 0;
    bool fullScreen = false;
};

class FrameCommandsTest : public ::testing::Test {
protected:
    FrameCommandsTest() : m_saved(g_Application.Settings())
    {
        // The commands are given the frame and its views by reference, so the frame is declared
        // before the map and outlives it.
        RegisterFrameCommands(map, frame, frame.normal, frame.web, frame.test, frame.print);
        RegisterFrameWindowCommands(map, frame);
    }
    ~FrameCommandsTest() override { g_Application.ChangeSettings([&](ApplicationSettings& settings) { settings = m_saved; }); }

    QV::ICommand& Command(UINT id)
    {
        QV::ICommand* command = map.Find(id);
        EXPECT_NE(command, nullptr) << id;
        return *command;
    }

    FakeFrame frame;
    CommandMap map;

private:
    // Filled in the constructor's initialiser list, before a test can change a setting.
    ApplicationSettings m_saved;
};

TEST_F(FrameCommandsTest, TheFrameMapsItsCommandsEnabledAndUnchecked)
{
    const UINT ids[] = {57664, 40080, 40157, 40156, 40077, 57667, 40176, 40184, 40186, 40231, 40179,
                        40302, 40164, 40177, 57665, 40172};
    for (UINT id : ids) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(Command(id).IsEnabled());
        EXPECT_FALSE(Command(id).IsChecked());
    }
}

// The Cancel half runs first, while the counter is still 0, so the single refresh at the end can
// only come from OK.
TEST_F(FrameCommandsTest, OptionsCancelRefreshesNothingAndOkRefreshes)
{
    frame.optionsAnswer = 2;
    Command(FrameCommand::Options).Invoke();
    EXPECT_EQ(frame.optionsShown, 1);
    EXPECT_EQ(frame.settingChanges, 0);

    frame.optionsAnswer = 1;
    Command(FrameCommand::Options).Invoke();
    EXPECT_EQ(frame.settingChanges, 1);
}

TEST_F(FrameCommandsTest, ViewCommandsSwitchToTheirViews)
{
    const struct {
        UINT id;
        FakeView* view;
    } cases[] = {{40186, &frame.web}, {40231, &frame.test}, {40179, &frame.print}, {40176, &frame.normal}};
    // The active view carries over from row to row, so each command has to leave another view; the
    // first starts from none.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        Command(c.id).Invoke();
        EXPECT_EQ(frame.activeView, c.view);
    }
}

TEST_F(FrameCommandsTest, ImageFullScreenShowsTheLoadedImageOrStepsOn)
{
    // From the browser with an image shown: that image, nothing loaded.
    frame.activeView = &frame.normal;
    // One page, even an empty one, is enough for the image to count as loaded.
    frame.imageState.image.Pages.emplace_back();
    Command(FrameCommand::ImageFullScreen).Invoke();
    EXPECT_EQ(frame.activeView, &frame.slideShow);
    EXPECT_EQ(frame.imageState.shownNext, 0);

    // Again in the slide show: the next image.
    Command(FrameCommand::ImageFullScreen).Invoke();
    // The slide show is still active from the step before, so the same command now steps on and
    // the count goes from 0 to 1.
    EXPECT_EQ(frame.imageState.shownNext, 1);

    // From the browser without an image: switch and load the next one.
    frame.activeView = &frame.normal;
    frame.imageState.image.Pages.clear();
    Command(FrameCommand::ImageFullScreen).Invoke();
    EXPECT_EQ(frame.activeView, &frame.slideShow);
    // The earlier step is included: 1 from the slide show and 1 from this switch without an image.
    EXPECT_EQ(frame.imageState.shownNext, 2);
}

TEST_F(FrameCommandsTest, PaneTogglesInvertTheirSettingsAndShowCheckedWhileOn)
{
    const struct {
        UINT id;
        // A pointer to member lets one loop read and write a different setting for each row.
        bool ApplicationSettings::*setting;
    } cases[] = {{FrameCommand::ShowAddress, &ApplicationSettings::ShowAddress},
                 {FrameCommand::ShowFolders, &ApplicationSettings::ShowFolders},
                 {FrameCommand::StatusBar, &ApplicationSettings::ShowStatusBar}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        // Starts from off whatever the stored settings say, so that the first Invoke must turn the
        // pane on.
        g_Application.ChangeSettings([&](ApplicationSettings& settings) { settings.*c.setting = false; });
        QV::ICommand& command = Command(c.id);
        EXPECT_FALSE(command.IsChecked());
        // The frame is shared by all rows and its counter keeps growing, so the update is measured
        // against the value just before Invoke.
        const int updates = frame.bandUpdates;
        command.Invoke();
        EXPECT_TRUE(g_Application.Settings().*c.setting);
        // The same command object now answers differently, so the check mark follows the setting
        // and is not fixed at registration.
        EXPECT_TRUE(command.IsChecked());
        EXPECT_EQ(frame.bandUpdates, updates + 1);
        command.Invoke();
        EXPECT_FALSE(g_Application.Settings().*c.setting);
    }
}

TEST_F(FrameCommandsTest, PauseThumbnailingTwiceResumes)
{
    QV::ICommand& pause = Command(FrameCommand::PauseThumbnailing);
    pause.Invoke();
    EXPECT_TRUE(frame.worker.paused);
    EXPECT_TRUE(pause.IsChecked());
    // The second call must undo the first, which shows that the command inverts the worker's flag
    // and does not merely set it.
    pause.Invoke();
    EXPECT_FALSE(frame.worker.paused);
    EXPECT_FALSE(pause.IsChecked());
}

TEST_F(FrameCommandsTest, FullScreenTogglesAndExitPostsTheClose)
{
    QV::ICommand& fullScreen = Command(FrameCommand::FullScreen);
    fullScreen.Invoke();
    EXPECT_TRUE(frame.fullScreen);
    EXPECT_TRUE(fullScreen.IsChecked());
    fullScreen.Invoke();
    EXPECT_FALSE(frame.fullScreen);

    Command(FrameCommand::Exit).Invoke();
    // The command only posts a close, which the fake counts, so the frame is still there for the
    // command that follows.
    EXPECT_EQ(frame.closesPosted, 1);
    Command(FrameCommand::FileAssociation).Invoke();
    EXPECT_EQ(frame.associationsShown, 1);
}

TEST_F(FrameCommandsTest, DropDownButtonsDoNothingButShowEnabled)
{
    for (UINT id : {FrameCommand::Thumbnails, FrameCommand::ArrangeIcons}) {
        Command(id).Invoke();
        EXPECT_TRUE(Command(id).IsEnabled());
    }
    // A new frame has no active view, so a null pointer here shows that neither button switched
    // views.
    EXPECT_EQ(frame.activeView, nullptr);
}

} // namespace
