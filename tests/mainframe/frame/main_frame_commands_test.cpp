// The main frame's views and commands, in a frame window under the toolkit.
#include "mainframe/frame/main_frame.h"
#include "tests/mainframe/program_frame.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <thread>
#include <tuple>

#include <wx/weakref.h>

#include <gio/gio.h>

#include "base/application.h"
#include "base/file_fixtures.h"
#include "base/process_globals.h"
#include "base/property_archive_registry.h"
#include "base/scoped_env.h"
#include "base/wx/save_screenshot.h"
#include "base/wx/toolkit_globals.h"
#include "base/wx/wait_for.h"
#include "base/wx/when_shown.h"
#include "browser/wx/folder_ctrl.h"
#include "browser/wx/folder_tree_view.h"
#include "folder/folder.h"
#include "folder/folder_item.h"
#include "folder/folder_state.h"
#include "formats/image_loader_registry.h"
#include "mainframe/bars/command_toolbar.h"
#include "mainframe/bars/toolbar_customize_dlg.h"
#include "mainframe/command_fakes.h"
#include "ui/wx/dialogs/accelerator_list_dlg.h"
#include "tests/ui/stored_keys.h"
#include "support/test_labels.h"
#include "web/wx/test_dlg.h"
#include <wx/bmpcbox.h>
#include <wx/listbox.h>
#include "mainframe/bars/rebar_bands.h"
#include "mainframe/bars/search_boxes.h"
#include "mainframe/commands/frame_commands.h"
#include "mainframe/commands/view_file_commands.h"
#include "mainframe/frame/frame_test_parts.h"
#include "ui/wx/controls/logo_window.h"
#include "ui/wx/popup_menu_driver.h"
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/textctrl.h>
#include "ui/wx/controls/skined_status_bar_ctrl.h"
#include "ui/wx/dialogs/search_dlg.h"
#include "ui/wx/dialogs/view_options.h"

namespace {

namespace fs = std::filesystem;
using QV::Test::RecordingCommand;

using QV::Test::PlainContent;

// The program's own content: the thumbnail control in the normal view.
class ThumbnailContent final : public FrameContent {
public:
    // Wraps the default content instead of deriving from it, so a test can build it in a content
    // factory; each call is handed on unchanged.
    ThumbnailContent(Coupling& coupling, ApplicationState& state) : m_content(MakeDefaultFrameContent(coupling, state)) {}
    wxWindow* CreateTreePane(wxWindow* parent) override { return m_content->CreateTreePane(parent); }
    wxWindow* CreateViewPane(wxWindow* parent) override { return m_content->CreateViewPane(parent); }
    CFolderCtrl* GetFolderCtrl() override { return m_content->GetFolderCtrl(); }
    void OnIdle() override { m_content->OnIdle(); }

private:
    std::unique_ptr<FrameContent> m_content;
};

// The modal dialog of type D that shows now, or null.
template <class D>
D* ShownModal()
{
    // The type alone is not enough: a dialog may exist without running, so the first one of the
    // type that is modal is taken.
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* found = dynamic_cast<D*>(window); found != nullptr && found->IsModal())
            return found;
    return nullptr;
}

using QV::Test::RecordingToolbar;

// Each test gets a shown main frame over a temporary folder, with plain windows for content. A
// test that needs the real thumbnail control or other views closes this frame and makes its own.
class CMainFrameCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(temp.path / "photos");
        for (const char* name : {"a.txt", "b.txt", "c.txt"})
            QV::Test::WriteText(temp.path / "photos" / name, "text");
        // The stop event belongs to the process and not to one frame, so it is reset before and
        // after each test and none inherits it set.
        g_StopEvent.Reset();
        MakeFrame([](Coupling&, ApplicationState&) { return std::make_unique<PlainContent>(); });
    }

    // Can be called again after the first frame was closed, to get one with other content. An
    // ASSERT that fails here leaves this helper, not the test.
    void MakeFrame(CMainFrame::ContentFactory content)
    {
        // The factory below keeps its own copy of the path, so it does not depend on this call's
        // locals.
        const std::wstring cache = temp.Wide("cache.DB3");
        auto* made = new CMainFrame(
            std::wstring(), false,
            [cache](Coupling& owner) {
                return std::make_unique<ApplicationState>(
                    owner, std::make_unique<ImageLoaderRegistry>(ImageLoaderRegistry::Contents::Empty), cache);
            },
            std::move(content));
        // Stored before the window is created, so TearDown can close the frame even if one of the
        // checks below fails.
        frame = made;
        ASSERT_TRUE(made->CreateMainWindow(nullptr));
        // A window shown by the program reaches the screen after some events have been handled, so
        // this waits rather than checks once.
        ASSERT_TRUE(QV::Test::WaitFor([&] { return made->IsShownOnScreen(); }));
    }
    void TearDown() override
    {
        // The frame closes first and the settings are put back after it, so that nothing the frame
        // does while closing can change them again.
        QV::Test::CloseFrame(frame);
        g_Application.ChangeSettings([&](ApplicationSettings& settings) { settings = m_saved; });
        g_StopEvent.Reset();
    }

    bool BandShown(UINT band) { return frame->GetBands()->IsBandShown(band); }
    bool FolderPaneShown() { return frame->GetSplitter()->IsSplit(); }

    // Declared first and so destroyed last: the environment variables below are built from it and
    // the frame works in it.
    QV::Test::TempFolder temp;
    QV::Test::ScopedEnv configHome{"XDG_CONFIG_HOME", temp.Native("config")};
    QV::Test::ScopedEnv home{"HOME", temp.Native("photos")};
    ToolkitGlobalsScope globals;
    // The toolkit owns the frame; the weak reference turns null when the frame is deleted, so a
    // closed frame leaves no dangling pointer.
    wxWeakRef<CMainFrame> frame;

private:
    // Copied when the fixture is built, before SetUp makes a frame, so it holds the settings as
    // they were before the test touched them.
    ApplicationSettings m_saved = g_Application.Settings();
};

