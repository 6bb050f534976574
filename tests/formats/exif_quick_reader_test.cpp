/*
 * Builds EXIF blocks byte by byte and checks what is read from them, what is rewritten in place
 * (dimensions and orientation) and how the image description is read and replaced. Where a value
 * or directory follows the entry that names it, the entry first gets a zero and the offset is
 * patched in once the target is appended. Offsets count from the TIFF structure, so a position in
 * the finished block is the offset plus 6. Where fields must stay alone, the record starts with
 * marker values. Tests that expect a date set the time zone first, since the text is local time.
 */
#include "formats/exif_quick_reader.h"

#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/time_zone_override.h"
#include "formats/exif_block_builder.h"
#include "platform/file_time.h"

namespace QV {
namespace {

using Test::ExifBlockBuilder;
using Test::ExifEntry;

constexpr uint16_t kOrientation = 274;
constexpr uint16_t kExposureTime = 33434;
constexpr uint16_t kExifDirectory = 34665;
constexpr uint16_t kGpsDirectory = 34853;
constexpr uint16_t kIsoSpeed = 34855;
constexpr uint16_t kDateTimeOriginal = 36867;
constexpr uint16_t kApertureValue = 37378;
constexpr uint16_t kFocalLength = 37386;
constexpr uint16_t kPixelX = 40962;
constexpr uint16_t kPixelY = 40963;
constexpr uint16_t kFocalLength35mm = 41989;
// This and kAscii are field types, not tags. A rational takes eight bytes; the count of an ASCII
// value is its length in bytes with the closing zero.
constexpr uint16_t kRational = 5;
constexpr uint16_t kAscii = 2;

using Test::TimeZoneOverride;

// FILETIME counts steps of 100 ns, ten million to the second, from an earlier epoch than Unix
// time, so the distance between the epochs is added while the value is still in seconds.
uint64_t Ticks(int64_t unixSeconds)
{
    return static_cast<uint64_t>(unixSeconds + Platform::kFileTimeUnixEpochSeconds) * 10'000'000u;
}

// IFD0 with the orientation and an EXIF sub-directory with the other values.
std::vector<uint8_t> CameraBlock(bool bigEndian, std::string date = "2009:07:14 18:30:05")
{
    ExifBlockBuilder b(bigEndian);
    // IFD0 starts at offset 8, behind the TIFF header. Its second entry holds 0 until the EXIF
    // directory has been appended and its offset is known.
    const uint32_t ifd0 = b.AppendDirectory({ExifEntry::Short(kOrientation, 6), ExifEntry::Long(kExifDirectory, 0)});
    b.SetFirstDirectory(ifd0);
    const uint32_t exif = b.AppendDirectory({
        ExifEntry::At(kExposureTime, kRational, 1, 0),
        ExifEntry::Short(kIsoSpeed, 200),
        ExifEntry::At(kDateTimeOriginal, kAscii, 20, 0),
        ExifEntry::At(kApertureValue, kRational, 1, 0),
        ExifEntry::At(kFocalLength, kRational, 1, 0),
        ExifEntry::Short(kFocalLength35mm, 50),
    });
    // With IFD0 at 8, its two entries and the next-directory link end at 38, where the EXIF
    // directory starts; the field patched here is at 8 + 2 + 12 + 8 = 30.
    b.Put32(ExifBlockBuilder::ValueField(ifd0, 1), exif);
    b.Put32(ExifBlockBuilder::ValueField(exif, 0), b.AppendRational(1, 250));
    // The entry above promises 20 bytes, so any text is padded or cut to 19 characters before the
    // zero is added. Without this a short text would let the value run into the rational behind
    // it.
    date.resize(19, ' ');
    b.Put32(ExifBlockBuilder::ValueField(exif, 2), b.AppendBytes(date + '\0'));
    b.Put32(ExifBlockBuilder::ValueField(exif, 3), b.AppendRational(297, 100));
    b.Put32(ExifBlockBuilder::ValueField(exif, 4), b.AppendRational(58, 10));
    return b.Block();
}

// What CameraBlock yields with its default date. The time taken is right only while local time is
// UTC, so a test comparing against it has to set that zone.
ImageProperties CameraProperties()
{
    ImageProperties p;
    p.Orientation = 6;
    p.ExposureTime = {1, 250};
    p.IsoSpeed = 200;
    p.Aperture = {297, 100};
    p.FocalLength = {58, 10};
    p.FocalLength35mm = 50;
    const FILETIME taken = Platform::TicksToFileTime(Ticks(1247596205));  // 2009-07-14 18:30:05 UTC
    p.DateTaken = taken;
    return p;
}

// A record whose every field differs from what a block would give, so that a
// field left alone shows.
ImageProperties Untouched()
{
    ImageProperties p;
    p.Orientation = 9;
    p.IsoSpeed = 7;
    p.FocalLength35mm = 7;
    p.ExposureTime = {7, 7};
    p.Aperture = {7, 7};
    p.FocalLength = {7, 7};
    p.DateTaken = {7, 7};
    return p;
}

// Works on a copy, with the position counted from the start of the block: 0 to 5 are the
// signature, 6 and 7 the byte order, 8 and 9 the number 42. The position must lie inside the
// block, as nothing checks it.
std::vector<uint8_t> WithByte(std::vector<uint8_t> block, std::size_t at, uint8_t value)
{
    block[at] = value;
    return block;
}

TEST(ReadExifProperties, BlocksAndWhatTheyYield)
{
    const TimeZoneOverride zone("UTC0");
    const ImageProperties camera = CameraProperties();
    // Expected where the orientation is read but the rest of the block is cut off or passed over.
    ImageProperties orientationOnly = Untouched();
    orientationOnly.Orientation = 6;

    const struct {
        const char* name;
        std::function<std::vector<uint8_t>()> block;
        ImageProperties expected;
    } cases[] = {
        {"little-endian camera block", [] { return CameraBlock(false); }, camera},
        {"big-endian camera block", [] { return CameraBlock(true); }, camera},
        {"eleven bytes",
         [] {
             std::vector<uint8_t> block = CameraBlock(false);
             block.resize(11);
             return block;
         },
         Untouched()},
        {"signature EXIF", [] { return WithByte(CameraBlock(false), 1, 'X'); }, Untouched()},
        {"Exif without two zero bytes", [] { return WithByte(CameraBlock(false), 5, 1); }, Untouched()},
        {"byte order IM", [] { return WithByte(CameraBlock(false), 7, 'M'); }, Untouched()},
        {"no 42", [] { return WithByte(CameraBlock(false), 8, 43); }, Untouched()},
        {"sub-directory pointing back at its parent's count",
         [] {
             ExifBlockBuilder b(true);
             const uint32_t ifd0 = b.AppendDirectory({ExifEntry::Long(kExifDirectory, 0), ExifEntry::Short(kOrientation, 6)});
             b.SetFirstDirectory(ifd0);
             // Offset ifd0 + 2 is the first entry, so its tag bytes 0x87 0x69 stand where a
             // directory has its count: 34665 entries in a block of a few dozen bytes. The
             // orientation in the parent's second entry is expected to stay unread as well.
             b.Put32(ExifBlockBuilder::ValueField(ifd0, 0), ifd0 + 2);
             return b.Block();
         },
         Untouched()},
        {"sub-directory walked, then the rest of its parent",
         [] {
             ExifBlockBuilder b(true);
             const uint32_t ifd0 = b.AppendDirectory({ExifEntry::Long(kGpsDirectory, 0), ExifEntry::Short(kOrientation, 6)});
             b.SetFirstDirectory(ifd0);
             // The ISO speed sits in the sub-directory and the orientation behind the entry that
             // names it, so both arrive only if the walk goes down and then resumes in the parent.
             b.Put32(ExifBlockBuilder::ValueField(ifd0, 0), b.AppendDirectory({ExifEntry::Short(kIsoSpeed, 400)}));
             return b.Block();
         },
         [] {
             ImageProperties p = Untouched();
             p.Orientation = 6;
             p.IsoSpeed = 400;
             return p;
         }()},
        {"values of the thumbnail's directory alone",
         [] {
             ExifBlockBuilder b(false);
             const uint32_t ifd0 = b.AppendDirectory({});
             b.SetFirstDirectory(ifd0);
             // An empty directory is a count of two bytes, so its next-directory link is at ifd0 +
             // 2.
             b.Put32(ifd0 + 2, b.AppendDirectory({ExifEntry::Short(kOrientation, 6)}));
             return b.Block();
         },
         Untouched()},
        {"thumbnail's directory after an edited IFD0",
         [] {
             // An editor that turned the photo rewrote IFD0 only; IFD1 still
             // names the thumbnail's old orientation.
             ExifBlockBuilder b(false);
             const uint32_t ifd0 = b.AppendDirectory({ExifEntry::Short(kOrientation, 1)});
             b.SetFirstDirectory(ifd0);
             // Behind the count and one entry of 12 bytes comes the link to the next directory.
             // Neither the 6 nor the 800 found through it may reach the result.
             b.Put32(ifd0 + 2 + 12,
                     b.AppendDirectory({ExifEntry::Short(kOrientation, 6), ExifEntry::Short(kIsoSpeed, 800)}));
             return b.Block();
         },
         [] {
             ImageProperties p = Untouched();
             p.Orientation = 1;
             return p;
         }()},
        {"directory whose last entry runs past the block",
         [] {
             ExifBlockBuilder b(false);
             const uint32_t ifd0 = b.AppendDirectory({ExifEntry::Short(kOrientation, 6), ExifEntry::Short(kIsoSpeed, 400)});
             b.SetFirstDirectory(ifd0);
             std::vector<uint8_t> block = b.Block();
             // Keeps the six header bytes, everything up to IFD0, its count, the first entry and
             // 11 of the second entry's 12 bytes: 6 + 8 + 2 + 12 + 11 = 39. The whole entry still
             // counts; the cut one does not.
             block.resize(6 + ifd0 + 2 + 12 + 11);
             return block;
         },
         orientationOnly},
        {"unknown type 12 is passed over",
         [] {
             ExifBlockBuilder b(false);
             // The entry of type 12 comes first, so a reader that gave up on it would also miss
             // the orientation.
             const uint32_t ifd0 = b.AppendDirectory({{kIsoSpeed, 12, 1, 400, true}, ExifEntry::Short(kOrientation, 6)});
             b.SetFirstDirectory(ifd0);
             return b.Block();
         },
         orientationOnly},
        {"IFD0 beyond the block", [] {
             ExifBlockBuilder b(false);
             // So close to the top of the 32-bit range that adding 16 wraps to 0; a bounds check
             // summing in 32 bits could take the offset for a small one. The directory appended
             // next is in the block, but nothing points to it.
             b.SetFirstDirectory(0xFFFFFFF0u);
             b.AppendDirectory({ExifEntry::Short(kOrientation, 6)});
             return b.Block();
         },
         Untouched()},
    };
    for (const auto& c : cases) {
        const std::vector<uint8_t> block = c.block();
        // A fresh record for each case, so that no field written by one case can satisfy the next.
        ImageProperties properties = Untouched();
        ReadExifProperties(block.data(), block.size(), properties);
        EXPECT_EQ(properties, c.expected) << c.name;
    }
}

// A block whose only value, a rational, lies at the given distance from the end.
std::vector<uint8_t> RationalEndingAt(int bytesPastTheEnd)
{
    ExifBlockBuilder b(false);
    const uint32_t ifd0 = b.AppendDirectory({ExifEntry::At(kFocalLength, kRational, 1, 0)});
    b.SetFirstDirectory(ifd0);
    const uint32_t value = b.AppendRational(58, 10);
    // The rational is at 26 and ends at 34, the size of the TIFF structure. Moving the offset by 1
    // makes it 27, and the last of the eight bytes then lies just outside.
    b.Put32(ExifBlockBuilder::ValueField(ifd0, 0), value + bytesPastTheEnd);
    return b.Block();
}

TEST(ReadExifProperties, AValueEndingExactlyAtTheBlocksEndIsRead)
{
    ImageProperties exact = Untouched();
    const std::vector<uint8_t> fits = RationalEndingAt(0);
    ReadExifProperties(fits.data(), fits.size(), exact);
    EXPECT_EQ(exact.FocalLength, (URational{58, 10}));

    ImageProperties beyond = Untouched();
    const std::vector<uint8_t> past = RationalEndingAt(1);
    ReadExifProperties(past.data(), past.size(), beyond);
    EXPECT_EQ(beyond, Untouched());
}

TEST(ReadExifProperties, DateTakenIsLocalTimeMadeUtc)
{
    // A POSIX zone rule: five hours behind UTC, with summer time from the second Sunday in March
    // to the first Sunday in November. 18:30:05 is thus 22:30:05 UTC in July and 23:30:05 UTC in
    // January.
    const TimeZoneOverride zone("EST5EDT,M3.2.0,M11.1.0");
    // No value means that the text is refused and the date keeps its marker. 30 February has to be
    // refused too, not carried over into March as mktime would do.
    const struct {
        const char* text;  // 19 characters
        std::optional<int64_t> unixSeconds;
    } cases[] = {
        {"2009:07:14 18:30:05", 1247610605},  // summer time, UTC-4
        {"2009:01:14 18:30:05", 1231975805},  // UTC-5
        {"2009:7:14  18:30:5 ", 1247610605},  // scanned as numbers, any white space
        {"0000:00:00 00:00:00", std::nullopt},
        {"2009:02:30 10:00:00", std::nullopt},
        {"2009-07-14 18:30:05", std::nullopt},
        {"    :  :     :  :  ", std::nullopt},
        {"2009:07:14 18:30   ", std::nullopt},
    };
    for (const auto& c : cases) {
        const std::vector<uint8_t> block = CameraBlock(false, c.text);
        ImageProperties properties = Untouched();
        ReadExifProperties(block.data(), block.size(), properties);
        // Compared as ticks; {7, 7} is the marker date that Untouched sets.
        const uint64_t expected = c.unixSeconds ? Ticks(*c.unixSeconds) : Platform::FileTimeToTicks(FILETIME{7, 7});
        EXPECT_EQ(Platform::FileTimeToTicks(properties.DateTaken), expected) << c.text;
    }
}

TEST(ReadExifProperties, DateTextIsReadNoFurtherThanItsValue)
{
    const TimeZoneOverride zone("UTC0");
    // Count 10 covers "2009:07:14" only; the time after it belongs to no value.
    ExifBlockBuilder b(false);
    const uint32_t ifd0 = b.AppendDirectory({ExifEntry::At(kDateTimeOriginal, kAscii, 10, 0)});
    b.SetFirstDirectory(ifd0);
    // The length 20 takes in the literal's closing zero. The block thus holds a complete date, and
    // only the count of 10 in the entry keeps the time out of the value.
    b.Put32(ExifBlockBuilder::ValueField(ifd0, 0), b.AppendBytes(std::string("2009:07:14 18:30:05", 20)));
    const std::vector<uint8_t> block = b.Block();
    ImageProperties properties = Untouched();
    ReadExifProperties(block.data(), block.size(), properties);
    EXPECT_EQ(properties, Untouched());
}

TEST(ReadExifProperties, DirectoriesThatAllNameTheNextOneEnd)
{
    // Forty directories, each naming the next one eight times: walked as a
    // tree this is 8^40 walks, so this test hangs unless each directory is
    // walked once.
    ExifBlockBuilder b(true);
    constexpr int kDirectories = 40;
    constexpr int kEntries = 8;
    std::vector<uint32_t> directories;
    for (int d = 0; d < kDirectories; ++d) {
        std::vector<ExifEntry> entries(kEntries, ExifEntry::Long(kExifDirectory, 0));
        // The ninth entry is outside the loop below, which patches the first kEntries fields only,
        // so it keeps its orientation.
        if (d == 3)  // as deep as IFD0, EXIF and interoperability directories nest
            entries.push_back(ExifEntry::Short(kOrientation, 6));
        directories.push_back(b.AppendDirectory(entries));
    }
    // Stops one short because the last directory has no successor; its eight entries keep the
    // offset 0.
    for (int d = 0; d + 1 < kDirectories; ++d) {
        for (int i = 0; i < kEntries; ++i)
            b.Put32(ExifBlockBuilder::ValueField(directories[d], i), directories[d + 1]);
    }
    b.SetFirstDirectory(directories[0]);
    const std::vector<uint8_t> block = b.Block();
    ImageProperties properties;
    ReadExifProperties(block.data(), block.size(), properties);
    // Directory 3 is reached over three links, so ending the walk by refusing to go deeper than
    // that would lose this value.
    EXPECT_EQ(properties.Orientation, 6);
}

// The big-endian block of the sizes tests: orientation and LONG dimensions in
// the EXIF directory, SHORT dimensions and a RATIONAL "dimension" in IFD1.
struct SizeBlock {
    std::vector<uint8_t> block;
    // Counted from the start of the block, signature included, so they index `block` directly. For
    // SHORT and LONG entries this is the value field itself; for the rational it is the place its
    // offset names.
    std::size_t orientation, longX, longY, shortX, shortY, rational;  // value positions in the block
};

SizeBlock MakeSizeBlock(bool bigEndian)
{
    ExifBlockBuilder b(bigEndian);
    const uint32_t ifd0 = b.AppendDirectory({ExifEntry::Short(kOrientation, 6), ExifEntry::Long(kExifDirectory, 0)});
    b.SetFirstDirectory(ifd0);
    const uint32_t exif = b.AppendDirectory({ExifEntry::Long(kPixelX, 640), ExifEntry::Long(kPixelY, 480)});
    b.Put32(ExifBlockBuilder::ValueField(ifd0, 1), exif);
    // The width tag stands here twice. The second entry is a rational, not a type a dimension is
    // written in, and its 5/1 has to survive the update.
    const uint32_t ifd1 = b.AppendDirectory(
        {ExifEntry::Short(kPixelX, 160), ExifEntry::Short(kPixelY, 120), ExifEntry::At(kPixelX, kRational, 1, 0)});
    // The link to IFD1 follows the count and two entries, at 8 + 2 + 24 = 34.
    b.Put32(ifd0 + 2 + 2 * 12, ifd1);
    const uint32_t rational = b.AppendRational(5, 1);
    b.Put32(ExifBlockBuilder::ValueField(ifd1, 2), rational);
    return {b.Block(),
            6 + ExifBlockBuilder::ValueField(ifd0, 0),
            6 + ExifBlockBuilder::ValueField(exif, 0),
            6 + ExifBlockBuilder::ValueField(exif, 1),
            6 + ExifBlockBuilder::ValueField(ifd1, 0),
            6 + ExifBlockBuilder::ValueField(ifd1, 1),
            6 + std::size_t{rational}};
}

// Copies n bytes out for comparison; at + n must not exceed the block's size.
std::vector<uint8_t> BytesAt(const std::vector<uint8_t>& block, std::size_t at, std::size_t n)
{
    return {block.begin() + static_cast<std::ptrdiff_t>(at), block.begin() + static_cast<std::ptrdiff_t>(at + n)};
}

TEST(UpdateExifDimensions, EveryOccurrenceInItsOwnTypeAndByteOrder)
{
    SizeBlock big = MakeSizeBlock(true);
    // 3000 is 0x0BB8 and fits both types. The height 0x12345 needs more than 16 bits, so the LONG
    // field holds all of it and the SHORT field just 0x2345.
    UpdateExifDimensions(big.block.data(), big.block.size(), 3000, 0x12345, 1);
    // Four bytes are compared although a SHORT uses two: the other half of the value field must
    // stay zero.
    EXPECT_EQ(BytesAt(big.block, big.orientation, 4), (std::vector<uint8_t>{0, 1, 0, 0}));
    EXPECT_EQ(BytesAt(big.block, big.longX, 4), (std::vector<uint8_t>{0x00, 0x00, 0x0B, 0xB8}));
    EXPECT_EQ(BytesAt(big.block, big.longY, 4), (std::vector<uint8_t>{0x00, 0x01, 0x23, 0x45}));
    EXPECT_EQ(BytesAt(big.block, big.shortX, 4), (std::vector<uint8_t>{0x0B, 0xB8, 0, 0}));
    EXPECT_EQ(BytesAt(big.block, big.shortY, 4), (std::vector<uint8_t>{0x23, 0x45, 0, 0}));  // low 16 bits
    EXPECT_EQ(BytesAt(big.block, big.rational, 8), (std::vector<uint8_t>{0, 0, 0, 5, 0, 0, 0, 1}));

    SizeBlock little = MakeSizeBlock(false);
    UpdateExifDimensions(little.block.data(), little.block.size(), 3000, 2000, 1);
    EXPECT_EQ(BytesAt(little.block, little.longX, 4), (std::vector<uint8_t>{0xB8, 0x0B, 0x00, 0x00}));
    EXPECT_EQ(BytesAt(little.block, little.shortY, 2), (std::vector<uint8_t>{0xD0, 0x07}));
    // Reading back through the reader shows that the updated block is still well formed and that
    // the 6 in IFD0 became the 1 passed in.
    ImageProperties properties;
    ReadExifProperties(little.block.data(), little.block.size(), properties);
    EXPECT_EQ(properties.Orientation, 1);
}

TEST(UpdateExifDimensions, TheImagesOwnOrientationIsKept)
{
    SizeBlock block = MakeSizeBlock(true);
    UpdateExifDimensions(block.block.data(), block.block.size(), 640, 480, 6);
    ImageProperties properties;
    ReadExifProperties(block.block.data(), block.block.size(), properties);
    EXPECT_EQ(properties.Orientation, 6);
}

TEST(UpdateExifDimensions, BlocksThatFailTheEntryTestStayAsTheyAre)
{
    for (std::size_t at : {std::size_t{1}, std::size_t{5}, std::size_t{7}}) {
        SizeBlock block = MakeSizeBlock(true);
        // Flipping this bit turns the 'x' of the signature into 'X', the second zero into 0x20 and
        // the second 'M' of the byte order into 'm', so each pass breaks a different part of the
        // header.
        block.block[at] ^= 0x20;
        const std::vector<uint8_t> before = block.block;
        UpdateExifDimensions(block.block.data(), block.block.size(), 1, 1, 1);
        EXPECT_EQ(block.block, before) << "byte " << at;
    }
    SizeBlock cut = MakeSizeBlock(true);
    const std::vector<uint8_t> before = cut.block;
    // The buffer is whole and only the stated length is short, so the comparison below shows that
    // the length is obeyed.
    UpdateExifDimensions(cut.block.data(), 11, 1, 1, 1);
    EXPECT_EQ(cut.block, before);
}

} // namespace
} // namespace QV

