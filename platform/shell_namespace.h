// The shell namespace over GIO: folders, enumerators, display names, attributes
// and shortcut resolution for item ID lists (platform/item_id_list.h). The
// desktop root is virtual; its children are the places a user expects (home,
// the XDG desktop, documents and pictures folders, the file system root and the
// mounted volumes). Shortcuts are symbolic links and .desktop files of type Link.
#pragma once

#include <string>
#include <vector>

#include "platform/item_id_list.h"
#include "platform/name_order.h"

constexpr DWORD SHGDN_NORMAL = 0x0000;
constexpr DWORD SHGDN_INFOLDER = 0x0001;
constexpr DWORD SHGDN_FOREDITING = 0x1000;
constexpr DWORD SHGDN_FORADDRESSBAR = 0x4000;
constexpr DWORD SHGDN_FORPARSING = 0x8000;

constexpr DWORD SHCONTF_FOLDERS = 0x0020;
constexpr DWORD SHCONTF_NONFOLDERS = 0x0040;
constexpr DWORD SHCONTF_INCLUDEHIDDEN = 0x0080;

constexpr DWORD SFGAO_CANCOPY = 0x00000001;
constexpr DWORD SFGAO_CANMOVE = 0x00000002;
constexpr DWORD SFGAO_CANRENAME = 0x00000010;
constexpr DWORD SFGAO_CANDELETE = 0x00000020;
constexpr DWORD SFGAO_HASPROPSHEET = 0x00000040;
constexpr DWORD SFGAO_DROPTARGET = 0x00000100;
constexpr DWORD SFGAO_GHOSTED = 0x00008000;
constexpr DWORD SFGAO_LINK = 0x00010000;
constexpr DWORD SFGAO_READONLY = 0x00040000;
constexpr DWORD SFGAO_HIDDEN = 0x00080000;
constexpr DWORD SFGAO_STREAM = 0x00400000;
constexpr DWORD SFGAO_REMOVABLE = 0x02000000;
constexpr DWORD SFGAO_FOLDER = 0x20000000;
constexpr DWORD SFGAO_FILESYSTEM = 0x40000000;

// FILE_ATTRIBUTE_* bits of a file's find data.
constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x0001;
constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x0002;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x0010;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x0080;
constexpr DWORD FILE_ATTRIBUTE_REPARSE_POINT = 0x0400;

// What the shell reports of a file: attributes, times (UTC) and size. The name
// is the on-disk name as text.
struct WIN32_FIND_DATAW {
    DWORD dwFileAttributes = 0;
    FILETIME ftCreationTime{0, 0};
    FILETIME ftLastAccessTime{0, 0};
    FILETIME ftLastWriteTime{0, 0};
    DWORD nFileSizeHigh = 0;
    DWORD nFileSizeLow = 0;
    std::wstring cFileName;
};

// Enumerates the child IDs of a folder, one relative one-ID list each.
class IEnumIDList : public IUnknown {
public:
    // Fills up to `count` lists (the caller frees them); S_OK when all were
    // filled, S_FALSE at the end, an error when the folder cannot be read.
    virtual HRESULT Next(DWORD count, LPITEMIDLIST* lists, DWORD* fetched) = 0;
    // The next list (the caller frees it) with what the one read of the folder
    // told of it: the SFGAO_* bits GetAttributesOf gives, save the access
    // rights other than SFGAO_READONLY and SFGAO_DROPTARGET, and, for a
    // file-system item, what SHGetDataFromIDListW gives but the name (the
    // list holds it; `cFileName` is left empty). S_FALSE at the end;
    // E_NOTIMPL where the enumerator reads names only.
    virtual HRESULT NextWithData(LPITEMIDLIST* list, DWORD* attributes, WIN32_FIND_DATAW* data)
    {
        (void)list, (void)attributes, (void)data;
        return E_NOTIMPL;
    }
};

