#include "formats/property_server_iptc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "imaging/heap_balance.h"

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

Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

class PropertyServerIptc : public QV::Test::HeapBalanced {};

TEST_F(PropertyServerIptc, GetIptcTextJoinsEveryValueOfTheDataset)
{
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
    EXPECT_EQ(BytesOf(server), Join({Dataset(2, 5, "Name"), Bytes(12, 0)}));
    std::wstring text;
    EXPECT_FALSE(server.GetIptcText(105, text));
}

TEST_F(PropertyServerIptc, DeleteMovesTheRestDownAndKeepsOtherRecordsAndTrailingBytes)
{
    CPropertyServerIPTC server(
        Iptc(Join({Dataset(1, 90, "E"), Dataset(2, 25, "a"), Dataset(2, 5, "N"), Dataset(2, 25, "b"), {0, 7}})));
    EXPECT_TRUE(server.DeleteIptcDataset(25));
    EXPECT_EQ(BytesOf(server), Join({Dataset(1, 90, "E"), Dataset(2, 5, "N"), {0, 7}, Bytes(12, 0)}));
    EXPECT_FALSE(CPropertyServerIPTC(QV::MetaData(QV::MetaDataIptc)).DeleteIptcDataset(25));
}

TEST_F(PropertyServerIptc, ADamagedTailIsCutOffAndTheWellFormedDatasetsStay)
{
    CPropertyServerIPTC server(Iptc(Join({Dataset(2, 5, "Name"), Dataset(2, 25, "a"), {0x1C, 2, 25, 0x7F, 0xFF, 'x'}})));
    EXPECT_TRUE(server.DeleteIptcDataset(25));
    EXPECT_EQ(BytesOf(server), Join({Dataset(2, 5, "Name"), Bytes(6, 0)}));
    server.AppendIptcDataset(105, L"Head");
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
    EXPECT_TRUE(server.AppendIptcDataset(25, L" ; , "));
    EXPECT_TRUE(server.GetIptcMetaData().Data.IsEmpty());
}

TEST_F(PropertyServerIptc, LongValuesTakeTheExtendedHeaderAndReadBack)
{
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
        server.SetIptcText(L"Head", 105);
        const Bytes data = BytesOf(server);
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
    EXPECT_TRUE(server.DeleteIptcDataset(105));
    server.AppendIptcDataset(25, L"b");
    EXPECT_EQ(Bytes(image.Data.Data(), image.Data.Data() + image.Data.Size()), original);
    EXPECT_EQ(BytesOf(server), Join({Dataset(2, 25, "a"), Dataset(2, 25, "b"), {0}}));
    EXPECT_EQ(server.GetIptcMetaData().Kind, QV::MetaDataIptc);
}

} // namespace
