/*
 * Checks how XMP metadata is turned into text and back: the one-line form of an array's items, and
 * packets that are parsed, queried, edited and serialised. Packet builds the XML around some
 * properties, Xmp wraps it as a metadata entry for XmpPacket to parse, and Text turns a serialised
 * entry back into a string to search. The array tests work on strings alone; the packet tests use
 * a fixture that keeps the XMP toolkit running for the suite.
 */
#include "formats/xmp_packet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/xmp_toolkit_fixture.h"

namespace {

using Items = std::vector<std::wstring>;
using QV::Platform::XMP_Error;

// Properties are looked up by namespace, not by prefix, so these two must equal the namespaces
// that Packet binds to photoshop and dc.
const std::wstring kPhotoshop = L"http://ns.adobe.com/photoshop/1.0/";
const std::wstring kDublinCore = L"http://purl.org/dc/elements/1.1/";

QV::MetaData Xmp(const std::string& text)
{
    QV::MetaData entry(QV::MetaDataXmp);
    // The length is passed along with the bytes, so zeros inside the text stay part of the entry;
    // the padding cases rely on this.
    entry.Data.Assign(text.size(), text.data());
    return entry;
}

std::string Text(const QV::MetaData& entry)
{
    return std::string(reinterpret_cast<const char*>(entry.Data.Data()), entry.Data.Size());
}

// The properties may use the prefixes dc, photoshop and rdf, which are declared here. An empty
// string gives a well-formed packet that holds no property.
std::string Packet(const std::string& properties)
{
    return "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
           "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
           "xmlns:photoshop=\"http://ns.adobe.com/photoshop/1.0/\">" +
           properties + "</rdf:Description></rdf:RDF></x:xmpmeta>";
}

const std::string kCity = "<photoshop:City>Bern</photoshop:City>";

TEST(XmpArrayItems, JoinAndSplitAreInverse)
{
    // An item is quoted only where splitting would otherwise change it: for a separator, a tab,
    // two spaces in a row, outer spaces or a leading quote. Quotes inside a quoted item are
    // doubled, while 12" vinyl needs no quoting and keeps its single mark.
    const struct {
        const char* name;
        Items items;
        std::wstring joined;
    } cases[] = {
        {"none", {}, L""},
        {"one", {L"sea"}, L"sea"},
        {"plain words", {L"sea", L"blue sky", L"sun"}, L"sea; blue sky; sun"},
        {"a comma is quoted", {L"Bern, CH", L"sea"}, L"\"Bern, CH\"; sea"},
        {"a semicolon is quoted", {L"a;b"}, L"\"a;b\""},
        {"inner quotes are doubled", {L"say \"hi\", then"}, L"\"say \"\"hi\"\", then\""},
        {"a quote inside a plain item stays", {L"12\" vinyl"}, L"12\" vinyl"},
        {"a leading quote", {L"\"quoted"}, L"\"\"\"quoted\""},
        {"two spaces in a row", {L"a  b"}, L"\"a  b\""},
        {"outer spaces", {L" a", L"b "}, L"\" a\"; \"b \""},
        {"a tab", {L"a\tb"}, L"\"a\tb\""},
        {"full-width comma", {L"\u6771\u4EAC\uFF0C\u65E5\u672C"}, L"\"\u6771\u4EAC\uFF0C\u65E5\u672C\""},
        {"non-ASCII", {L"Z\u00FCrich", L"\U0001F600"}, L"Z\u00FCrich; \U0001F600"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QV::CatenateArrayItems(c.items), c.joined) << c.name;
        EXPECT_EQ(QV::SeparateArrayItems(c.joined), c.items) << c.name;
    }
}

TEST(XmpArrayItems, TypedTextSplitsAtSeparatorsAndSpaceRuns)
{
    // Typed text is looser than what joining produces, so these cases go one way only. One space
    // stays inside an item, as in blue sky, but two spaces, a tab or a line break separate. Empty
    // items are dropped, even a quoted one, and an unclosed quote runs to the end of the text.
    const struct {
        std::wstring text;
        Items items;
    } cases[] = {
        {L"sea,sky;sun", {L"sea", L"sky", L"sun"}},
        {L"  sea  ;  blue sky , ", {L"sea", L"blue sky"}},
        {L"sea  sky", {L"sea", L"sky"}},
        {L" ; ,, ", {}},
        {L"a\nb\tc", {L"a", L"b", L"c"}},
        {L"\u6771\u4EAC\u3001\u65E5\u672C\uFF1Bx", {L"\u6771\u4EAC", L"\u65E5\u672C", L"x"}},
        {L"\u00ABa, b\u00BB; c", {L"a, b", L"c"}},
        {L"\u201Ca; b\u201D", {L"a; b"}},
        {L"\"unclosed, quote", {L"unclosed, quote"}},
        {L"\"\"; a", {L"a"}},
    };
    // These cases have no names, so a failure is told by its expected items.
    for (const auto& c : cases)
        EXPECT_EQ(QV::SeparateArrayItems(c.text), c.items) << QV::CatenateArrayItems(c.items);
}

class XmpPacketTest : public QV::Test::XmpToolkitTest {};

TEST_F(XmpPacketTest, NonAsciiTextSurvivesTheSerialisedPacket)
{
    // The characters take one to four bytes in UTF-8, the last one lying outside the 16-bit range.
    const std::wstring text = L"Z\u00FCrich \u2013 \u6771\u4EAC \U0001F600";
    XmpPacket written(QV::MetaData(QV::MetaDataXmp));
    written.SetProperty(kPhotoshop, L"City", text);
    written.SetLocalizedText(L"title", text);
    // The text has only single spaces, so the added comma makes exactly two items; they read back
    // joined by a semicolon.
    written.SetArrayText(kDublinCore, L"subject", text + L", \u00E9t\u00E9");
    const QV::MetaData entry = written.Serialize();
    EXPECT_EQ(entry.Kind, QV::MetaDataXmp);
    EXPECT_NE(Text(entry).find("Z\xC3\xBCrich"), std::string::npos) << "UTF-8 in the packet";

    // A second packet parses the serialised bytes, so the values cannot come from the state of the
    // first.
    const XmpPacket read(entry);
    std::wstring got;
    EXPECT_TRUE(read.GetProperty(kPhotoshop, L"City", got));
    EXPECT_EQ(got, text);
    EXPECT_TRUE(read.GetLocalizedText(L"title", got));
    EXPECT_EQ(got, text);
    EXPECT_TRUE(read.GetArrayText(kDublinCore, L"subject", got));
    EXPECT_EQ(got, text + L"; \u00E9t\u00E9");
}

TEST_F(XmpPacketTest, APacketWithoutPropertiesSerialisesToNothing)
{
    EXPECT_EQ(XmpPacket(QV::MetaData(QV::MetaDataXmp)).Serialize().Data.Size(), 0u);
    // This one was parsed from real XML with an empty description, yet it ends like a packet made
    // from no data: the kind stays and the data is empty.
    const QV::MetaData bare = XmpPacket(Xmp(Packet(""))).Serialize();
    EXPECT_EQ(bare.Kind, QV::MetaDataXmp);
    EXPECT_EQ(bare.Data.Size(), 0u) << Text(bare);
    EXPECT_NE(Text(XmpPacket(Xmp(Packet(kCity))).Serialize()).find("Bern"), std::string::npos);
}

TEST_F(XmpPacketTest, APacketParsesWhateverComesBeforeIt)
{
    const std::string wrapped = "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>" + Packet(kCity) +
                                "<?xpacket end=\"w\"?>";
    // The last row has 20 zeros and further text behind the packet; such a tail must not count as
    // damage.
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"wrapped", wrapped},
        {"byte-order mark", "\xEF\xBB\xBF" + wrapped},
        {"white space", "\n  " + wrapped},
        {"bare x:xmpmeta", Packet(kCity)},
        {"padded with zeros", wrapped + std::string(20, '\0') + "rest"},
    };
    for (const auto& c : cases) {
        const XmpPacket packet(Xmp(c.text));
        std::wstring city;
        EXPECT_TRUE(packet.GetProperty(kPhotoshop, L"City", city)) << c.name;
        EXPECT_EQ(city, L"Bern") << c.name;
        EXPECT_FALSE(packet.IsDamaged()) << c.name;
    }
}

