// The base of every long-lived worker thread (thumbnail decoder, folder watcher,
// thumbnail-cache writer, photo-service thread) and the process's shared stop
// event. Owners hold a thread as RefPtr<RefObj<T>>, call Start once the object
// is complete, and stop it through the stop flag and the shared stop event
// g_StopEvent (base/process_globals.h).
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

#include "base/referenced.h"
#include "platform/event.h"
#include "platform/thread_priority.h"

namespace QV {

class Thread : public Referenced {
public:
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Starts the thread, which calls Run 100 ms later. The thread holds a
    // reference of its own until Run has returned, so the object outlives its
    // thread even when the owner drops it after a stop that timed out.
    // Throws std::logic_error when called twice, std::system_error when the
    // system cannot start a thread.
    void Start();

    void RequestStop() { m_stop.store(true); }
    bool IsStopRequested() const { return m_stop.load(); }

    // True when Run has returned (or the thread was never started) within the
    // time-out; the thread has then ended completely.
    bool WaitForEnd(uint32_t milliseconds);

protected:
    Thread() = default;
    // Joins a thread that is still at its end. When the owner let go of a
    // thread that was still running, the thread drops the last reference
    // itself and detaches.
    ~Thread() override;

    virtual void Run() = 0;

    // Applied when the thread starts; a derived class may change it before Start.
    int m_priority = Platform::THREAD_PRIORITY_LOWEST;

private:
    static void ThreadProc(Thread* self);

    std::thread m_thread;
    std::mutex m_joinMutex;
    std::atomic<bool> m_stop{false};
    Platform::Event m_ended{true};
    bool m_started = false;
};

} // namespace QV
