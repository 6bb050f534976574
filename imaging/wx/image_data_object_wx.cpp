/*
 * Translates the formats of a CImageDataObject into those of the toolkit. The constructor lists
 * the object's formats once and turns them into offers, each with the source its bytes come from;
 * after that the list does not change. GetDataSize and GetDataHere both go through Rendered, which
 * calls Render on the first request for a format and keeps the answer, so the size told and the
 * bytes copied belong together. Render takes the picture through RenderImage for PNG and the other
 * formats through GlobalData.
 */
#include "imaging/wx/image_data_object_wx.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <wx/image.h>
#include <wx/imagpng.h>
#include <wx/mstream.h>

#include "imaging/dib.h"
#include "imaging/image_surface_lock.h"
#include "platform/text.h"

namespace QV {
namespace {

constexpr const char* kPngFormat = "image/png";
constexpr const char* kBmpFormat = "image/bmp";
constexpr const char* kCopiedFilesFormat = "x-special/gnome-copied-files";
constexpr std::size_t kBmpFileHeaderBytes = 14;

// The formats in the object's own order, which decides the order of the offers. An object that
// gives no enumerator yields an empty list.
std::vector<CLIPFORMAT> ListedFormats(IDataObject& object)
{
    std::vector<CLIPFORMAT> formats;
    IEnumFORMATETC* enumerator = nullptr;
    if (FAILED(object.EnumFormatEtc(DATADIR_GET, &enumerator)) || enumerator == nullptr)
        return formats;
    FORMATETC format;
    while (enumerator->Next(1, &format, nullptr) == S_OK)
        formats.push_back(format.cfFormat);
    // The enumerator came with a reference for the caller, given back here.
    enumerator->Release();
    return formats;
}

// The first page as the toolkit's picture: colours, and alpha where the page has it.
wxImage ToWxImage(const Page& page)
{
    const int width = page.GetWidth();
    const int height = page.GetHeight();
    const PixelFormat format = page.GetFormat();
    const bool alpha = HasAlpha(format);
    const RefPtr<IImageSurfaceLock> lock = CImageLockBase::Create(page);
    // The invalid picture returned here makes SaveFile fail in EncodePng, so the PNG offer ends as
    // having no data.
    if (lock.IsNull() || width <= 0 || height <= 0)
        return wxImage();
    // wxImage takes these blocks and frees them with free().
    auto* rgb = static_cast<unsigned char*>(std::malloc(3 * static_cast<std::size_t>(width) * height));
    auto* alphas = alpha ? static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(width) * height)) : nullptr;
    // Neither block has an owner yet, so both are freed before the throw; free() accepts the null
    // one.
    if (rgb == nullptr || (alpha && alphas == nullptr)) {
        std::free(rgb);
        std::free(alphas);
        throw std::bad_alloc();
    }
    std::vector<uint32_t> row(static_cast<std::size_t>(width));
    for (int y = 0; y < height; ++y) {
        if (!alpha) {
            lock->RenderLine(row.data(), y, 0, width);
        } else {
            // The stored values, alpha kept, rather than composited over the background.
            lock->GetLine(row.data(), y, 0, width);
            // The lines of this format carry a palette index in the low byte; the palette entry
            // supplies colour and alpha together.
            if (format == PixelFormat8Alpha)
                for (uint32_t& value : row)
                    value = page.GetPalette()[value & 0xFF];
        }
        unsigned char* out = rgb + 3 * static_cast<std::size_t>(y) * width;
        for (int x = 0; x < width; ++x, out += 3) {
            // The value is 0xAARRGGBB, while wxImage wants red, green, blue in that order and
            // alpha in a block of its own: 0x80FF4020 gives 255, 64, 32 and alpha 128.
            const uint32_t value = row[static_cast<std::size_t>(x)];
            out[0] = static_cast<unsigned char>(value >> 16);
            out[1] = static_cast<unsigned char>(value >> 8);
            out[2] = static_cast<unsigned char>(value);
            if (alpha)
                alphas[static_cast<std::size_t>(y) * width + x] = static_cast<unsigned char>(value >> 24);
        }
    }
    wxImage image(width, height, rgb);
    if (alpha)
        image.SetAlpha(alphas);
    return image;
}

