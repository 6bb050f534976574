/*
 * Checks how raw bytes are classified as a metafile and how an accepted one is repaired before it
 * is handed on. Small plain and enhanced metafiles are built in memory, damaged at known byte
 * offsets, and passed either to the header test alone, to the full check, or to the functions that
 * prepare them. Results are read back as little-endian words from fixed header offsets, so the
 * tests depend on the sizes of the fixtures' headers and records. No state is shared between
 * tests.
 */
#include "formats/metafile/metafile_records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "formats/metafile_fixture.h"

namespace {

using QV::MetaFileKind;
using QV::Test::Bytes;
using QV::Test::EmfWriter;
using QV::Test::WmfWriter;

// Reads four bytes, lowest first. The last byte is widened before the shift because a byte of 0x80
// or more moved up 24 places would not fit an int. Nothing checks the range, so at + 3 has to lie
// inside the bytes.
uint32_t Word32(const Bytes& bytes, std::size_t at)
{
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

// The tests rely on its layout: an 18-byte header, so that offset 18 is the size field of the
// first record, and a 6-byte end record last.
Bytes SmallWmf()
{
    return WmfWriter().SetWindowExt(100, 100).NullPen().SolidBrush(0xFF).Rectangle(0, 0, 50, 50).Build();
}

// The header takes 108 bytes, so the first record's type is at 108 and its size at 112. The end
// record is the last 20 bytes.
Bytes SmallEmf()
{
    return EmfWriter(RECT{0, 0, 1000, 1000}, SIZE{1024, 768}, SIZE{320, 240})
        .NullPen()
        .SolidBrush(0xFF)
        .Rectangle(0, 0, 10, 10)
        .Build();
}

// Gives words for the kinds so that a failed comparison prints "placeable" and not a number. None
// leaves the switch and shares the final return with values outside the enumeration.
const char* Name(MetaFileKind kind)
{
    switch (kind) {
    case MetaFileKind::Enhanced:
        return "enhanced";
    case MetaFileKind::Placeable:
        return "placeable";
    case MetaFileKind::Windows:
        return "windows";
    case MetaFileKind::None:
        break;
    }
    return "none";
}

// The header test alone, at its thresholds.
TEST(MetaFileRecords, TheHeaderTestGoesBySizeAndSignature)
{
    // Zeros except for the signature at offset 40, so the size must be at least 44. Such bytes are
    // no complete metafile, and only the header test can accept them.
    auto withSignature = [](std::size_t size) {
        Bytes bytes(size, 0);
        QV::Test::Detail::Set32(bytes, 40, QV::kEnhancedMetaFileSignature);
        return bytes;
    };
    auto withKey = [](std::size_t size) {
        Bytes bytes(size, 0);
        QV::Test::Detail::Set32(bytes, 0, QV::kPlaceableMetaFileKey);
        return bytes;
    };
    // The pairs sit on both sides of each threshold: 109 against 108 for the enhanced signature,
    // 41 against 40 for the placeable key, 19 against 18 for a plain header. Bytes too short for
    // their signature fall through to the plain kind and not to none.
    const struct {
        const char* name;
        Bytes bytes;
        MetaFileKind kind;
    } cases[] = {
        {"109 bytes with the EMF signature", withSignature(109), MetaFileKind::Enhanced},
        {"108 bytes with the EMF signature", withSignature(108), MetaFileKind::Windows},
        {"41 bytes with the placeable key", withKey(41), MetaFileKind::Placeable},
        {"40 bytes with the placeable key", withKey(40), MetaFileKind::Windows},
        {"19 bytes", Bytes(19, 0), MetaFileKind::Windows},
        {"18 bytes", Bytes(18, 0), MetaFileKind::None},
        {"15 bytes", Bytes(15, 0), MetaFileKind::None},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(Name(QV::TestMetaFileKind(c.bytes)), Name(c.kind)) << c.name;
}

// The header test says which kind to check; bytes that do not check as that
// kind are no metafile.
TEST(MetaFileRecords, BytesThatDoNotCheckAreNoMetaFile)
{
    const Bytes wmf = SmallWmf();
    const Bytes emf = SmallEmf();
    // Changes nothing, so that the loop can call the change of a row without asking whether there
    // is one.
    const std::function<void(Bytes&)> keep = [](Bytes&) {};
    // Offsets in plain files count from the 18-byte header, and record sizes there are in words,
    // of which a record needs three. The bitmap's compression field is at 18 + 28 + 16 = 62: file
    // header, record header with its parameters, then the place in the bitmap header. Cutting 9
    // bytes takes the 6-byte end record and 3 bytes of the rectangle; cutting just the end record
    // would leave whole records.
    const struct {
        const char* name;
        Bytes bytes;
        std::function<void(Bytes&)> change;
        MetaFileKind kind;
    } cases[] = {
        {"a plain metafile", wmf, keep, MetaFileKind::Windows},
        {"a placeable metafile", WmfWriter().SetWindowExt(100, 100).BuildPlaceable(0, 0, 100, 100, 1440), keep,
         MetaFileKind::Placeable},
        {"an enhanced metafile", emf, keep, MetaFileKind::Enhanced},
        {"19 bytes of text", Bytes{'n', 'o', 't', ' ', 'a', ' ', 'm', 'e', 't', 'a', 'f', 'i', 'l', 'e', ' ', 'a', 't',
                                   ' ', '!'},
         keep, MetaFileKind::None},
        {"a header of another type", wmf, [](Bytes& b) { b[0] = 3; }, MetaFileKind::None},
        {"a header of 10 words", wmf, [](Bytes& b) { b[2] = 10; }, MetaFileKind::None},
        {"a record beyond the data", wmf, [](Bytes& b) { QV::Test::Detail::Set32(b, 18, 0x7FFFFFFF); },
         MetaFileKind::None},
        {"a record of 2 words", wmf, [](Bytes& b) { QV::Test::Detail::Set32(b, 18, 2); }, MetaFileKind::None},
        {"a file cut inside a record", wmf, [](Bytes& b) { b.erase(b.end() - 9, b.end()); }, MetaFileKind::None},
        {"a bitmap", WmfWriter().StretchDib(0, 0, 10, 10, 3, 2, 0xFF).Build(), keep, MetaFileKind::Windows},
        {"a bitmap larger than its rows", WmfWriter().StretchDib(0, 0, 10, 10, 3, 2, 0xFF, 3, 3).Build(), keep,
         MetaFileKind::None},
        // 60000 × 60000 pixels in a few bytes: libwmf would make room for them.
        {"a bitmap of 3.6 gigapixels", WmfWriter().StretchDib(0, 0, 10, 10, 3, 2, 0xFF, 60000, 60000).Build(),
         keep, MetaFileKind::None},
        {"a compressed bitmap of 3.6 gigapixels",
         WmfWriter().StretchDib(0, 0, 10, 10, 3, 2, 0xFF, 60000, 60000).Build(),
         [](Bytes& b) { b[18 + 28 + 16] = 1; },  // BI_RLE8
         MetaFileKind::None},
        {"a bitmap header beyond its record", WmfWriter().Record(0x0142, {0, 0}).Build(), keep, MetaFileKind::None},
        {"a bit block transfer without a bitmap", WmfWriter().Record(0x0940, {0, 0, 0, 0, 0, 0, 0, 0, 0}).Build(), keep,
         MetaFileKind::Windows},
        {"an enhanced header of another type", emf, [](Bytes& b) { b[0] = 2; }, MetaFileKind::None},
        {"an enhanced header of 84 bytes", emf, [](Bytes& b) { QV::Test::Detail::Set32(b, 4, 84); },
         MetaFileKind::None},
        {"an enhanced size beyond the data", emf,
         [](Bytes& b) { QV::Test::Detail::Set32(b, 48, static_cast<uint32_t>(b.size() + 4)); }, MetaFileKind::None},
        {"an enhanced record beyond the size", emf, [](Bytes& b) { QV::Test::Detail::Set32(b, 112, 4096); },
         MetaFileKind::None},
        {"an enhanced record of 6 bytes", emf, [](Bytes& b) { QV::Test::Detail::Set32(b, 112, 6); },
         MetaFileKind::None},
    };
    for (const auto& c : cases) {
        // The table is const and its fixtures serve several rows, so the damage is done to a copy.
        Bytes bytes = c.bytes;
        c.change(bytes);
        EXPECT_STREQ(Name(QV::GetMetaFileKind(bytes)), Name(c.kind)) << c.name;
    }
}

TEST(MetaFileRecords, APlaceableHeaderNeedsUnitsPerInchAndAMetaFileBehindIt)
{
    // Building does not use the writer up: the same one gives several files below that differ only
    // in their placeable header.
    const WmfWriter writer = WmfWriter().SetWindowExt(100, 100);
    EXPECT_EQ(QV::GetMetaFileKind(writer.BuildPlaceable(0, 0, 100, 100, 1440)), MetaFileKind::Placeable);
    EXPECT_EQ(QV::GetMetaFileKind(writer.BuildPlaceable(0, 0, 100, 100, 0)), MetaFileKind::None);
    Bytes broken = writer.BuildPlaceable(0, 0, 100, 100, 1440);
    // The placeable header is 22 bytes long, so this is the low byte of the plain header's own
    // size, which has to be 9 words.
    broken[22 + 2] = 7;  // the metafile's header words
    EXPECT_EQ(QV::GetMetaFileKind(broken), MetaFileKind::None);

    // The negative corner shows that the coordinates are read as signed 16-bit values: -10 would
    // otherwise come back as 65526.
    const std::optional<QV::PlaceableMetaFileHeader> header =
        QV::ReadPlaceableHeader(writer.BuildPlaceable(-10, -20, 300, 400, 576));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->Left, -10);
    EXPECT_EQ(header->Top, -20);
    EXPECT_EQ(header->Right, 300);
    EXPECT_EQ(header->Bottom, 400);
    EXPECT_EQ(header->UnitsPerInch, 576);
}

// What libwmf is given: whole records up to the end record, and a header
// that states the size and the largest record as they are.
TEST(MetaFileRecords, APreparedPlainMetaFileEndsWithItsEndRecordAndStatesItsSizes)
{
    Bytes bytes = WmfWriter().SetWindowExt(100, 100).Rectangle(0, 0, 10, 10).Build();
    const std::size_t whole = bytes.size();
    QV::Test::Detail::Set32(bytes, 6, 3);   // a file size of 3 words
    QV::Test::Detail::Set32(bytes, 12, 3);  // a largest record of 3 words
    bytes.insert(bytes.end(), {1, 2, 3, 4, 5});  // after the end record

    const Bytes prepared = QV::PrepareWindowsMetaFile(bytes);
    ASSERT_EQ(prepared.size(), whole);
    EXPECT_EQ(Word32(prepared, 6), whole / 2);
    // Three words of size and function plus four coordinates make 7, more than the 5 words of the
    // window extent record.
    EXPECT_EQ(Word32(prepared, 12), 7u);  // the rectangle

    // Without the end record, one is added.
    const Bytes cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(whole - 6));
    // The cut drops the end record and the stray bytes behind it, while its header still states
    // the wrong sizes set above.
    const Bytes completed = QV::PrepareWindowsMetaFile(cut);
    ASSERT_EQ(completed.size(), whole);
    // A record size of 3 words, lowest byte first, then function 0.
    EXPECT_EQ(Bytes(completed.end() - 6, completed.end()), (Bytes{3, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Word32(completed, 6), whole / 2);
}

TEST(MetaFileRecords, APreparedEnhancedMetaFileEndsWithItsEndRecordAndStatesItsSizes)
{
    const Bytes emf = SmallEmf();
    Bytes longer = emf;
    longer.insert(longer.end(), 12, 0xAA);  // after the end record
    EXPECT_EQ(QV::PrepareEnhancedMetaFile(longer), emf);

    // The size states less than the data holds: what it states counts.
    QV::Test::Detail::Set32(longer, 48, static_cast<uint32_t>(emf.size()));
    EXPECT_EQ(QV::PrepareEnhancedMetaFile(longer), emf);

    // A description or pixel format outside the header is dropped, not read.
    Bytes described = emf;
    // Offset 60 holds the description's length in 16-bit characters and 64 its place: 8 characters
    // are 16 bytes, and 100 + 16 = 116 passes the header's 108.
    QV::Test::Detail::Set32(described, 60, 8);
    QV::Test::Detail::Set32(described, 64, 100);  // 16 bytes from 100 leave the header
    // The pixel format has its size at 88 and its place at 92: 80 + 40 = 120, also beyond 108.
    QV::Test::Detail::Set32(described, 88, 40);
    QV::Test::Detail::Set32(described, 92, 80);
    const Bytes dropped = QV::PrepareEnhancedMetaFile(described);
    ASSERT_EQ(dropped.size(), emf.size());
    for (const std::size_t field : {60, 64, 88, 92})
        EXPECT_EQ(Word32(dropped, field), 0u) << "offset " << field;
    // 92 + 16 = 108 ends exactly at the header's end, which is still allowed.
    QV::Test::Detail::Set32(described, 64, 92);  // now inside
    EXPECT_EQ(Word32(QV::PrepareEnhancedMetaFile(described), 64), 92u);

    // A header of 88 bytes gets the 20 it lacks, as zeros.
    Bytes shortHeader(emf.begin(), emf.begin() + 88);
    // The records follow the shortened header directly, so its own size at 4 and the file's size
    // at 48 must both be restated for the input to check.
    shortHeader.insert(shortHeader.end(), emf.begin() + 108, emf.end());
    QV::Test::Detail::Set32(shortHeader, 4, 88);
    QV::Test::Detail::Set32(shortHeader, 48, static_cast<uint32_t>(shortHeader.size()));
    // Outside the 20 zeros the result has to equal the full file, so the preparation also restores
    // the header size to 108 and the file size to the old total.
    Bytes expected = emf;
    std::fill(expected.begin() + 88, expected.begin() + 108, 0);
    EXPECT_EQ(QV::PrepareEnhancedMetaFile(shortHeader), expected);

    // Without the end record, one is added and the header counts it.
    Bytes cut(emf.begin(), emf.end() - 20);
    QV::Test::Detail::Set32(cut, 48, static_cast<uint32_t>(cut.size()));
    // The wrong count shows that the result's count comes from the records found and not from
    // adding to the stated one.
    QV::Test::Detail::Set32(cut, 52, 1);
    const Bytes completed = QV::PrepareEnhancedMetaFile(cut);
    ASSERT_EQ(completed.size(), emf.size());
    // Type 14 is the enhanced format's end record, 20 bytes long.
    EXPECT_EQ(Word32(completed, completed.size() - 20), 14u);
    EXPECT_EQ(Word32(completed, 48), emf.size());
    EXPECT_EQ(Word32(completed, 52), Word32(emf, 52));
}

// Origin and extent are looked for separately: each is the first of its own record type, wherever
// it stands among the others, and stays empty when the file has none.
TEST(MetaFileRecords, TheWindowIsTheFirstOneThePlainMetaFileSets)
{
    const struct {
        const char* name;
        Bytes bytes;
        bool hasOrigin;
        POINT origin;
        bool hasExtent;
        SIZE extent;
    } cases[] = {
        {"none", WmfWriter().Rectangle(0, 0, 5, 5).Build(), false, {}, false, {}},
        {"both", WmfWriter().SetWindowOrg(-5, 7).SetWindowExt(300, -200).Build(), true, {-5, 7}, true, {300, -200}},
        {"the first of each",
         WmfWriter().SetWindowExt(30, 20).SetWindowOrg(1, 2).SetWindowExt(9, 9).SetWindowOrg(3, 3).Build(), true,
         {1, 2}, true, {30, 20}},
        {"after drawing", WmfWriter().Rectangle(0, 0, 5, 5).SetWindowExt(64, 48).Build(), false, {}, true, {64, 48}},
    };
    for (const auto& c : cases) {
        // The search is given prepared bytes, so it walks whole records that close with an end
        // record.
        const QV::MetaFileWindow window = QV::FindMetaFileWindow(QV::PrepareWindowsMetaFile(c.bytes));
        ASSERT_EQ(window.Origin.has_value(), c.hasOrigin) << c.name;
        ASSERT_EQ(window.Extent.has_value(), c.hasExtent) << c.name;
        // An absent value must not be dereferenced, and the assertions above have already settled
        // that presence is as expected.
        if (c.hasOrigin) {
            EXPECT_EQ(window.Origin->x, c.origin.x) << c.name;
            EXPECT_EQ(window.Origin->y, c.origin.y) << c.name;
        }
        if (c.hasExtent) {
            EXPECT_EQ(window.Extent->cx, c.extent.cx) << c.name;
            EXPECT_EQ(window.Extent->cy, c.extent.cy) << c.name;
        }
    }
}

} // namespace
