/*
 * Keeps the list of entries of one shell location and lets several threads share it under a
 * re-entrant lock. The opening calls end in Enumerate, which builds a fresh list and swaps it in
 * at the end, while Refresh merges a new listing into the items already held; both read entries
 * through NextItem. Thumbnail work is handed out by NextItemToLoad and comes back through
 * ItemLoaded, which feeds the counters behind the percentage and the time estimate. Selection,
 * focus and animation live partly in flags on the items and partly in folder fields derived from
 * them. An index stays good only until the list is replaced, merged or reordered.
 */
#include "folder/folder.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <future>
#include <optional>
#include <system_error>

#include "base/fixed_block_pool.h"
#include "base/process_globals.h"
#include "base/status.h"
#include "folder/folder_item_loader.h"
#include "folder/simple_zip_folder.h"
#include "platform/file_time.h"
#include "platform/format.h"
#include "platform/string_table.h"
#include "platform/text.h"
#include "platform/tick_count.h"

namespace QV {
namespace {

// An image item whose thumbnail has pages to step through.
bool IsAnimatedItem(const FolderItem& item)
{
    // Both the flag and a second page are needed: an image flagged animated but holding one page
    // has nothing to turn to and is left out of the ticks.
    return item.IsImage() && !item.IsFolder() && (item.m_image->Flags & ImageFlagAnimated) != 0 &&
           item.m_image->Pages.size() >= 2;
}

// What every selected item must allow for the selection's commands.
constexpr DWORD kSelectionAttributes =
    SFGAO_CANCOPY | SFGAO_CANMOVE | SFGAO_CANRENAME | SFGAO_CANDELETE | SFGAO_HASPROPSHEET | SFGAO_READONLY;
// How far an animation's countdown runs down per step, in milliseconds.
constexpr int32_t kAnimationStep = 100;

// Just this one code means that the entry is gone. Enumerate skips such an entry but gives up on
// other attribute errors.
bool IsVanished(HRESULT hr) { return hr == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND); }


// The lists' bytes, for lists the shell cannot compare (they must still sort
// one way, or the map would break).
int CompareBytes(LPCITEMIDLIST a, LPCITEMIDLIST b)
{
    // The common length is compared first and the size breaks a tie, so that a 10-byte list sorts
    // before a 14-byte list that starts with the same 10 bytes.
    const std::size_t sizeA = Platform::ILGetSize(a);
    const std::size_t sizeB = Platform::ILGetSize(b);
    const int order = std::memcmp(a, b, std::min(sizeA, sizeB));
    return order != 0 ? order : (sizeA < sizeB ? -1 : (sizeA > sizeB ? 1 : 0));
}

// The key borrows the item's folder pointer and list bytes, so it holds only while the item keeps
// that list.
ItemIDBytes KeyOf(const FolderItem& item) { return ItemIDBytes::Of(item.m_parentFolder.get(), item.m_relativeId.Get()); }

// Items by the bytes of their keys, in one open-addressed block; the first
// item added under a key is the one found.
class KnownItems {
public:
    // Doubles from 16 until there are at least two slots per item: 100 items need 200 and get 256.
    // A power of two lets a mask replace the modulo, and the half that stays empty guarantees that
    // a probe ends.
    explicit KnownItems(std::size_t count)
    {
        std::size_t slots = 16;
        while (slots < count * 2)
            slots *= 2;
        m_slots.resize(slots);
    }

    // Takes the next free slot after the hashed one and does not look for an equal key. A
    // duplicate therefore lands further along the probe path, where Find meets the earlier item
    // first. Adding more items than the constructor was told of would use up the free slots that
    // end the probes.
    void Add(FolderItem* item)
    {
        const std::size_t hash = ItemIDBytesHash()(KeyOf(*item));
        std::size_t at = hash & (m_slots.size() - 1);
        while (m_slots[at].item != nullptr)
            at = (at + 1) & (m_slots.size() - 1);
        m_slots[at] = {hash, item};
    }

    // Walks from the hashed slot to the first empty one, which proves the key absent. The mask
    // wraps the walk: with 16 slots, slot 15 is followed by (15 + 1) & 15 = 0.
    FolderItem* Find(const ItemIDBytes& key) const
    {
        const std::size_t hash = ItemIDBytesHash()(key);
        // The stored hash is compared first, so that the item's key is built and its bytes
        // compared only on a likely match.
        for (std::size_t at = hash & (m_slots.size() - 1); m_slots[at].item != nullptr; at = (at + 1) & (m_slots.size() - 1))
            if (m_slots[at].hash == hash && KeyOf(*m_slots[at].item) == key)
                return m_slots[at].item;
        return nullptr;
    }

private:
    // The full hash is kept because different hashes can share a slot; a null item marks the slot
    // as free.
    struct Slot {
        std::size_t hash = 0;
        FolderItem* item = nullptr;
    };
    std::vector<Slot> m_slots;
};

} // namespace

// The length is given explicitly because the bytes of a list may contain zeros. A null list gives
// an empty view and is never measured.
ItemIDBytes ItemIDBytes::Of(IShellFolder* folder, LPCITEMIDLIST list)
{
    const auto* bytes = reinterpret_cast<const char*>(list);
    return {folder, list != nullptr ? std::string_view(bytes, Platform::ILGetSize(list)) : std::string_view()};
}

