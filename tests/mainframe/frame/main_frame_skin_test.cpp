#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <gtk/gtk.h>
#include <wx/display.h>
#include <wx/weakref.h>

#include "base/application.h"
#include "base/file_fixtures.h"
#include "base/process_globals.h"
#include "base/scoped_env.h"
#include "base/wx/save_screenshot.h"
#include "base/wx/toolkit_globals.h"
#include "base/wx/wait_for.h"
#include "base/wx/window_state_watch.h"
#include "base/wx/window_helpers.h"
#include "base/wx/window_picture.h"
#include "formats/image_loader_registry.h"
#include "imaging/draw_target.h"
#include "mainframe/app/program_start.h"
#include "mainframe/bars/command_toolbar.h"
#include "mainframe/bars/rebar_bands.h"
#include "mainframe/frame/frame_test_parts.h"
#include "mainframe/frame/main_frame.h"
#include "mainframe/frame/window_placement.h"
#include "platform/registry.h"
#include "ui/wx/controls/skined_status_bar_ctrl.h"

namespace {

namespace fs = std::filesystem;
using namespace QV::Skin;

using QV::Test::PlainContent;

class CMainFrameSkinTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(temp.path / "photos");
        g_StopEvent.Reset();
    }
    void TearDown() override
    {
        if (frame) {
            frame->Close(true);
            QV::Test::WaitFor([&] { return !frame; });
        }
        g_StopEvent.Reset();
        g_Application.ChangeSettings([&](ApplicationSettings& settings) { settings.BlackSkin = m_blackSkin; });
    }

    // Each window starts without the settings a window closed before it in
    // the same test stored: those hold the skin too, which the new window
    // would read in place of `blackSkin`.
    void MakeFrame(bool blackSkin, const WindowPlacement* placement = nullptr)
    {
        QV::Platform::RegistryKey::CurrentUser().DeleteSubKey(Application::GetSettingsKey());
        g_Application.ChangeSettings([&](ApplicationSettings& settings) { settings.BlackSkin = blackSkin; });
        const std::wstring cache = temp.Wide("cache.DB3");
        auto* made = new CMainFrame(
            std::wstring(), false,
            [cache](Coupling& owner) {
                return std::make_unique<ApplicationState>(
                    owner, std::make_unique<ImageLoaderRegistry>(ImageLoaderRegistry::Contents::Empty), cache);
            },
            [](Coupling&, ApplicationState&) { return std::make_unique<PlainContent>(); });
        frame = made;
        ASSERT_TRUE(made->CreateMainWindow(placement));
        ASSERT_TRUE(QV::Test::WaitFor([&] { return made->IsShownOnScreen() && made->GetSplitter()->GetClientSize().x > 0; }));
    }

    // A mouse event at a point of the frame, handled as the toolkit hands it over.
    void Mouse(wxEventType type, wxPoint at, bool leftDown)
    {
        wxMouseEvent event(type);
        event.SetPosition(at);
        event.SetLeftDown(leftDown);
        event.SetEventObject(frame.get());
        frame->GetEventHandler()->ProcessEvent(event);
    }

    wxPoint CloseButtonCentre()
    {
        frame->GetCaption().LayoutButtons(frame->GetSkinWindowState());
        const RECT r = frame->GetCaption().GetButtons()[kCloseButton].rect;
        return wxPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }

    // Lets posted calls (a button's command) run.
    void Settle()
    {
        bool ran = false;
        wxTheApp->CallAfter([&] { ran = true; });
        ASSERT_TRUE(QV::Test::WaitFor([&] { return ran; }));
    }

    QV::Test::TempFolder temp;
    QV::Test::ScopedEnv configHome{"XDG_CONFIG_HOME", temp.Native("config")};
    QV::Test::ScopedEnv home{"HOME", temp.Native("photos")};
    ToolkitGlobalsScope globals;
    wxWeakRef<CMainFrame> frame;