namespace {

// IFD0 with Make "Maker" (by offset), an ImageDescription of `description`
// (inline when it fits four bytes, else by offset) and an Orientation.
std::vector<uint8_t> DescribedBlock(bool bigEndian, std::string_view description)
{
    QV::Test::ExifBlockBuilder exif(bigEndian);
    // The values go in ahead of the directory here, so their offsets are known when the entries
    // are written and need no patching.
    const uint32_t make = exif.AppendBytes(std::string_view("Maker\0", 6));
    // One more than the text, for the closing zero: three characters still fit the entry, four do
    // not.
    const auto count = static_cast<uint32_t>(description.size() + 1);
    uint32_t text = 0;
    if (count > 4)
        text = exif.AppendBytes(std::string(description) + '\0');
    const uint32_t ifd0 = exif.AppendDirectory({QV::Test::ExifEntry::At(0x010E, 2, count, text),
                                                QV::Test::ExifEntry::At(0x010F, 2, 6, make),
                                                QV::Test::ExifEntry::Short(0x0112, 6)});
    exif.SetFirstDirectory(ifd0);
    std::vector<uint8_t> block = exif.Block();
    // The description is the first entry, so its value field is 2 + 8 bytes into IFD0. It was
    // written as 0, and the bytes the text leaves free close it: "Old" becomes O, l, d, 0. Text
    // has no byte order, so it is copied the same way for both.
    if (count <= 4)
        std::copy(description.begin(), description.end(), block.begin() + 6 + ifd0 + 2 + 8);
    return block;
}

} // namespace