// Both parts of the key go in, so the same bytes under two folders usually land apart. Shifting
// the folder's hash keeps the two parts from being mixed symmetrically.
std::size_t ItemIDBytesHash::operator()(const ItemIDBytes& key) const
{
    return std::hash<std::string_view>()(key.bytes) ^ (std::hash<IShellFolder*>()(key.folder) << 1);
}

bool ItemIDLess::operator()(const ItemIDKey& a, const ItemIDKey& b) const
{
    const bool emptyA = Platform::ILIsEmpty(a.list);
    const bool emptyB = Platform::ILIsEmpty(b.list);
    // Two empty lists are equal, whatever their folders: neither is less than the other, as a
    // map's ordering requires.
    if (emptyA || emptyB)
        return emptyA && !emptyB;
    int order = 0;
    // Without a folder there is nobody to ask, so the error code sends the pair to the byte
    // comparison below.
    const HRESULT hr = a.folder != nullptr ? a.folder->CompareIDs(0, a.list, b.list) : E_POINTER;
    // A successful CompareIDs carries the order as a signed 16-bit number in the low half of its
    // result. A code of 0xFFFF must become -1, not 65535, hence the narrowing cast.
    if (SUCCEEDED(hr))
        order = static_cast<int16_t>(HRESULT_CODE(hr));
    else
        order = CompareBytes(a.list, b.list);
    if (order != 0)
        return order < 0;
    // std::less orders unrelated pointers consistently, which the plain < operator does not
    // promise.
    return std::less<IShellFolder*>()(a.folder, b.folder);
}

// The location starts as the desktop, but m_shellFolder stays null until a listing succeeds.
// Refresh and CreateViewObject use that null to tell that nothing was opened yet.
Folder::Folder(bool showHidden) : m_location(CShellDesktopItem()), m_showHidden(showHidden) {}

Folder::~Folder() { Clear(); }

// Enumerate and Refresh share these flags. If they differed, a refresh would drop or add hidden
// entries that had not changed on disk.
DWORD Folder::EnumerationFlags() const
{
    const DWORD flags = SHCONTF_FOLDERS | SHCONTF_NONFOLDERS;
    return m_showHidden ? flags | SHCONTF_INCLUDEHIDDEN : flags;
}

// Splits the location into its parent and its last ID, because a folder is bound by a relative ID
// below an open parent. A location of three IDs opens the first two as the parent and binds the
// third.
bool Folder::Open(const CShellItem& location)
{
    // With one ID the desktop is the parent already; with none, Bind takes the desktop itself.
    if (location.GetIdCount() <= 1)
        return Bind(location, m_desktop, location.Get());
    CShellItem parentLocation(location);
    parentLocation.RemoveLastId();
    CShellFolder parent;
    if (FAILED(parent.Open(parentLocation, true)))
        return false;
    CShellItem child(location);
    child.KeepLastId();
    return Bind(location, parent, child.Get());
}

// A folder that yields no location of its own is listed under the desktop's.
bool Folder::OpenShellFolder(const CShellFolder& folder)
{
    CShellItem location(folder);
    if (location.IsNull())
        location = CShellDesktopItem();
    return Enumerate(location, folder);
}

// The trailing slash makes both spellings parse as the same text. An empty path becomes "/".
bool Folder::OpenPath(const std::wstring& path)
{
    std::wstring location = path;
    if (location.empty() || location.back() != L'/')
        location.push_back(L'/');
    CShellItem item;
    return item.ParseDisplayName(location) && Open(item);
}

bool Folder::Bind(const CShellItem& location, const CShellFolder& parent, LPCITEMIDLIST child)
{
    CShellFolder bound;
    // The empty location has no child to bind, so the desktop folder held by this object stands in
    // for the result.
    if (location.IsEmpty())
        bound = m_desktop;
    else if (FAILED(bound.BindToObject(parent, child, true)))
        return false;
    return Enumerate(location, bound);
}

// Keeps two results apart: the return value tells how the listing goes, and filled tells whether
// this one entry's attributes could be read. The caller has to look at the return value first,
// because filled is not written when no entry was read.
HRESULT Folder::NextItem(CShellItemEnum& enumerator, const CShellFolder& folder, RefPtr<FolderItem>& item, HRESULT& filled)
{
    LPITEMIDLIST list = nullptr;
    DWORD attributes = 0;
    WIN32_FIND_DATAW data;
    HRESULT hr = enumerator->NextWithData(&list, &attributes, &data);
    // E_NOTIMPL means that this enumerator cannot deliver attributes along with the names, so the
    // plain Next is used and the attributes are asked for further down.
    const bool listed = hr != E_NOTIMPL;
    if (!listed) {
        DWORD fetched = 0;
        hr = enumerator->Next(1, &list, &fetched);
        // Success with nothing fetched is taken as the end; otherwise an item would be made around
        // a null list.
        if (hr == S_OK && fetched == 0)
            hr = S_FALSE;
    }
    // Returns before item is touched, so a reused item keeps its former content at the end of the
    // listing or on an error.
    if (hr != S_OK)
        return hr;
    if (item.IsNull()) {
        item = RefPtr<FolderItem>(new RefObj<FolderItem>());
    } else {
        // What a listing reads is read afresh; a non-file-system item has none of it.
        item->m_creationTime = FILETIME{0, 0};
        item->m_lastWriteTime = FILETIME{0, 0};
        item->m_fileAttributes = 0;
        item->m_size = 0;
    }
    // The ID and its folder are set before FillAttributes, whose form without arguments has
    // nothing but the item itself to work from.
    item->m_relativeId.Attach(list);
    item->m_parentFolder = folder;
    // Most listings read every item's attributes with its name; the rest are
    // asked of each item.
    if (listed) {
        item->FillAttributes(attributes, data);
        filled = S_OK;
    } else {
        filled = item->FillAttributes();
    }
    return S_OK;
}

