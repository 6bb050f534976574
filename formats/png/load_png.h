// Reads and writes PNG files through libpng over the program's own streams,
// with XMP in an iTXt chunk (which takes the IPTC properties too, PNG having no
// place for IPTC), the colour profile in iCCP and EXIF in eXIf, whose
// orientation turns the picture as a JPEG's does. A read keeps the file beside the image (metadata
// kind 26), and saving such an image re-writes that file chunk by chunk with
// the image's current XMP instead of encoding its pixels again. Chosen by
// CLoadAny through the format registry.
#pragma once

#include <optional>
#include <string>

#include "formats/built_in_formats.h"
#include "formats/image_loader.h"

// No settings and no options dialog.
class CLoadPng : public CLoad<CLoadPng> {
public:
    static constexpr const FormatRow& kFormat = kPngFormat;

    // False for a stream that does not begin as a PNG, or when the status
    // was cancelled ("Canceled!" goes to its error text); throws
    // QV::invalid_file with libpng's text for a PNG that breaks before its page
    // exists (a broken header, a size its data cannot hold); true once the
    // page exists, even when the data after it turns out broken. The name is
    // not used.
    bool Read(const std::wstring& name, QV::IStreamIn& stream, QV::IImageStream& sink, QV::IStatus& status) override;
    // The date of an eXIf chunk before the image data, the only one Read
    // takes the camera values from; no image data is read.
    QV::MetaDataDate ReadDateTaken(QV::IStreamIn& stream, FILETIME& taken) override;
    // The samples' bit depth and whether they are grey, colour or a
    // palette's, which Write keeps for WriteAs where the page allows.
    std::optional<QV::SourceEncoding> ReadEncoding(QV::IStreamIn& stream) override;
    // Writes the first page, or re-writes the kept file. libpng's errors and a
    // failed stream write throw std::runtime_error with libpng's message;
    // false for an image without pages or a cancelled write. The name is not used.
    bool Write(const std::wstring& name, QV::IStreamOut& stream, const QV::Image& image, QV::IStatus& status) override;

private:
    bool Rewrite(const QV::Image& image, QV::IStreamOut& stream);
};
