// Copying, moving, renaming, deleting and trashing a list of paths over GIO:
// what the delete, copy and move commands hand to the shell. Nothing is ever
// overwritten without asking the host, which also confirms deletions and
// shows errors (and so stands in for the owner window).
#pragma once

#include <string>
#include <vector>

#include "platform/win_types.h"

constexpr UINT FO_MOVE = 1;
constexpr UINT FO_COPY = 2;
constexpr UINT FO_DELETE = 3;
constexpr UINT FO_RENAME = 4;

constexpr WORD FOF_NOCONFIRMATION = 0x0010;  // deletions are not confirmed; overwrites still are
constexpr WORD FOF_ALLOWUNDO = 0x0040;       // deletions go to the trash
constexpr WORD FOF_NOERRORUI = 0x0400;

// Results besides the Win32 codes of GIO's errors.
constexpr int DE_SAMEFILE = 0x71;
constexpr int DE_DESTSUBTREE = 0x76;

enum class OverwriteAnswer {
    Yes,
    No,      // skip this item, go on with the others
    Cancel,  // stop the whole operation
};

class IFileOperationHost {
public:
    virtual bool ConfirmDelete(const std::vector<std::wstring>& paths, bool toTrash) = 0;
    virtual OverwriteAnswer ConfirmOverwrite(const std::wstring& source, const std::wstring& target) = 0;
    virtual void ReportError(const std::wstring& path, const std::wstring& message) = 0;

protected:
    ~IFileOperationHost() = default;
};

// Puts a copy of a file in the place of one the user chose to replace, whole
// or not at all: when the new content cannot be written whole (a full disk),
// the old file stays exactly as it was. Filled by the layer that owns the
// commit of a temporary output, which every save of a user's file goes through.
class IFileReplacer {
public:
    // What a replace that failed tells beside its error number.
    struct Failure {
        // The path the failure concerns.
        std::wstring path;
        // The target's name was changed by another program during the
        // replace (it no longer held what the replace was made for), which
        // the system's text for the error would not say.
        bool nameChanged = false;
    };
    // Replaces what is at `target` (a link there is replaced itself, never
    // written through) with a copy of the regular file `source`; the new file
    // keeps `target`'s permissions. 0 when done; else the error number, with
    // what else is known of the failure in `failure`.
    virtual int ReplaceWithCopy(const std::wstring& source, const std::wstring& target, Failure& failure) = 0;

protected:
    ~IFileReplacer() = default;
};

struct SHFILEOPSTRUCTW {
    UINT wFunc = 0;
    // Absolute paths or URIs, one entry each: names may hold any character.
    std::vector<std::wstring> pFrom;
    // Copy and move: an existing folder receives the items under their own
    // names; a missing one is created when there are several items, and is the
    // new name when there is one. Rename: the new path.
    std::wstring pTo;
    WORD fFlags = 0;
    bool fAnyOperationsAborted = false;
};

namespace QV::Platform {

// 0 when everything was done; ERROR_CANCELLED (and fAnyOperationsAborted) when
// the user stopped it; otherwise the code of the last failure, every failure
// having been reported to the host unless FOF_NOERRORUI is set. Folders are
// copied and merged item by item; symbolic links are copied as links and
// never followed. A source that is the target's file, each followed through
// its links (a link to it, a second hard name, the same folder through
// another mount point), is refused with DE_SAMEFILE before anything is asked;
// a move to its own path, or to a name the file system folds onto it (a change
// of case where case is ignored), is left to the file system. A file replaced
// after the host's Yes is replaced whole or not at all: a move on one file
// system renames over it; otherwise `replacer` copies the file into its place
// (a link is made under a hidden name beside it and renamed over it), and a
// move then removes the source. A replace refused because the target's name
// was changed by another program meanwhile is reported as such.
int SHFileOperationW(SHFILEOPSTRUCTW& operation, IFileOperationHost& host, IFileReplacer& replacer);

} // namespace QV::Platform
