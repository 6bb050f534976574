/*
 * Puts a list of folder items in order by one field, ascending or descending. The sort runs under
 * the folder's lock and turns the arrange key into an order object that holds the field and the
 * shell folder used to compare names. A sort by name first tries keys made once per item; other
 * fields, or a folder without such keys, go through pairwise comparison. There, width and height
 * stand alone, while the other fields fall back to names on a tie or when either item is a folder.
 */
#include "folder/folder_sort.h"

#include "base/wait_cursor.h"
#include "folder/folder.h"
#include "folder/folder_item.h"
#include "platform/file_time.h"

namespace QV {
namespace {

template <typename T>
int ThreeWay(const T& a, const T& b)
{
    // Uses only "less than", since a subtraction would go wrong for unsigned values: sizes 3 and 5
    // give -1 here, where 3 - 5 would wrap to a huge positive number.
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Sorts by name from keys the shell folder makes once for each name, instead of
// asking it to compare two names about n log n times: the same comparisons'
// answers in the same stable sort, so the same order. False, with the items
// untouched, when the folder gives no such keys.
bool SortByNameKeys(std::vector<RefPtr<FolderItem>>& items, IShellFolder* names, int sign)
{
    if (names == nullptr || items.size() < 2)
        return false;
    std::vector<LPCITEMIDLIST> lists;
    lists.reserve(items.size());
    for (const auto& item : items)
        lists.push_back(item->m_relativeId.Get());
    std::vector<Platform::NameOrderKey> keys;
    if (!names->NameOrderKeys(lists, keys))
        return false;
    // Positions are sorted rather than items, so keys[n] keeps belonging to items[n]: names c, a,
    // b end as order 1, 2, 0.
    std::vector<uint32_t> order(items.size());
    for (uint32_t i = 0; i < order.size(); ++i)
        order[i] = i;
    MergeSort(order, [&](uint32_t a, uint32_t b) { return sign * keys[a].Compare(keys[b]) < 0; });
    std::vector<RefPtr<FolderItem>> sorted;
    sorted.reserve(items.size());
    for (const uint32_t index : order)
        sorted.push_back(std::move(items[index]));
    items.swap(sorted);
    return true;
}

} // namespace

FolderItemOrder::FolderItemOrder(int32_t key, IShellFolder* folder) : m_folder(folder)
{
    switch (key) {
    case ArrangeByType:
        m_field = Field::Type;
        break;
    case ArrangeBySize:
        m_field = Field::Size;
        break;
    case ArrangeByModifiedDate:
    case ArrangeByModifiedTime:
        m_field = Field::Modified;
        break;
    case ArrangeByCreatedDate:
    case ArrangeByCreatedTime:
        m_field = Field::Created;
        break;
    case ArrangeByWidth:
        m_field = Field::Width;
        break;
    case ArrangeByHeight:
        m_field = Field::Height;
        break;
    case ArrangeByDateTaken:
        m_field = Field::DateTaken;
        break;
    default:
        // A key not listed above sorts by name.
        m_field = Field::Name;
        break;
    }
}

int FolderItemOrder::CompareNames(const FolderItem& a, const FolderItem& b) const
{
    const HRESULT hr = m_folder != nullptr ? m_folder->CompareIDs(0, a.m_relativeId.Get(), b.m_relativeId.Get())
                                           : E_POINTER;
    // The shell returns the order as a signed 16-bit number in the low word of the result: 0xFFFF
    // must become -1, and without the narrowing cast it would read as 65535, the opposite order.
    return static_cast<int16_t>(HRESULT_CODE(hr));
}

int FolderItemOrder::Compare(const FolderItem& a, const FolderItem& b) const
{
    // Width and height have no fallback: folders compare by the same field.
    if (m_field == Field::Width)
        return ThreeWay(a.m_image->Properties.OriginalImageSize.cx, b.m_image->Properties.OriginalImageSize.cx);
    if (m_field == Field::Height)
        return ThreeWay(a.m_image->Properties.OriginalImageSize.cy, b.m_image->Properties.OriginalImageSize.cy);
    if (m_field == Field::Name || a.IsFolder() || b.IsFolder())
        return CompareNames(a, b);
    int order = 0;
    switch (m_field) {
    case Field::Type:
        order = ThreeWay(a.m_extensionKey, b.m_extensionKey);
        break;
    case Field::Size:
        order = ThreeWay(a.m_size, b.m_size);
        break;
    case Field::Modified:
        order = Platform::CompareFileTime(a.m_lastWriteTime, b.m_lastWriteTime);
        break;
    case Field::Created:
        order = Platform::CompareFileTime(a.m_creationTime, b.m_creationTime);
        break;
    case Field::DateTaken:
        order = Platform::CompareFileTime(a.GetDateTaken(), b.GetDateTaken());
        break;
    default:
        break;
    }
    return order != 0 ? order : CompareNames(a, b);
}

void Folder::Sort(int key, bool ascending) { Sort(m_items, key, ascending); }

void Folder::Sort(std::vector<RefPtr<FolderItem>>& items, int key, bool ascending)
{
    CWaitCursor wait;
    // Held through the whole sort, as the comparisons read item fields that this lock guards.
    CAutoLock lock(m_lock);
    IShellFolder* names = m_shellFolder.get() != nullptr ? m_shellFolder.get() : m_desktop.get();
    const FolderItemOrder order(key, names);
    // Descending is the exact reverse of ascending, ties broken by name included.
    const int sign = ascending ? 1 : -1;
    if (order.IsByName() && SortByNameKeys(items, names, sign))
        return;
    MergeSort(items, [&](const RefPtr<FolderItem>& a, const RefPtr<FolderItem>& b) {
        // Strictly less than zero, so equal items precede each other in neither direction; with
        // sign -1 a comparison of 1 becomes -1 and puts a first.
        return sign * order.Compare(*a, *b) < 0;
    });
}

} // namespace QV
