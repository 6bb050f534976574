#include "formats/jpeg/jpeg_compressor_marker_writer.h"

#include <cstdlib>
#include <memory>

namespace QV {
namespace {

constexpr std::size_t kIccMaxBytes = kJpegIccMaxChunks * (kJpegMaxSegmentData - kJpegIccChunkHeaderBytes);

void Fail(jpeg_compress_struct& compressor, int code)
{
    compressor.err->msg_code = code;
    (*compressor.err->error_exit)(reinterpret_cast<j_common_ptr>(&compressor));
}

} // namespace

void JpegCompressorMarkerWriter::WriteMarker(int marker, const uint8_t* data, std::size_t length)
{
    // The library takes an unsigned int: a longer body must not wrap into a short one.
    if (length > kJpegMaxSegmentData) {
        Fail(m_compressor, JERR_BAD_LENGTH);
        return;
    }
    jpeg_write_marker(&m_compressor, marker, data, static_cast<unsigned int>(length));
}

void JpegCompressorMarkerWriter::WriteIccProfile(const uint8_t* data, std::size_t length)
{
    // Past 255 chunks the library's chunk count would wrap and the profile
    // could not be read back.
    if (length > kIccMaxBytes) {
        Fail(m_compressor, JERR_BAD_LENGTH);
        return;
    }
    jpeg_write_icc_profile(&m_compressor, data, static_cast<unsigned int>(length));
}

std::vector<JpegSegment> KeptJpegSegments(const jpeg_decompress_struct& decompressor)
{
    std::vector<JpegSegment> segments;
    for (jpeg_saved_marker_ptr m = decompressor.marker_list; m != nullptr; m = m->next)
        segments.push_back({static_cast<int>(m->marker), m->data, m->data_length});
    return segments;
}

MetaData ReadJpegIccProfile(jpeg_decompress_struct& decompressor)
{
    MetaData entry(MetaDataIcc);
    JOCTET* profile = nullptr;
    unsigned int length = 0;
    if (!jpeg_read_icc_profile(&decompressor, &profile, &length))
        return entry;
    // The library allocates the joined profile with malloc.
    const std::unique_ptr<JOCTET, decltype(&std::free)> owner(profile, &std::free);
    entry.Data.Assign(length, profile);
    return entry;
}

} // namespace QV
