/*
 * Checks how the EXIF property server turns a block of EXIF bytes into sections of named
 * properties, streamed through a callback interface. Two helpers assemble such blocks, directories
 * and offsets included, and Exif wraps the bytes in the entry handed to the server. Enumerate then
 * calls the recording stream, and the tests compare its record with the expected sections. The
 * stream also checks the order of calls: a property or an end must fall inside an open section.
 */
#include "formats/property_server_exif.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "formats/exif_block_builder.h"
#include "imaging/heap_balance.h"
#include "platform/text.h"

namespace {

using QV::Test::ExifBlockBuilder;
using QV::Test::ExifEntry;

// Keeps what the server streams: the sections with the names and values of
// their properties.
class RecordingPropertyStream : public QV::IPropertyStream {
public:
    // Titles and descriptions are kept just as present or missing, so the expectations do not
    // depend on libexif's wording of them.
    struct Item {
        std::string name, value;
        bool hasTitle, hasDescription;
        bool operator==(const Item&) const = default;
        friend void PrintTo(const Item& item, std::ostream* out)
        {
            *out << item.name << "=\"" << item.value << "\"" << (item.hasTitle ? " titled" : "")
                 << (item.hasDescription ? " described" : "");
        }
    };
    struct Section {
        std::string name;
        std::vector<Item> properties;
        bool closed = false;
    };

    bool StartSection(const std::wstring& name) override
    {
        sections.push_back({Utf8(name), {}});
        return true;
    }
    bool Property(const std::wstring& name, const std::wstring& title, const std::wstring& description,
                  const std::wstring& value, bool flag) override
    {
        EXPECT_TRUE(flag);
        // EXPECT is used because ASSERT does not compile in a function that returns bool. The test
        // runs on after a failure, so the check below keeps back() from being called on an empty
        // list.
        EXPECT_FALSE(sections.empty() || sections.back().closed) << "a property outside a section";
        if (!sections.empty())
            sections.back().properties.push_back({Utf8(name), Utf8(value), !title.empty(), !description.empty()});
        return true;
    }
    bool EndSection() override
    {
        EXPECT_FALSE(sections.empty() || sections.back().closed);
        if (!sections.empty())
            sections.back().closed = true;
        return true;
    }

    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const Section& s : sections)
            names.push_back(s.name);
        return names;
    }

    std::vector<Section> sections;

private:
    static std::string Utf8(const std::wstring& text) { return QV::Platform::WideToUtf8(text); }
};

QV::MetaData Exif(const std::vector<uint8_t>& block)
{
    QV::MetaData entry(QV::MetaDataExif);
    entry.Data.Assign(block.size(), block.data());
    return entry;
}

// IFD0 (make, orientation and the pointers), the EXIF directory with the
// interoperability pointer, GPS, interoperability, and IFD1; directories in
// the block in another order than they are listed.
std::vector<uint8_t> FiveDirectories(const char* make)
{
    ExifBlockBuilder b(false);
    const uint32_t makeText = b.AppendBytes(std::string(make) + '\0');
    // The two Long entries of 0 hold the places of the EXIF and GPS pointers, whose offsets are
    // not known yet. The make's count includes its closing zero, 6 for "Maker", and a value longer
    // than four bytes is stored by offset.
    const uint32_t ifd0 = b.AppendDirectory({ExifEntry::At(0x010F, 2, static_cast<uint32_t>(std::strlen(make) + 1), makeText),
                                             ExifEntry::Short(0x0112, 6), ExifEntry::Long(0x8769, 0),
                                             ExifEntry::Long(0x8825, 0)});
    b.SetFirstDirectory(ifd0);
    const uint32_t gps = b.AppendDirectory({{0x0000, 1, 4, 0x00000202}, {0x0001, 2, 2, 'N'}});
    const uint32_t interop = b.AppendDirectory({{0x0001, 2, 4, 'R' | '9' << 8 | '8' << 16}});
    const uint32_t exif = b.AppendDirectory({ExifEntry::Short(0x8827, 100), ExifEntry::Long(0xA005, interop)});
    const uint32_t ifd1 = b.AppendDirectory({ExifEntry::Short(0x0103, 6)});
    b.Put32(ExifBlockBuilder::ValueField(ifd0, 2), exif);
    b.Put32(ExifBlockBuilder::ValueField(ifd0, 3), gps);
    // The next directory's offset follows the two-byte count and the four entries of 12 bytes,
    // here at ifd0 + 50. A change to IFD0's list moves it, and may shift the entry indexes 2 and 3
    // used above.
    b.Put32(ifd0 + 2 + 12 * 4, ifd1);
    return b.Block();
}

