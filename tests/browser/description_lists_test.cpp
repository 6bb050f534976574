/*
 * Checks the three listings of an image's embedded descriptions, IPTC records, XMP nodes and EXIF
 * tags, as rows under categories. The tests build the raw bytes by hand, wrap them in a MetaData
 * entry and pass it to a listing function together with a RecordingRows, which turns the calls
 * into one flat list of strings. Comparing that list checks names, values and order at once. The
 * XMP tests need the toolkit running, so their fixture brackets the suite with its start and end.
 * The adapter between an EXIF walk and the rows is also driven directly, without a block.
 */
#include "browser/description_lists.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "formats/exif_block_builder.h"
#include "platform/text.h"
#include "platform/xmp_toolkit.h"

namespace {

using namespace QV;

// The rows as "name=value", categories as "[name]", in list order.
class RecordingRows : public IDescriptionRows {
public:
    void AddCategory(const std::wstring& name) override { rows.push_back("[" + Platform::WideToUtf8(name) + "]"); }
    void AddRow(const std::wstring& name, const std::wstring& value) override
    {
        rows.push_back(Platform::WideToUtf8(name) + "=" + Platform::WideToUtf8(value));
    }
    // Categories and rows share one vector, so a row that lands under the wrong category fails the
    // comparison.
    std::vector<std::string> rows;
};

MetaData Entry(int kind, const std::string& bytes)
{
    MetaData entry(kind);
    // The length is passed along with the pointer, so zero bytes inside a block are part of the
    // entry and do not end it.
    entry.Data.Assign(bytes.size(), bytes.data());
    return entry;
}

// Builds one IPTC record: marker 0x1C, record, number, then the length as two bytes with the high
// one first. Dataset(2, 105, "Harbour") gives 1C 02 69 00 07 and the seven letters. Values must
// stay below 32768 bytes, because from there on the high length byte has its top bit set and marks
// an extended length.
std::string Dataset(int record, int number, const std::string& value)
{
    return std::string{'\x1C', static_cast<char>(record), static_cast<char>(number),
                       static_cast<char>(value.size() >> 8), static_cast<char>(value.size())} +
           value;
}

TEST(ListIptcRecordsTest, RowsUntilTheRecordsStopMatching)
{
    // A good record to put before or after the odd ones: its row shows whether the walk got that
    // far. In the extended record below, "boats" is a string of its own because b is a hex digit
    // and would be read into the escape \x05. The explicit 8 keeps the zero bytes, at which a
    // plain literal would end.
    const std::string headline = Dataset(2, 105, "Harbour");
    // 0x80 in byte 3: the length is the 32-bit number in bytes 4 to 7.
    const std::string extended = std::string("\x1C\x02\x78\x80\x00\x00\x00\x05", 8) + "boats";
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> rows;
    };
    // The category appears even for an empty entry. The broken lengths promise more than is there,
    // 9 bytes where 5 follow, or are negative: FF FF FF FD is -3 as a signed number and would move
    // the walk backwards. Rows found before the break stay. In the last case FC alone is not valid
    // UTF-8, so it is read as an 8-bit ü and gives the same row as C3 BC.
    const Case cases[] = {
        {"no entry", "", {"[IPTC]"}},
        {"names from the table, others by number",
         Dataset(2, 105, "Harbour") + Dataset(2, 25, "sea") + Dataset(2, 25, "boats") + Dataset(1, 90, "\x1B%G"),
         {"[IPTC]", "Headline=Harbour", "Keywords=sea", "Keywords=boats", "IPTC:1:90=\x1B%G"}},
        {"an empty record gives no row", Dataset(2, 0, "") + headline, {"[IPTC]", "Headline=Harbour"}},
        {"the extended length", extended + headline, {"[IPTC]", "Caption/Abstract=boats", "Headline=Harbour"}},
        {"a record past the end ends the walk", headline + std::string("\x1C\x02\x19\x00\x09seabo", 10),
         {"[IPTC]", "Headline=Harbour"}},
        {"an extended length past the end", headline + std::string("\x1C\x02\x19\x80\x7F\xFF\xFF\xFFsea", 11),
         {"[IPTC]", "Headline=Harbour"}},
        {"a negative extended length", headline + std::string("\x1C\x02\x19\x80\xFF\xFF\xFF\xFDsea", 11),
         {"[IPTC]", "Headline=Harbour"}},
        {"another byte ends the walk, the padding too", headline + std::string(1, '\0') + headline,
         {"[IPTC]", "Headline=Harbour"}},
        {"a header cut short", headline + "\x1C\x02", {"[IPTC]", "Headline=Harbour"}},
        {"UTF-8 and older 8-bit text", Dataset(2, 90, "Z\xC3\xBCrich") + Dataset(2, 90, "Z\xFCrich"),
         {"[IPTC]", "City=Z\xC3\xBCrich", "City=Z\xC3\xBCrich"}},
    };
    for (const Case& c : cases) {
        RecordingRows rows;
        ListIptcRecords(Entry(MetaDataIptc, c.bytes), rows);
        EXPECT_EQ(rows.rows, c.rows) << c.name;
    }
}

