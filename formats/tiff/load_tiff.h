// Reads and writes TIFF files through libtiff over the program's own streams.
// Every directory becomes a page; the layouts the plain strip reader cannot
// decode (tiles, separate planes, YCbCr, CMYK, 16-bit samples, LogLuv) go
// through libtiff's RGBA reader. Chosen by CLoadAny through the format registry.
#pragma once

#include <optional>
#include <string>

#include "formats/built_in_formats.h"
#include "formats/image_loader.h"

// No settings and no options dialog. IPTC (in a Photoshop resource and in the
// standard IPTC tag), XMP and ICC travel in their tags; EXIF as the file's EXIF
// directory (with its interoperability directory) and GPS directory, with the
// make, model and other texts of the first directory. The
// first directory's orientation turns the picture as a JPEG's does.
class CLoadTiff : public CLoad<CLoadTiff> {
public:
    static constexpr const FormatRow& kFormat = kTiffFormat;

    // False when the stream does not start with a TIFF header (another
    // format's bytes); QV::invalid_file with libtiff's message ("TIFF: ...")
    // when no directory gave a page; otherwise true with every page decoded,
    // the last one possibly ended early (a strip that fails, the status
    // cancelled, a later directory refused). The name is not used.
    bool Read(const std::wstring& name, QV::IStreamIn& stream, QV::IImageStream& sink, QV::IStatus& status) override;
    // The date of the EXIF directory the first directory names, as Read gives
    // it with the first page; libtiff reads the directories, no strip or tile.
    QV::MetaDataDate ReadDateTaken(QV::IStreamIn& stream, FILETIME& taken) override;
    // The first directory's bits per sample, whether it is grey, colour or
    // paletted, its compression and predictor, which Write keeps for WriteAs
    // where it can.
    std::optional<QV::SourceEncoding> ReadEncoding(QV::IStreamIn& stream) override;
    // Writes every page as one directory. The TIFF is put together in memory
    // (libtiff reads back what it wrote to link the directories) and then
    // written to the stream; false, with nothing written, for an image without
    // pages or with a page of an unknown format, and false when any write fails.
    bool Write(const std::wstring& name, QV::IStreamOut& stream, const QV::Image& image, QV::IStatus& status) override;
};
