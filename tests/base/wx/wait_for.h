// Waiting in a window test: the toolkit's events run until what the test waits
// for has happened (a condition, or a window painted once laid out). A loaded machine may be slow by seconds, so the limit is
// generous; it only turns a hang into a failure that says what never came.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/toplevel.h>
#include <wx/window.h>

namespace QV::Test {

// Long enough for any step of a window test on a loaded machine, short enough
// that a test waiting for something that never comes fails before ctest's
// time-out ends the whole program.
inline constexpr std::chrono::milliseconds kWaitLimit = std::chrono::seconds(30);

// Lets the toolkit handle events until the condition holds; false when the
// limit passed first.
inline bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit = kWaitLimit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        wxTheApp->Yield(true);
        // Gives the display server and worker threads the processor between looks.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Counts the paints of a window's top-level window from its making on. GTK
// lays a window out before it paints it, and a window shown but not yet laid
// out (its size still on the way from the display server) draws nothing.
class DrawWatch {
public:
    explicit DrawWatch(wxWindow& window)
        : m_toplevel(GTK_WIDGET(g_object_ref(gtk_widget_get_toplevel(window.GetHandle())))),
          m_handler(g_signal_connect_after(m_toplevel, "draw", G_CALLBACK(OnDraw), this))
    {
    }
    ~DrawWatch()
    {
        g_signal_handler_disconnect(m_toplevel, m_handler);
        g_object_unref(m_toplevel);
    }
    DrawWatch(const DrawWatch&) = delete;
    DrawWatch& operator=(const DrawWatch&) = delete;

    int Count() const { return m_count; }

private:
    static gboolean OnDraw(GtkWidget*, cairo_t*, gpointer self)
    {
        ++static_cast<DrawWatch*>(self)->m_count;
        return FALSE;
    }

    GtkWidget* m_toplevel;
    gulong m_handler;
    int m_count = 0;
};

// Asks the window's top-level window to paint and waits until it has: it is
// then laid out, with whatever was changed before the call; false when it
// never painted within the limit.
inline bool WaitUntilDrawn(wxWindow& window, std::chrono::milliseconds limit = kWaitLimit)
{
    const DrawWatch watch(window);
    wxGetTopLevelParent(&window)->Refresh();
    return WaitFor([&] { return watch.Count() > 0; }, limit);
}

} // namespace QV::Test