TEST_F(CMainFrameCommandsTest, SwitchingViewsChangesTheBandsAndTheToolbarStates)
{
    RecordingToolbar toolbar;
    frame->AddUpdateToolbar(toolbar);
    // Marks every command as changed, so the next update gives the new toolbar all the states.
    // Without it the toolbar could lack an id, and looking that up would throw.
    frame->MarkAllCommandStates();
    // An image command that only the normal view maps.
    frame->GetNormalView().GetCommandMap().Register<RecordingCommand>(40047);
    EXPECT_EQ(frame->GetActiveView(), &frame->GetNormalView());
    frame->UpdateCommandStates();
    EXPECT_TRUE(BandShown(Band::MenuBar));
    EXPECT_TRUE(toolbar.Enabled(40047));
    EXPECT_TRUE(toolbar.Enabled(FrameCommand::Options));

    // No update is called by hand after this: switching the view has to bring the toolbar up to
    // date. 40047 has no command in the web view and goes off, while Options belongs to the frame
    // and stays on.
    frame->ExecuteCommand(FrameCommand::WebMode);
    EXPECT_EQ(frame->GetActiveView(), &frame->GetWebView());
    EXPECT_FALSE(toolbar.Enabled(40047));
    EXPECT_TRUE(toolbar.Enabled(FrameCommand::Options));
    EXPECT_TRUE(BandShown(Band::MenuBar));
    QV::Test::SaveScreenshot(*frame, "main_frame_web_view");

    // The slide show has no menu bar, so the band must go here and come back with the normal view.
    frame->ShowSlideShowView();
    EXPECT_FALSE(BandShown(Band::MenuBar));

    frame->ExecuteCommand(FrameCommand::NormalMode);
    EXPECT_TRUE(BandShown(Band::MenuBar));
    EXPECT_TRUE(toolbar.Enabled(40047));
    // The frame keeps a reference to this local toolbar, so it has to be taken out before the test
    // ends.
    frame->RemoveUpdateToolbar(toolbar);
}

TEST_F(CMainFrameCommandsTest, AMenuCommandEventReachesTheActiveViewsCommand)
{
    auto& undo = frame->GetNormalView().GetCommandMap().Register<RecordingCommand>(40047);
    // The event carries the toolkit's menu id, as a real menu would; the frame turns it back into
    // the command.
    wxCommandEvent event(wxEVT_MENU, QV::MenuIdOfCommand(40047));
    EXPECT_TRUE(frame->ProcessWindowEvent(event));
    EXPECT_EQ(undo.invoked, 1);

    frame->ActivateView(frame->GetPrintView());
    // The print view does not map the command, so the event is left unhandled and the count stays
    // at 1, although the normal view still has the command.
    EXPECT_FALSE(frame->ProcessWindowEvent(event));
    EXPECT_EQ(undo.invoked, 1);
}

TEST_F(CMainFrameCommandsTest, FoldersOffHidesThePaneInEveryViewAndItComesBackAfterFullScreen)
{
    g_Application.ChangeSettings([&](ApplicationSettings& settings) { settings.ShowFolders = false; });
    // The setting is off before any of the views is activated, so each activation has to respect
    // it.
    for (ViewBase* view : {&frame->GetNormalView(), &frame->GetWebView(), &frame->GetPrintView(), &frame->GetTestView()}) {
        frame->ActivateView(*view);
        EXPECT_FALSE(FolderPaneShown());
    }
    // One command does two things: it turns the stored setting on and shows the pane in the view
    // that is active.
    frame->ExecuteCommand(FrameCommand::ShowFolders);
    EXPECT_TRUE(g_Application.Settings().ShowFolders);
    EXPECT_TRUE(FolderPaneShown());

    // Full screen hides the pane and the status bar although the folder setting is on; the second
    // press brings both back.
    frame->ExecuteCommand(FrameCommand::FullScreen);
    EXPECT_TRUE(frame->IsFullScreenMode());
    EXPECT_FALSE(FolderPaneShown());
    EXPECT_FALSE(frame->GetStatusBarCtrl()->IsShown());
    frame->ExecuteCommand(FrameCommand::FullScreen);
    EXPECT_FALSE(frame->IsFullScreenMode());
    EXPECT_TRUE(FolderPaneShown());
    EXPECT_TRUE(frame->GetStatusBarCtrl()->IsShown());
}

TEST_F(CMainFrameCommandsTest, TheStatusBarCommandHidesTheBarAndTheViewsTakeItsPlace)
{
    g_Application.ChangeSettings([&](ApplicationSettings& settings) { settings.ShowStatusBar = true; });
    // Makes the frame take up the setting changed above, so the test starts with the bar shown
    // whatever was stored.
    frame->UpdateBands();
    // GetBottom gives the last row inside a rectangle: at y 0 and height 100 it is 99. Adding 1
    // makes it comparable with a height or with the top of the bar.
    const auto splitterBottom = [&] { return frame->GetSplitter()->GetRect().GetBottom() + 1; };
    // The bottom of the views' space: the client area's, above the bottom
    // border under the skinned caption.
    const auto spaceBottom = [&] {
        return frame->GetClientSize().y - (frame->IsSkinShown() ? frame->GetCaption().GetBorder() : 0);
    };
    // Under the skinned caption the status bar is laid out inside the client
    // area, below the views; otherwise the frame keeps it below the client area.
    const auto viewsEnd = [&] {
        CSkinedStatusBarCtrl* bar = frame->GetStatusBarCtrl();
        return frame->IsSkinShown() && bar->IsShown() ? bar->GetRect().y : spaceBottom();
    };
    // The layout settles while events are handled, so positions are waited for.
    ASSERT_TRUE(QV::Test::WaitFor([&] { return splitterBottom() == viewsEnd(); }));
    const int withBar = splitterBottom();

    frame->ExecuteCommand(FrameCommand::StatusBar);
    EXPECT_FALSE(g_Application.Settings().ShowStatusBar);
    EXPECT_FALSE(frame->GetStatusBarCtrl()->IsShown());
    // Reaching the bottom is not enough: the views must also end lower than before, which proves
    // that they took over the bar's space.
    EXPECT_TRUE(QV::Test::WaitFor([&] { return splitterBottom() == spaceBottom() && splitterBottom() > withBar; }))
        << splitterBottom() << " " << spaceBottom() << " " << withBar;

    frame->ExecuteCommand(FrameCommand::StatusBar);
    EXPECT_TRUE(frame->GetStatusBarCtrl()->IsShown());
    EXPECT_TRUE(QV::Test::WaitFor([&] { return splitterBottom() == withBar; }));
}

TEST_F(CMainFrameCommandsTest, ShowSlideShowForFullScreenOnlySwitchesWithoutStartingTheShow)
{
    // With true the call is about the view alone, so the show must not be playing afterwards.
    frame->ShowSlideShow(true);
    EXPECT_EQ(frame->GetActiveView(), &frame->GetSlideShowView());
    EXPECT_FALSE(frame->GetImageState().IsPlaying());
}