class ListXmpNodesTest : public ::testing::Test {
protected:
    // Once for the suite and not per test, since the toolkit's state is global to the process.
    static void SetUpTestSuite() { Platform::InitialiseXmpToolkit(); }
    static void TearDownTestSuite() { Platform::TerminateXmpToolkit(); }

    static std::vector<std::string> List(const std::string& packet)
    {
        RecordingRows rows;
        ListXmpNodes(Entry(MetaDataXmp, packet), rows);
        return rows.rows;
    }
};

TEST_F(ListXmpNodesTest, AlternativeTextsArraysAndTheCameraRawSettingsOneByOne)
{
    // The default title stands second on purpose, so that taking the first item would show
    // "Hafen". One keyword contains a semicolon, which is also the separator of the joined list.
    const std::string packet = R"(<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">
<rdf:Description rdf:about="" xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:photoshop="http://ns.adobe.com/photoshop/1.0/">
 <dc:title><rdf:Alt><rdf:li xml:lang="de">Hafen</rdf:li><rdf:li xml:lang="x-default">Harbour</rdf:li></rdf:Alt></dc:title>
 <dc:subject><rdf:Bag><rdf:li>sea</rdf:li><rdf:li>blue; sky</rdf:li></rdf:Bag></dc:subject>
 <photoshop:Headline>Boats</photoshop:Headline>
</rdf:Description>
<rdf:Description rdf:about="" xmlns:crss="http://ns.adobe.com/camera-raw-saved-settings/1.0/">
 <crss:SavedSettings><rdf:Seq><rdf:li>Default</rdf:li><rdf:li>Vivid</rdf:li></rdf:Seq></crss:SavedSettings>
</rdf:Description></rdf:RDF></x:xmpmeta>)";
    // Ordinary arrays become one row joined with "; ", and an item holding a semicolon is quoted
    // to keep the items apart. The saved settings get an empty row for the array and then one row
    // per item, counted from 1.
    const std::vector<std::string> expected = {
        "[http://purl.org/dc/elements/1.1/]",
        "dc:title=Harbour (x-default)",
        "dc:subject=sea; \"blue; sky\"",
        "[http://ns.adobe.com/photoshop/1.0/]",
        "photoshop:Headline=Boats",
        "[http://ns.adobe.com/camera-raw-saved-settings/1.0/]",
        "crss:SavedSettings=",
        "crss:SavedSettings[1]=Default",
        "crss:SavedSettings[2]=Vivid",
    };
    EXPECT_EQ(List(packet), expected);
}

TEST_F(ListXmpNodesTest, AnAlternativeWithoutADefaultItemAndEntriesThatAreNoPacket)
{
    const std::string packet = R"(<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">
<rdf:Description rdf:about="" xmlns:dc="http://purl.org/dc/elements/1.1/">
 <dc:rights><rdf:Alt><rdf:li xml:lang="fr">Tous droits</rdf:li></rdf:Alt></dc:rights>
</rdf:Description></rdf:RDF></x:xmpmeta>)";
    const std::vector<std::string> rights = List(packet);
    // Row 0 is the namespace category and row 1 the property; the assertion stops the test before
    // a shorter list is indexed.
    ASSERT_EQ(rights.size(), 2u);
    // The toolkit falls back to the first item when no default exists.
    EXPECT_EQ(rights[1], "dc:rights=Tous droits (fr)");

    // Unlike the IPTC listing, an entry that does not parse leaves no category behind.
    EXPECT_TRUE(List("").empty());
    EXPECT_TRUE(List("not a packet at all").empty());
    EXPECT_TRUE(List("<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF").empty());
}

