#include "formats/jpeg/jpeg_transform.h"

#include <gtest/gtest.h>

#include <glib.h>
#include <turbojpeg.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/file.h"
#include "base/file_fixtures.h"
#include "base/full_stream.h"
#include "base/heap_counters.h"
#include "base/recording_status.h"
#include "base/stream_blob.h"
#include "formats/exif_block_builder.h"
#include "formats/exif_quick_reader.h"
#include "formats/jpeg_coefficients.h"
#include "formats/jpeg_fixture.h"
#include "formats/jpeg_test_file.h"
#include "formats/recording_sink.h"
#include "imaging/filters/filter_crop.h"
#include "imaging/filters/filter_rotate.h"
#include "imaging/heap_balance.h"
#include "imaging/image_stream.h"
#include "imaging/orientation_fixtures.h"
#include "imaging/page_pixels.h"

namespace {

using QV::Test::Bytes;
using QV::Test::Coefficients;
using QV::Test::ExpectSameCoefficients;
using QV::Test::ReadCoefficients;
using QV::Test::JpegFixture;
using QV::Test::RecordingSink;
using QV::Test::RecordingStatus;
using BackedSink = QV::ImageStream<QV::IImageStream, 1>;

Bytes B(const std::string& text) { return Bytes(text.begin(), text.end()); }
Bytes BlobBytes(const QV::Blob& blob) { return Bytes(blob.Data(), blob.Data() + blob.Size()); }

// The whole file rewritten as `how` says: whether that worked, and what was written.
std::pair<bool, Bytes> TransformWholeFile(const Bytes& file, const QV::JpegFileTransform& how, QV::IStatus& status)
{
    QV::Blob source;
    source.Assign(file.size(), file.data());
    QV::StreamConstBlob input(source);
    QV::Blob result;
    QV::StreamBlob output(&result);
    const bool done = QV::TransformJpegFile(input, output, how, status);
    output.Close(nullptr);
    return {done, BlobBytes(result)};
}
Bytes Kept(const QV::Image& image) { return BlobBytes(image.GetMetaData(QV::MetaDataJpegFile).Data); }

// A 4:4:4 colour file whose every coefficient is as large as a baseline file
// holds, coded with the standard tables: some 26 bits a coefficient, more than
// the library's own worst case for a file of its size.
Bytes LargestCoefficients(int width, int height)
{
    QV::Test::MemoryJpegCompressor c;
    c.codec.image_width = static_cast<JDIMENSION>(width);
    c.codec.image_height = static_cast<JDIMENSION>(height);
    c.codec.input_components = 3;
    c.codec.in_color_space = JCS_YCbCr;
    jpeg_set_defaults(&c.codec);
    jpeg_set_quality(&c.codec, 100, TRUE);
    const auto common = reinterpret_cast<j_common_ptr>(&c.codec);
    jvirt_barray_ptr arrays[3];
    for (int i = 0; i < 3; ++i) {
        c.codec.comp_info[i].h_samp_factor = 1;
        c.codec.comp_info[i].v_samp_factor = 1;
        arrays[i] = (*c.codec.mem->request_virt_barray)(common, JPOOL_IMAGE, TRUE,
                                                          static_cast<JDIMENSION>(width / DCTSIZE),
                                                          static_cast<JDIMENSION>(height / DCTSIZE), 1);
    }
    jpeg_write_coefficients(&c.codec, arrays);
    for (jvirt_barray_ptr array : arrays) {
        for (int row = 0; row < height / DCTSIZE; ++row) {
            JBLOCKARRAY line = (*c.codec.mem->access_virt_barray)(common, array, static_cast<JDIMENSION>(row), 1, TRUE);
            for (int x = 0; x < width / DCTSIZE; ++x)
                for (int k = 0; k < DCTSIZE2; ++k)
                    line[0][x][k] = static_cast<JCOEF>((x + row + k) % 2 == 0 ? 1023 : -1023);
        }
    }
    jpeg_finish_compress(&c.codec);
    return c.Bytes();
}

// The segments in front of the first scan: marker and body.
std::vector<std::pair<int, Bytes>> Segments(const Bytes& file)
{
    std::vector<std::pair<int, Bytes>> segments;
    for (std::size_t at = 2; at + 4 <= file.size() && file[at + 1] != 0xDA;) {
        const std::size_t length = static_cast<std::size_t>(file[at + 2]) << 8 | file[at + 3];
        segments.emplace_back(file[at + 1], Bytes(file.begin() + static_cast<std::ptrdiff_t>(at + 4),
                                                  file.begin() + static_cast<std::ptrdiff_t>(at + 2 + length)));
        at += 2 + length;
    }
    return segments;
}

// The body of the file's first EXIF segment.
Bytes ExifOf(const Bytes& file)
{
    for (const auto& [marker, body] : Segments(file))
        if (marker == JPEG_APP0 + 1 && body.size() > 4 && std::equal(body.begin(), body.begin() + 4, "Exif"))
            return body;
    return {};
}

std::vector<int> Markers(const Bytes& file)
{
    std::vector<int> markers;
    for (const auto& segment : Segments(file))
        if (segment.first != 0xDB && segment.first != 0xC4 && (segment.first & 0xF0) != 0xC0)
            markers.push_back(segment.first);
    return markers;
}

// jpegtran's arguments for each transform code.
std::vector<std::string> JpegtranOperation(int code)
{
    switch (code) {
    case 1:
        return {"-flip", "horizontal"};
    case 2:
        return {"-flip", "vertical"};
    case 3:
        return {"-transpose"};
    case 4:
        return {"-transverse"};
    case 5:
        return {"-rotate", "90"};
    case 6:
        return {"-rotate", "180"};
    case 7:
        return {"-rotate", "270"};
    default:
        return {};
    }
}

// What jpegtran makes of the file with the arguments; nothing when it is not
// installed.
std::optional<Bytes> Jpegtran(const QV::Test::TempFolder& folder, const Bytes& file,
                              const std::vector<std::string>& arguments)
{
    const std::optional<QV::Test::JpegToolRun> run = QV::Test::RunJpegTool("jpegtran", folder, file, arguments);
    if (!run)
        return std::nullopt;
    EXPECT_TRUE(run->succeeded) << "jpegtran failed";
    return Bytes(run->output.begin(), run->output.end());
}

// The file read as the program reads images: through the sink that keeps it.
QV::Image Backed(const Bytes& file)
{
    QV::Image image;
    const QV::Blob blob = QV::Test::ToBlob(file);
    QV::StreamConstBlob stream(blob);
    QV::ScopeObj<CLoadJpg> loader;
    BackedSink sink(image);
    EXPECT_TRUE(loader.Read(L"", stream, sink, QV::g_NullStatus));
    return image;
}

// Turns or mirrors through the seam that the sinks and filters call.
std::optional<QV::Image> Turned(const QV::Image& image, int code, QV::IStatus& status)
{
    QV::Image result;
    {
        BackedSink sink(result);
        if (!QV::TransformKeptJpeg(image, static_cast<QV::JpegTransform>(code), sink, status))
            return std::nullopt;
    }
    return result;
}

void ExpectSamePixels(const QV::Image& ours, const QV::Image& theirs)
{
    ASSERT_EQ(ours.Pages.size(), 1u);
    ASSERT_EQ(theirs.Pages.size(), 1u);
    EXPECT_EQ(ours.Pages[0].GetWidth(), theirs.Pages[0].GetWidth());
    EXPECT_EQ(ours.Pages[0].GetHeight(), theirs.Pages[0].GetHeight());
    EXPECT_TRUE(QV::Test::ReadPixels(ours.Pages[0]) == QV::Test::ReadPixels(theirs.Pages[0])) << "pixels differ";
}

// An EXIF block with the orientation and the pixel size (LONG), and where
// those two sizes stand in the block.
struct ExifWithSize {
    Bytes block;
    std::size_t widthAt = 0;
    std::size_t heightAt = 0;
};

ExifWithSize MakeExif(int orientation, int width, int height)
{
    QV::Test::ExifBlockBuilder exif(false);
    exif.SetFirstDirectory(exif.Size());
    const uint32_t ifd0 = exif.AppendDirectory(
        {QV::Test::ExifEntry::Short(274, static_cast<uint16_t>(orientation)), QV::Test::ExifEntry::Long(34665, 0)});
    const uint32_t sub = exif.AppendDirectory({QV::Test::ExifEntry::Long(40962, static_cast<uint32_t>(width)),
                                               QV::Test::ExifEntry::Long(40963, static_cast<uint32_t>(height))});
    exif.Put32(QV::Test::ExifBlockBuilder::ValueField(ifd0, 1), sub);
    return {exif.Block(), 6 + QV::Test::ExifBlockBuilder::ValueField(sub, 0),
            6 + QV::Test::ExifBlockBuilder::ValueField(sub, 1)};
}

uint32_t Little32(const Bytes& block, std::size_t at)
{
    return block[at] | block[at + 1] << 8 | block[at + 2] << 16 | static_cast<uint32_t>(block[at + 3]) << 24;
}

Bytes IptcHeadline(const std::string& text)
{
    // Sized once: GCC 12 takes an insert behind the five header bytes for a
    // write out of bounds.
    Bytes iptc(5 + text.size());
    const uint8_t header[5] = {0x1C, 0x02, 0x69, 0x00, static_cast<uint8_t>(text.size())};
    std::copy(header, header + 5, iptc.begin());
    std::copy(text.begin(), text.end(), iptc.begin() + 5);
    return iptc;
}

Bytes IptcSegment(const Bytes& iptc)
{
    Bytes segment = B(std::string("Photoshop 3.0\0008BIM\004\004\000\000", 22));
    segment.insert(segment.end(), {0, 0, 0, static_cast<uint8_t>(iptc.size())});
    segment.insert(segment.end(), iptc.begin(), iptc.end());
    if (iptc.size() % 2 == 1)
        segment.push_back(0);
    return segment;
}

const Bytes kXmpSignature = B(std::string("http://ns.adobe.com/xap/1.0/\0", 29));

class JpegTransform : public QV::Test::HeapBalanced {
protected:
    void SetUp() override
    {
        HeapBalanced::SetUp();
        QV::InstallLosslessJpegTransformer(QV::TransformKeptJpeg);
        QV::InstallLosslessJpegCropper(QV::CropKeptJpeg);
        QV::InstallKeptJpegRewriter(QV::RewriteKeptJpeg);
    }
    void TearDown() override
    {
        QV::InstallLosslessJpegTransformer(nullptr);
        QV::InstallLosslessJpegCropper(nullptr);
        QV::InstallKeptJpegRewriter(nullptr);
        HeapBalanced::TearDown();
    }

