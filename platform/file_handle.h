// File access by POSIX descriptor for the program's file streams: opening regular
// files, whole reads and writes, 64-bit seeks, and the moves and copies that
// commit a temporary output. A failure returns false (or an invalid handle) and
// leaves the reason in errno, which SystemErrorText turns into the system's text.
#pragma once

#include <string>
#include <vector>

#include "platform/win_types.h"

namespace QV::Platform {

using FileHandle = int;
inline constexpr FileHandle INVALID_HANDLE_VALUE = -1;
using ::INVALID_SET_FILE_POINTER;

// An existing regular file, for reading. Anything else (a folder, a FIFO, a
// device) is refused without blocking.
FileHandle OpenFileRead(const std::wstring& path);
// A regular file for writing, created or truncated.
FileHandle OpenFileWrite(const std::wstring& path);
// A new file that no one else can read, created only when the name is free
// (never through a link planted under that name).
FileHandle CreateNewPrivateFile(const std::wstring& path);

// Reads until `count` bytes or the end of the file; true with fewer bytes at the end.
bool ReadFile(FileHandle file, void* buffer, DWORD count, DWORD& read);
// Writes all `count` bytes; false when any could not be written (errno ENOSPC
// also where the file system answers a full disk otherwise, as FAT through FUSE does).
bool WriteFile(FileHandle file, const void* buffer, DWORD count, DWORD& written);
// Moves from FILE_BEGIN (or any unknown origin), FILE_CURRENT or FILE_END by
// `distance`; returns the new position, or INVALID_SET_FILE_POINTER (with the
// position unchanged) when it would lie before the start or the handle is bad.
ULONGLONG SetFilePointer(FileHandle file, LONGLONG distance, int origin);
bool GetFileSize(FileHandle file, ULONGLONG& size);
bool FlushFileBuffers(FileHandle file);
bool CloseHandle(FileHandle file);
// A new descriptor of the same file that can only read it (whatever the
// given one may do), for handing the file to a helper process; invalid when
// the file cannot be opened so again.
FileHandle ReopenForReading(FileHandle file);

// Whether anything (a dangling link included) exists under the path.
bool PathExists(const std::wstring& path);
// The absolute path with every link, "." and ".." resolved; empty when some
// part of it does not exist.
std::wstring ResolvePath(const std::wstring& path);

// The file a name leads to when it is a symbolic link (through a chain of
// them), else the name itself, with its folder spelt as it really is. A link
// that leads nowhere gives the name it leads to (the file would be made
// there). Every link on the way, in the folders too, is followed only where
// the user may follow it: it is the user's own or its folder owner's, or no
// one else may write in its folder. Empty, with errno set, for a link that
// may not be followed (EACCES), a loop of links or one that cannot be read.
std::wstring FileBehindLinks(const std::wstring& path);

// What a path leads to, links followed.
struct FileInformation {
    bool isFolder = false;
    bool isRegularFile = false;
    ULONGLONG size = 0;
    FILETIME lastWriteTime{0, 0};
    // When the file's contents or attributes last changed: unlike the write
    // time, no program can set it back.
    FILETIME lastChangeTime{0, 0};
    // Together they name the object itself, whatever path led to it.
    ULONGLONG device = 0;
    ULONGLONG inode = 0;
    // Whether the process's user (its effective one) owns it, and whether
    // its group or everyone else may write it.
    bool ownedByUser = false;
    bool writableByOthers = false;
};
// False when nothing (or a dangling link) is there.
bool GetFileInformation(const std::wstring& path, FileInformation& information);
// The same of an open file; false for an invalid descriptor.
bool GetFileInformation(FileHandle file, FileInformation& information);
// The same of the path itself: a link is described, not followed.
bool GetLinkInformation(const std::wstring& path, FileInformation& information);
// Whether the two describe one object.
inline bool IsSameObject(const FileInformation& a, const FileInformation& b)
{
    return a.device == b.device && a.inode == b.inode;
}
// Whether both paths lead to one object, however they spell it (through a
// link, a bind mount, "/./"); false when either leads nowhere.
bool IsSameObject(const std::wstring& a, const std::wstring& b);
// Whether `path` is `folder` or lies below it, by where things really are: a
// link in the path (or a bind mount) can lead into the folder under a path
// that does not start with the folder's. The deepest part of `path` that
// exists is resolved through its links, then it and every folder above it are
// compared with the folder. False when the folder does not exist.
bool IsInsideFolder(const std::wstring& path, const std::wstring& folder);
// Whether the name is a link (to anything, or to nothing) or a file with
// more names than this one: what is written through it lands in a file that
// other names show too. False when nothing is there.
bool IsLinkOrSharedName(const std::wstring& path);
// One new folder; false with errno set when it cannot be made or something is there.
bool CreateDirectory(const std::wstring& path);
// Whether a new file renamed over `path` has the same effect as overwriting it:
// nothing is there yet, or a regular file that we may write and that has no
// other name (a link, or a second hard link, is written through by a copy).
bool ReplaceableByRename(const std::wstring& path);
// Renames only when `to` does not exist yet (across file systems: copy, then
// remove). Where the file system has neither a rename that refuses an
// existing name nor hard links (FAT, exFAT through FUSE), the name is first
// taken by an empty placeholder made exclusively, and the rename replaces it.
bool MoveFileNoReplace(const std::wstring& from, const std::wstring& to);
// The same; where a placeholder takes the name first, it is given the write
// time `placeholderWriteTime` before the rename, so that the empty file a run
// ended right then leaves at the name can be told from any other empty file.
bool MoveFileNoReplace(const std::wstring& from, const std::wstring& to, const FILETIME& placeholderWriteTime);
// Renames over `to` in one step; both lie on one file system.
bool ReplaceFile(const std::wstring& from, const std::wstring& to);
// Copies the content over `to` (through a link to a file; a missing file is
// created, never through a link that leads nowhere), as CopyFileInto does; a
// file made here is removed again when the copy fails.
bool CopyFile(const std::wstring& from, const std::wstring& to);
// The regular file at `path`, opened to read and write (neither made nor
// cut), when it is the very file `expected` describes (its device and inode):
// a link at the name is not followed, and a FIFO or device is not opened for
// long enough to block. Invalid with errno ESTALE when the name now holds a
// link, another file or nothing, else with the system's reason.
FileHandle OpenSameFileForUpdate(const std::wstring& path, const FileInformation& expected);
// Copies the regular file `from` (not through a link) to a new file `to`,
// made only where nothing is, with `from`'s permission bits, owner (where the
// process may give it) and group, extended attributes (its access control
// list among them) and times, where the file system keeps them; private until
// the copy is whole. The room is reserved (or checked) first.
// False, with nothing left at `to`, when it cannot be made or does not fit.
bool CopyFileNoReplace(const std::wstring& from, const std::wstring& to);
bool DeleteFile(const std::wstring& path);
// Sets the write time of the path itself (a link is not followed); the access
// time becomes now.
bool SetLastWriteTime(const std::wstring& path, const FILETIME& lastWriteTime);
// Whether the path itself is a symbolic link (dangling or not).
bool IsSymbolicLink(const std::wstring& path);
// Whether the path itself is a regular file (not a link) that we may write.
bool IsWritableFile(const std::wstring& path);
// A second name for what `existing` names (a link gets a second name itself,
// its destination is not followed); false when the file system keeps none.
bool CreateHardLink(const std::wstring& existing, const std::wstring& link);
// 0 when new files can be made in the folder, or when it can be made with its
// missing parents (the nearest existing one is a folder we may write in);
// else why not, as an error number (ENOTDIR: a file is in the way).
int FolderWriteError(const std::wstring& folder);

// The permission bits and the group a file gets from a model.
struct FilePermissions {
    unsigned mode = 0;
    long group = -1;  // none: the file keeps the group it was made with
};
// Those of `model`, its link followed; those of a newly made file (the group
// left as it is made) when `model` is empty or leads nowhere.
FilePermissions PermissionsOf(const std::wstring& model);
// Gives the open file the group, where its owner may, then the mode.
void ApplyPermissions(FileHandle file, const FilePermissions& permissions);

// One look at a name itself (a link is described, never followed), made
// through its folder held open: what a commit decides on, before it acts
// only on the object looked at.
struct NameLook {
    bool exists = false;
    FileInformation information;  // of the name itself
    bool isLink = false;
    // How many names the file has, this one included.
    ULONGLONG linkCount = 0;
    // A regular file the process may write, asked of the file looked at.
    bool writable = false;
    // Its permission bits and group; for a link, those of what it leads to
    // (those of a new file where it leads nowhere).
    FilePermissions permissions;
};

// A folder held open by descriptor, for a look at a name in it and the
// rename onto that name: both go through the descriptor, so they concern one
// folder, whatever its path leads to meanwhile. Names are single parts.
class HeldFolder {
public:
    // The folder the path leads to; IsOpen is false, with errno set, when
    // it is not a folder that can be reached.
    explicit HeldFolder(const std::wstring& folder);
    ~HeldFolder();
    HeldFolder(const HeldFolder&) = delete;
    HeldFolder& operator=(const HeldFolder&) = delete;