TEST_F(XmpPacketTest, ADamagedPacketIsNeverReplaced)
{
    // The second text is cut inside the opening rdf:Description tag, before any property.
    for (const std::string& text : {std::string("<?xpacket begin"), Packet(kCity).substr(0, 150),
                                    std::string("not XMP at all")}) {
        const QV::MetaData entry = Xmp(text);
        XmpPacket packet(entry);
        EXPECT_TRUE(packet.IsDamaged()) << text;
        std::wstring city;
        EXPECT_FALSE(packet.GetProperty(kPhotoshop, L"City", city)) << text;
        packet.SetProperty(kPhotoshop, L"Headline", L"new");
        // Serialize has to hand back the very block it was given, not just equal bytes. The
        // property set before is dropped, so data that could not be parsed is not lost by an edit.
        EXPECT_TRUE(packet.Serialize().Data.SharesBlockWith(entry.Data)) << text;
    }
    // Nothing or padding alone: there is nothing to keep, and a new packet is written.
    for (const std::string& text : {std::string(), std::string("  \n "), std::string(8, '\0')}) {
        XmpPacket packet(Xmp(text));
        EXPECT_FALSE(packet.IsDamaged());
        packet.SetProperty(kPhotoshop, L"Headline", L"new");
        std::wstring headline;
        // Parsing the result again shows that a complete packet was written.
        EXPECT_TRUE(XmpPacket(packet.Serialize()).GetProperty(kPhotoshop, L"Headline", headline));
        EXPECT_EQ(headline, L"new");
    }
}

