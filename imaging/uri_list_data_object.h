// The data object of files as the file manager hands them over: their
// "text/uri-list" and nothing else. The thumbnail control wraps it in a
// CImageDataObject for the clipboard and for dragging its selection out.
#pragma once

#include <atomic>
#include <string>

#include "platform/data_object.h"

namespace QV {

class CUriListDataObject final : public IDataObject {
public:
    // A new object with one reference over the list (UTF-8, one URI a line).
    // Throws std::bad_alloc.
    static CUriListDataObject* CreateInstance(std::string uriList);

    static CLIPFORMAT UriListFormat();

    DWORD AddRef() override;
    DWORD Release() override;

    // The registered "text/uri-list" in global memory (the caller owns it);
    // DV_E_FORMATETC for anything else.
    HRESULT GetData(const FORMATETC* format, STGMEDIUM* medium) override;
    HRESULT GetDataHere(const FORMATETC* format, STGMEDIUM* medium) override;
    HRESULT QueryGetData(const FORMATETC* format) override;
    HRESULT GetCanonicalFormatEtc(const FORMATETC* format, FORMATETC* canonical) override;
    HRESULT SetData(const FORMATETC* format, STGMEDIUM* medium, BOOL release) override;
    HRESULT EnumFormatEtc(DWORD direction, IEnumFORMATETC** enumerator) override;
    HRESULT DAdvise(const FORMATETC* format, DWORD flags, IAdviseSink* sink, DWORD* connection) override;
    HRESULT DUnadvise(DWORD connection) override;
    HRESULT EnumDAdvise(IEnumSTATDATA** enumerator) override;

private:
    explicit CUriListDataObject(std::string uriList) : m_uriList(std::move(uriList)) {}
    ~CUriListDataObject() override = default;

    std::atomic<DWORD> m_refCount{0};
    const std::string m_uriList;
};

} // namespace QV
