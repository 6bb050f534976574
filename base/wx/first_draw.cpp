#include "base/wx/first_draw.h"

#include <utility>

#include <gtk/gtk.h>
#include <wx/toplevel.h>

namespace QV {
namespace {

struct PendingDraw {
    wxTopLevelWindow* window;
    std::function<void()> then;
    gulong handler = 0;
};

// Connected after the window's own drawing: the top-level window draws its
// child windows from its own handler, so by now the whole window is drawn.
gboolean OnDrawn(GtkWidget* widget, cairo_t*, gpointer data)
{
    auto* pending = static_cast<PendingDraw*>(data);
    wxTopLevelWindow* window = pending->window;
    std::function<void()> then = std::move(pending->then);
    // Frees `pending` (the handler's data).
    g_signal_handler_disconnect(widget, pending->handler);
    // Not run inside the toolkit's drawing: what it does (and any exception
    // it throws) belongs to the event loop. Posted to the window, so that it
    // is dropped should the window go first.
    window->CallAfter(std::move(then));
    return FALSE;
}

void FreePending(gpointer data, GClosure*) { delete static_cast<PendingDraw*>(data); }

} // namespace

void CallAfterFirstDraw(wxTopLevelWindow& window, std::function<void()> then)
{
    auto* pending = new PendingDraw{&window, std::move(then)};
    pending->handler = g_signal_connect_data(window.GetHandle(), "draw", G_CALLBACK(OnDrawn), pending, FreePending,
                                             G_CONNECT_AFTER);
}

} // namespace QV
