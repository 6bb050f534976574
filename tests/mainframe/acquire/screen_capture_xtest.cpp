// The screen capture on a virtual display of the test's own, with key presses
// and pointer moves sent through the XTEST extension.
#include "mainframe/acquire/screen_capture.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include <wx/frame.h>
#include <wx/image.h>
#include <wx/panel.h>

#include "base/file_fixtures.h"
#include "base/recording_coupling.h"
#include "base/recording_message_box_host.h"
#include "base/scoped_env.h"
#include "base/wx/toolkit_globals.h"
#include "base/wx/wait_for.h"
#include "base/wx/when_shown.h"
#include "base/wx/wx_test_environment.h"
#include "formats/image_loader_registry.h"
#include "mainframe/app/application_state.h"
#include "mainframe/views/normal_view.h"
#include "tests/browser/image_state_fixture.h"
#include "tests/mainframe/acquire/acquisition_fixture.h"
#include "ui/wx/dialogs/capture_dlg.h"

namespace {

namespace fs = std::filesystem;

constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;

// A virtual display for this program alone, started before the toolkit and
// ended after it; Xvfb tells the number it took.
class OwnDisplayEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        m_server = ::fork();
        ASSERT_GE(m_server, 0);
        if (m_server == 0) {
            ::close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            const std::string screen = std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24";
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
                     "-noreset", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        std::string number;
        char c = 0;
        while (::read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close(fds[0]);
        ASSERT_FALSE(number.empty()) << "Xvfb did not start";
        ::setenv("DISPLAY", (":" + number).c_str(), 1);
    }
    void TearDown() override
    {
        if (m_server > 0) {
            ::kill(m_server, SIGTERM);
            ::waitpid(m_server, nullptr, 0);
        }
    }

private:
    pid_t m_server = -1;
};

[[maybe_unused]] ::testing::Environment* const g_display = ::testing::AddGlobalTestEnvironment(new OwnDisplayEnvironment);
[[maybe_unused]] ::testing::Environment* const g_wx =
    ::testing::AddGlobalTestEnvironment(new QV::Test::WxTestEnvironment("screen_capture_tests"));

// Another client of the display: it sends key presses and pointer moves, and holds keys.
class OtherClient {
public:
    OtherClient() : m_display(XOpenDisplay(nullptr)) {}
    ~OtherClient()
    {
        if (m_display != nullptr)
            XCloseDisplay(m_display);
    }
    OtherClient(const OtherClient&) = delete;
    OtherClient& operator=(const OtherClient&) = delete;

    void MovePointer(int x, int y)
    {
        XTestFakeMotionEvent(m_display, 0, x, y, CurrentTime);
        XSync(m_display, False);
    }
    void PressAltF11()
    {
        const KeyCode alt = XKeysymToKeycode(m_display, XK_Alt_L);
        const KeyCode f11 = XKeysymToKeycode(m_display, XK_F11);
        XTestFakeKeyEvent(m_display, alt, True, CurrentTime);
        XTestFakeKeyEvent(m_display, f11, True, CurrentTime);
        XTestFakeKeyEvent(m_display, f11, False, CurrentTime);
        XTestFakeKeyEvent(m_display, alt, False, CurrentTime);
        XSync(m_display, False);
    }
    // True when this client could grab Alt+F11 (nobody else holds it).
    bool GrabAltF11()
    {
        m_failed = false;
        XSetErrorHandler([](Display*, XErrorEvent*) {
            s_failed = true;
            return 0;
        });
        s_failed = false;
        XGrabKey(m_display, XKeysymToKeycode(m_display, XK_F11), Mod1Mask, DefaultRootWindow(m_display), False,
                 GrabModeAsync, GrabModeAsync);
        XSync(m_display, False);
        XSetErrorHandler(nullptr);
        return !s_failed;
    }
    void UngrabAltF11()
    {
        XUngrabKey(m_display, XKeysymToKeycode(m_display, XK_F11), Mod1Mask, DefaultRootWindow(m_display));
        XSync(m_display, False);
    }

private:
    Display* m_display;
    bool m_failed = false;
    static inline bool s_failed = false;
};

// A window of one colour, placed exactly (the display has no window manager).
constexpr unsigned char kRed = 200, kGreen = 40, kBlue = 90;

class ScreenCaptureTest : public ::testing::Test {
protected:
    ScreenCaptureTest()
    {
        wxInitAllImageHandlers();
        QV::Test::StoreCapturesAsPng();
        fs::create_directories(temp.path / "captures");
        state = std::make_unique<ApplicationState>(coupling, std::make_unique<ImageLoaderRegistry>(),
                                                   temp.Wide("cache.DB3"));
        view = std::make_unique<NormalView>(coupling, *state);
        viewFrame = new wxFrame(nullptr, wxID_ANY, "view", wxPoint(0, 0), wxSize(400, 300));
        view->Activate(viewFrame);
        EXPECT_TRUE(state->GetFolderState().OpenFolderPath(temp.Wide("captures")));
    }
    ~ScreenCaptureTest() override
    {
        StopScreenCapture(*view);
        for (wxFrame* frame : {viewFrame, coloured})
            if (frame != nullptr)
                frame->Destroy();
        wxTheApp->Yield(true);
    }

