// The model of one open location: the ordered list of its items under the
// folder's own re-entrant lock, the focused item, the scan position from which
// the thumbnail worker picks the next item to load, and the load-progress
// counters. The user-interface thread and the worker threads share it.
#pragma once

#include <cstdint>
#include <vector>

#include "base/referenced.h"
#include "folder/folder_item.h"
#include "platform/critical_section.h"
#include "platform/win_types.h"

namespace QV {

class Folder : public Referenced {
public:
    // No remaining-time estimate yet.
    static constexpr int32_t kNoEstimate = 0x7fffffff;

    Folder() = default;
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    // Guards every field of the folder and of its items; re-entrant.
    CComAutoCriticalSection& GetLock() { return m_lock; }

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
};

} // namespace QV