bool Folder::Enumerate(const CShellItem& location, const CShellFolder& folder)
{
    // A listing may make thousands of items: the slab they will need next is
    // made present on another thread while this one reads the first entries.
    // Waited for (as the future goes) before the listing returns.
    std::future<void> slabReady;
    // The future of std::async waits in its destructor. It is declared outside the locked block,
    // so that this block's hold on the lock has ended before the wait begins.
    try {
        slabReady = std::async(std::launch::async, [] { FolderItem::Pool().PrepareSpare(); });
    } catch (const std::system_error&) {
        // No thread to spare: the items' first slab faults in where it is used.
    }
    {
        CAutoLock lock(m_lock);
        if (folder.IsNull())
            return false;
        IEnumIDList* raw = nullptr;
        // EnumObjects may report success and still give no enumerator, so the pointer is tested as
        // well as the result.
        if (FAILED(folder->EnumObjects(EnumerationFlags(), &raw)) || raw == nullptr)
            return false;
        CShellItemEnum enumerator;
        enumerator.AttachEnum(raw);

        // Entries gather in a local list, which is why each failure below can simply return and
        // leave the folder as it was.
        std::vector<RefPtr<FolderItem>> items;
        // Files of one type come in runs: the last type's icon is asked once.
        int32_t lastKey = 0;
        int lastIcon = -1;
        // Tells "nothing asked yet" apart from a real key of 0, the value lastKey starts with.
        bool lastKnown = false;
        for (;;) {
            RefPtr<FolderItem> item;
            HRESULT filled = S_OK;
            const HRESULT hr = NextItem(enumerator, folder, item, filled);
            if (FAILED(hr))
                return false;
            if (hr != S_OK)
                break;
            // Files come and go while a folder is read (a camera import, a
            // download): one that is gone already is simply not listed.
            if (IsVanished(filled))
                continue;
            // An entry that exists but cannot be read fails the whole listing here, while Refresh
            // drops such an entry and goes on.
            if (FAILED(filled))
                return false;
            // Keys 5, 5, 7, 5 cause three lookups, not four: only the directly preceding type is
            // remembered.
            if (!lastKnown || item->m_extensionKey != lastKey) {
                lastKey = item->m_extensionKey;
                lastIcon = g_Application.FindTypeIcon(lastKey);
                lastKnown = true;
            }
            const int icon = lastIcon;
            // An unknown type gives -1, and the item then keeps the icon index it already has.
            if (icon != -1)
                item->m_iconIndex = icon;
            items.push_back(std::move(item));
        }
        m_anySelected = false;
        m_location = location;
        m_shellFolder = folder;
        // The old items move into the local list and are released at the end of this block, while
        // the lock is still held. Focus, counters and scan position are not reset here.
        m_items.swap(items);
    }
    UpdateAnySelected();
    return true;
}

