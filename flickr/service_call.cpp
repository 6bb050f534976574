/*
 * Runs a blocking service call on a thread of its own while the calling thread waits in the
 * installed window, and lets a cancel reach the requests registered with the call. What the call
 * reports is queued by a Relay and delivered by Forward on the waiting thread; Finish then joins
 * and passes on what the call threw. A thread-local pointer to the running call's token makes a
 * nested RunServiceCall run in place. With no window installed the call runs directly on the
 * calling thread.
 */
#include "flickr/service_call.h"

#include <optional>
#include <utility>

#include "platform/internet_request.h"
#include "platform/seam.h"

namespace {

thread_local ServiceCallCancel* t_currentServiceCall = nullptr;

QV::Seam<IServiceCallWindow*> g_serviceCallWindow{"ServiceCallWindow"};

} // namespace

void ServiceCallCancel::Cancel()
{
    // The flag is set before the lock is taken, and a Registration inserts its request before it
    // reads the flag. So either this loop finds the request or the Registration sees the cancel;
    // when both happen the request is cancelled twice. Holding the lock keeps a request registered
    // while the loop uses it.
    m_cancelled.store(true);
    const std::lock_guard lock(m_lock);
    for (QV::Platform::InternetRequest* request : m_requests)
        request->Cancel();
}

ServiceCallCancel* ServiceCallCancel::Current() { return t_currentServiceCall; }

ServiceCallCancel::Registration::Registration(ServiceCallCancel* cancel, QV::Platform::InternetRequest& request)
    : m_cancel(cancel), m_request(request)
{
    if (m_cancel == nullptr)
        return;
    const std::lock_guard lock(m_cancel->m_lock);
    m_cancel->m_requests.insert(&m_request);
    // A cancel that came before the request was held.
    if (m_cancel->IsCancelled())
        m_request.Cancel();
}

ServiceCallCancel::Registration::~Registration()
{
    if (m_cancel == nullptr)
        return;
    const std::lock_guard lock(m_cancel->m_lock);
    m_cancel->m_requests.erase(&m_request);
}

ServiceCallScope::ServiceCallScope(ServiceCallCancel& cancel) : m_previous(t_currentServiceCall)
{
    t_currentServiceCall = &cancel;
}

ServiceCallScope::~ServiceCallScope() { t_currentServiceCall = m_previous; }

// The call's status: what it reports waits here for the user-interface
// thread, which alone may touch the real one.
class ServiceCallThread::Relay final : public QV::IStatus {
public:
    explicit Relay(const ServiceCallCancel& cancel) : m_cancel(cancel) {}

    void SetItemText(const std::wstring& text) override { Queue(&IStatus::SetItemText, text); }
    void SetItemName(const std::wstring& text) override { Queue(&IStatus::SetItemName, text); }
    void SetItemError(const std::wstring& text) override { Queue(&IStatus::SetItemError, text); }
    void SetStatusText(const std::wstring& text) override { Queue(&IStatus::SetStatusText, text); }
    void AddItem(const std::wstring& name) override { Queue(&IStatus::AddItem, name); }
    void SetMessageText(const std::wstring& text) override { Queue(&IStatus::SetMessageText, text); }
    void Progress(int position, int total) override
    {
        const std::lock_guard lock(m_lock);
        // Only the newest position is kept: 1, 2 and 3 of 10 reported between two Forward calls
        // arrive as 3 of 10 alone.
        m_progress = {position, total};
    }
    void ItemProgress(int position, int total) override
    {
        const std::lock_guard lock(m_lock);
        m_itemProgress = {position, total};
    }
    bool IsCancelled() override { return m_cancel.IsCancelled(); }

