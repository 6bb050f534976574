// Every EXIF tag of a picture with its value text, grouped by image file
// directory, streamed to a property list (the description sheet's EXIF page).
// Parses the image's EXIF entry (kind 4) with libexif; writes nothing.
#pragma once

#include "formats/property_stream.h"
#include "imaging/meta_data.h"

struct _ExifData;  // libexif's parsed data

class CPropertyServerEXIF {
public:
    // Keeps a counted copy of the entry and parses it. Only the tags the
    // block holds are kept: libexif adds none that the standard asks for. A
    // block libexif cannot read leaves the data empty.
    explicit CPropertyServerEXIF(const QV::MetaData& exif);
    virtual ~CPropertyServerEXIF();
    CPropertyServerEXIF(const CPropertyServerEXIF&) = delete;
    CPropertyServerEXIF& operator=(const CPropertyServerEXIF&) = delete;

    // Streams the groups "IFD 0", "IFD 1", "IFD", "IFD GPS",
    // "IFD Interoperability" (each only when it has entries) and then
    // "Maker Notes" when libexif knows the maker: per entry its name, title,
    // description and value text. False only when there is no parsed data.
    bool Enumerate(QV::IPropertyStream& stream) const;

private:
    QV::MetaData m_exif;
    _ExifData* m_data;
};