// Works by mark and sweep: every item is flagged Unseen, each entry found again clears the flag,
// and what is still flagged at the end is left out. With items A, B, C and a listing of A, C, D
// the result is A, C, D, where A and C are the same objects as before.
HRESULT Folder::Refresh()
{
    {
        CAutoLock lock(m_lock);
        if (m_shellFolder.IsNull())
            return E_FAIL;
        for (const auto& item : m_items)
            item->SetFlags(0, FolderItem::Unseen);
        // Most entries are found again under the same bytes in the same
        // folder, which is the same key. A folder listed again before its
        // items were sorted (right after it was opened) gives them in the
        // order of its items: while it does, each entry is the item in its
        // place. From the first entry out of place on, they are looked up by
        // hashing, in a table of one block (no heap node per item). The
        // shell's order is built only when an entry is not found that way.
        std::size_t inPlace = 0;
        // Empty as long as the listing runs in step with the items; creating the table also ends
        // the comparison by place for good.
        std::optional<KnownItems> knownBytes;
        std::map<ItemIDKey, FolderItem*, ItemIDLess> known;
        bool knownMade = false;
        // Tries the cheap ways first: the item in the same place, then equal bytes by hash, then
        // the shell's own comparison. The keys point into the items, which is sound because
        // m_items does not change until the merge at the end.
        const auto find = [&](const FolderItem& listed) -> FolderItem* {
            IShellFolder* parent = m_shellFolder.get();
            const ItemIDBytes key = ItemIDBytes::Of(parent, listed.m_relativeId.Get());
            if (!knownBytes) {
                // With items A, B, C, D and a listing of A, B, D, the first two match in place; D
                // is then compared with C, differs, and is found through the table.
                if (inPlace < m_items.size() && KeyOf(*m_items[inPlace]) == key)
                    return m_items[inPlace++].get();
                knownBytes.emplace(m_items.size());
                for (const auto& item : m_items)
                    knownBytes->Add(item.get());
            }
            if (FolderItem* same = knownBytes->Find(key))
                return same;
            // Lists with different bytes can still name one object, which only CompareIDs can
            // tell. A truly new entry also comes this far, so the first one pays for building the
            // map and the later ones reuse it.
            if (!knownMade) {
                for (const auto& item : m_items)
                    known.emplace(ItemIDKey{item->m_parentFolder.get(), item->m_relativeId.Get()}, item.get());
                knownMade = true;
            }
            const auto found = known.find(ItemIDKey{parent, listed.m_relativeId.Get()});
            return found != known.end() ? found->second : nullptr;
        };
        IEnumIDList* raw = nullptr;
        HRESULT hr = m_shellFolder->EnumObjects(EnumerationFlags(), &raw);
        if (FAILED(hr))
            return hr;
        if (raw == nullptr)
            return E_FAIL;
        CShellItemEnum enumerator;
        enumerator.AttachEnum(raw);

        std::vector<RefPtr<FolderItem>> added;
        // An entry found again only hands its values over: one item serves
        // them all, and only new entries become items.
        RefPtr<FolderItem> item;
        for (;;) {
            HRESULT filled = S_OK;
            hr = NextItem(enumerator, m_shellFolder, item, filled);
            if (FAILED(hr))
                return hr;
            if (hr != S_OK)
                break;
            // An entry whose attributes cannot be read (it vanished meanwhile)
            // counts as gone; the rest of the listing is merged all the same.
            if (FAILED(filled))
                continue;
            // The found item is a plain pointer; m_items keeps it alive for the whole loop.
            FolderItem* const found = find(*item);
            if (found == nullptr) {
                added.push_back(std::move(item));
                // A null item makes NextItem create another one. Without this the next entry could
                // be written into the item just added.
                item = nullptr;
                continue;
            }
            FolderItem& existing = *found;
            // Has to come before the values are copied over, because it compares the old time and
            // size with the new ones to notice that the file's content may have changed.
            if (Platform::CompareFileTime(existing.m_lastWriteTime, item->m_lastWriteTime) != 0 ||
                existing.m_size != item->m_size)
                existing.ClearLoaded();
            // Only what a listing reads is copied. The object itself stays, and with it the
            // selection and the thumbnail.
            existing.m_shellAttributes = item->m_shellAttributes;
            existing.m_creationTime = item->m_creationTime;
            existing.m_lastWriteTime = item->m_lastWriteTime;
            existing.m_size = item->m_size;
            existing.m_fileAttributes = item->m_fileAttributes;
            existing.SetFlags(FolderItem::Unseen, 0);
        }
        std::vector<RefPtr<FolderItem>> merged;
        merged.reserve(m_items.size() + added.size());
        for (const auto& listed : m_items)
            if ((listed->GetFlags() & FolderItem::Unseen) == 0)
                merged.push_back(listed);
        for (auto& listed : added)
            merged.push_back(std::move(listed));
        // Items may have moved to other indices, and m_focus is not adjusted. A caller that wants
        // to keep the focus calls MarkFocus before and TakeFocusMark after.
        m_items.swap(merged);
        // The number of items may have changed, so the next estimate starts anew and is not
        // averaged with one made for the old list.
        m_remainingEstimate = kNoEstimate;
    }
    UpdateAnySelected();
    return S_OK;
}

// The location and its shell folder are kept, so a later Refresh can fill the list again.
void Folder::Clear()
{
    CAutoLock lock(m_lock);
    m_items.clear();
    m_animating.clear();
    m_animatingStale = false;
    m_focus = -1;
    m_imageCount = 0;
    m_loadedCount = 0;
    m_remainingEstimate = kNoEstimate;
}

void Folder::AddItem(const RefPtr<FolderItem>& item)
{
    if (item.IsNull())
        return;
    CAutoLock lock(m_lock);
    m_items.push_back(item);
    // An earlier stale mark is never withdrawn here; only rebuilding the list of animated items
    // clears it.
    m_animatingStale = m_animatingStale || IsAnimatedItem(*item);
    if (item->IsImage())
        ++m_imageCount;
    if (item->IsLoaded())
        ++m_loadedCount;
}

int Folder::GetCount()
{
    CAutoLock lock(m_lock);
    return static_cast<int>(m_items.size());
}

RefPtr<FolderItem> Folder::GetItem(int index) const
{
    return IsIndexValid(index) ? m_items[index] : nullptr;
}

std::wstring Folder::GetItemPath(int index)
{
    CAutoLock lock(m_lock);
    return IsIndexValid(index) ? m_items[index]->GetFilePath() : std::wstring();
}

std::wstring Folder::GetItemName(int index)
{
    CAutoLock lock(m_lock);
    return IsIndexValid(index) ? m_items[index]->GetFileName() : std::wstring();
}

// With "A.jpg" and "a.jpg" in the list, "a.jpg" gives 1 by exact match, while "a.JPG" matches
// neither exactly and gives 0, the first that agrees without case.
int Folder::FindItem(const std::wstring& name)
{
    CAutoLock lock(m_lock);
    const std::wstring folded = Platform::FoldCase(name);
    int withoutCase = -1;
    for (int i = 0; i < static_cast<int>(m_items.size()); ++i) {
        const std::wstring itemName = m_items[i]->GetFileName();
        // Names here may differ only in case: the exact one wins.
        if (itemName == name)
            return i;
        // Remembers the first loose match but keeps searching, since an exact match may still
        // follow.
        if (withoutCase == -1 && Platform::FoldCase(itemName) == folded)
            withoutCase = i;
    }
    return withoutCase;
}

DWORD Folder::GetItemFlags(int index)
{
    CAutoLock lock(m_lock);
    return IsIndexValid(index) ? m_items[index]->GetFlags() : 0;
}

DWORD Folder::GetItemAttributes(int index)
{
    CAutoLock lock(m_lock);
    return IsIndexValid(index) ? m_items[index]->m_shellAttributes : 0;
}

