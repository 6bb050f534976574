// The model of one open location: the ordered list of its items under the
// folder's own re-entrant lock, the focused item and the selection, the scan
// position from which the thumbnail worker picks the next item to load, the
// load-progress counters, and the location's own identity (absolute ID list and
// bound shell folder). The user-interface thread and the worker threads share
// it; every operation takes the lock but GetItem, whose callers hold it.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/referenced.h"
#include "base/shell_item.h"
#include "base/tag_set.h"
#include "folder/folder_item.h"
#include "platform/critical_section.h"
#include "platform/win_types.h"

// Mouse-message key bits that a click passes to the selection.
constexpr DWORD MK_SHIFT = 0x0004;
constexpr DWORD MK_CONTROL = 0x0008;

namespace QV {

class CSimpleZip;
class FolderItemLoader;
class IStatus;

// A key of the refresh's merge map: an item's parent folder and its relative
// ID list (neither owned).
struct ItemIDKey {
    IShellFolder* folder;
    LPCITEMIDLIST list;
};

// The same key as its bytes: a parent folder and the bytes of a list that
// live as long as the key. Equal bytes in the same folder are the same key
// under ItemIDLess too; different bytes may still name the same object.
struct ItemIDBytes {
    IShellFolder* folder;
    std::string_view bytes;

    static ItemIDBytes Of(IShellFolder* folder, LPCITEMIDLIST list);
    bool operator==(const ItemIDBytes&) const = default;
};

struct ItemIDBytesHash {
    std::size_t operator()(const ItemIDBytes& key) const;
};

// Orders keys as the shell orders their lists: an empty list first, else by
// the first key's folder (CompareIDs); lists that name the same object are
// ordered by their folders, so that items of two folders stay apart.
struct ItemIDLess {
    bool operator()(const ItemIDKey& a, const ItemIDKey& b) const;
};

// Tag text -> number of items whose tags hold it.
using TagCountMap = std::map<std::wstring, int, Utf16Less>;

class Folder : public Referenced {
public:
    // No remaining-time estimate yet.
    static constexpr int32_t kNoEstimate = 0x7fffffff;

    // Empty, on the desktop's identity; every listing includes hidden items
    // when `showHidden` is set. Throws std::runtime_error when the shell gives
    // no desktop folder.
    explicit Folder(bool showHidden = false);
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    // Guards every field of the folder and of its items; re-entrant.
    CComAutoCriticalSection& GetLock() { return m_lock; }
    bool ShowsHidden() const { return m_showHidden; }

    // Opens the folder on an absolute location and lists it; false (the folder
    // unchanged) when the location cannot be bound or listed.
    bool Open(const CShellItem& location);
    // Lists a folder that is bound already, under the location it reports.
    bool OpenShellFolder(const CShellFolder& folder);
    // Opens the location of a path or URI ("/photos" and "/photos/" alike).
    bool OpenPath(const std::wstring& path);
    // Binds `child` below `parent` (the desktop itself for the empty location)
    // and lists it as `location`.
    bool Bind(const CShellItem& location, const CShellFolder& parent, LPCITEMIDLIST child);
    // Replaces the item list by the contents of `folder`. An entry that
    // vanishes while it is listed is left out; false, with the folder
    // unchanged, when the folder cannot be listed.
    bool Enumerate(const CShellItem& location, const CShellFolder& folder);
    // The next item of a listing of `folder` with its attributes (`filled`: the
    // result of reading them), read into `item` (made when null); S_FALSE at
    // the end, an error when the listing fails.
    static HRESULT NextItem(CShellItemEnum& enumerator, const CShellFolder& folder, RefPtr<FolderItem>& item, HRESULT& filled);
    // Merges a new listing into the list: new entries are appended, entries
    // gone from the disk leave, and the others keep their place, selection and
    // thumbnail (a changed time or size clears their loaded flag). An entry
    // that vanishes while it is read is treated as gone. The listing's error
    // when the location cannot be listed any more (the list then stays).
    HRESULT Refresh();
    // Releases every item; the focus becomes -1, the counts 0, the estimate none.
    // The scan position stays.
    void Clear();
    // Appends the item and counts it when it is an image or loaded; a null item is refused.
    void AddItem(const RefPtr<FolderItem>& item);

