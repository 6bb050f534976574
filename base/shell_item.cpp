/*
 * Owns shell item-ID lists and shell folders, and opens, compares, stores and lists them. An item
 * holds one list and gives it back through Free; folders, enumerators and the allocator sit in
 * RefPtr holders that take over the reference the platform call hands out. Absolute lists start at
 * the desktop, so opening an item binds downwards from there, and listing a folder joins each
 * relative child to the folder's own list. Running out of memory throws, while a failed shell call
 * mostly comes back as an HRESULT, false or an empty value.
 */
#include "base/shell_item.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

namespace QV {
namespace {

// Turns a null from the list functions into an exception, so that a failed clone is never stored
// as if it were an item without a list.
LPITEMIDLIST CheckedList(LPITEMIDLIST list)
{
    if (list == nullptr)
        throw std::bad_alloc();
    return list;
}

// Binds the first `count` IDs of `list` below `parent`, one level at a time.
HRESULT BindStepwise(IShellFolder* parent, LPCITEMIDLIST list, std::size_t count, CShellFolder& folder)
{
    CShellFolder current;
    current.Assign(parent);
    LPCITEMIDLIST id = list;
    // At the top of each round `current` is the folder that `id` is relative to. The single ID is
    // cloned because `id` itself runs on to the end of the whole list.
    for (std::size_t i = 0; i < count; ++i, id = Platform::ILNext(id)) {
        CShellItem first;
        first.Attach(CheckedList(Platform::ILCloneFirst(id, 1)));
        IShellFolder* bound = nullptr;
        const HRESULT hr = current->BindToObject(first.Get(), &bound);
        if (FAILED(hr))
            return hr;
        current.AttachFolder(bound);
    }
    // Written only after every level was bound, so a failure leaves the caller's folder alone; a
    // count of 0 gives `parent` itself.
    folder = current;
    return S_OK;
}

} // namespace

CShellMalloc::CShellMalloc()
{
    IMalloc* malloc = nullptr;
    if (Platform::SHGetMalloc(&malloc) != S_OK)
        throw std::runtime_error("SHGetMalloc Failed");
    static_cast<RefPtr<IMalloc>&>(*this) = RefPtr<IMalloc>::Attach(malloc);
}

// The block has to come from the shell's allocator, because CShellItem::Free later passes it to
// ILFree.
void* ShellAlloc(std::size_t bytes)
{
    CShellMalloc malloc;
    void* block = malloc->Alloc(bytes);
    if (block == nullptr)
        throw std::bad_alloc();
    return block;
}

// Takes over the caller's reference. Assigning the raw pointer would add a second one that nobody
// releases.
void CShellFolder::AttachFolder(IShellFolder* folder)
{
    static_cast<RefPtr<IShellFolder>&>(*this) = RefPtr<IShellFolder>::Attach(folder);
}

std::wstring CShellFolder::GetDisplayNameOf(LPCITEMIDLIST list, DWORD flags) const
{
    std::wstring name;
    if (IsNull() || FAILED(get()->GetDisplayNameOf(list, flags, &name)))
        return {};
    return name;
}

DWORD CShellFolder::GetAttributesOf(LPCITEMIDLIST list, DWORD mask) const
{
    if (IsNull())
        return 0;
    const std::size_t count = Platform::ILGetCount(list);
    CShellFolder holder(*this);
    LPCITEMIDLIST last = list;
    // A folder is asked only about its direct children: for the IDs A, B, C this binds A, then B,
    // and asks B about C. A failure returns 0, which looks the same as no attribute set.
    if (count > 1) {
        if (FAILED(BindStepwise(get(), list, count - 1, holder)))
            return 0;
        last = Platform::ILFindLastID(list);
    }
    DWORD attributes = mask;
    if (FAILED(holder->GetAttributesOf(1, &last, &attributes)))
        return 0;
    return attributes;
}

HRESULT CShellFolder::BindToObject(IShellFolder* parent, LPCITEMIDLIST list, bool step)
{
    if (parent == nullptr)
        return E_POINTER;
    const std::size_t count = Platform::ILGetCount(list);
    if (step && count > 1)
        return BindStepwise(parent, list, count, *this);
    IShellFolder* bound = nullptr;
    const HRESULT hr = parent->BindToObject(list, &bound);
    if (SUCCEEDED(hr))
        AttachFolder(bound);
    return hr;
}

HRESULT CShellFolder::Open(const CShellItem& item, bool step)
{
    CShellDesktop desktop;
    // An empty item stands for the desktop itself, so there is nothing to bind.
    if (item.IsEmpty()) {
        *this = desktop;
        return S_OK;
    }
    return BindToObject(desktop, item.Get(), step);
}

HRESULT CShellFolder::ResolveLink(LPCITEMIDLIST link, CShellItem& target) const
{
    if (IsNull())
        return E_POINTER;
    LPITEMIDLIST list = nullptr;
    const HRESULT hr = get()->ResolveLink(link, &list);
    if (SUCCEEDED(hr))
        target.Attach(list);
    return hr;
}

CShellDesktop::CShellDesktop()
{
    IShellFolder* desktop = nullptr;
    if (Platform::SHGetDesktopFolder(&desktop) != S_OK)
        throw std::runtime_error("SHGetDesktopFolder Failed");
    AttachFolder(desktop);
}

CShellItem::CShellItem(const CShellFolder& folder)
{
    LPITEMIDLIST list = nullptr;
    if (!folder.IsNull() && SUCCEEDED(folder->GetCurFolder(&list)))
        m_list = list;
}

void CShellItem::Free()
{
    if (m_list != nullptr)
        Platform::ILFree(std::exchange(m_list, nullptr));
}

// The copy is complete before Attach frees the old list, so `list` may point into this item's own
// list, and a throw from ShellAlloc changes nothing. Null empties the item.
HRESULT CShellItem::Copy(LPCITEMIDLIST list)
{
    LPITEMIDLIST copy = nullptr;
    if (list != nullptr) {
        const std::size_t size = GetSize(list);
        copy = static_cast<LPITEMIDLIST>(ShellAlloc(size));
        std::memcpy(copy, list, size);
    }
    Attach(copy);
    return S_OK;
}

void CShellItem::Attach(LPITEMIDLIST list)
{
    // Without this test, attaching the list already held would free it and then keep the dangling
    // pointer.
    if (list == m_list)
        return;
    Free();
    m_list = list;
}

// The caller now owns the list and has to free it.
LPITEMIDLIST CShellItem::Detach() { return std::exchange(m_list, nullptr); }

void CShellItem::Combine(LPCITEMIDLIST parent, LPCITEMIDLIST child)
{
    if (Platform::ILIsEmpty(child)) {
        Copy(parent);
    } else if (Platform::ILIsEmpty(parent)) {
        Copy(child);
    } else {
        Attach(CheckedList(Platform::ILCombine(parent, child)));
    }
}

void CShellItem::KeepLastId()
{
    if (IsEmpty()) {
        Free();
        return;
    }
    // The source lies inside m_list, so the clone must exist before Attach frees that list.
    Attach(CheckedList(Platform::ILCloneFirst(Platform::ILFindLastID(m_list), 1)));
}

bool CShellItem::RemoveLastId()
{
    if (IsEmpty())
        return false;
    // An ID begins with its two-byte size, and a size of 0 ends a list. Zeroing it cuts A, B, C to
    // A, B in place, without a new allocation; a list of one ID becomes empty.
    auto* last = reinterpret_cast<BYTE*>(const_cast<LPITEMIDLIST>(Platform::ILFindLastID(m_list)));
    last[0] = 0;
    last[1] = 0;
    return true;
}

bool CShellItem::ParseDisplayName(const std::wstring& path)
{
    // CShellDesktop would throw when there is no desktop folder; here that is reported as false,
    // and the item keeps its list.
    IShellFolder* raw = nullptr;
    if (FAILED(Platform::SHGetDesktopFolder(&raw)))
        return false;
    CShellFolder desktop;
    desktop.AttachFolder(raw);
    LPITEMIDLIST list = nullptr;
    DWORD eaten = 0;
    if (FAILED(desktop->ParseDisplayName(path, &eaten, &list, nullptr)))
        return false;
    Attach(list);
    return true;
}

bool CShellItem::GetPath(std::wstring& path) const
{
    path.clear();
    return Platform::SHGetPathFromIDListW(m_list, path);
}

// The sign is the reverse of the usual one: positive when this item comes before `other`, negative
// when it comes after, since CompareIDs gets `other` first. The empty item, the desktop, precedes
// all others by the same rule.
int16_t CShellItem::Compare(const CShellItem& other) const
{
    if (other.IsEmpty())
        return IsEmpty() ? 0 : -1;
    if (IsEmpty())
        return 1;
    CShellDesktop desktop;
    const HRESULT hr = desktop->CompareIDs(0, other.m_list, m_list);
    if (FAILED(hr))
        return -1;
    // The order is in the low 16 bits of the HRESULT and is signed: 0xFFFF becomes -1.
    return static_cast<int16_t>(HRESULT_CODE(hr));
}

bool CShellItem::Save(IPropertyArchive* archive, std::wstring_view valueName) const
{
    CShellDesktop desktop;
    return archive->WriteString(valueName,
                                Platform::StorableParseName(desktop.GetDisplayNameOf(m_list, SHGDN_FORPARSING)));
}

bool CShellItem::Load(IPropertyArchive* archive, std::wstring_view valueName)
{
    // A missing and an empty value both give false and leave the item unchanged.
    std::wstring text;
    if (!archive->ReadString(valueName, text) || text.empty())
        return false;
    return ParseDisplayName(text);
}

CShellDesktopItem::CShellDesktopItem()
{
    Attach(CheckedList(Platform::ILCloneFirst(nullptr, 0)));
}

void CShellItemEnum::AttachEnum(IEnumIDList* enumerator)
{
    static_cast<RefPtr<IEnumIDList>&>(*this) = RefPtr<IEnumIDList>::Attach(enumerator);
}

namespace {

bool ListOpenedChildren(const CShellItem& folder, IShellFolder* opened, DWORD flags, std::vector<CShellItem>& children)
{
    IEnumIDList* raw = nullptr;
    if (FAILED(opened->EnumObjects(flags, &raw)) || raw == nullptr)
        return false;
    CShellItemEnum enumerator;
    enumerator.AttachEnum(raw);
    for (;;) {
        LPITEMIDLIST child = nullptr;
        DWORD fetched = 0;
        const HRESULT result = enumerator->Next(1, &child, &fetched);
        // Children read before the failure stay in the vector, so false can come with a partial
        // list.
        if (FAILED(result))
            return false;
        if (result != S_OK || fetched == 0)
            return true;
        CShellItem relative;
        relative.Attach(child);
        CShellItem absolute;
        absolute.Combine(folder.Get(), relative.Get());
        children.push_back(std::move(absolute));
    }
}

// Siblings differ in their last ID alone, so the desktop's order of two of
// them is the folder's order of those IDs: sorted here from one key per name,
// made once each, instead of about n log n comparisons that each resolve two
// whole lists. False, the children untouched, where the folder makes no keys.
bool SortByNameKeys(IShellFolder* opened, std::vector<CShellItem>& children)
{
    std::vector<LPCITEMIDLIST> lasts;
    lasts.reserve(children.size());
    // These pointers lead into the children's own lists, so no child may change until the keys are
    // made.
    for (const CShellItem& child : children)
        lasts.push_back(Platform::ILFindLastID(child.Get()));
    std::vector<Platform::NameOrderKey> keys;
    if (!opened->NameOrderKeys(lasts, keys) || keys.size() != children.size())
        return false;
    std::vector<std::size_t> order(children.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Indexes are sorted rather than items, so keys[i] keeps belonging to children[i]: names b, a,
    // c give the order 1, 0, 2. Equal keys stay in the order the folder listed them.
    std::stable_sort(order.begin(), order.end(),
                     [&keys](std::size_t a, std::size_t b) { return keys[a].Compare(keys[b]) < 0; });
    std::vector<CShellItem> sorted;
    sorted.reserve(children.size());
    for (const std::size_t index : order)
        sorted.push_back(std::move(children[index]));
    children.swap(sorted);
    return true;
}

} // namespace

bool ListChildren(const CShellItem& folder, DWORD flags, std::vector<CShellItem>& children)
{
    CShellFolder opened;
    if (FAILED(opened.Open(folder, true)) || opened.IsNull())
        return false;
    return ListOpenedChildren(folder, opened.get(), flags, children);
}

bool ListChildrenSorted(const CShellItem& folder, DWORD flags, std::vector<CShellItem>& children, bool& sorted)
{
    sorted = false;
    CShellFolder opened;
    if (FAILED(opened.Open(folder, true)) || opened.IsNull())
        return false;
    // Sorting covers the whole vector and assumes siblings, so it is done only when the vector
    // came in empty; with 5 earlier items `sorted` stays false. It is separate from the return
    // value: a partial list can be sorted too.
    const std::size_t first = children.size();
    const bool listed = ListOpenedChildren(folder, opened.get(), flags, children);
    if (first == 0 && children.size() < 2)
        sorted = true;
    else if (first == 0)
        sorted = SortByNameKeys(opened.get(), children);
    return listed;
}

} // namespace QV