// A camera block with a Canon maker note of three entries: the image type, the
// firmware version and a tag libexif has no name for.
std::vector<uint8_t> CanonBlock()
{
    ExifBlockBuilder b(false);
    // The length is given because a string built from the literal alone would lose the closing
    // zero, which the entries count.
    const uint32_t make = b.AppendBytes(std::string("Canon\0", 6));
    const uint32_t imageType = b.AppendBytes(std::string("IMG:EOS\0", 8));
    const uint32_t firmware = b.AppendBytes(std::string("Firmware 1.0\0", 13));
    const uint32_t ifd0 = b.AppendDirectory({ExifEntry::At(0x010F, 2, 6, make), ExifEntry::Long(0x8769, 0)});
    b.SetFirstDirectory(ifd0);
    const uint32_t note = b.AppendDirectory({ExifEntry::At(0x0006, 2, 8, imageType), ExifEntry::At(0x0007, 2, 13, firmware),
                                             {0x00F0, 2, 4, 'x' | 'y' << 8 | 'z' << 16}});
    // Taken before anything else is appended, so it covers the note's directory alone. The two
    // texts lie ahead of it and are reached by their offsets.
    const uint32_t noteSize = b.Size() - note;
    const uint32_t exif = b.AppendDirectory({ExifEntry::At(0x927C, 7, noteSize, note)});
    b.Put32(ExifBlockBuilder::ValueField(ifd0, 1), exif);
    return b.Block();
}

class PropertyServerExif : public QV::Test::HeapBalanced {};

TEST_F(PropertyServerExif, DirectoriesAreListedInOrderWithOnlyTheirOwnTags)
{
    RecordingPropertyStream stream;
    EXPECT_TRUE(CPropertyServerEXIF(Exif(FiveDirectories("Maker"))).Enumerate(stream));
    using P = RecordingPropertyStream::Item;
    // The order is the server's, not the block's, where GPS and interoperability come before the
    // EXIF directory and IFD1. The pointer tags 0x8769, 0x8825 and 0xA005 are not expected as
    // properties.
    const std::vector<std::pair<std::string, std::vector<P>>> expected = {
        {"IFD 0", {{"Make", "Maker", true, true}, {"Orientation", "Right-top", true, true}}},
        {"IFD 1", {{"Compression", "JPEG compression", true, true}}},
        {"IFD", {{"ISOSpeedRatings", "100", true, true}}},
        // GPS tags share numbers with the interoperability tags.
        {"IFD GPS", {{"GPSVersionID", "2.2.0.0", true, true}, {"GPSLatitudeRef", "N", true, true}}},
        {"IFD Interoperability", {{"InteroperabilityIndex", "R98", true, true}}},
    };
    ASSERT_EQ(stream.sections.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(stream.sections[i].name, expected[i].first);
        EXPECT_EQ(stream.sections[i].properties, expected[i].second) << expected[i].first;
        EXPECT_TRUE(stream.sections[i].closed);
    }
}

// Entry 0x00F0 has a readable value, "xyz", and still must not be listed, since there is no name
// to show for it.
TEST_F(PropertyServerExif, MakerNotesComeLastWithoutNamelessEntries)
{
    RecordingPropertyStream stream;
    EXPECT_TRUE(CPropertyServerEXIF(Exif(CanonBlock())).Enumerate(stream));
    EXPECT_EQ(stream.Names(), (std::vector<std::string>{"IFD 0", "IFD", "Maker Notes"}));
    ASSERT_EQ(stream.sections.size(), 3u);
    using P = RecordingPropertyStream::Item;
    // libexif has titles but no descriptions for these.
    EXPECT_EQ(stream.sections[2].properties, (std::vector<P>{{"ImageType", "IMG:EOS", true, false},
                                                             {"FirmwareVersion", "Firmware 1.0", true, false}}));
    EXPECT_TRUE(stream.sections[2].closed);
}

TEST_F(PropertyServerExif, NoDataMeansNoSections)
{
    // Enumerate returns true for unusable data as well; what tells the cases apart is that no
    // section is even started.
    const struct {
        const char* name;
        QV::MetaData entry;
    } cases[] = {
        {"no EXIF", QV::MetaData(QV::MetaDataExif)},
        {"not EXIF", Exif({'n', 'o', 't', ' ', 'E', 'X', 'I', 'F'})},
        {"header only", Exif({'E', 'x', 'i', 'f', 0, 0})},
        {"cut in IFD0", [] {
             std::vector<uint8_t> block = FiveDirectories("Maker");
             // IFD0 alone takes 2 + 4 * 12 + 4 = 54 bytes, so 20 bytes cannot hold it.
             block.resize(20);
             return Exif(block);
         }()},
    };
    for (const auto& c : cases) {
        RecordingPropertyStream stream;
        EXPECT_TRUE(CPropertyServerEXIF(c.entry).Enumerate(stream)) << c.name;
        EXPECT_TRUE(stream.sections.empty()) << c.name;
    }
}

} // namespace