bool Folder::SetItemFlags(int index, DWORD clear, DWORD set)
{
    CAutoLock lock(m_lock);
    if (!IsIndexValid(index))
        return false;
    FolderItem& item = *m_items[index];
    // A bit named in both masks ends up set: flags 0110 with clear 0010 and set 1010 give 1110.
    const DWORD flags = set | (item.GetFlags() & ~clear);
    if (flags != item.GetFlags()) {
        const bool wasAnimated = IsAnimatedItem(item);
        item.SetFlags(~DWORD{0}, flags);
        // Only a start of animation needs the mark. An item that stops is noticed by
        // UpdateAnimatingItems when it checks its entries.
        m_animatingStale = m_animatingStale || (!wasAnimated && IsAnimatedItem(item));
    }
    return true;
}

bool Folder::IsItemSelected(int index)
{
    CAutoLock lock(m_lock);
    return IsIndexValid(index) && m_items[index]->IsSelected();
}

bool Folder::IsItemImage(int index)
{
    CAutoLock lock(m_lock);
    return IsIndexValid(index) && m_items[index]->IsImage();
}

bool Folder::ItemNeedsLoading(int index)
{
    CAutoLock lock(m_lock);
    return IsIndexValid(index) && m_items[index]->NeedsLoading();
}

bool Folder::IsItemAnimated(int index)
{
    CAutoLock lock(m_lock);
    return IsIndexValid(index) && IsAnimatedItem(*m_items[index]);
}

bool Folder::AdvanceAnimation(int index)
{
    CAutoLock lock(m_lock);
    return IsIndexValid(index) && StepAnimation(*m_items[index]);
}

std::vector<int> Folder::AdvanceAnimations()
{
    CAutoLock lock(m_lock);
    // Comes first, because the indices reported below must fit the list as it is now.
    UpdateAnimatingItems();
    std::vector<int> stepped;
    for (const AnimatingItem& animating : m_animating)
        if (StepAnimation(*animating.item))
            stepped.push_back(animating.index);
    return stepped;
}

std::vector<int> Folder::GetAnimatingItems()
{
    CAutoLock lock(m_lock);
    UpdateAnimatingItems();
    std::vector<int> indices;
    indices.reserve(m_animating.size());
    for (const AnimatingItem& animating : m_animating)
        indices.push_back(animating.index);
    return indices;
}

void Folder::UpdateAnimatingItems()
{
    // An entry whose item moved, left the list or stopped animating means the
    // list changed under it: one walk of the whole list makes it afresh, and
    // the ticks after it walk the animated items alone again.
    const bool matches = std::all_of(m_animating.begin(), m_animating.end(), [this](const AnimatingItem& animating) {
        // The index is tested before it is used. Comparing addresses is enough, because each entry
        // holds a reference and no new item can take the address of one still held.
        return IsIndexValid(animating.index) && m_items[animating.index].get() == animating.item.get() &&
               IsAnimatedItem(*animating.item);
    });
    // The check above sees only items already in the list, so a newly animated one is known by the
    // stale mark alone.
    if (matches && !m_animatingStale)
        return;
    m_animating.clear();
    // Walking upwards gives the ascending order that the callers of both animation methods rely
    // on.
    for (int i = 0; i < static_cast<int>(m_items.size()); ++i)
        if (IsAnimatedItem(*m_items[i]))
            m_animating.push_back(AnimatingItem{m_items[i], i});
    m_animatingStale = false;
}

// Counts the page's delay down and turns the page when it reaches zero or less. A delay of 250
// goes to 150, 50 and -50, so the third step turns the page; the 50 left over are not carried into
// the next delay.
bool Folder::StepAnimation(FolderItem& item)
{
    const int32_t pageCount = static_cast<int32_t>(item.m_image->Pages.size());
    // A thumbnail without pages (one being replaced) has nothing to step through.
    if (pageCount == 0)
        return false;
    item.m_animationCountdown -= kAnimationStep;
    if (item.m_animationCountdown > 0)
        return false;
    // A negative page counts as page 0, so the first turn shows page 1. With three pages, page 2
    // is followed by (2 + 1) % 3 = 0.
    item.m_currentPage = (std::max(item.m_currentPage, 0) + 1) % pageCount;
    // Read after the page has moved on, since each page has a delay of its own.
    item.m_animationCountdown = static_cast<int32_t>(item.m_image->Pages[item.m_currentPage]->FrameDelay);
    return true;
}

// Reading and clearing happen in the same hold of the lock, so a change made afterwards sets the
// flag again and is reported by the next call.
std::vector<int> Folder::TakeChangedItems()
{
    CAutoLock lock(m_lock);
    std::vector<int> changed;
    for (int i = 0; i < static_cast<int>(m_items.size()); ++i) {
        FolderItem& item = *m_items[i];
        if ((item.GetFlags() & FolderItem::Changed) != 0) {
            item.SetFlags(FolderItem::Changed, 0);
            changed.push_back(i);
        }
    }
    return changed;
}

RECT Folder::GetItemBounds(int index)
{
    CAutoLock lock(m_lock);
    if (!IsIndexValid(index))
        return RECT{0, 0, 0, 0};
    // Read through a const item: asking makes no image for an item without one.
    const FolderItem& item = *m_items[index];
    return item.m_image->GetBoundingRect();
}

std::wstring Folder::GetItemInfoTip(int index)
{
    CAutoLock lock(m_lock);
    std::wstring tip;
    if (IsIndexValid(index))
        m_items[index]->GetInfoTip(tip);
    return tip;
}

