/*
 * Answers queued requests for a file's checksum on a worker thread, one at a time. Request queues
 * and sets the wake event; Run takes the front request, reads the file outside the lock and calls
 * the answer under it. The drop count ties both sides together: Run notes it when it takes a
 * request, and a later change makes the read give up and leaves the answer uncalled.
 */
#include "browser/content_checksum_thread.h"

#include <utility>

#include "base/file.h"
#include "base/file_checksum.h"
#include "base/process_globals.h"
#include "platform/file_time.h"
#include "platform/seam.h"

namespace {

QV::Seam<IContentChecksumPosts*> g_checksumPosts{"ContentChecksumPosts"};

// The same object, with the same size, write and change times.
bool SameFacts(const QV::Platform::FileInformation& a, const QV::Platform::FileInformation& b)
{
    // The change time also shows a write whose write time was set back afterwards.
    return QV::Platform::IsSameObject(a, b) && a.isRegularFile && b.isRegularFile && a.size == b.size &&
           QV::Platform::CompareFileTime(a.lastWriteTime, b.lastWriteTime) == 0 &&
           QV::Platform::CompareFileTime(a.lastChangeTime, b.lastChangeTime) == 0;
}

} // namespace

void InstallContentChecksumPosts(IContentChecksumPosts* posts) { g_checksumPosts.Install(posts); }

IContentChecksumPosts* GetContentChecksumPosts() { return g_checksumPosts.Get(); }

void ContentChecksumThread::Request(const std::wstring& path, const QV::Platform::FileInformation& facts,
                                    Answer answer)
{
    {
        const std::lock_guard lock(m_mutex);
        m_pending.push_back(Pending{path, facts, std::move(answer)});
    }
    m_wake.Set();
}

void ContentChecksumThread::DropRequests()
{
    // Under the lock the worker calls answers with: an answer under way ends
    // before this returns, and none of a dropped request follows.
    const std::lock_guard lock(m_mutex);
    m_pending.clear();
    ++m_drops;
}

void ContentChecksumThread::Stop()
{
    // The stop is requested before the wake, so the woken worker finds it in its loop condition.
    RequestStop();
    DropRequests();
    m_wake.Set();
}

std::optional<uint32_t> ContentChecksumThread::ChecksumOfUnchangedFile(const std::wstring& path,
                                                                       const QV::Platform::FileInformation& facts,
                                                                       const std::function<bool()>& giveUp)
{
    // Looked at through the descriptor read, before and after: a checksum
    // belongs to the facts only when nothing changed the file meanwhile.
    QV::CFile file;
    if (!file.OpenRead(path))
        return std::nullopt;
    QV::Platform::FileInformation before;
    if (!QV::Platform::GetFileInformation(file.GetPlainFile(), before) || !SameFacts(before, facts))
        return std::nullopt;
    const std::optional<uint32_t> checksum = QV::FileContentChecksum(file, giveUp);
    QV::Platform::FileInformation after;
    if (!checksum || !QV::Platform::GetFileInformation(file.GetPlainFile(), after) || !SameFacts(after, facts))
        return std::nullopt;
    return checksum;
}

void ContentChecksumThread::Run()
{
    while (!IsStopRequested()) {
        Pending request;
        uint64_t drops = 0;
        {
            const std::lock_guard lock(m_mutex);
            if (!m_pending.empty()) {
                request = std::move(m_pending.front());
                m_pending.pop_front();
                // Read under the lock that took the request: a drop either cleared it from the
                // queue before, or changes the count after.
                drops = m_drops.load();
            }
        }
        // An empty answer stands for an empty queue, so Request needs a callable one.
        if (!request.answer) {
            if (QV::Platform::Event::WaitForAny({&g_StopEvent, &m_wake}) == QV::Platform::WAIT_OBJECT_0)
                RequestStop();
            continue;
        }
        const auto dropped = [&] { return IsStopRequested() || m_drops.load() != drops; };
        const std::optional<uint32_t> checksum = ChecksumOfUnchangedFile(request.path, request.facts, dropped);
        // Held during the answer, so an answer that calls Request or DropRequests itself would
        // deadlock on this mutex.
        const std::lock_guard lock(m_mutex);
        if (m_drops.load() == drops)
            request.answer(checksum);
    }
}
