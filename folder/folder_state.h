// The folder document: which location is open. Holds the open QV::Folder through
// a counted reference and installs a new folder object whenever another location
// opens; keeps the arrange-by key and order of every sort, the flags that tell
// the workers and the status bar whether a search or a thumbnail pass runs, and
// the time at which the open folder falls due to be re-read. Its four events
// fire on the user-interface thread only. A member of the application state;
// every component, the worker threads included, reaches the open folder here.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "base/delegate.h"
#include "base/property_archive.h"
#include "base/referenced.h"
#include "base/search_criteria.h"
#include "base/shell_item.h"
#include "folder/folder.h"
#include "folder/folder_items.h"
#include "folder/folder_worker_control.h"
#include "platform/critical_section.h"
#include "platform/win_types.h"

class FolderState : public IFolderItems {
public:
    // No refresh falls due.
    static constexpr DWORD kNoRefresh = 0xFFFFFFFFu;
    // How long after a change on disk the open folder is re-read.
    static constexpr DWORD kRefreshDelay = 1000;

    // The search modes of the thumbnail worker.
    enum SearchMode : DWORD {
        SearchOpenFolder = 0,  // the open folder and its sub-folders
        SearchMyPictures = 1,  // the user's pictures folder and its sub-folders
    };

    using TickSource = std::function<DWORD()>;
    using OpenFunction = std::function<bool(std::wstring_view path)>;

    // Opens the user's documents folder (the desktop when there is none)
    // without firing an event or waking a worker: the start folder proper
    // comes with OpenDefaultFolder. Throws std::runtime_error when the shell
    // gives no desktop folder.
    FolderState();
    virtual ~FolderState();
    FolderState(const FolderState&) = delete;
    FolderState& operator=(const FolderState&) = delete;

    // The open folder, its reference raised under the lock: it stays alive for
    // the caller when another location opens meanwhile. Safe from any thread.
    QV::RefPtr<QV::Folder> GetFolder();
    std::wstring GetFolderPath();
    // A copy of the open folder's own absolute ID list.
    QV::CShellItem GetFolderItem();
    int GetItemCount() override;
    // The open folder's items as the image document walks them.
    std::wstring GetItemPath(int index) override;
    int GetFocusItem() override;
    void SetFocusItem(int index, bool notify) override { Select(index, 0, notify); }
    std::vector<QV::RefPtr<QV::FolderItem>>& CopyFolderList(std::vector<QV::RefPtr<QV::FolderItem>>& list) override;
    // The open folder holds images (enables the select-images commands).
    bool HasImages();
    void CountTags(QV::TagCountMap& counts);

    // A new folder object on the location, installed when it can be listed;
    // false leaves the open folder as it was.
    bool OpenFolder(const QV::CShellItem& location);
    // The same for an absolute path or URI; false when it does not parse.
    bool OpenFolderPath(const std::wstring& path);
    // Opens the open folder's parent; false for the desktop or when the parent
    // cannot be listed.
    bool OpenParentFolder();
    // The start folder: the "DefaultFolder" setting when it names a folder that
    // opens, else the documents folder, else the desktop.
    void OpenDefaultFolder();
    // Opens the focused item: as a location when it is one (a shortcut to a
    // folder leads to its target), else its file and the rest of the selection.
    void OpenFocusItem();
    // Installs an opened folder: the workers leave the old one, the new one is
    // listed again, sorted and handed to the workers; FolderChanged fires.
    // Arranged by date taken, the thumbnail worker first reads the dates of
    // its pictures that can be read without decoding, and posts
    // DatesTakenRead; so does a folder re-read and sorted again.
    void SetFolder(QV::RefPtr<QV::Folder> folder);

    // Re-reads the open folder, keeping the focus on the same item; `resort`
    // sorts it again and loads every thumbnail again. A location that cannot be
    // listed any more gives way to its parent. SelectionChanged and
    // FolderRefreshed fire.
    void RefreshFolder(bool resort);
    // Sorts the open folder by arrangeBy and ascending, keeping the focus on the
    // same item. No event fires.
    void SortFolder();
    // The thumbnail worker has read the dates asked for: still arranged by
    // date taken, the open folder is sorted again (SortFolder). UI thread.
    void DatesTakenRead();
    // Raised each time the dates taken of the open folder are wanted before
    // its thumbnails: the thumbnail worker reads them once for each value.
    uint32_t GetDatesTakenRequest() const { return m_datesTakenRequest.load(); }

