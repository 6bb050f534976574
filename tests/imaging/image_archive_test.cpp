/*
 * Checks the stored form of images and the readers that take it back. Streams are built by hand
 * word by word, or made by storing an image, and are compared as inflated bytes or restored and
 * inspected. Reading is tried two ways, through zlib into a tree of nodes and in place over stored
 * blocks, and both must accept the same streams with the same result or refuse them with
 * invalid_file. The tests on the fixture also require the heap counters to return to their
 * starting values, so a refused stream must release whatever was read before the refusal.
 */
#include "imaging/image_archive.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "base/blob_text.h"
#include "base/compress_file.h"
#include "base/exceptions.h"
#include "base/stream_blob.h"
#include "imaging/image.h"
#include "tests/imaging/heap_balance.h"

namespace {

using namespace QV;
using Bytes = std::vector<uint8_t>;

// The counters are compared in TearDown, after the locals of a test body are gone, so blobs, pages
// and archives held as locals need no explicit release. Anything kept in a static beyond the test
// would fail it.
class ImageArchiveTest : public Test::HeapBalanced {};

// Appends little-endian words, then raw bytes: the uncompressed stream by hand.
struct StreamBuilder {
    Bytes bytes;
    // A value is one tag word followed by its payload, with the kind in the top byte and the key
    // below it. 0x08000001 followed by 5 is the 32-bit value 5 under key 1, and 0x80000000 alone
    // ends the stream.
    StreamBuilder& Words(std::initializer_list<uint32_t> words)
    {
        // The lowest byte goes first whatever the byte order of the machine: 0x08000001 becomes 01
        // 00 00 08.
        for (uint32_t w : words)
            for (int shift = 0; shift < 32; shift += 8)
                bytes.push_back(static_cast<uint8_t>(w >> shift));
        return *this;
    }
    // Adds no length and no padding. The caller writes the length as the word before, such as
    // {0x04000063, 3} ahead of "abc", and the next tag follows directly, so later words may start
    // at any offset.
    StreamBuilder& Raw(const std::string& raw)
    {
        bytes.insert(bytes.end(), raw.begin(), raw.end());
        return *this;
    }
};

// Callers pass temporaries and locals that die before the blob does, so the blob needs bytes of
// its own.
Blob ToBlob(const Bytes& bytes)
{
    Blob blob;
    blob.Assign(bytes.size(), bytes.data());
    return blob;
}

Bytes ToBytes(const Blob& blob) { return Bytes(blob.Data(), blob.Data() + blob.Size()); }

// zlib's one-call compression: level 9 with the default window and memory level.
Blob Compress(const Bytes& bytes)
{
    // size goes in as the capacity, the worst case for this input, and comes back as the length
    // written. The resize below drops the unused tail, which would otherwise count as bytes after
    // the stream.
    uLongf size = compressBound(bytes.size());
    Bytes out(size);
    EXPECT_EQ(compress2(out.data(), &size, bytes.data(), bytes.size(), 9), Z_OK);
    out.resize(size);
    return ToBlob(out);
}

// The same at level 0: stored blocks, which the in-place reader takes.
Bytes CompressStored(const Bytes& bytes)
{
    uLongf size = compressBound(bytes.size());
    Bytes out(size);
    EXPECT_EQ(compress2(out.data(), &size, bytes.data(), bytes.size(), 0), Z_OK);
    out.resize(size);
    return out;
}

// The two ways a stored form is read back: through zlib into the archive's
// tree, and, for a stream of stored blocks, in place from the bytes.
enum class Reader { Tree, InPlace };

// Labels the failure trace, since the rule cases run the same streams through both readers.
const char* Name(Reader reader) { return reader == Reader::Tree ? "tree reader" : "in-place reader"; }

// Takes the uncompressed archive and wraps it as the chosen reader needs it, so one handmade
// stream serves both. Exceptions from RestoreImage pass through to the caller, which tests for
// them.
void Restore(Reader reader, const Bytes& archive, Image& image)
{
    if (reader == Reader::Tree) {
        ImageArchive::RestoreImage(Compress(archive), image);
        return;
    }
    const Bytes stored = CompressStored(archive);
    StoredZlibReader probe;
    // Makes sure that the in-place reader takes this stream, so that a pass says something about
    // that path. A failed ASSERT leaves only this helper: the image stays as it was and the caller
    // goes on.
    ASSERT_TRUE(probe.Open(stored.data(), stored.size())) << "the stream goes in place";
    InflateState state;
    ImageArchive::RestoreImage(stored.data(), stored.size(), image, state);
}

Bytes Decompress(const Blob& blob)
{
    z_stream stream{};
    EXPECT_EQ(inflateInit(&stream), Z_OK);
    stream.next_in = blob.Data();
    stream.avail_in = static_cast<uInt>(blob.Size());
    Bytes out;
    int result = Z_OK;
    // inflate returns Z_OK as long as it makes progress, so output longer than one chunk takes
    // several rounds. Input that runs out gives another code, which ends the loop and fails the
    // check for Z_STREAM_END.
    while (result == Z_OK) {
        uint8_t chunk[4096];
        stream.next_out = chunk;
        stream.avail_out = sizeof(chunk);
        result = inflate(&stream, Z_NO_FLUSH);
        // Only the filled part of the chunk is taken: avail_out holds what inflate left unused,
        // which is usually not zero in the last round.
        out.insert(out.end(), chunk, chunk + (sizeof(chunk) - stream.avail_out));
    }
    EXPECT_EQ(result, Z_STREAM_END);
    inflateEnd(&stream);
    return out;
}

// The stored form of any archive, written as the image writer does.
Blob Store(const ImageArchive& archive)
{
    Blob stored;
    StreamBlob output(&stored);
    DeflateState state;
    // The archive writes into an open deflate state, so Begin comes before Write, and Finish,
    // which completes the zlib stream, comes after it. The output is closed before the blob is
    // handed back.
    DeflateBegin(output, state);
    archive.Write(state);
    DeflateFinish(state);
    DeflateEnd(state);
    output.Close(nullptr);
    return stored;
}

// Takes the length explicitly for bytes with zeros inside: "Exif\0\0MM" is eight bytes, where a
// search for the terminating zero would stop after four.
Blob MakeBlob(const char* bytes, std::size_t size)
{
    Blob blob;
    blob.Assign(size, bytes);
    return blob;
}

using QV::Test::MakeBlob;

// Several pages of paletted and direct formats, one empty, with their own
// colours and flags, metadata (one entry without bytes) and every text.
Image MakeRichImage()
{
    Image image;
    const PixelFormat formats[] = {PixelFormat1, PixelFormat4, PixelFormat8, PixelFormat8Alpha, PixelFormat24,
                                   PixelFormat32Alpha};
    int n = 0;
    for (PixelFormat format : formats) {
        // Origin and size change with n, so pages cannot be swapped or share a rectangle
        // unnoticed. For n = 2 the rectangle is {2, -2, 9, 5}, 7 columns by 7 rows, and the
        // negative top has to survive the round trip as well.
        const Page page = image.CreatePage(RECT{n, -n, n + 5 + n, 3 + n}, format);
        // Fills the whole body, including any palette and row padding, with a pattern that depends
        // on the page, so a shifted or truncated body differs.
        for (std::size_t i = 0; i < page.GetBodySize(); ++i)
            page.GetBody()[i] = static_cast<uint8_t>(i * 7 + n);
        page->Flags = PageFlagFrameDelay | PageFlagBackgroundColor | (2u << PageFlagDisposalShift);
        page->FrameDelay = 100 + n;
        page->BackgroundColor = 0x00112233 + n;
        page->TransparentColor = 0x00AABBCC - n;
        ++n;
    }
    image.CreatePage(RECT{0, 0, 0, 0}, PixelFormat24);  // no data bytes at all
    image.MetaData.push_back(MetaData(MetaDataExif, MakeBlob("Exif\0\0MM", 8)));
    // Kind alone, without data: reading must give back an entry with an empty blob and not drop
    // it.
    image.MetaData.push_back(MetaData(MetaDataIcc));
    image.MetaData.push_back(MetaData(MetaDataXmp, MakeBlob("<x:xmpmeta/>")));
    image.Title = L"Ærø – 写真";
    image.Tags = L"sea; sky";
    image.Description = L"Line one\r\nLine two";
    image.Flickr = L"4711";
    image.ObjectName = L"Object";
    image.Statistics = L"5 x 3";
    image.LoaderName = L"GIF";
    image.ExtraText1 = L"one";
    image.ExtraText2 = L"two";
    image.Flags = ImageFlagAnimated | ImageFlagExif | ImageFlagXmp;
    ImageProperties& p = image.Properties;
    p.XPelsPerMeter = 3780;
    // A negative value here and 0xFFFFFFFF in IsoSpeed below check that the full 32 bits survive,
    // whether the field is signed or not.
    p.YPelsPerMeter = -1;
    p.OriginalImageSize = {4000, 3000};
    p.OriginalBpp = PixelFormat24;
    p.Reserved = 77;
    p.Aperture = {28, 10};
    p.IsoSpeed = 0xFFFFFFFF;
    p.WhiteBalance = 1;
    p.ExposureTime = {1, 250};
    p.FocalLength = {58, 10};
    p.FocalLength35mm = 35;
    p.Orientation = 6;
    // The two halves differ, so writing them in the wrong order would show.
    p.DateTaken = {0x89ABCDEF, 0x01D2F3A4};
    return image;
}

TEST_F(ImageArchiveTest, SmallestArchiveIsOneIntegerAndTheEndTagInOneZlibStream)
{
    ImageArchive archive;
    archive.SetInt(1, 5);
    const Blob stored = Store(archive);
    // Three words: the tag of integer key 1, its value 5, and the end tag 0x80000000, each with
    // the lowest byte first.
    const Bytes expected = {0x01, 0x00, 0x00, 0x08, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80};
    EXPECT_EQ(Decompress(stored), expected);
    // Nothing around the zlib stream: exactly what zlib makes of those bytes at level 9.
    EXPECT_EQ(ToBytes(stored), ToBytes(Compress(expected)));
}

TEST_F(ImageArchiveTest, OnePixelPageIsWrittenAsItsNodeOfNineIntegersAndItsBytes)
{
    Image image;
    // One pixel, since the rectangle spans -1 to 0 and 2 to 3. The left edge must appear as
    // 0xFFFFFFFF under key 5. Three bytes of pixel data are padded to a row of four, hence the
    // blob length 4 and the word 0x00332211, which is 11 22 33 00 in the stream.
    const Page page = image.CreatePage(RECT{-1, 2, 0, 3}, PixelFormat24);
    page->Flags = 0x20A;
    page->FrameDelay = 40;
    page->BackgroundColor = 0x00C0FFEE;
    page->TransparentColor = 0x00123456;
    page.GetRow(0)[0] = 0x11;
    page.GetRow(0)[1] = 0x22;
    page.GetRow(0)[2] = 0x33;
    ImageArchive archive;
    image.SerializePages(archive);
    const Bytes expected = StreamBuilder()
                               .Words({0x01000014, 0x08000001, 0x20A, 0x08000002, 40, 0x08000003, 0x00C0FFEE,
                                       0x08000004, 0x00123456, 0x08000005, 0xFFFFFFFF, 0x08000006, 2, 0x08000007,
                                       0, 0x08000008, 3, 0x08000009, 8, 0x1000000A, 4, 0x00332211, 0x02000014,
                                       0x80000000})
                               .bytes;
    EXPECT_EQ(Decompress(Store(archive)), expected);
}

TEST_F(ImageArchiveTest, EmptyImageIsTheTwentySevenRootValuesByKindAndKey)
{
    Image empty;
    StreamBuilder expected;
    // Nine strings, each a tag and a zero length: empty texts are written too, not left out. With
    // the 17 integers and the one 64-bit value below they make the 27 values, strings first, then
    // integers, then the 64-bit value.
    for (uint32_t key : {13, 14, 15, 16, 36, 37, 38, 39, 40})
        expected.Words({0x04000000 | key, 0});
    // Flags, then the properties' defaults by ascending key.
    const std::pair<uint32_t, uint32_t> ints[] = {{1, 0},   {11, 2834}, {12, 2834}, {17, 0}, {18, 0}, {19, 8},
                                                  {24, 1},  {25, 0},    {26, 0},    {27, 0}, {28, 0}, {29, 0},
                                                  {30, 0},  {31, 0},    {32, 0},    {33, 0}, {35, 0}};
    for (const auto& [key, value] : ints)
        expected.Words({0x08000000 | key, value});
    // The 64-bit value of key 0x22 takes two payload words, low half first. No node follows,
    // because the image has neither pages nor metadata.
    expected.Words({0x20000022, 0, 0, 0x80000000});
    const Blob stored = ImageArchive::StoreImage(empty);
    EXPECT_EQ(Decompress(stored), expected.bytes);

    Image back;
    // The target starts with a text and a page of its own. The stored empty title must overwrite
    // the text, and the page list must be replaced and not appended to.
    back.Title = L"replaced";
    back.Pages.push_back(Page::Allocate(0));
    ImageArchive::RestoreImage(stored, back);
    EXPECT_TRUE(back.IsEqual(empty));
    EXPECT_TRUE(back.Pages.empty());
}

TEST_F(ImageArchiveTest, RichImageRoundTripsAndReSerialisesByteForByte)
{
    const Image image = MakeRichImage();
    const Blob stored = ImageArchive::StoreImage(image);
    Image back;
    ImageArchive::RestoreImage(stored, back);
    // Both summaries are printed on failure, as a bare false from IsEqual would not tell which
    // part differs.
    EXPECT_TRUE(back.IsEqual(image)) << "original: " << testing::PrintToString(image.FormatSummary())
                                     << "\nread back: " << testing::PrintToString(back.FormatSummary());
    ASSERT_EQ(back.MetaData.size(), 3u);
    EXPECT_EQ(back.MetaData[1].Kind, MetaDataIcc);
    EXPECT_TRUE(back.MetaData[1].Data.IsEmpty());
    // Read pages are records of their own, not views of the archive's blobs.
    ASSERT_EQ(back.Pages.size(), image.Pages.size());
    EXPECT_EQ(back.Pages[0].RefCount(), 1);
    EXPECT_EQ(back.Pages.back().GetBodySize(), 0u);
    // Storing the result again also catches a difference that the comparison by IsEqual might pass
    // over, and a change in the order of values or nodes.
    EXPECT_EQ(ToBytes(ImageArchive::StoreImage(back)), ToBytes(stored));
}

TEST_F(ImageArchiveTest, ReaderRules)
{
    // One handmade stream and what must come of it. A name goes into the trace, and a check
    // inspects the image after a successful read.
    struct Case {
        const char* name;
        Bytes stream;
        std::function<void(const Image&)> check;  // null: the stream is refused
    };
    const uint32_t end = 0x80000000;
    const Case cases[] = {
        {"absent keys leave the image's values", StreamBuilder().Words({0x08000001, 5, end}).bytes,
         [](const Image& image) {
             EXPECT_EQ(image.Flags, 5u);
             // The stream holds only the flags, so the title and resolution set before the read
             // must still be there.
             EXPECT_EQ(image.Title, L"kept");
             EXPECT_EQ(image.Properties.XPelsPerMeter, 1);
         }},
        {"the later of two values wins", StreamBuilder().Words({0x08000001, 5, 0x08000001, 6, end}).bytes,
         [](const Image& image) { EXPECT_EQ(image.Flags, 6u); }},
        {"an unknown type is skipped as four bytes",
         StreamBuilder().Words({0x40000007, 0x03000001, 0x08000001, 9, end}).bytes,
         [](const Image& image) { EXPECT_EQ(image.Flags, 9u); }},
        {"a string ends at its first zero byte", StreamBuilder().Words({0x04000024, 5}).Raw(std::string("ab\0cd", 5)).Words({end}).bytes,
         [](const Image& image) { EXPECT_EQ(image.Title, L"ab"); }},
        {"an empty string reads back empty", StreamBuilder().Words({0x04000024, 0, end}).bytes,
         [](const Image& image) { EXPECT_EQ(image.Title, L""); }},
        {"bytes after the end tag are ignored", StreamBuilder().Words({0x08000001, 3, end, 0x02000000, 0x10000001, 99}).bytes,
         [](const Image& image) { EXPECT_EQ(image.Flags, 3u); }},
        {"an empty non-paletted page needs no bytes",
         StreamBuilder().Words({0x01000014, 0x08000009, PixelFormat32, 0x02000014, end}).bytes,
         [](const Image& image) {
             // Only the format is given. The absent edges count as zero, so the page has no rows
             // and needs no blob.
             ASSERT_EQ(image.Pages.size(), 1u);
             EXPECT_EQ(image.Pages[0].GetBodySize(), 0u);
         }},
        {"a metadata node without bytes gives an entry without a blob",
         StreamBuilder().Words({0x01000015, 0x08000016, MetaDataIptc, 0x02000015, end}).bytes,
         [](const Image& image) {
             ASSERT_EQ(image.MetaData.size(), 1u);
             EXPECT_EQ(image.MetaData[0].Kind, MetaDataIptc);
             EXPECT_TRUE(image.MetaData[0].Data.IsEmpty());
         }},
        {"children of other keys are ignored and an open node may stay open",
         StreamBuilder().Words({0x01000063, 0x08000001, 1, 0x02000063, 0x01000014, 0x08000009, 9, end}).bytes,
         [](const Image& image) {
             // The integer 1 lies inside node 0x63, so it must not become the image's flags. The
             // page node has no close tag before the end tag and still counts as a page.
             EXPECT_EQ(image.Flags, 0u);
             EXPECT_EQ(image.Pages.size(), 1u);
         }},
        {"no end tag", StreamBuilder().Words({0x08000001, 5}).bytes, nullptr},
        {"a tag cut short", StreamBuilder().Words({0x08000001, 5}).Raw("\0\0").bytes, nullptr},
        {"a close tag at the root", StreamBuilder().Words({0x02000014, end}).bytes, nullptr},
        {"a blob longer than the data", StreamBuilder().Words({0x10000001, 0x7FFFFFFF, 1, 2, end}).bytes, nullptr},
        {"a string longer than the data", StreamBuilder().Words({0x04000024, 0xFFFFFFFF}).Raw("abc").bytes, nullptr},
        {"a 64-bit value cut short", StreamBuilder().Words({0x20000022, 1}).bytes, nullptr},
        {"a page node without its bytes",
         StreamBuilder().Words({0x01000014, 0x08000007, 2, 0x08000008, 2, 0x08000009, 8, 0x02000014, end}).bytes,
         nullptr},
        {"a page with a row too few",
         StreamBuilder().Words({0x01000014, 0x08000007, 1, 0x08000008, 2, 0x08000009, 8, 0x1000000A, 4, 0, 0x02000014, end}).bytes,
         nullptr},
        {"a paletted page without its palette",
         StreamBuilder().Words({0x01000014, 0x08000007, 1, 0x08000008, 1, 0x08000009, 3, 0x1000000A, 4, 0, 0x02000014, end}).bytes,
         nullptr},
        {"a page of an unknown format",
         StreamBuilder().Words({0x01000014, 0x08000007, 1, 0x08000008, 1, 0x08000009, 11, 0x1000000A, 4, 0, 0x02000014, end}).bytes,
         nullptr},
        {"a page of no columns and 2^31-1 rows without data",
         StreamBuilder().Words({0x01000014, 0x08000008, 0x7FFFFFFF, 0x08000009, 8, 0x02000014, end}).bytes,
         nullptr},
        {"a page of a negative width",
         StreamBuilder().Words({0x01000014, 0x08000005, 1, 0x08000009, 9, 0x1000000A, 4, 0, 0x02000014, end}).bytes,
         nullptr},
        {"an empty blob leaves the bytes before it, the later of two wins",
         StreamBuilder().Words({0x01000014, 0x08000007, 1, 0x08000008, 1, 0x08000009, 8, 0x1000000A, 4, 0x111111,
                                0x1000000A, 4, 0x332211, 0x1000000A, 0, 0x02000014, end}).bytes,
         [](const Image& image) {
             // Three blobs arrive for one page: 0x111111, then 0x332211, then one of length 0.
             // Byte 2 is 0x33, from the second, where the first would give 0x11 and a body cleared
             // by the third would have no bytes.
             ASSERT_EQ(image.Pages.size(), 1u);
             ASSERT_EQ(image.Pages[0].GetBodySize(), 4u);
             EXPECT_EQ(image.Pages[0].GetBody()[0], 0x11);
             EXPECT_EQ(image.Pages[0].GetBody()[2], 0x33);
         }},
        {"values of a node inside a page are not the page's",
         StreamBuilder().Words({0x01000014, 0x08000009, 8, 0x01000014, 0x08000007, 5, 0x08000008, 5, 0x1000000A, 4,
                                1, 0x02000014, 0x02000014, end}).bytes,
         [](const Image& image) {
             ASSERT_EQ(image.Pages.size(), 1u);
             // The inner node carries a right and bottom edge of 5 and a blob of its own. Had they
             // leaked into the outer page, Right would be 5 and the body would not be empty.
             EXPECT_EQ(image.Pages[0]->Right, 0);
             EXPECT_EQ(image.Pages[0].GetBodySize(), 0u);
         }},
        {"a page or metadata node below another child is neither",
         StreamBuilder().Words({0x01000063, 0x01000014, 0x08000009, 8, 0x02000014, 0x01000015, 0x08000016, 4,
                                0x02000015, 0x02000063, 0x08000001, 2, end}).bytes,
         [](const Image& image) {
             // Nodes 0x14 and 0x15 count only directly below the root. Here they sit inside 0x63,
             // and the flags after its close tag show that reading resumed at the root.
             EXPECT_TRUE(image.Pages.empty());
             EXPECT_TRUE(image.MetaData.empty());
             EXPECT_EQ(image.Flags, 2u);
         }},
        {"root values of a child's keys and child values of the root's are passed over",
         StreamBuilder()
             .Words({0x04000063, 3}).Raw("abc")
             .Words({0x10000024, 2}).Raw("AB")
             .Words({0x08000022, 7, 0x01000015, 0x04000024, 1}).Raw("x")
             .Words({0x08000001, 6, 0x0800000B, 6, 0x20000022, 1, 2, 0x10000015, 2}).Raw("CD")
             .Words({0x02000015, 0x20000022, 3, 4, 0x20000001, 5, 6, end})
             .bytes,
         [](const Image& image) {
             // A value is matched by kind, key and level together. The blob of key 0x24 has the
             // title's key but not its kind, and the string "x" of key 0x24 has both but lies in
             // the metadata node, so neither may replace the title.
             EXPECT_EQ(image.Title, L"kept");
             EXPECT_EQ(image.Flags, 0u);
             EXPECT_EQ(image.Properties.XPelsPerMeter, 1);
             // The 64-bit value 1, 2 inside the metadata node has the same tag as the date. Only
             // the 3, 4 after the close tag is at the root and may set it.
             EXPECT_EQ(image.Properties.DateTaken.dwLowDateTime, 3u);
             EXPECT_EQ(image.Properties.DateTaken.dwHighDateTime, 4u);
             ASSERT_EQ(image.MetaData.size(), 1u);
             ASSERT_EQ(image.MetaData[0].Data.Size(), 2u);
             EXPECT_EQ(image.MetaData[0].Data.Data()[0], 0x43);
         }},
        {"pages and metadata keep their order, each list apart",
         StreamBuilder().Words({0x01000015, 0x08000016, 3, 0x02000015, 0x01000014, 0x08000009, 8, 0x08000001, 7,
                                0x02000014, 0x01000015, 0x08000016, 4, 0x02000015, 0x01000014, 0x08000009, 6,
                                0x08000001, 9, 0x02000014, end}).bytes,
         [](const Image& image) {
             // The stream alternates metadata, page, metadata, page. Each list keeps the order of
             // its own nodes, so flags 7 come before 9 and kind 3 before 4.
             ASSERT_EQ(image.Pages.size(), 2u);
             EXPECT_EQ(image.Pages[0]->Flags, 7u);
             EXPECT_EQ(image.Pages[1]->Flags, 9u);
             ASSERT_EQ(image.MetaData.size(), 2u);
             EXPECT_EQ(image.MetaData[0].Kind, 3);
             EXPECT_EQ(image.MetaData[1].Kind, 4);
         }},
        {"a bad page refuses the stream also after a good one",
         StreamBuilder().Words({0x01000014, 0x08000009, 8, 0x02000014, 0x01000014, 0x08000007, 1, 0x08000008, 1,
                                0x08000009, 8, 0x02000014, end}).bytes,
         nullptr},
        {"a metadata node keeps a file by its path and identity, the later values winning",
         StreamBuilder()
             .Words({0x01000015, 0x08000016, 7, 0x10000017, 4}).Raw("/old")
             .Words({0x10000017, 8}).Raw("/p/a.jpg")
             .Words({0x10000017, 0, 0x20000018, 3, 0, 0x20000019, 4, 0, 0x2000001A, 5, 0, 0x2000001A, 1000, 1,
                     0x2000001B, 6, 7, 0x02000015, 0x01000015, 0x08000016, 4, 0x02000015, end})
             .bytes,
         [](const Image& image) {
             ASSERT_EQ(image.MetaData.size(), 2u);
             ASSERT_FALSE(image.MetaData[0].File.IsNull());
             // The path arrives as "/old", then "/p/a.jpg", then empty. The later one with bytes
             // wins, and the empty one does not clear it.
             EXPECT_EQ(image.MetaData[0].File->GetPath(), L"/p/a.jpg");
             const Platform::FileInformation& identity = image.MetaData[0].File->GetIdentity();
             EXPECT_EQ(identity.device, 3u);
             EXPECT_EQ(identity.inode, 4u);
             // The size is given twice, first 5 and then the words 1000 and 1. The second value
             // wins, and its high word 1 adds 2^32.
             EXPECT_EQ(identity.size, (uint64_t{1} << 32) + 1000);
             EXPECT_EQ(identity.lastWriteTime.dwLowDateTime, 6u);
             EXPECT_EQ(identity.lastWriteTime.dwHighDateTime, 7u);
             // The second node names no file and must not inherit the one of the node before.
             EXPECT_TRUE(image.MetaData[1].File.IsNull());
         }},
        {"a blob length beyond the data with bytes after it",
         StreamBuilder().Words({0x01000014, 0x1000000A, 12, 1, 2, end}).bytes, nullptr},
    };
    for (const Reader reader : {Reader::Tree, Reader::InPlace}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(Name(reader)) + ": " + c.name);
            Image image;
            // A fresh image for each case, seeded with values that differ from the defaults, so
            // that a key absent from the stream can be told from one read as empty or zero.
            image.Title = L"kept";
            image.Properties.XPelsPerMeter = 1;
            if (c.check) {
                // ASSERT, so that the check does not run on a half-read image. A throw here ends
                // the whole test, and the remaining cases are not run.
                ASSERT_NO_THROW(Restore(reader, c.stream, image));
                c.check(image);
            } else {
                EXPECT_THROW(Restore(reader, c.stream, image), invalid_file);
            }
        }
    }
}

