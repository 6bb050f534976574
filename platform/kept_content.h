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
// `targetPath` must be absolute where there is old content to keep (the note
// names the file by it), else nothing is written and errno is EINVAL. Where
// `sourcePath` names the source as a file beside the target or in the user's
// temporary folder (the whole new output of a commit), the note names it
// too, so that a next run that settles the cut copy removes it.
bool CopyFileInto(FileHandle source, FileHandle target, const std::wstring& targetPath, CopyFailure& failure,
                  const std::wstring& sourcePath = std::wstring());
// Where CopyFileInto keeps the old content of a file it rewrites: in the
// user's data folder, which outlasts a restart; ends in '/'.
std::wstring GetKeptContentFolder();
// What became of the old content of a file whose copy a run ended before it
// was whole (killed, the power gone).
struct InterruptedCopy {
    enum class Outcome {
        // Put back into the file, which holds its old content, size and times
        // again.
        PutBack,
        // The file, still the one the copy wrote into, has changed since.
        ChangedSince,
        // The file now at the name (another file, or the same one mounted
        // again) is not as the copy left it.
        NotAsCopyLeftIt,
        // Something other than a regular file is at the name now (a link, a
        // folder).
        NotFound,
        // The file is as the copy left it, but could not be opened or written
        // (`error` says why).
        NotWritten,
        // The note cannot be read: `file` is what it says of the file, if
        // anything.
        NoteUnreadable,
    };
    Outcome outcome = Outcome::PutBack;
    std::wstring file;
    // Empty when put back; else the old content is kept here under a visible
    // name.
    std::wstring oldContentAt;
    // NotWritten: the system's reason.
    int error = 0;
    // NotAsCopyLeftIt: another name of the file the copy wrote into, which
    // still holds the cut copy; empty when none was found.
    std::wstring cutCopyAt;
};
// Looks for old content that such copies left, once at start: puts it back
// where the file at the note's path holds exactly what the cut copy can leave
// (each page the new content's or the old one's, at a size the copy gives),
// whatever its device and inode numbers now (a card mounted again); else keeps
// it under a visible name and says why; either way it is reported once. A
// copy that had ended whole keeps its new content and is not reported. The
// whole new output the note names (beside the file or in the temporary
// folder) goes with the note, where it is still a regular file of the user's
// own under that one name holding just the new content. A note whose file is
// not there (a card not in) is kept for a later start, and a copy going on in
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