TEST_F(CMainFrameCommandsTest, PauseThumbnailingHoldsTheWorkerAndASecondPressResumes)
{
    // Paused before the folder is opened, so the worker has no chance to take an item first.
    frame->ExecuteCommand(FrameCommand::PauseThumbnailing);
    DecodeThumbsThread& worker = frame->GetDecodeThumbsThread();
    ASSERT_TRUE(worker.IsPaused());
    ASSERT_TRUE(frame->GetState().GetFolderState().OpenFolderPath(temp.Wide("photos")));
    const QV::RefPtr<QV::Folder> folder = frame->GetState().GetFolderState().GetFolder();
    const auto loaded = [&] {
        // The worker changes the items on its own thread, so they are counted under the folder's
        // lock.
        QV::CAutoLock lock(folder->GetLock());
        int count = 0;
        for (const QV::RefPtr<QV::FolderItem>& item : folder->CopyItems())
            count += item->IsLoaded() ? 1 : 0;
        return count;
    };
    // The pass has begun and waits where it is: it took no item.
    ASSERT_TRUE(QV::Test::WaitFor([&] { return worker.IsHeldByPause(); }));
    // IsPaused just tells that a pause was asked for. Because the worker is known to be waiting
    // inside its pass, 0 means that it was held, not that it had yet to start.
    EXPECT_EQ(loaded(), 0);

    frame->ExecuteCommand(FrameCommand::PauseThumbnailing);
    EXPECT_FALSE(worker.IsPaused());
    // The folder holds a.txt, b.txt and c.txt, so 3 means that the resumed pass went through all
    // of it.
    EXPECT_TRUE(QV::Test::WaitFor([&] { return loaded() == 3; }));
}

TEST_F(CMainFrameCommandsTest, EscapeInFullScreenLeavesTheSlideShowForTheNormalView)
{
    frame->ShowSlideShowView();
    frame->SetFullScreen(true);
    // The toolkit sends this event to the top-level window before the focused control sees the
    // key, which is where the frame catches Escape.
    wxKeyEvent escape(wxEVT_CHAR_HOOK);
    escape.m_keyCode = WXK_ESCAPE;
    frame->ProcessWindowEvent(escape);
    // A single Escape does both: it ends full screen and switches from the slide show to the
    // normal view.
    EXPECT_FALSE(frame->IsFullScreenMode());
    EXPECT_EQ(frame->GetActiveView(), &frame->GetNormalView());
}

// A view that takes every key it is offered.
class KeyTakingView : public ViewBase {
public:
    wxWindow* Activate(wxWindow* parent) override
    {
        // The window is made at the first activation and shown again at later ones; its parent
        // owns it, so the view does not delete it.
        if (m_window == nullptr)
            m_window = new wxWindow(parent, wxID_ANY);
        m_window->Show();
        return m_window;
    }
    // Relies on an earlier Activate; before that there is no window to hide.
    void Deactivate() override { m_window->Hide(); }
    bool CanActivate() override { return true; }
    void OnIdle() override {}
    bool PreTranslateMessage(wxEvent&) override
    {
        // Counts every offer, and returning true tells the frame that the key is used up.
        ++offered;
        return true;
    }
    bool ShowsBand(UINT) override { return false; }
    void Refresh() override {}
    wxWindow* GetWindow() override { return m_window; }

    int offered = 0;

private:
    wxWindow* m_window = nullptr;
};

TEST_F(CMainFrameCommandsTest, TheActiveViewHasTheFirstGoAtAKeyAndOneItTakesGoesNoFurther)
{
    QV::RefPtr<KeyTakingView> view(new QV::RefObj<KeyTakingView>());
    frame->ActivateView(*view);
    // Full screen gives Escape a visible effect in the frame, so the test can see whether the key
    // got that far.
    frame->SetFullScreen(true);
    wxKeyEvent escape(wxEVT_CHAR_HOOK);
    escape.m_keyCode = WXK_ESCAPE;
    frame->ProcessWindowEvent(escape);
    EXPECT_EQ(view->offered, 1);
    EXPECT_TRUE(frame->IsFullScreenMode()) << "the view took Escape";
    // The same event is sent again with another view active. It now reaches the frame, which
    // leaves full screen, and the first view's count stays at 1.
    frame->ActivateView(frame->GetNormalView());
    frame->ProcessWindowEvent(escape);
    EXPECT_EQ(view->offered, 1) << "only the active view is offered keys";
    EXPECT_FALSE(frame->IsFullScreenMode());
}

// The workers read the settings while the sheet is open: its pages write a
// copy, committed under the settings lock (ThreadSanitizer reports the reader
// below otherwise).
TEST_F(CMainFrameCommandsTest, TheOptionsSheetRunsOverTheFrameForEitherAnswer)
{
    g_Application.ChangeSettings([&](ApplicationSettings& settings) { settings.ShowFolders = false; });
    std::atomic<bool> done{false};
    // Stands in for the program's workers: it reads two settings over and over while the sheet
    // below is opened, answered and committed.
    std::thread worker([&] {
        while (!done.load()) {
            g_Application.SettingValue(&ApplicationSettings::Delay);
            g_Application.SettingValue(&ApplicationSettings::ThumbCX);
        }
    });
    // Cancel comes first, then OK, so the sheet is run once without and once with its changes
    // taken over.
    for (int answer : {IDCANCEL, IDOK}) {
        SCOPED_TRACE(answer);
        QV::Test::WhenShown shown([&] {
            CViewOptions* sheet = ShownModal<CViewOptions>();
            ASSERT_NE(sheet, nullptr);
            EXPECT_EQ(sheet->GetParent(), frame.get());
            // A button event with the answer's id has the effect of a click, and it ends the sheet
            // so that ExecuteCommand can return.
            wxCommandEvent click(wxEVT_BUTTON, answer);
            sheet->GetEventHandler()->ProcessEvent(click);
        });
        frame->ExecuteCommand(FrameCommand::Options);
        // EXPECT and not ASSERT: leaving the test before the join would destroy a running thread
        // object, which ends the whole process.
        EXPECT_TRUE(shown.HasRun());
        EXPECT_TRUE(frame->IsShown());
    }
    // The flag has to be set before the join, since the worker loops until it sees it.
    done = true;
    worker.join();
}