    // Selection operations on the open folder; each fires SelectionChanged.
    void SelectAll();
    void InvertSelection();
    void SelectImages();
    void SelectImagesOnFlickr();
    void SelectTagged(const std::wstring& tag);
    // A click on item `index` with the keys MK_SHIFT and MK_CONTROL; FocusChanged
    // fires as well when the focus moved and `notify` is set.
    void Select(int index, DWORD keys, bool notify);
    // Selects the item of that file name (any case) as a plain click; false
    // when there is none.
    bool SelectItemByName(const std::wstring& name) override;
    // The folder watcher watches the file a link of that name leads to as
    // well (its file watch alone woken when the name is another). Safe from
    // any thread.
    void SetShownFile(const std::wstring& path) override;
    std::wstring GetShownFile();

    // The owner of the workers attaches them while they live and detaches them
    // (null) before they go. Without workers there is nothing to stop or wake.
    void AttachWorkers(IFolderWorkerControl* workers);

    // The thumbnail worker leaves its pass; a search is no longer wanted.
    void StopLoading();
    // The thumbnail worker starts a pass and the folder watcher watches the open folder.
    void WakeWorkers();
    // Empties the open folder, fires SearchStarted and hands a search of
    // `mode` (SearchMode) to the thumbnail worker, whose results fill the same
    // folder object. Throws std::logic_error when no workers are attached: the
    // emptied folder would never fill.
    void Search(DWORD mode, const QV::SearchCriteria& criteria);

    // Writes the open folder's parsing name as "DefaultFolder"; the archive's result.
    bool SaveDefaultFolder(QV::IPropertyArchive* archive);
    // Opens every selected file with the program the desktop associates with
    // it, after item `index` was selected when it was not.
    void OpenSelection(int index);

    // The refresh time, in the tick source's milliseconds; kNoRefresh for none.
    DWORD GetRefreshDue();
    void SetRefreshDue(DWORD due);
    // A change on disk: the open folder falls due kRefreshDelay from now,
    // unless a search is active. Safe from any thread.
    void ScheduleRefresh();
    // The refresh time has passed (compared as unsigned numbers, so that
    // kNoRefresh never passes).
    bool IsRefreshDue();
    // Re-reads the open folder (RefreshFolder(false)) once its refresh time
    // has passed; whichever view is shown calls it on its tick, so that what
    // runs over the folder's items never walks a list the disk has left.
    void RefreshIfDue();

    // For tests: the clock of the refresh time, and what opens a file.
    void SetTickSource(TickSource source) { m_tickSource = std::move(source); }
    void SetOpenFunction(OpenFunction open) { m_open = std::move(open); }

    Delegate::Event FolderChanged;
    Delegate::Event FolderRefreshed;
    Delegate::Event SelectionChanged;
    Delegate::Event FocusChanged;
    // A search starts on the emptied folder: the views start their list afresh.
    Delegate::Event SearchStarted;

    // The sort order and arrange-by key (folder/folder_sort.h); the thumbnail
    // control's arrange commands write them.
    std::atomic<bool> ascending{true};
    std::atomic<int32_t> arrangeBy{0};
    // A search is wanted or running; the search pass runs only while it is set.
    std::atomic<bool> searchActive{false};
    // The thumbnail worker is inside a search pass, or inside a thumbnail pass.
    std::atomic<bool> searching{false};
    std::atomic<bool> thumbnailing{false};

private:
    DWORD Now() const { return m_tickSource(); }
    QV::RefPtr<QV::Folder> MakeFolder() const;
    // Arranged by date taken: the thumbnail worker's next pass reads the open
    // folder's dates first.
    void WantDatesTaken();
    std::atomic<uint32_t> m_datesTakenRequest{0};

    IFolderWorkerControl* m_workers = nullptr;
    // Guards m_folder, m_refreshDue, m_shownFile and the calls into the workers.
    CComAutoCriticalSection m_lock;
    DWORD m_refreshDue = kNoRefresh;
    std::wstring m_shownFile;
    QV::RefPtr<QV::Folder> m_folder;
    TickSource m_tickSource;
    OpenFunction m_open;
};