// The description is set where it fits (in the entry, or in its old room) and
// after the block where it does not; the rest of the block reads as before.
TEST(SetExifImageDescription, TheNewTextReadsBackAndNothingElseMoves)
{
    // The room is the old count with its zero, or the four bytes of the entry. "New caption" needs
    // 12 bytes and finds 24; "Abc" needs 4 and fits the entry. The UTF-8 text needs 16 where the
    // empty one left 4, so the block grows.
    const struct {
        const char* name;
        std::string_view before;
        std::string_view after;
        bool grows;
    } cases[] = {
        {"shorter, in its room", "An old and long caption", "New caption", false},
        {"longer, after the block", "Old", "A much longer caption than before", true},
        {"into the entry", "An old caption", "Abc", false},
        {"UTF-8 over an empty text", "", "Z\xC3\xBCrich harbour", true},
        {"emptied", "An old caption", "", false},
    };
    for (const bool bigEndian : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (bigEndian ? ", big-endian" : ", little-endian"));
            const std::vector<uint8_t> block = DescribedBlock(bigEndian, c.before);
            EXPECT_EQ(QV::ReadExifImageDescription(block.data(), block.size()), std::string(c.before));
            const std::optional<std::vector<uint8_t>> changed =
                QV::SetExifImageDescription(block.data(), block.size(), c.after, 65533);
            // Has to stop the case here, because the lines below dereference the result.
            ASSERT_TRUE(changed.has_value());
            EXPECT_EQ(changed->size() > block.size(), c.grows);
            EXPECT_EQ(QV::ReadExifImageDescription(changed->data(), changed->size()), std::string(c.after));
            QV::ImageProperties properties;
            QV::ReadExifProperties(changed->data(), changed->size(), properties);
            // The orientation entry comes after the description in IFD0, so reading 6 shows that
            // the entries behind the changed one still stand where they did.
            EXPECT_EQ(properties.Orientation, 6);
        }
    }
}

