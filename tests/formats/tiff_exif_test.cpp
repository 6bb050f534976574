#include "formats/tiff/tiff_exif.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "formats/exif_block_builder.h"
#include "platform/byte_order.h"

namespace {

using QV::Test::ExifBlockBuilder;
using QV::Test::ExifEntry;

constexpr uint16_t kExifDirectoryTag = 34665;
constexpr uint16_t kGpsDirectoryTag = 34853;
constexpr uint16_t kInteroperabilityTag = 40965;
constexpr uint32_t kAt = 1000;  // where the copies are placed in the file
constexpr uint32_t kTheExifDirectory = 1;  // an interoperability entry naming its own directory

struct Entry {
    uint16_t tag;
    uint16_t type;
    uint32_t count;
    uint32_t value;
};

// A copy as a file holds it at kAt, read back in the block's byte order.
class CopiedFile {
public:
    CopiedFile(const std::vector<uint8_t>& copy, bool big) : m_bytes(kAt, 0), m_big(big)
    {
        m_bytes.insert(m_bytes.end(), copy.begin(), copy.end());
    }

    // The entries of the directory at the offset; none when it does not lie in the file.
    std::vector<Entry> Directory(uint32_t offset) const
    {
        std::vector<Entry> entries;
        if (offset + 2u > m_bytes.size())
            return entries;
        const unsigned count = QV::Load16(&m_bytes[offset], m_big);
        for (unsigned i = 0; i < count && offset + 2 + 12 * (i + 1) <= m_bytes.size(); ++i) {
            const uint8_t* e = &m_bytes[offset + 2 + 12 * i];
            entries.push_back({QV::Load16(e, m_big), QV::Load16(e + 2, m_big), QV::Load32(e + 4, m_big),
                               QV::Load32(e + 8, m_big)});
        }
        return entries;
    }
    std::string Text(const Entry& entry) const
    {
        const uint32_t at = entry.count <= 4 ? 0 : entry.value;
        if (at == 0 || at + entry.count > m_bytes.size())
            return {};
        return std::string(m_bytes.begin() + at, m_bytes.begin() + at + entry.count - 1);
    }

private:
    std::vector<uint8_t> m_bytes;
    bool m_big;
};

std::vector<uint16_t> Tags(const std::vector<Entry>& entries)
{
    std::vector<uint16_t> tags;
    for (const Entry& e : entries)
        tags.push_back(e.tag);
    return tags;
}

// An EXIF block whose EXIF directory holds a date (outside its entry) and
// names an interoperability directory at `interoperability` (none: the one
// made; kTheExifDirectory: itself; else that offset), and whose IFD0 names a
// GPS directory.
std::vector<uint8_t> Block(bool big, std::optional<uint32_t> interoperability)
{
    ExifBlockBuilder exif(big);
    const uint32_t ifd0 =
        exif.AppendDirectory({ExifEntry::Long(kExifDirectoryTag, 0), ExifEntry::Long(kGpsDirectoryTag, 0)});
    exif.SetFirstDirectory(ifd0);
    const uint32_t sub =
        exif.AppendDirectory({ExifEntry::At(36867, 2, 20, 0), ExifEntry::Long(kInteroperabilityTag, 0)});
    exif.Put32(ExifBlockBuilder::ValueField(ifd0, 0), sub);
    exif.Put32(ExifBlockBuilder::ValueField(sub, 0), exif.AppendBytes(std::string("2021:05:06 07:08:09\0", 20)));
    const uint32_t made = exif.AppendDirectory({ExifEntry::At(2, 7, 4, 0)});
    exif.Put32(ExifBlockBuilder::ValueField(made, 0), big ? 0x30313030u : 0x30303130u);  // "0100"
    exif.Put32(ExifBlockBuilder::ValueField(sub, 1),
               interoperability == kTheExifDirectory ? sub : interoperability.value_or(made));
    const uint32_t gps = exif.AppendDirectory({ExifEntry::At(1, 2, 2, 0)});
    exif.Put32(ExifBlockBuilder::ValueField(gps, 0), big ? uint32_t{'S'} << 24 : 'S');
    exif.Put32(ExifBlockBuilder::ValueField(ifd0, 1), gps);
    return exif.Block();
}

// The EXIF directory is copied with the interoperability directory it names;
// one that cannot be read, or a loop of directories, costs no more than that
// entry or that level.
TEST(TiffExifDirectory, CopiesTheSubDirectoriesItNamesOneLevelDeep)
{
    for (const bool big : {false, true}) {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        const struct {
            const char* what;
            std::optional<uint32_t> interoperability;
            std::vector<uint16_t> subTags;  // of the copied interoperability directory; empty: no entry
        } cases[] = {
            {"an interoperability directory", std::nullopt, {2}},
            {"one beyond the block", 0x7FFFFFF0u, {}},
            // The EXIF directory itself, as a loop: copied once more, without
            // the entries that name directories.
            {"the EXIF directory again", kTheExifDirectory, {36867}},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            const std::vector<uint8_t> block = Block(big, c.interoperability);
            const std::optional<QV::ExifDirectoryOfBlock> directory = QV::FindExifDirectory(block.data(), block.size());
            ASSERT_TRUE(directory);
            const std::optional<std::vector<uint8_t>> copy = directory->CopyTo(kAt);
            ASSERT_TRUE(copy);
            const CopiedFile file(*copy, big);
            const std::vector<Entry> entries = file.Directory(kAt);
            const std::vector<uint16_t> expected =
                c.subTags.empty() ? std::vector<uint16_t>{36867} : std::vector<uint16_t>{36867, kInteroperabilityTag};
            ASSERT_EQ(Tags(entries), expected);
            EXPECT_EQ(file.Text(entries[0]), "2021:05:06 07:08:09");
            if (!c.subTags.empty()) {
                EXPECT_EQ(Tags(file.Directory(entries[1].value)), c.subTags);
                EXPECT_GT(entries[1].value, kAt);
            }
        }
    }
}

// The GPS directory that IFD0 names travels with the EXIF directory both
// ways: from a block into a file, and from a file into a new block.
TEST(TiffExifDirectory, TheGpsDirectoryGoesBothWays)
{
    for (const bool big : {false, true}) {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        const std::vector<uint8_t> block = Block(big, std::nullopt);
        const std::optional<QV::ExifDirectoryOfBlock> directory = QV::FindExifDirectory(block.data(), block.size());
        ASSERT_TRUE(directory);
        ASSERT_NE(directory->gpsOffset, 0u);
        const std::optional<std::vector<uint8_t>> gps = directory->CopyGpsTo(kAt);
        ASSERT_TRUE(gps);
        EXPECT_EQ(Tags(CopiedFile(*gps, big).Directory(kAt)), std::vector<uint16_t>{1});

        // The block's own structure read as a file.
        const std::vector<uint8_t> tiff(block.begin() + 6, block.end());
        const QV::TiffBytesAt read = [&tiff](uint64_t offset, void* bytes, std::size_t count) {
            if (offset > tiff.size() || count > tiff.size() - offset)
                return false;
            std::memcpy(bytes, tiff.data() + offset, count);
            return true;
        };
        for (const bool gpsReadable : {true, false}) {
            SCOPED_TRACE(gpsReadable ? "GPS readable" : "GPS beyond the file");
            const std::optional<std::vector<uint8_t>> made = QV::ExifBlockFromTiff(
                read, directory->offset, gpsReadable ? directory->gpsOffset : 0x7FFFFFF0u, big, {}, 1);
            ASSERT_TRUE(made);
            const std::optional<QV::ExifDirectoryOfBlock> again = QV::FindExifDirectory(made->data(), made->size());
            ASSERT_TRUE(again);
            EXPECT_EQ(again->gpsOffset != 0, gpsReadable);
            EXPECT_EQ(again->CopyGpsTo(kAt).has_value(), gpsReadable);
            EXPECT_TRUE(again->CopyTo(kAt).has_value());
        }
    }
}

} // namespace
