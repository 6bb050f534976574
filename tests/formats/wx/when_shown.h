// Runs a test's step inside a dialog's modal loop once the dialog shows: the
// toolkit's timers run in any event loop. Lives on the test's stack, so that
// nothing is left behind when the loop has ended.
#pragma once

#include <functional>
#include <utility>

#include <wx/timer.h>

namespace QV::Test {

class WhenShown {
public:
    // The chooser of the save dialog fills itself from idle handlers, so its
    // tests wait a little longer.
    explicit WhenShown(std::function<void()> step, int delayMilliseconds = 100) : m_step(std::move(step))
    {
        m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { m_step(); });
        m_timer.StartOnce(delayMilliseconds);
    }

private:
    std::function<void()> m_step;
    wxTimer m_timer;
};

} // namespace QV::Test
