// The toolkit's view of a CImageDataObject: the wxDataObject that the
// clipboard and drag and drop take. On this desktop an image travels as
// "image/png" and as "image/bmp" (a BMP file around the packed DIB), files as
// the inner object's "text/uri-list", and the drop effect both as "Preferred
// DropEffect" and as the file managers' "x-special/gnome-copied-files"
// ("copy" or "cut", then one URI a line). Nothing is rendered until a receiver
// asks; each format is rendered once.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <wx/dataobj.h>

#include "base/referenced.h"
#include "imaging/image_data_object.h"

namespace QV {

class CImageDataObjectWx : public wxDataObject {
public:
    // Holds a reference of its own to the object, which is to be filled
    // already: the formats are fixed here.
    explicit CImageDataObjectWx(CImageDataObject* object);

    wxDataFormat GetPreferredFormat(Direction direction = Get) const override;
    size_t GetFormatCount(Direction direction = Get) const override;
    void GetAllFormats(wxDataFormat* formats, Direction direction = Get) const override;
    // 0 and false when the format cannot be had after all (a file that does not load).
    size_t GetDataSize(const wxDataFormat& format) const override;
    bool GetDataHere(const wxDataFormat& format, void* buffer) const override;

private:
    // What one toolkit format is made from.
    enum class Source { Png, Bmp, Passed, CopiedFiles };
    struct Offer {
        wxDataFormat format;
        Source source;
        CLIPFORMAT clipFormat;  // the object's format that Passed gives
    };

    const Offer* FindOffer(const wxDataFormat& format) const;
    const std::optional<std::vector<uint8_t>>& Rendered(const wxDataFormat& format) const;
    std::optional<std::vector<uint8_t>> Render(const Offer& offer) const;
    // The bytes of the object's answer in global memory; nothing when it has none.
    std::optional<std::vector<uint8_t>> GlobalData(CLIPFORMAT format) const;

    RefPtr<CImageDataObject> m_object;
    std::vector<Offer> m_offers;
    mutable std::map<std::string, std::optional<std::vector<uint8_t>>> m_rendered;
};

} // namespace QV
