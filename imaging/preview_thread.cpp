#include "imaging/preview_thread.h"

#include <cassert>
#include <exception>
#include <stdexcept>

#include "imaging/image_stream_thumbnail.h"

namespace QV {

CPreviewThreadBase::~CPreviewThreadBase()
{
    // CPreviewThread's destructor stops the thread while the owner's hooks
    // can still be called.
    assert(!m_thread.joinable());
}

void CPreviewThreadBase::Start(SIZE maximumSize, const Image& image)
{
    if (m_thread.joinable())
        throw std::logic_error("CPreviewThread::Start while a thread runs");
    m_maximumSize = maximumSize;
    {
        CAutoLock lock(m_lock);
        m_source = image;
    }
    m_stop.store(false);
    // Signalled before the thread runs, so that a wake the page gave while it
    // filled its controls and this one are a single first render, whichever
    // thread runs first.
    m_wake.Set();
    m_thread = std::thread(&CPreviewThreadBase::Run, this);
}

void CPreviewThreadBase::Stop()
{
    if (!m_thread.joinable())
        return;
    m_stop.store(true);
    m_wake.Set();
    m_thread.join();
}

Image CPreviewThreadBase::GetSource()
{
    CAutoLock lock(m_lock);
    return m_source;
}

Image CPreviewThreadBase::GetResult()
{
    CAutoLock lock(m_lock);
    return m_result;
}

uint64_t CPreviewThreadBase::GetAnsweredWakeCount()
{
    CAutoLock lock(m_lock);
    return m_answeredWakes;
}

void CPreviewThreadBase::SetResult(const Image& image)
{
    {
        CAutoLock lock(m_lock);
        m_result = image;
        m_answeredWakes = m_renderAnswers;
    }
    if (HasOwner())
        InvalidateOwner();
}

Image CPreviewThreadBase::ShrinkToFit(const Image& image, SIZE box)
{
    const RECT bounds = image.GetBoundingRect();
    if (bounds.right - bounds.left <= box.cx && bounds.bottom - bounds.top <= box.cy)
        return image;
    Image shrunk;
    {
        ImageStreamThumbnail<ThumbnailFine> sink(shrunk, box.cx, box.cy);
        Image::CopyToStream(sink, image);
    }
    return shrunk;
}

void CPreviewThreadBase::RenderDefault()
{
    if (!HasOwner())
        return;
    const Image source = GetSource();
    if (source.Pages.empty())
        return;
    Image result;
    if (RunOperation(source, result))
        SetResult(ShrinkToFit(result, m_maximumSize));
    InvalidateOwner();
}

void CPreviewThreadBase::Run()
{
    // The stop flag is looked at only before each wait, so a worker that
    // Stop wakes from its wait renders once more, and a cancellable
    // operation ends that render at its first row.
    while (!m_stop.load()) {
        m_wake.Wait(kRerenderMilliseconds);
        // Read before the render copies the settings: every change woken
        // until now is in them.
        m_renderAnswers = m_wakeCount.load();
        try {
            Render();
        } catch (const std::exception&) {
            // The preview is a best effort: an operation that runs out of
            // memory leaves the previous preview in place, and the worker
            // waits for the next change.
        }
        m_renderCount.fetch_add(1);
    }
}

} // namespace QV
