// The hands that decode the thumbnail worker's items: a few threads (one per
// usable core, at most kMostDecoders), each with its own loader front end. The
// worker stays the one that picks the items, in its order, begins their jobs
// and hands them back to the folder; the decoders only run the jobs they are
// given, several at a time, and give each back once it is done. Owned by the
// worker's thread for as long as it runs.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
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
};

class ThumbnailDecoders {
public:
    static constexpr int kMostDecoders = 8;
    // One decoder per core this process may use, at most kMostDecoders.
    static int DefaultCount();

    // Starts `count` decoders (at least one) at the lowest priority, loading
    // with the formats of `registry`, which outlives them.
    ThumbnailDecoders(const ImageLoaderRegistry& registry, int count);
    // Waits until every decoder has ended: the decodes under way finish first
    // (they leave early when their status says cancelled). Jobs not taken back
    // go with the decoders.
    ~ThumbnailDecoders();
    ThumbnailDecoders(const ThumbnailDecoders&) = delete;
    ThumbnailDecoders& operator=(const ThumbnailDecoders&) = delete;

    int GetCount() const { return static_cast<int>(m_decoders.size()); }
    // Jobs handed over and not taken back yet.
    int GetBusy() const { return m_busy; }
    bool HasFreeDecoder() const { return m_busy < GetCount(); }

    // Gives a begun job to the next free decoder; jobs start in the order they
    // are given.
    void Decode(std::unique_ptr<ThumbnailJob> job);
    // The jobs done since the last call, in the order they ended; when none is
    // done, waits up to `milliseconds` for one.
    std::vector<std::unique_ptr<ThumbnailJob>> TakeDone(uint32_t milliseconds);

private:
    friend class ThumbnailDecoder;

    void StopDecoders();
    // The decoders' side: the next job to run, null once the decoders stop.
    std::unique_ptr<ThumbnailJob> NextJob();
    void Done(std::unique_ptr<ThumbnailJob> job);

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
