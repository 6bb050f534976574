/*
 * Puts a real slide show view into a live toolkit window and checks its zooming, panels, stepping
 * keys, commands and full-screen handling. The fixture builds the application state on a coupling
 * that stands in for the frame and, once a test sets it as the source, for the folder. Tests feed
 * mouse, key or command input to the view and read the outcome from its fields, the image state
 * and the coupling's recorded calls and load requests. Window sizes and queued events need the
 * event loop, so tests wait for them; commands and directly processed events are checked at once.
 * The settings are global, so the fixture copies them first and writes them back last.
 */
#include "mainframe/views/slide_show_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <memory>
#include <utility>

#include "base/file_fixtures.h"
#include "base/process_globals.h"
#include "base/recording_message_box_host.h"
#include "base/scoped_env.h"
#include "base/wx/save_screenshot.h"
#include "base/wx/toolkit_globals.h"
#include "formats/load_any.h"
#include "browser/wx/image_navigation_wx.h"
#include "imaging/render.h"
#include "mainframe/app/application_state.h"
#include "mainframe/bars/command_toolbar.h"
#include "mainframe/commands/frame_commands.h"
#include "mainframe/commands/show_task_command.h"
#include "mainframe/commands/slide_show_commands.h"
#include "tests/browser/image_state_fixture.h"
#include "tests/browser/landscape_image.h"
#include "ui/virtual_keys.h"
#include "ui/wx/frame_test_host.h"

namespace {

using namespace QV;
using QV::Test::WaitFor;

// An animation of `pages` frames of one colour each.
Image Animation(int pages)
{
    Image image;
    for (int i = 0; i < pages; ++i) {
        const Page page = image.CreatePage(RECT{0, 0, 40, 30}, PixelFormat24);
        // One row is 40 pixels of three bytes, so 120 bytes are filled and any padding after them
        // is left alone. The shade is 60 times the page index: three pages get 0, 60 and 120. The
        // cast would wrap from index 5 on, where 300 becomes 44.
        for (int y = 0; y < 30; ++y)
            std::fill_n(page.GetRow(y), 3 * 40, static_cast<uint8_t>(60 * i));
    }
    image.Flags |= ImageFlagAnimated;
    return image;
}

// Compares all four edges, so a panel that moved and a panel that only changed its size both count
// as different.
bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The frame's full-screen state as the view leaves and finds it.
class FullScreenCoupling : public QV::Test::ImageStateCoupling {
public:
    bool fullScreen = false;

    // Hands back the state from before the call, which is how the view learns what to return the
    // frame to when it is left. The base is called for its record only and its result is dropped.
    bool SetFullScreen(bool wanted) override
    {
        RecordingCoupling::SetFullScreen(wanted);
        return std::exchange(fullScreen, wanted);
    }
    // The folder selects the item of the picture shown, and its focus goes there.
    bool SelectItemByName(const std::wstring& name) override
    {
        RecordingCoupling::SelectItemByName(name);
        // Compares the file name alone, without the folder part, and takes the first match. With
        // no match the focus stays where it was and the result is false.
        for (std::size_t i = 0; i < itemPaths.size(); ++i)
            if (std::filesystem::path(itemPaths[i]).filename().wstring() == name) {
                focusItem = static_cast<int>(i);
                return true;
            }
        return false;
    }
};

class SlideShowViewTest : public ::testing::Test {
protected:
    // The settings are copied in the initialiser list, before the body changes any of them. The
    // body then makes the window before the view, and registers the commands before the first
    // activation.
    SlideShowViewTest() : m_saved(g_Application.Settings())
    {
        // These flags are global too; resetting them keeps a control key held down in one test
        // from reaching the next.
        g_ImageWindowFlags = ImageWindowFlags{};
        // The information panel and the toolbar both start switched on, so a test that finds one
        // of them hidden knows that the image or its own change of a setting did it.
        g_Application.ChangeSettings([&](ApplicationSettings& settings) { settings.ShowInformation = true; });
        g_Application.ChangeSettings([&](ApplicationSettings& settings) { settings.SlideShowToolBar = true; });
        g_Application.ChangeSettings([&](ApplicationSettings& settings) { settings.UseEffects = false; });
        QV::CRender::RefreshColors();
        window = new QV::Test::FrameTestWindow(false, wxSize(900, 640));
        view = new RefObj<SlideShowView>(state);
        view->RegisterCommands();
        EXPECT_EQ(view->GetWindow(), nullptr) << "no window before the first activation";
        EXPECT_EQ(view->Activate(window), view.get());
        // The window's tick stands in for the frame's idle processing. The callback goes through
        // the fixture's view pointer, so it must be removed before that pointer is cleared.
        window->onTick = [this] { view->OnIdle(); };
        coupling.view = view.get();
        window->Show();
    }
    // The coupling's plain pointer and the tick callback both lead to the view, so they are cut
    // first: a tick during the teardown would otherwise go through an empty pointer. The settings
    // go back only once view and window are gone.
    ~SlideShowViewTest() override
    {
        coupling.view = nullptr;
        window->onTick = nullptr;
        // The frame's order: the view goes first, then the window it was in.
        view = nullptr;
        delete window;
        g_Application.ChangeSettings([&](ApplicationSettings& settings) { settings = m_saved; });
    }

