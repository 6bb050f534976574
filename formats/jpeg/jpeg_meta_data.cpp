#include "formats/jpeg/jpeg_meta_data.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "base/referenced.h"
#include "formats/exif_quick_reader.h"
#include "formats/image_loader.h"
#include "formats/iptc_records.h"
#include "formats/photoshop_resources.h"

namespace QV {
namespace {

constexpr char kXmpSignature[kJpegXmpSignatureBytes + 1] = "http://ns.adobe.com/xap/1.0/";  // with its zero
constexpr char kPhotoshopSignature[] = "Photoshop 3.0";  // 13 bytes and a zero
constexpr std::size_t kPhotoshopSignatureBytes = 14;
constexpr std::size_t kIptcTestBytes = 12;  // "Photoshop 3."
constexpr std::size_t kIptcMinimumBytes = 25;

bool StartsWith(const JpegSegment& segment, const char* bytes, std::size_t count)
{
    return segment.Length >= count && std::memcmp(segment.Data, bytes, count) == 0;
}

// A Photoshop segment that may continue the resource blocks of the one before.
bool IsPhotoshopSegment(const JpegSegment& segment)
{
    return segment.Marker == kJpegApp13 && StartsWith(segment, kPhotoshopSignature, kPhotoshopSignatureBytes);
}

} // namespace

bool IsJpegIptcMarker(const JpegSegment& segment)
{
    return segment.Marker == kJpegApp13 && segment.Length >= kIptcMinimumBytes &&
           StartsWith(segment, kPhotoshopSignature, kIptcTestBytes);
}

bool IsJpegXmpMarker(const JpegSegment& segment)
{
    return segment.Marker == kJpegApp1 && segment.Length > kJpegXmpSignatureBytes &&
           StartsWith(segment, kXmpSignature, kJpegXmpSignatureBytes);
}

bool IsJpegIccMarker(const JpegSegment& segment)
{
    // FlashPix and multi-picture segments are APP2 as well, but no profile.
    return segment.Marker == kJpegApp2 && segment.Length >= kJpegIccChunkHeaderBytes &&
           StartsWith(segment, kJpegIccSignature, sizeof kJpegIccSignature);
}

bool IsJpegExifMarker(const JpegSegment& segment)
{
    return segment.Marker == kJpegApp1 && segment.Length >= 5 && StartsWith(segment, "Exif", 4);
}

MetaData ReadJpegIptcMarker(std::span<const JpegSegment> run)
{
    // The resource blocks continue from one segment to the next, so the
    // bodies after their signatures are read as one.
    std::vector<uint8_t> resources;
    for (const JpegSegment& segment : run) {
        const std::size_t skip = IsPhotoshopSegment(segment) ? kPhotoshopSignatureBytes : segment.Length;
        resources.insert(resources.end(), segment.Data + skip, segment.Data + segment.Length);
    }
    // Every IPTC resource in order: long IPTC data is written as one
    // resource per segment.
    std::vector<uint8_t> iptc;
    PhotoshopResourceReader reader(resources.data(), resources.size());
    PhotoshopResource resource;
    while (reader.Next(resource)) {
        if (resource.Id == kPhotoshopIptcResource)
            iptc.insert(iptc.end(), resource.Data, resource.Data + resource.Length);
    }
    MetaData entry(MetaDataIptc);
    const std::size_t first = FindIptcApplicationRecord(iptc.data(), iptc.size());
    if (first >= iptc.size())
        return entry;
    // Of the envelope before it only the coded character set stays: it says
    // how the texts are encoded.
    std::vector<uint8_t> kept;
    IptcDatasetReader envelope(iptc.data(), first);
    IptcDataset dataset;
    while (envelope.Next(dataset)) {
        if (dataset.Record == 1 && dataset.Number == 90)
            kept.assign(iptc.begin() + static_cast<std::ptrdiff_t>(dataset.Offset),
                        iptc.begin() + static_cast<std::ptrdiff_t>(dataset.End()));
    }
    kept.insert(kept.end(), iptc.begin() + static_cast<std::ptrdiff_t>(first), iptc.end());
    entry.Data.Assign(kept.size(), kept.data());
    return entry;
}

MetaData ReadJpegXmpMarker(const JpegSegment& segment)
{
    MetaData entry(MetaDataXmp);
    if (segment.Length > kJpegXmpSignatureBytes)
        entry.Data.Assign(segment.Length - kJpegXmpSignatureBytes, segment.Data + kJpegXmpSignatureBytes);
    return entry;
}

MetaData ReadJpegExifMarker(const JpegSegment& segment)
{
    MetaData entry(MetaDataExif);
    entry.Data.Assign(segment.Length, segment.Data);
    return entry;
}

JpegSegmentMetaData SortJpegSegments(std::span<const JpegSegment> segments)
{
    JpegSegmentMetaData found;
    std::size_t i = 0;
    while (i < segments.size()) {
        const JpegSegment& segment = segments[i];
        if (IsJpegIptcMarker(segment)) {
            std::size_t end = i + 1;
            while (end < segments.size() && IsPhotoshopSegment(segments[end]))
                ++end;
            MetaData iptc = ReadJpegIptcMarker(segments.subspan(i, end - i));
            // A Photoshop segment with other resources only (a resolution,
            // say) does not hide the IPTC of an earlier one.
            if (!iptc.Data.IsEmpty() || found.Iptc.Data.IsEmpty())
                found.Iptc = std::move(iptc);
            i = end;
            continue;
        }
        // ICC chunks (APP2) are passed over: the codec joins them into the profile.
        if (IsJpegXmpMarker(segment))
            found.Xmp = ReadJpegXmpMarker(segment);
        else if (IsJpegExifMarker(segment))
            found.Exif.push_back(ReadJpegExifMarker(segment));
        ++i;
    }
    return found;
}

void WriteJpegMetaData(const MetaData& entry, IJpegMarkerWriter& writer)
{
    if (entry.Data.Size() == 0)
        return;
    switch (entry.Kind) {
    case MetaDataIptc:
        WriteJpegIptcMarker(entry.Data, writer);
        break;
    case MetaDataExif:
        WriteJpegExifMarker(entry.Data, writer);
        break;
    case MetaDataIcc:
        WriteJpegIccMarker(entry.Data, writer);
        break;
    case MetaDataXmp:
        WriteJpegXmpMarker(entry.Data, writer);
        break;
    default:
        break;
    }
}

void WriteJpegIptcMarker(const Blob& iptc, IJpegMarkerWriter& writer)
{
    const std::size_t size = iptc.Size();
    if (size == 0)
        return;
    CountedBytes buffer(AllocByteBuffer(kJpegIptcHeaderBytes + kJpegIptcPieceBytes + 1));
    uint8_t* segment = buffer.get();
    // "Photoshop 3.0", 0, "8BIM", resource 0x0404, an empty name padded to
    // two bytes, then the piece's length in four bytes, big-endian.
    std::memcpy(segment, kPhotoshopSignature, kPhotoshopSignatureBytes);
    std::memcpy(segment + 14, "8BIM\x04\x04\x00\x00", 8);
    for (std::size_t at = 0; at < size; at += kJpegIptcPieceBytes) {
        const std::size_t piece = std::min(kJpegIptcPieceBytes, size - at);
        segment[22] = 0;
        segment[23] = 0;
        segment[24] = static_cast<uint8_t>(piece >> 8);
        segment[25] = static_cast<uint8_t>(piece);
        std::memcpy(segment + kJpegIptcHeaderBytes, iptc.Data() + at, piece);
        std::size_t length = kJpegIptcHeaderBytes + piece;
        if (piece & 1)
            segment[length++] = 0;
        writer.WriteMarker(kJpegApp13, segment, length);
    }
}

void WriteJpegExifMarker(const Blob& exif, IJpegMarkerWriter& writer)
{
    const std::size_t size = exif.Size();
    if (size == 0)
        return;
    CountedBytes copy(AllocByteBuffer(size));
    std::memcpy(copy.get(), exif.Data(), size);
    UpdateExifDimensions(copy.get(), size, writer.ImageWidth(), writer.ImageHeight(), writer.ImageOrientation());
    writer.WriteMarker(kJpegApp1, copy.get(), size);
}

void WriteJpegIccMarker(const Blob& icc, IJpegMarkerWriter& writer)
{
    if (icc.Size() > 0)
        writer.WriteIccProfile(icc.Data(), icc.Size());
}

void WriteJpegXmpMarker(const Blob& xmp, IJpegMarkerWriter& writer)
{
    const std::size_t size = xmp.Size();
    if (size == 0)
        return;
    CountedBytes copy(AllocByteBuffer(kJpegXmpSignatureBytes + size));
    std::memcpy(copy.get(), kXmpSignature, kJpegXmpSignatureBytes);
    std::memcpy(copy.get() + kJpegXmpSignatureBytes, xmp.Data(), size);
    writer.WriteMarker(kJpegApp1, copy.get(), kJpegXmpSignatureBytes + size);
}

} // namespace QV
