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
// A wait that cannot be made.
constexpr uint32_t WAIT_FAILED = 0xFFFFFFFFu;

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

    // Something that must hear of every Set besides the waiters of WaitForAny
    // (a thread that sleeps in another loop, such as a GLib main context).
    // `wake` runs inside Set under the events' lock: it must neither wait nor
    // touch an event. The waker is not owned; remove it before it goes.
    struct Waker {
        void (*wake)(void* context);
        void* context;
    };
    void AddWaker(const Waker* waker);
    void RemoveWaker(const Waker* waker);

    // WAIT_OBJECT_0 + the index of the first signalled event, or WAIT_TIMEOUT.
    // An automatic-reset event that satisfies the wait is reset.
    static uint32_t WaitForAny(const std::vector<Event*>& events, uint32_t milliseconds = INFINITE_WAIT);

private:
    bool m_manualReset;
    bool m_signalled;
    std::vector<const Waker*> m_wakers;
};

} // namespace QV::Platform
