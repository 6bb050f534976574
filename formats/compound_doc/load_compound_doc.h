// Shows an OLE compound document (structured storage) as the thumbnail picture
// it keeps in its summary information: a Windows metafile, played through the
// metafile loader. libgsf reads the storage and the property set over the
// program's own stream. Cannot write; no settings. Chosen by CLoadAny through
// the format registry.
#pragma once

#include <string>

#include "formats/built_in_formats.h"
#include "formats/image_loader.h"

class CLoadCompoundDoc : public CLoad<CLoadCompoundDoc> {
public:
    static constexpr const FormatRow& kFormat = kCompoundDocFormat;

    // Clipboard data (its 4-byte format field counted) this small holds no picture.
    static constexpr std::size_t kSmallestThumbnail = 45;

    // The thumbnail (property 17 of the summary information, clipboard data
    // whose metafile begins after the clipboard format number and the 8-byte
    // metafile picture header) played into the sink; on success the statistics
    // say "Compound Doc File" and the loader name is the format's key. False
    // when the document has no such thumbnail or the player fails; where the
    // storage or its summary information cannot be read, also an error text
    // on the status. The name is not used.
    bool Read(const std::wstring& name, QV::IStreamIn& stream, QV::IImageStream& sink, QV::IStatus& status) override;
    bool Write(const std::wstring&, QV::IStreamOut&, const QV::Image&, QV::IStatus&) override { return false; }
};
