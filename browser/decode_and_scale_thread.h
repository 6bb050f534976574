// The "Decode And Scale" worker: loads the image to show for the image windows.
// The user-interface thread hands it requests (Request, through the main
// window's Coupling::DecodeAndScale); it keeps only the newest one waiting,
// stops the load under way when a newer one comes (or on SetPendingFlag)
// through the loaders' status sink, holds a slide show's result back until
// the show's delay has passed, and posts every request it took back through
// Coupling::PostImageLoaded (never by a direct call), loaded, failed or
// cancelled. Ends on the process's stop event or, after a request, on Stop.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "base/referenced.h"
#include "base/status.h"
#include "base/thread.h"
#include "browser/image_load.h"
#include "platform/critical_section.h"
#include "platform/event.h"
#include "platform/win_types.h"

class Coupling;
class IStatusHost;
class IWorkerPosts;
class ImageLoaderRegistry;

// The status sink the worker's loads run with: only its cancelled question
// means anything, and it answers the worker's cancel flag.
class CStopper final : public QV::IStatus {
public:
    explicit CStopper(const std::atomic<bool>& cancel) : m_cancel(cancel) {}

    void SetItemText(const std::wstring&) override {}
    void SetItemName(const std::wstring&) override {}
    void SetItemError(const std::wstring&) override {}
    void SetStatusText(const std::wstring&) override {}
    void AddItem(const std::wstring&) override {}
    void Progress(int, int) override {}
    bool IsCancelled() override { return m_cancel.load(); }
    void ItemProgress(int, int) override {}
    void SetMessageText(const std::wstring&) override {}

private:
    const std::atomic<bool>& m_cancel;
};

class DecodeAndScaleThread : public QV::Thread {
public:
    // How long the closing main window waits for the worker (milliseconds).
    static constexpr uint32_t kStopWait = 20000;
    // How often the slide-show wait looks for a cancel (milliseconds).
    static constexpr DWORD kDelayPoll = 100;

    // The worker's clock: the tick count and a pause; tests give a fake one.
    class Clock {
    public:
        virtual DWORD Now() = 0;
        virtual void Sleep(DWORD milliseconds) = 0;

    protected:
        ~Clock() = default;
    };

    // `owner` shows the status text and receives the results; the registry
    // and `loading` (the image state's loading flag, set while a request
    // loads) outlive the thread.
    DecodeAndScaleThread(Coupling& owner, const ImageLoaderRegistry& registry, std::atomic<bool>& loading);
    // The same with the status text shown through `status` (UI thread) and the
    // results posted through `posts`; `keepAlive` keeps the posts, the
    // registry and the flag alive for as long as the thread object lives.
    DecodeAndScaleThread(IStatusHost& status, IWorkerPosts& posts, const ImageLoaderRegistry& registry,
                         std::atomic<bool>& loading, std::shared_ptr<const void> keepAlive);

    // User-interface thread: the request replaces the one waiting (which is
    // then never loaded nor posted), the load under way gives up, and the
    // status bar says "Loading <file name>".
    void Request(CImageLoad* request);
    // Any thread: the load under way, or the slide-show wait, gives up.
    void SetPendingFlag() { m_cancel = true; }
    // The worker ends once the request it is on (if any) is posted; that
    // request's load and delay give up as on SetPendingFlag.
    void Stop();
    // The waiting request with a reference for the caller, leaving none waiting.
    QV::RefPtr<CImageLoad> TakeRequest();

    // Before Start: the clock to use instead of the system's; it outlives the thread.
    void SetClock(Clock& clock) { m_clock = &clock; }

protected:
    void Run() override;

private:
    void Process(CImageLoad& request, CLoadAny& loader, DWORD taken);
    // Waits until the slide-show delay has passed since `taken`; returns
    // within one poll on a cancel, a Stop or the process's stop event.
    void WaitForDelay(DWORD taken);

    QV::Platform::Event m_wake{false, false};
    CComAutoCriticalSection m_lock;
    std::atomic<bool> m_cancel{false};
    QV::RefPtr<CImageLoad> m_pending;
    IStatusHost& m_status;
    IWorkerPosts& m_posts;
    std::shared_ptr<const void> m_keepAlive;
    const ImageLoaderRegistry& m_registry;
    std::atomic<bool>& m_loading;
    Clock* m_clock;
};