TEST_F(ImageArchiveTest, NestingIsBoundedAt64Levels)
{
    for (int depth : {64, 65}) {
        StreamBuilder stream;
        // Opens nested nodes without closing them, which is allowed at the end tag. Depth is thus
        // the only thing that can refuse the stream: 64 open nodes pass and the 65th does not.
        for (int i = 0; i < depth; ++i)
            stream.Words({0x01000001});
        stream.Words({0x80000000});
        const Blob stored = Compress(stream.bytes);
        StreamConstBlob input(stored);
        InflateState state;
        InflateBegin(input, state);
        // Constructing the archive reads the whole stream, so the refusal has to come out of the
        // constructor.
        if (depth == 64)
            EXPECT_NO_THROW(ImageArchive archive(state));
        else
            EXPECT_THROW(ImageArchive archive(state), invalid_file);
    }
}

TEST_F(ImageArchiveTest, EveryTruncationAndADamagedChecksumAreInvalidFiles)
{
    Image image;
    const Page page = image.CreatePage(RECT{0, 0, 3, 2}, PixelFormat8);
    page.GetRow(1)[2] = 9;
    image.MetaData.push_back(MetaData(MetaDataXmp, MakeBlob("<xmp/>")));
    image.Title = L"title";
    const Bytes stored = ToBytes(ImageArchive::StoreImage(image));
    // Starts with no bytes at all and ends one byte short. The last cuts leave the compressed data
    // whole and shorten only the four-byte checksum, so the reader must go on to the end of the
    // zlib stream and not stop at the archive's end tag.
    for (std::size_t size = 0; size < stored.size(); ++size) {
        Image back;
        EXPECT_THROW(ImageArchive::RestoreImage(ToBlob(Bytes(stored.begin(), stored.begin() + size)), back),
                     invalid_file)
            << "cut at " << size << " of " << stored.size();
    }
    Bytes damaged = stored;
    // The data still inflates to the right bytes, and only the comparison with the checksum can
    // refuse it.
    damaged.back() ^= 0x01;  // the last byte of the checksum
    Image back;
    EXPECT_THROW(ImageArchive::RestoreImage(ToBlob(damaged), back), invalid_file);
}

