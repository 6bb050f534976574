#include "folder/folder_state.h"

#include <stdexcept>
#include <utility>

#include "base/application.h"
#include "base/process_globals.h"
#include "base/property_archive_registry.h"
#include "base/shell_open.h"
#include "folder/folder_sort.h"
#include "platform/shell_namespace.h"
#include "platform/tick_count.h"

using namespace QV;

namespace {

constexpr wchar_t kDefaultFolderValue[] = L"DefaultFolder";

// The user's documents folder; null when the shell cannot give it.
CShellItem DocumentsFolder()
{
    CShellItem documents;
    LPITEMIDLIST list = nullptr;
    if (SUCCEEDED(Platform::SHGetSpecialFolderLocation(Platform::CSIDL_PERSONAL, &list)))
        documents.Attach(list);
    return documents;
}

} // namespace

FolderState::FolderState()
    : m_tickSource(&Platform::GetTickCount), m_open(&QV::ShellOpen)
{
    // A null list opens the desktop.
    const CShellItem documents = DocumentsFolder();
    m_folder = MakeFolder();
    m_folder->Open(documents);
}

FolderState::~FolderState() = default;

RefPtr<Folder> FolderState::MakeFolder() const { return RefPtr<Folder>(new RefObj<Folder>(g_Application.Settings().Hidden)); }

RefPtr<Folder> FolderState::GetFolder()
{
    CAutoLock lock(m_lock);
    return m_folder;
}

std::wstring FolderState::GetFolderPath() { return GetFolder()->GetPath(); }

CShellItem FolderState::GetFolderItem() { return GetFolder()->GetLocation(); }

int FolderState::GetItemCount() { return GetFolder()->GetCount(); }

bool FolderState::HasImages() { return GetFolder()->GetImageCount() > 0; }

void FolderState::CountTags(TagCountMap& counts)
{
    CAutoLock lock(m_lock);
    m_folder->CountTags(counts);
}

bool FolderState::OpenFolder(const CShellItem& location)
{
    RefPtr<Folder> folder = MakeFolder();
    if (!folder->Open(location))
        return false;
    SetFolder(std::move(folder));
    return true;
}

bool FolderState::OpenFolderPath(const std::wstring& path)
{
    CShellItem location;
    if (!location.ParseDisplayName(path))
        return false;
    return OpenFolder(location);
}

bool FolderState::OpenParentFolder()
{
    CShellItem parent;
    if (!GetFolder()->GetParentItem(parent))
        return false;
    RefPtr<Folder> folder = MakeFolder();
    if (!folder->Open(parent))
        return false;
    SetFolder(std::move(folder));
    return true;
}

void FolderState::OpenDefaultFolder()
{
    CShellItem location = DocumentsFolder();
    {
        CPropertyArchiveRegistry archive(Application::GetSettingsKey(), false);
        // A missing, empty or unparsable value leaves the documents folder.
        if (archive.IsOpen())
            location.Load(&archive, kDefaultFolderValue);
    }
    // Without a documents folder and a stored one, the start folder is the
    // desktop itself (a null list would open it too, but say so).
    if (location.IsNull())
        location = CShellDesktopItem();
    if (!OpenFolder(location))
        OpenFolder(CShellDesktopItem());
}

void FolderState::OpenFocusItem()
{
    const RefPtr<Folder> folder = GetFolder();
    RefPtr<FolderItem> item;
    int focus = -1;
    {
        CAutoLock lock(folder->GetLock());
        focus = folder->GetFocus();
        item = folder->GetItem(focus);
    }
    if (item.IsNull())
        return;
    RefPtr<Folder> opened = item->OpenAsFolder(g_Application.Settings().Hidden);
    if (!opened.IsNull())
        SetFolder(std::move(opened));
    else
        OpenSelection(focus);
}

void FolderState::SetFolder(RefPtr<Folder> folder)
{
    if (folder.IsNull())
        return;
    StopLoading();
    folder->Refresh();
    folder->Sort(arrangeBy, ascending);
    folder->ResetLoadProgress();
    RefPtr<Folder> old;
    {
        CAutoLock lock(m_lock);
        old = std::exchange(m_folder, folder);
    }
    // A folder that only the document held goes here, outside the lock.
    old.Release();
    SortFolder();
    WantDatesTaken();
    WakeWorkers();
    FolderChanged.Invoke();
}

void FolderState::WantDatesTaken()
{
    // A listing knows the files' times only: sorted by date taken, the folder
    // would stand in file-time order until it was sorted again after its
    // thumbnails were loaded. The pictures' metadata is read off this thread,
    // as it may be slow to reach, and the folder sorted again once it is in.
    if (arrangeBy == ArrangeByDateTaken)
        ++m_datesTakenRequest;
}

void FolderState::DatesTakenRead()
{
    if (arrangeBy == ArrangeByDateTaken)
        SortFolder();
}

void FolderState::SortFolder()
{
    const RefPtr<Folder> folder = GetFolder();
    folder->MarkFocus();
    folder->Sort(arrangeBy, ascending);
    folder->UpdateAnySelected();
    const int focus = folder->TakeFocusMark();
    if (focus != -1)
        folder->SetFocus(focus);
}