    // The window is made 900 wide, so a client width above 800 shows that the view has its real
    // size and not an initial one. The toolbar rectangle gets a width only when the panels are
    // laid out, so tests open a picture before they wait for this.
    bool Laid() { return view->IsShownOnScreen() && view->client.cx > 800 && RectWidth(view->toolbar.rect) > 0; }

    void PostDoubleClick()
    {
        // QueueEvent takes over the heap event, so it is not deleted here. The view handles it
        // only when the event loop runs, and the caller has to wait for the effect.
        auto* event = new wxMouseEvent(wxEVT_LEFT_DCLICK);
        event->SetPosition(wxPoint(400, 300));
        event->SetEventObject(view.get());
        view->GetEventHandler()->QueueEvent(event);
    }

    // The order of these members matters. The folder exists before the environment variable points
    // into it, and the coupling before the state that is built on it; destruction runs the other
    // way round.
    QV::Test::TempFolder temp;
    QV::Test::ScopedEnv configHome{"XDG_CONFIG_HOME", temp.Native("config")};
    ToolkitGlobalsScope globals;
    FullScreenCoupling coupling;
    QV::Test::FakeImageStateWindows windows;
    QV::Test::RecordingMessageBoxHost boxes;
    ApplicationState state{coupling, QV::Test::MakeSteerableRegistry(), temp.Wide("cache.DB3")};
    // Owned by the fixture through a plain pointer and deleted in its destructor, after the view
    // inside it has been released.
    QV::Test::FrameTestWindow* window;
    RefPtr<SlideShowView> view;

private:
    ApplicationSettings m_saved;
};

TEST_F(SlideShowViewTest, ThreeDoubleClicksGoFromActualSizeToFitToDownAndBack)
{
    state.GetImageState().OpenImage(QV::Test::Landscape(1600, 1100), L"/pictures/lake.jpg");
    ASSERT_TRUE(WaitFor([&] { return Laid(); }));
    EXPECT_EQ(view->GetScale().GetMode(), ImageScale::Down) << "the slide show starts shrunk to fit";
    // The qualified name calls the base's version directly, past any override. The double clicks
    // then start from actual size.
    view->CImageWindowBase::SetScale(ImageScale(ImageScale::Percent, 100));
    // From Percent the first double click gives Fit, the second Down and the third Percent again.
    // Each is awaited before the next is posted, so no mode in the cycle can be skipped unseen.
    for (const int mode : {ImageScale::Fit, ImageScale::Down, ImageScale::Percent}) {
        PostDoubleClick();
        ASSERT_TRUE(WaitFor([&] { return view->GetScale().GetMode() == mode; })) << "mode " << mode;
        // The percentage stays 100 in the fitted modes as well, which is why the third double
        // click comes back to actual size.
        EXPECT_EQ(view->GetScale().GetPercent(), 100);
    }
    // At 100 percent a picture of 1600 by 1100 is larger than the 900 by 640 window, so there is
    // something to navigate.
    EXPECT_TRUE(view->GetNavigator().visible);
    // Paints what is still pending, so that the screenshot shows the current state.
    view->Update();
    QV::Test::SaveScreenshot(*view, "slide_show_view.png");
}

TEST_F(SlideShowViewTest, ResizingKeepsAFittedImageCentredAndAPercentagesScrollPosition)
{
    state.GetImageState().OpenImage(QV::Test::Landscape(1600, 1100), L"/pictures/lake.jpg");
    ASSERT_TRUE(WaitFor([&] { return Laid(); }));
    view->CImageWindowBase::SetScale(ImageScale(ImageScale::Fit, 100));
    window->SetClientSize(700, 600);
    ASSERT_TRUE(WaitFor([&] { return view->client.cx == 700 && view->client.cy == 600; }));
    // The width is the tighter side: 700 / 1600 is about 0.44 and 600 / 1100 about 0.55. The
    // picture fills all 700 across and is about 481 high, which leaves about 59 above and below
    // it.
    EXPECT_EQ(view->displayed.cx, 700);
    EXPECT_EQ(view->origin.x, 0);
    EXPECT_EQ(view->origin.y, (600 - view->displayed.cy) / 2) << "centred";
    const RECT bar = view->toolbar.rect;
    EXPECT_EQ(bar.right, 700 - 4) << "the view laid its panels out for the new size";

    view->CImageWindowBase::SetScale(ImageScale(ImageScale::Percent, 100));
    // The position is within reach at both sizes: at 700 by 600 the scroll can go to 900 and 500,
    // at 800 by 500 to 800 and 600. Clamping therefore cannot change it, and a different value
    // afterwards means that the resize moved the picture.
    view->ScrollTo(300, 200);
    window->SetClientSize(800, 500);
    ASSERT_TRUE(WaitFor([&] { return view->client.cx == 800 && view->client.cy == 500; }));
    EXPECT_EQ(view->scroll.x, 300);
    EXPECT_EQ(view->scroll.y, 200);
}

TEST_F(SlideShowViewTest, TheNavigatorAppearingDoesNotMoveTheOtherPanels)
{
    // The picture is smaller than the window in both directions, so the panels are first laid out
    // without a navigator.
    state.GetImageState().OpenImage(QV::Test::Landscape(600, 400), L"/pictures/small.jpg");
    ASSERT_TRUE(WaitFor([&] { return Laid(); }));
    ASSERT_FALSE(view->GetNavigator().visible);
    const RECT infoBefore = view->info.rect;
    const RECT barBefore = view->toolbar.rect;
    // Without this, two empty rectangles would compare as equal below and prove nothing.
    ASSERT_GT(RectWidth(infoBefore), 0);

    // 100 % of a picture larger than the window: the navigator shows.
    state.GetImageState().OpenImage(QV::Test::Landscape(1600, 1100), L"/pictures/lake.jpg");
    view->CImageWindowBase::SetScale(ImageScale(ImageScale::Percent, 100));
    ASSERT_TRUE(view->GetNavigator().visible);
    EXPECT_GT(RectWidth(view->GetNavigator().rect), 0);
    EXPECT_TRUE(SameRect(view->info.rect, infoBefore));
    EXPECT_TRUE(SameRect(view->toolbar.rect, barBefore));
    // The frame's relayout request is only an activate walk.
    const RECT navigator = view->GetNavigator().rect;
    view->GetFrameParent().Relayout();
    EXPECT_TRUE(SameRect(view->GetNavigator().rect, navigator));
}

TEST_F(SlideShowViewTest, PanelsFollowTheImageAndTheirSettings)
{
    // Waits only for the window to be shown, because the fuller wait also asks for a laid-out
    // toolbar and there is no picture yet.
    ASSERT_TRUE(WaitFor([&] { return view->IsShownOnScreen(); }));
    EXPECT_FALSE(view->info.visible) << "no image: no panels";
    EXPECT_FALSE(view->toolbar.visible);
    state.GetImageState().OpenImage(QV::Test::Landscape(600, 400), L"/pictures/small.jpg");
    // Visibility follows the opened image at once, with no wait; only the rectangles need the
    // event loop, which comes next.
    EXPECT_TRUE(view->info.visible);
    EXPECT_TRUE(view->toolbar.visible);
    ASSERT_TRUE(WaitFor([&] { return Laid(); }));
    view->Update();
    QV::Test::SaveScreenshot(*view, "slide_show_view_small.png");
    g_Application.ChangeSettings([&](ApplicationSettings& settings) { settings.ShowInformation = false; });
    // The test raises the change event itself after writing the setting. The information panel
    // goes and the toolbar stays, so each follows its own setting.
    state.m_changeEvent.Invoke();
    EXPECT_FALSE(view->info.visible);
    EXPECT_TRUE(view->toolbar.visible);
    EXPECT_EQ(view->GetDescription(), std::vector<std::wstring>{L"/pictures/small.jpg"});
    view->Deactivate();
    EXPECT_FALSE(view->IsShown());
}

TEST_F(SlideShowViewTest, LeavingTheShowPutsTheFrameBackAsItWasAndLetsThePowerSavingBack)
{
    // The fixture has already activated the view, with the coupling's flag at false. The first
    // Deactivate must therefore bring back false.
    EXPECT_TRUE(coupling.fullScreen) << "the show is full screen";
    EXPECT_TRUE(view->HoldsPowerBlocker());
    view->Deactivate();
    EXPECT_FALSE(coupling.fullScreen);
    EXPECT_FALSE(view->HoldsPowerBlocker());
    // Both starting states are tried because a view that simply switched full screen off on
    // leaving would pass from false and fail from true. The same view is activated again each
    // time, so what it remembers has to be taken anew on every activation.
    for (const bool before : {false, true}) {
        coupling.fullScreen = before;
        view->Activate(window);
        EXPECT_TRUE(coupling.fullScreen);
        EXPECT_TRUE(view->HoldsPowerBlocker()) << "from full screen " << before;
        view->Deactivate();
        EXPECT_EQ(coupling.fullScreen, before);
        EXPECT_FALSE(view->HoldsPowerBlocker()) << "from full screen " << before;
        EXPECT_FALSE(view->IsShown());
    }
}

TEST_F(SlideShowViewTest, NextImageWhilePlayingStopsTheShowAndStepsAtOnce)
{
    // The folder the show steps over: three files, the first focused.
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) {
        // The files hold plain text, as this test looks only at the requests made for them and
        // never finishes a load.
        QV::Test::WriteText(temp.Native(name), "not decoded here");
        coupling.itemPaths.push_back(temp.Wide(name));
    }
    coupling.focusItem = 0;
    // The coupling now serves as the folder too: the item paths and the focus set above are what
    // the show is made from.
    state.GetImageState().SetFolderSource(&coupling);
    QV::ICommand* play = view->GetCommandMap().Find(SlideShowCommand::Play);
    QV::ICommand* pause = view->GetCommandMap().Find(SlideShowCommand::Pause);
    ASSERT_NE(play, nullptr);
    ASSERT_NE(pause, nullptr);
    // Pause counts as checked whenever no show is playing, even before the first one was started.
    EXPECT_FALSE(play->IsChecked());
    EXPECT_TRUE(pause->IsChecked());
    play->Invoke();
    ASSERT_TRUE(state.GetImageState().IsPlaying());
    EXPECT_TRUE(play->IsChecked());
    EXPECT_FALSE(pause->IsChecked());
    const std::size_t before = coupling.requests.size();