TEST_F(ImageArchiveTest, GettersCopyPresentValuesOnly)
{
    ImageArchive archive;
    archive.SetString(1, L"text");
    archive.SetInt64(2, 0x0123456789ABCDEFull);
    archive.SetBlob(3, MakeBlob("data"));
    // Present but empty, unlike key 9, which is never set. The getters below must treat the two
    // differently: key 9 leaves the target alone and key 4 empties it.
    archive.SetBlob(4, Blob());
    const ImageArchiveNode& root = archive.Root();

    std::wstring text = L"old";
    ImageArchive::GetString(9, root, text);
    EXPECT_EQ(text, L"old");
    ImageArchive::GetString(1, root, text);
    EXPECT_EQ(text, L"text");
    uint64_t wide = 7;
    ImageArchive::GetInt64(9, root, wide);
    EXPECT_EQ(wide, 7u);
    ImageArchive::GetInt64(2, root, wide);
    EXPECT_EQ(wide, 0x0123456789ABCDEFull);

    Blob blob = MakeBlob("old");
    ImageArchive::GetBlob(9, root, blob);
    EXPECT_EQ(blob.Size(), 3u);
    ImageArchive::GetBlob(3, root, blob);
    ASSERT_EQ(blob.Size(), 4u);
    EXPECT_FALSE(blob.SharesBlockWith(root.Blobs.at(3)));  // a copy
    EXPECT_EQ(std::memcmp(blob.Data(), "data", 4), 0);
    ImageArchive::GetBlob(4, root, blob);
    EXPECT_TRUE(blob.IsEmpty());

    // Starts with a body of eight bytes, so the four read from key 3 must replace it and not fill
    // its front part.
    Page page = Page::Allocate(8);
    ImageArchive::GetBlob(3, root, page);
    ASSERT_EQ(page.GetBodySize(), 4u);
    EXPECT_EQ(page->Format, PixelFormat1);  // header zeroed
    EXPECT_EQ(std::memcmp(page.GetBody(), "data", 4), 0);
    // An empty blob makes the page null, not a page with a header and an empty body.
    ImageArchive::GetBlob(4, root, page);
    EXPECT_TRUE(page.IsNull());
}

