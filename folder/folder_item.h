// One entry of an open location: its shell identity (ID list relative to its
// parent folder, and that folder), file data, shell attributes, the thumbnail
// once decoded, and the flags that the folder model, the thumbnail worker and
// the thumbnail control share; and the texts that describe it. Shared as counted
// references; fields of an item in a folder are read and written under that
// folder's lock (nothing here takes it).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/array_dword.h"
#include "base/referenced.h"
#include "base/shell_item.h"
#include "base/tag_set.h"
#include "imaging/image.h"
#include "platform/win_types.h"

class CLoadAny;
class ImageLoaderRegistry;

namespace QV {

class FixedBlockPool;
class Folder;
class FolderItemLoader;
class IStatus;

// An item's thumbnail, held apart from the item: a listing makes thousands of
// items long before (or without) any of them holding one, and an empty image
// takes most of an item's bytes. Reads through a const holder see an empty
// image until one is assigned; a write (or a read through a non-const holder)
// makes the image first. Copies copy the image as an image assignment does.
class ItemImage {
public:
    ItemImage() = default;
    ItemImage(const ItemImage& other) { *this = other; }
    ItemImage& operator=(const ItemImage& other)
    {
        // An item without a thumbnail copied into one that has none makes none.
        if (this != &other && (other.m_image != nullptr || m_image != nullptr))
            *this = *other;
        return *this;
    }
    ItemImage& operator=(const Image& image)
    {
        if (m_image == nullptr)
            m_image = std::make_unique<Image>(image);
        else if (m_image.get() != &image)
            *m_image = image;
        return *this;
    }
    ItemImage& operator=(Image&& image)
    {
        if (m_image == nullptr)
            m_image = std::make_unique<Image>(std::move(image));
        else
            *m_image = std::move(image);
        return *this;
    }

    const Image& operator*() const { return m_image != nullptr ? *m_image : Empty(); }
    const Image* operator->() const { return &**this; }
    Image& operator*()
    {
        if (m_image == nullptr)
            m_image = std::make_unique<Image>();
        return *m_image;
    }
    Image* operator->() { return &**this; }
    operator const Image&() const { return **this; }

private:
    static const Image& Empty()
    {
        static const Image empty;
        return empty;
    }

    std::unique_ptr<Image> m_image;
};

// What a folder layout draws an item from.
struct FolderItemDrawInfo {
    bool isFolder = false;
    bool isImage = false;
    bool isFolderPreview = false;
    bool hasIptc = false;
    bool hasXmp = false;
    bool hasExif = false;
    bool hasIccProfile = false;
    bool imageFlag4 = false;  // the image's flag bit of value 4, as it is
    bool isLink = false;
    bool isGhosted = false;
    bool onPhotoService = false;
    int32_t imageFileCount = 0;
    int32_t iconIndex = -1;
    int32_t pageCount = 0;
    int32_t currentPage = 0;
    // Filled only when asked for (pages shared with the item's thumbnail).
    Image image;
};

class FolderItem : public Referenced {
public:
    // Bits of the flags word.
    enum Flag : DWORD {
        Loaded = 0x001,
        Selected = 0x002,
        Image = 0x004,  // has a thumbnail
        FocusMark = 0x008,
        Unseen = 0x020,
        LoadPending = 0x040,
        Changed = 0x100,  // to be repainted
        FolderPreview = 0x200,
        SearchMatch = 0x800,
    };

    // Not loaded, no icon (-1), no cache row (-1), the next serial number.
    FolderItem();
    // Every field but the parent ID list (left empty); the serial number is
    // kept, so that a job made from a copy still matches its item. The
    // thumbnail's pages are shared.
    FolderItem(const FolderItem& other);
    FolderItem& operator=(const FolderItem&) = delete;

    // A listing makes thousands of items at once: they come from a pool of
    // their own (base/fixed_block_pool.h), not one heap block each.
    static void* operator new(std::size_t bytes);
    static void operator delete(void* block, std::size_t bytes);
    static FixedBlockPool& Pool();

