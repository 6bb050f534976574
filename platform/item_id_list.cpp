/*
 * Builds, walks and copies item ID lists as flat runs of bytes. A walk goes from count to count
 * until a zero count, and no function is told how long the buffer is, so a list must be terminated
 * and its counts right. Lists made here come from one process-wide allocator over malloc, which
 * SHGetMalloc also hands out, and the caller frees them with ILFree. MakeItemId writes the
 * program's own form of an ID, and ReadItemId checks it and takes it apart.
 */
#include "platform/item_id_list.h"

#include <cstdlib>
#include <cstring>

namespace QV::Platform {
namespace {

constexpr std::size_t kCountBytes = 2;
constexpr std::size_t kMaxIdSize = 0xFFFF;

const BYTE* Bytes(LPCITEMIDLIST list) { return reinterpret_cast<const BYTE*>(list); }

class HeapMalloc final : public IMalloc {
public:
    // The one instance is static, so no references are counted and releasing it destroys nothing.
    DWORD AddRef() override { return 1; }
    DWORD Release() override { return 1; }
    // malloc(0) may return null, which a caller would take for a full heap.
    void* Alloc(std::size_t bytes) override { return std::malloc(bytes == 0 ? 1 : bytes); }
    void Free(void* block) override { std::free(block); }
};

HeapMalloc& TheMalloc()
{
    static HeapMalloc malloc;
    return malloc;
}

LPITEMIDLIST Allocate(std::size_t bytes) { return static_cast<LPITEMIDLIST>(TheMalloc().Alloc(bytes)); }

void WriteCount(BYTE* at, std::size_t count)
{
    at[0] = static_cast<BYTE>(count & 0xFF);
    at[1] = static_cast<BYTE>(count >> 8);
}

} // namespace

HRESULT SHGetMalloc(IMalloc** malloc)
{
    if (malloc == nullptr)
        return E_INVALIDARG;
    *malloc = &TheMalloc();
    return S_OK;
}

WORD ILIdSize(LPCITEMIDLIST id)
{
    const BYTE* bytes = Bytes(id);
    // The low byte comes first: bytes 05 01 give 5 + 1 * 256 = 261.
    return static_cast<WORD>(bytes[0] | (bytes[1] << 8));
}

bool ILIsEmpty(LPCITEMIDLIST list) { return list == nullptr || ILIdSize(list) == 0; }

LPCITEMIDLIST ILNext(LPCITEMIDLIST id) { return reinterpret_cast<LPCITEMIDLIST>(Bytes(id) + ILIdSize(id)); }

std::size_t ILGetSize(LPCITEMIDLIST list)
{
    if (list == nullptr)
        return 0;
    std::size_t size = kCountBytes;
    for (LPCITEMIDLIST id = list; ILIdSize(id) != 0; id = ILNext(id))
        size += ILIdSize(id);
    return size;
}

std::size_t ILGetCount(LPCITEMIDLIST list)
{
    std::size_t count = 0;
    if (list != nullptr)
        for (LPCITEMIDLIST id = list; ILIdSize(id) != 0; id = ILNext(id))
            ++count;
    return count;
}

LPCITEMIDLIST ILFindLastID(LPCITEMIDLIST list)
{
    if (ILIsEmpty(list))
        return list;
    LPCITEMIDLIST last = list;
    // `last` stays one ID behind the walk, so it does not end on the terminator.
    for (LPCITEMIDLIST id = ILNext(list); ILIdSize(id) != 0; id = ILNext(id))
        last = id;
    return last;
}

LPITEMIDLIST ILClone(LPCITEMIDLIST list)
{
    if (list == nullptr)
        return nullptr;
    const std::size_t size = ILGetSize(list);
    LPITEMIDLIST copy = Allocate(size);
    if (copy != nullptr)
        std::memcpy(copy, list, size);
    return copy;
}

LPITEMIDLIST ILCloneFirst(LPCITEMIDLIST list, std::size_t count)
{
    std::size_t bytes = 0;
    LPCITEMIDLIST id = list;
    // A count past the end takes the whole list; a null list or a count of 0 leaves only the
    // terminator.
    for (std::size_t i = 0; i < count && !ILIsEmpty(id); ++i, id = ILNext(id))
        bytes += ILIdSize(id);
    LPITEMIDLIST copy = Allocate(bytes + kCountBytes);
    if (copy != nullptr) {
        if (bytes != 0)
            std::memcpy(copy, list, bytes);
        WriteCount(reinterpret_cast<BYTE*>(copy) + bytes, 0);
    }
    return copy;
}

LPITEMIDLIST ILCombine(LPCITEMIDLIST parent, LPCITEMIDLIST child)
{
    // With both sides empty the parent is copied, so a null parent then gives null.
    if (ILIsEmpty(child))
        return ILClone(parent);
    if (ILIsEmpty(parent))
        return ILClone(child);
    // The parent's terminator is dropped, as it would end the combined list before the child; the
    // child's own closes it.
    const std::size_t parentBytes = ILGetSize(parent) - kCountBytes;
    const std::size_t childSize = ILGetSize(child);
    LPITEMIDLIST combined = Allocate(parentBytes + childSize);
    if (combined != nullptr) {
        std::memcpy(combined, parent, parentBytes);
        std::memcpy(reinterpret_cast<BYTE*>(combined) + parentBytes, child, childSize);
    }
    return combined;
}

void ILFree(LPITEMIDLIST list)
{
    if (list != nullptr)
        TheMalloc().Free(list);
}

LPITEMIDLIST MakeItemId(ItemIdKind kind, std::string_view payload)
{
    const std::size_t idSize = kCountBytes + 1 + payload.size();
    // The count field has 16 bits, so after the count and the kind byte a payload has room for at
    // most 65532 bytes.
    if (idSize > kMaxIdSize)
        return nullptr;
    // A payload of 3 bytes makes an ID of 6 and a block of 8.
    LPITEMIDLIST list = Allocate(idSize + kCountBytes);
    if (list == nullptr)
        return nullptr;
    BYTE* bytes = reinterpret_cast<BYTE*>(list);
    WriteCount(bytes, idSize);
    bytes[kCountBytes] = static_cast<BYTE>(kind);
    if (!payload.empty())
        std::memcpy(bytes + kCountBytes + 1, payload.data(), payload.size());
    WriteCount(bytes + idSize, 0);
    return list;
}

bool ReadItemId(LPCITEMIDLIST id, ItemIdKind& kind, std::string_view& payload)
{
    const std::size_t size = ILIsEmpty(id) ? 0 : ILIdSize(id);
    // Too short to hold a kind byte; null and the terminator count as 0 and fail here too.
    if (size < kCountBytes + 1)
        return false;
    const BYTE* bytes = Bytes(id);
    const BYTE kindByte = bytes[kCountBytes];
    if (kindByte != static_cast<BYTE>(ItemIdKind::Location) && kindByte != static_cast<BYTE>(ItemIdKind::Name))
        return false;
    kind = static_cast<ItemIdKind>(kindByte);
    payload = std::string_view(reinterpret_cast<const char*>(bytes + kCountBytes + 1), size - kCountBytes - 1);
    return true;
}

bool ReadItemId(LPCITEMIDLIST id, ItemIdKind& kind, std::string& payload)
{
    std::string_view view;
    if (!ReadItemId(id, kind, view))
        return false;
    payload.assign(view);
    return true;
}

} // namespace QV::Platform