    // Each command is paired with the step its request must carry. Play is invoked anew in each
    // round, since the step in the round before has stopped the show.
    for (const auto& [id, step] : {std::pair{SlideShowCommand::NextImage, +1}, {SlideShowCommand::PreviousImage, -1}}) {
        play->Invoke();
        ASSERT_TRUE(state.GetImageState().IsPlaying());
        view->GetCommandMap().Find(id)->Invoke();
        EXPECT_FALSE(state.GetImageState().IsPlaying()) << id;
        ASSERT_GT(coupling.requests.size(), before);
        EXPECT_EQ(coupling.requests.back()->m_step, step) << id;
        EXPECT_FALSE(coupling.requests.back()->m_wait) << "shown at once";
        EXPECT_TRUE(state.GetImageState().IsListMode()) << "stepping keeps the show's list";
    }
    // Pausing ends the playing but keeps the list, so a later step still moves over the show's
    // pictures. Stop, tested further down, gives up the list as well.
    play->Invoke();
    pause->Invoke();
    EXPECT_FALSE(state.GetImageState().IsPlaying());
    EXPECT_TRUE(state.GetImageState().IsListMode());
}

// Right and Left pressed faster than pictures load, in full screen: each key
// moves on from where the keys before it aimed, not from the picture still
// shown, and only the picture where the keys end is decoded and shown. The
// keys go through the view's own key handler; the loads are finished by the
// test, after the keys (as a slow decode would be), newest only (as the
// worker, which drops a request replaced before it took it).
TEST_F(SlideShowViewTest, KeysPressedFasterThanPicturesLoadLandAsManyPicturesOn)
{
    // Thirty pictures leave room for the first key runs, which reach index 19 at most, so that
    // wrapping comes in only where it is tested.
    constexpr int kPictures = 30;
    for (int i = 0; i < kPictures; ++i) {
        QV::Test::TestPicture picture;
        picture.shade = i;
        // Counting from 100 gives every name three digits, p100 to p129, so the order by name is
        // also the order by index.
        const std::string name = "p" + std::to_string(100 + i) + ".jpg";
        picture.WriteTo(temp.path / name);
        coupling.itemPaths.push_back(temp.Wide(name));
    }
    // The positions expected below are sums of steps, which hold only if the show's list keeps the
    // folder's order.
    g_Application.ChangeSettings([&](ApplicationSettings& settings) { settings.Shuffle = false; });
    ImageState& image = state.GetImageState();
    image.SetFolderSource(&coupling);
    // Each key is processed on the spot and the event loop does not run in between, so no picture
    // can arrive between two presses.
    const auto press = [&](int keyCode, int times) {
        for (int i = 0; i < times; ++i) {
            wxKeyEvent key(wxEVT_KEY_DOWN);
            key.m_keyCode = keyCode;
            key.SetEventObject(view.get());
            view->GetEventHandler()->ProcessEvent(key);
        }
    };
    // The worker's decode of a request and the main window's delivery of it.
    const auto finish = [&](CImageLoad& request) {
        {
            // The loader lives only for the decode and is gone before the result is handed to the
            // image state.
            CLoadAny loader(state.GetImageLoaderRegistry());
            request.Load(loader, g_NullStatus);
        }
        image.OnImageLoaded(request);
    };
    const auto finishNewest = [&] { finish(*coupling.requests.back()); };
    // Turns the path of the picture shown into its index among the items, or -1 if it is none of
    // them, so that positions can be compared as plain numbers.
    const auto shown = [&] {
        const std::wstring path = image.GetFilePath();
        const auto at = std::find(coupling.itemPaths.begin(), coupling.itemPaths.end(), path);
        return at == coupling.itemPaths.end() ? -1 : static_cast<int>(at - coupling.itemPaths.begin());
    };
    struct Case {
        const char* name;
        bool show;  // over the show's list (paused), else over the folder
    };
    for (const Case c : {Case{"the folder", false}, Case{"the show's list", true}}) {
        SCOPED_TRACE(c.name);
        image.StopSlideShow();
        // The focus is set along with the load because the folder's steps count from the focused
        // item.
        coupling.focusItem = 2;
        image.LoadItem(2);
        finishNewest();
        ASSERT_EQ(shown(), 2);
        if (c.show) {
            // Play makes the list, starting at the focused item, and Pause halts it there. The
            // keys then step over the list with no show running.
            view->GetCommandMap().Find(SlideShowCommand::Play)->Invoke();
            view->GetCommandMap().Find(SlideShowCommand::Pause)->Invoke();
            ASSERT_TRUE(image.IsListMode());
            ASSERT_EQ(image.GetListPosition(), 2);
        }

        const std::size_t before = coupling.requests.size();
        // Ten keys from index 2 aim at 12. Ten requests are recorded, but only the last is
        // finished, so the nine pictures between are never decoded.
        press(WXK_RIGHT, 10);
        EXPECT_EQ(coupling.requests.size() - before, 10u) << "a request a key";
        finishNewest();
        EXPECT_EQ(shown(), 12) << "ten pictures on";

        // A load the worker had finished before the next keys came (its
        // result still on its way): it is not shown, and the keys after it
        // go on from where the keys before it aimed.
        press(WXK_RIGHT, 3);
        // Kept as a counted pointer of its own, because the next presses append to the vector and
        // a reference into it could go stale.
        const QV::RefPtr<CImageLoad> finishedEarly = coupling.requests.back();
        // The first three keys aimed at 15 and these four go on to 19, although 12 is still shown.
        // The result for 15 arrives late and is dropped; two steps back from 19 then give 17.
        press(WXK_RIGHT, 4);
        finish(*finishedEarly);
        EXPECT_EQ(shown(), 12) << "an older result is dropped";
        press(WXK_LEFT, 2);
        finishNewest();
        EXPECT_EQ(shown(), 17) << "seven on and two back";

        // Past the end the keys wrap, as single steps do.
        press(WXK_RIGHT, kPictures - 17 + 1);
        finishNewest();
        EXPECT_EQ(shown(), 1);
    }
    image.StopSlideShow();

    // The folder's focus moved meanwhile (the user chose another item): the
    // next key starts from there.
    coupling.focusItem = 0;
    image.LoadItem(0);
    finishNewest();
    // These three keys aim at 3, and then the focus jumps to 20. The last two keys must count from
    // there and give 22; going on from the earlier aim would give 5.
    press(WXK_RIGHT, 3);
    coupling.focusItem = 20;
    press(WXK_RIGHT, 2);
    finishNewest();
    EXPECT_EQ(shown(), 22);
}