class IShellFolder : public IUnknown {
public:
    // Desktop only: an absolute path or a URI to an absolute list of an existing object.
    virtual HRESULT ParseDisplayName(const std::wstring& name, DWORD* eaten, LPITEMIDLIST* list, DWORD* attributes) = 0;
    // SHCONTF_* flags.
    virtual HRESULT EnumObjects(DWORD flags, IEnumIDList** enumerator) = 0;
    // Binds a folder below this one (one or more IDs).
    virtual HRESULT BindToObject(LPCITEMIDLIST list, IShellFolder** folder) = 0;
    // The low 16 bits of a success code, read as signed: below 0 when `a`
    // sorts first, 0 when both name the same object. Names sort as a file
    // manager sorts them; names that differ only in case are still different.
    virtual HRESULT CompareIDs(int32_t lParam, LPCITEMIDLIST a, LPCITEMIDLIST b) = 0;
    // In: the SFGAO_* bits asked for; out: those that all of the lists have.
    virtual HRESULT GetAttributesOf(UINT count, const LPCITEMIDLIST* lists, DWORD* attributes) = 0;
    // SHGDN_* flags.
    virtual HRESULT GetDisplayNameOf(LPCITEMIDLIST list, DWORD flags, std::wstring* name) = 0;
    // The folder's own absolute list.
    virtual HRESULT GetCurFolder(LPITEMIDLIST* list) = 0;
    // The absolute list of what the shortcut `list` (below this folder) points to.
    virtual HRESULT ResolveLink(LPCITEMIDLIST list, LPITEMIDLIST* target) = 0;
    // Gives the item `list` (below this folder) the on-disk name `name` in the
    // same folder, never replacing what is there already (ERROR_FILE_EXISTS);
    // `newList` receives the item's new list, relative as `list` is.
    virtual HRESULT SetNameOf(LPCITEMIDLIST list, const std::wstring& name, DWORD flags, LPITEMIDLIST* newList) = 0;
    // For a sort of many children by name: each list's sort key such that
    // comparing (key, name) pairs gives CompareIDs' order, the keys made
    // once each, ahead. False when this folder does not order them so (the
    // caller then compares through CompareIDs). The keys stay valid until
    // this thread's next name comparison.
    virtual bool NameOrderKeys(const std::vector<LPCITEMIDLIST>& lists, std::vector<QV::Platform::NameOrderKey>& keys)
    {
        (void)lists, (void)keys;
        return false;
    }
};

namespace QV::Platform {

HRESULT SHGetDesktopFolder(IShellFolder** desktop);

// The file-system path of an absolute list; false for lists that are not
// file-system objects (the desktop root among them).
bool SHGetPathFromIDListW(LPCITEMIDLIST list, std::wstring& path);

constexpr int SHGDFIL_FINDDATA = 1;
// The find data of the item `list` below `folder` (only SHGDFIL_FINDDATA is
// known). A link reports its target's data, or its own when the target is
// missing. Creation is the birth time where the file system keeps one, else the
// last-write time. Read-only means that we may not write the file.
HRESULT SHGetDataFromIDListW(IShellFolder* folder, LPCITEMIDLIST list, int format, WIN32_FIND_DATAW* data);

// A parsing name as text that stores as UTF-8 and parses back to the same
// file: the name itself when its bytes are UTF-8, else its URI, whose escapes
// keep every byte of a file name that is not.
std::wstring StorableParseName(const std::wstring& name);

// Files as a drag or the clipboard hands them over ("text/uri-list"): the URI
// of every absolute path or URI in `names`, each followed by CR LF; names that
// are neither are left out.
std::string UriListOf(const std::vector<std::wstring>& names);
// The "file:" URI of an absolute path, every byte that needs it escaped (so a
// '#', '%' or blank in a name reaches the file); empty for any other path.
std::wstring FileUriOf(const std::wstring& path);
// The reverse: the names of the URIs of a list (one a line, CR LF or LF;
// comment lines start with '#'), local files as absolute paths, others as URIs.
std::vector<std::wstring> NamesOfUriList(const std::string& list);
// The files of the file managers' "x-special/gnome-copied-files" text ("copy"
// or "cut", a line break, then a URI list) and whether they were cut; false
// when the text is neither or names no file.
bool NamesOfCopiedFiles(const std::string& text, std::vector<std::wstring>& names, bool& cut);

// Special folders (only these are known here).
constexpr int CSIDL_DESKTOP = 0;
constexpr int CSIDL_PERSONAL = 5;
constexpr int CSIDL_MYMUSIC = 13;
constexpr int CSIDL_MYVIDEO = 14;
constexpr int CSIDL_DESKTOPDIRECTORY = 16;
constexpr int CSIDL_DRIVES = 17;
constexpr int CSIDL_MYPICTURES = 39;
// The absolute list of a special folder: the desktop is the places root (the
// empty list); the drives are the file system's root; the user's XDG documents
// folder (the home folder when none is set), or desktop, pictures, music or
// videos folder (none when it is not set); a folder that does not exist gives
// an error.
HRESULT SHGetSpecialFolderLocation(int folder, LPITEMIDLIST* list);

} // namespace QV::Platform
