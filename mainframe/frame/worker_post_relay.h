// The workers' side of the main window: forwards every worker call to the
// frame until the frame detaches it as it closes. The workers hold the relay
// (shared), never the frame, so a worker that overran its stop wait and ends
// later calls into the relay only: its posts are dropped there, and the
// payload a post owns (the load of ImageLoaded) is released.
#pragma once

#include <mutex>

#include "base/coupling.h"

class WorkerPostRelay final : public IWorkerPosts {
public:
    explicit WorkerPostRelay(IWorkerPosts& target) : m_target(&target) {}

    // From now on nothing reaches the target; a call under way ends first.
    void Detach();
    bool IsAttached();

    void SetPendingFlag() override;
    void PostImageLoaded(CImageLoad* request) override;
    void PostSearchProgress() override;
    void PostSearchEnded() override;
    void PostStatusItem(const std::wstring& path) override;
    void PostThumbnailProgress() override;
    void PostThumbnailsEnded() override;
    void PostDatesTakenRead() override;

private:
    template <class Call>
    void Forward(Call&& call)
    {
        std::lock_guard lock(m_mutex);
        if (m_target != nullptr)
            call(*m_target);
    }

    std::mutex m_mutex;
    IWorkerPosts* m_target;
};
