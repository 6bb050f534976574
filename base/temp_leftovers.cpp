#include "base/temp_leftovers.h"

#include <algorithm>

#include "platform/file_handle.h"
#include "platform/file_time.h"
#include "platform/folder_entries.h"
#include "platform/trash_folders.h"

namespace QV {
namespace {

constexpr std::wstring_view kLeftoverPrefix = L".QV";
constexpr std::wstring_view kLeftoverSuffix = L".TMP";
constexpr std::size_t kLeftoverDigits = 4;

bool IsUpperHexDigit(wchar_t c) { return (c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'F'); }

// The later of the write and the change time: a leftover is as young as the
// last thing done to it.
ULONGLONG LastTouched(const Platform::FolderEntry& entry)
{
    return std::max(Platform::FileTimeToTicks(entry.lastWriteTime), Platform::FileTimeToTicks(entry.lastChangeTime));
}

bool UntouchedFor(const Platform::FolderEntry& entry, ULONGLONG now, ULONGLONG span)
{
    const ULONGLONG touched = LastTouched(entry);
    // A time ahead of the clock (another machine's, on a shared folder) is young.
    return touched <= now && now - touched >= span;
}

// Whether another name of the file lies directly in one of the Trash's folders
// of that file system (not in a folder that was let go whole).
bool OtherNameInTrash(const Platform::FolderEntry& entry, const std::vector<std::wstring>& trashFolders)
{
    return std::any_of(trashFolders.begin(), trashFolders.end(), [&entry](const std::wstring& trash) {
        return Platform::FolderEntries(trash).HoldsFile(entry.device, entry.inode);
    });
}

} // namespace

bool TempLeftoverSweeper::IsLeftoverName(std::wstring_view name)
{
    if (name.size() != kLeftoverPrefix.size() + kLeftoverDigits + kLeftoverSuffix.size() ||
        name.substr(0, kLeftoverPrefix.size()) != kLeftoverPrefix ||
        name.substr(name.size() - kLeftoverSuffix.size()) != kLeftoverSuffix)
        return false;
    const std::wstring_view digits = name.substr(kLeftoverPrefix.size(), kLeftoverDigits);
    return std::all_of(digits.begin(), digits.end(), IsUpperHexDigit);
}

TempLeftoverSweeper::TempLeftoverSweeper(Clock clock) : m_clock(std::move(clock))
{
    if (!m_clock)
        m_clock = &Platform::GetSystemTimeAsFileTime;
}

std::vector<std::wstring> TempLeftoverSweeper::Sweep(const std::wstring& folder) const
{
    return SweepOpen(Platform::FolderEntries(folder), folder);
}

std::vector<std::wstring> TempLeftoverSweeper::SweepOpen(const Platform::FolderEntries& entries,
                                                         const std::wstring& folder) const
{
    std::vector<std::wstring> removed;
    if (!entries.IsOpen())
        return removed;
    const ULONGLONG now = Platform::FileTimeToTicks(m_clock());
    // Looked up only when a candidate needs them, and then once.
    bool trashKnown = false;
    std::vector<std::wstring> trashFolders;
    for (const Platform::FolderEntry& entry : entries.List(kLeftoverPrefix)) {
        if (!IsLeftoverName(entry.name) || !entry.isRegularFile || !entry.ownedByUser)
            continue;
        bool abandoned = UntouchedFor(entry, now, kAbandonedAfter);
        if (!abandoned && entry.linkCount > 1 && UntouchedFor(entry, now, kTrashedOriginalAfter)) {
            if (!trashKnown) {
                trashFolders = Platform::TrashFilesFoldersFor(folder);
                trashKnown = true;
            }
            abandoned = OtherNameInTrash(entry, trashFolders);
        }
        if (abandoned && entries.RemoveIfUnchanged(entry))
            removed.push_back(entry.name);
    }
    return removed;
}

void TempLeftoverSweeper::SweepOnce(const std::wstring& folder)
{
    const Platform::FolderEntries entries(folder);
    Platform::FileInformation information;
    if (!entries.GetInformation(information))
        return;
    {
        std::lock_guard lock(m_mutex);
        if (!m_swept.emplace(information.device, information.inode).second)
            return;
    }
    SweepOpen(entries, folder);
}

TempLeftoverSweeper& TempLeftoverSweeper::ForProcess()
{
    static TempLeftoverSweeper sweeper;
    return sweeper;
}

} // namespace QV
