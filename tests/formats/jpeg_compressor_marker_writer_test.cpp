/*
 * Checks that metadata written into a JPEG while it is compressed can be read back from the
 * finished file. Most tests hand entries to WriteTestJpeg, open the resulting bytes with libjpeg
 * in ReadJpeg, and compare the sorted segments and the reassembled ICC profile with what went in.
 * Others push a segment past its size limit and expect an exception, or save the file to disk and
 * let exiftool judge it. Tests that need the large profile or exiftool skip themselves when it is
 * not installed.
 */
#include "formats/jpeg/jpeg_compressor_marker_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/file_fixtures.h"
#include "formats/exif_block_builder.h"
#include "formats/exif_quick_reader.h"
#include "formats/fixture_bytes.h"
#include "formats/jpeg_test_file.h"

namespace QV {
namespace {

using Bytes = std::vector<uint8_t>;

const char* const kLargeProfile = "/usr/share/color/icc/ITULab.icc";  // icc-profiles-free, 431756 bytes

// Takes the place of libjpeg's emit_message, so warnings and trace messages print nothing and do
// not stop the reading.
void SilentWarning(j_common_ptr, int) {}

using Test::WriteTestJpeg;
constexpr int kWidth = Test::kTestJpegWidth;
constexpr int kHeight = Test::kTestJpegHeight;

// Callers use this after the codec is destroyed, so nothing in it may point into the codec's
// memory. app2Segments counts APP2 segments of whatever content, not just ICC chunks.
struct ReadBack {
    JpegSegmentMetaData sorted;
    MetaData icc;
    int app2Segments = 0;
};

ReadBack ReadJpeg(const Bytes& file)
{
    struct Decompressor {
        jpeg_decompress_struct codec{};
        jpeg_error_mgr errors{};
        Decompressor()
        {
            codec.err = jpeg_std_error(&errors);
            errors.error_exit = Test::ThrowJpegLibraryError;
            errors.emit_message = SilentWarning;
            jpeg_create_decompress(&codec);
        }
        ~Decompressor() { jpeg_destroy_decompress(&codec); }
    } d;
    jpeg_mem_src(&d.codec, file.data(), file.size());
    // libjpeg skips APPn bodies unless told to keep them, so this has to come before
    // jpeg_read_header. The limit 0xFFFF is above the longest possible body, so none is cut short.
    for (int marker : {kJpegApp1, kJpegApp2, kJpegApp13})
        jpeg_save_markers(&d.codec, marker, 0xFFFF);
    jpeg_read_header(&d.codec, TRUE);
    ReadBack back;
    const std::vector<JpegSegment> segments = KeptJpegSegments(d.codec);
    back.sorted = SortJpegSegments(segments);
    for (const JpegSegment& s : segments)
        back.app2Segments += s.Marker == kJpegApp2;
    back.icc = ReadJpegIccProfile(d.codec);
    return back;
}

Bytes ReadFile(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty vector, which the callers take as the sign to
    // skip their test.
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Bytes BlobBytes(const MetaData& entry) { return Bytes(entry.Data.Data(), entry.Data.Data() + entry.Data.Size()); }

// Builds an IPTC dataset of record 2: a tag marker, record, number, and the value's length in two
// bytes, high byte first. Dataset(105, "Harbour") starts 1C 02 69 00 07. The length field limits
// values to what two bytes hold.
Bytes Dataset(int number, const std::string& value)
{
    Bytes d(5 + value.size());
    d[0] = 0x1C;
    d[1] = 2;
    d[2] = uint8_t(number);
    d[3] = uint8_t(value.size() >> 8);
    d[4] = uint8_t(value.size());
    std::copy(value.begin(), value.end(), d.begin() + 5);
    return d;
}

// Orientation 6 in IFD0, the pixel size as LONGs in the EXIF directory.
Bytes ExifBlock()
{
    Test::ExifBlockBuilder b(true);
    // The pointer to the EXIF directory (tag 34665) is first written as 0, since that directory
    // has no position yet; the Put32 below fills in the offset once it is appended.
    const uint32_t ifd0 = b.AppendDirectory({Test::ExifEntry::Short(274, 6), Test::ExifEntry::Long(34665, 0)});
    b.SetFirstDirectory(ifd0);
    b.Put32(Test::ExifBlockBuilder::ValueField(ifd0, 1),
            b.AppendDirectory({Test::ExifEntry::Long(40962, 4000), Test::ExifEntry::Long(40963, 3000)}));
    return b.Block();
}

const char kXmpPacket[] =
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
    "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title><rdf:Alt>"
    "<rdf:li xml:lang=\"x-default\">Evening</rdf:li></rdf:Alt></dc:title></rdf:Description></rdf:RDF></x:xmpmeta>";

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

TEST(JpegCompressorMarkerWriter, AMultiSegmentProfileReadsBackByteIdentical)
{
    const Bytes profile = ReadFile(kLargeProfile);
    if (profile.empty())
        GTEST_SKIP() << kLargeProfile << " is missing (icc-profiles-free)";
    const ReadBack back = ReadJpeg(WriteTestJpeg({QV::Test::MetaDataEntry(MetaDataIcc, profile)}, 1));
    // Six full chunks hold 393114 bytes and the seventh the remaining 38642.
    EXPECT_EQ(back.app2Segments, 7);  // 431756 bytes in chunks of at most 65519
    EXPECT_EQ(back.icc.Kind, MetaDataIcc);
    EXPECT_TRUE(BlobBytes(back.icc) == profile);
}

TEST(JpegCompressorMarkerWriter, OtherApp2SegmentsAreNoProfile)
{
    // The length is given because the text contains zero bytes; without it the string would end
    // after "FPXR".
    const Bytes flashPix = Text(std::string("FPXR\0\0\1\0\0\0\0\0\0\0\0\0", 16));
    auto writeFlashPix = [&flashPix](IJpegMarkerWriter& writer) {
        writer.WriteMarker(kJpegApp2, flashPix.data(), flashPix.size());
    };
    const ReadBack alone = ReadJpeg(WriteTestJpeg({}, 1, writeFlashPix));
    EXPECT_EQ(alone.app2Segments, 1);
    EXPECT_TRUE(alone.icc.Data.IsEmpty());
    // With no profile in the file the entry is empty but still carries its kind.
    EXPECT_EQ(alone.icc.Kind, MetaDataIcc);

    const Bytes profile = Text("a small profile");
    const ReadBack both = ReadJpeg(WriteTestJpeg({QV::Test::MetaDataEntry(MetaDataIcc, profile)}, 1, writeFlashPix));
    EXPECT_EQ(BlobBytes(both.icc), profile);
}

TEST(JpegCompressorMarkerWriter, EveryKindTravelsThroughAFile)
{
    Bytes iptc;
    const Bytes keyword = Dataset(25, std::string(995, 'k'));
    // Each dataset is 1000 bytes, so the loop stops at 131000, and the closing zero makes 131001.
    // That is one byte more than two pieces of 65500, so the data needs a third segment.
    while (iptc.size() < 131000)
        iptc.insert(iptc.end(), keyword.begin(), keyword.end());
    iptc.push_back(0);
    const ReadBack back = ReadJpeg(WriteTestJpeg(
        {QV::Test::MetaDataEntry(MetaDataIptc, iptc), QV::Test::MetaDataEntry(MetaDataExif, ExifBlock()), QV::Test::MetaDataEntry(MetaDataXmp, Text(kXmpPacket))}, 6));
    EXPECT_TRUE(BlobBytes(back.sorted.Iptc) == iptc);
    EXPECT_EQ(BlobBytes(back.sorted.Xmp), Text(kXmpPacket));
    ASSERT_EQ(back.sorted.Exif.size(), 1u);
    Bytes exif = ExifBlock();
    // The file does not hold the block as it was passed in: the writer replaces the 4000 x 3000
    // size with that of the test image and sets the orientation given to WriteTestJpeg. The same
    // update on a fresh block gives the expected bytes.
    UpdateExifDimensions(exif.data(), exif.size(), kWidth, kHeight, 6);
    EXPECT_EQ(BlobBytes(back.sorted.Exif[0]), exif);
}

TEST(JpegCompressorMarkerWriter, ABodyLongerThanOneSegmentFailsWithTheLibrarysMessage)
{
    // 29 signature bytes and 65504 packet bytes are the most one segment holds.
    EXPECT_NO_THROW(WriteTestJpeg({QV::Test::MetaDataEntry(MetaDataXmp, Bytes(65504, ' '))}, 1));
    try {
        // One byte more makes a body of 65534, and with the two bytes of the length field that
        // exceeds the 65535 the field can express.
        WriteTestJpeg({QV::Test::MetaDataEntry(MetaDataXmp, Bytes(65505, ' '))}, 1);
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Bogus marker length");
    }
    // A length past what the library's unsigned int holds must not wrap.
    const Bytes small(16, 0);
    // Cut to 32 bits, this length would be 16 and the write would succeed. The error must also
    // come before the body is read, as the buffer really has just 16 bytes.
    EXPECT_THROW(WriteTestJpeg({}, 1,
                           [&small](IJpegMarkerWriter& writer) {
                               writer.WriteMarker(kJpegApp1, small.data(), std::size_t{0x100000000} + small.size());
                           }),
                 std::runtime_error);
}

TEST(JpegCompressorMarkerWriter, ExifToolReadsAWrittenFile)
{
    if (!QV::Test::ExifToolInstalled())
        GTEST_SKIP() << "exiftool is not installed (libimage-exiftool-perl)";
    const Bytes profile = ReadFile(kLargeProfile);
    if (profile.empty())
        GTEST_SKIP() << kLargeProfile << " is missing (icc-profiles-free)";

    // The keyword dataset appears twice, once per word; exiftool joins such repeats, hence "sea,
    // sky" below.
    const Bytes iptc = [] {
        Bytes data = Dataset(105, "Harbour");
        for (const char* word : {"sea", "sky"}) {
            const Bytes d = Dataset(25, word);
            data.insert(data.end(), d.begin(), d.end());
        }
        data.push_back(0);
        return data;
    }();
    const Bytes file = WriteTestJpeg({QV::Test::MetaDataEntry(MetaDataExif, ExifBlock()), QV::Test::MetaDataEntry(MetaDataIptc, iptc),
                                  QV::Test::MetaDataEntry(MetaDataXmp, Text(kXmpPacket)), QV::Test::MetaDataEntry(MetaDataIcc, profile)},
                                 6);
    const QV::Test::TempFolder folder;
    const std::string path = (folder.path / "written.jpg").string();
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before exiftool opens it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                                static_cast<std::streamsize>(file.size()));

    // With -n exiftool gives the orientation as the number 6 instead of a description. Warning and
    // Error are requested so that a complaint about the file shows up as an extra tag and breaks
    // the comparison.
    const std::map<std::string, std::string> tags = QV::Test::ExifToolTags(
        path, {"-n", "-IPTC:Headline", "-IPTC:Keywords", "-IFD0:Orientation", "-ExifIFD:ExifImageWidth",
               "-ExifIFD:ExifImageHeight", "-XMP-dc:Title", "-ICC_Profile:ProfileDescription", "-Warning", "-Error"});
    const std::map<std::string, std::string> expected = {
        {"Headline", "Harbour"},      {"Keywords", "sea, sky"}, {"Orientation", "6"},
        {"ExifImageWidth", "16"},     {"ExifImageHeight", "8"}, {"Title", "Evening"},
        {"ProfileDescription", "ITULab"},
    };
    EXPECT_EQ(tags, expected);
}

} // namespace
} // namespace QV
