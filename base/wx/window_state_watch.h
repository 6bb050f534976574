// Tells a top-level window's state as the window manager confirms it:
// maximised, full screen and iconised, each time one of them changes. The
// toolkit reports only some of these changes, and reports none of them when
// the window manager has not answered yet.
#pragma once

#include <functional>

#include <wx/toplevel.h>

namespace QV {

class WindowStateWatch {
public:
    using Listener = std::function<void(bool maximized, bool fullScreen, bool iconized)>;

    // Listens until it goes (or the window does).
    WindowStateWatch(wxTopLevelWindow& window, Listener listener);
    ~WindowStateWatch();
    WindowStateWatch(const WindowStateWatch&) = delete;
    WindowStateWatch& operator=(const WindowStateWatch&) = delete;

    // True when a window manager that keeps windows' maximised and full
    // screen states runs: it answers a request for them later. Without one,
    // the toolkit makes the change itself, at once.
    static bool WindowManagerAnswers();

    // While it lives, WindowManagerAnswers says `answers`: a test plays a
    // window manager that answers late, in the order it chooses.
    class AssumedWindowManager {
    public:
        explicit AssumedWindowManager(bool answers);
        ~AssumedWindowManager();
        AssumedWindowManager(const AssumedWindowManager&) = delete;
        AssumedWindowManager& operator=(const AssumedWindowManager&) = delete;
    };

    // Asks the window manager to maximise the window once it is on the
    // screen. Asked before, a window manager may flag the window maximised
    // and still leave it at its size; asked after the window took its normal
    // place, it also has that place to restore the window to.
    static void MaximizeWhenMapped(wxTopLevelWindow& window);

private:
    // A GTK signal handler: false lets the toolkit's own handlers run too.
    static int OnStateEvent(void* widget, void* event, void* self);

    wxTopLevelWindow& m_window;
    Listener m_listener;
    unsigned long m_handler = 0;
};

} // namespace QV
