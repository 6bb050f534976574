#include "browser/decode_and_scale_thread.h"

#include <chrono>
#include <thread>

#include "base/application.h"
#include "base/coupling.h"
#include "base/path_helpers.h"
#include "base/process_globals.h"
#include "base/text_format.h"
#include "formats/load_any.h"
#include "platform/tick_count.h"

namespace {

class SystemClock final : public DecodeAndScaleThread::Clock {
public:
    DWORD Now() override { return QV::Platform::GetTickCount(); }
    void Sleep(DWORD milliseconds) override { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }
};

SystemClock g_systemClock;

constexpr unsigned kLoadingText = 312;  // "Loading %s"

} // namespace

DecodeAndScaleThread::DecodeAndScaleThread(Coupling& owner, const ImageLoaderRegistry& registry,
                                           std::atomic<bool>& loading)
    : DecodeAndScaleThread(owner, owner, registry, loading, {})
{
}

DecodeAndScaleThread::DecodeAndScaleThread(IStatusHost& status, IWorkerPosts& posts,
                                           const ImageLoaderRegistry& registry, std::atomic<bool>& loading,
                                           std::shared_ptr<const void> keepAlive)
    : m_status(status), m_posts(posts), m_keepAlive(std::move(keepAlive)), m_registry(registry), m_loading(loading),
      m_clock(&g_systemClock)
{
    m_priority = QV::Platform::THREAD_PRIORITY_BELOW_NORMAL;
}

void DecodeAndScaleThread::Request(CImageLoad* request)
{
    {
        QV::CAutoLock lock(m_lock);
        m_cancel = true;
        m_pending = request;
        m_wake.Set();
    }
    std::wstring name = request->m_path;
    QV::StripToFileName(name);
    m_status.SetStatusText(QV::FormatResourceString(kLoadingText, name));
}

void DecodeAndScaleThread::Stop()
{
    RequestStop();
    // A load under way or a slide show's delay gives up at once: the closing
    // window waits for the worker.
    m_cancel = true;
    m_wake.Set();
}

QV::RefPtr<CImageLoad> DecodeAndScaleThread::TakeRequest()
{
    QV::CAutoLock lock(m_lock);
    return std::move(m_pending);
}

void DecodeAndScaleThread::Run()
{
    g_Application.Log(L"Decode And Scale thread started");
    // Lives as long as the loop; its end saves the loaders' settings.
    CLoadAny loader(m_registry);
    while (!IsStopRequested()) {
        if (QV::Platform::Event::WaitForAny({&m_wake, &g_StopEvent}) != QV::Platform::WAIT_OBJECT_0)
            break;
        const DWORD taken = m_clock->Now();
        QV::RefPtr<CImageLoad> request;
        {
            // The flag and the request change together under the lock, so a
            // request that came meanwhile keeps its cancel for the load before it.
            QV::CAutoLock lock(m_lock);
            m_wake.Reset();
            m_cancel = false;
            request = TakeRequest();
        }
        if (!request.IsNull())
            Process(*request, loader, taken);
    }
}

void DecodeAndScaleThread::Process(CImageLoad& request, CLoadAny& loader, DWORD taken)
{
    m_loading = true;
    g_Application.SetLastOperation(request.m_path, L"Loading Image");
    CStopper stopper(m_cancel);
    const bool loaded = request.Load(loader, stopper);
    if (loaded && !m_cancel && request.m_wait)
        WaitForDelay(taken);
    request.m_cancelled = m_cancel.load();
    // The worker's reference travels with the message; the handler releases it.
    request.AddRef();
    m_posts.PostImageLoaded(&request);
    m_loading = false;
}

void DecodeAndScaleThread::WaitForDelay(DWORD taken)
{
    const LONG seconds = g_Application.Settings().Delay;
    const DWORD delay = seconds > 0 ? static_cast<DWORD>(seconds) * 1000 : 0;
    // Unsigned difference: right across the tick count's wrap. The process's
    // stop ends the wait as a cancel does.
    while (!m_cancel && !g_StopEvent.Wait(0) && m_clock->Now() - taken < delay)
        m_clock->Sleep(kDelayPoll);
}
