// One entry of an open location: its shell identity (ID list relative to its
// parent folder, and that folder), file data, shell attributes and the flags
// that the folder model, the thumbnail worker and the thumbnail control share.
// Shared as counted references; fields of an item in a folder are read and
// written under that folder's lock.
#pragma once

#include <cstdint>
#include <string>

#include "base/referenced.h"
#include "base/shell_item.h"
#include "platform/win_types.h"

namespace QV {

class Folder;
class FolderItemLoader;

class FolderItem : public Referenced {
public:
    // Bits of the flags word.
    enum Flag : DWORD {
        Loaded = 0x001,
        Selected = 0x002,
        Image = 0x004,
        FocusMark = 0x008,
        Unseen = 0x020,
        LoadPending = 0x040,
        Changed = 0x100,
        FolderPreview = 0x200,
        SearchMatch = 0x800,
    };

    // Takes the next serial number.
    FolderItem();
    // Every field but the parent ID list (left empty); the serial number is
    // kept, so that a job made from a copy still matches its item.
    FolderItem(const FolderItem& other);
    FolderItem& operator=(const FolderItem&) = delete;

    // The copy into an existing item; its parent ID list stays.
    void CopyValues(const FolderItem& source);

    DWORD GetFlags() const { return m_flags; }
    void SetFlags(DWORD clear, DWORD set) { m_flags = (m_flags & ~clear) | set; }
    bool IsLoaded() const { return (m_flags & Loaded) != 0; }
    bool IsSelected() const { return (m_flags & Selected) != 0; }
    bool IsFolderPreview() const { return (m_flags & FolderPreview) != 0; }
    bool IsImage() const { return (m_flags & Image) != 0 && !IsFolder(); }
    bool IsFolder() const { return (m_shellAttributes & SFGAO_FOLDER) != 0; }
    bool IsFileSystem() const { return (m_shellAttributes & SFGAO_FILESYSTEM) != 0; }
    bool IsLink() const { return (m_shellAttributes & SFGAO_LINK) != 0; }
    bool NeedsLoading() const { return (m_flags & (Loaded | LoadPending)) == 0; }

    // Names asked of the parent folder; empty when it cannot name the item.
    std::wstring GetDisplayNameOf(DWORD flags) const { return m_parentFolder.GetDisplayNameOf(m_relativeId.Get(), flags); }
    std::wstring GetFilePath() const { return GetDisplayNameOf(SHGDN_FORPARSING); }
    std::wstring GetFileName() const { return GetDisplayNameOf(SHGDN_INFOLDER | SHGDN_FORPARSING); }
    // The file name's extension is ".zip", in any case.
    bool IsZip() const;

    // Reads the shell attributes and, for a file-system item, its times and
    // size, from the parent folder. The result of the last attribute query.
    HRESULT FillAttributes();
    // The item opened as a location (a shortcut: its target); null when it
    // cannot be opened as one. A zip file is never opened as a folder.
    RefPtr<Folder> OpenAsFolder() const;

    // The parent folder's absolute list followed by the item's own ID.
    CShellItem GetAbsoluteItem() const;

    // Hands the item to a loading job: false when it is loaded already;
    // otherwise copies it into the job, sets the job's path and marks the item
    // pending. Call with the folder's lock held when the item is in a folder.
    bool BeginLoad(FolderItemLoader& job);
    // Takes a finished job's results and marks the item loaded (no longer
    // pending). Call with the folder's lock held when the item is in a folder.
    bool EndLoad(const FolderItemLoader& job);

    FILETIME m_creationTime{};
    FILETIME m_lastWriteTime{};
    CShellItem m_relativeId;
    // Below the searched location, for items a search found in sub-folders.
    CShellItem m_parentId;
    CShellFolder m_parentFolder;
    DWORD m_fileAttributes = 0;
    DWORD m_serialNumber;
    uint64_t m_size = 0;
    DWORD m_shellAttributes = 0;
    int32_t m_iconIndex = -1;
    DWORD m_flags = 0;
    // For a folder: the image files its preview scan found.
    int32_t m_imageFileCount = 0;

protected:
    ~FolderItem() override = default;
};

} // namespace QV
