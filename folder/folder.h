// The model of one open location: the ordered list of its items under the
// folder's own re-entrant lock, the focused item, the scan position from which
// the thumbnail worker picks the next item to load, and the load-progress
// counters, and the location's own identity (absolute ID list and bound shell
// folder). The user-interface thread and the worker threads share it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/referenced.h"
#include "base/shell_item.h"
#include "folder/folder_item.h"
#include "platform/critical_section.h"
#include "platform/win_types.h"

namespace QV {

class CSimpleZip;
class IStatus;

class Folder : public Referenced {
public:
    // No remaining-time estimate yet.
    static constexpr int32_t kNoEstimate = 0x7fffffff;

    // Empty, on the desktop's identity. Throws std::runtime_error when the shell
    // gives no desktop folder.
    Folder();
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    // Guards every field of the folder and of its items; re-entrant.
    CComAutoCriticalSection& GetLock() { return m_lock; }

    // Opens the folder on an absolute location and lists it; false (the folder
    // unchanged) when the location cannot be bound or listed.
    bool Open(const CShellItem& location);
    // Lists a folder that is bound already, under the location it reports.
    bool OpenShellFolder(const CShellFolder& folder);
    // Binds `child` below `parent` (the desktop itself for the empty location)
    // and lists it as `location`.
    bool Bind(const CShellItem& location, const CShellFolder& parent, LPCITEMIDLIST child);
    // Replaces the item list by the contents of `folder` (files and folders,
    // hidden ones when the "Hidden" setting is on); false, with the folder
    // unchanged, when it cannot be listed.
    bool Enumerate(const CShellItem& location, const CShellFolder& folder);

    // The location's full parsing name (its path, for a file-system folder).
    std::wstring GetPath();
    // The location's name within its parent; empty when the shell cannot name it.
    std::wstring GetName();
    // Adds the items to the archive under its current folders: subfolders
    // through CSimpleZip::AddFolder, files through CSimpleZip::AddFolderItem,
    // with progress to the status. False when something could not be added or
    // the status cancelled.
    bool ZipContents(CSimpleZip& zip, IStatus& status);

    int GetCount();
    // The caller holds the lock. Null for an index outside the list.
    RefPtr<FolderItem> GetItem(int index) const;
    // Appends the item and counts it when it is an image or loaded; a null item is refused.
    void AddItem(const RefPtr<FolderItem>& item);
    // Releases every item; the focus becomes -1, the counts 0, the estimate none.
    // The scan position stays.
    void Clear();

    int GetFocus();
    // The focus may be -1 (none) or an index that later lies beyond a shrunk list.
    void SetFocus(int index);
    int GetScanPosition();
    // Never negative: a negative position becomes 0.
    void SetScanPosition(int position);

    // 0 for an index outside the list.
    DWORD GetItemFlags(int index);
    // flags := set | (flags & ~clear); false for an index outside the list.
    bool SetItemFlags(int index, DWORD clear, DWORD set);
    // Neither loaded nor pending. The index must be inside the list (the caller checks).
    bool ItemNeedsLoading(int index);

    int CountImages();
    int CountLoaded();
    int GetImageCount();
    int GetLoadedCount();
    int32_t GetRemainingEstimate();
    // Recounts loaded items and images, restarts the progress clock, drops the
    // estimate and restarts the scan at 0.
    void ResetLoadProgress();

    // A private copy of the list; each entry holds its own reference.
    std::vector<RefPtr<FolderItem>> CopyItems();
    // The item the thumbnail worker loads next: the focused item when it needs
    // loading, else the first that needs loading in a circular scan from the
    // scan position, which then moves to it. Null when none needs loading
    // (the scan position then stays). Marks nothing.
    RefPtr<FolderItem> NextItemToLoad();

protected:
    ~Folder() override = default;

private:
    // One item of ZipContents; false when it could not be added.
    static bool ZipItem(const FolderItem& item, CSimpleZip& zip, IStatus& status);
    bool IsIndexValid(int index) const { return index >= 0 && index < static_cast<int>(m_items.size()); }

    CComAutoCriticalSection m_lock;
    std::vector<RefPtr<FolderItem>> m_items;
    int32_t m_focus = -1;
    int32_t m_imageCount = 0;
    int32_t m_loadedCount = 0;
    DWORD m_lastLoadTick = 0;
    int32_t m_remainingEstimate = kNoEstimate;
    DWORD m_startTick = 0;
    int32_t m_scanPosition = 0;
    CShellDesktop m_desktop;
    CShellItem m_location;
    CShellFolder m_shellFolder;
};

} // namespace QV