HRESULT Folder::GetItemDropTarget(int index, CShellItem& target)
{
    CAutoLock lock(m_lock);
    return IsIndexValid(index) ? m_items[index]->GetDropTarget(target) : E_INVALIDARG;
}

bool Folder::IsNotDropTarget(int index)
{
    CAutoLock lock(m_lock);
    if (!IsIndexValid(index))
        return true;
    const FolderItem& item = *m_items[index];
    DWORD attributes = item.m_parentFolder.GetAttributesOf(item.m_relativeId.Get(), SFGAO_LINK | SFGAO_DROPTARGET);
    // For a link the target's attributes replace the link's own. The target is asked through the
    // desktop, and a link that cannot be resolved counts as taking no drop.
    if ((attributes & SFGAO_LINK) != 0) {
        CShellItem target;
        attributes = SUCCEEDED(item.m_parentFolder.ResolveLink(item.m_relativeId.Get(), target))
                         ? m_desktop.GetAttributesOf(target.Get(), SFGAO_DROPTARGET)
                         : 0;
    }
    return (attributes & SFGAO_DROPTARGET) == 0;
}

std::wstring Folder::GetPath()
{
    CAutoLock lock(m_lock);
    return m_desktop.GetDisplayNameOf(m_location.Get(), SHGDN_FORPARSING);
}

std::wstring Folder::GetName()
{
    CAutoLock lock(m_lock);
    const DWORD flags = SHGDN_INFOLDER | SHGDN_FORPARSING;
    // Up to one ID the desktop can name the location itself; a deeper one is named by its parent
    // folder, which is opened for this.
    if (m_location.GetIdCount() <= 1)
        return m_desktop.GetDisplayNameOf(m_location.Get(), flags);
    CShellItem parentLocation(m_location);
    parentLocation.RemoveLastId();
    CShellFolder parent;
    if (FAILED(parent.Open(parentLocation, true)))
        return {};
    CShellItem child(m_location);
    child.KeepLastId();
    return parent.GetDisplayNameOf(child.Get(), flags);
}

CShellItem Folder::GetLocation()
{
    CAutoLock lock(m_lock);
    return m_location;
}

CShellFolder Folder::GetShellFolder()
{
    CAutoLock lock(m_lock);
    return m_shellFolder;
}

bool Folder::GetParentItem(CShellItem& parent)
{
    CAutoLock lock(m_lock);
    if (m_location.IsEmpty())
        return false;
    parent = m_location;
    parent.RemoveLastId();
    return true;
}

HRESULT Folder::CreateViewObject(CShellItem& dropTarget)
{
    CAutoLock lock(m_lock);
    if (m_shellFolder.IsNull())
        return E_FAIL;
    dropTarget = m_location;
    return S_OK;
}

bool Folder::ZipContents(CSimpleZip& zip, IStatus& status) { return AddFolderItems(zip, *this, false, status); }

bool Folder::ZipSelected(CSimpleZip& zip, IStatus& status) { return AddFolderItems(zip, *this, true, status); }

void Folder::Select(int index, DWORD keys)
{
    {
        CAutoLock lock(m_lock);
        if (!IsIndexValid(index))
            return;
        // Kept aside because m_focus is replaced below, while a shift range starts from the old
        // focus.
        const int oldFocus = m_focus;
        // A focus left behind by a list that has shrunk names no item.
        const bool focusValid = IsIndexValid(oldFocus);
        if (index != oldFocus) {
            if (focusValid)
                m_items[oldFocus]->SetFlags(0, FolderItem::Changed);
            m_focus = index;
            m_items[index]->SetFlags(0, FolderItem::Changed);
        }
        const bool control = (keys & MK_CONTROL) != 0;
        // Without control the old selection goes first, also before a shift range. Only items that
        // were selected are marked changed, which spares the others a redraw.
        if (!control)
            for (const auto& item : m_items)
                if (item->IsSelected())
                    item->SetFlags(FolderItem::Selected, FolderItem::Changed);
        auto click = [control](FolderItem& item) {
            if (control)
                item.ToggleSelected();
            else
                item.Select(true);
            item.SetFlags(0, FolderItem::Changed);
        };
        // Both ends belong to the range: focus 5 and a shift click on 2 cover 2 to 5. The focus is
        // then 2, so the next shift range starts there. Without a valid focus, shift acts on the
        // clicked item alone.
        if ((keys & MK_SHIFT) != 0 && focusValid) {
            for (int i = std::min(index, oldFocus); i <= std::max(index, oldFocus); ++i)
                click(*m_items[i]);
        } else {
            click(*m_items[index]);
        }
    }
    UpdateAnySelected();
}

// The predicate sees each item before its flag is overwritten, which InvertSelection depends on.
template <typename Predicate>
void Folder::SelectWhere(Predicate selected)
{
    {
        CAutoLock lock(m_lock);
        for (const auto& item : m_items)
            item->Select(selected(*item));
    }
    UpdateAnySelected();
}

void Folder::SelectAll()
{
    SelectWhere([](const FolderItem&) { return true; });
}

void Folder::InvertSelection()
{
    SelectWhere([](const FolderItem& item) { return !item.IsSelected(); });
}

void Folder::SelectImages()
{
    SelectWhere([](const FolderItem& item) { return item.IsImage(); });
}

void Folder::SelectOnPhotoService()
{
    SelectWhere([](const FolderItem& item) { return item.IsOnPhotoService(); });
}

