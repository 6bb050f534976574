/*
 * Tests the class that keeps an image's descriptive texts in an IPTC entry and an XMP packet at
 * once. The inputs are built by hand as raw datasets and small packets, and the results are
 * compared byte for byte or read back. The first tests work on IPTC data: reading, splitting,
 * deleting and appending datasets. Later ones go through the paired getters and setters, where a
 * setter writes both sides and a getter falls back from XMP to IPTC, and through CopyToImage,
 * which stores the entries and refreshes the image's text fields.
 */
#include "formats/property_server_iptc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "base/file_fixtures.h"
#include "formats/jpeg_test_file.h"
#include "formats/xmp_toolkit_fixture.h"
#include "imaging/image.h"

namespace {

using Bytes = std::vector<uint8_t>;

QV::MetaData Iptc(const Bytes& bytes)
{
    QV::Blob blob;
    blob.Assign(bytes.size(), bytes.data());
    return QV::MetaData(QV::MetaDataIptc, blob);
}

Bytes BytesOf(const CPropertyServerIPTC& server)
{
    const QV::Blob blob = server.GetIptcMetaData().Data;
    return Bytes(blob.Data(), blob.Data() + blob.Size());
}

// Builds the plain form: marker 0x1C, record, number and a two-byte length, high byte first.
// Dataset(2, 25, "sea") gives 1C 02 19 00 03 73 65 61. Values must stay below 32768 bytes, since
// the top bit of the length marks the extended form.
Bytes Dataset(int record, int number, const std::string& value)
{
    Bytes d(5 + value.size());
    d[0] = 0x1C;
    d[1] = static_cast<uint8_t>(record);
    d[2] = static_cast<uint8_t>(number);
    d[3] = static_cast<uint8_t>(value.size() >> 8);
    d[4] = static_cast<uint8_t>(value.size());
    std::copy(value.begin(), value.end(), d.begin() + 5);
    return d;
}

// In the calls a braced {0} is a part of one zero byte, while Bytes(12, 0) in parentheses is
// twelve of them.
Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

class PropertyServerIptc : public QV::Test::XmpToolkitTest {};

TEST_F(PropertyServerIptc, GetIptcTextJoinsEveryValueOfTheDataset)
{
    // A lone 0xFC is not valid UTF-8, so that city is read as Windows-1252. The damaged dataset
    // announces 9 bytes but has 3, and its "sky" is left out while the "sea" before it still
    // counts. In the older extended form the length field is 0x8000, which gives no count of
    // length bytes, and four of them follow anyway.
    const struct {
        const char* name;
        Bytes data;
        int dataset;
        bool found;
        std::wstring text;
    } cases[] = {
        {"three keywords", Join({Dataset(2, 25, "sea"), Dataset(2, 105, "Head"), Dataset(2, 25, "sky"), Dataset(2, 25, "sun"), {0}}),
         25, true, L"sea; sky; sun"},
        {"other records are not read", Join({Dataset(1, 105, "envelope"), Dataset(2, 105, "Head")}), 105, true, L"Head"},
        {"empty values are skipped", Join({Dataset(2, 25, ""), Dataset(2, 25, "sky")}), 25, true, L"sky"},
        {"only an empty value", Dataset(2, 25, ""), 25, false, L""},
        {"absent", Dataset(2, 105, "Head"), 120, false, L""},
        {"UTF-8", Dataset(2, 90, "Z\xC3\xBCrich"), 90, true, L"Z\u00FCrich"},
        {"older Windows-1252 text", Dataset(2, 90, "Z\xFCrich"), 90, true, L"Z\u00FCrich"},
        {"first byte not 0x1C", Join({{0}, Dataset(2, 105, "Head")}), 105, false, L""},
        {"damaged tail", Join({Dataset(2, 25, "sea"), {0x1C, 2, 25, 0, 9, 's', 'k', 'y'}}), 25, true, L"sea"},
        {"older extended form", Join({{0x1C, 2, 120, 0x80, 0, 0, 0, 4}, {'l', 'o', 'n', 'g'}}), 120, true, L"long"},
    };
    for (const auto& c : cases) {
        const CPropertyServerIPTC server(Iptc(c.data));
        // Starts with a leftover text to prove that a failed lookup empties it rather than leaving
        // it alone.
        std::wstring text = L"old";
        EXPECT_EQ(server.GetIptcText(c.dataset, text), c.found) << c.name;
        EXPECT_EQ(text, c.text) << c.name;
    }
    std::wstring text = L"old";
    EXPECT_FALSE(CPropertyServerIPTC(QV::MetaData(QV::MetaDataIptc)).GetIptcText(105, text));
    EXPECT_EQ(text, L"");
}

TEST_F(PropertyServerIptc, KeywordsAreSplitTrimmedAndReadBackJoined)
{
    CPropertyServerIPTC server(QV::MetaData(QV::MetaDataIptc));
    // Commas and semicolons both split, and the piece that holds nothing but spaces gives no
    // dataset. This call takes the text first and the number second, unlike GetIptcText and
    // AppendIptcDataset.
    server.SetIptcText(L" sea ;sky,  , sun\t", 25);
    EXPECT_EQ(BytesOf(server), Join({Dataset(2, 25, "sea"), Dataset(2, 25, "sky"), Dataset(2, 25, "sun"), {0}}));
    std::wstring text;
    EXPECT_TRUE(server.GetIptcText(25, text));
    EXPECT_EQ(text, L"sea; sky; sun");

    // Other datasets keep their separators.
    server.SetIptcText(L"a; b, c", 120);
    EXPECT_TRUE(server.GetIptcText(120, text));
    EXPECT_EQ(text, L"a; b, c");
}

TEST_F(PropertyServerIptc, SettingTwiceLeavesOneDatasetWithTheSecondText)
{
    CPropertyServerIPTC server(Iptc(Join({Dataset(2, 5, "Name"), {0}})));
    server.SetIptcText(L"First", 105);
    server.SetIptcText(L"Second", 105);
    EXPECT_EQ(BytesOf(server), Join({Dataset(2, 5, "Name"), Dataset(2, 105, "Second"), {0}}));

    // An empty text only deletes; the freed bytes become 0.
    server.SetIptcText(L"", 105);
    // Deleting keeps the size of the blob: the 11 bytes of "Second" with its header and the
    // closing zero make up the 12.
    EXPECT_EQ(BytesOf(server), Join({Dataset(2, 5, "Name"), Bytes(12, 0)}));
    std::wstring text;
    EXPECT_FALSE(server.GetIptcText(105, text));
}

TEST_F(PropertyServerIptc, DeleteMovesTheRestDownAndKeepsOtherRecordsAndTrailingBytes)
{
    CPropertyServerIPTC server(
        Iptc(Join({Dataset(1, 90, "E"), Dataset(2, 25, "a"), Dataset(2, 5, "N"), Dataset(2, 25, "b"), {0, 7}})));
    EXPECT_TRUE(server.DeleteIptcDataset(25));
    // One call removes both keywords, 6 bytes each, so 12 zeros appear at the end, behind the old
    // trailing bytes 0 and 7. The number is looked up in record 2, which is why record 1 keeps its
    // dataset.
    EXPECT_EQ(BytesOf(server), Join({Dataset(1, 90, "E"), Dataset(2, 5, "N"), {0, 7}, Bytes(12, 0)}));
    EXPECT_FALSE(CPropertyServerIPTC(QV::MetaData(QV::MetaDataIptc)).DeleteIptcDataset(25));
}

TEST_F(PropertyServerIptc, ADamagedTailIsCutOffAndTheWellFormedDatasetsStay)
{
    // The last dataset announces 0x7FFF bytes and has one. Its six bytes are dropped from the
    // blob, whereas the six of the deleted keyword turn to zeros.
    CPropertyServerIPTC server(Iptc(Join({Dataset(2, 5, "Name"), Dataset(2, 25, "a"), {0x1C, 2, 25, 0x7F, 0xFF, 'x'}})));
    EXPECT_TRUE(server.DeleteIptcDataset(25));
    EXPECT_EQ(BytesOf(server), Join({Dataset(2, 5, "Name"), Bytes(6, 0)}));
    server.AppendIptcDataset(105, L"Head");
    // The new dataset overwrites the zeros left by the delete instead of following them, which
    // gives 9 + 9 + 1 bytes.
    EXPECT_EQ(BytesOf(server), Join({Dataset(2, 5, "Name"), Dataset(2, 105, "Head"), {0}}));

    // Nothing well-formed: the entry keeps no blob, and an append starts anew.
    CPropertyServerIPTC broken(Iptc({0x1C, 2, 25, 0x7F, 0xFF, 'x'}));
    EXPECT_FALSE(broken.DeleteIptcDataset(25));
    EXPECT_TRUE(broken.GetIptcMetaData().Data.IsEmpty());
    broken.SetIptcText(L"Head", 105);
    EXPECT_EQ(BytesOf(broken), Join({Dataset(2, 105, "Head"), {0}}));
}

TEST_F(PropertyServerIptc, AppendGoesAfterTheLastWellFormedDataset)
{
    // An append starts where the last well-formed dataset ends, and whatever stood behind that
    // point is lost, including bytes after a zero that a delete would keep. Data that does not
    // begin with 0x1C has no such dataset, so the new one replaces it entirely.
    const struct {
        const char* name;
        Bytes data;
        Bytes expected;
    } cases[] = {
        {"first byte not 0x1C", {0, 0x1C, 2, 5, 0, 0}, Join({Dataset(2, 105, "Head"), {0}})},
        {"after the zero and the bytes behind it", Join({Dataset(2, 5, "N"), {0, 9, 9}}),
         Join({Dataset(2, 5, "N"), Dataset(2, 105, "Head"), {0}})},
        {"over a damaged tail", Join({Dataset(2, 5, "N"), {0x1C, 2}}), Join({Dataset(2, 5, "N"), Dataset(2, 105, "Head"), {0}})},
    };
    for (const auto& c : cases) {
        CPropertyServerIPTC server(Iptc(c.data));
        EXPECT_TRUE(server.AppendIptcDataset(105, L"Head")) << c.name;
        EXPECT_EQ(BytesOf(server), c.expected) << c.name;
    }
    // Separators alone add nothing.
    CPropertyServerIPTC server(QV::MetaData(QV::MetaDataIptc));
    // Succeeds with nothing to write, and no lone closing zero is left in the entry.
    EXPECT_TRUE(server.AppendIptcDataset(25, L" ; , "));
    EXPECT_TRUE(server.GetIptcMetaData().Data.IsEmpty());
}

// Non-ASCII text is written as UTF-8 and marked so once, by the envelope's
// coded character set, in its place among the datasets; ASCII text needs no mark.
TEST_F(PropertyServerIptc, Utf8TextIsMarkedByTheCodedCharacterSetOnce)
{
    // The escape sequence ESC % G announces UTF-8. It belongs to dataset 90 of record 1, not to be
    // confused with the city, which is number 90 of record 2.
    const Bytes utf8Mark = Dataset(1, 90, "\x1B%G");
    // The explicit length keeps the leading zero byte in the value. Being number 0 of the
    // envelope, this dataset has to stay ahead of the mark, number 90.
    const Bytes version = Dataset(1, 0, std::string("\0\4", 2));
    const Bytes headline = Dataset(2, 105, "Harbour");
    const struct {
        const char* what;
        Bytes before;
        std::wstring city;
        Bytes expected;
    } cases[] = {
        {"ASCII", headline, L"Bern", Join({headline, Dataset(2, 90, "Bern")})},
        {"non-ASCII", headline, L"Z\u00FCrich", Join({utf8Mark, headline, Dataset(2, 90, "Z\xC3\xBCrich")})},
        {"after the envelope's earlier datasets", Join({version, headline}), L"Z\u00FCrich",
         Join({version, utf8Mark, headline, Dataset(2, 90, "Z\xC3\xBCrich")})},
        {"marked already", Join({utf8Mark, headline}), L"Z\u00FCrich",
         Join({utf8Mark, headline, Dataset(2, 90, "Z\xC3\xBCrich")})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CPropertyServerIPTC server(Iptc(c.before), QV::MetaData(QV::MetaDataXmp));
        server.SetCity(c.city);
        Bytes written = BytesOf(server);
        // The closing zeros are not the point here, and no expected value ends in one, so they are
        // cut off before comparing.
        while (!written.empty() && written.back() == 0)
            written.pop_back();
        EXPECT_EQ(written, c.expected);
        EXPECT_EQ(server.GetCity(), c.city);
    }
}

TEST_F(PropertyServerIptc, LongValuesTakeTheExtendedHeaderAndReadBack)
{
    // The plain length field holds at most 32767. 40000 is 0x9C40, so the field becomes 0x8004,
    // meaning that four length bytes follow; 29999 is 0x752F and still fits the five-byte header.
    const struct {
        int dataset;
        std::size_t bytes;
        Bytes header;
    } cases[] = {
        {120, 40000, {0x1C, 2, 120, 0x80, 0x04, 0x00, 0x00, 0x9C, 0x40}},
        {120, 29999, {0x1C, 2, 120, 0x75, 0x2F}},
        // A keyword too long for the plain form does not spill into the next dataset.
        {25, 40000, {0x1C, 2, 25, 0x80, 0x04, 0x00, 0x00, 0x9C, 0x40}},
    };
    for (const auto& c : cases) {
        CPropertyServerIPTC server(QV::MetaData(QV::MetaDataIptc));
        const std::wstring value(c.bytes, L'w');
        server.SetIptcText(value, c.dataset);
        // A second dataset is put behind the long one because it can be found only if the length
        // before it leads to the exact place where it starts.
        server.SetIptcText(L"Head", 105);
        const Bytes data = BytesOf(server);
        // The 9 is the header and text of "Head", the 1 the closing zero. Stopping on a difference
        // protects the iterator range taken next.
        ASSERT_EQ(data.size(), c.header.size() + c.bytes + 9 + 1);
        EXPECT_EQ(Bytes(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(c.header.size())), c.header);
        std::wstring text;
        EXPECT_TRUE(server.GetIptcText(c.dataset, text));
        EXPECT_EQ(text, value);
        EXPECT_TRUE(server.GetIptcText(105, text));
        EXPECT_EQ(text, L"Head");
    }
}

TEST_F(PropertyServerIptc, TheImagesBlobIsNeverChanged)
{
    const Bytes original = Join({Dataset(2, 105, "Head"), Dataset(2, 25, "a"), {0}});
    const QV::MetaData image = Iptc(original);
    CPropertyServerIPTC server(image);
    // Blobs can share one block, so the server has to change a copy of its own; otherwise this
    // delete would shift the bytes under the caller's entry as well.
    EXPECT_TRUE(server.DeleteIptcDataset(105));
    server.AppendIptcDataset(25, L"b");
    EXPECT_EQ(Bytes(image.Data.Data(), image.Data.Data() + image.Data.Size()), original);
    EXPECT_EQ(BytesOf(server), Join({Dataset(2, 25, "a"), Dataset(2, 25, "b"), {0}}));
    EXPECT_EQ(server.GetIptcMetaData().Kind, QV::MetaDataIptc);
}

const std::wstring kProgram = L"http://ns.quorvandale.org/1.0/";
const std::wstring kPhotoshop = L"http://ns.adobe.com/photoshop/1.0/";
const std::wstring kDublinCore = L"http://purl.org/dc/elements/1.1/";

// The properties are inserted unescaped, so they must be well-formed XML and keep to the prefixes
// declared here; an undeclared one would spoil the packet.
QV::MetaData Xmp(const std::string& properties)
{
    const std::string text =
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
        "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
        "xmlns:photoshop=\"http://ns.adobe.com/photoshop/1.0/\">" +
        properties + "</rdf:Description></rdf:RDF></x:xmpmeta>";
    QV::MetaData entry(QV::MetaDataXmp);
    entry.Data.Assign(text.size(), text.data());
    return entry;
}

// The calls' results are dropped, and the caller compares the text instead. GetLocalizedText takes
// no namespace, so ns goes unused for that form; the table rows that have it are all Dublin Core.
std::wstring ReadXmp(const XmpPacket& packet, QV::XmpAccess access, const std::wstring& ns, const wchar_t* name)
{
    std::wstring text;
    switch (access) {
    case QV::XmpAccess::Simple:
        packet.GetProperty(ns, name, text);
        break;
    case QV::XmpAccess::LocalizedText:
        packet.GetLocalizedText(name, text);
        break;
    case QV::XmpAccess::Array:
        packet.GetArrayText(ns, name, text);
        break;
    }
    return text;
}

using Getter = std::wstring (CPropertyServerIPTC::*)() const;
using Setter = void (CPropertyServerIPTC::*)(const std::wstring&);

TEST_F(PropertyServerIptc, EveryPropertyHasItsXmpFormAndDataset)
{
    using enum QV::XmpAccess;
    using S = CPropertyServerIPTC;
    // A row ties a getter and a setter to the XMP name and form and to the dataset of record 2
    // that must hold the same text. A new property needs a row here to be covered.
    const struct {
        Getter get;
        Setter set;
        const std::wstring& ns;
        const wchar_t* name;
        QV::XmpAccess access;
        int dataset;
    } rows[] = {
        {&S::GetFlickrId, &S::SetFlickrId, kProgram, L"flickrid", Simple, 219},
        {&S::GetTransmissionReference, &S::SetTransmissionReference, kPhotoshop, L"TransmissionReference", Simple, 103},
        {&S::GetCountry, &S::SetCountry, kPhotoshop, L"Country", Simple, 101},
        {&S::GetState, &S::SetState, kPhotoshop, L"State", Simple, 95},
        {&S::GetCity, &S::SetCity, kPhotoshop, L"City", Simple, 90},
        {&S::GetDateCreated, &S::SetDateCreated, kPhotoshop, L"DateCreated", Simple, 55},
        {&S::GetTitle, &S::SetTitle, kDublinCore, L"title", LocalizedText, 5},
        {&S::GetSupplementalCategory, &S::SetSupplementalCategory, kPhotoshop, L"SupplementalCategory", Array, 20},
        {&S::GetCategory, &S::SetCategory, kPhotoshop, L"Category", Simple, 15},
        {&S::GetRights, &S::SetRights, kDublinCore, L"rights", LocalizedText, 116},
        {&S::GetSource, &S::SetSource, kPhotoshop, L"Source", Simple, 115},
        {&S::GetCredit, &S::SetCredit, kPhotoshop, L"Credit", Simple, 110},
        {&S::GetAuthorsPosition, &S::SetAuthorsPosition, kPhotoshop, L"AuthorsPosition", Simple, 85},
        {&S::GetCreator, &S::SetCreator, kDublinCore, L"creator", Array, 80},
        {&S::GetInstructions, &S::SetInstructions, kPhotoshop, L"Instructions", Simple, 40},
        {&S::GetCaptionWriter, &S::SetCaptionWriter, kPhotoshop, L"CaptionWriter", Simple, 122},
        {&S::GetDescription, &S::SetDescription, kDublinCore, L"description", LocalizedText, 120},
        {&S::GetSubject, &S::SetSubject, kDublinCore, L"subject", Array, 25},
        {&S::GetHeadline, &S::SetHeadline, kPhotoshop, L"Headline", Simple, 105},
    };
    for (const auto& r : rows) {
        const std::string name = QV::Platform::WideToUtf8(r.name);
        // A new server for each row lets the exact byte comparison see one dataset and no
        // leftovers. "Value" is plain ASCII, so no character set mark is added. It is stored as
        // given even for DateCreated, so that setter does not insist on a date.
        CPropertyServerIPTC server(QV::MetaData(QV::MetaDataIptc));
        (server.*r.set)(L"Value");
        EXPECT_EQ((server.*r.get)(), L"Value") << name;
        EXPECT_EQ(BytesOf(server), Join({Dataset(2, r.dataset, "Value"), {0}})) << name;
        const XmpPacket written(server.GetXmpMetaData());
        EXPECT_TRUE(written.HoldsAs(r.access, r.ns, r.name)) << name;
        EXPECT_EQ(ReadXmp(written, r.access, r.ns, r.name), L"Value") << name;

        // Each side alone is read.
        EXPECT_EQ((CPropertyServerIPTC(server.GetIptcMetaData()).*r.get)(), L"Value") << name;
        // The IPTC entry is empty here, so the value can come from XMP alone.
        EXPECT_EQ((CPropertyServerIPTC(QV::MetaData(QV::MetaDataIptc), server.GetXmpMetaData()).*r.get)(), L"Value")
            << name;
    }
    // The program's own property under its prefix.
    CPropertyServerIPTC server(QV::MetaData(QV::MetaDataIptc));
    server.SetFlickrId(L"4711");
    const QV::MetaData xmp = server.GetXmpMetaData();
    const std::string packet(reinterpret_cast<const char*>(xmp.Data.Data()), xmp.Data.Size());
    EXPECT_NE(packet.find("<qv:flickrid>4711</qv:flickrid>"), std::string::npos) << packet;
}

TEST_F(PropertyServerIptc, XmpWinsOverADifferentIptcValue)
{
    const CPropertyServerIPTC server(
        Iptc(Join({Dataset(2, 105, "iptc"), Dataset(2, 120, "iptc"), Dataset(2, 25, "iptc"), Dataset(2, 80, "iptc"),
                   {0}})),
        Xmp("<photoshop:Headline>xmp</photoshop:Headline>"
            "<dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\">xmp</rdf:li></rdf:Alt></dc:description>"
            "<dc:subject><rdf:Bag><rdf:li>x</rdf:li><rdf:li>mp</rdf:li></rdf:Bag></dc:subject>"
            "<dc:creator><rdf:Seq/></dc:creator>"));
    EXPECT_EQ(server.GetHeadline(), L"xmp");
    EXPECT_EQ(server.GetDescription(), L"xmp");
    EXPECT_EQ(server.GetSubject(), L"x; mp");
    // An array without items is not a value.
    EXPECT_EQ(server.GetCreator(), L"iptc");
}

TEST_F(PropertyServerIptc, KeywordsAreWrittenToBoth)
{
    QV::Image image;
    image.SetMetaData(Iptc(Join({Dataset(2, 25, "sea"), Dataset(2, 25, "sky"), Dataset(2, 25, "sun"), {0}})));
    image.Flags = QV::ImageFlagIptc;
    CPropertyServerIPTC server(image);
    EXPECT_EQ(server.GetSubject(), L"sea; sky; sun");
    // Writing back the joined text must split it into the same three keywords; without the split
    // they would end up as one long keyword.
    server.SetSubject(server.GetSubject());
    server.CopyToImage(image);

    EXPECT_EQ(image.Tags, L"sea; sky; sun");
    EXPECT_EQ(image.Flags, QV::ImageFlagIptc);
    const CPropertyServerIPTC stored(QV::MetaData(QV::MetaDataIptc), image.GetMetaData(QV::MetaDataXmp));
    EXPECT_EQ(stored.GetSubject(), L"sea; sky; sun");
    const QV::Blob iptc = image.GetMetaData(QV::MetaDataIptc).Data;
    EXPECT_EQ(Bytes(iptc.Data(), iptc.Data() + iptc.Size()),
              Join({Dataset(2, 25, "sea"), Dataset(2, 25, "sky"), Dataset(2, 25, "sun"), {0}}));
}

TEST_F(PropertyServerIptc, ClearingAValue)
{
    CPropertyServerIPTC server(Iptc(Join({Dataset(2, 105, "Head"), Dataset(2, 25, "a"), {0}})),
                               Xmp("<dc:subject><rdf:Bag><rdf:li>a</rdf:li></rdf:Bag></dc:subject>"));
    server.SetHeadline(L"");
    server.SetSubject(L"");
    std::wstring text;
    EXPECT_FALSE(server.GetIptcText(105, text));
    EXPECT_FALSE(server.GetIptcText(25, text));
    EXPECT_EQ(server.GetHeadline(), L"");
    EXPECT_EQ(server.GetSubject(), L"");
    const XmpPacket written(server.GetXmpMetaData());
    // The packet had no headline before: an empty text is written as an empty property on the XMP
    // side, while on the IPTC side the dataset is deleted.
    EXPECT_TRUE(written.GetProperty(kPhotoshop, L"Headline", text));
    EXPECT_EQ(text, L"");
}

TEST_F(PropertyServerIptc, CopyToImageStoresBothEntriesAndRefreshesTheTexts)
{
    QV::Image image;
    image.Title = L"stale";
    image.Tags = L"stale";
    image.Flags = QV::ImageFlagExif;
    // Even without a single text both entries are stored, and the stale title and tags give way to
    // empty ones.
    CPropertyServerIPTC(image).CopyToImage(image);
    EXPECT_TRUE(image.HasMetaData(QV::MetaDataIptc));
    EXPECT_TRUE(image.GetMetaData(QV::MetaDataIptc).Data.IsEmpty());
    EXPECT_TRUE(image.HasMetaData(QV::MetaDataXmp));
    EXPECT_TRUE(image.GetMetaData(QV::MetaDataXmp).Data.IsEmpty()) << "no packet without a property";
    EXPECT_EQ(image.Title, L"");
    EXPECT_EQ(image.Tags, L"");
    EXPECT_EQ(image.Flags, QV::ImageFlagExif);

    CPropertyServerIPTC server(image);
    server.SetHeadline(L"Harbour");
    server.SetSubject(L"sea, sky");
    server.SetDescription(L"Boats at dusk");
    server.SetFlickrId(L"4711");
    server.SetTitle(L"IMG_1");
    server.CopyToImage(image);
    // The headline becomes the image's Title, while the text given to SetTitle goes to ObjectName.
    EXPECT_EQ(image.Title, L"Harbour");
    EXPECT_EQ(image.Tags, L"sea; sky");
    EXPECT_EQ(image.Description, L"Boats at dusk");
    EXPECT_EQ(image.Flickr, L"4711");
    EXPECT_EQ(image.ObjectName, L"IMG_1");
}

TEST_F(PropertyServerIptc, APropertyInAnotherFormIsReadFromIptcAndNotOverwritten)
{
    CPropertyServerIPTC server(Iptc(Join({Dataset(2, 105, "head"), Dataset(2, 20, "cat"), {0}})),
                               Xmp("<photoshop:Headline><rdf:Bag><rdf:li>x</rdf:li></rdf:Bag></photoshop:Headline>"
                                   "<photoshop:SupplementalCategory>simple</photoshop:SupplementalCategory>"));
    EXPECT_EQ(server.GetHeadline(), L"head");
    EXPECT_EQ(server.GetSupplementalCategory(), L"cat");
    // The setter throws rather than replace a property of another form. The reads below still give
    // the IPTC texts, so a refused value must leave the datasets as they were too.
    EXPECT_THROW(server.SetHeadline(L"new"), QV::Platform::XMP_Error);
    EXPECT_THROW(server.SetSupplementalCategory(L"new"), QV::Platform::XMP_Error);
    EXPECT_EQ(server.GetHeadline(), L"head");
    EXPECT_EQ(server.GetSupplementalCategory(), L"cat");
}

TEST_F(PropertyServerIptc, ADamagedXmpPacketStaysAsItWas)
{
    QV::Image image;
    const std::string truncated = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF";
    QV::MetaData damaged(QV::MetaDataXmp);
    damaged.Data.Assign(truncated.size(), truncated.data());
    image.SetMetaData(damaged);
    CPropertyServerIPTC server(image);
    // With a packet that cannot be parsed the text goes into IPTC alone, without an exception.
    server.SetHeadline(L"Harbour");
    server.CopyToImage(image);
    // Asks for the same block, not just equal bytes, so a packet written anew would fail here.
    EXPECT_TRUE(image.GetMetaData(QV::MetaDataXmp).Data.SharesBlockWith(damaged.Data));
    EXPECT_EQ(image.Title, L"Harbour");
    std::wstring text;
    EXPECT_TRUE(CPropertyServerIPTC(image).GetIptcText(105, text));
    EXPECT_EQ(text, L"Harbour");
}

TEST_F(PropertyServerIptc, ExifToolReadsTheKeywordsOfBothEntries)
{
    if (!QV::Test::ExifToolInstalled())
        GTEST_SKIP() << "exiftool is not installed (libimage-exiftool-perl)";
    QV::Image image;
    CPropertyServerIPTC server(image);
    server.SetSubject(L"sea, blue sky; Z\u00FCrich");
    server.SetHeadline(L"Harbour");
    server.CopyToImage(image);
    const std::vector<uint8_t> file = QV::Test::WriteTestJpeg(
        {image.GetMetaData(QV::MetaDataIptc), image.GetMetaData(QV::MetaDataXmp)}, 1);
    const QV::Test::TempFolder folder;
    const std::string path = (folder.path / "keywords.jpg").string();
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before exiftool opens it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));

