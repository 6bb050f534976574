#include "folder/decode_thumbs_thread.h"

#include <chrono>
#include <exception>
#include <string>
#include <thread>

#include "base/process_globals.h"
#include "base/status.h"
#include "folder/date_taken_reader.h"
#include "folder/folder.h"
#include "folder/folder_item_loader.h"
#include "folder/folder_state.h"
#include "folder/thumbnail_cache.h"
#include "folder/thumbnail_decoders.h"
#include "formats/image_loader_registry.h"
#include "formats/load_any.h"
#include "platform/shell_namespace.h"
#include "platform/text.h"
#include "platform/tick_count.h"

using namespace QV;

namespace {

// Hands the shell's lists to their owners one at a time.
class ChildLists {
public:
    // Nothing is listed when the folder cannot be enumerated.
    ChildLists(const CShellFolder& folder, DWORD flags)
    {
        IEnumIDList* raw = nullptr;
        if (!folder.IsNull() && SUCCEEDED(folder->EnumObjects(flags, &raw)) && raw != nullptr)
            m_enumerator.AttachEnum(raw);
    }

    bool IsOpen() const { return !m_enumerator.IsNull(); }

    // The next child's one-ID list, which the caller then owns; false at the end
    // or when the listing fails.
    bool Next(CShellItem& child)
    {
        if (m_enumerator.IsNull())
            return false;
        LPITEMIDLIST list = nullptr;
        DWORD fetched = 0;
        if (m_enumerator->Next(1, &list, &fetched) != S_OK || fetched == 0)
            return false;
        child.Attach(list);
        return true;
    }

private:
    CShellItemEnum m_enumerator;
};

DWORD SearchFlags(DWORD kinds)
{
    return g_Application.SettingValue(&ApplicationSettings::Hidden) ? kinds | SHCONTF_INCLUDEHIDDEN : kinds;
}

// The status of a worker's decodes: cancelled once the pass is cancelled or
// the worker or the process stops, so that a large file or a slow mount does
// not hold a stop until its decode ends.
class WorkerStatus final : public IStatus {
public:
    explicit WorkerStatus(const DecodeThumbsThread& thread) : m_thread(thread) {}
    void SetItemText(const std::wstring&) override {}
    void SetItemName(const std::wstring&) override {}
    void SetItemError(const std::wstring&) override {}
    void SetStatusText(const std::wstring&) override {}
    void AddItem(const std::wstring&) override {}
    void Progress(int, int) override {}
    bool IsCancelled() override
    {
        return m_thread.IsCancelled() || m_thread.IsStopRequested() || g_StopEvent.Wait(0);
    }
    void ItemProgress(int, int) override {}
    void SetMessageText(const std::wstring&) override {}

private:
    const DecodeThumbsThread& m_thread;
};

std::wstring ExceptionText(const std::exception& e) { return Platform::Utf8ToWide(e.what()); }

// What ended a thumbnail pass: a standard exception goes to the log; the first
// of any other kind is kept, to end the worker once the pass is over.
void NoteFailure(const std::exception_ptr& failure, std::exception_ptr& escaped)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        g_Application.Log(L"Thumbnail pass ended: " + ExceptionText(e));
    } catch (...) {
        if (!escaped)
            escaped = std::current_exception();
    }
}

} // namespace

DecodeThumbsThread::DecodeThumbsThread(IWorkerPosts* owner, FolderState& folderState,
                                       const ImageLoaderRegistry& registry, ThumbnailCache& cache,
                                       std::shared_ptr<const void> keepAlive)
    : m_decoderCount(ThumbnailDecoders::DefaultCount()),
      m_owner(owner),
      m_keepAlive(std::move(keepAlive)),
      m_folderState(folderState),
      m_registry(registry),
      m_cache(cache)
{
    m_priority = Platform::THREAD_PRIORITY_LOWEST;
}

void DecodeThumbsThread::Wake()
{
    m_wakeGeneration = m_generation.load();
    m_wake.Set();
}

void DecodeThumbsThread::SetJob(DWORD mode, const SearchCriteria& criteria)
{
    std::lock_guard lock(m_jobLock);
    m_mode = mode;
    m_criteria = criteria;
    m_jobPending = true;
    m_jobGeneration = ++m_generation;
    m_folderState.searching = true;
}

