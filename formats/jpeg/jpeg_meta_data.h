// How JPEG application segments become an image's metadata entries and back:
// IPTC in APP13 (Photoshop resource 0x0404), EXIF and XMP in APP1, the ICC
// profile in APP2. The JPEG loader, the JPEG writer and the lossless
// transformations use these rules; they need no codec, except the ICC profile,
// which the codec reassembles and splits
// (jpeg_compressor_marker_writer.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "imaging/meta_data.h"

namespace QV {

constexpr int kJpegApp1 = 0xE1;
constexpr int kJpegApp2 = 0xE2;
constexpr int kJpegApp13 = 0xED;

// The longest body one segment can carry (its length field counts itself).
constexpr std::size_t kJpegMaxSegmentData = 65533;
// IPTC data is written in pieces of at most this many bytes, one per APP13.
constexpr std::size_t kJpegIptcPieceBytes = 65500;
constexpr std::size_t kJpegIptcHeaderBytes = 26;  // "Photoshop 3.0", 0, "8BIM", 0x0404, empty name, length
constexpr std::size_t kJpegXmpSignatureBytes = 29;
// An ICC profile travels in APP2 chunks: "ICC_PROFILE", 0, the chunk's number
// from 1, the chunk count; at most 255 chunks.
constexpr char kJpegIccSignature[] = "ICC_PROFILE";  // with its zero: 12 bytes
constexpr std::size_t kJpegIccChunkHeaderBytes = sizeof kJpegIccSignature + 2;
constexpr std::size_t kJpegIccMaxChunks = 255;  // the chunk count is one byte

// A segment as the decoder kept it.
struct JpegSegment {
    int Marker = 0;  // 0xE0 + n for APPn
    const uint8_t* Data = nullptr;
    std::size_t Length = 0;  // the segment's length field minus its own two bytes
};

// Where a writer's segments go: after the codec's own JFIF or Adobe header and
// before the first scan. The JPEG writer's is the compressor (libjpeg).
class IJpegMarkerWriter {
public:
    virtual ~IJpegMarkerWriter() = default;

    // The image being written: its pixel size, and the EXIF orientation it
    // still has (1 once its pixels were turned upright).
    virtual int ImageWidth() const = 0;
    virtual int ImageHeight() const = 0;
    virtual int ImageOrientation() const = 0;
    // One segment; a body longer than kJpegMaxSegmentData fails the write
    // with the codec's error.
    virtual void WriteMarker(int marker, const uint8_t* data, std::size_t length) = 0;
    // A whole ICC profile, split into as many APP2 chunks as it needs.
    virtual void WriteIccProfile(const uint8_t* data, std::size_t length) = 0;
};

// Segment tests.
bool IsJpegIptcMarker(const JpegSegment& segment);  // APP13, at least 25 bytes, "Photoshop 3."
bool IsJpegXmpMarker(const JpegSegment& segment);   // APP1, more than 29 bytes, the XMP namespace and a zero
bool IsJpegIccMarker(const JpegSegment& segment);   // APP2 holding an ICC profile chunk
bool IsJpegExifMarker(const JpegSegment& segment);  // APP1, at least 5 bytes, "Exif"

// Segment to entry. The IPTC entry comes from a run of consecutive Photoshop
// APP13 segments (a long resource block continues from one to the next): the
// data of every resource 0x0404 in it, joined, from the first dataset of the
// application record on; an entry without blob when there is none.
MetaData ReadJpegIptcMarker(std::span<const JpegSegment> run);
MetaData ReadJpegXmpMarker(const JpegSegment& segment);   // the bytes after the signature
MetaData ReadJpegExifMarker(const JpegSegment& segment);  // the bytes unchanged, "Exif" first

// The entries a file's kept segments carry, taken in file order: the last
// run of Photoshop segments that holds IPTC, the last XMP segment, and every
// EXIF segment in order (the loader reads each into the image's properties and
// keeps the last). ICC chunks are the codec's to join (ReadJpegIccProfile);
// other segments carry nothing.
struct JpegSegmentMetaData {
    MetaData Iptc{MetaDataIptc};
    MetaData Xmp{MetaDataXmp};
    std::vector<MetaData> Exif;
};
JpegSegmentMetaData SortJpegSegments(std::span<const JpegSegment> segments);

// Entry to segments, by kind; an empty entry and every other kind (the kept
// JPEG file in particular) write nothing. Called for each entry of an image in
// list order. Throws std::bad_alloc when a working copy cannot be made.
void WriteJpegMetaData(const MetaData& entry, IJpegMarkerWriter& writer);
// One APP13 per piece of at most kJpegIptcPieceBytes: the 26-byte header with
// the piece's length, the piece, a zero byte when the piece's length is odd.
void WriteJpegIptcMarker(const Blob& iptc, IJpegMarkerWriter& writer);
// A copy with the writer's size and orientation (UpdateExifDimensions), as one APP1.
void WriteJpegExifMarker(const Blob& exif, IJpegMarkerWriter& writer);
// The profile, chunked by the writer.
void WriteJpegIccMarker(const Blob& icc, IJpegMarkerWriter& writer);
// The signature and the packet, as one APP1.
void WriteJpegXmpMarker(const Blob& xmp, IJpegMarkerWriter& writer);

} // namespace QV
