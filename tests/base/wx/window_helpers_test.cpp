/*
 * Checks the window helpers on real wx windows under GTK: which controls count as edit fields,
 * what a FocusGuard takes and gives back, and how pointer and window positions map to the screen.
 * FramePtr owns each frame, and the controls created with a bare new belong to their frame. The
 * toolkit works asynchronously, so the tests run its event loop until a state is reached, within a
 * limit. The two placement tests speak to the X server directly and are skipped on another kind of
 * display.
 */
#include "base/wx/window_helpers.h"

#include <gtest/gtest.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/display.h>
#include <wx/frame.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <memory>

#include "base/wx/frame_ptr.h"
#include "base/wx/wait_for.h"

namespace {

using QV::Test::FramePtr;

TEST(WindowHelpers, TextFieldsAreEditControls)
{
    FramePtr frame(new wxFrame(nullptr, wxID_ANY, "edit"));
    EXPECT_TRUE(QV::IsEditControl(new wxTextCtrl(frame.get(), wxID_ANY)));
    // Read-only text still counts as an edit control, while a read-only combo box, a pure
    // drop-down list, does not.
    EXPECT_TRUE(QV::IsEditControl(new wxTextCtrl(frame.get(), wxID_ANY, "", wxDefaultPosition, wxDefaultSize,
                                                 wxTE_MULTILINE | wxTE_READONLY)));
    EXPECT_TRUE(QV::IsEditControl(new wxComboBox(frame.get(), wxID_ANY)));
    EXPECT_FALSE(QV::IsEditControl(new wxComboBox(frame.get(), wxID_ANY, "", wxDefaultPosition, wxDefaultSize, 0,
                                                  nullptr, wxCB_READONLY)));
    EXPECT_FALSE(QV::IsEditControl(new wxButton(frame.get(), wxID_ANY, "OK")));
    EXPECT_FALSE(QV::IsEditControl(frame.get()));
    EXPECT_FALSE(QV::IsEditControl(nullptr));
}

TEST(WindowHelpers, FocusGuardGivesTheMouseCaptureBack)
{
    FramePtr frame(new wxFrame(nullptr, wxID_ANY, "capture"));
    frame->Show();
    auto* owner = new wxTextCtrl(frame.get(), wxID_ANY);
    owner->CaptureMouse();
    ASSERT_EQ(wxWindow::GetCapture(), owner);
    {
        // The guard takes the capture away when it is made and restores it when its block ends, so
        // both states are checked around the closing brace.
        QV::FocusGuard guard;
        EXPECT_EQ(wxWindow::GetCapture(), nullptr);  // free for a modal dialog
    }
    EXPECT_EQ(wxWindow::GetCapture(), owner);
    // wx asserts when a window is destroyed while it still holds the capture, so it is released
    // before the frame goes.
    owner->ReleaseMouse();
}

TEST(WindowHelpers, FocusGuardOutlivesTheWindowsItRemembers)
{
    FramePtr frame(new wxFrame(nullptr, wxID_ANY, "gone"));
    frame->Show();
    auto* owner = new wxTextCtrl(frame.get(), wxID_ANY);
    owner->CaptureMouse();
    {
        QV::FocusGuard guard;
        // The guard has already taken the capture, so the control can be deleted here; at the end
        // of the block the guard must find it gone rather than give the capture to a dead window.
        delete owner;  // the window closes while the dialog is up
    }
    EXPECT_EQ(wxWindow::GetCapture(), nullptr);
}

TEST(WindowHelpers, PointsOffEveryDisplayComeBackOntoOne)
{
    ASSERT_GE(wxDisplay::GetCount(), 1u);
    const wxRect work = wxDisplay(0u).GetClientArea();
    const wxRect bounds = wxDisplay(0u).GetGeometry();
    EXPECT_EQ(QV::ClampXToWorkArea({bounds.GetLeft() + 5, bounds.GetTop() + 5}), bounds.GetLeft() + 5);
    // Only the x coordinate is clamped, and the limit is one past the last column: a work area
    // from 0 with width 1280 gives 1280, not 1279.
    EXPECT_EQ(QV::ClampXToWorkArea({bounds.GetRight() + 5000, bounds.GetTop() + 5}), work.GetLeft() + work.GetWidth());
}

TEST(WindowHelpers, ThePointerIsFoundOnlyInAWindowOnScreen)
{
    FramePtr frame(new wxFrame(nullptr, wxID_ANY, "pointer", wxPoint(40, 30), wxSize(200, 100)));
    auto* pane = new wxWindow(frame.get(), wxID_ANY);
    POINT point{-7, -7};
    EXPECT_FALSE(QV::GetCursorPosIn(*pane, point));  // not yet shown: nothing to convert from
    // A failed call leaves the caller's point untouched.
    EXPECT_EQ(point.x, -7);

    frame->Show();
    ASSERT_TRUE(QV::GetCursorPosIn(*pane, point));
    const wxPoint expected = pane->ScreenToClient(wxGetMousePosition());
    EXPECT_EQ(point.x, expected.x);
    EXPECT_EQ(point.y, expected.y);
}

// A window manager puts each top-level window into a frame of its own, where
// the window sits at (0, 0); a window shown where the manager had nothing to
// move only ever hears of that place inside the frame.
TEST(WindowHelpers, AFramedWindowIsWhereItsFrameIsOnTheScreen)
{
    FramePtr frame(new wxFrame(nullptr, wxID_ANY, "framed", wxPoint(300, 200), wxSize(200, 100)));
    frame->Show();
    GtkWidget* widget = frame->GetHandle();
    // The GDK window and its X id are asked for only after mapping, since a widget has no window
    // before it is realized.
    ASSERT_TRUE(QV::Test::WaitFor([&] { return gtk_widget_get_mapped(widget) != FALSE; }));
    GdkWindow* own = gtk_widget_get_window(widget);
    if (!GDK_IS_X11_WINDOW(own))
        GTEST_SKIP() << "not an X display";
    Display* display = GDK_WINDOW_XDISPLAY(own);
    const Window client = GDK_WINDOW_XID(own);
    const Window root = DefaultRootWindow(display);
    // The border plays the window manager's frame. With the client at (0, 0) inside it and no
    // border width, the client's place on the screen is 250 + 0, 150 + 0, which differs from both
    // the asked (300, 200) and the reported (0, 0).
    const Window border = XCreateSimpleWindow(display, root, 250, 150, 220, 130, 0, 0, 0);
    XMapWindow(display, border);
    XReparentWindow(display, client, border, 10, 10);
    XMoveWindow(display, client, 0, 0);  // the configure event says (0, 0)
    XSync(display, False);
    // XSync only brings the server up to date; GDK learns of the move when it handles the event,
    // and the helper must be tried in that state.
    ASSERT_TRUE(QV::Test::WaitFor([&] {
        int x = -1;
        int y = -1;
        gdk_window_get_position(own, &x, &y);
        return x == 0 && y == 0;
    }));

    const wxRect rect = QV::GetScreenRect(*frame);
    EXPECT_EQ(rect.GetPosition(), wxPoint(250, 150));
    EXPECT_EQ(rect.GetSize(), frame->GetSize());

    // Destroying an X window destroys its children too, so the client goes back to the root first.
    XReparentWindow(display, client, root, 300, 200);
    XDestroyWindow(display, border);
    XSync(display, False);
}

// A window manager that places a framed window of its own accord as it maps
// it (openbox puts it in the screen's corner): asked once more, it goes where
// the program asked.
TEST(WindowHelpers, AWindowPlacedElsewhereAsItShowsGoesToTheAskedPlace)
{
    FramePtr frame(new wxFrame(nullptr, wxID_ANY, "placed", wxPoint(300, 200), wxSize(200, 100)));
    GtkWidget* widget = frame->GetHandle();
    // The plus sign turns the lambda into a plain function pointer, which the G_CALLBACK cast
    // needs. Returning FALSE lets further handlers of the event run.
    const auto placeInTheCorner = +[](GtkWidget* mapped, GdkEvent*, gpointer) -> gboolean {
        GdkWindow* own = gtk_widget_get_window(mapped);
        if (GDK_IS_X11_WINDOW(own)) {
            XMoveWindow(GDK_WINDOW_XDISPLAY(own), GDK_WINDOW_XID(own), 0, 0);
            XSync(GDK_WINDOW_XDISPLAY(own), False);
        }
        return FALSE;
    };
    // Handlers run in the order they were connected, so the corner move comes before whatever
    // KeepPlaceWhenShown may add to this signal.
    g_signal_connect(widget, "map-event", G_CALLBACK(placeInTheCorner), nullptr);
    QV::KeepPlaceWhenShown(*frame, wxPoint(300, 200));
    frame->Show();
    ASSERT_TRUE(QV::Test::WaitFor([&] { return gtk_widget_get_mapped(widget) != FALSE; }));
    if (!GDK_IS_X11_WINDOW(gtk_widget_get_window(widget)))
        GTEST_SKIP() << "not an X display";
    EXPECT_TRUE(QV::Test::WaitFor([&] { return QV::GetScreenRect(*frame).GetPosition() == wxPoint(300, 200); }))
        << QV::GetScreenRect(*frame).GetPosition().x << "," << QV::GetScreenRect(*frame).GetPosition().y;
}

TEST(WindowHelpers, FocusGuardGivesTheFocusBack)
{
    FramePtr frame(new wxFrame(nullptr, wxID_ANY, "focus"));
    auto* first = new wxTextCtrl(frame.get(), wxID_ANY, "", wxPoint(0, 0));
    auto* second = new wxTextCtrl(frame.get(), wxID_ANY, "", wxPoint(0, 40));
    frame->Show();
    frame->Raise();
    first->SetFocus();
    // Focus arrives through events, so up to 50 passes are allowed before the assertion decides.
    for (int i = 0; i < 50 && wxWindow::FindFocus() != first; ++i)
        wxYield();
    ASSERT_EQ(wxWindow::FindFocus(), first);
    {
        QV::FocusGuard guard;
        second->SetFocus();
        for (int i = 0; i < 50 && wxWindow::FindFocus() != second; ++i)
            wxYield();
        ASSERT_EQ(wxWindow::FindFocus(), second);
    }
    EXPECT_EQ(wxWindow::FindFocus(), first);
}

} // namespace