// An empty result means failure, as a written PNG has at least its signature.
std::vector<uint8_t> EncodePng(const wxImage& image)
{
    // Added only when no PNG handler is registered yet; wxImage owns the handler from then on.
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr)
        wxImage::AddHandler(new wxPNGHandler());
    wxMemoryOutputStream stream;
    if (!image.SaveFile(stream, wxBITMAP_TYPE_PNG))
        return {};
    std::vector<uint8_t> bytes(stream.GetSize());
    stream.CopyTo(bytes.data(), bytes.size());
    return bytes;
}

// Stores the low 16 bits, low byte first, as the BMP file header needs whatever the machine's byte
// order. The two bytes must already exist in the vector.
void Put16(std::vector<uint8_t>& bytes, std::size_t at, uint32_t value)
{
    bytes[at] = static_cast<uint8_t>(value);
    bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}

// The low half goes first: 0x00012345 is stored as 45 23 01 00.
void Put32(std::vector<uint8_t>& bytes, std::size_t at, uint32_t value)
{
    Put16(bytes, at, value);
    Put16(bytes, at + 2, value >> 16);
}

// The URIs of a "text/uri-list": one a line, comments and blank lines dropped.
std::vector<std::string> UrisOf(const std::vector<uint8_t>& list)
{
    std::vector<std::string> uris;
    std::string line;
    // Runs one step past the end and takes a line break there, so a last line without one is still
    // collected.
    for (std::size_t i = 0; i <= list.size(); ++i) {
        const char c = i < list.size() ? static_cast<char>(list[i]) : '\n';
        // The pair CR LF ends a line and then an empty one, which is dropped. A NUL ends a line
        // too, so a terminator in the block does not become part of a URI.
        if (c == '\r' || c == '\n' || c == '\0') {
            if (!line.empty() && line[0] != '#')
                uris.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    return uris;
}

} // namespace

CImageDataObjectWx::CImageDataObjectWx(CImageDataObject* object) : m_object(object)
{
    const std::vector<CLIPFORMAT> formats = ListedFormats(*m_object);
    const CLIPFORMAT uriList = Platform::RegisterClipboardFormatW(CFSTR_URILIST);
    for (CLIPFORMAT format : formats) {
        std::wstring name;
        if (format == CF_DIB) {
            // One DIB makes two offers, PNG before BMP, so a receiver that takes the first match
            // gets the PNG.
            m_offers.push_back({wxDataFormat(kPngFormat), Source::Png, format});
            m_offers.push_back({wxDataFormat(kBmpFormat), Source::Bmp, format});
        } else if (Platform::GetClipboardFormatNameW(format, name)) {
            // Registered formats travel under their own names.
            m_offers.push_back({wxDataFormat(wxString(Platform::WideToUtf8(name).c_str(), wxConvUTF8)), Source::Passed,
                                format});
        }
        // Other standard formats (the metafile picture) have no receiver here.
    }
    // The file managers' format is put together from the drop effect and the URI list, so it is
    // offered only when the object has both. Its clipFormat is 0 because Render asks for the two
    // formats itself.
    const FORMATETC effect = {CImageDataObject::DropEffectFormat(), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    if (m_object->QueryGetData(&effect) == S_OK && std::find(formats.begin(), formats.end(), uriList) != formats.end())
        m_offers.push_back({wxDataFormat(kCopiedFilesFormat), Source::CopiedFiles, 0});
}

// The first offer is the preferred one, which makes the order in the constructor matter.
wxDataFormat CImageDataObjectWx::GetPreferredFormat(Direction) const
{
    return m_offers.empty() ? wxDataFormat() : m_offers.front().format;
}

// No formats for Set: this object only gives data. The count must match what GetAllFormats writes,
// since the caller sizes its array by it.
size_t CImageDataObjectWx::GetFormatCount(Direction direction) const
{
    return direction == Get ? m_offers.size() : 0;
}

void CImageDataObjectWx::GetAllFormats(wxDataFormat* formats, Direction direction) const
{
    if (direction != Get)
        return;
    for (std::size_t i = 0; i < m_offers.size(); ++i)
        formats[i] = m_offers[i].format;
}

// The caller allocates the buffer for GetDataHere from this size, so both must see the same kept
// bytes. Asking for the size already renders the format.
size_t CImageDataObjectWx::GetDataSize(const wxDataFormat& format) const
{
    const std::optional<std::vector<uint8_t>>& bytes = Rendered(format);
    return bytes ? bytes->size() : 0;
}

bool CImageDataObjectWx::GetDataHere(const wxDataFormat& format, void* buffer) const
{
    const std::optional<std::vector<uint8_t>>& bytes = Rendered(format);
    if (!bytes)
        return false;
    if (!bytes->empty())
        std::memcpy(buffer, bytes->data(), bytes->size());
    return true;
}

const CImageDataObjectWx::Offer* CImageDataObjectWx::FindOffer(const wxDataFormat& format) const
{
    for (const Offer& offer : m_offers)
        if (offer.format == format)
            return &offer;
    return nullptr;
}

// A failure is kept as an empty optional, so a format that cannot be had, or was never offered, is
// not tried again. The returned reference stays valid as more formats are added, because std::map
// does not move its entries.
const std::optional<std::vector<uint8_t>>& CImageDataObjectWx::Rendered(const wxDataFormat& format) const
{
    const std::string key = format.GetId().utf8_string();
    auto found = m_rendered.find(key);
    if (found == m_rendered.end()) {
        const Offer* offer = FindOffer(format);
        found = m_rendered.emplace(key, offer == nullptr ? std::nullopt : Render(*offer)).first;
    }
    return found->second;
}

// Copies the bytes out, so the medium can be released before returning.
std::optional<std::vector<uint8_t>> CImageDataObjectWx::GlobalData(CLIPFORMAT format) const
{
    const FORMATETC request = {format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium{};
    if (m_object->GetData(&request, &medium) != S_OK)
        return std::nullopt;
    std::optional<std::vector<uint8_t>> bytes;
    // A medium of another kind, or a lock that gives no address, leaves the result without a
    // value; the medium is released all the same.
    if (medium.tymed == TYMED_HGLOBAL) {
        const auto* data = static_cast<const uint8_t*>(Platform::GlobalLock(medium.hGlobal));
        if (data != nullptr)
            bytes.emplace(data, data + Platform::GlobalSize(medium.hGlobal));
        Platform::GlobalUnlock(medium.hGlobal);
    }
    Platform::ReleaseStgMedium(&medium);
    return bytes;
}

std::optional<std::vector<uint8_t>> CImageDataObjectWx::Render(const Offer& offer) const
{
    switch (offer.source) {
    case Source::Png: {
        Image image;
        if (!m_object->RenderImage(image))
            return std::nullopt;
        std::vector<uint8_t> png = EncodePng(ToWxImage(image.GetFirstPage()));
        return png.empty() ? std::nullopt : std::optional(std::move(png));
    }
    case Source::Bmp: {
        std::optional<std::vector<uint8_t>> dib = GlobalData(CF_DIB);
        DibParts parts;
        // SplitPackedDib finds where the rows start behind the header and any colour table, which
        // the file header has to state.
        if (!dib || !SplitPackedDib(dib->data(), dib->size(), parts))
            return std::nullopt;
        // The file header: "BM", the file's size, two reserved words, where the rows begin.
        std::vector<uint8_t> file(kBmpFileHeaderBytes);
        file[0] = 'B';
        file[1] = 'M';
        Put32(file, 2, static_cast<uint32_t>(kBmpFileHeaderBytes + dib->size()));
        // With a 40-byte header and no colour table the rows begin at 14 + 40 = 54. The reserved
        // words at 6 and 8 stay zero from the vector's construction.
        Put32(file, 10, static_cast<uint32_t>(kBmpFileHeaderBytes + (parts.Bits - dib->data())));
        file.insert(file.end(), dib->begin(), dib->end());
        return file;
    }
    case Source::Passed:
        return GlobalData(offer.clipFormat);
    case Source::CopiedFiles: {
        const std::optional<std::vector<uint8_t>> effect = GlobalData(CImageDataObject::DropEffectFormat());
        const std::optional<std::vector<uint8_t>> list = GlobalData(Platform::RegisterClipboardFormatW(CFSTR_URILIST));
        // The drop effect is a DWORD, so fewer than four bytes are no answer.
        if (!effect || effect->size() < 4 || !list)
            return std::nullopt;
        // The move bit lies in the lowest byte: an effect of 2 gives "cut", 1 gives "copy".
        std::string text = (*effect)[0] & DROPEFFECT_MOVE ? "cut" : "copy";
        // The line break goes before each URI, so the text ends without one.
        for (const std::string& uri : UrisOf(*list))
            text += "\n" + uri;
        return std::vector<uint8_t>(text.begin(), text.end());
    }
    }
    return std::nullopt;
}

} // namespace QV