    void Forward(QV::IStatus& status)
    {
        std::vector<std::function<void(QV::IStatus&)>> texts;
        std::optional<std::pair<int, int>> progress;
        std::optional<std::pair<int, int>> itemProgress;
        {
            // Everything is taken under the lock but delivered after its release, so the call's
            // thread is not held up while the real status updates. Texts keep their order;
            // progress follows them, even if it was reported earlier.
            const std::lock_guard lock(m_lock);
            texts.swap(m_texts);
            progress = std::exchange(m_progress, std::nullopt);
            itemProgress = std::exchange(m_itemProgress, std::nullopt);
        }
        for (const auto& text : texts)
            text(status);
        if (progress)
            status.Progress(progress->first, progress->second);
        if (itemProgress)
            status.ItemProgress(itemProgress->first, itemProgress->second);
    }

private:
    void Queue(void (IStatus::*set)(const std::wstring&), const std::wstring& text)
    {
        const std::lock_guard lock(m_lock);
        // The text is captured by value, as the caller's string may be gone when Forward runs.
        m_texts.push_back([set, text](QV::IStatus& status) { (status.*set)(text); });
    }

    const ServiceCallCancel& m_cancel;
    std::mutex m_lock;
    std::vector<std::function<void(QV::IStatus&)>> m_texts;
    std::optional<std::pair<int, int>> m_progress;
    std::optional<std::pair<int, int>> m_itemProgress;
};

ServiceCallThread::ServiceCallThread(Call call) : m_relay(std::make_unique<Relay>(m_cancel))
{
    m_thread = std::thread([this, call = std::move(call)] {
        {
            const ServiceCallScope scope(m_cancel);
            try {
                call(*m_relay);
            } catch (...) {
                // Thrown again on the waiting thread (Finish).
                m_exception = std::current_exception();
            }
        }
        // Set last, after a thrown exception is stored and the scope is closed, so a waiter woken
        // by it finds the call over.
        m_ended.Set();
    });
}

ServiceCallThread::~ServiceCallThread()
{
    // Still joinable when Finish was not reached, as when the window's Wait throws. The thread
    // uses this object's members, so it has to end before they go.
    if (m_thread.joinable()) {
        m_cancel.Cancel();
        m_thread.join();
    }
}

bool ServiceCallThread::WaitForEnd(uint32_t milliseconds) { return m_ended.Wait(milliseconds); }

void ServiceCallThread::Forward(QV::IStatus& status) { m_relay->Forward(status); }

void ServiceCallThread::Finish()
{
    // Joined first, so that m_exception is no longer being written when it is read; the exchange
    // below keeps a second Finish from throwing it again.
    if (m_thread.joinable())
        m_thread.join();
    if (m_exception)
        std::rethrow_exception(std::exchange(m_exception, nullptr));
}

void InstallServiceCallWindow(IServiceCallWindow* window)
{
    if (window != nullptr)
        g_serviceCallWindow.Install(window);
    else
        g_serviceCallWindow.Reset();
}

bool RunServiceCall(QV::IStatus& status, const std::function<void(QV::IStatus&)>& call)
{
    // Inside a call already running, on its thread: its token goes on.
    if (ServiceCallCancel* current = ServiceCallCancel::Current()) {
        call(status);
        return !current->IsCancelled();
    }
    IServiceCallWindow* window = g_serviceCallWindow.Get();
    if (window == nullptr) {
        ServiceCallCancel cancel;
        const ServiceCallScope scope(cancel);
        call(status);
        return true;
    }
    ServiceCallThread thread(call);
    window->Wait(thread, &status);
    // Delivers what was queued after the window's last Forward, before Finish can throw.
    thread.Forward(status);
    thread.Finish();
    return !thread.IsCancelled();
}

bool RunServiceCall(const std::function<void()>& call)
{
    if (ServiceCallCancel* current = ServiceCallCancel::Current()) {
        call();
        return !current->IsCancelled();
    }
    IServiceCallWindow* window = g_serviceCallWindow.Get();
    if (window == nullptr) {
        ServiceCallCancel cancel;
        const ServiceCallScope scope(cancel);
        call();
        return true;
    }
    // Capturing by reference holds, since the thread is joined by Finish or the destructor before
    // this function returns.
    ServiceCallThread thread([&call](QV::IStatus&) { call(); });
    window->Wait(thread, nullptr);
    thread.Finish();
    return !thread.IsCancelled();
}
