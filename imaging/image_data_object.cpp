/*
 * Serves clipboard and drag-and-drop requests from three sources: an image, a drop effect, and an
 * inner data object that takes what the first two do not answer. The setters only record state and
 * raise flags; the costly work, decoding a file and packing a DIB, waits until GetData or
 * RenderImage asks for it. Listing formats gathers the object's own descriptions and then the
 * inner object's into one vector, which a separate enumerator owns and walks. Both classes start
 * with a count of zero, take their first reference in CreateInstance and delete themselves when
 * the last one is released.
 */
#include "imaging/image_data_object.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <new>
#include <utility>

#include "imaging/image_reader.h"

namespace QV {
namespace {

constexpr FORMATETC kDibFormat = {CF_DIB, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};

} // namespace

CImageDataObject* CImageDataObject::CreateInstance()
{
    auto* object = new CImageDataObject();
    object->AddRef();
    return object;
}

CLIPFORMAT CImageDataObject::DropEffectFormat()
{
    // The static local registers the name on the first call; later calls reuse the same number.
    static const CLIPFORMAT format = Platform::RegisterClipboardFormatW(CFSTR_PREFERREDDROPEFFECT);
    return format;
}

void CImageDataObject::SetInnerDataObject(IDataObject* inner) { m_inner = inner; }

void CImageDataObject::SetItem(const CShellItem& item)
{
    // An image already set stays in force: LoadOnDemand returns at once while m_loaded is true, so
    // the file is not read.
    m_item = item;
    m_loadOnDemand = true;
}

void CImageDataObject::SetImage(const Image& image)
{
    m_image = image;
    m_loaded = true;
}

void CImageDataObject::SetDropEffect(bool move)
{
    // The second flag tells an announced copy (m_move false) from no announcement at all.
    m_move = move;
    m_dropEffectSet = true;
}

DWORD CImageDataObject::AddRef() { return ++m_refCount; }

DWORD CImageDataObject::Release()
{
    // The count is kept in a local because the member no longer exists after the delete.
    const DWORD count = --m_refCount;
    if (count == 0)
        delete this;
    return count;
}

void CImageDataObject::LoadOnDemand()
{
    // A failed load leaves m_loaded false, so the next request tries the file again; after a
    // success the file is not read again.
    if (!m_loadOnDemand || m_loaded)
        return;
    std::wstring path;
    if (!m_item.GetPath(path))
        return;
    // Decoding goes into a local, so a load that fails or throws halfway leaves m_image as it was.
    Image image;
    try {
        if (!LoadImageFile(path, image))
            return;
    } catch (const std::exception&) {
        // The receiver asked across the toolkit: a file that does not decode
        // means only that the image is not there to give.
        return;
    }
    m_image = image;
    m_loaded = true;
}

bool CImageDataObject::RenderImage(Image& image)
{
    LoadOnDemand();
    if (!m_loaded || m_image.Pages.empty())
        return false;
    image = m_image;
    return true;
}

HRESULT CImageDataObject::GetData(const FORMATETC* format, STGMEDIUM* medium)
{
    if (format == nullptr || medium == nullptr)
        return E_INVALIDARG;
    // When no image can be had, control falls through: CF_DIB does not match the drop effect
    // format, so the inner object gets the request.
    if (format->cfFormat == CF_DIB) {
        LoadOnDemand();
        if (m_loaded) {
            HGLOBAL memory = nullptr;
            try {
                // Running out of memory becomes a result code here, and the inner object is not
                // asked.
                memory = Image::CopyToHGlobal(m_image);
            } catch (const std::bad_alloc&) {
                return E_OUTOFMEMORY;
            }
            // An image without pages has no picture to give.
            if (memory != nullptr) {
                *medium = STGMEDIUM{TYMED_HGLOBAL, memory, nullptr};
                return S_OK;
            }
        }
    }
    if (m_dropEffectSet && format->cfFormat == DropEffectFormat()) {
        // The zeroed allocation supplies the upper three bytes, so writing one byte is enough: a
        // move reads 02 00 00 00, a copy 01 00 00 00.
        HGLOBAL memory = Platform::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_SHARE, sizeof(DWORD));
        auto* effect = static_cast<uint8_t*>(Platform::GlobalLock(memory));
        if (effect == nullptr)
            return E_OUTOFMEMORY;
        const DWORD value = m_move ? DROPEFFECT_MOVE : DROPEFFECT_COPY;
        effect[0] = static_cast<uint8_t>(value);  // a little-endian 32-bit value; the other bytes are 0
        Platform::GlobalUnlock(memory);
        *medium = STGMEDIUM{TYMED_HGLOBAL, memory, nullptr};
        return S_OK;
    }
    return m_inner.IsNull() ? DV_E_FORMATETC : m_inner->GetData(format, medium);
}

HRESULT CImageDataObject::GetDataHere(const FORMATETC* format, STGMEDIUM* medium)
{
    return m_inner.IsNull() ? E_NOTIMPL : m_inner->GetDataHere(format, medium);
}

HRESULT CImageDataObject::QueryGetData(const FORMATETC* format)
{
    if (format == nullptr)
        return E_INVALIDARG;
    // A file counts as available without being read, which keeps the query cheap; GetData may
    // still find that it does not decode.
    if (format->cfFormat == CF_DIB && (m_loadOnDemand || (m_loaded && !m_image.Pages.empty())))
        return S_OK;
    if (m_dropEffectSet && format->cfFormat == DropEffectFormat())
        return S_OK;
    return m_inner.IsNull() ? E_NOTIMPL : m_inner->QueryGetData(format);
}

