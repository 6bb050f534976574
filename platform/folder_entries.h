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
