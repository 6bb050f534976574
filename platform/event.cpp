#include "platform/event.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace QV::Platform {
namespace {

// One lock and one condition for all events keeps a wait on several events
// simple and free of lost wake-ups; events are set rarely, so contention is low.
// Both are made once and never destroyed: a worker whose stop timed out may
// still wait on or set an event while the process exits, after every static
// object is gone.
std::mutex& EventMutex()
{
    static std::mutex* const mutex = new std::mutex;
    return *mutex;
}

std::condition_variable& EventCondition()
{
    static std::condition_variable* const condition = new std::condition_variable;
    return *condition;
}

} // namespace

Event::Event(bool manualReset, bool initiallySignalled)
    : m_manualReset(manualReset), m_signalled(initiallySignalled)
{
}

void Event::Set()
{
    {
        std::lock_guard lock(EventMutex());
        m_signalled = true;
        for (const Waker* waker : m_wakers)
            waker->wake(waker->context);
    }
    EventCondition().notify_all();
}

void Event::AddWaker(const Waker* waker)
{
    std::lock_guard lock(EventMutex());
    m_wakers.push_back(waker);
}

void Event::RemoveWaker(const Waker* waker)
{
    std::lock_guard lock(EventMutex());
    std::erase(m_wakers, waker);
}

void Event::Reset()
{
    std::lock_guard lock(EventMutex());
    m_signalled = false;
}

bool Event::Wait(uint32_t milliseconds)
{
    return WaitForAny({this}, milliseconds) == WAIT_OBJECT_0;
}

uint32_t Event::WaitForAny(const std::vector<Event*>& events, uint32_t milliseconds)
{
    if (events.empty())
        throw std::invalid_argument("Event::WaitForAny needs at least one event");

    std::unique_lock lock(EventMutex());
    auto findSignalled = [&]() -> int {
        for (std::size_t i = 0; i < events.size(); ++i)
            if (events[i]->m_signalled)
                return static_cast<int>(i);
        return -1;
    };

    int index = findSignalled();
    // A zero time-out only looks: a timed wait, even one whose time is already
    // over, sleeps in the kernel for at least the timer slack and gives the
    // core away, which made every cancel check of a decode a context switch.
    if (index < 0 && milliseconds > 0) {
        auto ready = [&] { return (index = findSignalled()) >= 0; };
        if (milliseconds == INFINITE_WAIT)
            EventCondition().wait(lock, ready);
        else
            EventCondition().wait_for(lock, std::chrono::milliseconds(milliseconds), ready);
    }
    if (index < 0)
        return WAIT_TIMEOUT;
    if (!events[index]->m_manualReset)
        events[index]->m_signalled = false;
    return WAIT_OBJECT_0 + static_cast<uint32_t>(index);
}

} // namespace QV::Platform
