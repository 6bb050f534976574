// The data object through which images and files leave the program on the
// clipboard and in drag and drop. It offers an image as a packed DIB, made
// only when a receiver asks and loaded from its file only then when it was
// given a file; it tells receivers whether files are to be moved or copied;
// every other request goes to an inner data object (the file manager's formats
// for the same files). The toolkit reaches it through imaging/wx's adapter.
#pragma once

#include <atomic>
#include <vector>

#include "base/referenced.h"
#include "base/shell_item.h"
#include "imaging/image.h"
#include "platform/data_object.h"

namespace QV {

class CImageDataObject final : public IDataObject {
public:
    // A new object with one reference. Throws std::bad_alloc.
    static CImageDataObject* CreateInstance();

    // Holds the object (a new reference; the previous one is released).
    void SetInnerDataObject(IDataObject* inner);
    // The image's file, to be read when a receiver first asks for the image.
    void SetItem(const CShellItem& item);
    // The image itself (its pages shared).
    void SetImage(const Image& image);
    // Announces a move (true) or a copy of the files.
    void SetDropEffect(bool move);

    // The image a receiver would get, loaded now when it was given as a
    // file; false when there is none with pages.
    bool RenderImage(Image& image);

    // The registered "Preferred DropEffect" format.
    static CLIPFORMAT DropEffectFormat();

    DWORD AddRef() override;
    DWORD Release() override;

    // CF_DIB: the image as a packed DIB in global memory; "Preferred
    // DropEffect" once a drop effect is set: 2 for a move, 1 for a copy.
    // Anything else, and the image when it cannot be had, goes to the inner
    // object (DV_E_FORMATETC without one). The caller owns the medium.
    HRESULT GetData(const FORMATETC* format, STGMEDIUM* medium) override;
    HRESULT GetDataHere(const FORMATETC* format, STGMEDIUM* medium) override;
    // S_OK for the formats GetData serves itself; else the inner object's
    // answer, E_NOTIMPL without one.
    HRESULT QueryGetData(const FORMATETC* format) override;
    HRESULT GetCanonicalFormatEtc(const FORMATETC* format, FORMATETC* canonical) override;
    HRESULT SetData(const FORMATETC* format, STGMEDIUM* medium, BOOL release) override;
    // DATADIR_GET only: CF_DIB when there is an image with pages or a file, "Preferred
    // DropEffect" when a move is announced, then the inner object's formats.
    HRESULT EnumFormatEtc(DWORD direction, IEnumFORMATETC** enumerator) override;
    HRESULT DAdvise(const FORMATETC* format, DWORD flags, IAdviseSink* sink, DWORD* connection) override;
    HRESULT DUnadvise(DWORD connection) override;
    HRESULT EnumDAdvise(IEnumSTATDATA** enumerator) override;

private:
    CImageDataObject() = default;
    ~CImageDataObject() override = default;

    // Loads the item's file when the image is to come from it and has not yet.
    void LoadOnDemand();

    std::atomic<DWORD> m_refCount{0};
    RefPtr<IDataObject> m_inner;
    CShellItem m_item;
    Image m_image;
    bool m_loadOnDemand = false;
    bool m_move = false;
    bool m_loaded = false;
    bool m_dropEffectSet = false;
};

// A list of format descriptions and a position in it.
class CEnumFORMATETCImpl final : public IEnumFORMATETC {
public:
    // A new enumerator with one reference. Throws std::bad_alloc.
    static CEnumFORMATETCImpl* CreateInstance(std::vector<FORMATETC> formats, std::size_t position = 0);

    DWORD AddRef() override;
    DWORD Release() override;

    // Copies up to `count` descriptions from the position on; S_OK when all
    // were there. `fetched` may be null only when `count` is 1.
    HRESULT Next(ULONG count, FORMATETC* formats, ULONG* fetched) override;
    // S_OK when that many remain (the position then moves); else S_FALSE.
    HRESULT Skip(ULONG count) override;
    HRESULT Reset() override;
    // A new enumerator over a copy of the list at the same position.
    HRESULT Clone(IEnumFORMATETC** enumerator) override;

private:
    CEnumFORMATETCImpl(std::vector<FORMATETC> formats, std::size_t position);
    ~CEnumFORMATETCImpl() override = default;

    std::atomic<DWORD> m_refCount{0};
    std::vector<FORMATETC> m_formats;
    std::size_t m_position;
};

} // namespace QV