private:
    bool m_blackSkin = g_Application.Settings().BlackSkin;
};

TEST_F(CMainFrameSkinTest, BlackSkinMakesAnUndecoratedFrameWithTheContentInsideCaptionAndBorders)
{
    MakeFrame(true);
    EXPECT_TRUE(frame->IsSkinned());
    EXPECT_FALSE(frame->HasFlag(wxCAPTION));
    EXPECT_FALSE(gtk_window_get_decorated(GTK_WINDOW(frame->GetHandle())));
    const int border = frame->GetCaption().GetBorder();
    EXPECT_EQ(frame->GetBands()->GetPosition(), wxPoint(border, kCaptionHeight));
    const wxSize client = frame->GetClientSize();
    const wxRect status = frame->GetStatusBarCtrl()->GetRect();
    EXPECT_EQ(status.x, border);
    EXPECT_EQ(status.GetRight() + 1, client.x - border);
    EXPECT_EQ(status.GetBottom() + 1, client.y - border);
    // The caption's rule for a maximised window: the work area and a border more.
    const wxRect area = wxDisplay(0u).GetClientArea();
    EXPECT_EQ(frame->GetMaxSize(), wxSize(area.width + border, area.height + border));

    // Full screen has neither caption nor borders nor the limit; leaving it
    // brings them back, and the window where and as large as it was.
    const WindowPlacement before = frame->GetPlacement();
    frame->SetFullScreen(true);
    EXPECT_EQ(frame->GetBands()->GetPosition(), wxPoint(0, 0));
    EXPECT_EQ(frame->GetMaxSize(), wxDefaultSize);
    frame->SetFullScreen(false);
    EXPECT_EQ(frame->GetBands()->GetPosition(), wxPoint(border, kCaptionHeight));
    const RECT& r = before.normalPosition;
    const wxRect expected(r.left, r.top, r.right - r.left, r.bottom - r.top);
    EXPECT_TRUE(QV::Test::WaitFor([&] { return frame->GetRect() == expected; })) << frame->GetRect().GetSize().x;
    const RECT& after = frame->GetPlacement().normalPosition;
    EXPECT_EQ(std::make_tuple(after.left, after.top, after.right, after.bottom), std::make_tuple(r.left, r.top, r.right, r.bottom));
}

// Full screen and back, with and without the system's frame: the window is
// where and as large as it was, and closing it stores that place, which the
// next start reads.
std::string Text(const wxRect& r)
{
    return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" + std::to_string(r.height);
}

TEST_F(CMainFrameSkinTest, AfterFullScreenTheStoredPlacementIsThePlaceBeforeIt)
{
    for (const bool blackSkin : {true, false}) {
        SCOPED_TRACE(blackSkin ? "black skin" : "system frame");
        WindowPlacement placement;
        placement.normalPosition = RECT{288, 140, 888, 540};
        MakeFrame(blackSkin, &placement);
        ASSERT_EQ(frame->IsSkinned(), blackSkin);
        const wxRect before(288, 140, 600, 400);
        ASSERT_TRUE(QV::Test::WaitFor([&] { return QV::GetScreenRect(*frame) == before; }))
            << Text(QV::GetScreenRect(*frame));

        frame->SetFullScreen(true);
        ASSERT_TRUE(QV::Test::WaitFor([&] { return QV::GetScreenRect(*frame).GetSize() != before.GetSize(); }));
        frame->SetFullScreen(false);
        ASSERT_TRUE(QV::Test::WaitFor([&] { return QV::GetScreenRect(*frame) == before; }))
            << Text(QV::GetScreenRect(*frame));
        frame->Close(true);
        ASSERT_TRUE(QV::Test::WaitFor([&] { return !frame; }));

        const wxRect display = wxDisplay(0u).GetGeometry();
        const std::optional<WindowPlacement> stored = ReadStartPlacement(display.width, display.height);
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->showCmd, WindowPlacement::kShowNormal);
        const RECT& r = stored->normalPosition;
        EXPECT_EQ(std::make_tuple(r.left, r.top, r.right, r.bottom), std::make_tuple(288, 140, 888, 540));
    }
}