    // The copy into an existing item; its parent ID list stays.
    void CopyValues(const FolderItem& source);

    DWORD GetFlags() const { return m_flags; }
    // flags := (flags & ~clear) | set.
    void SetFlags(DWORD clear, DWORD set) { m_flags = (m_flags & ~clear) | set; }
    bool IsLoaded() const { return (m_flags & Loaded) != 0; }
    bool IsSelected() const { return (m_flags & Selected) != 0; }
    bool IsFolderPreview() const { return (m_flags & FolderPreview) != 0; }
    // Has a thumbnail and is not a folder.
    bool IsImage() const { return (m_flags & Image) != 0 && !IsFolder(); }
    bool IsFolder() const { return (m_shellAttributes & SFGAO_FOLDER) != 0; }
    bool IsFileSystem() const { return (m_shellAttributes & SFGAO_FILESYSTEM) != 0; }
    bool IsLink() const { return (m_shellAttributes & SFGAO_LINK) != 0; }
    bool IsGhosted() const { return (m_shellAttributes & SFGAO_GHOSTED) != 0; }
    bool IsReadOnly() const { return (m_fileAttributes & FILE_ATTRIBUTE_READONLY) != 0; }
    // Neither loaded nor pending.
    bool NeedsLoading() const { return (m_flags & (Loaded | LoadPending)) == 0; }
    // The thumbnail carries the photo service's id.
    bool IsOnPhotoService() const { return !m_image->Flickr.empty(); }

    void Select(bool selected) { SetFlags(Selected, selected ? DWORD{Selected} : DWORD{0}); }
    void ToggleSelected() { m_flags ^= Selected; }
    void ClearLoaded() { SetFlags(Loaded, 0); }
    void SelectIfImage() { Select(IsImage()); }
    void SelectIfOnPhotoService() { Select(IsOnPhotoService()); }
    // The parent folder allows renaming the item.
    bool CanRename() const;

    // Names asked of the parent folder; empty when it cannot name the item.
    std::wstring GetDisplayNameOf(DWORD flags) const { return m_parentFolder.GetDisplayNameOf(m_relativeId.Get(), flags); }
    std::wstring GetFilePath() const { return GetDisplayNameOf(SHGDN_FORPARSING); }
    std::wstring GetFileName() const { return GetDisplayNameOf(SHGDN_INFOLDER | SHGDN_FORPARSING); }
    std::wstring GetDisplayName() const { return GetDisplayNameOf(SHGDN_NORMAL); }
    std::wstring GetInFolderName() const { return GetDisplayNameOf(SHGDN_INFOLDER); }
    // The file name's extension is ".zip", in any case.
    bool IsZip() const;
    // The thumbnail's date taken when it has one, else the creation time.
    FILETIME GetDateTaken() const;

    // Takes over `relative`, copies `parent` when given (the folder below the
    // searched location that holds the item), takes a reference on `folder`,
    // and reads the attributes. False when they cannot be read.
    bool InitFromIdLists(LPITEMIDLIST relative, LPCITEMIDLIST parent, const CShellFolder& folder);
    // The item of an absolute path (or URI), below the folder that holds it.
    // False when the path names nothing or its attributes cannot be read.
    bool InitFromPath(const std::wstring& path);
    // A placeholder item on the user's documents folder with a blank 10 x 10
    // thumbnail; null when the folder cannot be found.
    static RefPtr<FolderItem> CreateMyDocumentsItem();

    // One text per property id (the low 16 bits of each entry), in the order
    // of `ids`: entry n of `texts` is replaced or appended. Always true.
    bool GetPropertyTexts(const CArrayDWORD& ids, std::vector<std::wstring>& texts) const;
    // The non-empty texts of `ids` joined by "\r\n".
    bool GetPropertyLines(const CArrayDWORD& ids, std::wstring& lines) const;
    // The tooltip: for an image its titled property lines, for anything else
    // what the file manager knows of it (type, date and size).
    void GetInfoTip(std::wstring& tip) const;
    // A folder: "%d Items" with the image file count; otherwise the loader's
    // account of the file (empty until decoded).
    std::wstring GetTypeText() const;
    // GetTypeText, else the desktop's name of the file's type.
    std::wstring GetTypeName() const;
    // The thumbnail's tags for an image; empty for anything else.
    void GetTagSet(TagSet& tags) const;

