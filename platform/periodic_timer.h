// A clock that calls a function every period on the thread that runs the
// default main loop (the toolkit's thread), from Start until Stop or its end:
// the window timer of a frame that ticks all the time. Unlike the toolkit's
// own timer it wakes nothing else: the toolkit's timer has the toolkit send
// idle events through every window after each tick, which at twenty ticks a
// second is most of what a program at rest costs. Main-loop thread only.
#pragma once

#include <functional>

namespace QV::Platform {

class PeriodicTimer {
public:
    explicit PeriodicTimer(std::function<void()> tick);
    ~PeriodicTimer();
    PeriodicTimer(const PeriodicTimer&) = delete;
    PeriodicTimer& operator=(const PeriodicTimer&) = delete;

    // Ticks every `milliseconds` from now on (a running clock starts again).
    void Start(unsigned milliseconds);
    // No tick from now on; also from within a tick.
    void Stop();
    bool IsRunning() const { return m_source != 0; }

private:
    static int OnTimeout(void* timer);

    std::function<void()> m_tick;
    unsigned m_source = 0;
};

} // namespace QV::Platform
