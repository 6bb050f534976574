#include "folder/folder.h"

#include <algorithm>

#include "base/process_globals.h"
#include "base/simple_zip.h"
#include "base/status.h"
#include "platform/format.h"
#include "platform/string_table.h"
#include "platform/tick_count.h"

namespace QV {
namespace {

constexpr unsigned kCanceledId = 121;
constexpr unsigned kProcessingFolderId = 559;

DWORD EnumerationFlags()
{
    const DWORD flags = SHCONTF_FOLDERS | SHCONTF_NONFOLDERS;
    return g_Application.Settings().Hidden ? flags | SHCONTF_INCLUDEHIDDEN : flags;
}

} // namespace

Folder::Folder() : m_location(CShellDesktopItem()) {}

bool Folder::Open(const CShellItem& location)
{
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

bool Folder::OpenShellFolder(const CShellFolder& folder)
{
    CShellItem location(folder);
    if (location.IsNull())
        location = CShellDesktopItem();
    return Enumerate(location, folder);
}

bool Folder::Bind(const CShellItem& location, const CShellFolder& parent, LPCITEMIDLIST child)
{
    CShellFolder bound;
    if (location.IsEmpty())
        bound = m_desktop;
    else if (FAILED(bound.BindToObject(parent, child, true)))
        return false;
    return Enumerate(location, bound);
}

bool Folder::Enumerate(const CShellItem& location, const CShellFolder& folder)
{
    CAutoLock lock(m_lock);
    if (folder.IsNull())
        return false;
    IEnumIDList* raw = nullptr;
    if (FAILED(folder->EnumObjects(EnumerationFlags(), &raw)) || raw == nullptr)
        return false;
    CShellItemEnum enumerator;
    enumerator.AttachEnum(raw);

    std::vector<RefPtr<FolderItem>> items;
    for (;;) {
        LPITEMIDLIST list = nullptr;
        DWORD fetched = 0;
        const HRESULT hr = enumerator->Next(1, &list, &fetched);
        if (FAILED(hr))
            return false;
        if (hr != S_OK || fetched == 0)
            break;
        RefPtr<FolderItem> item(new RefObj<FolderItem>());
        item->m_relativeId.Attach(list);
        item->m_parentFolder = folder;
        if (FAILED(item->FillAttributes()))
            return false;
        items.push_back(item);
    }
    m_location = location;
    m_shellFolder = folder;
    m_items.swap(items);
    return true;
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

bool Folder::ZipContents(CSimpleZip& zip, IStatus& status)
{
    std::vector<RefPtr<FolderItem>> items;
    {
        CAutoLock lock(m_lock);
        status.SetMessageText(Platform::FormatString(Platform::LoadString(kProcessingFolderId), GetName()));
        items = m_items;
    }
    const int count = static_cast<int>(items.size());
    for (int i = 0; i < count; ++i) {
        if (!ZipItem(*items[i], zip, status))
            return false;
        status.ItemProgress(i, count);
        if (status.IsCancelled()) {
            status.SetItemError(Platform::LoadString(kCanceledId));
            return false;
        }
    }
    return true;
}

bool Folder::ZipItem(const FolderItem& item, CSimpleZip& zip, IStatus& status)
{
    if (item.IsFolder()) {
        // A subfolder that cannot be opened would be missing from the archive.
        const RefPtr<Folder> folder = item.OpenAsFolder();
        return !folder.IsNull() && zip.AddFolder(*folder, status);
    }
    status.AddItem(item.GetFileName());
    return zip.AddFolderItem(item, status);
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
