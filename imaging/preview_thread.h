// The worker thread behind the live preview of a settings dialog (the filter
// pages and the JPEG options page): it runs the page's operation on a copy of
// the image whenever the page wakes it, shrinks the result to the preview's
// size and hands it to the painting. It is also the status the operation
// reports to; its cancel flag is its stop flag, so closing the dialog ends an
// operation that honours cancellation at its next row. Needs no toolkit: the
// owner invalidates its own preview window.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

#include "base/referenced.h"
#include "base/status.h"
#include "imaging/image.h"
#include "platform/critical_section.h"
#include "platform/event.h"
#include "platform/win_types.h"

namespace QV {

// Everything of the worker but its owner. Owners use CPreviewThread<T> below.
class CPreviewThreadBase : public IStatus {
public:
    // Without a wake the preview is rendered again after this long.
    static constexpr uint32_t kRerenderMilliseconds = 60000;
    // The maximum size until Start gives the preview's.
    static constexpr SIZE kInitialMaximumSize{100, 100};

    CPreviewThreadBase(const CPreviewThreadBase&) = delete;
    CPreviewThreadBase& operator=(const CPreviewThreadBase&) = delete;

    // Takes the maximum size and a copy of the image (pages shared), starts the
    // thread and wakes it for the first render. Throws std::logic_error while
    // a thread runs, std::system_error when none can be started.
    void Start(SIZE maximumSize, const Image& image);
    // Sets the stop flag, wakes the thread and waits for it to end, without a
    // time-out. A thread that was waiting renders once more before it ends,
    // with IsCancelled true; one that was rendering ends after that render.
    // Nothing when no thread runs; a stopped worker can be started again.
    void Stop();
    // Asks for a render. Wakes that arrive while a render runs collapse into
    // one more render after it.
    void Wake()
    {
        m_wakeCount.fetch_add(1);
        m_wake.Set();
    }
    // The wakes asked for so far, and how many of them the stored result
    // answers: those made before its render began, and so before it copied
    // the settings. A render already running when a change wakes the worker
    // may have copied the settings before the change, so whoever waits for
    // the preview of a change waits for the second count to reach the first
    // as it stood after the change, not merely for a new result.
    uint64_t GetWakeCount() const { return m_wakeCount.load(); }
    uint64_t GetAnsweredWakeCount();
    // The renders run so far, those that had nothing to do (no owner, a
    // source without pages) and those that failed included: the only trace
    // such a render leaves, for whoever must know that a wake was looked at.
    uint64_t GetRenderCount() const { return m_renderCount.load(); }
    bool IsRunning() const { return m_thread.joinable(); }

    // Guards the source and the result. Pages that edit settings the preview
    // operation reads take it while writing them, and the operation takes it
    // to copy them, so every render works on one consistent set of settings.
    // Re-entrant.
    CComAutoCriticalSection& GetLock() { return m_lock; }
    // Copies (pages shared) of the source and of the last rendered preview
    // (without pages before the first), taken under the lock. Painting that
    // must keep the result still while it draws holds the lock itself.
    Image GetSource();
    Image GetResult();
    // The result under the lock, then the owner invalidates its preview. Only
    // from a render, on the worker thread.
    void SetResult(const Image& image);
    SIZE GetMaximumSize() const { return m_maximumSize; }

    // A copy of the image that fits the box, aspect ratio kept, shrunk with the
    // fine thumbnail sink; an image that fits already is a plain copy.
    static Image ShrinkToFit(const Image& image, SIZE box);

    // IStatus: the preview runs silently; IsCancelled answers the stop flag.
    void SetItemText(const std::wstring&) override {}
    void SetItemName(const std::wstring&) override {}
    void SetItemError(const std::wstring&) override {}
    void SetStatusText(const std::wstring&) override {}
    void AddItem(const std::wstring&) override {}
    void Progress(int, int) override {}
    bool IsCancelled() override { return m_stop.load(); }
    void ItemProgress(int, int) override {}
    void SetMessageText(const std::wstring&) override {}

protected:
    CPreviewThreadBase() = default;
    // The derived destructor stops the thread first; this one only checks.
    ~CPreviewThreadBase();

    // The default render: a copy of the source taken under the lock, the
    // owner's operation into a new result with this worker as status, the
    // result shrunk into the maximum size when larger and stored; then, in
    // every case, the owner's preview invalidated. Only with an owner and a
    // source with pages.
    void RenderDefault();

    virtual bool HasOwner() const = 0;
    virtual bool RunOperation(const Image& source, Image& result) = 0;
    virtual void InvalidateOwner() = 0;
    virtual void Render() { RenderDefault(); }

private:
    void Run();

    Image m_source;
    Image m_result;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    CComAutoCriticalSection m_lock;
    Platform::Event m_wake{false};
    SIZE m_maximumSize = kInitialMaximumSize;
    std::atomic<uint64_t> m_wakeCount{0};
    std::atomic<uint64_t> m_renderCount{0};
    uint64_t m_renderAnswers = 0;  // the wake count when the running render began (worker thread only)
    uint64_t m_answeredWakes = 0;  // the wake count the stored result answers (under the lock)
};

// The worker of the dialog page T, which provides
//   bool PreviewOperation(const Image& source, Image& result, IStatus& status);
//       the operation with the page's settings (copied under GetLock()),
//       run on the worker thread; false when it failed or was cancelled;
//   void InvalidatePreview();
//       called on the worker thread: the page asks the UI thread to repaint
//       its preview (post, never touch the window from here);
// and may provide
//   void RenderPreview(CPreviewThread<T>& worker);
//       a render of its own in place of the default's copy, operation and
//       shrinking (the JPEG page reduces before it encodes); it stores its
//       result with worker.SetResult. Called only with a source with pages;
//       the preview is invalidated after it in every case.
template <typename T>
class CPreviewThread final : public CPreviewThreadBase {
public:
    // The owner may be null (nothing is rendered then) and must outlive the
    // thread: the owner stops it before it goes.
    explicit CPreviewThread(T* owner) : m_owner(owner) {}
    ~CPreviewThread() { Stop(); }

    T* GetOwner() const { return m_owner; }
    // For an owner that is not complete when the worker is made (a dialog
    // page deriving from the dialog that holds the worker). Only while no
    // thread runs.
    void SetOwner(T* owner)
    {
        if (!IsRunning())
            m_owner = owner;
    }

protected:
    bool HasOwner() const override { return m_owner != nullptr; }
    bool RunOperation(const Image& source, Image& result) override
    {
        return m_owner->PreviewOperation(source, result, *this);
    }
    void InvalidateOwner() override { m_owner->InvalidatePreview(); }
    void Render() override
    {
        if constexpr (requires(T& owner, CPreviewThread<T>& worker) { owner.RenderPreview(worker); }) {
            if (m_owner == nullptr)
                return;
            if (!GetSource().Pages.empty())
                m_owner->RenderPreview(*this);
            m_owner->InvalidatePreview();
        } else {
            RenderDefault();
        }
    }

private:
    T* m_owner;
};

} // namespace QV