    // Shows the window of one colour at that place and size; its X window.
    QV::Platform::ScreenWindow ShowColoured(int x, int y, int width, int height)
    {
        coloured = new wxFrame(nullptr, wxID_ANY, "coloured", wxPoint(x, y), wxSize(width, height), wxBORDER_NONE);
        auto* panel = new wxPanel(coloured);
        panel->SetBackgroundColour(wxColour(kRed, kGreen, kBlue));
        coloured->Show();
        QV::Test::DrawWatch drawn(*coloured);
        EXPECT_TRUE(QV::Test::WaitFor([&] { return drawn.Count() > 0; }));
        gdk_display_sync(gdk_display_get_default());
        return GDK_WINDOW_XID(gtk_widget_get_window(coloured->GetHandle()));
    }

    std::vector<std::string> Files() { return QV::Test::FileNames(temp.path / "captures"); }

    // The capture stored since `before` listed the folder, read by the toolkit's PNG reader.
    wxImage Added(const std::vector<std::string>& before)
    {
        wxImage image;
        for (const std::string& name : Files())
            if (std::find(before.begin(), before.end(), name) == before.end())
                image.LoadFile(wxString((temp.path / "captures" / name).string()), wxBITMAP_TYPE_PNG);
        return image;
    }

    // One capture by the press handler; the picture it stored.
    wxImage Capture(int what, QV::Platform::ScreenWindow window)
    {
        const std::vector<std::string> before = Files();
        OnScreenCapture(CaptureRecord{false, 0, what, view.get()}, window);
        return Added(before);
    }

    static bool IsColoured(const wxImage& image, int x, int y)
    {
        return image.GetRed(x, y) == kRed && image.GetGreen(x, y) == kGreen && image.GetBlue(x, y) == kBlue;
    }

