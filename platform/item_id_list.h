// Item ID lists: how the program addresses locations and files. A list is a
// sequence of item IDs, each starting with its own 16-bit little-endian byte
// count (the count includes itself), ended by a zero count. The shell allocator
// hands out every list that crosses an interface.
//
// The payload of an ID is the program's own: one kind byte, then bytes. The
// first ID of an absolute list is a location (a URI); every later ID names one
// child below its parent by its on-disk name.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/win_types.h"

// Layout only: counts may sit at odd addresses, so they are read byte by byte.
struct SHITEMID {
    WORD cb;
    BYTE abID[1];
};
struct ITEMIDLIST {
    SHITEMID mkid;
};
typedef ITEMIDLIST* LPITEMIDLIST;
typedef const ITEMIDLIST* LPCITEMIDLIST;

// The interfaces of the namespace layer are counted the COM way.
class IUnknown {
public:
    virtual DWORD AddRef() = 0;
    virtual DWORD Release() = 0;

protected:
    virtual ~IUnknown() = default;
};

// The shell allocator.
class IMalloc : public IUnknown {
public:
    // Null when the heap refuses.
    virtual void* Alloc(std::size_t bytes) = 0;
    virtual void Free(void* block) = 0;
};

namespace QV::Platform {

HRESULT SHGetMalloc(IMalloc** malloc);

// The byte count of the ID at `id` (0 at the terminator).
WORD ILIdSize(LPCITEMIDLIST id);
// True for null and for the empty list (a lone terminator).
bool ILIsEmpty(LPCITEMIDLIST list);
// The ID after `id`; `id` must not be the terminator.
LPCITEMIDLIST ILNext(LPCITEMIDLIST id);
// 0 for null, else the sum of the counts plus 2.
std::size_t ILGetSize(LPCITEMIDLIST list);
std::size_t ILGetCount(LPCITEMIDLIST list);
// The last ID of the list; the list itself when it is empty.
LPCITEMIDLIST ILFindLastID(LPCITEMIDLIST list);

// Copies through the shell allocator; null for a null list or when the heap refuses.
LPITEMIDLIST ILClone(LPCITEMIDLIST list);
// The first `count` IDs of a list, terminated.
LPITEMIDLIST ILCloneFirst(LPCITEMIDLIST list, std::size_t count);
// Parent followed by child; an empty or null side gives a copy of the other.
LPITEMIDLIST ILCombine(LPCITEMIDLIST parent, LPCITEMIDLIST child);
void ILFree(LPITEMIDLIST list);

enum class ItemIdKind : BYTE {
    Location = 'L',  // a URI: the first ID of an absolute list
    Name = 'N',      // a child's on-disk name
};

// A one-ID list; null when the payload does not fit in one ID or the heap refuses.
LPITEMIDLIST MakeItemId(ItemIdKind kind, std::string_view payload);
// False when the ID does not have the program's form.
bool ReadItemId(LPCITEMIDLIST id, ItemIdKind& kind, std::string& payload);
// The same with the payload as a view into the ID, valid as long as the list.
bool ReadItemId(LPCITEMIDLIST id, ItemIdKind& kind, std::string_view& payload);

} // namespace QV::Platform