TEST_F(ImageArchiveTest, InPlaceReaderBoundsNestingAt64LevelsToo)
{
    for (int depth : {64, 65}) {
        StreamBuilder stream;
        for (int i = 0; i < depth; ++i)
            stream.Words({0x01000001});
        stream.Words({0x80000000});
        Image image;
        // The same bound as for the tree, checked separately because this reader goes through the
        // bytes directly. Restore first asserts that the stream is one it takes.
        if (depth == 64)
            EXPECT_NO_THROW(Restore(Reader::InPlace, stream.bytes, image));
        else
            EXPECT_THROW(Restore(Reader::InPlace, stream.bytes, image), invalid_file);
    }
}

// The outcome of reading a stored form: the image stored again (all it holds)
// or the refusal.
std::string Outcome(const std::function<void(Image&)>& read)
{
    Image image;
    try {
        read(image);
    } catch (const invalid_file&) {
        // Cannot be mistaken for a stored image, as a zlib stream does not begin with the letter
        // r. Exceptions of other types are not caught and fail the test.
        return "refused";
    }
    const Bytes bytes = ToBytes(ImageArchive::StoreImage(image));
    return std::string(bytes.begin(), bytes.end());
}

TEST_F(ImageArchiveTest, InPlaceReaderAndTreeReaderAgreeOnEveryCutAndEveryChangedByte)
{
    Image image = MakeRichImage();
    Platform::FileInformation identity;
    identity.isRegularFile = true;
    identity.size = 1234;
    identity.inode = 99;
    MetaData kept(7);
    kept.File = new RefObj<KeptFile>(L"/photos/kept.jpg", identity);
    image.MetaData.push_back(kept);
    DeflateState deflate;
    // At the store level the data lies in stored blocks, so a changed byte hits the archive's own
    // tags, lengths and values directly, and the in-place path is the one exercised.
    const Blob blob = ImageArchive::StoreImage(image, deflate, kDeflateStoreLevel);
    const Bytes stored = ToBytes(blob);
    // One state serves the whole test, so reads that were refused come before later ones and must
    // leave nothing behind that changes their outcome.
    InflateState reused;
    const auto compare = [&](const Bytes& bytes, const std::string& what) {
        const std::string tree = Outcome([&](Image& back) { ImageArchive::RestoreImage(ToBlob(bytes), back); });
        const std::string inPlace = Outcome(
            [&](Image& back) { ImageArchive::RestoreImage(bytes.data(), bytes.size(), back, reused); });
        EXPECT_EQ(inPlace == "refused", tree == "refused") << what;
        // Compares the strings inside EXPECT_TRUE, which prints only the label on failure, where
        // EXPECT_EQ would print both binary strings.
        EXPECT_TRUE(inPlace == tree) << what;
        // Tells the caller whether the bytes were accepted. The tree reader's answer stands for
        // both, as a disagreement has already been reported.
        return tree != "refused";
    };
    ASSERT_TRUE(compare(stored, "whole"));
    for (std::size_t size = 0; size < stored.size(); ++size)
        EXPECT_FALSE(compare(Bytes(stored.begin(), stored.begin() + size), "cut at " + std::to_string(size)));
    int read = 0;
    for (std::size_t at = 0; at < stored.size(); ++at) {
        // A low, a middle and a high bit of each byte in turn. A flipped bit may hit the zlib
        // header, a block header, a length, the data or the checksum, and the readers have to
        // agree in each case.
        for (const uint8_t bit : {0x01, 0x10, 0x80}) {
            Bytes damaged = stored;
            damaged[at] ^= bit;
            read += compare(damaged, "byte " + std::to_string(at) + " bit " + std::to_string(bit)) ? 1 : 0;
        }
    }
    // A stored block's header uses the low three bits of its byte and the rest is padding up to
    // the byte boundary. Flipping 0x10 or 0x80 there leaves data and checksum as they were, so
    // some damaged streams must still be read, and the comparison also covers accepted input.
    EXPECT_GT(read, 0) << "padding bits of block headers change nothing";
}

