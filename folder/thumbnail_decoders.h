// The hands that decode the thumbnail worker's items: a few threads (one per
// usable core, at most kMostDecoders), each with its own loader front end. The
// worker stays the one that picks the items, in its order, begins their jobs
// and hands them back to the folder; the decoders only run the jobs they are
// given, several at a time, and give each back once it is done. A few jobs
// wait ahead of the decoders, so that one that ends a job starts the next at
// once rather than waiting for the worker to take the finished one back.
// Owned by the worker's thread for as long as it runs.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "base/referenced.h"
#include "folder/folder_item.h"
#include "folder/folder_item_loader.h"

class ImageLoaderRegistry;

namespace QV {

class ThumbnailDecoder;

// One item's load, begun by the worker (FolderItem::BeginLoad copied the item
// into the loader's job and marked it pending).
struct ThumbnailJob {
    ThumbnailJob(RefPtr<FolderItem> listed, ThumbnailCache& cache, SIZE size) : item(std::move(listed)), job(cache, size)
    {
    }

    RefPtr<FolderItem> item;
    FolderItemLoader job;
    // What the decode let out, for the worker to raise on its own thread.
    std::exception_ptr error;
    // Given back without being run: the job was no longer to be started when
    // a decoder came to it.
    bool skipped = false;
    // The worker's own marks: its count of jobs begun in the pass when it
    // began this one, and the folder's scan position where it found the item.
    uint64_t order = 0;
    int scanPosition = 0;
};

class ThumbnailDecoders {
public:
    static constexpr int kMostDecoders = 8;
    // The jobs that may wait for each decoder besides the one it runs.
    static constexpr int kJobsAheadPerDecoder = 1;
    // One decoder per core this process may use, at most kMostDecoders.
    static int DefaultCount();

    // Starts `count` decoders (at least one) at the lowest priority, loading
    // with the formats of `registry`, which outlives them. A decoder asks
    // `mayStart` (from its own thread) before it starts each job it takes: a
    // job it may not start goes back to the done ones, skipped, so that
    // nothing handed over before a pause or a cancel is decoded after it.
    ThumbnailDecoders(const ImageLoaderRegistry& registry, int count, std::function<bool()> mayStart);
    // Waits until every decoder has ended: the decodes under way finish first
    // (they leave early when their status says cancelled). Jobs not taken back
    // go with the decoders.
    ~ThumbnailDecoders();
    ThumbnailDecoders(const ThumbnailDecoders&) = delete;
    ThumbnailDecoders& operator=(const ThumbnailDecoders&) = delete;

    int GetCount() const { return static_cast<int>(m_decoders.size()); }
    // Jobs handed over and not taken back yet.
    int GetBusy() const { return m_busy; }
    // Another job may be handed over: fewer are than one for each decoder and
    // the jobs that may wait ahead of it.
    bool HasRoom() const { return m_busy < GetCount() * (1 + kJobsAheadPerDecoder); }

    // Gives a begun job to the decoders; jobs start in the order they are given.
    void Decode(std::unique_ptr<ThumbnailJob> job);
    // The jobs done (or skipped) since the last call, in the order they ended;
    // when none is done, waits up to `milliseconds` for one.
    std::vector<std::unique_ptr<ThumbnailJob>> TakeDone(uint32_t milliseconds);
    // The jobs that no decoder has taken yet, in the order they were given,
    // taken back unrun.
    std::vector<std::unique_ptr<ThumbnailJob>> TakeBackWaiting();

private:
    friend class ThumbnailDecoder;

    void StopDecoders();
    // The decoders' side: the next job to run, null once the decoders stop.
    std::unique_ptr<ThumbnailJob> NextJob();
    void Done(std::unique_ptr<ThumbnailJob> job);

    const std::function<bool()> m_mayStart;
    std::mutex m_mutex;
    std::condition_variable m_jobGiven;
    std::condition_variable m_jobDone;
    std::deque<std::unique_ptr<ThumbnailJob>> m_waiting;
    std::vector<std::unique_ptr<ThumbnailJob>> m_done;
    bool m_stopping = false;
    // Only the owner's thread changes it.
    int m_busy = 0;
    std::vector<RefPtr<RefObj<ThumbnailDecoder>>> m_decoders;
};

} // namespace QV
