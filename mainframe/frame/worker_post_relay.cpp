/*
 * Passes each worker's post to the target while one is attached. The target pointer is read and
 * cleared under one mutex, which is held for the whole forwarded call, so a target must not call
 * back into the relay from inside a post.
 */
#include "mainframe/frame/worker_post_relay.h"

#include "browser/image_load.h"

void WorkerPostRelay::Detach()
{
    std::lock_guard lock(m_mutex);
    m_target = nullptr;
}

bool WorkerPostRelay::IsAttached()
{
    // The answer can be out of date once the lock is released; the posts make their own check
    // under the lock.
    std::lock_guard lock(m_mutex);
    return m_target != nullptr;
}

void WorkerPostRelay::SetPendingFlag()
{
    Forward([](IWorkerPosts& target) { target.SetPendingFlag(); });
}

void WorkerPostRelay::PostImageLoaded(CImageLoad* request)
{
    // The post owns the caller's reference: a post that reaches no window
    // releases it here.
    bool handed = false;
    Forward([&](IWorkerPosts& target) {
        target.PostImageLoaded(request);
        handed = true;
    });
    // Still false only when Forward found no target; a null request has no reference to release.
    if (!handed && request != nullptr)
        request->Release();
}

void WorkerPostRelay::PostSearchProgress()
{
    Forward([](IWorkerPosts& target) { target.PostSearchProgress(); });
}

void WorkerPostRelay::PostSearchEnded()
{
    Forward([](IWorkerPosts& target) { target.PostSearchEnded(); });
}

void WorkerPostRelay::PostStatusItem(const std::wstring& path)
{
    Forward([&](IWorkerPosts& target) { target.PostStatusItem(path); });
}

void WorkerPostRelay::PostThumbnailProgress()
{
    Forward([](IWorkerPosts& target) { target.PostThumbnailProgress(); });
}

void WorkerPostRelay::PostThumbnailsEnded()
{
    Forward([](IWorkerPosts& target) { target.PostThumbnailsEnded(); });
}

void WorkerPostRelay::PostDatesTakenRead()
{
    Forward([](IWorkerPosts& target) { target.PostDatesTakenRead(); });
}
