/*
 * Serves one fixed string as a COM data object in a single clipboard format. UriListFormat
 * supplies the format that QueryGetData tests and EnumFormatEtc lists, and GetData lets
 * QueryGetData decide what it accepts. The string is const, so after construction calls change
 * only the reference count.
 */
#include "imaging/uri_list_data_object.h"

#include <cstring>
#include <new>

#include "imaging/image_data_object.h"

namespace QV {

CUriListDataObject* CUriListDataObject::CreateInstance(std::string uriList)
{
    auto* object = new CUriListDataObject(std::move(uriList));
    // The count starts at 0, so this makes it 1 and the caller's matching Release deletes the
    // object.
    object->AddRef();
    return object;
}

CLIPFORMAT CUriListDataObject::UriListFormat()
{
    static const CLIPFORMAT format = Platform::RegisterClipboardFormatW(CFSTR_URILIST);
    return format;
}

DWORD CUriListDataObject::AddRef() { return ++m_refCount; }

DWORD CUriListDataObject::Release()
{
    // The result is kept in a local because the member is gone after the delete.
    const DWORD count = --m_refCount;
    if (count == 0)
        delete this;
    return count;
}

HRESULT CUriListDataObject::GetData(const FORMATETC* format, STGMEDIUM* medium)
{
    if (format == nullptr || medium == nullptr)
        return E_INVALIDARG;
    if (QueryGetData(format) != S_OK)
        return DV_E_FORMATETC;
    HGLOBAL memory = Platform::GlobalAlloc(GMEM_MOVEABLE, m_uriList.size());
    if (memory == nullptr)
        return E_OUTOFMEMORY;
    // An empty list skips the lock and copy, and the medium carries a zero-size block.
    if (!m_uriList.empty())
        std::memcpy(Platform::GlobalLock(memory), m_uriList.data(), m_uriList.size());
    Platform::GlobalUnlock(memory);
    *medium = STGMEDIUM{TYMED_HGLOBAL, memory, nullptr};
    return S_OK;
}

HRESULT CUriListDataObject::GetDataHere(const FORMATETC*, STGMEDIUM*) { return E_NOTIMPL; }

HRESULT CUriListDataObject::QueryGetData(const FORMATETC* format)
{
    if (format == nullptr)
        return E_INVALIDARG;
    // tymed is a bit mask: TYMED_HGLOBAL | TYMED_ISTREAM passes, TYMED_ISTREAM alone does not.
    return format->cfFormat == UriListFormat() && (format->tymed & TYMED_HGLOBAL) != 0 ? S_OK : DV_E_FORMATETC;
}

HRESULT CUriListDataObject::GetCanonicalFormatEtc(const FORMATETC*, FORMATETC*) { return E_NOTIMPL; }

HRESULT CUriListDataObject::SetData(const FORMATETC*, STGMEDIUM*, BOOL) { return E_NOTIMPL; }

HRESULT CUriListDataObject::EnumFormatEtc(DWORD direction, IEnumFORMATETC** enumerator)
{
    if (enumerator == nullptr)
        return E_INVALIDARG;
    *enumerator = nullptr;
    // The output is already null here, so a refused direction leaves no stale pointer.
    if (direction != DATADIR_GET)
        return E_NOTIMPL;
    *enumerator = CEnumFORMATETCImpl::CreateInstance({{UriListFormat(), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}});
    return S_OK;
}

HRESULT CUriListDataObject::DAdvise(const FORMATETC*, DWORD, IAdviseSink*, DWORD*) { return E_NOTIMPL; }

HRESULT CUriListDataObject::DUnadvise(DWORD) { return E_NOTIMPL; }

HRESULT CUriListDataObject::EnumDAdvise(IEnumSTATDATA**) { return E_NOTIMPL; }

} // namespace QV