TEST_F(CMainFrameCommandsTest, TheFolderTreeIsMadeWhenFirstShownAndShowsTheOpenFolder)
{
    ASSERT_TRUE(QV::Test::CloseFrame(frame));
    // Turned off before the new frame is made, so the frame starts without the pane and the tree
    // has no reason to exist yet.
    g_Application.ChangeSettings([&](ApplicationSettings& settings) { settings.ShowFolders = false; });
    MakeFrame([](Coupling& coupling, ApplicationState& state) { return std::make_unique<ThumbnailContent>(coupling, state); });
    // Counts the splitter's children and not just the visible pane, so a tree that is hidden, or
    // made twice, would be found.
    const auto trees = [&] {
        int count = 0;
        for (wxWindow* child : frame->GetSplitter()->GetChildren())
            count += dynamic_cast<FolderTreeView*>(child) != nullptr ? 1 : 0;
        return count;
    };
    // The folder is opened while there is no tree; the tree made later has to find it by itself.
    ASSERT_TRUE(frame->GetState().GetFolderState().OpenFolderPath(temp.Wide("photos")));
    EXPECT_EQ(trees(), 0);
    frame->ExecuteCommand(FrameCommand::ShowFolders);
    ASSERT_TRUE(FolderPaneShown());
    auto* tree = dynamic_cast<FolderTreeView*>(frame->GetSplitter()->GetWindow1());
    ASSERT_NE(tree, nullptr);
    // The selected item proves that the new tree went to the open folder instead of waiting for
    // the next change.
    const QV::CShellItem* selected = tree->GetItemShellItem(tree->GetTree()->GetSelection());
    ASSERT_NE(selected, nullptr);
    std::wstring path;
    EXPECT_TRUE(selected->GetPath(path));
    EXPECT_EQ(path, temp.Wide("photos"));
    // Hidden and shown again: the same tree.
    frame->ExecuteCommand(FrameCommand::ShowFolders);
    frame->ExecuteCommand(FrameCommand::ShowFolders);
    // The same pointer as before, and one tree in the splitter: hiding keeps the tree, and showing
    // does not make another.
    EXPECT_EQ(frame->GetSplitter()->GetWindow1(), tree);
    EXPECT_EQ(trees(), 1);
}

TEST_F(CMainFrameCommandsTest, AStartingSearchScrollsTheFolderControlBackToTheTop)
{
    ASSERT_TRUE(QV::Test::CloseFrame(frame));
    fs::create_directories(temp.path / "many");
    // Enough rows to be taller than the window; with a list that fits there would be nothing to
    // scroll.
    for (int i = 0; i < 300; ++i)
        QV::Test::WriteText(temp.path / "many" / ("f" + std::to_string(i) + ".txt"), "text");
    MakeFrame([](Coupling& coupling, ApplicationState& state) { return std::make_unique<ThumbnailContent>(coupling, state); });
    ASSERT_TRUE(frame->GetState().GetFolderState().OpenFolderPath(temp.Wide("many")));
    CFolderCtrl* control = frame->GetContent().GetFolderCtrl();
    ASSERT_NE(control, nullptr);
    // The detail layout: one row per item, taller than the window.
    control->SetLayout(1);
    // The items are laid out while events are handled, and scrolling has an effect once the extent
    // exceeds the client area.
    ASSERT_TRUE(QV::Test::WaitFor([&] { return control->Logic().Geometry().scroll.extent.cy > control->GetClientSize().y; }));

    wxScrollWinEvent bottom(wxEVT_SCROLLWIN_BOTTOM, 0, wxVERTICAL);
    control->ProcessWindowEvent(bottom);
    // Guards the check below: an offset that was 0 from the start would prove nothing.
    ASSERT_GT(control->Logic().Geometry().scroll.offset.y, 0);

    // The announcement is made directly, so no real search has to run.
    frame->GetState().GetFolderState().SearchStarted.Invoke();
    // The control's own offset and the position of the scroll bar are separate values, and both
    // must return to 0.
    EXPECT_EQ(control->Logic().Geometry().scroll.offset.y, 0);
    EXPECT_EQ(control->GetScrollPos(wxVERTICAL), 0);
}

TEST_F(CMainFrameCommandsTest, SearchAdvancedStartsTheDialogsSearchOfTheOpenFolder)
{
    ASSERT_TRUE(frame->GetState().GetFolderState().OpenFolderPath(temp.Wide("photos")));
    QV::Test::WhenShown shown([&] {
        CSearchDlg* dialog = ShownModal<CSearchDlg>();
        ASSERT_NE(dialog, nullptr);
        // Clicks the dialog's button for the current folder; closing the dialog is left to the
        // dialog.
        wxCommandEvent click(wxEVT_BUTTON, CSearchDlg::IDC_SEARCH_CURRENT);
        dialog->GetEventHandler()->ProcessEvent(click);
    });
    frame->ExecuteCommand(FrameCommand::SearchAdvanced);
    EXPECT_TRUE(shown.HasRun());
    // Checked right after the dialog closes: the search has to be started, and the test does not
    // wait for its results.
    EXPECT_TRUE(frame->GetState().GetFolderState().searchActive);
}

TEST_F(CMainFrameCommandsTest, TheNameTableKnowsTheMenuBarsCommands)
{
    // The table is looked up by the plain menu text, without the mark of the underlined letter;
    // GetCommandText below goes the other way, from id to text.
    EXPECT_EQ(frame->GetNameTable().Find(L"Search Current Folder"), 40340u);
    EXPECT_EQ(frame->GetNameTable().Find(L"Exit"), 57665u);
    EXPECT_EQ(frame->GetCommandText(40177), L"Pause Thumbnailing");
    EXPECT_NE(frame->GetFrameCommandMap().Find(FrameCommand::SearchAdvanced), nullptr);
}

TEST_F(CMainFrameCommandsTest, EachViewShowsItsToolbarAndTheToolbarsFollowTheStates)
{
    const struct {
        UINT mode;
        UINT shownToolbar;
    } cases[] = {
        {FrameCommand::WebMode, Band::WebToolbar},
        {FrameCommand::NormalMode, Band::MainToolbar},
    };
    for (const auto& c : cases) {
        frame->ExecuteCommand(c.mode);
        // All three toolbars are checked each time, so one that stays visible from the view before
        // is found too.
        for (UINT band : {Band::MainToolbar, Band::WebToolbar, Band::PrintToolbar})
            EXPECT_EQ(BandShown(band), band == c.shownToolbar) << c.mode << " " << band;
    }
    // Activated directly here, while the other two views are reached through their commands.
    frame->ActivateView(frame->GetPrintView());
    EXPECT_TRUE(BandShown(Band::PrintToolbar));
    EXPECT_FALSE(BandShown(Band::MainToolbar));
    QV::Test::SaveScreenshot(*frame, "main_frame_print_view_bars");
    frame->ExecuteCommand(FrameCommand::NormalMode);
    QV::Test::SaveScreenshot(*frame, "main_frame_normal_view_bars");

    CommandToolbar* main = frame->GetToolbar(kMainToolbarId);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(GetButtonIds(main->GetButtons()),
              std::vector<WORD>(GetDefaultToolbarButtons(kMainToolbarId).begin(), GetDefaultToolbarButtons(kMainToolbarId).end()));
    // The command is registered after the toolbars were filled, so an update is needed before the
    // button turns on.
    frame->GetNormalView().GetCommandMap().Register<RecordingCommand>(40047);
    frame->UpdateCommandStates();
    EXPECT_TRUE(main->IsButtonEnabled(40047));
    frame->ExecuteCommand(FrameCommand::WebMode);
    frame->UpdateCommandStates();
    // The main toolbar is hidden in the web view and still follows the states, so it is right as
    // soon as it is shown again.
    EXPECT_FALSE(main->IsButtonEnabled(40047));
}