    int GetCount();
    // The caller holds the lock. Null for an index outside the list.
    RefPtr<FolderItem> GetItem(int index) const;
    // Empty for an index outside the list.
    std::wstring GetItemPath(int index);
    std::wstring GetItemName(int index);
    // The index of the item with that file name: an exact match first, else
    // the first whose name differs only in case; -1 when none.
    int FindItem(const std::wstring& name);
    // 0 for an index outside the list.
    DWORD GetItemFlags(int index);
    DWORD GetItemAttributes(int index);
    // flags := set | (flags & ~clear); false for an index outside the list.
    bool SetItemFlags(int index, DWORD clear, DWORD set);
    bool IsItemSelected(int index);
    bool IsItemImage(int index);
    // Neither loaded nor pending; false for an index outside the list.
    bool ItemNeedsLoading(int index);
    // An image of two or more pages marked animated.
    bool IsItemAnimated(int index);
    // One 100-millisecond step of the item's animation; true when the shown
    // page changed.
    bool AdvanceAnimation(int index);
    // One step of every animated item, under one hold of the lock (a window
    // calls it on each tick): the indices whose shown page changed. It walks
    // only the animated items, which the folder keeps apart, so that a tick
    // costs nothing more in a large folder than in a small one. The list
    // follows thumbnails arriving (ItemLoaded, AddItem, SetItemFlags) and the
    // list being replaced, reordered or emptied; an item that leaves the
    // folder or stops animating leaves it at the next tick.
    std::vector<int> AdvanceAnimations();
    // The indices of the animated items, ascending: what the next tick steps.
    std::vector<int> GetAnimatingItems();
    // The indices of the items flagged changed, the flag cleared on each, under
    // one hold of the lock.
    std::vector<int> TakeChangedItems();
    // The union of the item's thumbnail pages; empty for an index outside the list.
    RECT GetItemBounds(int index);
    std::wstring GetItemInfoTip(int index);
    HRESULT GetItemDropTarget(int index, CShellItem& target);
    // The item takes no drop: neither it nor, for a shortcut, its target is a
    // writable folder. True for an index outside the list.
    bool IsNotDropTarget(int index);

    // The location's full parsing name (its path, for a file-system folder).
    std::wstring GetPath();
    // A copy of the location's own absolute ID list, and its bound shell folder
    // (none before the folder was opened).
    CShellItem GetLocation();
    CShellFolder GetShellFolder();
    // The location's name within its parent; empty when the shell cannot name it.
    std::wstring GetName();
    // The location's parent; false for the desktop, which has none.
    bool GetParentItem(CShellItem& parent);
    // Where files dropped onto the folder itself go: its own location. E_FAIL
    // before it was opened.
    HRESULT CreateViewObject(CShellItem& dropTarget);
    // Adds the items to the archive under its current folders: subfolders
    // through AddFolder, files through AddFolderItem (folder/simple_zip_folder.h),
    // with progress to the status. False when something could not be added or
    // the status cancelled.
    bool ZipContents(CSimpleZip& zip, IStatus& status);
    // The same for the selected items only.
    bool ZipSelected(CSimpleZip& zip, IStatus& status);

    // A click on item `index` with the mouse-key bits MK_SHIFT and MK_CONTROL:
    // a plain click selects only the item, control toggles it and keeps the
    // rest, shift selects the range from the focus, control-shift toggles that
    // range. The item becomes the focus; every item whose focus or selection
    // changes is marked changed. Nothing for an index outside the list.
    void Select(int index, DWORD keys);
    void SelectAll();
    void InvertSelection();
    void SelectImages();
    void SelectOnPhotoService();
    // Selects the items whose tags hold `tag` in any case; the rest are unselected.
    void SelectTagged(const std::wstring& tag);
    void UpdateAnySelected();
    bool IsAnySelected();
    int GetSelectedCount();
    // For the status bar: the selected items, those that are images, their total size.
    void GetSelectionStats(int& count, int& imageCount, uint64_t& totalSize);
    // The copy, move, rename, delete, properties and read-only attributes that
    // every selected item has; 0 when none is selected.
    DWORD GetSelectedAttributes();
    // The selected items as a drag or the clipboard hands them over, in list
    // order ("text/uri-list"); E_FAIL when none is selected.
    HRESULT GetUIObjectOfSelected(std::string& uriList);
    // The full paths of the selected items, in list order.
    std::vector<std::wstring> GetSelectedPathsText();
    // Moves the selected items, in their order, to `index` (clamped to 0 ..
    // count) of the list; the files are not touched.
    void MoveSelected(int index);
    int GetFocus();
    // The focus may be -1 (none) or an index that later lies beyond a shrunk list.
    void SetFocus(int index);
    // Marks the focused item so that a sort or refresh can find it again; the focus.
    int MarkFocus();
    // The index of the marked item (its mark cleared), -1 when none.
    int TakeFocusMark();