void Folder::SelectTagged(const std::wstring& tag)
{
    // The wanted tag is folded once, outside the loop over the items; the items' tags are folded
    // as they are compared.
    const std::wstring folded = Platform::FoldCase(tag);
    SelectWhere([&folded](const FolderItem& item) {
        TagSet tags;
        item.GetTagSet(tags);
        return std::any_of(tags.begin(), tags.end(), [&folded](const std::wstring& held) { return Platform::FoldCase(held) == folded; });
    });
}

// IsAnySelected answers from this stored value and does not walk the list. Code that changes the
// Selected flag by another way, such as SetItemFlags, has to call this afterwards.
void Folder::UpdateAnySelected()
{
    CAutoLock lock(m_lock);
    m_anySelected = std::any_of(m_items.begin(), m_items.end(), [](const auto& item) { return item->IsSelected(); });
}

bool Folder::IsAnySelected()
{
    CAutoLock lock(m_lock);
    return m_anySelected;
}

int Folder::GetSelectedCount()
{
    CAutoLock lock(m_lock);
    return static_cast<int>(std::count_if(m_items.begin(), m_items.end(), [](const auto& item) { return item->IsSelected(); }));
}

// The results are set to zero first, so the caller's old values do not matter and an empty
// selection gives three zeros.
void Folder::GetSelectionStats(int& count, int& imageCount, uint64_t& totalSize)
{
    CAutoLock lock(m_lock);
    count = 0;
    imageCount = 0;
    totalSize = 0;
    for (const auto& item : m_items) {
        if (!item->IsSelected())
            continue;
        ++count;
        if (item->IsImage())
            ++imageCount;
        totalSize += item->m_size;
    }
}

DWORD Folder::GetSelectedAttributes()
{
    CAutoLock lock(m_lock);
    std::vector<LPCITEMIDLIST> lists;
    for (const auto& item : m_items)
        if (item->IsSelected())
            lists.push_back(item->m_relativeId.Get());
    if (lists.empty() || m_shellFolder.IsNull())
        return 0;
    // The shell call takes this mask as its question and overwrites it with the attributes that
    // all the given items share.
    DWORD attributes = kSelectionAttributes;
    if (FAILED(m_shellFolder->GetAttributesOf(static_cast<UINT>(lists.size()), lists.data(), &attributes)))
        return 0;
    return attributes;
}

HRESULT Folder::GetUIObjectOfSelected(std::string& uriList)
{
    // The lock is held only while the paths are gathered; the URI text is built from the copies
    // without it. The caller's string is untouched when nothing is selected.
    const std::vector<std::wstring> paths = GetSelectedPathsText();
    if (paths.empty())
        return E_FAIL;
    uriList = Platform::UriListOf(paths);
    return S_OK;
}

std::vector<std::wstring> Folder::GetSelectedPathsText()
{
    CAutoLock lock(m_lock);
    std::vector<std::wstring> paths;
    for (const auto& item : m_items)
        if (item->IsSelected())
            paths.push_back(item->GetFilePath());
    return paths;
}

// The index counts in the list as it stands before the move. With A, B, C, D, E, of which B and D
// are selected, index 4 gives A, C, B, D, E.
void Folder::MoveSelected(int index)
{
    CAutoLock lock(m_lock);
    const int count = static_cast<int>(m_items.size());
    const int target = std::clamp(index, 0, count);
    std::vector<RefPtr<FolderItem>> selected;
    for (const auto& item : m_items)
        if (item->IsSelected())
            selected.push_back(item);
    std::vector<RefPtr<FolderItem>> moved;
    moved.reserve(m_items.size());
    for (int i = 0; i < count; ++i) {
        if (i == target)
            moved.insert(moved.end(), selected.begin(), selected.end());
        if (!m_items[i]->IsSelected())
            moved.push_back(m_items[i]);
    }
    // The loop never reaches an index equal to the count, so a move to the end is made here.
    if (target == count)
        moved.insert(moved.end(), selected.begin(), selected.end());
    m_items.swap(moved);
}

int Folder::GetFocus()
{
    CAutoLock lock(m_lock);
    return m_focus;
}

void Folder::SetFocus(int index)
{
    CAutoLock lock(m_lock);
    m_focus = index;
}

// The mark sits on the item and so travels with it when the list is reordered. Old marks are
// cleared first, which leaves at most one for TakeFocusMark to find.
int Folder::MarkFocus()
{
    CAutoLock lock(m_lock);
    for (const auto& item : m_items)
        item->SetFlags(FolderItem::FocusMark, 0);
    if (IsIndexValid(m_focus))
        m_items[m_focus]->SetFlags(0, FolderItem::FocusMark);
    return m_focus;
}

// Reports the new index but leaves m_focus alone; the caller passes the index to SetFocus if it
// wants it.
int Folder::TakeFocusMark()
{
    CAutoLock lock(m_lock);
    for (int i = 0; i < static_cast<int>(m_items.size()); ++i) {
        if ((m_items[i]->GetFlags() & FolderItem::FocusMark) != 0) {
            m_items[i]->SetFlags(FolderItem::FocusMark, 0);
            return i;
        }
    }
    return -1;
}

int Folder::GetScanPosition()
{
    CAutoLock lock(m_lock);
    return m_scanPosition;
}

void Folder::SetScanPosition(int position)
{
    CAutoLock lock(m_lock);
    // NextItemToLoad takes this position modulo the count, and a negative one would give a
    // negative index.
    m_scanPosition = std::max(0, position);
}