// The toolkit's idle pass does not follow the window's clock: a tick brings
// the toolbars up to date itself after a change made outside the toolkit's
// events, and a tick after which nothing changed asks no command.
QV_TEST_STARTS_THREADS(CMainFrameCommandsTest, ATickUpdatesTheStatesAfterAChangeAndAsksNothingOtherwise);
TEST_F(CMainFrameCommandsTest, ATickUpdatesTheStatesAfterAChangeAndAsksNothingOtherwise)
{
    // The browser view, whose commands follow the selection.
    ASSERT_TRUE(QV::Test::CloseFrame(frame));
    // Made like the program's own frame, with its real commands, because Delete has to follow a
    // real selection.
    frame = QV::Test::NewProgramFrame(temp.Wide("cache.DB3"));
    ASSERT_TRUE(frame->CreateMainWindow(nullptr));
    ASSERT_TRUE(QV::Test::WaitFor([&] { return frame->IsShownOnScreen(); }));
    fs::create_directories(temp.path / "listed");
    QV::Test::WriteText(temp.path / "listed" / "b.txt", "text");
    FolderState& folder = frame->GetState().GetFolderState();
    ASSERT_TRUE(folder.OpenFolderPath(temp.Wide("listed")));
    RecordingToolbar toolbar;
    frame->AddUpdateToolbar(toolbar);
    frame->MarkAllCommandStates();
    // A command the toolbars show that the normal view does not map (this
    // window's views have their commands; a second under one id replaces the
    // first, which the map refuses in a debug build).
    CommandMap& normalMap = frame->GetNormalView().GetCommandMap();
    // Looks for an id that toolbars show and the normal view leaves free, rather than fixing a
    // number that might later be taken.
    UINT probeId = 0;
    for (const UpdateUIEntry& entry : frame->GetCommandRouter().GetUpdateUI().GetMap()) {
        if ((entry.types & UPDUI_TOOLBAR) != 0 && normalMap.Find(entry.id) == nullptr) {
            probeId = entry.id;
            break;
        }
    }
    ASSERT_NE(probeId, 0u);
    RecordingCommand& probe = normalMap.Register<RecordingCommand>(probeId);
    frame->Tick();
    EXPECT_TRUE(toolbar.Enabled(probeId));
    EXPECT_FALSE(toolbar.Enabled(ViewFileCommand::Delete));
    // The count after the first tick is the baseline; the next two ticks follow no change and must
    // leave it as it is.
    const int asked = probe.asked;
    EXPECT_GT(asked, 0);
    frame->Tick();
    frame->Tick();
    EXPECT_EQ(probe.asked, asked);

    // A selection made outside the toolkit's events (as the automation
    // service or a tick makes one), and taken back.
    const int item = folder.GetFolder()->FindItem(L"b.txt");
    ASSERT_NE(item, -1);
    // Selected through the folder's state and not by a click, so no event of the toolkit starts an
    // update; the tick has to do it.
    folder.Select(item, 0, true);
    frame->Tick();
    EXPECT_TRUE(toolbar.Enabled(ViewFileCommand::Delete));
    // Ctrl on an item already selected takes it out again, which leaves nothing for Delete.
    folder.Select(item, MK_CONTROL, true);
    frame->Tick();
    EXPECT_FALSE(toolbar.Enabled(ViewFileCommand::Delete));
    // One question for each of the two changes: with a baseline of 1 the count is now 3.
    EXPECT_EQ(probe.asked, asked + 2);

    // The other changes announced outside the toolkit's events: the probe's
    // new answer shows at the first tick after each, not before.
    const struct {
        const char* name;
        std::function<void()> announce;
    } changes[] = {
        {"a setting", [&] { frame->GetState().m_changeEvent.Invoke(); }},
        {"the picture", [&] { frame->GetImageState().ImageChanged.Invoke(); }},
        {"the folder read again", [&] { folder.FolderRefreshed.Invoke(); }},
        {"the network",
         [] { g_signal_emit_by_name(g_network_monitor_get_default(), "network-changed", static_cast<gboolean>(TRUE)); }},
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.name);
        // The probe changes its answer without telling anyone, so the first tick must still show
        // the old one. In the first round the probe says disabled and the toolbar enabled, until
        // the announcement and the second tick.
        probe.enabled = !probe.enabled;
        frame->Tick();
        EXPECT_NE(toolbar.Enabled(probeId), probe.enabled);
        change.announce();
        frame->Tick();
        EXPECT_EQ(toolbar.Enabled(probeId), probe.enabled);
    }
    // The toolbar is a local the frame refers to, so it is taken out before it goes away.
    frame->RemoveUpdateToolbar(toolbar);
}

TEST_F(CMainFrameCommandsTest, TheKeyboardShortcutCommandStoresTranslatesAndShowsTheEditedTable)
{
    // Cancel has to come first: both rounds expect the dialog to open with the default table,
    // which is no longer in use once OK has stored the edit.
    for (const int answer : {CAcceleratorListDlg::IDCANCEL, CAcceleratorListDlg::IDOK}) {
        QV::Test::WhenShown shown([&] {
            CAcceleratorListDlg* dialog = ShownModal<CAcceleratorListDlg>();
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->m_table, QV::AcceleratorTable::Default());
            // The user's edit: only Save stays, on Ctrl+Q.
            dialog->m_table = QV::AcceleratorTable({{QV::FVIRTKEY | QV::FCONTROL, 'Q', 40041}});
            // The edit is made in both rounds and only the answer differs, so the Cancel round
            // shows that an edit is thrown away.
            dialog->EndModal(answer);
        });
        frame->ExecuteCommand(CMainFrame::kKeyboardShortcutsCommand);
        EXPECT_TRUE(shown.HasRun());
        if (answer == CAcceleratorListDlg::IDCANCEL) {
            EXPECT_EQ(frame->GetShortcuts(), QV::AcceleratorTable::Default());
        }
    }
    // The table is replaced and not merged: of the default shortcuts none is left but the one
    // entry.
    EXPECT_EQ(frame->GetShortcuts().GetEntries(), (std::vector<QV::ACCEL>{{QV::FVIRTKEY | QV::FCONTROL, 'Q', 40041}}));
    QuorvandaleCommandBarCtrl* bar = frame->GetCommandBar();
    wxMenuItem* save = bar->GetMenu(0)->FindItem(QV::MenuIdOfCommand(40041));
    ASSERT_NE(save, nullptr);
    // In a menu label the shortcut follows a tab, so the menu was given the new key as well as the
    // table.
    EXPECT_EQ(save->GetItemLabel().ToStdWstring(), L"&Save\tCtrl+Q");
    // The next start reads the stored table by name.
    CPropertyArchiveRegistry archive(Application::GetSettingsKey(), false);
    ASSERT_TRUE(archive.IsOpen());
    // Keys are stored under command names, so reading needs a way from name to id; a name the
    // table does not know gives no id.
    const std::optional<QV::AcceleratorTable> stored = QV::AcceleratorTable::ReadKeys(
        archive, [&](const std::wstring& name) -> std::optional<WORD> {
            const std::optional<UINT> id = frame->GetNameTable().Find(name);
            return id ? std::optional<WORD>(static_cast<WORD>(*id)) : std::nullopt;
        });
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, frame->GetShortcuts());
}

