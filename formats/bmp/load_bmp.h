// Reads and writes Windows bitmap files: reading hands the file's header and
// bits to the image's DIB decoder (uncompressed rows, bit fields and the
// run-length encodings); writing stores the first page as an uncompressed
// bottom-up DIB. Chosen by CLoadAny through the format registry.
#pragma once

#include <string>

#include "formats/built_in_formats.h"
#include "formats/image_loader.h"

// No settings and no options dialog.
class CLoadBmp : public CLoad<CLoadBmp> {
public:
    static constexpr const FormatRow& kFormat = kBmpFormat;

    // The whole stream from where it stands: a 14-byte file header, then an
    // information header of 40 bytes or of the 108- and 124-byte kinds that
    // begin with it, single-plane. The bits start where the file header's
    // offset says when that lies within the file, else right after the header,
    // the masks and the colour table. False for bytes without the "BM"
    // signature (another format's); QV::invalid_file naming what is wrong
    // ("BMP: ...") for another header, a file that ends inside its headers or
    // table, or a DIB the image cannot take (one far larger than its bits, as
    // QV::DibParts says); rows the file does not reach stay as a new page has
    // them. Name and status are not used.
    bool Read(const std::wstring& name, QV::IStreamIn& stream, QV::IImageStream& sink, QV::IStatus& status) override;
    // The first page as a bottom-up DIB with a 40-byte header: paletted pages
    // with their colour table (2-bit ones widened to 4 bits, grey ones with a
    // grey one), 5-5-5 as 16 bits, 5-6-5 as 16-bit bit fields, 24 bits as
    // stored, 32-bit pages as shown (alpha blended over the page's background).
    // False for an image without pages or a write that fails.
    bool Write(const std::wstring& name, QV::IStreamOut& stream, const QV::Image& image, QV::IStatus& status) override;
};