HRESULT CImageDataObject::GetCanonicalFormatEtc(const FORMATETC* format, FORMATETC* canonical)
{
    return m_inner.IsNull() ? E_NOTIMPL : m_inner->GetCanonicalFormatEtc(format, canonical);
}

HRESULT CImageDataObject::SetData(const FORMATETC* format, STGMEDIUM* medium, BOOL release)
{
    return m_inner.IsNull() ? E_NOTIMPL : m_inner->SetData(format, medium, release);
}

HRESULT CImageDataObject::EnumFormatEtc(DWORD direction, IEnumFORMATETC** enumerator)
{
    if (enumerator == nullptr)
        return E_POINTER;
    *enumerator = nullptr;
    if (direction != DATADIR_GET)
        return E_NOTIMPL;

    // The object's own formats come first, so a receiver that takes the first one it can use meets
    // them before the inner object's. Formats offered by both appear twice.
    std::vector<FORMATETC> formats;
    // The metafile picture of the original has no receiver on this desktop.
    // An image without pages has no picture to list (GetData could not give one).
    if (m_loadOnDemand || (m_loaded && !m_image.Pages.empty()))
        formats.push_back(kDibFormat);
    // A copy is not listed, though GetData and QueryGetData still answer for it.
    if (m_dropEffectSet && m_move)
        formats.push_back(FORMATETC{DropEffectFormat(), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL});
    IEnumFORMATETC* inner = nullptr;
    if (!m_inner.IsNull() && SUCCEEDED(m_inner->EnumFormatEtc(DATADIR_GET, &inner)) && inner != nullptr) {
        FORMATETC format;
        // Null for the fetched count is allowed because one description is requested at a time;
        // any result but S_OK ends the loop.
        while (inner->Next(1, &format, nullptr) == S_OK)
            formats.push_back(format);
        inner->Release();
    }
    *enumerator = CEnumFORMATETCImpl::CreateInstance(std::move(formats));
    return S_OK;
}

HRESULT CImageDataObject::DAdvise(const FORMATETC* format, DWORD flags, IAdviseSink* sink, DWORD* connection)
{
    return m_inner.IsNull() ? E_NOTIMPL : m_inner->DAdvise(format, flags, sink, connection);
}

HRESULT CImageDataObject::DUnadvise(DWORD connection)
{
    return m_inner.IsNull() ? E_NOTIMPL : m_inner->DUnadvise(connection);
}

HRESULT CImageDataObject::EnumDAdvise(IEnumSTATDATA** enumerator)
{
    return m_inner.IsNull() ? E_NOTIMPL : m_inner->EnumDAdvise(enumerator);
}

CEnumFORMATETCImpl::CEnumFORMATETCImpl(std::vector<FORMATETC> formats, std::size_t position)
    : m_formats(std::move(formats)), m_position(position)
{
}

CEnumFORMATETCImpl* CEnumFORMATETCImpl::CreateInstance(std::vector<FORMATETC> formats, std::size_t position)
{
    auto* enumerator = new CEnumFORMATETCImpl(std::move(formats), position);
    enumerator->AddRef();
    return enumerator;
}

DWORD CEnumFORMATETCImpl::AddRef() { return ++m_refCount; }

DWORD CEnumFORMATETCImpl::Release()
{
    const DWORD count = --m_refCount;
    if (count == 0)
        delete this;
    return count;
}

HRESULT CEnumFORMATETCImpl::Next(ULONG count, FORMATETC* formats, ULONG* fetched)
{
    // Cleared before the checks so that every early return reports zero descriptions.
    if (fetched != nullptr)
        *fetched = 0;
    if (count == 0 || formats == nullptr)
        return S_FALSE;
    // Without a fetched count the caller could not learn how many of several entries were filled
    // in.
    if (fetched == nullptr && count != 1)
        return S_FALSE;
    if (m_position >= m_formats.size())
        return S_FALSE;
    // Limited to what remains: with 3 formats, position 2 and a count of 5, one is copied, the
    // position becomes 3 and the result is S_FALSE with 1 fetched.
    const std::size_t copied = std::min<std::size_t>(count, m_formats.size() - m_position);
    std::copy_n(m_formats.begin() + static_cast<std::ptrdiff_t>(m_position), copied, formats);
    m_position += copied;
    if (fetched != nullptr)
        *fetched = static_cast<ULONG>(copied);
    return copied == count ? S_OK : S_FALSE;
}

HRESULT CEnumFORMATETCImpl::Skip(ULONG count)
{
    // Comparing with the remainder relies on the position not exceeding the size. With 3 formats
    // at position 1, skipping 2 moves to 3, while skipping 3 returns S_FALSE and stays at 1.
    if (count > m_formats.size() - m_position)
        return S_FALSE;
    m_position += count;
    return S_OK;
}

HRESULT CEnumFORMATETCImpl::Reset()
{
    m_position = 0;
    return S_OK;
}

HRESULT CEnumFORMATETCImpl::Clone(IEnumFORMATETC** enumerator)
{
    if (enumerator == nullptr)
        return E_POINTER;
    *enumerator = CreateInstance(m_formats, m_position);
    return S_OK;
}

} // namespace QV