void DecodeThumbsThread::Cancel()
{
    std::lock_guard lock(m_jobLock);
    // The generation first: a pass that begins meanwhile either sees it or
    // has its flag set after it cleared it (BeginPass).
    ++m_generation;
    m_cancel = true;
    m_jobPending = false;
    m_folderState.searching = false;
}

void DecodeThumbsThread::BeginPass(uint32_t generation)
{
    m_passGeneration = generation;
    m_cancel = false;
    if (m_generation.load() != generation)
        m_cancel = true;
}

void DecodeThumbsThread::EndSearch()
{
    std::lock_guard lock(m_jobLock);
    if (IsCurrentPass())
        m_folderState.searching = false;
}

bool DecodeThumbsThread::TakeJob(DWORD& mode, uint32_t& generation)
{
    std::lock_guard lock(m_jobLock);
    if (!m_jobPending)
        return false;
    m_jobPending = false;
    mode = m_mode;
    generation = m_jobGeneration;
    m_searchCriteria = m_criteria;
    return true;
}

bool DecodeThumbsThread::ProgressDue()
{
    const DWORD now = Platform::GetTickCount();
    // The tick count wraps; the difference says which lies ahead.
    if (static_cast<int32_t>(now - m_nextProgressTick) <= 0)
        return false;
    m_nextProgressTick = now + kProgressInterval;
    return true;
}

void DecodeThumbsThread::Run()
{
    g_Application.Log(L"Decode Thumbs thread started");
    FolderState& document = m_folderState;
    // Lives as long as the thread; its end saves the loaders' settings.
    CLoadAny loader(m_registry);
    ThumbnailDecoders decoders(m_registry, m_decoderCount.load(), [this] { return MayStartDecodes(); });
    // The first pass needs no wake.
    uint32_t generation = m_generation.load();
    while (!IsStopRequested()) {
        RefPtr<Folder> folder = document.GetFolder();
        BeginPass(generation);
        DWORD mode = 0;
        uint32_t jobGeneration = 0;
        if (!document.searchActive) {
            ThumbnailPass(*folder, loader, decoders);
        } else if (TakeJob(mode, jobGeneration)) {
            // A wake that reached the worker while it was turning to its next
            // pass already brought this job: a search found again would list
            // every result twice. A job cancelled or replaced before it was
            // taken is not searched at all.
            BeginPass(jobGeneration);
            SearchPass(*folder, loader, mode);
        }
        // What the pass stored reaches the database now.
        m_cache.WakeWriter();
        folder.Release();
        ++m_waitsForWake;
        m_waitingForWake = true;
        const uint32_t woken = Platform::Event::WaitForAny({&m_wake, &g_StopEvent});
        m_waitingForWake = false;
        if (woken != Platform::WAIT_OBJECT_0)
            break;
        generation = m_wakeGeneration.load();
    }
}

void DecodeThumbsThread::ThumbnailPass(Folder& folder, CLoadAny& loader, ThumbnailDecoders& decoders)
{
    FolderState& document = m_folderState;
    document.thumbnailing = true;
    if (m_owner != nullptr)
        m_owner->PostThumbnailProgress();
    const SIZE size = DefaultThumbnailSize();
    WorkerStatus status(*this);
    // Whatever a pass lets out (a folder read failing on a network mount, no
    // memory for a legacy cache or a store) ends the pass, never the program;
    // what is not even a standard exception ends the worker, as it would have
    // had the worker decoded itself. Either way the decodes under way are
    // taken back first: their jobs hold the pass's items.
    std::exception_ptr escaped;
    try {
        folder.ImportLegacyCache(size, m_cancel);
        ReadDatesTaken(folder, loader);
        LoadItems(folder, decoders, status, size);
    } catch (...) {
        NoteFailure(std::current_exception(), escaped);
    }
    TakeBackEveryDecode(folder, decoders, escaped);
    m_heldByPause = false;
    if (m_owner != nullptr)
        m_owner->PostThumbnailsEnded();
    document.thumbnailing = false;
    if (escaped)
        std::rethrow_exception(escaped);
}

