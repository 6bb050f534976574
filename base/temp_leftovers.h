// Removes the hidden temporary files that a run of the program ended during a
// commit (killed, crashed, the power gone) left beside its targets: the output
// not yet in place, or the hidden second name that kept an original while it
// was let go to the Trash (or the hidden copy that did so where the file
// system keeps no second names, which may go back to the original's name).
// CFileTemp has the folder it is about to write into swept, once per folder in
// a run of the program (and again each time its file system is mounted anew).
// Nothing but a regular file of the user's own under exactly such a name is
// ever removed or moved, a link is never followed and nothing below the
// folder is entered. Any thread.
#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/folder_entries.h"
#include "platform/win_types.h"

namespace QV {

class TempLeftoverSweeper {
public:
    using Clock = std::function<FILETIME()>;

    // A leftover neither written nor changed for this long belongs to no write
    // still going on (a commit takes moments): it goes. The change time counts
    // as well as the write time, which a writer may have set back.
    static constexpr ULONGLONG kAbandonedAfter = 24ull * 60 * 60 * 10'000'000;
    // A second name of an original that lies in the Trash goes sooner, the
    // original being safe there. The short wait is for a commit of another
    // running instance that holds such a name right now: it puts its original
    // back through it when its new file cannot take the original's name.
    static constexpr ULONGLONG kTrashedOriginalAfter = 5ull * 60 * 10'000'000;

    // The hidden name CFileTemp gives its files beside a target: ".QV", four
    // upper-case hexadecimal digits, ".TMP".
    static bool IsLeftoverName(std::wstring_view name);
    // The names, best first, of a hidden copy that guards the file `guarded`
    // of the same folder while it is let go, made from a leftover's name.
    // Each carries the original's write time, which the copy gets back when
    // it is put back, and the name it guards: ".QV1234.TMP", "photo.jpg" and
    // a time give ".QV1234-<time>-photo.jpg.TMP" (the time in 16 upper-case
    // hexadecimal digits) where that fits in 255 bytes and 255 UTF-16 units
    // (the limits of Linux and of FAT), and always a shorter one that names
    // the guarded file by its start and a hash of the whole name:
    // ".QV1234-<time>~<hash>-<start>.TMP", within 143 bytes and units (the
    // smallest limit of a common file system, eCryptfs).
    static std::vector<std::wstring> GuardCopyNames(std::wstring_view leftoverName, std::wstring_view guarded,
                                                    const FILETIME& originalWriteTime);
    // What a guarding copy's name says.
    struct GuardCopy {
        // The name guarded; or its start, when `hash` names the rest.
        std::wstring guarded;
        std::optional<ULONGLONG> hash;
        // None in a name without the time: such a copy only ever goes.
        std::optional<FILETIME> originalWriteTime;
        // Whether `name` is the one guarded.
        bool Guards(std::wstring_view name) const;
    };
    static bool IsGuardCopyName(std::wstring_view name, GuardCopy& copy);

    // Sweeps as at the times `clock` gives (the system's clock by default).
    explicit TempLeftoverSweeper(Clock clock = {});

    // Removes from `folder` each regular file under a leftover's name that the
    // user owns and that has been neither written nor changed for
    // kAbandonedAfter; or for kTrashedOriginalAfter when it is a second name of
    // a file whose other name lies directly in a Trash folder of that file
    // system. A guarding copy of the user's own is dealt with at once, but
    // only while no commit holds the folder: it is put back over the file it
    // guards, with the original's write time, only when that is the
    // placeholder its own commit made (an empty file of the user's with one
    // name and the copy's own write time, which a run ended during its commit
    // left at the name); else it is removed, and never moved over a file.
    // Returns the names removed or put back.
    std::vector<std::wstring> Sweep(const std::wstring& folder) const;
    // Sweeps the folder the first time it is named (by identity: another path
    // to it counts as the same); later calls for it do nothing until its file
    // system is mounted again (a card taken out and put back, or another card
    // in its place, whose folders may get the same numbers).
    void SweepOnce(const std::wstring& folder);

    // The sweeper of the program's own writes, for the whole run.
    static TempLeftoverSweeper& ForProcess();

private:
    std::vector<std::wstring> SweepOpen(const Platform::FolderEntries& entries, const std::wstring& folder) const;

    Clock m_clock;
    std::mutex m_mutex;
    std::set<Platform::FolderIdentity> m_swept;
};

} // namespace QV