    QV::Test::TempFolder temp;
    QV::Test::ScopedEnv configHome{"XDG_CONFIG_HOME", temp.Native("config")};
    ToolkitGlobalsScope globals;
    QV::Test::FakeImageStateWindows windows;
    QV::Test::RecordingCoupling coupling;
    QV::Test::RecordingMessageBoxHost boxes;
    std::unique_ptr<ApplicationState> state;
    std::unique_ptr<NormalView> view;
    wxFrame* viewFrame = nullptr;
    wxFrame* coloured = nullptr;
    OtherClient client;
};

// Each value of the capture list takes its rectangle: the window named by
// the press (or the desktop without one), its own area, the 200 pixels
// around the pointer kept on the screen, the desktop, the window under the
// pointer; a value outside the list takes the desktop.
TEST_F(ScreenCaptureTest, EachTargetTakesItsRectangle)
{
    const QV::Platform::ScreenWindow window = ShowColoured(300, 200, 240, 160);
    struct Case {
        int what;
        QV::Platform::ScreenWindow window;
        POINT pointer;
        int width;
        int height;
        bool coloured;
    };
    const Case cases[] = {
        {0, window, {10, 10}, 240, 160, true},
        {1, window, {10, 10}, 240, 160, true},
        {0, 0, {10, 10}, kScreenWidth, kScreenHeight, false},
        {2, 0, {50, 50}, 250, 250, false},
        {2, 0, {420, 280}, 400, 400, false},
        {3, window, {10, 10}, kScreenWidth, kScreenHeight, false},
        {4, 0, {420, 280}, 240, 160, true},
        {7, window, {10, 10}, kScreenWidth, kScreenHeight, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "value " << c.what << " pointer " << c.pointer.x << "," << c.pointer.y);
        client.MovePointer(c.pointer.x, c.pointer.y);
        const wxImage image = Capture(c.what, c.window);
        ASSERT_TRUE(image.IsOk());
        EXPECT_EQ(image.GetWidth(), c.width);
        EXPECT_EQ(image.GetHeight(), c.height);
        if (c.coloured) {
            EXPECT_TRUE(IsColoured(image, 0, 0));
            EXPECT_TRUE(IsColoured(image, c.width - 1, c.height - 1));
        }
    }
    // The desktop holds the window where it stands.
    client.MovePointer(10, 10);
    const wxImage desktop = Capture(3, 0);
    EXPECT_TRUE(IsColoured(desktop, 300, 200));
    EXPECT_TRUE(IsColoured(desktop, 539, 359));
    EXPECT_FALSE(IsColoured(desktop, 540, 360));
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(ScreenCaptureTest, AWindowPartlyOffTheScreenIsTakenClipped)
{
    const QV::Platform::ScreenWindow window = ShowColoured(kScreenWidth - 100, kScreenHeight - 60, 240, 160);
    const wxImage image = Capture(0, window);
    ASSERT_TRUE(image.IsOk());
    EXPECT_EQ(image.GetWidth(), 100);
    EXPECT_EQ(image.GetHeight(), 60);
    EXPECT_TRUE(IsColoured(image, 99, 59));
}

// Alt+F11 pressed in another program captures the active window into the
// folder the browser shows, also while the browser's window is hidden (another
// view active); arming again replaces the key, and after the stop another
// program may take the key.
TEST_F(ScreenCaptureTest, TheHotKeyCapturesWhereverItIsPressed)
{
    ShowColoured(300, 200, 240, 160);
    coloured->Raise();
    EXPECT_TRUE(ArmScreenCapture(CaptureRecord{false, 0, 3, view.get()}, 122, true));
    EXPECT_TRUE(ArmScreenCapture(CaptureRecord{false, 0, 3, view.get()}, 122, true));
    EXPECT_FALSE(client.GrabAltF11()) << "the key is held";
    view->Deactivate();
    client.PressAltF11();
    ASSERT_TRUE(QV::Test::WaitFor([&] { return !Files().empty(); }));
    // Every press queued so far is handled: one capture for one press.
    wxTheApp->Yield(true);
    EXPECT_EQ(Files(), std::vector<std::string>{"New Image.png"});
    EXPECT_EQ(Added({}).GetWidth(), kScreenWidth);

    StopScreenCapture(*view);
    StopScreenCapture(*view);
    EXPECT_TRUE(client.GrabAltF11()) << "the key is free again";
    client.UngrabAltF11();
}

// "Start Screen Capture..." answered with the dialog's defaults (Alt+F11):
// refused with string 174 while another program holds the key, armed once
// it is free.
TEST_F(ScreenCaptureTest, AKeyAnotherProgramHoldsCannotBeArmed)
{
    NormalView::StartScreenCaptureHook().Install([](NormalView& v) { return StartScreenCapture(v); });
    NormalView::StopScreenCaptureHook().Install([](NormalView& v) { StopScreenCapture(v); });
    const auto pressOk = [] {
        for (wxWindow* window : wxTopLevelWindows)
            if (auto* dialog = dynamic_cast<wxDialog*>(window); dialog != nullptr && dialog->IsModal()) {
                wxCommandEvent click(wxEVT_BUTTON, CCaptureDlg::IDOK);
                dialog->GetEventHandler()->ProcessEvent(click);
                return;
            }
    };
    ASSERT_TRUE(client.GrabAltF11());
    {
        QV::Test::WhenShown shown(pressOk);
        view->StartScreenCapture();
    }
    EXPECT_FALSE(view->IsCaptureArmed());
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, L"Quorvandale failed to start image capture.");
    // Nothing is left half armed: without Alt the key is still free to take.
    EXPECT_TRUE(ArmScreenCapture(CaptureRecord{false, 0, 3, view.get()}, 122, false));
    StopScreenCapture(*view);

    client.UngrabAltF11();
    {
        QV::Test::WhenShown shown(pressOk);
        view->StartScreenCapture();
    }
    EXPECT_TRUE(view->IsCaptureArmed());
    EXPECT_FALSE(client.GrabAltF11());
    view->StopScreenCapture();
    EXPECT_FALSE(view->IsCaptureArmed());
    EXPECT_TRUE(client.GrabAltF11());
    client.UngrabAltF11();
}

} // namespace
