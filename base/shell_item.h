// The shell-namespace wrappers: the shell allocator, folders, item ID lists and
// their enumerators. Locations and files are addressed as CShellItem throughout;
// the folder model builds on these classes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/property_archive.h"
#include "base/referenced.h"
#include "platform/shell_namespace.h"

namespace QV {

class CShellItem;

class CShellMalloc : public RefPtr<IMalloc> {
public:
    // Throws std::runtime_error "SHGetMalloc Failed".
    CShellMalloc();
    virtual ~CShellMalloc() = default;
};

// A block from the shell allocator; throws std::bad_alloc when it refuses.
void* ShellAlloc(std::size_t bytes);

class CShellFolder : public RefPtr<IShellFolder> {
public:
    CShellFolder() = default;
    CShellFolder(const CShellFolder&) = default;
    CShellFolder& operator=(const CShellFolder&) = default;
    virtual ~CShellFolder() = default;

    // Takes a folder that already carries a reference.
    void AttachFolder(IShellFolder* folder);

    // Empty when the folder cannot name the item.
    std::wstring GetDisplayNameOf(LPCITEMIDLIST list, DWORD flags) const;
    // The asked bits (`mask`) that the item has. A list of several IDs is asked
    // of the folder that holds its last ID, bound one level at a time. 0 when
    // the item cannot be reached or asked.
    DWORD GetAttributesOf(LPCITEMIDLIST list, DWORD mask) const;
    // Binds `list` below `parent` into this folder: with `step`, one ID at a time.
    HRESULT BindToObject(IShellFolder* parent, LPCITEMIDLIST list, bool step);
    // Opens an absolute item; the empty item is the desktop itself.
    HRESULT Open(const CShellItem& item, bool step);
    // The absolute item that the shortcut `link` (below this folder) points to.
    HRESULT ResolveLink(LPCITEMIDLIST link, CShellItem& target) const;
};

class CShellDesktop : public CShellFolder {
public:
    // Throws std::runtime_error "SHGetDesktopFolder Failed".
    CShellDesktop();
};

// Owns one item ID list. Null and the empty list (the desktop root) are both
// possible and different.
class CShellItem {
public:
    CShellItem() = default;
    // The absolute list of a folder; null when the folder cannot tell.
    explicit CShellItem(const CShellFolder& folder);
    CShellItem(const CShellItem& other) { Copy(other.m_list); }
    CShellItem(CShellItem&& other) noexcept : m_list(other.Detach()) {}
    CShellItem& operator=(const CShellItem& other)
    {
        Copy(other.m_list);
        return *this;
    }
    CShellItem& operator=(CShellItem&& other) noexcept
    {
        if (this != &other)
            Attach(other.Detach());
        return *this;
    }
    virtual ~CShellItem() { Free(); }

    LPCITEMIDLIST Get() const { return m_list; }
    bool IsNull() const { return m_list == nullptr; }
    // True for null and for the empty list.
    bool IsEmpty() const { return Platform::ILIsEmpty(m_list); }

    void Free();
    // Copying from inside the item's own list is safe. Throws std::bad_alloc.
    HRESULT Copy(LPCITEMIDLIST list);
    // Takes the list without copying.
    void Attach(LPITEMIDLIST list);
    LPITEMIDLIST Detach();

    // Parent followed by child; an empty or null side gives a copy of the other.
    void Combine(LPCITEMIDLIST parent, LPCITEMIDLIST child);
    void Append(LPCITEMIDLIST child) { Combine(m_list, child); }
    // Keeps a copy of the last ID alone; an empty list becomes null.
    void KeepLastId();
    // Cuts the last ID in place (the list then names the parent); false for null or empty.
    bool RemoveLastId();
    std::size_t GetIdCount() const { return Platform::ILGetCount(m_list); }
    static std::size_t GetSize(LPCITEMIDLIST list) { return Platform::ILGetSize(list); }

    // An absolute path or URI of an existing object; false leaves the item as it was.
    bool ParseDisplayName(const std::wstring& path);
    // The file-system path; false (and an empty path) for other items.
    bool GetPath(std::wstring& path) const;
    // The desktop's order of `other` against this item: below 0 when `other`
    // sorts first, 0 when both name the same object, -1 when they cannot be
    // compared. Empty items sort before every other.
    int16_t Compare(const CShellItem& other) const;

    // Writes the item's parsing name (its path or URI) as a string value; the
    // archive's result.
    bool Save(IPropertyArchive* archive, std::wstring_view valueName) const;
    // Parses the string value back; false (the item untouched) when the value is
    // missing or empty or names nothing that exists any more.
    bool Load(IPropertyArchive* archive, std::wstring_view valueName);

private:
    LPITEMIDLIST m_list = nullptr;
};

// The desktop root: the empty list.
class CShellDesktopItem : public CShellItem {
public:
    CShellDesktopItem();
};

class CShellItemEnum : public RefPtr<IEnumIDList> {
public:
    virtual ~CShellItemEnum() = default;
    // Takes an enumerator that already carries a reference.
    void AttachEnum(IEnumIDList* enumerator);
};

// Appends the absolute list of every child of `folder` that the SHCONTF_*
// `flags` ask for, in the folder's own order; false when the folder cannot be
// opened or read (what was read before a failure stays appended).
bool ListChildren(const CShellItem& folder, DWORD flags, std::vector<CShellItem>& children);
// As ListChildren, then, when `children` came empty, in the desktop's order
// (that of CShellItem::Compare) where the folder gives it from one sort key
// per name; `sorted` tells whether they are in that order, else they are in
// the folder's own.
bool ListChildrenSorted(const CShellItem& folder, DWORD flags, std::vector<CShellItem>& children, bool& sorted);

} // namespace QV
