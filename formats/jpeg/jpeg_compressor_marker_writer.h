// libjpeg's side of the metadata segments: writing them into a compressor, and
// taking the kept segments and the reassembled ICC profile from a
// decompressor. The JPEG loader and the lossless transformations use these
// with the rules of jpeg_meta_data.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "formats/jpeg/jpeg_library.h"
#include "formats/jpeg/jpeg_meta_data.h"

namespace QV {

// Writes segments into a compressor between jpeg_start_compress (or
// jpeg_write_coefficients) and the first scanline. Failures (a body longer
// than one segment holds, a profile of more than 255 chunks) go through the
// compressor's error exit with the library's own message.
class JpegCompressorMarkerWriter final : public IJpegMarkerWriter {
public:
    // `orientation`: the EXIF orientation of the image being written.
    JpegCompressorMarkerWriter(jpeg_compress_struct& compressor, int orientation)
        : m_compressor(compressor), m_orientation(orientation)
    {
    }

    int ImageWidth() const override { return static_cast<int>(m_compressor.image_width); }
    int ImageHeight() const override { return static_cast<int>(m_compressor.image_height); }
    int ImageOrientation() const override { return m_orientation; }
    void WriteMarker(int marker, const uint8_t* data, std::size_t length) override;
    void WriteIccProfile(const uint8_t* data, std::size_t length) override;

private:
    jpeg_compress_struct& m_compressor;
    int m_orientation;
};

// The segments the decompressor kept (jpeg_save_markers), in file order; they
// point into the decompressor's memory and live as long as it keeps them.
std::vector<JpegSegment> KeptJpegSegments(const jpeg_decompress_struct& decompressor);

// The ICC profile that the kept APP2 chunks carry, joined in chunk order
// (after jpeg_read_header, with APP2 kept). An entry of kind 5 without blob
// when there is none, or when its chunks do not fit together (the library
// then emits a warning).
MetaData ReadJpegIccProfile(jpeg_decompress_struct& decompressor);

} // namespace QV
