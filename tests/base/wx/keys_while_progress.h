// Keys pressed at a window while a job's progress windows show, as the
// display server hands them to the program: the keys meant for the n-th
// progress window are queued as it shows, so that they reach the program's
// event handling before that window's job is done, without any wait.
#pragma once

#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

#include <gtk/gtk.h>
#include <wx/event.h>
#include <wx/window.h>

#include "base/wx/progress_dlg.h"

namespace QV::Test {

// A key pressed at the window, queued for the toolkit's next look at its
// events, which routes it as it routes the keyboard's keys (to a window that
// holds a grab, say). `modifiers` are GDK's (GDK_SHIFT_MASK).
inline void QueueKeyPress(wxWindow& window, guint keyval, guint modifiers = 0)
{
    GdkWindow* target = gtk_widget_get_window(window.GetHandle());
    GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
    event->key.window = GDK_WINDOW(g_object_ref(target));
    event->key.keyval = keyval;
    event->key.state = modifiers;
    event->key.time = GDK_CURRENT_TIME;
    gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_window_get_display(target))));
    gdk_event_put(event);
    gdk_event_free(event);
}

struct QueuedKey {
    enum At { MainWindow, ProgressWindow };
    QueuedKey(guint keyval, guint modifiers = 0, At at = MainWindow) : keyval(keyval), modifiers(modifiers), at(at) {}
    guint keyval;
    guint modifiers;
    At at;
};

class KeysWhileProgress : public wxEventFilter {
public:
    // The keys for each progress window, in the order they show, pressed at
    // `window` (the main window) or at the progress window.
    KeysWhileProgress(wxWindow& window, std::vector<std::vector<QueuedKey>> keys)
        : m_window(window), m_keys(std::move(keys))
    {
        wxEvtHandler::AddFilter(this);
    }
    ~KeysWhileProgress() override { wxEvtHandler::RemoveFilter(this); }
    KeysWhileProgress(const KeysWhileProgress&) = delete;
    KeysWhileProgress& operator=(const KeysWhileProgress&) = delete;

    int FilterEvent(wxEvent& event) override
    {
        auto* progress = dynamic_cast<CProgressDlg*>(event.GetEventObject());
        if (event.GetEventType() == wxEVT_SHOW && static_cast<wxShowEvent&>(event).IsShown() && progress != nullptr) {
            if (onShown)
                onShown();
            if (shown < m_keys.size())
                for (const QueuedKey& key : m_keys[shown])
                    QueueKeyPress(key.at == QueuedKey::MainWindow ? m_window : *progress, key.keyval, key.modifiers);
            ++shown;
        }
        return Event_Skip;
    }

    // How many progress windows showed.
    std::size_t shown = 0;
    // Called as each progress window shows, before its job starts.
    std::function<void()> onShown;

private:
    wxWindow& m_window;
    std::vector<std::vector<QueuedKey>> m_keys;
};

} // namespace QV::Test
