// The names directly in one folder, looked at and removed through the open
// folder itself: a name is described as it is (a link is never followed) and
// nothing below the folder is entered. For a cleaner that removes files of its
// own by name and must never be led to anything else. Any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/file_handle.h"
#include "platform/win_types.h"

namespace QV::Platform {

// One name in a folder, described without following it.
struct FolderEntry {
    std::wstring name;
    bool isRegularFile = false;
    // Owned by the user the process runs as.
    bool ownedByUser = false;
    // How many names the file has, this one included.
    ULONGLONG linkCount = 0;
    ULONGLONG size = 0;
    ULONGLONG device = 0;
    ULONGLONG inode = 0;
    FILETIME lastWriteTime{0, 0};
    FILETIME lastChangeTime{0, 0};
};

// What tells a folder apart from every other one a run meets, also from one
// that was at its place before. Its device and inode numbers do not: a file
// system mounted anew (a card put back, another card in the same reader) may
// get the device number of one unmounted meanwhile, and its folders the
// inode numbers of the folders there (fusefat gives an image mounted again
// both). The mount tells it: Linux 6.8 and later give each mount an ID never
// given again while the system runs (statx's unique mount ID). An older
// kernel gives the next mount the ID of the last one unmounted, and a
// folder's birth time, where a file system keeps one at all, is the same on
// a card put back; there the changes of the process's mount table seen so
// far stand in: a folder met again after a mount or an unmount anywhere
// counts as another one. A folder reached through two mounts (a bind mount)
// counts as two.
struct FolderIdentity {
    ULONGLONG device = 0;
    ULONGLONG inode = 0;
    // The mount's ID: the unique one where the kernel gives it, else the one
    // it gives again (or 0, where it gives none).
    ULONGLONG mount = 0;
    // Where the mount's ID is not the unique one: how many times the mount
    // table was seen to change before; else 0.
    ULONGLONG mountTableChanges = 0;
    auto operator<=>(const FolderIdentity&) const = default;
};

class FolderEntries {
public:
    // The folder the path leads to (a link to a folder is followed there, as a
    // write into the folder would); IsOpen is false when it is not a folder
    // that can be read.
    explicit FolderEntries(const std::wstring& folder);
    ~FolderEntries();
    FolderEntries(const FolderEntries&) = delete;
    FolderEntries& operator=(const FolderEntries&) = delete;

    bool IsOpen() const { return m_folder >= 0; }
    // The folder itself (its device and inode name it, whatever path led here).
    bool GetInformation(FileInformation& information) const;
    // The folder itself as mounted now; false when it is not open.
    bool GetIdentity(FolderIdentity& identity) const;
    // The entries whose names start with `prefix` (compared byte for byte),
    // in no order; "." and ".." are never among them.
    std::vector<FolderEntry> List(std::wstring_view prefix) const;
    // Whether a regular file directly in the folder is that object (a second
    // name of it); a link to it, or a folder holding it, is not.
    bool HoldsFile(ULONGLONG device, ULONGLONG inode) const;
    // Removes the entry's name when it still names the regular file that
    // `entry` describes, unchanged since (same object, owner, write and change
    // time); false, with nothing removed, when anything differs or it is gone.
    bool RemoveIfUnchanged(const FolderEntry& entry) const;

    // Describes one name in the folder; false when nothing is there.
    bool Describe(std::wstring_view name, FolderEntry& entry) const;
    // Renames the entry to `name` in the same folder, replacing what is there,
    // when it still names the regular file `entry` describes, unchanged since.
    bool MoveIfUnchanged(const FolderEntry& entry, std::wstring_view name) const;
    // The same, and the file moved then gets the write time `lastWriteTime`
    // (which it had before it was copied; a rename on FAT through FUSE sets
    // it anew), its access time now.
    bool MoveIfUnchanged(const FolderEntry& entry, std::wstring_view name, const FILETIME& lastWriteTime) const;

    // Locks of the folder, held until this object ends: a shared one for
    // each of those at work in the folder (it waits while another holds the
    // folder alone), or the folder alone (only when no one else holds it).
    // False where the file system keeps no such locks.
    bool LockShared() const;
    bool TryLockAlone() const;

private:
    // The entry as it is now, when it is still the regular file `entry` describes, unchanged since.
    bool Unchanged(const FolderEntry& entry, std::string& name) const;

    int m_folder = -1;
};

} // namespace QV::Platform
