// The process's module object: it counts the locks that keep the process
// alive (one per live automation object and one held by the main window) and
// runs the shutdown monitor, a thread that, once the last lock is released
// and no new activity came within the time-out, hands the quit of the message
// loop to the user-interface thread. A process started for a client without
// a window ends this way after its last object is released.
#pragma once

#include <atomic>
#include <functional>
#include <thread>

#include "platform/event.h"
#include "platform/win_types.h"

class ServerModule {
public:
    // How the monitor ends the message loop; called on the monitor's thread,
    // so it must only post (wxTheApp->CallAfter).
    using QuitPoster = std::function<void()>;

    ServerModule() = default;
    // Ends the monitor when it still waits; it then posts nothing.
    ~ServerModule();
    ServerModule(const ServerModule&) = delete;
    ServerModule& operator=(const ServerModule&) = delete;

    void SetTimeOut(DWORD milliseconds) { m_timeOut = milliseconds; }
    DWORD GetTimeOut() const { return m_timeOut; }
    void SetPause(DWORD milliseconds) { m_pause = milliseconds; }
    DWORD GetPause() const { return m_pause; }

    // The counts after the change. Releasing the last lock marks activity and
    // wakes the monitor.
    long Lock();
    long Unlock();
    long GetLockCount() const { return m_locks.load(); }
    // The main window gives up its lock as it is destroyed: when it is the
    // only one left, the time-out and the pause become 0 first, so that the
    // loop ends at once and no pause follows.
    void ReleaseWindowLock();

    // Starts the monitor thread; throws std::logic_error when it runs already.
    void StartMonitor(QuitPoster quit);
    bool IsMonitorRunning() const { return m_monitor.joinable(); }

private:
    void Monitor();

    std::atomic<long> m_locks{0};
    std::atomic<DWORD> m_timeOut{5000};
    std::atomic<DWORD> m_pause{1000};
    std::atomic<bool> m_activity{false};
    std::atomic<bool> m_ending{false};
    QV::Platform::Event m_shutdown{false, false};
    QuitPoster m_quit;
    std::thread m_monitor;
};
