// The thumbnail worker. A thumbnail pass loads the items of the open folder in
// the folder's order, the focused item first, from the thumbnail cache or from
// the file, and hands each back to the folder: the worker picks and begins each
// item and hands it back, while its decoders (one per core) load several at
// once; a search pass walks a folder tree and adds the
// entries that match the search criteria to the open folder. Woken by the folder
// document after every location change and refresh and by a new search; ends on
// its stop flag or the process's stop event. Talks to the user-interface thread
// only through the folder document, the folder's lock and posted messages.
// Arranged by date taken, a pass first reads the dates of the pictures the
// folder document asked for, from their metadata, so that the folder can be
// sorted by them before the thumbnails are in.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>

#include "base/coupling.h"
#include "base/search_criteria.h"
#include "base/shell_item.h"
#include "base/thread.h"
#include "folder/folder_visits.h"
#include "platform/event.h"
#include "platform/win_types.h"

class CLoadAny;
class FolderState;
class ImageLoaderRegistry;

namespace QV {
class Folder;
class IStatus;
class ThumbnailCache;
class ThumbnailDecoders;
struct ThumbnailJob;
} // namespace QV

class DecodeThumbsThread : public QV::Thread {
public:
    // Progress messages are posted at most this often (milliseconds).
    static constexpr DWORD kProgressInterval = 500;
    // How often a paused pass looks whether it may go on (milliseconds).
    static constexpr DWORD kPausePoll = 100;

    // `owner` receives the progress messages (none when null). The folder
    // document, the format registry and the thumbnail cache outlive the thread,
    // or `keepAlive` holds them until the thread object goes.
    DecodeThumbsThread(IWorkerPosts* owner, FolderState& folderState, const ImageLoaderRegistry& registry,
                       QV::ThumbnailCache& cache, std::shared_ptr<const void> keepAlive = {});

    // A new pass: a thumbnail pass, or the next search pass when one is wanted.
    // The pass belongs to the job generation of the wake: a cancel that comes
    // after the wake ends it, even before it began.
    void Wake();
    // The main window's part of handing a search over: the mode (the folder
    // document's SearchMode) and a copy of the criteria (text and tests, not the
    // working flags), which the next search pass takes under the same lock.
    // Each job is searched once, however many wakes come with it. Starts a new
    // job generation and marks the folder document searching.
    void SetJob(DWORD mode, const QV::SearchCriteria& criteria);
    // The running pass ends after the item it is on (a decode under way sees
    // it through its status), a job not taken yet is dropped, and the folder
    // document is no longer searching. Starts a new job generation.
    void Cancel();
    // The running pass was cancelled (or belongs to an older job generation).
    bool IsCancelled() const { return m_cancel; }
    // While paused, a thumbnail pass waits where it is: it begins no further
    // item, the items waiting for a decoder go back to the folder undecoded,
    // and the decodes under way end and are handed back.
    void SetPaused(bool paused) { m_paused = paused; }
    bool IsPaused() const { return m_paused; }
    // True while a pass waits where it is because the worker is paused, with
    // nothing decoding.
    bool IsHeldByPause() const { return m_heldByPause; }
    // How many items a thumbnail pass decodes at once (at least 1); taken when
    // the thread starts. ThumbnailDecoders::DefaultCount until set.
    void SetDecoderCount(int count) { m_decoderCount = count; }
    // True while the worker waits for its next wake, and how many times it
    // has begun to: what a wake has led to is done once the count has grown
    // and the worker waits again.
    bool IsWaitingForWake() const { return m_waitingForWake; }
    unsigned GetWaitsForWake() const { return m_waitsForWake; }