    // Reads the shell attributes and, for a file-system item, its times, file
    // attributes and size, from the parent folder; a removable drive is not
    // read. The result of the last attribute query.
    HRESULT FillAttributes();
    // The same from what the folder's listing read of the item (see
    // IEnumIDList::NextWithData), asking the file nothing more; the name is
    // read from the item's ID, not from `data`.
    void FillAttributes(DWORD shellAttributes, const WIN32_FIND_DATAW& data);
    // Renames the item's file through the shell, never over an existing name.
    // False (nothing changed) on failure, with the system's error number in
    // `error` when given and known (0 otherwise); otherwise the item keeps its
    // times, size and thumbnail under the new name.
    bool Rename(const std::wstring& newName, int* error = nullptr);
    // Where files dropped onto the item go: the item's absolute location (the
    // drop itself decides what a drop onto it means). E_FAIL for an item
    // without identity.
    HRESULT GetDropTarget(CShellItem& target) const;
    // The item opened as a location (a shortcut: its target), listing hidden
    // items when asked to; null when it cannot be opened as one. A zip file is
    // never opened as a folder.
    RefPtr<Folder> OpenAsFolder(bool showHidden) const;
    // The draw record; the thumbnail is copied only when `withImage` is set.
    void GetDrawInfo(FolderItemDrawInfo& info, bool withImage) const;

    // Decodes the item's whole file into `image` with the loader set; when the
    // file cannot be read or decoded the image is left without pages or
    // metadata. Returns `image`.
    QV::Image& LoadImage(QV::Image& image, CLoadAny& loader, IStatus& status) const;
    // Whether a web page can show the item's file as it is: never for a folder;
    // else the format that read its thumbnail, or when there is none the one
    // its extension names, has the web-format capability.
    bool IsWebFormat(const ImageLoaderRegistry& registry) const;

    // The parent folder's absolute list followed by the item's own ID.
    CShellItem GetAbsoluteItem() const;

    // Hands the item to a loading job: false when it is loaded already;
    // otherwise copies it into the job, sets the job's path and marks the item
    // pending. Call with the folder's lock held when the item is in a folder.
    bool BeginLoad(FolderItemLoader& job);
    // Takes a finished job's thumbnail or folder preview, file count and icon,
    // and marks the item loaded (no longer pending). Call with the folder's
    // lock held when the item is in a folder.
    bool EndLoad(const FolderItemLoader& job);

    FILETIME m_creationTime{0, 0};
    FILETIME m_lastWriteTime{0, 0};
    ItemImage m_image;
    CShellItem m_relativeId;
    // Below the searched location, for items a search found in sub-folders.
    CShellItem m_parentId;
    CShellFolder m_parentFolder;
    DWORD m_fileAttributes = 0;
    DWORD m_serialNumber;
    uint64_t m_size = 0;
    DWORD m_shellAttributes = 0;
    int32_t m_extensionKey = 0;
    int32_t m_iconIndex = -1;
    // Milliseconds before the shown page of an animated thumbnail advances.
    int32_t m_animationCountdown = 0;
    int32_t m_currentPage = 0;
    DWORD m_flags = 0;
    // For a folder: the image files its preview scan found.
    int32_t m_imageFileCount = 0;
    // The item's row in the thumbnail cache, -1 for none.
    int64_t m_cacheRow = -1;

protected:
    ~FolderItem() override = default;

private:
    // Keeps the shell attributes and, when given, the file's times, attributes
    // and size.
    void KeepAttributes(DWORD shellAttributes, const WIN32_FIND_DATAW* data);
    std::wstring GetPropertyText(int id) const;
};

} // namespace QV