TEST_F(CMainFrameCommandsTest, TheSelfTestCommandShowsTheGalleryTest)
{
    QV::Test::WhenShown shown([&] {
        CTestDlg* dialog = ShownModal<CTestDlg>();
        ASSERT_NE(dialog, nullptr);
        // Ends the dialog from inside, since ExecuteCommand waits for it.
        dialog->EndModal(CTestDlg::IDCANCEL);
    });
    ASSERT_TRUE(frame->GetFrameCommandMap().Find(FrameCommand::AppTest)->IsEnabled());
    frame->ExecuteCommand(FrameCommand::AppTest);
    EXPECT_TRUE(shown.HasRun());
}

// The dialog lists commands by their menu texts; an entry whose command is in
// no menu is stored without a name, and a shortcut removed at a second save in
// the same run stays removed.
TEST_F(CMainFrameCommandsTest, TheShortcutsAreListedByMenuTextAndARemovedOneStaysGone)
{
    constexpr WORD kSaveAs = 40043;
    constexpr WORD kInNoMenu = 1;
    const QV::ACCEL save{QV::FVIRTKEY | QV::FCONTROL, 'Q', 40041};
    const QV::ACCEL inNoMenu{QV::FVIRTKEY, 'X', kInNoMenu};
    const QV::ACCEL saveAs{QV::FVIRTKEY | QV::FCONTROL, 'W', kSaveAs};
    // Runs the command once, checks the dialog's list of commands, and answers OK with the given
    // table in place of the user's edits.
    const auto runDialog = [&](const QV::AcceleratorTable& table) {
        QV::Test::WhenShown shown([&] {
            CAcceleratorListDlg* dialog = ShownModal<CAcceleratorListDlg>();
            ASSERT_NE(dialog, nullptr);
            const auto found = dialog->m_commands.find(kSaveAs);
            ASSERT_NE(found, dialog->m_commands.end());
            // The menu's text without its mark for the underlined letter, and with its dots.
            EXPECT_EQ(found->second.name, L"Save As...");
            EXPECT_EQ(dialog->m_commands.count(kInNoMenu), 0u);
            dialog->m_table = table;
            dialog->EndModal(CAcceleratorListDlg::IDOK);
        });
        frame->ExecuteCommand(CMainFrame::kKeyboardShortcutsCommand);
        ASSERT_TRUE(shown.HasRun());
    };
    using QV::Test::StoredKey;
    // A stored key has the key code in the upper 16 bits and the flags in the lower ones: 'Q' is
    // 0x51, so the value is 0x510000 plus the flags. The cast comes first so that the shift works
    // on an unsigned 32-bit value.
    const StoredKey storedSave{L"Save", DWORD{'Q'} << 16 | QV::FVIRTKEY | QV::FCONTROL};
    const StoredKey storedSaveAs{L"Save As...", DWORD{'W'} << 16 | QV::FVIRTKEY | QV::FCONTROL};

    runDialog(QV::AcceleratorTable({save, inNoMenu, saveAs}));
    {
        CPropertyArchiveRegistry archive(Application::GetSettingsKey(), false);
        // Three entries went in and two come back with a name; the one whose command is in no menu
        // is not among them.
        EXPECT_EQ(QV::Test::ReadStoredKeys(archive), (std::vector<std::optional<StoredKey>>{storedSave, storedSaveAs}));
    }
    // Save is dropped this time. If the second save wrote over the first without clearing it, an
    // old entry would remain and the list below would be longer than one.
    runDialog(QV::AcceleratorTable({inNoMenu, saveAs}));
    CPropertyArchiveRegistry archive(Application::GetSettingsKey(), false);
    EXPECT_EQ(QV::Test::ReadStoredKeys(archive), (std::vector<std::optional<StoredKey>>{storedSaveAs}));
}

TEST_F(CMainFrameCommandsTest, TheToolbarCommandCustomisesTheToolbarTheViewShows)
{
    // The command works on the toolbar of the active view, so the web view is chosen and the main
    // toolbar serves as the control.
    frame->ExecuteCommand(FrameCommand::WebMode);
    QV::Test::WhenShown shown([&] {
        ToolbarCustomizeDlg* dialog = ShownModal<ToolbarCustomizeDlg>();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->GetCurrentList()->GetCount(), GetDefaultToolbarButtons(kWebToolbarId).size());
        // The first button is taken out, and closing the dialog is enough to keep the change.
        dialog->RemoveButton(0);
        wxCommandEvent close(wxEVT_BUTTON, wxID_CLOSE);
        dialog->GetEventHandler()->ProcessEvent(close);
    });
    frame->ExecuteCommand(CMainFrame::kCustomizeToolbarCommand);
    EXPECT_TRUE(shown.HasRun());
    // One button fewer on the web toolbar and the main one as before; the archive below has to
    // agree, so that the change lasts beyond this run.
    EXPECT_EQ(frame->GetToolbar(kWebToolbarId)->GetButtons().size(), GetDefaultToolbarButtons(kWebToolbarId).size() - 1);
    EXPECT_EQ(frame->GetToolbar(kMainToolbarId)->GetButtons().size(), GetDefaultToolbarButtons(kMainToolbarId).size());
    CPropertyArchiveRegistry archive(Application::GetSettingsKey(), false);
    ASSERT_TRUE(archive.IsOpen());
    EXPECT_EQ(ReadToolbarButtons(archive, kWebToolbarId, {}).size(), GetDefaultToolbarButtons(kWebToolbarId).size() - 1);
}

