// The worker that reads the shown picture's file whole for its checksum, so
// that the image document can tell a change of the picture from a change of
// the file's attributes or names (which move only its change time) without
// reading on the window's thread. The document hands it requests; the answers
// reach the document on the window's thread through IContentChecksumPosts,
// which the window side fills (posting with CallAfter). Ends on Stop or on the
// process's stop event.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "base/thread.h"
#include "platform/event.h"
#include "platform/file_handle.h"

// How the worker's answers reach the window's thread.
class IContentChecksumPosts {
public:
    // Any thread: `call` runs later on the window's thread, in the order posted.
    virtual void PostToWindowThread(std::function<void()> call) = 0;

protected:
    ~IContentChecksumPosts() = default;
};

// Installs the posts (null removes them), on the window's thread; what is
// installed outlives every image document that used it. Without any, the
// document starts no worker and reads no file's content (ImageState::
// TakeChangeOnDisk says what it then tells).
void InstallContentChecksumPosts(IContentChecksumPosts* posts);
IContentChecksumPosts* GetContentChecksumPosts();

class ContentChecksumThread : public QV::Thread {
public:
    // Called on the worker's thread with the request's checksum.
    using Answer = std::function<void(std::optional<uint32_t>)>;

    ContentChecksumThread() = default;

    // The checksum of the regular file at `path` (links followed), read whole,
    // when the file is still the one `facts` describe before and after the
    // read (the same object, size, write and change times): nothing when it is
    // not, or cannot be read. `answer` is called once, after those of the
    // requests made before, unless DropRequests comes first. Any thread.
    void Request(const std::wstring& path, const QV::Platform::FileInformation& facts, Answer answer);
    // The requests waiting are dropped and the read under way gives up: once
    // this returns, no answer of them is called. Any thread.
    void DropRequests();
    // Drops the requests and ends the worker.
    void Stop();

    // The read itself, on the calling thread (what the worker does for a
    // request); `giveUp`, asked between pieces, ends it with nothing.
    static std::optional<uint32_t> ChecksumOfUnchangedFile(const std::wstring& path,
                                                            const QV::Platform::FileInformation& facts,
                                                            const std::function<bool()>& giveUp);

protected:
    void Run() override;

private:
    struct Pending {
        std::wstring path;
        QV::Platform::FileInformation facts;
        Answer answer;
    };

    QV::Platform::Event m_wake{false, false};
    std::mutex m_mutex;
    std::deque<Pending> m_pending;
    // Counts the drops: a read begun before the latest one gives up, and its
    // answer is not called.
    std::atomic<uint64_t> m_drops{0};
};