RefPtr<FolderItem> Folder::NextItemToLoad()
{
    CAutoLock lock(m_lock);
    // These calls take the lock again, which works because it is re-entrant.
    const int count = GetCount();
    const int focus = GetFocus();

    // Any focus outside the list (-1, a stale index, a bad negative one) is no focus.
    if (IsIndexValid(focus) && ItemNeedsLoading(focus)) {
        m_scanPosition = focus;
        return m_items[focus];
    }
    for (int i = 0; i < count; ++i) {
        // The sum is made in 64 bits so that a large position cannot overflow, and the modulo
        // brings a position beyond a shrunk list back into range. With 10 items and position 8 the
        // order is 8, 9, 0 up to 7. An empty list never gets here, so there is no division by
        // zero.
        const int index = static_cast<int>((static_cast<int64_t>(m_scanPosition) + i) % count);
        if (ItemNeedsLoading(index)) {
            m_scanPosition = index;
            return m_items[index];
        }
    }
    return nullptr;
}

void Folder::ItemLoaded(const FolderItemLoader& job, RefPtr<FolderItem> item)
{
    CAutoLock lock(m_lock);
    // The serial number ties the result to the item as it was when the job copied it, so an
    // outdated result is dropped without being counted.
    if (item.IsNull() || !job.m_attempted || job.m_item.m_serialNumber != item->m_serialNumber)
        return;
    // Has to be read before EndLoad, which may turn the item into an image; otherwise an image
    // could be counted twice or not at all.
    const bool wasImage = item->IsImage();
    item->EndLoad(job);
    item->SetFlags(0, FolderItem::Changed);
    m_animatingStale = m_animatingStale || IsAnimatedItem(*item);
    if (job.m_imageLoaded && !wasImage)
        ++m_imageCount;
    ++m_loadedCount;
    m_lastLoadTick = Platform::GetTickCount();
}

void Folder::ResetLoadProgress()
{
    CAutoLock lock(m_lock);
    m_loadedCount = CountLoaded();
    m_imageCount = CountImages();
    m_startTick = Platform::GetTickCount();
    // Equal ticks make the elapsed time 0 until the first load arrives.
    m_lastLoadTick = m_startTick;
    m_remainingEstimate = kNoEstimate;
    m_scanPosition = 0;
}

// Leaves the stored counters as they are; ResetLoadProgress brings them in line again.
void Folder::ResetLoaded()
{
    CAutoLock lock(m_lock);
    for (const auto& item : m_items)
        item->ClearLoaded();
}

// Walks the whole list, whereas GetImageCount returns the running counter that AddItem and
// ItemLoaded raise.
int Folder::CountImages()
{
    CAutoLock lock(m_lock);
    return static_cast<int>(std::count_if(m_items.begin(), m_items.end(), [](const auto& item) { return item->IsImage(); }));
}

int Folder::CountLoaded()
{
    CAutoLock lock(m_lock);
    return static_cast<int>(std::count_if(m_items.begin(), m_items.end(), [](const auto& item) { return item->IsLoaded(); }));
}

int Folder::GetImageCount()
{
    CAutoLock lock(m_lock);
    return m_imageCount;
}

int Folder::GetLoadedCount()
{
    CAutoLock lock(m_lock);
    return m_loadedCount;
}

int Folder::GetLoadedPercent()
{
    CAutoLock lock(m_lock);
    // MulDiv rounds to the nearest number, so 2 of 3 gives 67, and it returns -1 when the divisor
    // is 0.
    return MulDiv(m_loadedCount, 100, static_cast<int>(m_items.size()));
}

int32_t Folder::GetElapsedTenths()
{
    CAutoLock lock(m_lock);
    // The unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFF00 to
    // 0x00000100 is 512 milliseconds, which gives 5 tenths.
    return static_cast<int32_t>(m_lastLoadTick - m_startTick) / 100;
}

// Scales the time spent by the share left: 50 tenths at 25 percent give 50 * 75 / 25 = 150. Each
// call folds a new sample into the stored estimate, so 150 followed by a sample of 100 gives 125.
// GetRemainingEstimate reads the value without changing it.
int32_t Folder::GetRemainingTenths()
{
    CAutoLock lock(m_lock);
    const int32_t elapsed = GetElapsedTenths();
    const int percent = GetLoadedPercent();
    int32_t sample = MulDiv(elapsed, 100 - percent, percent);
    // Also catches 0 percent, where MulDiv returns -1, and the -1 percent of an empty folder.
    if (sample < 1)
        sample = 1;
    // The first sample after a restart stands alone: there is nothing to smooth it with.
    m_remainingEstimate = m_remainingEstimate == kNoEstimate ? sample : (m_remainingEstimate + sample) / 2;
    return m_remainingEstimate;
}

int32_t Folder::GetRemainingEstimate()
{
    CAutoLock lock(m_lock);
    return m_remainingEstimate;
}

// The copied list can be walked without the lock, but the items in it are still the shared ones,
// so reading their fields needs the lock as before.
std::vector<RefPtr<FolderItem>> Folder::CopyItems()
{
    CAutoLock lock(m_lock);
    return m_items;
}

void Folder::CountTags(TagCountMap& counts)
{
    CAutoLock lock(m_lock);
    counts.clear();
    for (const auto& item : m_items) {
        // Made anew for each item, so that no tags carry over from the one before.
        TagSet tags;
        item->GetTagSet(tags);
        for (const std::wstring& tag : tags)
            ++counts[tag];
    }
}

} // namespace QV
