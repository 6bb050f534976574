// Reads Windows metafiles (enhanced, placeable and plain) by playing them onto
// an off-screen render surface of a size taken from the file, and delivers the
// drawing as the image's one 24-bit page. Cannot write; no settings. Chosen by
// CLoadAny through the format registry; the compound-document loader plays the
// metafile pictures it finds inside documents through PlayMetaFileBytes.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "formats/built_in_formats.h"
#include "formats/image_loader.h"

class CLoadMetaFile : public CLoad<CLoadMetaFile> {
public:
    static constexpr const FormatRow& kFormat = kMetaFileFormat;

    // Drawings are at most this many pixels wide and high.
    static constexpr int kMaxDrawingSize = 2000;
    // The size of a plain metafile, which states none.
    static constexpr SIZE kPlainDrawingSize{640, 480};

    // The whole stream, played by PlayMetaFileBytes. The name is not used.
    bool Read(const std::wstring& name, QV::IStreamIn& stream, QV::IImageStream& sink, QV::IStatus& status) override;
    bool Write(const std::wstring&, QV::IStreamOut&, const QV::Image&, QV::IStatus&) override { return false; }

    // Recognises the kind of metafile by its header, checks its records and
    // plays it into the sink: its statistics, the loader name, its properties
    // (enhanced and placeable metafiles), then the page. The drawing's size:
    // an enhanced metafile's frame, a placeable metafile's bounding box (the
    // statistics and properties give it uncapped) through the screen's pixels
    // per millimetre (QV::Platform::GetScreenDeviceCaps); 640 × 480 for a plain
    // one. False for bytes that are no metafile, a drawing of no size, or a
    // surface or page that cannot be made, or a cancel the status gives
    // before the drawing or between its rows; true once the page is delivered.
    bool PlayMetaFileBytes(std::span<const uint8_t> bytes, QV::IImageStream& sink, QV::IStatus& status);
};