    int GetScanPosition();
    // Never negative: a negative position becomes 0.
    void SetScanPosition(int position);
    // The item the thumbnail worker loads next: the focused item when it needs
    // loading, else the first that needs loading in a circular scan from the
    // scan position, which then moves to it. Null when none needs loading
    // (the scan position then stays). Marks nothing.
    RefPtr<FolderItem> NextItemToLoad();
    RefPtr<FolderItem> GetNextItemToLoad() { return NextItemToLoad(); }
    // Hands a finished job back: when it loaded `item` (its copy carries the
    // item's serial number), the item takes the result and is counted.
    // Otherwise nothing changes (the item was reloaded or replaced meanwhile).
    void ItemLoaded(const FolderItemLoader& job, RefPtr<FolderItem> item);
    // Recounts loaded items and images, restarts the progress clock, drops the
    // estimate and restarts the scan at 0.
    void ResetLoadProgress();
    // Every thumbnail is loaded again.
    void ResetLoaded();
    int CountImages();
    int CountLoaded();
    int GetImageCount();
    int GetLoadedCount();
    // Loaded items in percent of all; -1 for an empty folder.
    int GetLoadedPercent();
    // Tenths of a second from the restart of the progress count to the last load.
    int32_t GetElapsedTenths();
    // The smoothed estimate of the time left, in tenths of a second.
    int32_t GetRemainingTenths();
    int32_t GetRemainingEstimate();
    // A private copy of the list; each entry holds its own reference.
    std::vector<RefPtr<FolderItem>> CopyItems();

    // How many items carry each tag.
    void CountTags(TagCountMap& counts);

    // Gives the items the thumbnails of the folder's cache files of earlier
    // releases ("*.qv", read only), under the folder's lock; items whose
    // thumbnail is of another size than `wanted` are left to be decoded again.
    // Stops between files and entries when `stop` is set. The number of items
    // that received a thumbnail. A damaged file is reported in an error box
    // once the lock is released. Defined with the cache files (legacy_cache.cpp).
    int ImportLegacyCache(SIZE wanted, const std::atomic<bool>& stop);
    // Puts the item list in the order of an arrange-by key (folder/folder_sort.h)
    // and direction, under the wait cursor and the folder's lock. Nothing else
    // changes: no flag, no focus index, no notification.
    void Sort(int key, bool ascending);
    // The same orders for a list of the caller's: children of this folder,
    // whose names this folder's shell folder compares.
    void Sort(std::vector<RefPtr<FolderItem>>& items, int key, bool ascending);

protected:
    ~Folder() override;

private:
    bool IsIndexValid(int index) const { return index >= 0 && index < static_cast<int>(m_items.size()); }
    DWORD EnumerationFlags() const;
    // Sets each item's selected flag to what `selected` answers for it.
    template <typename Predicate>
    void SelectWhere(Predicate selected);
    // One 100-millisecond step of an item's animation; true when its shown page changed.
    static bool StepAnimation(FolderItem& item);
    // Brings the list of animated items up to date: rebuilt from the whole
    // item list when it was marked stale or an entry no longer matches.
    void UpdateAnimatingItems();

    // An animated item and the index it had when the list was made.
    struct AnimatingItem {
        RefPtr<FolderItem> item;
        int index;
    };

    CComAutoCriticalSection m_lock;
    std::vector<RefPtr<FolderItem>> m_items;
    // The items whose thumbnails animate, by ascending index; stale when an
    // item may have started to animate since it was made.
    std::vector<AnimatingItem> m_animating;
    bool m_animatingStale = false;
    bool m_anySelected = false;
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
    const bool m_showHidden;
};

} // namespace QV