TEST(DescriptionPropertyAdapterTest, ASectionShowsWithItsFirstPropertyAndTheLastDescriptionOfATitleStays)
{
    RecordingRows rows;
    std::map<std::wstring, std::wstring> descriptions;
    DescriptionPropertyAdapter adapter(rows, descriptions);
    EXPECT_TRUE(adapter.StartSection(L"IFD 0"));
    EXPECT_TRUE(adapter.Property(L"Make", L"Manufacturer", L"The maker.", L"Canon", false));
    EXPECT_TRUE(adapter.Property(L"Model", L"Model", L"The model.", L"EOS", false));
    EXPECT_TRUE(adapter.EndSection());
    // A section without properties: its name must neither show nor stay behind as the category of
    // the next section.
    EXPECT_TRUE(adapter.StartSection(L"IFD 1"));
    EXPECT_TRUE(adapter.EndSection());
    EXPECT_TRUE(adapter.StartSection(L"Maker Notes"));
    EXPECT_TRUE(adapter.Property(L"0x0006", L"Model", L"The maker's model.", L"IMG:EOS", false));
    EXPECT_TRUE(adapter.EndSection());

    const std::vector<std::string> expected = {"[IFD 0]", "Manufacturer=Canon", "Model=EOS", "[Maker Notes]",
                                               "Model=IMG:EOS"};
    EXPECT_EQ(rows.rows, expected);
    // The map is keyed by the title, not by the tag name, so three properties leave two entries
    // and the second "Model" replaces the text of the first.
    const std::map<std::wstring, std::wstring> kept = {{L"Manufacturer", L"The maker."},
                                                       {L"Model", L"The maker's model."}};
    EXPECT_EQ(descriptions, kept);
}

TEST(ListExifTagsTest, EveryTagOfABlockUnderItsDirectory)
{
    QV::Test::ExifBlockBuilder b(false);
    // The explicit length keeps the terminating zero, which the entry's count of 6 includes.
    const uint32_t make = b.AppendBytes(std::string("Canon\0", 6));
    const uint32_t ifd0 = b.AppendDirectory(
        {QV::Test::ExifEntry::At(0x010F, 2, 6, make), QV::Test::ExifEntry::Short(0x0112, 6), QV::Test::ExifEntry::Long(0x8769, 0)});
    b.SetFirstDirectory(ifd0);
    const uint32_t exif = b.AppendDirectory({QV::Test::ExifEntry::Short(0x8827, 100)});
    // The pointer entry was written as 0 because the second directory had no offset yet. Now that
    // it has been appended, its offset goes into the value field of entry 2, the third one of
    // IFD0.
    b.Put32(QV::Test::ExifBlockBuilder::ValueField(ifd0, 2), exif);
    const std::vector<uint8_t> block = b.Block();
    MetaData entry(MetaDataExif);
    entry.Data.Assign(block.size(), block.data());

    RecordingRows rows;
    std::map<std::wstring, std::wstring> descriptions;
    ListExifTags(entry, rows, descriptions);
    std::vector<std::string> categories;
    for (const std::string& row : rows.rows)
        if (row.front() == '[')
            categories.push_back(row);
    EXPECT_EQ(categories, (std::vector<std::string>{"[IFD 0]", "[IFD]"})) << "empty directories show no category";
    EXPECT_EQ(rows.rows.size(), 5u) << "two categories, three tags (the pointer is no tag of its own)";
    EXPECT_NE(std::find(rows.rows.begin(), rows.rows.end(), "Manufacturer=Canon"), rows.rows.end());
    EXPECT_EQ(descriptions.size(), 3u);
    for (const auto& [title, description] : descriptions)
        EXPECT_FALSE(description.empty()) << Platform::WideToUtf8(title);

    // An entry without any bytes must add no rows, not even a category.
    RecordingRows none;
    descriptions.clear();
    ListExifTags(MetaData(MetaDataExif), none, descriptions);
    EXPECT_TRUE(none.rows.empty());
}

} // namespace
