// Work that should wait until a window is on screen: the first picture of a
// window is what a user waits for at start-up, and work on other threads
// (a module loaded, a network request) competes with it for the cores and the
// dynamic loader.
#pragma once

#include <functional>

class wxTopLevelWindow;

namespace QV {

// Runs `then` once on the UI thread, from the event loop, after the toolkit
// has drawn the window's contents for the first time from now on. Nothing
// runs when the window is destroyed before it draws or before the event loop
// comes to the work.
void CallAfterFirstDraw(wxTopLevelWindow& window, std::function<void()> then);

} // namespace QV
