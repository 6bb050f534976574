#include "folder/folder_item.h"

#include <atomic>

#include "folder/folder_item_loader.h"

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
