/*
 * Moves thumbnail jobs through two queues guarded by one mutex. The owner's Decode fills
 * m_waiting, decoder threads pull from it through NextJob, load and compose the pages, and Done
 * puts the result in m_done for TakeDone to collect. m_busy is changed outside the mutex, so
 * Decode, TakeDone and TakeBackWaiting must all be called from the same thread.
 */
#include "folder/thumbnail_decoders.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "base/process_globals.h"
#include "base/thread.h"
#include "formats/load_any.h"
#include "platform/event.h"
#include "platform/processor.h"

namespace QV {

// One decoding thread: runs the jobs the pool gives it with its own loader
// front end (a front end serves one thread), until the pool stops.
class ThumbnailDecoder : public Thread {
public:
    ThumbnailDecoder(ThumbnailDecoders& pool, const ImageLoaderRegistry& registry) : m_pool(pool), m_registry(registry)
    {
        m_priority = Platform::THREAD_PRIORITY_LOWEST;
    }

protected:
    void Run() override
    {
        // Lives as long as the thread; its end saves the loaders' settings.
        CLoadAny loader(m_registry);
        while (std::unique_ptr<ThumbnailJob> job = m_pool.NextJob()) {
            try {
                job->job.Load(&loader, g_EmptySearchCriteria, false);
                ComposeLoadedPages(job->job);
            } catch (...) {
                // An exception travels with its job instead of ending the thread. The job still
                // reaches Done, so the owner gets it back and the busy count comes down.
                job->error = std::current_exception();
            }
            m_pool.Done(std::move(job));
        }
    }

private:
    ThumbnailDecoders& m_pool;
    const ImageLoaderRegistry& m_registry;
};

int ThumbnailDecoders::DefaultCount() { return std::min(Platform::UsableProcessorCount(), kMostDecoders); }

ThumbnailDecoders::ThumbnailDecoders(const ImageLoaderRegistry& registry, int count,
                                     std::function<bool()> mayStart)
    : m_mayStart(std::move(mayStart))
{
    // A count of 0 or less still gives one decoder, and HasRoom then admits two jobs.
    const int decoders = std::max(count, 1);
    try {
        for (int i = 0; i < decoders; ++i) {
            m_decoders.emplace_back(new RefObj<ThumbnailDecoder>(*this, registry));
            m_decoders.back()->Start();
        }
    } catch (...) {
        // The decoders started so far end before the pool they use goes.
        StopDecoders();
        throw;
    }
}

ThumbnailDecoders::~ThumbnailDecoders() { StopDecoders(); }

void ThumbnailDecoders::StopDecoders()
{
    {
        std::lock_guard lock(m_mutex);
        // Set under the mutex, so that a decoder between testing its condition and going to sleep
        // cannot miss the wake-up.
        m_stopping = true;
    }
    m_jobGiven.notify_all();
    for (const auto& decoder : m_decoders)
        decoder->WaitForEnd(Platform::INFINITE_WAIT);
    m_decoders.clear();
}

void ThumbnailDecoders::Decode(std::unique_ptr<ThumbnailJob> job)
{
    {
        std::lock_guard lock(m_mutex);
        m_waiting.push_back(std::move(job));
    }
    // A decoder may finish the job before this line, but only TakeDone subtracts it, on this same
    // thread, so the count cannot fall below zero.
    ++m_busy;
    m_jobGiven.notify_one();
}

std::vector<std::unique_ptr<ThumbnailJob>> ThumbnailDecoders::TakeDone(uint32_t milliseconds)
{
    std::unique_lock lock(m_mutex);
    // On a timeout the swap yields an empty vector and m_busy stays as it was.
    m_jobDone.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return !m_done.empty(); });
    std::vector<std::unique_ptr<ThumbnailJob>> done;
    done.swap(m_done);
    m_busy -= static_cast<int>(done.size());
    return done;
}

std::vector<std::unique_ptr<ThumbnailJob>> ThumbnailDecoders::TakeBackWaiting()
{
    std::vector<std::unique_ptr<ThumbnailJob>> waiting;
    {
        std::lock_guard lock(m_mutex);
        waiting.reserve(m_waiting.size());
        for (std::unique_ptr<ThumbnailJob>& job : m_waiting)
            waiting.push_back(std::move(job));
        m_waiting.clear();
    }
    // Jobs being decoded stay counted: with 8 busy and 3 still waiting, 5 remain.
    m_busy -= static_cast<int>(waiting.size());
    return waiting;
}

std::unique_ptr<ThumbnailJob> ThumbnailDecoders::NextJob()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_jobGiven.wait(lock, [this] { return m_stopping || !m_waiting.empty(); });
        // Tested before the queue, so stopping leaves waiting jobs unrun.
        if (m_stopping)
            return nullptr;
        std::unique_ptr<ThumbnailJob> job = std::move(m_waiting.front());
        m_waiting.pop_front();
        // Called with m_mutex held: the callback must not call back into a method that locks it.
        if (m_mayStart())
            return job;
        job->skipped = true;
        m_done.push_back(std::move(job));
        m_jobDone.notify_one();
    }
}

void ThumbnailDecoders::Done(std::unique_ptr<ThumbnailJob> job)
{
    {
        std::lock_guard lock(m_mutex);
        m_done.push_back(std::move(job));
    }
    m_jobDone.notify_one();
}

} // namespace QV
