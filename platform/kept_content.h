// The copy of new content into an existing file (for a file with a second
// name, which a rename would split from it), with its way back: the old
// content is kept aside in the user's data folder while the file is
// rewritten, put back when the copy gives up, and put back by the next run
// when a run ended during the copy.
#pragma once

#include <string>
#include <vector>

#include "platform/file_handle.h"

namespace QV::Platform {

// Why a copy into a file gave up, beyond the system's reason.
struct CopyFailure {
    int error = 0;
    // The folder that could not take the old content while the file is
    // rewritten; nothing was written then.
    std::wstring keepAsideFolder;
    // The old content could not be put back: it is kept here under a visible
    // name, and the file holds part of the new content.
    std::wstring oldContentAt;
    // Whether the file was changed on the way (and, but for oldContentAt, put
    // back): its change time moved.
    bool touched = false;
};
// Copies all of `source` over the open file `target` (open to read and
// write; `targetPath` names it in what the user is told). First the old
// content is kept aside (in GetKeptContentFolder, with a note of the file
// that lets RecoverInterruptedCopies put it back after a run ended during
// the copy; removed once the copy is whole or put back), then the room is
// reserved where the file system can reserve room, else its free room is
// checked. When the new content does not fit (a full disk, a quota, the
// file-size limit), the old content cannot be kept aside, or a write fails
// part-way, `target` is left with exactly its old content, size and times
// (but where `failure` says otherwise) and errno says why.
bool CopyFileInto(FileHandle source, FileHandle target, const std::wstring& targetPath, CopyFailure& failure);
// Where CopyFileInto keeps the old content of a file it rewrites: in the
// user's data folder, which outlasts a restart; ends in '/'.
std::wstring GetKeptContentFolder();
// What became of the old content of a file whose copy a run ended before it
// was whole (killed, the power gone).
struct InterruptedCopy {
    std::wstring file;
    // Empty: put back into the file, which holds its old content, size and
    // times again. Else the file had changed since (or could not be written):
    // the old content is kept here under a visible name.
    std::wstring oldContentAt;
};
// Looks for old content that such copies left, once at start: puts it back
// where the file is still exactly as the cut copy left it (new content, then
// old), else keeps it under a visible name; either way it is reported once.
// A copy that had ended whole keeps its new content and is not reported. A copy going on in
// another run of the program is left alone.
std::vector<InterruptedCopy> RecoverInterruptedCopies();
// The same, acting only on what may not have been put there by someone else:
// the folder of kept content reached from the user's own data folder without
// a link, and the folders below it, its notes, kept and page-hash files the
// user's own (the effective user's) with no one else allowed to write them,
// the files under one name only. Anything else is left as it is (neither put
// back nor removed) and named in `leftAlone`: the folder, or a copy's note.
std::vector<InterruptedCopy> RecoverInterruptedCopies(std::vector<std::wstring>& leftAlone);

} // namespace QV::Platform