TEST_F(ImageArchiveTest, ThumbnailOfManyStoredBlocksReadsInPlacePixelForPixel)
{
    Image image;
    const Page page = image.Create(320, 240, PixelFormat24);
    // A fixed nonzero seed gives the same pixels on each run. Zero would not do, since shifts and
    // exclusive ors of zero stay zero.
    uint32_t noise = 2463534242u;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < page.GetStride(); ++x) {
            noise ^= noise << 13, noise ^= noise >> 17, noise ^= noise << 5;
            page.GetRow(y)[x] = static_cast<uint8_t>(noise);
        }
    image.Statistics = L"4000x3000x24";
    DeflateState deflate;
    const Blob stored = ImageArchive::StoreImage(image, deflate, kDeflateStoreLevel);
    // A stored block holds at most 65535 bytes. The pixels alone are 240 rows of 960 bytes, 230400
    // in all, so they need at least four blocks, and the page body has to be joined across their
    // borders.
    ASSERT_GT(stored.Size(), 3u * 65535u) << "several stored blocks";
    StoredZlibReader probe;
    ASSERT_TRUE(probe.Open(stored.Data(), stored.Size()));
    InflateState reused;
    // The second pass reads with the state the first one left, and must give the same image again.
    for (int pass = 0; pass < 2; ++pass) {
        Image back;
        ImageArchive::RestoreImage(stored.Data(), stored.Size(), back, reused);
        EXPECT_TRUE(back.IsEqual(image));
        ASSERT_EQ(back.Pages.size(), 1u);
        // The page owns its record alone: neither the reader nor the reused state keeps a
        // reference to it.
        EXPECT_EQ(back.Pages[0].RefCount(), 1);
        EXPECT_EQ(back.Pages[0].GetBodySize(), page.GetBodySize());
    }
}