TEST_F(CMainFrameCommandsTest, TheBoxesAndTheLogoStandByTheViewAndTheSettings)
{
    const UINT kLogo = Band::Logo;
    const UINT kSearch = Band::SearchBox;
    const UINT kDate = Band::DateBoxes;
    const UINT kTag = Band::TagBox;
    // Each row gives the settings, the view and the boxes that should show. By date the date boxes
    // take the place of the search box; with the address setting off, or in the print view, just
    // the logo is left.
    const struct {
        bool showAddress;
        bool searchByDate;
        bool normalView;  // else the print view
        std::vector<UINT> shown;
    } cases[] = {
        {true, false, true, {kLogo, kSearch, kTag}},
        {true, true, true, {kLogo, kDate, kTag}},
        {false, false, true, {kLogo}},
        {true, false, false, {kLogo}},
    };
    for (const auto& c : cases) {
        g_Application.ChangeSettings([&](ApplicationSettings& settings) { settings.ShowAddress = c.showAddress; });
        g_Application.ChangeSettings([&](ApplicationSettings& settings) { settings.SearchByDate = c.searchByDate; });
        // Activating a view applies the settings changed above to the bands.
        frame->ActivateView(c.normalView ? frame->GetNormalView() : frame->GetPrintView());
        for (UINT band : {kLogo, kSearch, kDate, kTag}) {
            const bool expected = std::find(c.shown.begin(), c.shown.end(), band) != c.shown.end();
            EXPECT_EQ(BandShown(band), expected) << band << " address " << c.showAddress << " by date " << c.searchByDate
                                                 << " normal " << c.normalView;
        }
    }
    // The band order: the logo beside the menu bar, the boxes after the main toolbar.
    const std::vector<UINT> ids = frame->GetBands()->GetBandIds();
    // A band's position in the order. One that is missing gives the size of the list, so a
    // comparison with it as the smaller side fails.
    const auto at = [&ids](UINT band) { return std::find(ids.begin(), ids.end(), band) - ids.begin(); };
    EXPECT_EQ(at(Band::Logo), at(Band::MenuBar) + 1);
    EXPECT_LT(at(Band::MainToolbar), at(Band::SearchBox));
    EXPECT_LT(at(Band::SearchBox), at(Band::DateBoxes));
    EXPECT_LT(at(Band::DateBoxes), at(Band::TagBox));
    EXPECT_LT(at(Band::TagBox), at(Band::WebToolbar));

    // The last row ended in the print view, so settings and view are put back to show the boxes
    // before the picture is taken.
    g_Application.ChangeSettings([&](ApplicationSettings& settings) { settings.ShowAddress = true; });
    g_Application.ChangeSettings([&](ApplicationSettings& settings) { settings.SearchByDate = false; });
    frame->ActivateView(frame->GetNormalView());
    ASSERT_TRUE(QV::Test::WaitFor([&] { return frame->GetSearchBoxes().GetSearchEdit()->IsShownOnScreen(); }));
    QV::Test::SaveScreenshot(*frame, "main_frame_normal_view_boxes");
}

TEST_F(CMainFrameCommandsTest, TheOptionButtonsOpenThePopupsOfTheOptionsMenu)
{
    QuorvandaleCommandBarCtrl* bar = frame->GetCommandBar();
    // The bar's own handler is kept: the replacement calls it first, so the menu opens with its
    // usual states, and it is put back at the end.
    const std::function<void(wxMenu&)> applyStates = bar->onMenuOpening;
    std::vector<UINT> firstCommands;
    std::unique_ptr<QV::Test::PopupMenuDriver> driver;
    bar->onMenuOpening = [&](wxMenu& menu) {
        applyStates(menu);
        // The first entry's command tells which popup was opened.
        firstCommands.push_back(QV::CommandOfMenuId(menu.FindItemByPosition(0)->GetId()));
        // Made while the menu is opening, because the call that shows a menu does not return until
        // the menu is closed.
        driver = std::make_unique<QV::Test::PopupMenuDriver>(menu, 0);
    };
    const struct {
        UINT command;
        UINT firstCommand;
    } cases[] = {{40302, 40255}, {40164, 40303}, {40343, 40340}, {40344, 40348}};
    const wxPoint at = frame->ClientToScreen(wxPoint(20, 20));
    for (const auto& c : cases) {
        firstCommands.clear();
        // True says that the command has a popup; the plain Save command below gives false.
        EXPECT_TRUE(frame->ShowToolDropDown(c.command, at)) << c.command;
        // The driver belongs to the menu that has just closed, so it goes before the next one
        // opens.
        driver.reset();
        // The list must hold one command, so a menu that opened twice, or not at all, is found as
        // well as a wrong one.
        EXPECT_EQ(firstCommands, std::vector<UINT>{c.firstCommand}) << c.command;
    }
    EXPECT_FALSE(frame->ShowToolDropDown(40041, at));

    // The search and tag buttons are drop-downs as a whole: a click opens the menu.
    const struct {
        CommandToolbar* toolbar;
        UINT command;
        UINT firstCommand;
    } clicks[] = {
        {frame->GetSearchBoxes().GetSearchToolbar(), 40343, 40340},
        {frame->GetSearchBoxes().GetDateToolbar(), 40343, 40340},
        {frame->GetSearchBoxes().GetTagToolbar(), 40344, 40348},
    };
    for (const auto& c : clicks) {
        firstCommands.clear();
        // A tool event sent by the toolbar, as for a click on the button itself and not on an
        // arrow beside it.
        wxCommandEvent click(wxEVT_TOOL, QV::MenuIdOfCommand(c.command));
        click.SetEventObject(c.toolbar);
        c.toolbar->ProcessWindowEvent(click);
        driver.reset();
        EXPECT_EQ(firstCommands, std::vector<UINT>{c.firstCommand}) << c.toolbar->GetToolbarId();
    }
    // The replacement refers to locals of this test, so it must not stay in the bar, which lives
    // longer.
    bar->onMenuOpening = applyStates;
}

TEST_F(CMainFrameCommandsTest, AButtonsMenuOpensBelowTheButton)
{
    // The tag box belongs to the bands that this setting shows; without it the button would not be
    // on the screen.
    g_Application.ChangeSettings([&](ApplicationSettings& settings) { settings.ShowAddress = true; });
    frame->ActivateView(frame->GetNormalView());
    CommandToolbar& toolbar = *frame->GetSearchBoxes().GetTagToolbar();
    wxComboBox& box = *frame->GetSearchBoxes().GetTagBox();
    // There is no rectangle until the button has its place, so this wait also protects the
    // dereference below.
    ASSERT_TRUE(QV::Test::WaitFor([&] { return toolbar.GetButtonScreenRect(40344).has_value(); }));
    const wxRect button = *toolbar.GetButtonScreenRect(40344);
    // The menu button follows the tag box inside the toolbar.
    EXPECT_GE(button.x, box.GetScreenRect().GetRight()) << button.x;
    EXPECT_TRUE(toolbar.GetScreenRect().Contains(button)) << button.x << "," << button.y;
    EXPECT_GT(button.width, 0);
    // A command without a button on this toolbar gives no rectangle, rather than an empty one.
    EXPECT_FALSE(toolbar.GetButtonScreenRect(40041).has_value());
}