    bool IsOpen() const { return m_folder >= 0; }
    // What `name` is now; nothing there is a look with `exists` false. False,
    // with errno set, when it cannot be looked at.
    bool Look(const std::wstring& name, NameLook& look) const;
    // Puts `from` (a name in the same folder) in the place of `name`, only
    // over what `found` describes, a link or a pipe replaced itself: the two
    // are exchanged in one step, and when what came out at `from` is not that
    // object (the name was changed after the look), they are exchanged back
    // and nothing is done; once in place, the old object's name goes. Where
    // nothing was found, the name is taken only while it is still free.
    // False with errno ESTALE when the name no longer holds what was found,
    // else with the system's reason (a folder: EISDIR; a file mounted over
    // its name: EBUSY). Where the file system has no exchange nor a rename
    // that refuses a name (FAT through FUSE, NFS), the name is looked at
    // again right before a plain rename: the closest check there can be.
    // `file` is the open file `from` names: an exchange that would put
    // anything else in the name's place is undone in the same way.
    bool ReplaceLookedAt(FileHandle file, const std::wstring& from, const std::wstring& name,
                         const NameLook& found) const;

private:
    // Whether `name` itself is now what `found` describes (nothing, or the same object).
    bool StillHolds(const std::string& name, const NameLook& found) const;
    // Whether `name` itself is now the open file `file` (not a link to it).
    bool Holds(const std::string& name, FileHandle file) const;

    int m_folder = -1;
};

// The user's home folder ($HOME, else the user's entry in the password
// database), without a trailing '/'; empty when there is none.
std::wstring GetHomeFolder();
// The user's temporary folder ($TMPDIR, else /tmp), ending in '/'.
std::wstring GetTempPath();
// The user's own data folder, which outlasts a restart: $XDG_DATA_HOME when it
// is an absolute path, else the home folder's ".local/share"; without a
// trailing '/'. Read afresh on every call.
std::wstring GetUserDataFolder();
// The user's cache folder: $XDG_CACHE_HOME when it is an absolute path, else
// $HOME's ".cache" when that is one; without a trailing '/'; empty when
// neither can be had. Read afresh on every call.
std::wstring GetUserCacheFolder();
// The user's logon name from the password database; empty when it cannot be
// read or is not a plain file-name part.
std::wstring GetUserLogonName();
// The folder part of a path up to and including the last '/'; "./" when there is none.
std::wstring FolderOf(const std::wstring& path);

int GetLastError();
std::wstring SystemErrorText(int error);

} // namespace QV::Platform
