// Events with manual or automatic reset and a wait on several of them with a
// time-out: what every worker thread waits on (its wake event and the shared
// stop event).
#pragma once

#include <cstdint>
#include <vector>

namespace QV::Platform {

constexpr uint32_t INFINITE_WAIT = 0xFFFFFFFFu;
constexpr uint32_t WAIT_OBJECT_0 = 0;
constexpr uint32_t WAIT_TIMEOUT = 258;

class Event {
public:
    // A manual-reset event stays signalled until Reset; an automatic-reset event
    // lets exactly one waiter through and then is not signalled again.
    explicit Event(bool manualReset, bool initiallySignalled = false);
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void Set();
    void Reset();
    bool IsManualReset() const { return m_manualReset; }

    // True when the event was (or became) signalled within `milliseconds`.
    bool Wait(uint32_t milliseconds = INFINITE_WAIT);

    // WAIT_OBJECT_0 + the index of the first signalled event, or WAIT_TIMEOUT.
    // An automatic-reset event that satisfies the wait is reset.
    static uint32_t WaitForAny(const std::vector<Event*>& events, uint32_t milliseconds = INFINITE_WAIT);

private:
    bool m_manualReset;
    bool m_signalled;
};

} // namespace QV::Platform