TEST_F(SlideShowViewTest, AShowThatStartsFitsItsPicturesAfterAZoomMadeFullScreen)
{
    for (const char* name : {"a.jpg", "b.jpg"}) {
        QV::Test::WriteText(temp.Native(name), "not decoded here");
        coupling.itemPaths.push_back(temp.Wide(name));
    }
    coupling.focusItem = 0;
    state.GetImageState().SetFolderSource(&coupling);
    // The picture that is zoomed and measured is this large one, made in memory; the two text
    // files only give the show something to list.
    state.GetImageState().OpenImage(QV::Test::Landscape(1600, 1100), L"/pictures/lake.jpg");
    ASSERT_TRUE(WaitFor([&] { return Laid(); }));
    QV::ICommand* play = view->GetCommandMap().Find(SlideShowCommand::Play);
    QV::ICommand* pause = view->GetCommandMap().Find(SlideShowCommand::Pause);
    ASSERT_NE(play, nullptr);
    ASSERT_NE(pause, nullptr);

    // The first show of the run, and a later one after a zoom in between.
    for (const int round : {1, 2}) {
        // Ctrl+wheel over the picture shown full screen: zoomed past the window.
        g_ImageWindowFlags.controlDown = true;
        for (int notch = 0; notch < 10; ++notch) {
            auto* wheel = new wxMouseEvent(wxEVT_MOUSEWHEEL);
            wheel->SetPosition(wxPoint(400, 300));
            wheel->m_wheelRotation = 120;
            wheel->m_wheelDelta = 120;
            wheel->m_wheelAxis = wxMOUSE_WHEEL_VERTICAL;
            wheel->SetEventObject(view.get());
            view->GetEventHandler()->QueueEvent(wheel);
        }
        // The mode alone would not do, since a percentage can also be small. CanPan shows that the
        // picture has really outgrown the window.
        ASSERT_TRUE(WaitFor([&] { return view->GetScale().GetMode() == ImageScale::Percent && view->CanPan(); }))
            << "round " << round;
        g_ImageWindowFlags.controlDown = false;

        play->Invoke();
        ASSERT_TRUE(state.GetImageState().IsPlaying()) << "round " << round;
        // The scale is checked straight after the command, so starting the show must set it itself
        // and not leave it to the next picture.
        EXPECT_EQ(view->GetScale(), SlideShowView::kShowScale) << "round " << round;
        EXPECT_LE(view->displayed.cx, view->client.cx) << "round " << round;
        EXPECT_LE(view->displayed.cy, view->client.cy) << "round " << round;
        EXPECT_FALSE(view->CanPan()) << "round " << round << ": no picture cut at the screen's edges";
        // The show is paused and not stopped, so the second round zooms and plays again from a
        // list that still exists.
        pause->Invoke();
    }
}