void DecodeThumbsThread::ReadDatesTaken(Folder& folder, CLoadAny& loader)
{
    const uint32_t request = m_folderState.GetDatesTakenRequest();
    if (request == m_datesTakenServed)
        return;
    DateTakenReader(loader, &m_cache).ReadInto(folder, m_cancel);
    // A pass left half-way leaves the request to the next one.
    if (m_cancel || IsStopRequested())
        return;
    m_datesTakenServed = request;
    if (m_owner != nullptr)
        m_owner->PostDatesTakenRead();
}

void DecodeThumbsThread::LoadItems(Folder& folder, ThumbnailDecoders& decoders, IStatus& status, SIZE size)
{
    for (;;) {
        const bool goOn = !m_cancel && !IsStopRequested();
        const bool paused = m_paused.load();
        // The jobs waiting for a decoder have not started: a pause or a cancel
        // takes them back, so that it holds once the decodes under way end.
        // (A decoder that comes to one first skips it: MayStartDecodes.)
        if (!goOn || paused) {
            for (const std::unique_ptr<ThumbnailJob>& waiting : decoders.TakeBackWaiting())
                GiveBack(folder, *waiting);
        }
        // Held once the decodes begun before the pause are handed back.
        m_heldByPause = goOn && paused && decoders.GetBusy() == 0;
        if (goOn && !paused) {
            // The decoders get the next items in the folder's order, each one
            // for its thread and the jobs that wait ahead.
            while (decoders.HasRoom()) {
                RefPtr<FolderItem> item = folder.GetNextItemToLoad();
                if (item.IsNull())
                    break;
                auto job = std::make_unique<ThumbnailJob>(item, m_cache, size);
                job->job.m_status = &status;
                job->scanPosition = folder.GetScanPosition();
                bool begun = false;
                {
                    CAutoLock lock(folder.GetLock());
                    begun = item->BeginLoad(job->job);
                }
                if (begun) {
                    job->order = ++m_jobsBegun;
                    m_earliestGivenBack = UINT64_MAX;
                    decoders.Decode(std::move(job));
                } else {
                    folder.ItemLoaded(job->job, item);
                }
            }
        }
        // Nothing left to load, or the pass was left, and nothing decoding.
        if (decoders.GetBusy() == 0 && (!goOn || !paused))
            return;
        // A paused pass looks every so often whether it may go on.
        for (const std::unique_ptr<ThumbnailJob>& done : decoders.TakeDone(kPausePoll))
            HandBack(folder, *done);
    }
}

void DecodeThumbsThread::HandBack(Folder& folder, const ThumbnailJob& done)
{
    if (done.skipped) {
        GiveBack(folder, done);
        return;
    }
    if (done.error)
        std::rethrow_exception(done.error);
    // A decode that the cancel cut short made nothing: its item is no longer
    // pending, so that the next pass loads it again instead of leaving its
    // icon for good.
    if (!done.job.m_imageLoaded && !done.job.m_previewMade && m_cancel) {
        CAutoLock lock(folder.GetLock());
        if (done.job.m_item.m_serialNumber == done.item->m_serialNumber)
            done.item->SetFlags(FolderItem::LoadPending, 0);
    } else {
        folder.ItemLoaded(done.job, done.item);
    }
    if (ProgressDue() && m_owner != nullptr)
        m_owner->PostThumbnailProgress();
}

void DecodeThumbsThread::GiveBack(Folder& folder, const ThumbnailJob& unrun)
{
    CAutoLock lock(folder.GetLock());
    if (unrun.job.m_item.m_serialNumber != unrun.item->m_serialNumber)
        return;
    unrun.item->SetFlags(FolderItem::LoadPending, 0);
    // A pass that is left has no order to keep.
    if (!m_cancel && !IsStopRequested() && unrun.order < m_earliestGivenBack) {
        m_earliestGivenBack = unrun.order;
        folder.SetScanPosition(unrun.scanPosition);
    }
}

