#include "folder/location_list.h"

#include <exception>
#include <iostream>

#include "base/coupling.h"
#include "base/message_box.h"
#include "base/shell_file_operation.h"
#include "folder/shell_menu.h"
#include "platform/file_handle.h"
#include "platform/shell_namespace.h"
#include "platform/text.h"

namespace {

constexpr wchar_t kSectionName[] = L"CopyToList";
constexpr int kCopyToPrefixId = 551;
constexpr int kMoveToPrefixId = 552;
constexpr int kGoToPrefixId = 603;
constexpr UINT kNewLocationTextId = 605;
constexpr UINT kClearLocationsTextId = 203;
constexpr UINT kGoToOtherTextId = 182;
constexpr UINT kAddCurrentFolderTextId = 181;
constexpr UINT kTransferFailedTextId = 162;
constexpr wchar_t kFolderGoneText[] = L"The folder no longer exists.";

std::wstring ItemValueName(std::size_t index)
{
    return L"Item " + std::to_wstring(index);
}

} // namespace

void LocationList::AddSpecialFolders()
{
    using namespace QV::Platform;
    // Copy and move need folders that hold files: the desktop is the one its
    // files are in, not the places root above everything, and the computer
    // (the file system's root) is no place to put the user's files.
    for (const int folder : {CSIDL_MYPICTURES, CSIDL_DESKTOPDIRECTORY, CSIDL_PERSONAL}) {
        // One folder that fails must not keep the others out of a first run's list.
        try {
            LPITEMIDLIST list = nullptr;
            if (FAILED(SHGetSpecialFolderLocation(folder, &list)) || list == nullptr)
                continue;
            QV::CShellItem item;
            item.Attach(list);
            Add(item);
        } catch (const std::exception& error) {
            std::wcerr << L"Location list: special folder " << folder << L" left out: "
                       << QV::Platform::Utf8ToWide(error.what()) << L'\n';
        }
    }
}

void LocationList::Add(const QV::CShellItem& item)
{
    for (auto entry = m_entries.begin(); entry != m_entries.end(); ++entry) {
        if (entry->Compare(item) == 0) {
            m_entries.erase(entry);
            break;
        }
    }
    if (m_entries.size() > kKeptBeforeAdd)
        m_entries.erase(m_entries.begin());
    m_entries.push_back(item);
}

bool LocationList::Use(int index, QV::CShellItem& item)
{
    if (index < 0 || index >= GetCount())
        return false;
    const auto entry = m_entries.begin() + index;
    item = *entry;
    QV::CShellItem moved = std::move(*entry);
    m_entries.erase(entry);
    m_entries.push_back(std::move(moved));
    return true;
}

void LocationList::Load(QV::IPropertyArchive* archive)
{
    m_entries.clear();
    if (!archive->StartReadSection(kSectionName))
        return;
    DWORD count = 0;
    if (archive->ReadDword(L"Count", count)) {
        // A folder gone since, or an entry that no longer reads, is left out
        // alone: the entries after it are still the user's.
        for (DWORD i = 0; i < count; ++i) {
            QV::CShellItem item;
            if (item.Load(archive, ItemValueName(i)))
                m_entries.push_back(std::move(item));
        }
    }
    archive->EndReadSection();
}

bool LocationList::Save(QV::IPropertyArchive* archive) const
{
    if (!archive->StartWriteSection(kSectionName))
        return false;
    bool written = archive->WriteDword(L"Count", static_cast<DWORD>(m_entries.size()));
    for (std::size_t i = 0; i < m_entries.size() && written; ++i)
        written = m_entries[i].Save(archive, ItemValueName(i));
    return archive->EndWriteSection() && written;
}

void LocationList::BuildMenu(QV::CShellMenu& menu, int prefixId, UINT firstId) const
{
    for (int i = GetCount() - 1; i >= 0; --i)
        menu.AddItem(prefixId, firstId + static_cast<UINT>(i), m_entries[static_cast<std::size_t>(i)]);
    menu.AddSeparator();
}

void LocationList::BuildCopyToMenu(QV::CShellMenu& menu) const
{
    BuildMenu(menu, kCopyToPrefixId, kCopyToFirstId);
    menu.AddCommand(kNewLocationTextId, kNewCopyLocationId);
    menu.AddCommand(kClearLocationsTextId, kClearLocationsId);
}

void LocationList::BuildMoveToMenu(QV::CShellMenu& menu) const
{
    BuildMenu(menu, kMoveToPrefixId, kMoveToFirstId);
    menu.AddCommand(kNewLocationTextId, kNewMoveLocationId);
    menu.AddCommand(kClearLocationsTextId, kClearLocationsId);
}

void LocationList::BuildGoToMenu(QV::CShellMenu& menu) const
{
    BuildMenu(menu, kGoToPrefixId, kGoToFirstId);
    menu.AddCommand(kGoToOtherTextId, kGoToOtherLocationId);
    menu.AddCommand(kClearLocationsTextId, kClearLocationsId);
    menu.AddCommand(kAddCurrentFolderTextId, kAddCurrentFolderId);
}

int LocationList::CopyTo(int index, const std::vector<std::wstring>& files, IFileOperationHost& host)
{
    return Transfer(index, files, host, FO_COPY);
}

int LocationList::MoveTo(int index, const std::vector<std::wstring>& files, IFileOperationHost& host)
{
    return Transfer(index, files, host, FO_MOVE);
}

int LocationList::Transfer(int index, const std::vector<std::wstring>& files, IFileOperationHost& host, UINT function)
{
    QV::CShellItem target;
    if (!Use(index, target))
        return 0;
    std::wstring path;
    // A virtual folder (the places root) cannot receive files.
    if (!target.GetPath(path))
        return 0;
    // A location is a folder: one deleted (or replaced by a file) since it was
    // listed would be taken by the operation for the new name of a single file.
    QV::Platform::FileInformation information;
    if (!QV::Platform::GetFileInformation(path, information) || !information.isFolder) {
        host.ReportError(path, kFolderGoneText);
        QV::CMessageBox().Show(kTransferFailedTextId, MB_ICONHAND | MB_HELP);
        return static_cast<int>(ERROR_PATH_NOT_FOUND);
    }
    QV::ShellFileOperation operation(files);
    operation.m_fileOp.wFunc = function;
    operation.m_fileOp.pTo = path;
    operation.m_fileOp.fFlags = FOF_ALLOWUNDO;
    const int result = operation.Run(host);
    // Cancel at an overwrite question stops the operation: not a failure.
    if (result != 0 && !operation.m_fileOp.fAnyOperationsAborted)
        QV::CMessageBox().Show(kTransferFailedTextId, MB_ICONHAND | MB_HELP);
    else
        m_owner.RefreshView(function == FO_MOVE);
    return result;
}