// The window manager's answer, as late as the test makes it: the window's
// state as the window manager now has it.
void AnswerWindowState(wxTopLevelWindow& window, GdkWindowState state)
{
    GdkEvent* event = gdk_event_new(GDK_WINDOW_STATE);
    event->window_state.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window.GetHandle())));
    event->window_state.changed_mask =
        static_cast<GdkWindowState>(GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN);
    event->window_state.new_window_state = state;
    gtk_widget_event(window.GetHandle(), event);
    gdk_event_free(event);
}

// The toolkit reports the window's size while the window stands at `place`,
// where a window manager that has not answered yet leaves it.
void ReportPlace(wxTopLevelWindow& window, const wxRect& place)
{
    window.SetSize(place);
    ASSERT_TRUE(QV::Test::WaitFor([&] { return QV::GetScreenRect(window) == place; })) << Text(QV::GetScreenRect(window));
    wxSizeEvent size(window.GetSize(), window.GetId());
    size.SetEventObject(&window);
    window.HandleWindowEvent(size);
}

// Full screen and maximised and back with a window manager that answers
// late: closed before it answered, the window stores the place it stood at
// before, not the one the toolkit reports meanwhile (its normal size at the
// screen's corner), and comes back maximised when it was.
TEST_F(CMainFrameSkinTest, WithALateWindowManagerTheStoredPlaceIsThePlaceBefore)
{
    const wxRect before(288, 140, 600, 400);
    const wxRect corner(0, 0, 600, 400);
    const wxRect screen = wxDisplay(0u).GetGeometry();
    const struct {
        const char* name;
        std::function<void(CMainFrame&)> act;
        UINT showCmd;
    } cases[] = {
        {"full screen and back, closed before the answer",
         [&](CMainFrame& window) {
             window.SetFullScreen(true);
             AnswerWindowState(window, GDK_WINDOW_STATE_FULLSCREEN);
             window.SetFullScreen(false);
             ReportPlace(window, corner);
         },
         WindowPlacement::kShowNormal},
        {"full screen and back, answered and put back after a late full-screen size",
         [&](CMainFrame& window) {
             window.SetFullScreen(true);
             AnswerWindowState(window, GDK_WINDOW_STATE_FULLSCREEN);
             ReportPlace(window, screen);
             window.SetFullScreen(false);
             ReportPlace(window, corner);
             AnswerWindowState(window, static_cast<GdkWindowState>(0));
             ReportPlace(window, screen);
             ReportPlace(window, before);
         },
         WindowPlacement::kShowNormal},
        {"maximised, full screen and back, closed before maximised again",
         [&](CMainFrame& window) {
             window.Maximize(true);
             AnswerWindowState(window, GDK_WINDOW_STATE_MAXIMIZED);
             ReportPlace(window, screen);
             window.SetFullScreen(true);
             AnswerWindowState(window, GDK_WINDOW_STATE_FULLSCREEN);
             window.SetFullScreen(false);
             ReportPlace(window, corner);
             AnswerWindowState(window, static_cast<GdkWindowState>(0));
             ReportPlace(window, corner);
         },
         WindowPlacement::kShowMaximized},
        {"closed in full screen entered from maximised",
         [&](CMainFrame& window) {
             window.Maximize(true);
             AnswerWindowState(window, GDK_WINDOW_STATE_MAXIMIZED);
             ReportPlace(window, screen);
             window.SetFullScreen(true);
             ReportPlace(window, corner);
         },
         WindowPlacement::kShowMaximized},
    };
    const QV::WindowStateWatch::AssumedWindowManager lateWindowManager(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WindowPlacement placement;
        placement.normalPosition = RECT{288, 140, 888, 540};
        MakeFrame(true, &placement);
        ASSERT_TRUE(QV::Test::WaitFor([&] { return QV::GetScreenRect(*frame) == before; }))
            << Text(QV::GetScreenRect(*frame));
        c.act(*frame);
        frame->Close(true);
        ASSERT_TRUE(QV::Test::WaitFor([&] { return !frame; }));

        const std::optional<WindowPlacement> stored = ReadStartPlacement(screen.width, screen.height);
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->showCmd, c.showCmd);
        const RECT& r = stored->normalPosition;
        EXPECT_EQ(std::make_tuple(r.left, r.top, r.right, r.bottom), std::make_tuple(288, 140, 888, 540));
    }
}

