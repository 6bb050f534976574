#include "base/temp_leftovers.h"

#include <algorithm>
#include <optional>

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

// A run ended between the placeholder that takes a let-go original's name
// and the rename of the new file over it has left that empty file at the
// name: the copy goes back in its place. Else the commit got as far as it
// did (the original at its name, or in the Trash with the new file at its
// name) and the copy is no longer needed.
bool SweepGuardCopy(const Platform::FolderEntries& entries, const Platform::FolderEntry& copy,
                    const std::wstring& guarded)
{
    Platform::FolderEntry at;
    if (entries.Describe(guarded, at) && at.isRegularFile && at.ownedByUser && at.size == 0 && at.linkCount == 1)
        return entries.MoveIfUnchanged(copy, guarded);
    return entries.RemoveIfUnchanged(copy);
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

std::wstring TempLeftoverSweeper::GuardCopyName(std::wstring_view leftoverName, std::wstring_view guarded)
{
    const std::wstring_view numbered = leftoverName.substr(0, kLeftoverPrefix.size() + kLeftoverDigits);
    return std::wstring(numbered) + L"-" + std::wstring(guarded) + std::wstring(kLeftoverSuffix);
}

bool TempLeftoverSweeper::IsGuardCopyName(std::wstring_view name, std::wstring& guarded)
{
    constexpr std::size_t kNumbered = kLeftoverPrefix.size() + kLeftoverDigits;
    if (name.size() <= kNumbered + 1 + kLeftoverSuffix.size() || name[kNumbered] != L'-' ||
        name.substr(name.size() - kLeftoverSuffix.size()) != kLeftoverSuffix ||
        !IsLeftoverName(std::wstring(name.substr(0, kNumbered)) + std::wstring(kLeftoverSuffix)))
        return false;
    guarded = name.substr(kNumbered + 1, name.size() - kNumbered - 1 - kLeftoverSuffix.size());
    return guarded != L"." && guarded != L"..";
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
    // Taken when a guarding copy is met, and then once: while a commit holds
    // the folder, its own copy may be at work.
    std::optional<bool> alone;
    for (const Platform::FolderEntry& entry : entries.List(kLeftoverPrefix)) {
        if (!entry.isRegularFile || !entry.ownedByUser)
            continue;
        if (std::wstring guarded; IsGuardCopyName(entry.name, guarded)) {
            if (!alone)
                alone = entries.TryLockAlone();
            if (*alone && SweepGuardCopy(entries, entry, guarded))
                removed.push_back(entry.name);
            continue;
        }
        if (!IsLeftoverName(entry.name))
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
