// Streams over a folder item's file: FolderStreamIn reads it; FolderStreamOut
// writes a temporary file that replaces the item's file when the stream is
// committed. Loaders and savers use them to read and write images of the open
// location.
#pragma once

#include <string>
#include <system_error>
#include <utility>

#include "base/file.h"
#include "folder/folder_item.h"

class CLoadAny;

namespace QV {

class FolderStreamIn : public CFile {
public:
    // Throws std::system_error (naming the path, with the system's error)
    // when the file cannot be opened.
    explicit FolderStreamIn(const FolderItem& item);
};

// A file that cannot be opened for writing for a reason the system's text
// for its error would not tell ("Permission denied" for a link that is not
// followed, "Invalid argument" for a pipe): Reason says it to the user.
class cannot_write_there : public std::system_error {
public:
    cannot_write_there(int error, const std::string& what, std::wstring reason)
        : std::system_error(error, std::generic_category(), what), m_reason(std::move(reason))
    {
    }
    const std::wstring& Reason() const { return m_reason; }

private:
    std::wstring m_reason;
};

// What the user is told of a file that could not be opened for writing: the
// reason above, else the system's text for the error.
std::wstring CannotWriteReason(const std::system_error& error);

// The file is one the user chose to replace (a save, a job over the selected
// pictures): a symbolic link at its name stays a link, and the file it leads
// to is replaced, keeping that file's permissions. A link the user may not
// follow (another account's, in a folder others may write) is not written
// through: the constructor throws cannot_write_there with EACCES. Nor is a
// pipe, a socket or a device at the name (or where its links lead): only a
// file holds a picture, and a pipe would take the bytes of none (EINVAL).
// When the name was changed by another program between that check and the
// open, and the open failed for it, cannot_write_there says so
// (CFileTemp::kNameChangedText) with the open's error.
class FolderStreamOut : public CFileTemp {
public:
    // Throws std::system_error (naming the path, with the system's error)
    // when no temporary file can be made.
    explicit FolderStreamOut(const FolderItem& item);
    // A path the program names itself has `link` Replace: a link there is
    // replaced, never written through.
    explicit FolderStreamOut(const std::wstring& path, LinkAtTarget link = LinkAtTarget::WriteItsFile);
};

// Writes the image to `path` in the format of `formatKey` with that format's
// loader (and its saved options). The file is replaced only when the whole
// image was written and committed; true then. False, with the file as it was
// and no temporary file left, for an empty or unknown key or a failed write,
// whatever the writer threw. The reason goes to status->SetItemError: when the
// system refused a write or the commit (a full disk), its text, also left in
// errno, and given after anything the writer said; else what the writer threw
// (the system's text of ENOMEM for std::bad_alloc). Throws std::system_error
// when no temporary file can be made; what the writer throws never passes.
// A link at `path` is dealt with as `link` says (see FolderStreamOut).
bool SaveImageFile(const std::wstring& formatKey, CLoadAny& loader, const std::wstring& path, const Image& image,
                   IStatus& status, CFileTemp::LinkAtTarget link = CFileTemp::LinkAtTarget::WriteItsFile);

} // namespace QV
