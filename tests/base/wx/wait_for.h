// Waiting in a window test: the toolkit's events run until what the test waits
// for has happened. A loaded machine may be slow by seconds, so the limit is
// generous; it only turns a hang into a failure that says what never came.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

#include <wx/app.h>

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

} // namespace QV::Test
