// Reads the composite image of Photoshop PSD files (the merged picture at the
// end of the file, not the layers) with its palette and its IPTC data. Cannot
// write. Chosen by CLoadAny through the format registry.
#pragma once

#include <string>

#include "formats/built_in_formats.h"
#include "formats/image_loader.h"

// No settings and no options dialog.
class CLoadPsd : public CLoad<CLoadPsd> {
public:
    static constexpr const FormatRow& kFormat = kPsdFormat;

    // Delivers one page: bitmap mode as 1-bit, grey as 8-bit grey, indexed,
    // duotone and multichannel as 8-bit paletted (the first channel), RGB, CMYK
    // and Lab as 24-bit colour, or 32-bit with alpha when the file has a channel
    // beyond the colour ones; 16-bit samples by their high byte. True when the
    // page was delivered; false for bytes without the PSD signature (another
    // format's). A PSD that cannot be read (version 2, a size, count or length
    // the file cannot hold, data that ends early) throws QV::invalid_file
    // naming what is wrong ("PSD: ..."); no memory throws as it is. The name
    // and status are not used.
    bool Read(const std::wstring& name, QV::IStreamIn& stream, QV::IImageStream& sink, QV::IStatus& status) override;
    bool Write(const std::wstring&, QV::IStreamOut&, const QV::Image&, QV::IStatus&) override { return false; }
};