TEST_F(CMainFrameSkinTest, WithoutBlackSkinTheFrameKeepsTheSystemDecorations)
{
    MakeFrame(false);
    EXPECT_FALSE(frame->IsSkinned());
    EXPECT_TRUE(frame->HasFlag(wxCAPTION));
    EXPECT_TRUE(gtk_window_get_decorated(GTK_WINDOW(frame->GetHandle())));
    EXPECT_EQ(frame->GetBands()->GetPosition(), wxPoint(0, 0));
    EXPECT_EQ(frame->GetStatusBar(), frame->GetStatusBarCtrl());
    EXPECT_EQ(frame->GetMaxSize(), wxDefaultSize);
    // The frame's mouse is not the caption's.
    Mouse(wxEVT_LEFT_DOWN, wxPoint(2, 2), true);
    EXPECT_EQ(frame->GetCaption().GetPressed(), kNoButton);
}

// Made as large as the screen's work area (the place a maximise gives it) and
// then smaller again (a restore), the window lays out its status bar's panes
// at the bar's new width: the last pane, which holds the bar's buttons, and
// the buttons themselves end inside the bar. Without a window manager a
// maximise would change nothing, so the test sets both places itself.
TEST_F(CMainFrameSkinTest, TheStatusBarsPanesFitTheBarOnceTheWindowShrinks)
{
    const wxRect maximised = wxDisplay(0u).GetClientArea();
    const wxRect restored = wxRect(maximised).Deflate(50);
    for (const bool skinned : {true, false}) {
        SCOPED_TRACE(skinned ? "skinned" : "system decorations");
        MakeFrame(skinned);
        ASSERT_EQ(frame->IsSkinned(), skinned);
        CSkinedStatusBarCtrl* bar = frame->GetStatusBarCtrl();
        for (const wxRect& place : {maximised, restored}) {
            SCOPED_TRACE("window at " + Text(place));
            const int before = bar->GetSize().x;
            frame->SetSize(place);
            ASSERT_TRUE(QV::Test::WaitFor([&] { return QV::GetScreenRect(*frame) == place; }))
                << Text(QV::GetScreenRect(*frame));
            // The frame gives the bar its new width after its own size
            // event: the whole width of the frame's client area less the
            // same margin (the skin's border, or none) on either side.
            ASSERT_TRUE(QV::Test::WaitFor([&] {
                const wxRect r = bar->GetRect();
                return r.width != before && r.x >= 0 && 2 * r.x + r.width == frame->GetClientSize().x;
            })) << Text(bar->GetRect()) << " in a frame " << frame->GetClientSize().x << " px wide";
            Settle();
            const wxRect client(bar->GetClientSize());
            SCOPED_TRACE("bar " + Text(client));
            ASSERT_EQ(bar->GetFieldsCount(), 4);
            int widths = 0;
            for (int i = 0; i < bar->GetFieldsCount(); ++i)
                widths += bar->GetStatusWidth(i);
            EXPECT_LE(widths, client.width);
            wxRect buttons;
            ASSERT_TRUE(bar->GetFieldRect(3, buttons));
            EXPECT_LE(buttons.GetRight(), client.GetRight());
            const wxRect toolbar = frame->GetStatusToolbar()->GetRect();
            EXPECT_TRUE(client.Contains(toolbar)) << Text(toolbar);
            EXPECT_GE(toolbar.x, buttons.x) << Text(toolbar) << " before the pane at " << Text(buttons);
        }
        frame->Close(true);
        ASSERT_TRUE(QV::Test::WaitFor([&] { return !frame; }));
    }
}

