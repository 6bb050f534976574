/*
 * Checks how JPEG APPn segments are recognised, sorted into IPTC, XMP, EXIF and ICC data, and
 * written again from metadata entries. The reading tests build segment bodies by hand from
 * signatures, Photoshop resource blocks and IPTC datasets, then compare the extracted bytes. The
 * writing tests send entries to a RecordingMarkerWriter, examine the recorded segments byte by
 * byte, and in several cases feed them back through SortJpegSegments to close the circle. Segments
 * point at bytes they do not own, so the byte vectors must outlive them.
 */
#include "formats/jpeg/jpeg_meta_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "formats/exif_block_builder.h"
#include "formats/exif_quick_reader.h"
#include "formats/fixture_bytes.h"
#include "formats/recording_marker_writer.h"
#include "imaging/heap_balance.h"

namespace QV {
namespace {

using Bytes = std::vector<uint8_t>;
using Test::RecordingMarkerWriter;
using ExifBuilder = QV::Test::ExifBlockBuilder;
using ExifEntry = QV::Test::ExifEntry;

// Both signatures include their terminating zero, and the explicit lengths 29 and 14 keep it;
// built from the literal alone, the strings would lose it and no longer match.
const std::string kXmp("http://ns.adobe.com/xap/1.0/\0", 29);
const std::string kPhotoshop("Photoshop 3.0\0", 14);

Bytes B(const std::string& s) { return Bytes(s.begin(), s.end()); }

Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// One image-resource block: "8BIM", id, Pascal name padded to even, size, data padded to even.
Bytes Resource(uint16_t id, const Bytes& data, const std::string& name = "")
{
    // The length byte of the name counts towards its padding: an empty name takes 2 bytes, "ab"
    // takes 4. An unnamed block thus has 12 bytes before its data. The size field gives the
    // unpadded length, so 3 data bytes are announced as 3 but occupy 4.
    Bytes r = B("8BIM");
    r.push_back(static_cast<uint8_t>(id >> 8));
    r.push_back(static_cast<uint8_t>(id));
    r.push_back(static_cast<uint8_t>(name.size()));
    r.insert(r.end(), name.begin(), name.end());
    if ((name.size() + 1) % 2)
        r.push_back(0);
    const uint32_t n = static_cast<uint32_t>(data.size());
    r.insert(r.end(), {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)});
    r.insert(r.end(), data.begin(), data.end());
    if (data.size() % 2)
        r.push_back(0);
    return r;
}

// Builds one IPTC dataset with a five-byte header: marker, record, number, and a two-byte length
// with the high byte first. Dataset(2, 25, "sea") is 1C 02 19 00 03 followed by the three letters.
Bytes Dataset(int record, int number, const std::string& value)
{
    Bytes d(5 + value.size());
    d[0] = 0x1C;
    d[1] = uint8_t(record);
    d[2] = uint8_t(number);
    d[3] = uint8_t(value.size() >> 8);
    d[4] = uint8_t(value.size());
    std::copy(value.begin(), value.end(), d.begin() + 5);
    return d;
}

Bytes BlobBytes(const MetaData& entry) { return Bytes(entry.Data.Data(), entry.Data.Data() + entry.Data.Size()); }

// Borrows the bytes without copying them, so data must be a vector that outlives the segment, not
// a temporary.
JpegSegment Segment(int marker, const Bytes& data) { return {marker, data.data(), data.size()}; }

// Many rows sit on either side of a limit. A Photoshop segment counts from 25 bytes, one more than
// its 14-byte signature and 10 others; XMP needs at least one byte after its 29-byte signature; an
// ICC segment needs the 12-byte signature and both chunk numbers, 14 bytes in all.
TEST(JpegSegmentTests, WhichTestHolds)
{
    enum Kind { None, Iptc, Xmp, Icc, Exif };
    const struct {
        const char* name;
        int marker;
        Bytes data;
        Kind kind;
    } cases[] = {
        {"Photoshop APP13 of 24 bytes", kJpegApp13, Join({B(kPhotoshop), Bytes(10, 0)}), None},
        {"Photoshop APP13 of 25 bytes", kJpegApp13, Join({B(kPhotoshop), Bytes(11, 0)}), Iptc},
        {"APP13 of another version", kJpegApp13, Join({B("Photoshop 2.5"), Bytes(20, 0)}), None},
        {"Photoshop bytes in APP12", 0xEC, Join({B(kPhotoshop), Bytes(20, 0)}), None},
        {"XMP signature alone", kJpegApp1, B(kXmp), None},
        {"XMP signature and one byte", kJpegApp1, Join({B(kXmp), B("<")}), Xmp},
        {"XMP namespace without its zero", kJpegApp1, B("http://ns.adobe.com/xap/1.0/ <x:xmpmeta"), None},
        {"Exif and one byte", kJpegApp1, B(std::string("Exif\0", 5)), Exif},
        {"Exif alone", kJpegApp1, B("Exif"), None},
        {"Exif in APP2", kJpegApp2, B(std::string("Exif\0\0MM", 8)), None},
        {"ICC chunk header", kJpegApp2, B(std::string("ICC_PROFILE\0\1\1", 14)), Icc},
        {"ICC signature cut short", kJpegApp2, B(std::string("ICC_PROFILE\0\1", 13)), None},
        {"FlashPix extension", kJpegApp2, B(std::string("FPXR\0\0\1\0\0\0\0\0\0\0\0\0", 16)), None},
        {"multi-picture format", kJpegApp2, B(std::string("MPF\0II*\0\x08\0\0\0", 12)), None},
    };
    for (const auto& c : cases) {
        // Each row goes through all four tests, so a segment claimed by one must also be refused
        // by the other three.
        const JpegSegment s = Segment(c.marker, c.data);
        EXPECT_EQ(IsJpegIptcMarker(s), c.kind == Iptc) << c.name;
        EXPECT_EQ(IsJpegXmpMarker(s), c.kind == Xmp) << c.name;
        EXPECT_EQ(IsJpegIccMarker(s), c.kind == Icc) << c.name;
        EXPECT_EQ(IsJpegExifMarker(s), c.kind == Exif) << c.name;
    }
}

TEST(ReadJpegIptcMarker, ResourceBlocksAreWalkedToTheApplicationRecord)
{
    // The record is 18 bytes: 9 for "Head", 8 for "sea" and a closing zero. Its resource is
    // therefore 30 bytes, 12 of header and 18 of data, with no padding.
    const Bytes record2 = Join({Dataset(2, 105, "Head"), Dataset(2, 25, "sea"), {0}});
    const Bytes resource = Resource(0x0404, record2);
    // Cuts a byte range out of the resource. part(0, 20) is the header with the first 8 data
    // bytes, and part(20, 30) the other 10, so the split falls inside the first dataset and the
    // reader has to join the segments before parsing. Leaving off the last 4 bytes keeps 14 of the
    // 18 announced data bytes, and those 14 are what is expected back.
    auto part = [&resource](std::size_t from, std::size_t to) {
        return Bytes(resource.begin() + static_cast<std::ptrdiff_t>(from), resource.begin() + static_cast<std::ptrdiff_t>(to));
    };
    const struct {
        const char* name;
        std::vector<Bytes> run;  // segment bodies
        Bytes expected;
    } cases[] = {
        {"one IPTC resource", {Join({B(kPhotoshop), Resource(0x0404, record2)})}, record2},
        {"record 1 before record 2: its coded character set stays",
         {Join({B(kPhotoshop), Resource(0x0404, Join({Dataset(1, 0, "\x00\x04"), Dataset(1, 90, "\x1B%G"), record2}))})},
         Join({Dataset(1, 90, "\x1B%G"), record2})},
        {"only record 1", {Join({B(kPhotoshop), Resource(0x0404, Dataset(1, 90, "\x1B%G"))})}, {}},
        {"no IPTC resource", {Join({B(kPhotoshop), Resource(0x03ED, Bytes(16, 1))})}, {}},
        {"IPTC bytes inside another resource are no IPTC",
         {Join({B(kPhotoshop), Resource(0x0409, Dataset(2, 105, "Thumb")), Resource(0x0404, record2)})}, record2},
        {"named resources, odd and even names",
         {Join({B(kPhotoshop), Resource(0x03ED, Bytes(3, 1), "ab"), Resource(0x0404, record2, "iptc")})}, record2},
        {"one resource split over two segments",
         {Join({B(kPhotoshop), part(0, 20)}), Join({B(kPhotoshop), part(20, resource.size())})},
         record2},
        {"a resource cut short keeps its well-formed datasets",
         {Join({B(kPhotoshop), part(0, resource.size() - 4)})},
         Bytes(record2.begin(), record2.end() - 4)},
        {"bytes that are no resource", {Join({B(kPhotoshop), Bytes(11, 0x1C)})}, {}},
    };
    // The segments borrow the bodies held in the table, which stay alive for the whole loop. The
    // kind is checked on rows without IPTC too, because an empty result must still say what it is.
    for (const auto& c : cases) {
        std::vector<JpegSegment> run;
        for (const Bytes& body : c.run)
            run.push_back(Segment(kJpegApp13, body));
        const MetaData entry = ReadJpegIptcMarker(run);
        EXPECT_EQ(entry.Kind, MetaDataIptc) << c.name;
        EXPECT_EQ(BlobBytes(entry), c.expected) << c.name;
    }
}

TEST(SortJpegSegments, WhichSegmentsTheImageKeeps)
{
    const Bytes iptcA = Join({B(kPhotoshop), Resource(0x0404, Dataset(2, 105, "A"))});
    const Bytes iptcB = Join({B(kPhotoshop), Resource(0x0404, Dataset(2, 105, "B"))});
    const Bytes resolution = Join({B(kPhotoshop), Resource(0x03ED, Bytes(16, 1))});
    const Bytes xmp1 = Join({B(kXmp), B("<one/>")});
    const Bytes xmp2 = Join({B(kXmp), B("<two/>")});
    const Bytes exif1 = B(std::string("Exif\0\0one", 9));
    const Bytes exif2 = B(std::string("Exif\0\0two", 9));
    const Bytes icc = B(std::string("ICC_PROFILE\0\1\1abcd", 18));
    const Bytes jfxx = B(std::string("JFXX\0\x10", 6));
    const Bytes xmpSignatureOnly = B(kXmp);
    // The order matters. The second Photoshop segment is separated from the first by others, so B
    // replaces A instead of being appended to it, and the later XMP replaces the earlier one. The
    // bare XMP signature that follows must not displace "<two/>", and Photoshop bytes under APP1
    // must not count as IPTC.
    const std::vector<JpegSegment> segments = {
        Segment(0xE0, jfxx),       Segment(kJpegApp1, exif1), Segment(kJpegApp13, iptcA), Segment(kJpegApp1, xmp1),
        Segment(kJpegApp2, icc),   Segment(kJpegApp1, exif2), Segment(kJpegApp1, xmp2),   Segment(kJpegApp13, iptcB),
        Segment(kJpegApp1, xmpSignatureOnly), Segment(kJpegApp1, jfxx), Segment(kJpegApp1, resolution),
    };
    // A Photoshop segment after other segments starts a run of its own; one
    // without IPTC does not hide the IPTC of an earlier run.
    std::vector<JpegSegment> withResolution = segments;
    // The last segment before this one is an APP1, so the addition does not join the run that
    // holds B.
    withResolution.push_back(Segment(kJpegApp13, resolution));

    const std::vector<JpegSegment>* lists[] = {&segments, &withResolution};
    for (const std::vector<JpegSegment>* list : lists) {
        const JpegSegmentMetaData found = SortJpegSegments(*list);
        EXPECT_EQ(BlobBytes(found.Iptc), Dataset(2, 105, "B"));
        // XMP comes back without its signature, while the EXIF blocks below keep theirs. All EXIF
        // segments are kept, in file order.
        EXPECT_EQ(BlobBytes(found.Xmp), B("<two/>"));
        EXPECT_EQ(found.Xmp.Kind, MetaDataXmp);
        ASSERT_EQ(found.Exif.size(), 2u);
        EXPECT_EQ(BlobBytes(found.Exif[0]), exif1);
        EXPECT_EQ(BlobBytes(found.Exif[1]), exif2);
        EXPECT_EQ(found.Exif[1].Kind, MetaDataExif);
    }

    // An empty list is valid input and gives empty entries, with the IPTC kind still set.
    const JpegSegmentMetaData none = SortJpegSegments({});
    EXPECT_TRUE(none.Iptc.Data.IsEmpty());
    EXPECT_EQ(none.Iptc.Kind, MetaDataIptc);
    EXPECT_TRUE(none.Xmp.Data.IsEmpty());
}

class WriteJpegMetaDataTest : public QV::Test::HeapBalanced {};

TEST_F(WriteJpegMetaDataTest, IptcIsWrittenInPiecesAndReadBackWhole)
{
    // Each segment is 26 bytes of signature and resource header, up to 65500 bytes of data, and a
    // zero when that piece is odd. So 3 and 4 bytes both give 30, and 65501 gives 65526 for the
    // full piece and 26 + 1 + 1 = 28 for the rest.
    const struct {
        std::size_t bytes;
        std::vector<std::size_t> segmentLengths;
    } cases[] = {
        {3, {30}},
        {4, {30}},
        {65500, {65526}},
        {65501, {65526, 28}},
        {131001, {65526, 65526, 28}},
    };
    for (const auto& c : cases) {
        // Datasets of 1000 bytes, so that pieces end inside a dataset.
        Bytes iptc;
        const Bytes keyword = Dataset(2, 25, std::string(995, 'k'));
        while (iptc.size() < c.bytes)
            iptc.insert(iptc.end(), keyword.begin(), keyword.end());
        // Cuts the last dataset off at the exact length; 65500 bytes, for example, end 500 bytes
        // into the 66th dataset.
        iptc.resize(c.bytes);
        RecordingMarkerWriter writer;
        WriteJpegMetaData(QV::Test::MetaDataEntry(MetaDataIptc, iptc), writer);
        ASSERT_EQ(writer.Segments.size(), c.segmentLengths.size()) << c.bytes;
        std::size_t at = 0;
        for (std::size_t i = 0; i < writer.Segments.size(); ++i) {
            const Bytes& s = writer.Segments[i].Data;
            EXPECT_EQ(writer.Segments[i].Marker, kJpegApp13);
            EXPECT_EQ(s.size(), c.segmentLengths[i]) << c.bytes << " segment " << i;
            // Recomputes the expected piece from the bytes still to come, independently of the
            // segment's own size field.
            const std::size_t piece = std::min<std::size_t>(65500, c.bytes - at);
            // Two zeros stand for the empty padded name, then the size in four bytes. Its upper
            // two are zero because a piece never exceeds 65500, which is FF DC in the lower two.
            const Bytes header = Join({B(kPhotoshop), B("8BIM\x04\x04"), {0, 0, 0, 0, uint8_t(piece >> 8), uint8_t(piece)}});
            EXPECT_EQ(Bytes(s.begin(), s.begin() + 26), header) << c.bytes << " segment " << i;
            EXPECT_EQ(Bytes(s.begin() + 26, s.begin() + 26 + static_cast<std::ptrdiff_t>(piece)),
                      Bytes(iptc.begin() + static_cast<std::ptrdiff_t>(at), iptc.begin() + static_cast<std::ptrdiff_t>(at + piece)));
            // The filler byte is not counted in the size field, so a reader that trusts that field
            // leaves it out when joining pieces.
            if (piece % 2) {
                EXPECT_EQ(s.back(), 0);
            }
            at += piece;
        }
        // A few bytes are no dataset yet, and are not read back.
        if (c.bytes >= keyword.size()) {
            // The recorded segments follow one another directly, so they form a single run and
            // their pieces are joined again.
            EXPECT_EQ(BlobBytes(SortJpegSegments(writer.Kept()).Iptc), iptc) << c.bytes;
        }
    }
}

TEST_F(WriteJpegMetaDataTest, ExifGetsTheWritersSizeAndOrientationOnACopy)
{
    ExifBuilder b(true);
    // The pointer to the EXIF directory starts as 0 and is patched below, once the second
    // directory has been appended and its offset is known.
    const uint32_t ifd0 = b.AppendDirectory({ExifEntry::Short(274, 6), ExifEntry::Long(34665, 0)});
    b.SetFirstDirectory(ifd0);
    b.Put32(ExifBuilder::ValueField(ifd0, 1),
            b.AppendDirectory({ExifEntry::Long(40962, 4000), ExifEntry::Long(40963, 3000)}));
    const MetaData exif = QV::Test::MetaDataEntry(MetaDataExif, b.Block());
    const Bytes original = BlobBytes(exif);

    // The block starts with 4000 x 3000 and orientation 6, the writer has 3000 x 4000. Even in the
    // round with orientation 6 the size differs, so the written bytes must differ from the
    // original both times.
    for (int orientation : {1, 6}) {
        RecordingMarkerWriter writer(3000, 4000, orientation);
        WriteJpegMetaData(exif, writer);
        ASSERT_EQ(writer.Segments.size(), 1u);
        EXPECT_EQ(writer.Segments[0].Marker, kJpegApp1);
        Bytes expected = original;
        UpdateExifDimensions(expected.data(), expected.size(), 3000, 4000, orientation);
        EXPECT_EQ(writer.Segments[0].Data, expected);
        EXPECT_NE(writer.Segments[0].Data, original);
        // Reads the orientation back with the EXIF reader, so the check does not rest on
        // UpdateExifDimensions alone, which also produced the expected bytes.
        ImageProperties properties;
        ReadExifProperties(writer.Segments[0].Data.data(), writer.Segments[0].Data.size(), properties);
        EXPECT_EQ(properties.Orientation, orientation);
    }
    // The update changes bytes in place, so it has to work on a copy: the entry belongs to the
    // image and may be written again.
    EXPECT_EQ(BlobBytes(exif), original);
}

TEST_F(WriteJpegMetaDataTest, XmpIccAndTheKindsThatWriteNothing)
{
    RecordingMarkerWriter writer;
    WriteJpegMetaData(QV::Test::MetaDataEntry(MetaDataXmp, B("<x:xmpmeta/>")), writer);
    // A profile goes to the writer whole, through a separate call from the segments, and is
    // recorded in IccProfiles. Dividing it into chunks is left to the writer.
    WriteJpegMetaData(QV::Test::MetaDataEntry(MetaDataIcc, B("profile")), writer);
    // Entries without data must not produce a segment that consists of a signature alone.
    for (int kind : {MetaDataIptc, MetaDataExif, MetaDataIcc, MetaDataXmp})
        WriteJpegMetaData(MetaData(kind), writer);
    WriteJpegMetaData(QV::Test::MetaDataEntry(MetaDataJpegFile, B("\xFF\xD8\xFF\xD9")), writer);
    WriteJpegMetaData(QV::Test::MetaDataEntry(MetaDataPngFile, B("png")), writer);
    WriteJpegMetaData(QV::Test::MetaDataEntry(MetaDataLoaderOwn, B("own")), writer);

    // Nine entries were passed in, and only the first two may leave a trace: one segment for the
    // XMP and one profile for the ICC data.
    ASSERT_EQ(writer.Segments.size(), 1u);
    EXPECT_EQ(writer.Segments[0].Marker, kJpegApp1);
    EXPECT_EQ(writer.Segments[0].Data, Join({B(kXmp), B("<x:xmpmeta/>")}));
    EXPECT_EQ(BlobBytes(SortJpegSegments(writer.Kept()).Xmp), B("<x:xmpmeta/>"));
    ASSERT_EQ(writer.IccProfiles.size(), 1u);
    EXPECT_EQ(writer.IccProfiles[0], B("profile"));
}

} // namespace
} // namespace QV