void FolderState::RefreshFolder(bool resort)
{
    StopLoading();
    SetRefreshDue(kNoRefresh);
    const RefPtr<Folder> folder = GetFolder();
    folder->MarkFocus();
    if (FAILED(folder->Refresh())) {
        // Deleted, or on a drive that went away.
        OpenParentFolder();
        return;
    }
    folder->SetFocus(folder->TakeFocusMark());
    if (resort) {
        // The focus follows its item through the sort, as SortFolder keeps it.
        folder->MarkFocus();
        folder->Sort(arrangeBy, ascending);
        folder->SetFocus(folder->TakeFocusMark());
        folder->ResetLoaded();
    }
    folder->UpdateAnySelected();
    SelectionChanged.Invoke();
    FolderRefreshed.Invoke();
    if (resort)
        WantDatesTaken();
    WakeWorkers();
}

void FolderState::SelectAll()
{
    GetFolder()->SelectAll();
    SelectionChanged.Invoke();
}

void FolderState::InvertSelection()
{
    GetFolder()->InvertSelection();
    SelectionChanged.Invoke();
}

void FolderState::SelectImages()
{
    GetFolder()->SelectImages();
    SelectionChanged.Invoke();
}

void FolderState::SelectImagesOnFlickr()
{
    GetFolder()->SelectOnPhotoService();
    SelectionChanged.Invoke();
}

void FolderState::SelectTagged(const std::wstring& tag)
{
    GetFolder()->SelectTagged(tag);
    SelectionChanged.Invoke();
}

void FolderState::Select(int index, DWORD keys, bool notify)
{
    const RefPtr<Folder> folder = GetFolder();
    const int focus = folder->GetFocus();
    folder->Select(index, keys);
    SelectionChanged.Invoke();
    if (folder->GetFocus() != focus && notify)
        FocusChanged.Invoke();
}

bool FolderState::SelectItemByName(const std::wstring& name)
{
    const int index = GetFolder()->FindItem(name);
    if (index == -1)
        return false;
    Select(index, 0, true);
    return true;
}

std::wstring FolderState::GetItemPath(int index)
{
    const RefPtr<Folder> folder = GetFolder();
    return folder ? folder->GetItemPath(index) : std::wstring();
}

int FolderState::GetFocusItem()
{
    const RefPtr<Folder> folder = GetFolder();
    return folder ? folder->GetFocus() : -1;
}

std::vector<RefPtr<FolderItem>>& FolderState::CopyFolderList(std::vector<RefPtr<FolderItem>>& list)
{
    if (const RefPtr<Folder> folder = GetFolder())
        list = folder->CopyItems();
    return list;
}

void FolderState::AttachWorkers(IFolderWorkerControl* workers)
{
    CAutoLock lock(m_lock);
    m_workers = workers;
}

void FolderState::StopLoading()
{
    CAutoLock lock(m_lock);
    if (m_workers != nullptr)
        m_workers->StopDecodeThumbs();
}

void FolderState::SetShownFile(const std::wstring& path)
{
    CAutoLock lock(m_lock);
    if (m_shownFile == path)
        return;
    m_shownFile = path;
    // A step to another picture: the folder's watch stays, so that a change
    // it has seen and not yet reported is not dropped.
    if (m_workers != nullptr)
        m_workers->WakeShownFileWatch();
}

std::wstring FolderState::GetShownFile()
{
    CAutoLock lock(m_lock);
    return m_shownFile;
}

void FolderState::WakeWorkers()
{
    CAutoLock lock(m_lock);
    if (m_workers != nullptr) {
        m_workers->WakeDecodeThumbs();
        m_workers->WakeFolderWatch();
    }
}

void FolderState::Search(DWORD mode, const SearchCriteria& criteria)
{
    {
        CAutoLock lock(m_lock);
        if (m_workers == nullptr)
            throw std::logic_error("FolderState::Search: no thumbnail worker is attached");
        m_workers->StopDecodeThumbs();
        // The same folder object receives the results; its location stays, so
        // a refresh lists the location's own items again. It is emptied before
        // the views start their list afresh, so that they lay out the empty
        // list and not the one the search replaces.
        m_folder->Clear();
    }
    SearchStarted.Invoke();
    CAutoLock lock(m_lock);
    if (m_workers == nullptr)
        throw std::logic_error("FolderState::Search: the thumbnail worker went while the search started");
    m_workers->StartDecodeThumbs(mode, criteria);
}

bool FolderState::SaveDefaultFolder(IPropertyArchive* archive)
{
    return GetFolderItem().Save(archive, kDefaultFolderValue);
}

void FolderState::OpenSelection(int index)
{
    const RefPtr<Folder> folder = GetFolder();
    if (!folder->IsItemSelected(index))
        Select(index, 0, true);
    const int count = folder->GetCount();
    for (int i = 0; i < count; ++i) {
        if (!folder->IsItemSelected(i))
            continue;
        // What cannot be opened (no program for it, or one that would run a
        // program) is left alone.
        const std::wstring path = folder->GetItemPath(i);
        if (!path.empty())
            m_open(path);
    }
}

DWORD FolderState::GetRefreshDue()
{
    CAutoLock lock(m_lock);
    return m_refreshDue;
}

void FolderState::SetRefreshDue(DWORD due)
{
    CAutoLock lock(m_lock);
    m_refreshDue = due;
}

void FolderState::ScheduleRefresh()
{
    CAutoLock lock(m_lock);
    if (!searchActive)
        m_refreshDue = Now() + kRefreshDelay;
}

bool FolderState::IsRefreshDue()
{
    CAutoLock lock(m_lock);
    return m_refreshDue < Now();
}

void FolderState::RefreshIfDue()
{
    if (IsRefreshDue())
        RefreshFolder(false);
}