// The archive's bytes inside a stored form, as plain zlib reads them.
Bytes InflatedBytes(const Blob& stored)
{
    // uncompress needs room for the whole result and fails if it is short. One mebibyte is ample
    // for the 32400 pixel bytes of the images below, but a much larger test image would need more.
    Bytes out(1 << 20);
    uLongf size = static_cast<uLongf>(out.size());
    EXPECT_EQ(uncompress(out.data(), &size, static_cast<const Bytef*>(stored.Data()), static_cast<uLong>(stored.Size())), Z_OK);
    out.resize(size);
    return out;
}

TEST(ImageArchive, AStateKeptForManyImagesStoresTheArchiveTheBestLevelStores)
{
    // Shared by the three images and so outside the loop: what the compressor kept from one image
    // must not reach the stream of the next.
    DeflateState reused;
    for (uint32_t seed = 1; seed <= 3; ++seed) {
        SCOPED_TRACE(seed);
        Image image;
        const Page page = image.Create(120, 90, PixelFormat24);
        // The product wraps modulo 2^32, which is harmless as long as it is not zero: each seed
        // gives a different start and thus a different image.
        uint32_t noise = 2463534242u * seed;
        for (int y = 0; y < 90; ++y)
            for (int x = 0; x < page.GetStride(); ++x) {
                noise ^= noise << 13, noise ^= noise >> 17, noise ^= noise << 5;
                // A gradient with four bits of noise, so there is something to compress but not
                // only repetition. Sums above 255 wrap in the cast.
                page.GetRow(y)[x] = static_cast<uint8_t>(x + y + (noise & 15));
            }
        image.Title = L"thumb " + std::to_wstring(seed);
        const Blob fast = ImageArchive::StoreImage(image, reused);
        const Blob best = ImageArchive::StoreImage(image);
        // The inflated archives are compared and not the stored bytes, because the two ways of
        // storing may compress the same archive differently.
        EXPECT_EQ(InflatedBytes(fast), InflatedBytes(best));
        Image back;
        ImageArchive::RestoreImage(fast, back);
        EXPECT_TRUE(back.IsEqual(image));
    }
}

} // namespace