TEST(SetExifImageDescription, ABlockWithoutOneOrWithoutRoomIsLeftAlone)
{
    QV::Test::ExifBlockBuilder exif(false);
    // A block with an orientation but no description entry: none is added, and the call returns
    // nothing.
    exif.SetFirstDirectory(exif.AppendDirectory({QV::Test::ExifEntry::Short(0x0112, 1)}));
    const std::vector<uint8_t> bare = exif.Block();
    EXPECT_EQ(QV::ReadExifImageDescription(bare.data(), bare.size()), std::nullopt);
    EXPECT_EQ(QV::SetExifImageDescription(bare.data(), bare.size(), "Caption", 65533), std::nullopt);
    const std::vector<uint8_t> described = DescribedBlock(false, "Old");
    // The new text needs 101 bytes with its zero and the old room is 4, so it would have to go
    // after the block; the last argument allows just 50 bytes more than the block has now.
    EXPECT_EQ(QV::SetExifImageDescription(described.data(), described.size(), std::string(100, 'x'),
                                          described.size() + 50),
              std::nullopt);
    // Two bytes are fewer than the signature alone takes.
    const std::vector<uint8_t> none = {'n', 'o'};
    EXPECT_EQ(QV::ReadExifImageDescription(none.data(), none.size()), std::nullopt);
}