    // Saves the image as the JPEG writer does; empty when that failed.
    Bytes Save(const QV::Image& image)
    {
        QV::ScopeObj<CLoadJpg> writer;
        QV::Blob blob;
        QV::StreamBlob stream(&blob);
        if (!writer.Write(L".jpg", stream, image, status))
            return {};
        stream.Close(nullptr);
        return BlobBytes(blob);
    }

    RecordingStatus status;
    QV::Test::TempFolder folder;
};

// An odd-sized 4:2:0 file: its edges hold partial 16-pixel blocks.
const JpegFixture kOddFile{.width = 61, .height = 45};
// A file of whole blocks, with a JFIF density of 72 dots per inch.
const JpegFixture kWholeFile{.width = 64, .height = 48, .densityUnit = 1, .xDensity = 72, .yDensity = 72};

TEST_F(JpegTransform, EachCodeMovesTheCoefficientsAsJpegtranDoes)
{
    const Bytes file = QV::Test::BuildJpeg(kOddFile);
    const struct {
        int code;
        int width;
        int height;
    } cases[] = {
        {0, 61, 45},  // nothing trimmed
        {1, 48, 45}, {2, 61, 32}, {3, 45, 61}, {4, 32, 48}, {5, 32, 61}, {6, 48, 32}, {7, 45, 48},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        std::vector<std::string> arguments = {"-copy", "none"};
        if (c.code != 0)
            arguments.push_back("-trim");
        for (const std::string& argument : JpegtranOperation(c.code))
            arguments.push_back(argument);
        const std::optional<Bytes> theirs = Jpegtran(folder, file, arguments);
        if (!theirs)
            GTEST_SKIP() << "jpegtran is not installed";

        // The stream-to-stream form, on a scope of the transform form.
        RecordingSink unused;
        const QV::Image none;
        QV::ScopeObj<CJpegTransformScope> scope(static_cast<QV::JpegTransform>(c.code), unused, none, status);
        const QV::Blob source = QV::Test::ToBlob(file);
        QV::StreamConstBlob in(source);
        QV::Blob result;
        QV::StreamBlob out(&result);
        ASSERT_TRUE(scope.TransformLossless(out, in, none, status));
        out.Close(nullptr);
        const Coefficients ours = ReadCoefficients(BlobBytes(result));
        EXPECT_EQ(ours.width, c.width);
        EXPECT_EQ(ours.height, c.height);
        ExpectSameCoefficients(BlobBytes(result), *theirs);
    }
    EXPECT_EQ(status.Of(L"SetItemError"), std::vector<std::wstring>{});
}

// A stream over bytes that states a size of its own choosing (a file that
// grew or shrank since it was measured, a pipe that knows none) and delivers
// at most a few hundred bytes a read.
class MisstatedStream final : public QV::StreamConstBlob {
public:
    MisstatedStream(const QV::Blob& bytes, ULONGLONG stated) : StreamConstBlob(bytes), m_stated(stated) {}
    ULONGLONG GetSize(ULONGLONG& size) override { return size = m_stated; }
    bool Read(void* buffer, DWORD count, DWORD* read) override
    {
        return StreamConstBlob::Read(buffer, std::min<DWORD>(count, 333), read);
    }

private:
    ULONGLONG m_stated;
};

TEST_F(JpegTransform, TheStreamFormReadsTheWholeRestWhateverSizeTheStreamStates)
{
    const Bytes file = QV::Test::BuildJpeg(kOddFile);
    // The same turn of the file's bytes handed over in memory.
    RecordingSink unused;
    const QV::Image none;
    QV::Blob expected;
    {
        QV::ScopeObj<CJpegTransformScope> scope(QV::JpegTransformRotate90, unused, none, status);
        QV::StreamBlob out(&expected);
        ASSERT_TRUE(scope.TransformLossless(out, std::span<const uint8_t>(file.data(), file.size()), none, status));
        out.Close(nullptr);
    }
    const Bytes prefix = B("not part of the picture");
    const struct {
        const char* name;
        std::size_t skipped;  // bytes in front of the file, read past before the turn
        long long statedLess;  // the stated size less the true one
    } cases[] = {
        {"exact", 0, 0},
        {"after other bytes", prefix.size(), 0},
        {"states fewer bytes than it holds", 0, 500},
        {"states fewer bytes, after other bytes", prefix.size(), 500},
        {"states no size", 0, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes bytes(prefix.begin(), prefix.begin() + static_cast<std::ptrdiff_t>(c.skipped));
        bytes.insert(bytes.end(), file.begin(), file.end());
        const QV::Blob source = QV::Test::ToBlob(bytes);
        const ULONGLONG stated = c.statedLess < 0 ? 0 : bytes.size() - static_cast<ULONGLONG>(c.statedLess);
        MisstatedStream in(source, stated);
        in.Seek(FILE_BEGIN, static_cast<LONGLONG>(c.skipped));
        QV::ScopeObj<CJpegTransformScope> scope(QV::JpegTransformRotate90, unused, none, status);
        QV::Blob result;
        QV::StreamBlob out(&result);
        ASSERT_TRUE(scope.TransformLossless(out, in, none, status));
        out.Close(nullptr);
        EXPECT_EQ(BlobBytes(result), BlobBytes(expected));
    }
    EXPECT_EQ(status.Of(L"SetItemError"), std::vector<std::wstring>{});
}

TEST_F(JpegTransform, TurnsAndMirrorsComeBackToTheStartingCoefficients)
{
    const Bytes file = QV::Test::BuildJpeg(kWholeFile);
    const struct {
        int code;
        int times;
    } cases[] = {{5, 4}, {7, 4}, {6, 2}, {1, 2}, {2, 2}, {3, 2}, {4, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        QV::Image image = Backed(file);
        for (int i = 0; i < c.times; ++i) {
            std::optional<QV::Image> next = Turned(image, c.code, status);
            ASSERT_TRUE(next.has_value());
            ASSERT_TRUE(next->HasMetaData(QV::MetaDataJpegFile)) << "turn " << i;
            image = *next;
        }
        EXPECT_EQ(image.Pages[0].GetWidth(), 64);
        ExpectSameCoefficients(Kept(image), file);
    }
}

TEST_F(JpegTransform, DecodedPixelsEqualJpegtransFileDecoded)
{
    const Bytes file = QV::Test::BuildJpeg(kOddFile);
    const std::optional<Bytes> theirs = Jpegtran(folder, file, {"-copy", "none", "-trim", "-rotate", "90"});
    if (!theirs)
        GTEST_SKIP() << "jpegtran is not installed";
    const std::optional<QV::Image> ours = Turned(Backed(file), QV::JpegTransformRotate90, status);
    ASSERT_TRUE(ours.has_value());
    ExpectSamePixels(*ours, Backed(*theirs));
}

TEST_F(JpegTransform, AnImageWithoutItsJpegFileIsLeftAlone)
{
    QV::Image image;
    image.Create(16, 16, QV::PixelFormat24);
    const Bytes exif = MakeExif(6, 16, 16).block;
    image.SetMetaData(QV::MetaData(exif.size(), QV::MetaDataExif, exif.data()));
    RecordingSink sink;
    EXPECT_FALSE(QV::TransformKeptJpeg(image, QV::JpegTransformRotate90, sink, status));
    EXPECT_EQ(status.calls, std::vector<std::wstring>{});
    EXPECT_EQ(sink.calls, std::vector<std::wstring>{});
}

TEST_F(JpegTransform, CropsStartOnTheBlockGridAsJpegtransDo)
{
    const Bytes file = QV::Test::BuildJpeg(kWholeFile);
    const std::optional<Bytes> theirs = Jpegtran(folder, file, {"-copy", "none", "-crop", "30x30+20+10"});
    if (!theirs)
        GTEST_SKIP() << "jpegtran is not installed";
    QV::Image cropped;
    {
        BackedSink sink(cropped);
        ASSERT_TRUE(QV::CropKeptJpeg(Backed(file), RECT{20, 10, 50, 40}, sink, status));
    }
    // The left and top move back to the 16-pixel grid; the right and bottom stay.
    EXPECT_EQ(cropped.Pages[0].GetWidth(), 34);
    EXPECT_EQ(cropped.Pages[0].GetHeight(), 40);
    ExpectSameCoefficients(Kept(cropped), *theirs);

    // The whole image re-encodes the coefficients unchanged.
    QV::Image whole;
    {
        BackedSink sink(whole);
        ASSERT_TRUE(QV::CropKeptJpeg(Backed(file), RECT{0, 0, 64, 48}, sink, status));
    }
    ExpectSameCoefficients(Kept(whole), file);
}

// The rotate and crop filters reach the transformations through the seams:
// four right turns give back the starting coefficients, each result still
// JPEG-backed; a crop keeps the cropped file.
TEST_F(JpegTransform, TheFiltersTurnAndCropLosslessly)
{
    const Bytes file = QV::Test::BuildJpeg(kWholeFile);
    QV::Image image = Backed(file);
    const CFilterRotateRight right;
    for (int i = 0; i < 4; ++i) {
        QV::Image next;
        ASSERT_TRUE(right.Apply(image, next, &status));
        ASSERT_TRUE(next.HasMetaData(QV::MetaDataJpegFile)) << "turn " << i;
        EXPECT_EQ(next.Pages[0].GetWidth(), i % 2 == 0 ? 48 : 64);
        image = next;
    }
    ExpectSameCoefficients(Kept(image), file);

    CFilterCrop crop;
    crop.rect = RECT{20, 10, 50, 40};
    crop.hasRect = true;
    QV::Image cropped;
    ASSERT_TRUE(crop.Apply(image, cropped, &status));
    ASSERT_TRUE(cropped.HasMetaData(QV::MetaDataJpegFile));
    EXPECT_EQ(cropped.Pages[0].GetWidth(), 34);
    EXPECT_EQ(cropped.Pages[0].GetHeight(), 40);
    EXPECT_EQ(status.Of(L"SetItemError"), std::vector<std::wstring>{});
}

TEST_F(JpegTransform, ACropOutsideTheImageFailsWithTheLibrarysMessage)
{
    const QV::Image image = Backed(QV::Test::BuildJpeg(kWholeFile));
    const RECT refused[] = {
        {20, 10, 20, 40},  // no width
        {20, 10, 50, 10},  // no height
        {-16, 0, 16, 16},
        {0, 0, 65, 48},
        {0, 32, 64, 49},
    };
    for (const RECT& rect : refused) {
        SCOPED_TRACE(rect.left);
        RecordingStatus failed;
        RecordingSink sink;
        EXPECT_FALSE(QV::CropKeptJpeg(image, rect, sink, failed));
        EXPECT_EQ(failed.Of(L"SetItemError"), std::vector<std::wstring>{L"Invalid crop request"});
        EXPECT_TRUE(sink.pages.empty());
    }
}

TEST_F(JpegTransform, SavingWritesTheImagesSegmentsInPlaceOfTheFilesOwn)
{
    const ExifWithSize exif = MakeExif(1, 64, 48);
    JpegFixture fixture = kWholeFile;
    fixture.markers = {{JPEG_COM, B("a comment")},
                       {JPEG_APP0 + 1, exif.block},
                       {JPEG_APP0 + 13, IptcSegment(IptcHeadline("Old"))},
                       {JPEG_APP0 + 15, B("someone else's")}};
    const Bytes file = QV::Test::BuildJpeg(fixture);
    QV::Image image = Backed(file);
    const Bytes edited = IptcHeadline("New harbour");
    image.SetMetaData(QV::MetaData(edited.size(), QV::MetaDataIptc, edited.data()));
    const Bytes xmp = B("<x:xmpmeta xmlns:x='adobe:ns:meta/'/>");
    image.SetMetaData(QV::MetaData(xmp.size(), QV::MetaDataXmp, xmp.data()));

    const Bytes saved = Save(image);
    ASSERT_FALSE(saved.empty());
    // The codec's JFIF header, then the image's entries in list order; neither
    // the comment nor the unknown segment.
    EXPECT_EQ(Markers(saved), (std::vector<int>{JPEG_APP0, JPEG_APP0 + 1, JPEG_APP0 + 13, JPEG_APP0 + 1}));
    const auto segments = Segments(saved);
    EXPECT_EQ(segments[1].second, exif.block);
    EXPECT_EQ(segments[2].second, IptcSegment(edited));
    Bytes xmpSegment = kXmpSignature;
    xmpSegment.insert(xmpSegment.end(), xmp.begin(), xmp.end());
    EXPECT_EQ(segments[3].second, xmpSegment);
    ExpectSameCoefficients(saved, file);
    EXPECT_EQ(status.Of(L"SetStatusText"),
              (std::vector<std::wstring>{L"Encoding Joint Photographic Experts Group JFIF",
                                         L"Encoding Joint Photographic Experts Group JFIF", L"JPG Transform"}));
}

TEST_F(JpegTransform, AProgressiveFileComesOutSequential)
{
    JpegFixture fixture = kWholeFile;
    fixture.progressive = true;
    const Bytes file = QV::Test::BuildJpeg(fixture);
    ASSERT_TRUE(ReadCoefficients(file).progressive);
    const std::optional<QV::Image> turned = Turned(Backed(file), QV::JpegTransformRotate180, status);
    ASSERT_TRUE(turned.has_value());
    const Bytes saved = Save(*turned);
    for (const Bytes& result : {Kept(*turned), saved}) {
        const Coefficients coefficients = ReadCoefficients(result);
        EXPECT_FALSE(coefficients.progressive);
        EXPECT_FALSE(coefficients.arithmetic);
    }
    // Turned back, the coefficients are the source's.
    const std::optional<QV::Image> back = Turned(*turned, QV::JpegTransformRotate180, status);
    ASSERT_TRUE(back.has_value());
    ExpectSameCoefficients(Kept(*back), file);
}

// Automatic rotation by EXIF orientation turns the kept file of every
// orientation upright, keeps the metadata and writes the new size and
// orientation 1 into the EXIF block.
TEST_F(JpegTransform, EveryOrientationComesUprightWithItsMetadata)
{
    const QV::Test::AutoRotateSetting on(true);
    const Bytes icc(300, 0x11);
    const Bytes xmp = B("<x:xmpmeta xmlns:x='adobe:ns:meta/'/>");
    Bytes xmpSegment = kXmpSignature;
    xmpSegment.insert(xmpSegment.end(), xmp.begin(), xmp.end());
    const int codes[9] = {0, 0, 1, 6, 2, 3, 5, 4, 7};
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        const ExifWithSize exif = MakeExif(orientation, 64, 48);
        JpegFixture fixture = kWholeFile;
        fixture.markers = {{JPEG_APP0 + 1, exif.block}, {JPEG_APP0 + 1, xmpSegment}};
        Bytes iccSegment = B(std::string("ICC_PROFILE\0\001\001", 14));
        iccSegment.insert(iccSegment.end(), icc.begin(), icc.end());
        fixture.markers.push_back({JPEG_APP0 + 2, iccSegment});
        const Bytes file = QV::Test::BuildJpeg(fixture);

        const QV::Image image = Backed(file);
        const bool swaps = orientation >= 5;
        EXPECT_EQ(image.Properties.Orientation, 1);
        ASSERT_EQ(image.Pages.size(), 1u);
        EXPECT_EQ(image.Pages[0].GetWidth(), swaps ? 48 : 64);
        const Bytes kept = Kept(image);
        if (orientation == 1) {
            EXPECT_EQ(kept, file);
            continue;
        }
        const std::optional<Bytes> theirs = Jpegtran(folder, file, [&] {
            std::vector<std::string> arguments = {"-copy", "none", "-trim"};
            for (const std::string& argument : JpegtranOperation(codes[orientation]))
                arguments.push_back(argument);
            return arguments;
        }());
        if (!theirs)
            GTEST_SKIP() << "jpegtran is not installed";
        ExpectSameCoefficients(kept, *theirs);

        QV::ImageProperties properties;
        const Bytes keptExif = ExifOf(kept);
        QV::ReadExifProperties(keptExif.data(), keptExif.size(), properties);
        EXPECT_EQ(properties.Orientation, 1);
        EXPECT_EQ(Little32(keptExif, exif.widthAt), swaps ? 48u : 64u);
        EXPECT_EQ(Little32(keptExif, exif.heightAt), swaps ? 64u : 48u);
        EXPECT_EQ(BlobBytes(image.GetMetaData(QV::MetaDataIcc).Data), icc);
        EXPECT_EQ(BlobBytes(image.GetMetaData(QV::MetaDataXmp).Data), xmp);
    }
}

// A photo whose size is no multiple of its blocks is shown upright by its
// pixels: every pixel of the decoded file is there, turned, and the kept file
// that no longer matches them goes; nothing is trimmed. The transpose alone
// is perfect at any size and stays lossless.
TEST_F(JpegTransform, AnOddSizedPhotoComesUprightWithNoPixelLost)
{
    const QV::Test::AutoRotateSetting on(true);
    const JpegFixture odd{.width = 1001, .height = 753};
    const QV::Image plain = Backed(QV::Test::BuildJpeg(odd));
    ASSERT_EQ(plain.Pages.size(), 1u);
    for (int orientation = 2; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        JpegFixture fixture = odd;
        fixture.markers = {{JPEG_APP0 + 1, MakeExif(orientation, 1001, 753).block}};
        const QV::Image image = Backed(QV::Test::BuildJpeg(fixture));
        EXPECT_EQ(image.Properties.Orientation, 1);
        EXPECT_EQ(image.HasMetaData(QV::MetaDataJpegFile), orientation == 5);
        ASSERT_EQ(image.Pages.size(), 1u);
        const bool swaps = orientation >= 5;
        EXPECT_EQ(image.Pages[0].GetWidth(), swaps ? 753 : 1001);
        EXPECT_EQ(image.Pages[0].GetHeight(), swaps ? 1001 : 753);
        // Where each corner of the stored picture must end: upright, the
        // stored top-left pixel stands where the orientation says.
        const std::vector<uint32_t> stored = QV::Test::ReadPixels(plain.Pages[0]);
        const std::vector<uint32_t> shown = QV::Test::ReadPixels(image.Pages[0]);
        const int w = image.Pages[0].GetWidth();
        const int h = image.Pages[0].GetHeight();
        for (const auto& [x, y] : {std::pair{0, 0}, std::pair{1000, 0}, std::pair{0, 752}, std::pair{1000, 752},
                                   std::pair{517, 301}}) {
            int sx = x;
            int sy = y;
            switch (orientation) {
            case 2: sx = w - 1 - x; break;
            case 3: sx = w - 1 - x; sy = h - 1 - y; break;
            case 4: sy = h - 1 - y; break;
            case 5: sx = y; sy = x; break;
            case 6: sx = w - 1 - y; sy = x; break;
            case 7: sx = w - 1 - y; sy = h - 1 - x; break;
            case 8: sx = y; sy = h - 1 - x; break;
            default: break;
            }
            EXPECT_EQ(shown[static_cast<std::size_t>(sy) * w + sx], stored[static_cast<std::size_t>(y) * 1001 + x])
                << x << "," << y;
        }
    }
}

// A filter's turn of an image that was not turned upright keeps the
// orientation it still has; its size is the new one.
TEST_F(JpegTransform, AFiltersTurnKeepsTheOrientationTheImageStillHas)
{
    const QV::Test::AutoRotateSetting off(false);
    const ExifWithSize exif = MakeExif(6, 64, 48);
    JpegFixture fixture = kWholeFile;
    fixture.markers = {{JPEG_APP0 + 1, exif.block}};
    const std::optional<QV::Image> turned =
        Turned(Backed(QV::Test::BuildJpeg(fixture)), QV::JpegTransformRotate270, status);
    ASSERT_TRUE(turned.has_value());
    EXPECT_EQ(turned->Properties.Orientation, 6);
    const Bytes keptExif = ExifOf(Kept(*turned));
    EXPECT_EQ(Little32(keptExif, exif.widthAt), 48u);
    EXPECT_EQ(Little32(keptExif, exif.heightAt), 64u);
}

TEST_F(JpegTransform, TheResolutionBecomesTheJfifDensityInTheFilesUnit)
{
    const struct {
        const char* name;
        bool jfif;
        int unit;
        int density;
        int32_t pelsPerMeter;  // the image's, when not 0
        int expectedUnit;
        int expectedDensity;
    } cases[] = {
        {"72 dots per inch", true, 1, 72, 0, 1, 72},
        {"28 dots per centimetre", true, 2, 28, 0, 2, 28},
        {"no unit", true, 0, 1, 0, 1, 72},
        {"changed to 300 dots per inch", true, 1, 72, 11811, 1, 300},
        {"no JFIF header: the library's default", false, 1, 72, 11811, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        JpegFixture fixture = kWholeFile;
        fixture.jfif = c.jfif;
        fixture.densityUnit = c.unit;
        fixture.xDensity = fixture.yDensity = c.density;
        QV::Image image = Backed(QV::Test::BuildJpeg(fixture));
        if (c.pelsPerMeter != 0)
            image.Properties.XPelsPerMeter = image.Properties.YPelsPerMeter = c.pelsPerMeter;
        const std::optional<QV::Image> turned = Turned(image, QV::JpegTransformRotate90, status);
        ASSERT_TRUE(turned.has_value());
        const auto segments = Segments(Kept(*turned));
        ASSERT_EQ(segments[0].first, JPEG_APP0);
        const Bytes& jfif = segments[0].second;
        EXPECT_EQ(jfif[7], c.expectedUnit);
        EXPECT_EQ(jfif[8] << 8 | jfif[9], c.expectedDensity);
        EXPECT_EQ(jfif[10] << 8 | jfif[11], c.expectedDensity);
    }
}

TEST_F(JpegTransform, ADamagedKeptFileFailsWithTheLibrarysMessage)
{
    const Bytes file = QV::Test::BuildJpeg(kWholeFile);
    // Another program wrote a marker into the coded data: the decoder warns of
    // the data cut short there, then stops at the marker. The library counts
    // that error as a warning too; its message is the one told, not one about
    // the transform's empty room.
    Bytes damaged = file;
    constexpr uint8_t kStartOfScan[] = {0xFF, 0xDA};
    const auto scan = std::search(damaged.begin(), damaged.end(), std::begin(kStartOfScan), std::end(kStartOfScan));
    ASSERT_NE(scan, damaged.end());
    const std::size_t middle = (static_cast<std::size_t>(scan - damaged.begin()) + damaged.size()) / 2;
    damaged[middle] = 0xFF;
    damaged[middle + 1] = 0xD8;
    const struct {
        const char* name;
        Bytes kept;
        std::wstring error;
    } cases[] = {
        {"not a JPEG file", B("GARBAGE, not a JPEG file at all"), L"Not a JPEG file: starts with 0x47 0x41"},
        {"cut inside its header", Bytes(file.begin(), file.begin() + 100), L"JPEG datastream contains no image"},
        {"a marker written into its coded data", damaged, L"Invalid JPEG file structure: two SOI markers"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QV::Image image;
        image.Create(64, 48, QV::PixelFormat24);
        image.SetMetaData(QV::MetaData(c.kept.size(), QV::MetaDataJpegFile, c.kept.data()));

        status.calls.clear();
        EXPECT_TRUE(Save(image).empty());
        EXPECT_EQ(status.Of(L"SetItemError"), std::vector<std::wstring>{c.error});

        status.calls.clear();
        RecordingSink sink;
        EXPECT_FALSE(QV::TransformKeptJpeg(image, QV::JpegTransformRotate90, sink, status));
        EXPECT_EQ(status.Of(L"SetItemError"), std::vector<std::wstring>{c.error});
        EXPECT_TRUE(sink.pages.empty());
    }

    // A file cut inside its scan is turned as far as it goes, as the decoder
    // reads such a file.
    const std::optional<QV::Image> cut =
        Turned(Backed(Bytes(file.begin(), file.end() - 200)), QV::JpegTransformRotate90, status);
    ASSERT_TRUE(cut.has_value());
    EXPECT_EQ(cut->Pages[0].GetWidth(), 48);
}

// The viewer's images keep their file by reference and read it again for a
// lossless use: the results are those of the bytes in memory while the file
// is the one read; a file changed or gone meanwhile fails the turn with what
// happened (the turn filter falls back to turning the pixels), and a save
// encodes the pixels.
TEST_F(JpegTransform, AFileKeptByReferenceTurnsAndSavesAsItsBytesUntilItChanges)
{
    const ExifWithSize exif = MakeExif(1, 64, 48);
    JpegFixture fixture = kWholeFile;
    fixture.markers = {{JPEG_APP0 + 1, exif.block}};
    const Bytes file = QV::Test::BuildJpeg(fixture);
    const auto readFile = [&] {
        QV::Test::WriteBytes(folder.path / "photo.jpg", file);
        QV::CFile stream;
        EXPECT_TRUE(stream.OpenRead(folder.Wide("photo.jpg")));
        QV::Image image;
        QV::ScopeObj<CLoadJpg> loader;
        BackedSink sink(image);
        EXPECT_TRUE(loader.Read(L"", stream, sink, QV::g_NullStatus));
        return image;
    };
    const QV::Image inMemory = Backed(file);
    const std::optional<QV::Image> turnedInMemory = Turned(inMemory, QV::JpegTransformRotate90, status);
    ASSERT_TRUE(turnedInMemory.has_value());

    const QV::Image kept = readFile();
    ASSERT_FALSE(kept.GetMetaData(QV::MetaDataJpegFile).File.IsNull());
    const std::optional<QV::Image> turned = Turned(kept, QV::JpegTransformRotate90, status);
    ASSERT_TRUE(turned.has_value());
    ExpectSamePixels(*turned, *turnedInMemory);
    EXPECT_EQ(Kept(*turned), Kept(*turnedInMemory));
    EXPECT_EQ(Save(kept), Save(inMemory));

    const struct {
        const char* name;
        std::function<void()> change;
        std::string fault;
    } changes[] = {
        {"removed", [&] { std::filesystem::remove(folder.path / "photo.jpg"); }, "No such file or directory"},
        {"replaced", [&] {
             QV::Test::WriteBytes(folder.path / "other.jpg", QV::Test::BuildJpeg(kOddFile));
             std::filesystem::rename(folder.path / "other.jpg", folder.path / "photo.jpg");
         }, "the file has changed since it was read"},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.name);
        const QV::Image image = readFile();
        c.change();
        const std::wstring error = QV::Platform::FileNameToWide(folder.Native("photo.jpg") + ": " + c.fault);

        status.calls.clear();
        RecordingSink sink;
        EXPECT_FALSE(QV::TransformKeptJpeg(image, QV::JpegTransformRotate90, sink, status));
        EXPECT_EQ(status.Of(L"SetItemError"), std::vector<std::wstring>{error});
        EXPECT_TRUE(sink.pages.empty());

        // The save is not refused: the image's own pixels are encoded.
        status.calls.clear();
        const Bytes saved = Save(image);
        EXPECT_TRUE(status.Of(L"SetItemError").empty());
        ASSERT_FALSE(saved.empty());
        const QV::Image reread = Backed(saved);
        ASSERT_EQ(reread.Pages.size(), 1u);
        EXPECT_EQ(reread.Pages[0].GetWidth(), 64);
        EXPECT_EQ(reread.Pages[0].GetHeight(), 48);

        QV::Image right;
        ASSERT_TRUE(CFilterRotateRight().Apply(image, right, &status));
        EXPECT_FALSE(right.HasMetaData(QV::MetaDataJpegFile)) << "the pixels were turned";
        QV::Image pixels;
        ASSERT_TRUE(QV::Image::RotateRight(image, pixels, QV::g_NullStatus));
        ExpectSamePixels(right, pixels);
    }
}

TEST_F(JpegTransform, CancellingFailsTheTransformation)
{
    const QV::Image image = Backed(QV::Test::BuildJpeg(kWholeFile));
    status.cancelled = true;
    RecordingSink sink;
    EXPECT_FALSE(QV::TransformKeptJpeg(image, QV::JpegTransformRotate90, sink, status));
    EXPECT_TRUE(sink.pages.empty());
    EXPECT_TRUE(Save(image).empty());
}

using QV::Test::FullStream;

TEST_F(JpegTransform, MetadataTheFileCannotHoldOrAFailedWriteGiveTheLibrarysMessage)
{
    const QV::Image backed = Backed(QV::Test::BuildJpeg(kWholeFile));
    FullStream full;
    EXPECT_FALSE(QV::RewriteKeptJpeg(full, backed, status));
    EXPECT_EQ(status.Of(L"SetItemError"),
              std::vector<std::wstring>{L"Output file write error --- out of disk space?"});

    // An ICC profile goes into as many segments as it needs and comes back
    // whole; an XMP packet longer than one segment holds fails the save.
    QV::Image image = backed;
    const Bytes icc(150000, 0x3C);
    image.SetMetaData(QV::MetaData(icc.size(), QV::MetaDataIcc, icc.data()));
    const Bytes saved = Save(image);
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(Markers(saved), (std::vector<int>{JPEG_APP0, JPEG_APP0 + 2, JPEG_APP0 + 2, JPEG_APP0 + 2}));
    EXPECT_EQ(BlobBytes(Backed(saved).GetMetaData(QV::MetaDataIcc).Data), icc);

    status.calls.clear();
    const Bytes xmp(65505, 'x');
    image.SetMetaData(QV::MetaData(xmp.size(), QV::MetaDataXmp, xmp.data()));
    EXPECT_TRUE(Save(image).empty());
    EXPECT_EQ(status.Of(L"SetItemError"), std::vector<std::wstring>{L"Bogus marker length"});
}

TEST_F(JpegTransform, AWholeFileReportsEveryRowOfBlocksAndIsCodedAsAsked)
{
    // 4:2:0, 64 x 48: 6 rows of luminance blocks and 3 of each colour; turned, 8 and 4.
    const Bytes file = QV::Test::BuildJpeg(kWholeFile);
    const struct {
        const char* name;
        QV::JpegTransform code;
        bool optimize, arithmetic, progressive;
        const wchar_t* lastRow;
    } cases[] = {
        {"as it is", QV::JpegTransformNone, false, false, false, L"12/12"},
        {"optimised", QV::JpegTransformNone, true, false, false, L"12/12"},
        {"arithmetic", QV::JpegTransformNone, false, true, false, L"12/12"},
        {"progressive and optimised", QV::JpegTransformNone, true, false, true, L"12/12"},
        {"turned", QV::JpegTransformRotate90, false, false, false, L"16/16"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QV::JpegFileTransform how;
        how.Code = c.code;
        how.Optimize = c.optimize;
        how.Arithmetic = c.arithmetic;
        how.Progressive = c.progressive;
        RecordingStatus rows;
        const auto [done, result] = TransformWholeFile(file, how, rows);
        ASSERT_TRUE(done);
        ASSERT_FALSE(rows.Of(L"Progress").empty());
        EXPECT_EQ(rows.Of(L"Progress").back(), c.lastRow);
        const Coefficients coded = ReadCoefficients(result);
        EXPECT_EQ(coded.arithmetic, c.arithmetic);
        EXPECT_EQ(coded.progressive, c.progressive);
        if (c.code == QV::JpegTransformNone)
            ExpectSameCoefficients(result, file);
    }
}

// Greyscale keeps a coded channel as it is: a CMYK file has none that is its
// grey picture, and is refused with the reason instead of the library's
// "Unsupported color conversion request"; nothing is written.
TEST_F(JpegTransform, GreyscaleOfACmykFileFailsSayingWhyAndWritesNothing)
{
    for (const bool ycck : {false, true}) {
        SCOPED_TRACE(ycck ? "YCCK" : "CMYK");
        const Bytes file = QV::Test::BuildJpeg({.width = 32, .height = 16, .components = 4, .ycck = ycck});
        QV::JpegFileTransform how;
        how.Greyscale = true;
        RecordingStatus status;
        const auto [done, result] = TransformWholeFile(file, how, status);
        EXPECT_FALSE(done);
        EXPECT_EQ(status.Of(L"SetItemError"),
                  std::vector<std::wstring>{
                      L"Cannot make a CMYK JPEG greyscale without recompressing it; the file was left as it was."});
        EXPECT_TRUE(result.empty());
    }
}

// A kept file whose frame header declares a size over the pixel budget (a few
// hundred bytes, as a fuzzer found) is refused before the library allocates
// the coefficients of the whole image, with the size named.
TEST_F(JpegTransform, AFileDeclaringASizeOverTheBudgetIsRefusedBeforeTheLibraryAllocates)
{
    Bytes file = QV::Test::BuildJpeg(kWholeFile);
    // The frame header: FF C0, length, precision, height, width.
    for (std::size_t i = 0; i + 8 < file.size(); ++i) {
        if (file[i] == 0xFF && (file[i + 1] == 0xC0 || file[i + 1] == 0xC2)) {
            file[i + 5] = 0xEA;  // height 60000
            file[i + 6] = 0x60;
            file[i + 7] = 0xEA;  // width 60000
            file[i + 8] = 0x60;
            break;
        }
    }
    // Kept as a damaged cache entry or a file changed after reading would be:
    // the reader itself refuses such a file.
    QV::Image image;
    image.Create(16, 16, QV::PixelFormat24);
    image.SetMetaData(QV::MetaData(file.size(), QV::MetaDataJpegFile, file.data()));
    RecordingStatus failed;
    RecordingSink sink;
    EXPECT_FALSE(QV::TransformKeptJpeg(image, QV::JpegTransformRotate90, sink, failed));
    EXPECT_EQ(failed.Of(L"SetItemError"), std::vector<std::wstring>{L"60000x60000 pixels: too large to open"});
    EXPECT_TRUE(sink.pages.empty());
}

TEST_F(JpegTransform, ATurnThatOutgrowsTheLibrarysWorstCaseStillTurns)
{
    const Bytes file = LargestCoefficients(64, 64);
    ASSERT_GT(file.size(), tjBufSize(64, 64, TJSAMP_444)) << "the file is not past the library's worst case";
    const std::optional<Bytes> theirs = Jpegtran(folder, file, {"-copy", "none", "-trim", "-rotate", "90"});
    if (!theirs)
        GTEST_SKIP() << "jpegtran is not installed";
    RecordingSink unused;
    const QV::Image none;
    QV::ScopeObj<CJpegTransformScope> scope(QV::JpegTransformRotate90, unused, none, status);
    QV::Blob result;
    QV::StreamBlob out(&result);
    ASSERT_TRUE(scope.TransformLossless(out, std::span<const uint8_t>(file.data(), file.size()), none, status));
    out.Close(nullptr);
    ExpectSameCoefficients(BlobBytes(result), *theirs);
    EXPECT_EQ(status.Of(L"SetItemError"), std::vector<std::wstring>{});
}

// A file whose only scan holds one of its three components (the others' scans
// cut away, as a fuzzer found) would make a turn that swaps the axes clear
// the missing components' coefficients again for every column it reads:
// such a turn is refused with the reason, before the library starts.
TEST_F(JpegTransform, ATurnOfAFileWithoutAScanForEachComponentIsRefused)
{
    const Bytes whole = QV::Test::BuildJpeg(JpegFixture{.width = 64, .height = 48, .progressive = true});
    // The segments before the first scan, then the last scan (one component's
    // AC refinement) to the end.
    std::vector<std::size_t> scans;
    for (std::size_t i = 2; i + 1 < whole.size(); ++i)
        if (whole[i] == 0xFF && whole[i + 1] == 0xDA)
            scans.push_back(i);
    ASSERT_GE(scans.size(), 3u);
    ASSERT_EQ(whole[scans.back() + 4], 1) << "the last scan holds one component";
    Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(scans.front()));
    cut.insert(cut.end(), whole.begin() + static_cast<std::ptrdiff_t>(scans.back()), whole.end());
    // The same behind a segment that declares no length, which the library
    // passes over to the next marker.
    Bytes behindBadLength = {0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x00, 0x00, 0x00, 0x00};
    behindBadLength.insert(behindBadLength.end(), cut.begin() + 2, cut.end());

    for (const Bytes& file : {cut, behindBadLength}) {
        QV::Image image;
        image.Create(64, 48, QV::PixelFormat24);
        image.SetMetaData(QV::MetaData(file.size(), QV::MetaDataJpegFile, file.data()));
        for (const int code : {QV::JpegTransformRotate90, QV::JpegTransformRotate270, QV::JpegTransformTranspose,
                               QV::JpegTransformTransverse}) {
            SCOPED_TRACE(testing::Message() << "code " << code << ", " << file.size() << " bytes");
            RecordingStatus failed;
            EXPECT_FALSE(Turned(image, code, failed).has_value());
            EXPECT_EQ(failed.Of(L"SetItemError"),
                      std::vector<std::wstring>{L"the file ends before the data of all its colour components"});
        }
    }
    // The whole file turns.
    RecordingStatus fine;
    EXPECT_TRUE(Turned(Backed(whole), QV::JpegTransformRotate90, fine).has_value());
}

} // namespace
