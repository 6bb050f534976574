#include "folder/folder_item.h"

#include <atomic>
#include <cwctype>

#include "folder/folder.h"
#include "folder/folder_item_loader.h"
#include "platform/file_handle.h"

namespace QV {
namespace {

// Items are made on several threads (the user-interface thread, the thumbnail
// worker, the search).
DWORD NextSerialNumber()
{
    static std::atomic<DWORD> counter{0};
    return counter.fetch_add(1);
}

} // namespace

FolderItem::FolderItem() : m_serialNumber(NextSerialNumber()) {}

FolderItem::FolderItem(const FolderItem& other) : Referenced(), m_serialNumber(other.m_serialNumber)
{
    CopyValues(other);
}

void FolderItem::CopyValues(const FolderItem& source)
{
    if (&source == this)
        return;
    m_creationTime = source.m_creationTime;
    m_lastWriteTime = source.m_lastWriteTime;
    m_relativeId = source.m_relativeId;
    m_parentFolder = source.m_parentFolder;
    m_fileAttributes = source.m_fileAttributes;
    m_serialNumber = source.m_serialNumber;
    m_size = source.m_size;
    m_shellAttributes = source.m_shellAttributes;
    m_iconIndex = source.m_iconIndex;
    m_flags = source.m_flags;
    m_imageFileCount = source.m_imageFileCount;
}

bool FolderItem::IsZip() const
{
    const std::wstring name = GetFileName();
    const std::size_t dot = name.rfind(L'.');
    if (dot == std::wstring::npos || name.size() - dot != 4)
        return false;
    std::wstring extension = name.substr(dot);
    for (auto& c : extension)
        c = static_cast<wchar_t>(std::towlower(c));
    return extension == L".zip";
}

HRESULT FolderItem::FillAttributes()
{
    constexpr DWORD kRemovableDrive = SFGAO_FOLDER | SFGAO_REMOVABLE;
    constexpr DWORD kKept = SFGAO_FILESYSTEM | SFGAO_FOLDER | SFGAO_LINK | SFGAO_GHOSTED;
    LPCITEMIDLIST list = m_relativeId.Get();
    if (m_parentFolder.IsNull())
        return E_POINTER;

    // A removable drive is not read, so that listing the drives does not spin them up.
    DWORD attributes = SFGAO_REMOVABLE;
    if (SUCCEEDED(m_parentFolder->GetAttributesOf(1, &list, &attributes)) && (attributes & SFGAO_REMOVABLE) != 0) {
        m_shellAttributes = kRemovableDrive;
        return S_OK;
    }
    attributes = kKept;
    const HRESULT hr = m_parentFolder->GetAttributesOf(1, &list, &attributes);
    m_shellAttributes = SUCCEEDED(hr) ? attributes : 0;

    Platform::FileInformation information;
    if (IsFileSystem() && Platform::GetFileInformation(GetFilePath(), information)) {
        m_lastWriteTime = information.lastWriteTime;
        m_size = information.size;
    }
    return hr;
}

RefPtr<Folder> FolderItem::OpenAsFolder() const
{
    if (IsZip())
        return nullptr;
    RefPtr<Folder> folder(new RefObj<Folder>());
    if (IsLink()) {
        CShellItem target;
        if (FAILED(m_parentFolder.ResolveLink(m_relativeId.Get(), target)) || !folder->Open(target))
            return nullptr;
        return folder;
    }
    CShellFolder bound;
    if (FAILED(bound.BindToObject(m_parentFolder, m_relativeId.Get(), false)) || !folder->OpenShellFolder(bound))
        return nullptr;
    return folder;
}

CShellItem FolderItem::GetAbsoluteItem() const
{
    CShellItem absolute(m_parentFolder);
    absolute.Append(m_relativeId.Get());
    return absolute;
}

bool FolderItem::BeginLoad(FolderItemLoader& job)
{
    if (IsLoaded())
        return false;
    job.m_item.CopyValues(*this);
    job.m_path = GetFilePath();
    SetFlags(0, LoadPending);
    return true;
}

bool FolderItem::EndLoad(const FolderItemLoader& job)
{
    if (job.m_imageLoaded)
        SetFlags(0, Image);
    if (job.m_previewMade)
        SetFlags(0, FolderPreview);
    m_imageFileCount = job.m_imageFileCount;
    m_iconIndex = job.m_item.m_iconIndex;
    SetFlags(LoadPending, Loaded);
    return true;
}

} // namespace QV
