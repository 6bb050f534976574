#include "base/temp_leftovers.h"

#include <algorithm>
#include <optional>

#include "platform/file_handle.h"
#include "platform/file_time.h"
#include "platform/folder_entries.h"
#include "platform/text.h"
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

constexpr std::size_t kNumbered = kLeftoverPrefix.size() + kLeftoverDigits;
constexpr std::size_t kHexDigits = 16;
// The longest name, in bytes and in UTF-16 units, of Linux's file systems
// and of FAT; and of eCryptfs, the common one that allows the fewest.
constexpr std::size_t kLongestName = 255;
constexpr std::size_t kLongestShortName = 143;

std::wstring GuardNameHex(ULONGLONG value)
{
    std::wstring digits(kHexDigits, L'0');
    for (std::size_t i = kHexDigits; i-- > 0; value >>= 4)
        digits[i] = L"0123456789ABCDEF"[value & 0xF];
    return digits;
}

bool ParseGuardNameHex(std::wstring_view digits, ULONGLONG& value)
{
    if (digits.size() != kHexDigits || !std::all_of(digits.begin(), digits.end(), IsUpperHexDigit))
        return false;
    value = 0;
    for (const wchar_t c : digits)
        value = value << 4 | static_cast<ULONGLONG>(c <= L'9' ? c - L'0' : c - L'A' + 10);
    return true;
}

bool FitsIn(std::wstring_view name, std::size_t limit)
{
    const std::size_t units = name.size() + static_cast<std::size_t>(std::count_if(
                                                name.begin(), name.end(), [](wchar_t c) { return c > 0xFFFF; }));
    return units <= limit && Platform::WideToFileName(std::wstring(name)).size() <= limit;
}

// FNV-1a over the name's bytes on disk: the same in every run and version.
ULONGLONG NameHash(std::wstring_view name)
{
    ULONGLONG hash = 14695981039346656037ull;
    for (const char c : Platform::WideToFileName(std::wstring(name)))
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return hash;
}

// The file the copy guards, when it is there.
std::optional<Platform::FolderEntry> GuardedEntry(const Platform::FolderEntries& entries,
                                                  const TempLeftoverSweeper::GuardCopy& copy)
{
    if (!copy.hash) {
        Platform::FolderEntry at;
        return entries.Describe(copy.guarded, at) ? std::optional(at) : std::nullopt;
    }
    for (const Platform::FolderEntry& at : entries.List(copy.guarded))
        if (copy.Guards(at.name))
            return at;
    return std::nullopt;
}

// A run ended between the placeholder that takes a let-go original's name
// and the rename of the new file over it has left that empty file at the
// name, with the write time its commit gave the copy: the copy goes back in
// its place. An empty file that someone else made or emptied is not that
// placeholder, and nothing is moved over it. Else the commit got as far as it
// did (the original at its name, or in the Trash with the new file at its
// name) and the copy is no longer needed.
bool SweepGuardCopy(const Platform::FolderEntries& entries, const Platform::FolderEntry& entry,
                    const TempLeftoverSweeper::GuardCopy& copy)
{
    if (copy.originalWriteTime) {
        const std::optional<Platform::FolderEntry> at = GuardedEntry(entries, copy);
        if (at && at->isRegularFile && at->ownedByUser && at->size == 0 && at->linkCount == 1 &&
            Platform::CompareFileTime(at->lastWriteTime, entry.lastWriteTime) == 0)
            return entries.MoveIfUnchanged(entry, at->name, *copy.originalWriteTime);
    }
    return entries.RemoveIfUnchanged(entry);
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

std::vector<std::wstring> TempLeftoverSweeper::GuardCopyNames(std::wstring_view leftoverName, std::wstring_view guarded,
                                                              const FILETIME& originalWriteTime)
{
    const std::wstring timed = std::wstring(leftoverName.substr(0, kNumbered)) + L"-" +
                               GuardNameHex(Platform::FileTimeToTicks(originalWriteTime));
    const std::wstring suffix(kLeftoverSuffix);
    std::vector<std::wstring> names;
    if (std::wstring whole = timed + L"-" + std::wstring(guarded) + suffix; FitsIn(whole, kLongestName))
        names.push_back(std::move(whole));
    const std::wstring hashed = timed + L"~" + GuardNameHex(NameHash(guarded)) + L"-";
    std::wstring start(guarded);
    while (!start.empty() && !FitsIn(hashed + start + suffix, kLongestShortName))
        start.pop_back();
    names.push_back(hashed + start + suffix);
    return names;
}

bool TempLeftoverSweeper::IsGuardCopyName(std::wstring_view name, GuardCopy& copy)
{
    if (name.size() <= kNumbered + 1 + kLeftoverSuffix.size() || name[kNumbered] != L'-' ||
        name.substr(name.size() - kLeftoverSuffix.size()) != kLeftoverSuffix ||
        !IsLeftoverName(std::wstring(name.substr(0, kNumbered)) + std::wstring(kLeftoverSuffix)))
        return false;
    const std::wstring_view rest = name.substr(kNumbered + 1, name.size() - kNumbered - 1 - kLeftoverSuffix.size());
    copy = {};
    ULONGLONG ticks = 0;
    ULONGLONG hash = 0;
    const bool timed = rest.size() > kHexDigits && ParseGuardNameHex(rest.substr(0, kHexDigits), ticks);
    if (timed && rest[kHexDigits] == L'-') {
        copy.guarded = rest.substr(kHexDigits + 1);
    } else if (timed && rest[kHexDigits] == L'~' && rest.size() > 2 * kHexDigits + 1 &&
               ParseGuardNameHex(rest.substr(kHexDigits + 1, kHexDigits), hash) && rest[2 * kHexDigits + 1] == L'-') {
        copy.hash = hash;
        copy.guarded = rest.substr(2 * kHexDigits + 2);
    } else {
        // Named before copies carried their original's time.
        copy.guarded = rest;
        return copy.guarded != L"." && copy.guarded != L"..";
    }
    copy.originalWriteTime = Platform::TicksToFileTime(ticks);
    return copy.hash || (!copy.guarded.empty() && copy.guarded != L"." && copy.guarded != L"..");
}

bool TempLeftoverSweeper::GuardCopy::Guards(std::wstring_view name) const
{
    if (!hash)
        return name == guarded;
    return name.substr(0, guarded.size()) == guarded && NameHash(name) == *hash;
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
        if (GuardCopy copy; IsGuardCopyName(entry.name, copy)) {
            if (!alone)
                alone = entries.TryLockAlone();
            if (*alone && SweepGuardCopy(entries, entry, copy))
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
    Platform::FolderIdentity identity;
    if (!entries.GetIdentity(identity))
        return;
    {
        std::lock_guard lock(m_mutex);
        if (!m_swept.insert(identity).second)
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