TEST_F(SlideShowViewTest, StopEndsTheShowAndReturnsToTheBrowser)
{
    QV::Test::WriteText(temp.Native("a.jpg"), "not decoded here");
    coupling.itemPaths = {temp.Wide("a.jpg")};
    state.GetImageState().SetFolderSource(&coupling);
    view->GetCommandMap().Find(SlideShowCommand::Play)->Invoke();
    ASSERT_TRUE(state.GetImageState().IsListMode());
    view->GetCommandMap().Find(SlideShowCommand::Stop)->Invoke();
    EXPECT_FALSE(state.GetImageState().IsPlaying());
    EXPECT_FALSE(state.GetImageState().IsListMode());
    // The whole list of such calls is compared, so a second command to the frame would fail as
    // well. The coupling only records the command, which is why the view is still there to be
    // asked.
    EXPECT_EQ(coupling.CallsStartingWith("ExecuteCommand"),
              (std::vector<std::string>{"ExecuteCommand " + std::to_string(FrameCommand::NormalMode)}));
}

TEST_F(SlideShowViewTest, InformationCommandTogglesThePanel)
{
    state.GetImageState().OpenImage(QV::Test::Landscape(600, 400), L"/pictures/small.jpg");
    QV::ICommand* information = view->GetCommandMap().Find(SlideShowCommand::Information);
    ASSERT_NE(information, nullptr);
    EXPECT_TRUE(information->IsChecked());
    ASSERT_TRUE(view->info.visible);
    // No change event is raised by the test here: the command must write the setting and also get
    // the panel updated.
    information->Invoke();
    EXPECT_FALSE(g_Application.Settings().ShowInformation);
    EXPECT_FALSE(information->IsChecked());
    EXPECT_FALSE(view->info.visible);
    EXPECT_TRUE(view->toolbar.visible);
    information->Invoke();
    EXPECT_TRUE(view->info.visible);
    // The groups add up to 64. A command added to the view or to one of the shared groups has to
    // be counted here, in the term of its group.
    EXPECT_EQ(view->GetCommandMap().GetCount(), 6u + 1u + 18u + 32u + 4u + 3u)
        << "its own six, Advanced Image Details, the eighteen filters, the image commands with the location menus, "
           "delete, move and copy, and the photo service's three";
}