void DecodeThumbsThread::TakeBackEveryDecode(Folder& folder, ThumbnailDecoders& decoders,
                                             std::exception_ptr& escaped)
{
    while (decoders.GetBusy() > 0) {
        for (const std::unique_ptr<ThumbnailJob>& done : decoders.TakeDone(kPausePoll)) {
            if (done->error)
                NoteFailure(done->error, escaped);
            else
                HandBack(folder, *done);
        }
    }
}

void DecodeThumbsThread::SearchPass(Folder& folder, CLoadAny& loader, DWORD mode)
{
    if (m_owner != nullptr)
        m_owner->PostSearchProgress();
    m_visited.Clear();
    try {
        if (mode == FolderState::SearchOpenFolder) {
            const CShellFolder shellFolder = folder.GetShellFolder();
            if (!shellFolder.IsNull())
                SearchFolder(folder, loader, folder.GetLocation(), shellFolder, nullptr);
        } else if (mode == FolderState::SearchMyPictures) {
            LPITEMIDLIST list = nullptr;
            if (SUCCEEDED(Platform::SHGetSpecialFolderLocation(Platform::CSIDL_MYPICTURES, &list))) {
                CShellItem pictures;
                pictures.Attach(list);
                CShellFolder shellFolder;
                if (SUCCEEDED(shellFolder.Open(pictures, true)))
                    SearchFolder(folder, loader, pictures, shellFolder, nullptr);
            }
        }
    } catch (const std::exception& e) {
        // A tree that cannot be walked further ends the search with what it found.
        g_Application.Log(L"Search ended: " + ExceptionText(e));
    }
    if (m_owner != nullptr)
        m_owner->PostSearchEnded();
    EndSearch();
}

bool DecodeThumbsThread::SearchGoesOn() const
{
    return m_folderState.searchActive && !IsStopRequested() && IsCurrentPass();
}

bool DecodeThumbsThread::SearchFolder(Folder& destination, CLoadAny& loader, const CShellItem& absolute,
                                      const CShellFolder& folder, LPCITEMIDLIST relative)
{
    const CShellDesktop desktop;
    if (m_owner != nullptr)
        m_owner->PostStatusItem(desktop.GetDisplayNameOf(absolute.Get(), SHGDN_FORPARSING));
    // The same folder reached twice (a bind mount, a folder given twice) would
    // list its matches twice, and a loop would never end.
    if (!m_visited.Visit(absolute))
        return true;

    ThumbnailCache& cache = m_cache;
    {
        ChildLists children(folder, SearchFlags(SHCONTF_FOLDERS | SHCONTF_NONFOLDERS));
        if (!children.IsOpen())
            return false;
        CShellItem child;
        while (SearchGoesOn() && children.Next(child)) {
            RefPtr<FolderItem> item(new RefObj<FolderItem>());
            // An entry gone between the listing and its reading is passed
            // over; the rest of the folder and its sub-folders are searched.
            if (!item->InitFromIdLists(child.Detach(), relative, folder))
                continue;
            if (!m_searchCriteria.MatchItem(*item, &cache, &loader))
                continue;
            item->SetFlags(0, FolderItem::SearchMatch | FolderItem::Changed);
            {
                // A new search or location empties the folder after it cancels
                // this one, under the folder's lock: an item tested meanwhile
                // belongs to no search any more.
                CAutoLock lock(destination.GetLock());
                if (!SearchGoesOn())
                    break;
                destination.AddItem(item);
            }
            if (ProgressDue() && m_owner != nullptr)
                m_owner->PostSearchProgress();
        }
    }

    ChildLists subFolders(folder, SearchFlags(SHCONTF_FOLDERS));
    CShellItem child;
    while (SearchGoesOn() && subFolders.Next(child)) {
        // A link to a folder may lead back up the tree: only real sub-folders
        // are searched.
        if ((folder.GetAttributesOf(child.Get(), SFGAO_LINK) & SFGAO_LINK) != 0)
            continue;
        CShellFolder bound;
        if (FAILED(bound.BindToObject(folder.get(), child.Get(), false)))
            continue;
        CShellItem subAbsolute;
        subAbsolute.Combine(absolute.Get(), child.Get());
        CShellItem subRelative;
        subRelative.Combine(relative, child.Get());
        SearchFolder(destination, loader, subAbsolute, bound, subRelative.Get());
    }
    return true;
}
