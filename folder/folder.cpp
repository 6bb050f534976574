#include "folder/folder.h"

#include <algorithm>

#include "platform/tick_count.h"

namespace QV {

int Folder::GetCount()
{
    CAutoLock lock(m_lock);
    return static_cast<int>(m_items.size());
}

RefPtr<FolderItem> Folder::GetItem(int index) const
{
    return IsIndexValid(index) ? m_items[index] : nullptr;
}

void Folder::AddItem(const RefPtr<FolderItem>& item)
{
    if (item.IsNull())
        return;
    CAutoLock lock(m_lock);
    m_items.push_back(item);
    if (item->IsImage())
        ++m_imageCount;
    if (item->IsLoaded())
        ++m_loadedCount;
}

void Folder::Clear()
{
    CAutoLock lock(m_lock);
    m_items.clear();
    m_focus = -1;
    m_imageCount = 0;
    m_loadedCount = 0;
    m_remainingEstimate = kNoEstimate;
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

int Folder::GetScanPosition()
{
    CAutoLock lock(m_lock);
    return m_scanPosition;
}

void Folder::SetScanPosition(int position)
{
    CAutoLock lock(m_lock);
    m_scanPosition = std::max(0, position);
}

DWORD Folder::GetItemFlags(int index)
{
    CAutoLock lock(m_lock);
    return IsIndexValid(index) ? m_items[index]->GetFlags() : 0;
}

bool Folder::SetItemFlags(int index, DWORD clear, DWORD set)
{
    CAutoLock lock(m_lock);
    if (!IsIndexValid(index))
        return false;
    m_items[index]->SetFlags(clear, set);
    return true;
}

bool Folder::ItemNeedsLoading(int index)
{
    CAutoLock lock(m_lock);
    return m_items[index]->NeedsLoading();
}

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

int32_t Folder::GetRemainingEstimate()
{
    CAutoLock lock(m_lock);
    return m_remainingEstimate;
}

void Folder::ResetLoadProgress()
{
    CAutoLock lock(m_lock);
    m_loadedCount = CountLoaded();
    m_imageCount = CountImages();
    m_startTick = Platform::GetTickCount();
    m_lastLoadTick = m_startTick;
    m_remainingEstimate = kNoEstimate;
    m_scanPosition = 0;
}

std::vector<RefPtr<FolderItem>> Folder::CopyItems()
{
    CAutoLock lock(m_lock);
    return m_items;
}

RefPtr<FolderItem> Folder::NextItemToLoad()
{
    CAutoLock lock(m_lock);
    const int count = GetCount();
    const int focus = GetFocus();

    if (focus != -1 && focus < count && ItemNeedsLoading(focus)) {
        m_scanPosition = focus;
        return m_items[focus];
    }
    for (int i = 0; i < count; ++i) {
        const int index = static_cast<int>((static_cast<int64_t>(m_scanPosition) + i) % count);
        if (ItemNeedsLoading(index)) {
            m_scanPosition = index;
            return m_items[index];
        }
    }
    return nullptr;
}

} // namespace QV