TEST_F(SlideShowViewTest, AdvancedImageDetailsTogglesTheSettingAndThePanelFollows)
{
    state.GetImageState().OpenImage(QV::Test::Landscape(600, 400), L"/pictures/small.jpg");
    g_Application.ChangeSettings([&](ApplicationSettings& settings) { settings.ShowAdvancedImageDetails = true; });
    state.m_changeEvent.Invoke();
    QV::ICommand* details = view->GetCommandMap().Find(CommandShowTask::kAdvancedImageDetails);
    ASSERT_NE(details, nullptr);
    EXPECT_TRUE(details->IsChecked());
    ASSERT_TRUE(view->info.details.visible);
    details->Invoke();
    EXPECT_FALSE(g_Application.Settings().ShowAdvancedImageDetails);
    EXPECT_FALSE(details->IsChecked());
    EXPECT_FALSE(view->info.details.visible);
    // The histogram is part of the details and has to vanish with them.
    EXPECT_FALSE(view->info.histogram.visible);
}

TEST_F(SlideShowViewTest, PageKeysStepThroughAnAnimationWrappingAndLeaveItPaused)
{
    state.GetImageState().OpenImage(Animation(3), L"/pictures/moving.gif");
    ASSERT_EQ(state.GetImageState().GetCompositeImage().Pages.size(), 3u);
    // A known start: frame 0 and running, so that the first key has to do the pausing. The test
    // never runs the event loop, so no tick moves the frame in between.
    view->frameIndex = 0;
    view->paused = false;
    // '+', '=' and the keypad's plus forward; Insert, '_' and the keypad's minus back.
    const struct {
        UINT key;
        int page;
    } steps[] = {{43, 1}, {61, 2}, {VK_ADD, 0}, {45, 2}, {95, 1}, {VK_SUBTRACT, 0}, {VK_OEM_MINUS, 2}};
    for (const auto& step : steps) {
        view->OnKeyDown(step.key);
        EXPECT_EQ(view->frameIndex, step.page) << "key " << step.key;
        EXPECT_TRUE(view->paused) << "key " << step.key;
    }
    // The same keys as the toolkit names them: '+' and '_' are the plus and
    // minus keys with Shift (or keys of their own on some layouts).
    for (const auto& [code, page] : {std::pair{int{'+'}, 0}, {int{'_'}, 2}, {int{'='}, 0}, {int{'-'}, 2}}) {
        wxKeyEvent key(wxEVT_KEY_DOWN);
        key.m_keyCode = code;
        key.SetEventObject(view.get());
        view->GetEventHandler()->ProcessEvent(key);
        EXPECT_EQ(view->frameIndex, page) << "key " << static_cast<char>(code);
    }
    view->OnKeyDown(VK_PAUSE);
    EXPECT_FALSE(view->paused) << "Pause lets the animation run again";

    // A still image has no pages to step through.
    state.GetImageState().OpenImage(QV::Test::Landscape(600, 400), L"/pictures/small.jpg");
    view->frameIndex = 0;
    for (const UINT key : {43u, 61u, 45u, 95u, UINT{VK_ADD}}) {
        view->OnKeyDown(key);
        EXPECT_EQ(view->frameIndex, 0) << "key " << key;
        // Pause has just cleared this flag, so a key that wrongly paused a still image would show
        // here.
        EXPECT_FALSE(view->paused) << "key " << key;
    }
}