    // Warning and Error are requested so that a complaint about the file appears as an extra tag
    // and breaks the comparison. The bar given to -sep joins the list values and occurs in none of
    // the keywords.
    const std::map<std::string, std::string> tags = QV::Test::ExifToolTags(
        path, {"-sep", "|", "-IPTC:Keywords", "-IPTC:CodedCharacterSet", "-XMP-dc:Subject", "-XMP-photoshop:Headline",
               "-Warning", "-Error"});
    // No character set given to exiftool: the IPTC entry names its own.
    const std::map<std::string, std::string> expected = {
        {"CodedCharacterSet", "UTF8"},
        {"Keywords", "sea|blue sky|Z\xC3\xBCrich"},
        {"Subject", "sea|blue sky|Z\xC3\xBCrich"},
        {"Headline", "Harbour"},
    };
    EXPECT_EQ(tags, expected);
}

} // namespace

namespace {

// A PNG keeps the description in XMP alone: the records come back from it
// for the datasets the entry lacks, dates in IPTC's own form, and the
// datasets the entry holds stay as they are.
TEST_F(PropertyServerIptc, CopyXmpIntoIptcFillsTheDatasetsTheEntryLacks)
{
    // A date is taken over when it is written as 2021-05-06, with or without a time, or as eight
    // digits already; the time is dropped. The month in words and the unpadded "2021-5-6" give no
    // dataset 55.
    const struct {
        const wchar_t* date;
        const wchar_t* iptcDate;
    } cases[] = {
        {L"2021-05-06T07:08:09", L"20210506"},
        {L"2021-05-06", L"20210506"},
        {L"20210506", L"20210506"},
        {L"May 2021", L""},
        {L"2021-5-6", L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QV::Platform::WideToUtf8(c.date));
        CPropertyServerIPTC described{QV::MetaData(QV::MetaDataIptc)};
        described.SetHeadline(L"Harbour");
        described.SetSubject(L"boats; Z\u00FCrich");
        described.SetCity(L"Basel");
        described.SetDateCreated(c.date);
        // The described texts reach this server through XMP alone. Its own city, Bern, differs
        // from the Basel in the packet, to show which of them is kept.
        CPropertyServerIPTC server(Iptc(Dataset(2, 90, "Bern")), described.GetXmpMetaData());
        server.CopyXmpIntoIptc();
        std::wstring text;
        EXPECT_TRUE(server.GetIptcText(105, text));
        EXPECT_EQ(text, L"Harbour");
        EXPECT_TRUE(server.GetIptcText(25, text));  // one dataset a keyword
        EXPECT_EQ(text, L"boats; Z\u00FCrich");
        EXPECT_TRUE(server.GetIptcText(90, text));
        EXPECT_EQ(text, L"Bern");
        // The result is not checked because two rows leave this dataset out; the text is then
        // empty.
        server.GetIptcText(55, text);
        EXPECT_EQ(text, c.iptcDate);
        // Run again, nothing is doubled.
        const Bytes once = BytesOf(server);
        // The datasets written by the first run now count as present. For an unusable date number
        // 55 is still lacking, and it is left out again.
        server.CopyXmpIntoIptc();
        EXPECT_EQ(BytesOf(server), once);
    }
}

} // namespace