    // Searches `folder` (whose absolute list is `absolute`, and whose list below
    // the searched root is `relative`, null for the root itself): its entries
    // first, each tested and the matches added to `destination`, then its
    // sub-folders depth first. Symbolic links to folders are not followed and
    // a folder met before in this pass is not searched again. False when the
    // folder's listing failed (its sub-folders are then not searched).
    bool SearchFolder(QV::Folder& destination, CLoadAny& loader, const QV::CShellItem& absolute,
                      const QV::CShellFolder& folder, LPCITEMIDLIST relative);

protected:
    void Run() override;

private:
    void ThumbnailPass(QV::Folder& folder, CLoadAny& loader, QV::ThumbnailDecoders& decoders);
    // Before a pass loads anything: when the folder document asked for the
    // dates taken since the last ones were read, every unloaded picture's,
    // then DatesTakenRead is posted (not when the pass is left meanwhile).
    void ReadDatesTaken(QV::Folder& folder, CLoadAny& loader);
    // The pass's loop: keeps the decoders supplied with the folder's next
    // items and hands back what they have done, until nothing is left to load
    // or the pass is left.
    void LoadItems(QV::Folder& folder, QV::ThumbnailDecoders& decoders, QV::IStatus& status, SIZE size);
    // A finished job goes back to the folder; what its decode let out is
    // raised here.
    void HandBack(QV::Folder& folder, const QV::ThumbnailJob& done);
    // A job begun and never run: its item needs loading again, and the scan
    // goes back to the earliest such item, so that the order stays the
    // worker's when a paused pass goes on.
    void GiveBack(QV::Folder& folder, const QV::ThumbnailJob& unrun);
    // The decoders may start a job they take: the pass goes on and is not paused.
    bool MayStartDecodes() const { return !m_cancel && !m_paused && !IsStopRequested(); }
    // Waits for the decodes under way and hands them back; what they let out
    // is noted as failures of the pass.
    void TakeBackEveryDecode(QV::Folder& folder, QV::ThumbnailDecoders& decoders, std::exception_ptr& escaped);
    // Starts a pass of the job generation `generation`: cancelled at once when
    // a cancel or another job came after it.
    void BeginPass(uint32_t generation);
    // The pass is still the newest job: not cancelled, no job came since.
    bool IsCurrentPass() const { return !m_cancel && m_generation.load() == m_passGeneration; }
    // A search pass that ends as the newest job leaves the document not searching.
    void EndSearch();
    // The job handed over and not searched yet, with its generation; false
    // when there is none.
    bool TakeJob(DWORD& mode, uint32_t& generation);
    void SearchPass(QV::Folder& folder, CLoadAny& loader, DWORD mode);
    // The search goes on: wanted, not cancelled, not stopping.
    bool SearchGoesOn() const;
    // The first call once the progress interval has passed since the last post.
    bool ProgressDue();

    QV::Platform::Event m_wake{false, false};
    // Guards the job's mode and criteria between the hand-over and the pass,
    // and the document's searching flag against the end of an older pass.
    std::mutex m_jobLock;
    QV::SearchCriteria m_criteria;
    DWORD m_mode = 0;
    bool m_jobPending = false;
    // Raised by every new job and every cancel; a pass runs while it stays
    // the generation the pass began with.
    std::atomic<uint32_t> m_generation{0};
    std::atomic<uint32_t> m_wakeGeneration{0};
    uint32_t m_jobGeneration = 0;
    uint32_t m_passGeneration = 0;
    std::atomic<int> m_decoderCount;
    std::atomic<bool> m_paused{false};
    std::atomic<bool> m_heldByPause{false};
    std::atomic<bool> m_waitingForWake{false};
    std::atomic<unsigned> m_waitsForWake{0};
    DWORD m_nextProgressTick = 0;
    // The jobs the worker has begun, and the order of the earliest one given
    // back unrun since it last began one (none: the largest value).
    uint64_t m_jobsBegun = 0;
    uint64_t m_earliestGivenBack = UINT64_MAX;
    std::atomic<bool> m_cancel{false};
    // The folder document's request of dates taken last served.
    uint32_t m_datesTakenServed = 0;
    IWorkerPosts* m_owner;
    std::shared_ptr<const void> m_keepAlive;
    FolderState& m_folderState;
    const ImageLoaderRegistry& m_registry;
    QV::ThumbnailCache& m_cache;
    // The running search pass's copy of the criteria, whose working flags
    // change with every item.
    QV::SearchCriteria m_searchCriteria;
    // The folders the running search pass has entered.
    QV::FolderVisits m_visited;
};
