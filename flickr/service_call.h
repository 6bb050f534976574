// The photo service's calls made for the user (the methods, the upload's
// request, a photo's transfer) run on a thread of their own, so that the
// windows keep answering while a server is slow or stalls, and the user can
// end them at once. The user-interface thread waits for the call while it
// goes on handling its events, under a progress window whose Cancel cancels
// the call's requests. The window library installs that waiting at start-up
// (InstallServiceCallWindow, the seam "ServiceCallWindow"); without it (a
// trace line says so), and inside a call already running, a call runs on the
// calling thread.
#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/status.h"
#include "platform/event.h"

namespace QV::Platform {
class InternetRequest;
}

// Cancels the requests of one call. Any thread.
class ServiceCallCancel {
public:
    // Every request under way fails at once, and so does each one opened
    // from now on.
    void Cancel();
    bool IsCancelled() const { return m_cancelled.load(); }

    // The call whose requests this thread opens: the token of the call that
    // runs on it, null outside one.
    static ServiceCallCancel* Current();

    // Holds a request under the token for its lifetime (cancelled at once
    // when the token already is).
    class Registration {
    public:
        Registration(ServiceCallCancel* cancel, QV::Platform::InternetRequest& request);
        ~Registration();
        Registration(const Registration&) = delete;
        Registration& operator=(const Registration&) = delete;

    private:
        ServiceCallCancel* m_cancel;
        QV::Platform::InternetRequest& m_request;
    };

private:
    std::atomic<bool> m_cancelled{false};
    std::mutex m_lock;
    std::set<QV::Platform::InternetRequest*> m_requests;
};

// Makes a token the calling thread's current one while it lives.
class ServiceCallScope {
public:
    explicit ServiceCallScope(ServiceCallCancel& cancel);
    ~ServiceCallScope();
    ServiceCallScope(const ServiceCallScope&) = delete;
    ServiceCallScope& operator=(const ServiceCallScope&) = delete;

private:
    ServiceCallCancel* m_previous;
};

// One call running on a thread of its own, as the waiting user-interface
// thread sees it. The call reports to a stand-in status: its Progress and its
// texts wait for Forward, its IsCancelled is the token's.
class ServiceCallThread {
public:
    using Call = std::function<void(QV::IStatus& status)>;

    // Starts the call at once.
    explicit ServiceCallThread(Call call);
    // Cancels a call still running and waits for its end.
    ~ServiceCallThread();
    ServiceCallThread(const ServiceCallThread&) = delete;
    ServiceCallThread& operator=(const ServiceCallThread&) = delete;

    // Waits at most `milliseconds` for the call's end; true once it ended.
    bool WaitForEnd(uint32_t milliseconds);
    void Cancel() { m_cancel.Cancel(); }
    bool IsCancelled() const { return m_cancel.IsCancelled(); }
    // Hands what the call reported since the last time to `status`, in the
    // order it came (Progress only as its latest).
    void Forward(QV::IStatus& status);
    // After the end: throws again what the call threw.
    void Finish();

private:
    class Relay;

    ServiceCallCancel m_cancel;
    std::unique_ptr<Relay> m_relay;
    QV::Platform::Event m_ended{true, false};
    std::exception_ptr m_exception;
    std::thread m_thread;
};

// How the user-interface thread waits for a call: the window library's.
class IServiceCallWindow {
public:
    // Runs the call's thread to its end while the user-interface thread goes
    // on handling its events. `status` is the caller's progress window, which
    // takes the call's reports and whose Cancel cancels it; without one a
    // window of the waiting's own does, shown when the call takes more than a
    // moment. A call made on another thread just waits.
    virtual void Wait(ServiceCallThread& call, QV::IStatus* status) = 0;

protected:
    ~IServiceCallWindow() = default;
};

// Installs the waiting (null removes it); at start-up, before any call.
void InstallServiceCallWindow(IServiceCallWindow* window);

// Runs `call` as a call made for the user (see above), reporting to the
// caller's progress window `status`. False when the user cancelled it.
bool RunServiceCall(QV::IStatus& status, const std::function<void(QV::IStatus&)>& call);
// The same under a progress window of its own.
bool RunServiceCall(const std::function<void()>& call);