TEST_F(CMainFrameSkinTest, TheTitleSetForAFolderIsDrawnInTheCaption)
{
    MakeFrame(true);
    frame->SetTitle(L"photos");
    ASSERT_EQ(frame->GetTitle(), "photos - Quorvandale");
    const int width = frame->GetClientSize().x;
    std::vector<uint32_t> shown(static_cast<std::size_t>(width) * kCaptionHeight, 0);
    ASSERT_TRUE(QV::Test::WaitFor([&] {
        return QV::PrintWindowClient(*frame, shown.data(), width, kCaptionHeight, width);
    }));

    // What the caption paints for a title, over the frame's own state.
    const auto painted = [&](const std::wstring& title) {
        QV::MemoryDrawTarget target(width, kCaptionHeight);
        QV::CRender render;
        EXPECT_TRUE(render.Create(RECT{0, 0, width, kCaptionHeight}, &target));
        frame->GetCaption().Paint(render, frame->GetSkinWindowState(), frame->GetCaptionBackground(), title);
        render.BlitToTarget();
        std::vector<uint32_t> pixels;
        for (int y = 0; y < kCaptionHeight; ++y)
            for (int x = 0; x < width; ++x)
                pixels.push_back(target.GetPixel(x, y) & 0xFFFFFF);
        return pixels;
    };
    for (uint32_t& pixel : shown)
        pixel &= 0xFFFFFF;
    const std::vector<uint32_t> expected = painted(L"photos - Quorvandale");
    EXPECT_NE(expected, painted(L""));
    EXPECT_EQ(shown, expected);
    QV::Test::SaveScreenshot(*frame, "skinned_caption");
}

TEST_F(CMainFrameSkinTest, PressingCloseMovingOffAndReleasingDoesNothing)
{
    MakeFrame(true);
    const wxPoint close = CloseButtonCentre();
    Mouse(wxEVT_MOTION, close, false);
    Mouse(wxEVT_LEFT_DOWN, close, true);
    EXPECT_EQ(frame->GetCaption().GetPressed(), kCloseButton);
    Mouse(wxEVT_MOTION, wxPoint(close.x - 200, 12), true);
    Mouse(wxEVT_LEFT_UP, wxPoint(close.x - 200, 12), false);
    Settle();
    ASSERT_TRUE(frame);
    EXPECT_TRUE(frame->IsShown());
    EXPECT_EQ(frame->GetCaption().GetPressed(), kNoButton);

    // Leaving the frame with the button held forgets the press too.
    Mouse(wxEVT_MOTION, close, false);
    Mouse(wxEVT_LEFT_DOWN, close, true);
    Mouse(wxEVT_LEAVE_WINDOW, wxPoint(-5, -5), true);
    Mouse(wxEVT_MOTION, close, true);
    Mouse(wxEVT_LEFT_UP, close, false);
    Settle();
    ASSERT_TRUE(frame);
}

TEST_F(CMainFrameSkinTest, PressingCloseMovingOffAndBackBeforeReleasingCloses)
{
    MakeFrame(true);
    const wxPoint close = CloseButtonCentre();
    Mouse(wxEVT_MOTION, close, false);
    Mouse(wxEVT_LEFT_DOWN, close, true);
    Mouse(wxEVT_MOTION, wxPoint(close.x - 200, 12), true);
    EXPECT_EQ(frame->GetCaption().GetHover(), kNoButton);
    Mouse(wxEVT_MOTION, close, true);
    EXPECT_EQ(frame->GetCaption().GetHover(), kCloseButton);
    Mouse(wxEVT_LEFT_UP, close, false);
    EXPECT_TRUE(QV::Test::WaitFor([&] { return !frame; }));
}

} // namespace