TEST_F(CMainFrameCommandsTest, TheFrameAnswersTheSearchFilterAndTheTagFromTheBoxes)
{
    g_Application.ChangeSettings([&](ApplicationSettings& settings) { settings.SearchByDate = false; });
    SearchBoxes& boxes = frame->GetSearchBoxes();
    EXPECT_FALSE(frame->HasFilterText());
    // ChangeValue sends no text event, so the frame must read the box when it is asked instead of
    // following its changes.
    boxes.GetSearchEdit()->ChangeValue(L"sunset");
    EXPECT_TRUE(frame->HasFilterText());
    EXPECT_EQ(frame->GetSearchFilter().Text, L"sunset");
    // The box lists a tag with a leading space and a count; " Favourite (3)" has to come out as
    // "Favourite".
    boxes.GetTagBox()->ChangeValue(L" Favourite (3)");
    EXPECT_EQ(frame->GetTagText(), L"Favourite");
    // No update is called after this: the filter is put together from the current settings at each
    // question.
    g_Application.ChangeSettings([&](ApplicationSettings& settings) { settings.SearchByDate = true; });
    EXPECT_TRUE(frame->GetSearchFilter().DateTaken);
}

TEST_F(CMainFrameCommandsTest, KeysTypedIntoABoxAreTheBoxsOwn)
{
    frame->ActivateView(frame->GetNormalView());
    wxTextCtrl* edit = frame->GetSearchBoxes().GetSearchEdit();
    ASSERT_TRUE(QV::Test::WaitFor([&] { return edit->IsShownOnScreen(); }));
    // The frame starts with a valid table, so the check after the focus change shows a real
    // difference.
    ASSERT_TRUE(frame->GetAcceleratorTable()->IsOk());
    edit->SetFocus();
    // The focus moves while events are handled, so the suspension is waited for.
    ASSERT_TRUE(QV::Test::WaitFor([&] { return frame->AreShortcutsSuspended(); }));
    // While the box has the focus the frame's table is empty; otherwise a shortcut would take the
    // key before the box could use it.
    EXPECT_FALSE(frame->GetAcceleratorTable()->IsOk());
    // Elsewhere the keys are the frame's again.
    frame->GetViewWindow()->SetFocus();
    ASSERT_TRUE(QV::Test::WaitFor([&] { return !frame->AreShortcutsSuspended(); }));
    EXPECT_TRUE(frame->GetAcceleratorTable()->IsOk());
}

TEST_F(CMainFrameCommandsTest, TheLogoFadesInWhileThumbnailsAreMadeAndTheStatusBarHoldsTheLayoutButtons)
{
    CLogoWindow* logo = frame->GetLogo();
    ASSERT_NE(logo, nullptr);
    // The size is given in device-independent pixels, so the expected value is scaled as the
    // window's is.
    EXPECT_EQ(logo->GetSize(), frame->FromDIP(wxSize(50, 20)));
    // The messages are given to the frame directly, so the logo is tested without a worker or a
    // search.
    frame->OnCouplingMessage(CouplingMessage::ThumbnailProgress, {});
    EXPECT_TRUE(logo->IsBusy());
    EXPECT_EQ(logo->GetFadeSpeed(), CLogoWindow::kFadeIn);
    frame->OnCouplingMessage(CouplingMessage::SearchEnded, {});
    EXPECT_FALSE(logo->IsBusy());

    CommandToolbar* status = frame->GetStatusToolbar();
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->GetParent(), frame->GetStatusBarCtrl());
    // The four layout buttons in their order; the checks below pick the last, which has an arrow
    // for its menu, and the first, which can be checked.
    EXPECT_EQ(GetButtonIds(status->GetButtons()), (std::vector<WORD>{40300, 40255, 40256, 40164}));
    EXPECT_EQ(status->GetButtons()[3].dropDown, CommandTableRow::DropDown::Arrow);
    EXPECT_TRUE(IsCheckableCommand(status->GetButtons()[0].id));
    // It stands in the last part of the bar.
    wxRect part;
    // Fields are counted from 0, so 3 is the fourth part.
    ASSERT_TRUE(frame->GetStatusBarCtrl()->GetFieldRect(3, part));
    // The toolbar is set in by 2 pixels from the edge of the part, and the part must be at least
    // as wide as the toolbar.
    EXPECT_EQ(status->GetPosition().x, part.x + 2);
    EXPECT_GE(part.width, status->GetSize().x);
    QV::Test::SaveScreenshot(*frame->GetStatusBarCtrl(), "main_frame_status_bar");
}

TEST_F(CMainFrameCommandsTest, TheAddressBandShowsTheOpenFolderWhileShowAddressIsOn)
{
    g_Application.ChangeSettings([&](ApplicationSettings& settings) { settings.ShowAddress = true; });
    // Changing the setting alone does not move the bands; this applies it.
    frame->UpdateBands();
    // Found by its id among the frame's windows, and the cast checks that it is the kind of box
    // expected.
    auto* address = dynamic_cast<wxBitmapComboBox*>(frame->FindWindow(CAddressBarImpl::kAddressBarId));
    ASSERT_NE(address, nullptr);
    EXPECT_EQ(address, frame->GetAddressBar());
    EXPECT_TRUE(BandShown(Band::AddressBar));
    const std::vector<UINT> bands = frame->GetBands()->GetBandIds();
    const auto at = [&](UINT band) { return std::find(bands.begin(), bands.end(), band) - bands.begin(); };
    EXPECT_EQ(at(Band::AddressBar), at(Band::MainToolbar) + 1) << "the address band follows the main toolbar";

    ASSERT_TRUE(frame->GetState().GetFolderState().OpenFolderPath(temp.Wide("photos")));
    // Read right after the folder is opened, so the address has to follow the folder at once and
    // not at a later idle pass.
    EXPECT_EQ(address->GetValue().ToStdWstring(), temp.Wide("photos"));
    EXPECT_GE(frame->GetCurrentIcon(), 0);
    QV::Test::SaveScreenshot(*frame, "main_frame_address_bar");

    // The command turns the setting off and hides the band in one step, without a call to
    // UpdateBands.
    frame->ExecuteCommand(FrameCommand::ShowAddress);
    EXPECT_FALSE(g_Application.Settings().ShowAddress);
    EXPECT_FALSE(BandShown(Band::AddressBar));
}

} // namespace
