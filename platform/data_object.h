// Data objects as the clipboard and drag and drop see them: format
// descriptions, storage media, the data object and format enumerator
// interfaces, and the table of registered clipboard formats. The toolkit's
// clipboard is reached through an adapter (imaging/wx) that asks these
// interfaces, so the objects behind them need no toolkit.
#pragma once

#include <string>

#include "platform/global_memory.h"
#include "platform/item_id_list.h"

typedef WORD CLIPFORMAT;

// Standard formats.
constexpr CLIPFORMAT CF_TEXT = 1;
constexpr CLIPFORMAT CF_BITMAP = 2;
constexpr CLIPFORMAT CF_METAFILEPICT = 3;
constexpr CLIPFORMAT CF_DIB = 8;
constexpr CLIPFORMAT CF_UNICODETEXT = 13;
constexpr CLIPFORMAT CF_HDROP = 15;

constexpr DWORD DVASPECT_CONTENT = 1;

constexpr DWORD TYMED_NULL = 0;
constexpr DWORD TYMED_HGLOBAL = 1;
constexpr DWORD TYMED_MFPICT = 32;

constexpr DWORD DATADIR_GET = 1;
constexpr DWORD DATADIR_SET = 2;

constexpr DWORD DROPEFFECT_NONE = 0;
constexpr DWORD DROPEFFECT_COPY = 1;
constexpr DWORD DROPEFFECT_MOVE = 2;
constexpr DWORD DROPEFFECT_LINK = 4;

// What a drag source answers while a drag runs.
constexpr HRESULT DRAGDROP_S_DROP = 0x00040100;
constexpr HRESULT DRAGDROP_S_CANCEL = 0x00040101;
constexpr HRESULT DRAGDROP_S_USEDEFAULTCURSORS = 0x00040102;

// Mouse buttons in a drag's key state (the keys are MK_SHIFT and MK_CONTROL).
constexpr DWORD MK_LBUTTON = 0x0001;
constexpr DWORD MK_RBUTTON = 0x0002;

constexpr HRESULT DV_E_FORMATETC = static_cast<HRESULT>(0x80040064u);

// Registered format names: the drop effect a source announces (a 32-bit
// DROPEFFECT value), and the desktop's list of file URIs.
constexpr const wchar_t* CFSTR_PREFERREDDROPEFFECT = L"Preferred DropEffect";
constexpr const wchar_t* CFSTR_URILIST = L"text/uri-list";

// A target device description; no data object here renders for a device.
struct DVTARGETDEVICE;

struct FORMATETC {
    CLIPFORMAT cfFormat;
    DVTARGETDEVICE* ptd;
    DWORD dwAspect;
    LONG lindex;
    DWORD tymed;
};

// Only global memory travels here.
struct STGMEDIUM {
    DWORD tymed;
    HGLOBAL hGlobal;
    IUnknown* pUnkForRelease;
};

class IAdviseSink;
class IEnumSTATDATA;

class IEnumFORMATETC : public IUnknown {
public:
    virtual HRESULT Next(ULONG count, FORMATETC* formats, ULONG* fetched) = 0;
    virtual HRESULT Skip(ULONG count) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumFORMATETC** enumerator) = 0;
};

class IDataObject : public IUnknown {
public:
    virtual HRESULT GetData(const FORMATETC* format, STGMEDIUM* medium) = 0;
    virtual HRESULT GetDataHere(const FORMATETC* format, STGMEDIUM* medium) = 0;
    virtual HRESULT QueryGetData(const FORMATETC* format) = 0;
    virtual HRESULT GetCanonicalFormatEtc(const FORMATETC* format, FORMATETC* canonical) = 0;
    virtual HRESULT SetData(const FORMATETC* format, STGMEDIUM* medium, BOOL release) = 0;
    virtual HRESULT EnumFormatEtc(DWORD direction, IEnumFORMATETC** enumerator) = 0;
    virtual HRESULT DAdvise(const FORMATETC* format, DWORD flags, IAdviseSink* sink, DWORD* connection) = 0;
    virtual HRESULT DUnadvise(DWORD connection) = 0;
    virtual HRESULT EnumDAdvise(IEnumSTATDATA** enumerator) = 0;
};

namespace QV::Platform {

// The first registered format number; lower numbers are standard formats.
constexpr CLIPFORMAT kFirstRegisteredFormat = 0xC000;

// The number of a named format, the same for every call with that name
// (compared without case, as the platform does); 0 when the table is full.
// Names are the toolkit's format names too ("text/uri-list").
CLIPFORMAT RegisterClipboardFormatW(const wchar_t* name);
// The name a registered format was registered with; false for standard and
// unknown numbers.
bool GetClipboardFormatNameW(CLIPFORMAT format, std::wstring& name);

// Frees the medium's memory unless a release object owns it, and empties it.
void ReleaseStgMedium(STGMEDIUM* medium);

} // namespace QV::Platform