TEST_F(SlideShowViewTest, TheNavigationButtonOpensThePopupOverItAndEscapeClosesOnlyThePopup)
{
    state.GetImageState().OpenImage(QV::Test::Landscape(1600, 1100), L"/pictures/lake.jpg");
    view->CImageWindowBase::SetScale(ImageScale(ImageScale::Percent, 100));
    ASSERT_TRUE(WaitFor([&] { return Laid(); }));
    // A toolbar of the program's in the view with the navigation button, a whole drop-down.
    const ToolbarButton navigate{CImageWindowBase::kNavigate, 0, CommandTableRow::DropDown::Whole, 0};
    auto* toolbar = new CommandToolbar(view.get(), kMainToolbarId, std::span(&navigate, 1));
    toolbar->SetPosition(wxPoint(300, 200));
    // The button has no rectangle until the toolbar is laid out. Waiting for one makes it valid to
    // dereference the optional below.
    ASSERT_TRUE(WaitFor([&] { return toolbar->GetButtonScreenRect(CImageWindowBase::kNavigate).has_value(); }));
    const wxRect button = *toolbar->GetButtonScreenRect(CImageWindowBase::kNavigate);
    wxMouseEvent press(wxEVT_LEFT_DOWN);
    // The rectangle is in screen coordinates, while a mouse event carries client ones. The four
    // pixels put the press inside the button and not on its corner.
    press.SetPosition(toolbar->ScreenToClient(button.GetPosition()) + wxPoint(4, 4));
    press.SetEventObject(toolbar);
    toolbar->GetEventHandler()->ProcessEvent(press);

    // A weak reference turns null when the popup is destroyed, which is how the wait below can
    // tell that it has closed.
    wxWeakRef<ImageNavigationPopup> popup;
    for (wxWindow* child : view->GetChildren())
        if (auto* found = dynamic_cast<ImageNavigationPopup*>(child))
            popup = found;
    ASSERT_TRUE(popup);
    const RECT place = popup->GetLayout().popup;
    EXPECT_EQ((place.left + place.right) / 2, button.x + button.width / 2);
    EXPECT_EQ((place.top + place.bottom) / 2, button.y + button.height / 2);

    wxMouseEvent drag(wxEVT_MOTION);
    // Far outside the popup on purpose: the scroll has to stop at its limit, the picture's extent
    // less the client width.
    drag.SetPosition(wxPoint(5000, 5000));
    popup->GetEventHandler()->ProcessEvent(drag);
    const POINT dragged = view->scroll;
    EXPECT_EQ(dragged.x, view->extent.cx - view->client.cx);
    // Escape, which leaves the show, closes only the popup while it is open.
    wxKeyEvent escape(wxEVT_CHAR_HOOK);
    escape.m_keyCode = WXK_ESCAPE;
    escape.SetEventObject(view.get());
    EXPECT_TRUE(view->GetEventHandler()->ProcessEvent(escape));
    ASSERT_TRUE(WaitFor([&] { return !popup; }));
    // The popup must give up the mouse capture when it closes, or later clicks would not reach the
    // windows under the pointer.
    EXPECT_EQ(wxWindow::GetCapture(), nullptr);
    EXPECT_EQ(view->scroll.x, dragged.x);
    EXPECT_EQ(view->scroll.y, dragged.y);
    toolbar->Destroy();
}

} // namespace
