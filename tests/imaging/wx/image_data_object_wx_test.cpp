/*
 * Checks how a CImageDataObject, which holds a picture or wraps another object's file list, is
 * offered to the toolkit through CImageDataObjectWx. The helpers list the offered formats, fetch
 * the bytes of one and decode PNG, so the tests can compare names, order and content. The last
 * test sends the picture through the clipboard and reads it back. The creator of a
 * CImageDataObject releases its own reference after handing the object to the wrapper, which goes
 * on using it.
 */
#include "imaging/wx/image_data_object_wx.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <wx/clipbrd.h>
#include <wx/image.h>
#include <wx/imagpng.h>
#include <wx/mstream.h>

#include "imaging/image_surface_lock.h"
#include "tests/base/wx/shared_clipboard.h"

namespace {

using namespace QV;
using Bytes = std::vector<uint8_t>;

// The toolkit runs for the whole test program (wx_environment_test.cpp).

// An inner object with the file manager's list of two files.
class Files final : public IDataObject {
public:
    // The count is fixed because the object lives on the stack and must not be deleted by a
    // Release. It therefore has to outlive the objects that refer to it.
    DWORD AddRef() override { return 1; }
    DWORD Release() override { return 1; }
    HRESULT GetData(const FORMATETC* format, STGMEDIUM* medium) override
    {
        if (format->cfFormat != UriList())
            return DV_E_FORMATETC;
        // A comment line, CRLF line ends and an escaped blank: the details in which the formats
        // derived from the list differ from it.
        const std::string uris = "# two files\r\nfile:///pictures/a.jpg\r\nfile:///pictures/b%20c.png\r\n";
        *medium = STGMEDIUM{TYMED_HGLOBAL, Platform::GlobalAlloc(GMEM_MOVEABLE, uris.size()), nullptr};
        std::memcpy(Platform::GlobalLock(medium->hGlobal), uris.data(), uris.size());
        return S_OK;
    }
    HRESULT GetDataHere(const FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT QueryGetData(const FORMATETC* format) override { return format->cfFormat == UriList() ? S_OK : DV_E_FORMATETC; }
    HRESULT GetCanonicalFormatEtc(const FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
    HRESULT SetData(const FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT EnumFormatEtc(DWORD, IEnumFORMATETC** enumerator) override
    {
        *enumerator = CEnumFORMATETCImpl::CreateInstance({{UriList(), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}});
        return S_OK;
    }
    HRESULT DAdvise(const FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
    HRESULT DUnadvise(DWORD) override { return E_NOTIMPL; }
    HRESULT EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }

    static CLIPFORMAT UriList() { return Platform::RegisterClipboardFormatW(CFSTR_URILIST); }
};

std::vector<std::string> FormatIds(const wxDataObject& data)
{
    // GetAllFormats fills an array the caller provides, so it is sized by the count first.
    std::vector<wxDataFormat> formats(data.GetFormatCount());
    data.GetAllFormats(formats.data());
    std::vector<std::string> ids;
    for (const wxDataFormat& format : formats)
        ids.push_back(format.GetId().utf8_string());
    return ids;
}

Bytes DataOf(const wxDataObject& data, const char* format)
{
    // The same two steps as for the formats: ask for the size, then have the data written into a
    // buffer of that size.
    Bytes bytes(data.GetDataSize(wxDataFormat(format)));
    EXPECT_TRUE(data.GetDataHere(wxDataFormat(format), bytes.data())) << format;
    return bytes;
}

wxImage DecodePng(const Bytes& png)
{
    // wxImage keeps the handlers for the whole process and owns them, so PNG is added only when it
    // is not there yet.
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr)
        wxImage::AddHandler(new wxPNGHandler());
    wxMemoryInputStream stream(png.data(), png.size());
    return wxImage(stream, wxBITMAP_TYPE_PNG);
}

// A 2 x 1 picture with alpha: opaque red, half-transparent blue.
CImageDataObject* PictureObject()
{
    Image image;
    const Page page = image.Create(2, 1, PixelFormat32Alpha);
    // Alpha is in the top byte, then red, green and blue: 0x800000FF is blue at alpha 128.
    const uint32_t pixels[2] = {0xFFFF0000, 0x800000FF};
    CImageLockBase::Create(page)->SetLine(pixels, 0, 0, 2);
    CImageDataObject* object = CImageDataObject::CreateInstance();
    // The caller gets the object with a reference to release.
    object->SetImage(image);
    return object;
}

TEST(ImageDataObjectWx, AnImageTravelsAsPngAndBmp)
{
    CImageDataObject* object = PictureObject();
    CImageDataObjectWx data(object);
    object->Release();
    EXPECT_EQ(FormatIds(data), (std::vector<std::string>{"image/png", "image/bmp"}));
    EXPECT_EQ(data.GetPreferredFormat().GetId(), "image/png");

    const wxImage png = DecodePng(DataOf(data, "image/png"));
    ASSERT_TRUE(png.IsOk());
    ASSERT_TRUE(png.HasAlpha());
    EXPECT_EQ((std::vector<int>{png.GetRed(0, 0), png.GetBlue(0, 0), png.GetAlpha(0, 0)}),
              (std::vector<int>{255, 0, 255}));
    // Blue is still 255 beside an alpha of 0x80, so the colour is not multiplied by the alpha.
    EXPECT_EQ((std::vector<int>{png.GetRed(1, 0), png.GetBlue(1, 0), png.GetAlpha(1, 0)}),
              (std::vector<int>{0, 255, 0x80}));

    // A BMP file: its 14-byte header, then the packed DIB with three masks.
    const Bytes bmp = DataOf(data, "image/bmp");
    // 14 + 40 + 12 + 8 = 74 bytes: file header, info header, three masks of 4 bytes and two pixels
    // of 4 bytes.
    ASSERT_EQ(bmp.size(), 14u + 40 + 12 + 8);
    EXPECT_EQ(std::string(bmp.begin(), bmp.begin() + 2), "BM");
    // The size is stored low byte first; 74 fits in the two bytes read here.
    EXPECT_EQ(bmp[2] | bmp[3] << 8, static_cast<int>(bmp.size()));
    // The pixels start after both headers and the masks, at byte 66.
    EXPECT_EQ(bmp[10], 14 + 40 + 12);
    EXPECT_EQ(DataOf(data, "image/bmp"), bmp) << "rendered once, given again";
    EXPECT_EQ(data.GetDataSize(wxDataFormat("text/plain")), 0u);
}

TEST(ImageDataObjectWx, FilesTravelAsUrisWithTheirDropEffect)
{
    struct Case {
        bool move;
        std::vector<std::string> formats;
        std::string copied;
    };
    // The copied-files text starts with cut or copy, drops the comment line and joins the
    // addresses with a bare line feed, without one at the end. The drop effect is offered only for
    // a move.
    const Case cases[] = {
        {true,
         {"Preferred DropEffect", "text/uri-list", "x-special/gnome-copied-files"},
         "cut\nfile:///pictures/a.jpg\nfile:///pictures/b%20c.png"},
        {false, {"text/uri-list", "x-special/gnome-copied-files"}, "copy\nfile:///pictures/a.jpg\nfile:///pictures/b%20c.png"},
    };
    for (const Case& c : cases) {
        // Declared before the wrapper, so it is destroyed after it.
        Files files;
        CImageDataObject* object = CImageDataObject::CreateInstance();
        object->SetInnerDataObject(&files);
        object->SetDropEffect(c.move);
        CImageDataObjectWx data(object);
        object->Release();
        EXPECT_EQ(FormatIds(data), c.formats) << "move " << c.move;
        const Bytes copied = DataOf(data, "x-special/gnome-copied-files");
        EXPECT_EQ(std::string(copied.begin(), copied.end()), c.copied);
        const Bytes list = DataOf(data, "text/uri-list");
        EXPECT_EQ(std::string(list.begin(), list.end()).substr(0, 13), "# two files\r\n") << "passed as it is";
        if (c.move) {
            // DROPEFFECT_MOVE is 2, given as a 32-bit number with the low byte first.
            EXPECT_EQ(DataOf(data, "Preferred DropEffect"), (Bytes{2, 0, 0, 0}));
        }
    }
}

TEST(ImageDataObjectWx, TheClipboardGivesThePictureBack)
{
    // Taken before the clipboard is opened and, being declared first, released after the locker
    // has closed it.
    const QV::Test::SharedClipboardLock clipboardLock;
    wxClipboardLocker clipboard;
    ASSERT_TRUE(!!clipboard);
    CImageDataObject* object = PictureObject();
    // The clipboard takes ownership of the wrapper, so it is not deleted here.
    ASSERT_TRUE(wxTheClipboard->SetData(new CImageDataObjectWx(object)));
    object->Release();
    EXPECT_TRUE(wxTheClipboard->IsSupported(wxDataFormat("image/png")));
    wxCustomDataObject received(wxDataFormat("image/png"));
    ASSERT_TRUE(wxTheClipboard->GetData(received));
    const auto* bytes = static_cast<const uint8_t*>(received.GetData());
    const wxImage png = DecodePng(Bytes(bytes, bytes + received.GetSize()));
    ASSERT_TRUE(png.IsOk());
    EXPECT_EQ(png.GetWidth(), 2);
    EXPECT_EQ(png.GetRed(0, 0), 255);
    // Empties the clipboard while the locker still has it open, so the picture is not left for
    // later tests.
    wxTheClipboard->Clear();
}

} // namespace