TEST_F(XmpPacketTest, ArrayTextReadsAndReplacesTheItems)
{
    XmpPacket packet(Xmp(Packet("<dc:subject><rdf:Bag><rdf:li>A</rdf:li><rdf:li>B</rdf:li></rdf:Bag></dc:subject>"
                                "<dc:creator><rdf:Seq><rdf:li>Ann</rdf:li></rdf:Seq></dc:creator>" +
                                kCity)));
    std::wstring text = L"old";
    EXPECT_TRUE(packet.GetArrayText(kDublinCore, L"subject", text));
    EXPECT_EQ(text, L"A; B");
    // A missing array answers false and also clears the text, which still held A; B from the read
    // before.
    EXPECT_FALSE(packet.GetArrayText(kPhotoshop, L"SupplementalCategory", text));
    EXPECT_EQ(text, L"");

    // The array keeps its kind; a missing one is made unordered.
    packet.SetArrayText(kDublinCore, L"creator", L"Bob; Cy");
    packet.SetArrayText(kPhotoshop, L"SupplementalCategory", L"x");
    const std::string serialised = Text(packet.Serialize());
    EXPECT_NE(serialised.find("<rdf:Seq>"), std::string::npos);
    EXPECT_NE(serialised.find("<rdf:li>Cy</rdf:li>"), std::string::npos);
    // Setting the text replaces the items and does not append: Ann is gone once Bob and Cy are in.
    EXPECT_EQ(serialised.find("Ann"), std::string::npos);
    // The line break and four spaces are the toolkit's own layout, so other serialising options
    // would fail this check even with the same data.
    EXPECT_NE(serialised.find("<photoshop:SupplementalCategory>\n    <rdf:Bag>"), std::string::npos) << serialised;

    // An empty text leaves an array without items, which reads as not found.
    packet.SetArrayText(kDublinCore, L"subject", L"");
    EXPECT_FALSE(packet.GetArrayText(kDublinCore, L"subject", text));
    // The emptied array is still there as a property, although reading it answers false just as
    // for a missing one.
    EXPECT_TRUE(packet.HoldsAs(QV::XmpAccess::Array, kDublinCore, L"subject"));

    // A simple value is not an array.
    EXPECT_THROW(packet.GetArrayText(kPhotoshop, L"City", text), XMP_Error);
    // Writing throws as reading does. A property of the wrong form is an error, while a missing
    // one only reads as false.
    EXPECT_THROW(packet.SetArrayText(kPhotoshop, L"City", L"a"), XMP_Error);
}

TEST_F(XmpPacketTest, HoldsAsTellsTheFormOfAProperty)
{
    const XmpPacket packet(Xmp(Packet(kCity + "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">T</rdf:li></rdf:Alt>"
                                              "</dc:title><dc:subject><rdf:Bag><rdf:li>A</rdf:li></rdf:Bag></dc:subject>"
                                              "<dc:description>plain</dc:description>"
                                              "<photoshop:Country><rdf:Bag><rdf:li>x</rdf:li></rdf:Bag></photoshop:Country>")));
    using enum QV::XmpAccess;
    // Each property has one form. The toolkit treats a language alternative as a kind of array,
    // yet title must answer to LocalizedText alone. A missing property, such as Headline, holds as
    // nothing, and Country, a Bag where a simple value is usual, is not Simple.
    const struct {
        QV::XmpAccess access;
        std::wstring ns;
        const wchar_t* name;
        bool holds;
    } cases[] = {
        {Simple, kPhotoshop, L"City", true},       {LocalizedText, kPhotoshop, L"City", false},
        {Array, kPhotoshop, L"City", false},       {LocalizedText, kDublinCore, L"title", true},
        {Simple, kDublinCore, L"title", false},    {Array, kDublinCore, L"title", false},
        {Array, kDublinCore, L"subject", true},    {Simple, kDublinCore, L"subject", false},
        {Simple, kPhotoshop, L"Headline", false},  {Simple, kPhotoshop, L"Country", false},
        // The toolkit turns a Dublin Core text stored as a simple value into a
        // language alternative as it parses.
        {LocalizedText, kDublinCore, L"description", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(packet.HoldsAs(c.access, c.ns, c.name), c.holds) << static_cast<int>(c.access) << " " << c.name;
}

TEST_F(XmpPacketTest, LocalizedTextPrefersEnglishThenTheDefault)
{
    // The order of the items does not decide: E wins although it comes last, and D wins over a
    // German text that comes before it.
    const struct {
        const char* name;
        std::string items;
        std::wstring text;
    } cases[] = {
        {"default only", "<rdf:li xml:lang=\"x-default\">D</rdf:li>", L"D"},
        {"English first",
         "<rdf:li xml:lang=\"x-default\">D</rdf:li><rdf:li xml:lang=\"de\">G</rdf:li><rdf:li xml:lang=\"en\">E</rdf:li>",
         L"E"},
        {"German and default", "<rdf:li xml:lang=\"de\">G</rdf:li><rdf:li xml:lang=\"x-default\">D</rdf:li>", L"D"},
    };
    for (const auto& c : cases) {
        const XmpPacket packet(Xmp(Packet("<dc:title><rdf:Alt>" + c.items + "</rdf:Alt></dc:title>")));
        std::wstring text;
        EXPECT_TRUE(packet.GetLocalizedText(L"title", text)) << c.name;
        EXPECT_EQ(text, c.text) << c.name;
    }
}

} // namespace
