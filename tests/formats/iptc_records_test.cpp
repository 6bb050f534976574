/*
 * Checks reading and writing of IPTC datasets held in plain byte vectors: walking a sequence,
 * finding the first dataset of record 2, appending a header and naming a dataset. Each dataset
 * starts with 0x1C, a record number, a dataset number and a length, followed by the value. The
 * reader is driven by calling Next until it returns false, after which End and IsDamaged tell
 * where and why it stopped. The header test feeds its output back to the reader, so both sides
 * must agree on the length forms.
 */
#include "formats/iptc_records.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace QV {
namespace {

struct Walked {
    int record, number;
    std::size_t length;
};

TEST(IptcDatasetReader, LengthFormsAndWhereTheSequenceEnds)
{
    const std::vector<uint8_t> threeHundred(300, 'x');
    // Builds a header, a value of valueBytes filler bytes and an optional tail. Nesting two calls
    // chains datasets: the second case has 5 + 1 bytes and then 5 + 2, so its end is 13.
    auto with = [](std::vector<uint8_t> head, std::size_t valueBytes, std::vector<uint8_t> tail = {}) {
        head.resize(head.size() + valueBytes, 'v');
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    const struct {
        const char* name;
        std::vector<uint8_t> data;
        std::vector<Walked> datasets;
        // Offset just past the last complete dataset, not the point where a broken one failed.
        // With a standard extended header it is 5 + 4 length bytes + 300 = 309; the older form has
        // 4 length bytes directly after 0x80, giving 8 + 300 = 308.
        std::size_t end;
        // True when a dataset begins with 0x1C but its header or value does not fit or its length
        // form is unknown. Any other first byte ends the walk without damage.
        bool damaged;
    } cases[] = {
        {"plain, then the terminating zero", with({0x1C, 2, 105, 0x00, 0x03}, 3, {0}), {{2, 105, 3}}, 8, false},
        {"records 1 and 2", with(with({0x1C, 1, 90, 0, 1}, 1, {0x1C, 2, 5, 0, 2}), 2), {{1, 90, 1}, {2, 5, 2}}, 13, false},
        {"standard extended form", with({0x1C, 2, 120, 0x80, 0x04, 0, 0, 0x01, 0x2C}, 300), {{2, 120, 300}}, 309, false},
        {"two length bytes in the extended form", with({0x1C, 2, 120, 0x80, 0x02, 0x01, 0x2C}, 300), {{2, 120, 300}}, 307, false},
        {"older extended form of four bytes", with({0x1C, 2, 120, 0x80, 0, 0, 0x01, 0x2C}, 300), {{2, 120, 300}}, 308, false},
        {"first byte not 0x1C", with({0x00, 0x1C, 2, 5, 0, 0}, 0), {}, 0, false},
        {"empty value", {0x1C, 2, 25, 0, 0}, {{2, 25, 0}}, 5, false},
        {"value one byte too long", with({0x1C, 2, 5, 0, 1}, 1, {0x1C, 2, 105, 0, 4, 'a', 'b', 'c'}), {{2, 5, 1}}, 6, true},
        {"header cut short", {0x1C, 2, 5, 0, 1, 'a', 0x1C, 2, 5, 0}, {{2, 5, 1}}, 6, true},
        {"extended header cut short", {0x1C, 2, 5, 0x80, 0x04, 0, 0}, {}, 0, true},
        {"four gigabytes", {0x1C, 2, 5, 0x80, 0x04, 0xFF, 0xFF, 0xFF, 0xFF, 'a'}, {}, 0, true},
        {"eight length bytes", {0x1C, 2, 5, 0x80, 0x08, 0, 0, 0, 0, 0, 0, 0, 1, 'a'}, {}, 0, true},
        {"unknown extended form", {0x1C, 2, 5, 0x81, 0x00, 0, 0, 0, 0}, {}, 0, true},
    };
    for (const auto& c : cases) {
        IptcDatasetReader reader(c.data.data(), c.data.size());
        std::vector<Walked> walked;
        IptcDataset d;
        // Next returns false both at a normal end and at damage, so the two can be told apart only
        // through IsDamaged.
        while (reader.Next(d)) {
            walked.push_back({d.Record, d.Number, d.Length});
            EXPECT_LE(d.End(), c.data.size()) << c.name;
        }
        // Fatal on purpose, as the loop below indexes both lists by the same position.
        ASSERT_EQ(walked.size(), c.datasets.size()) << c.name;
        for (std::size_t i = 0; i < walked.size(); ++i) {
            EXPECT_EQ(walked[i].record, c.datasets[i].record) << c.name;
            EXPECT_EQ(walked[i].number, c.datasets[i].number) << c.name;
            EXPECT_EQ(walked[i].length, c.datasets[i].length) << c.name;
        }
        EXPECT_EQ(reader.End(), c.end) << c.name;
        EXPECT_EQ(reader.IsDamaged(), c.damaged) << c.name;
    }
}

TEST(IptcDatasetReader, FirstApplicationDatasetIsFoundByWalking)
{
    // The record-1 value holds the bytes 0x1C 0x02, which are no dataset.
    const std::vector<uint8_t> data = {0x1C, 1, 90, 0, 3, 0x1C, 0x02, 0x00, 0x1C, 2, 0, 0, 2, 0, 4};
    // The first dataset takes 5 header bytes and 3 value bytes, so record 2 starts at 8. A plain
    // search for 0x1C 0x02 would stop at 5, inside the value.
    EXPECT_EQ(FindIptcApplicationRecord(data.data(), data.size()), 8u);
    const std::vector<uint8_t> none = {0x1C, 1, 90, 0, 3, 0x1C, 0x02, 0x00, 0};
    // When record 2 is absent the result is the size of the data, here 9, and not an error value.
    // Callers have to compare with the size before using it as an offset.
    EXPECT_EQ(FindIptcApplicationRecord(none.data(), none.size()), none.size());
}

// The form changes between 29999 (0x752F, a 5-byte header) and 30000 (0x7530, a 9-byte header),
// although two plain length bytes could hold somewhat more. The length is stored high byte first.
TEST(AppendIptcDatasetHeader, PlainBelowThirtyThousandBytesElseTheStandardExtendedForm)
{
    const struct {
        std::size_t length;
        std::vector<uint8_t> header;
    } cases[] = {
        {0, {0x1C, 2, 105, 0x00, 0x00}},
        {29999, {0x1C, 2, 105, 0x75, 0x2F}},
        {30000, {0x1C, 2, 105, 0x80, 0x04, 0x00, 0x00, 0x75, 0x30}},
        {40000, {0x1C, 2, 105, 0x80, 0x04, 0x00, 0x00, 0x9C, 0x40}},
        {70000, {0x1C, 2, 105, 0x80, 0x04, 0x00, 0x01, 0x11, 0x70}},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> data;
        AppendIptcDatasetHeader(data, 2, 105, c.length);
        EXPECT_EQ(data, c.header) << c.length;
        // What is written reads back.
        data.resize(data.size() + c.length, 'a');
        IptcDatasetReader reader(data.data(), data.size());
        IptcDataset d;
        ASSERT_TRUE(reader.Next(d)) << c.length;
        EXPECT_EQ(d.Length, c.length);
        EXPECT_EQ(d.End(), data.size());
    }
}

// Only some datasets of record 2 have names. Others fall back to "IPTC:record:dataset", and so
// does dataset 90 of record 1. The table lists the record first, while the function takes the
// dataset first.
TEST(GetIptcCaption, NamesOfTheApplicationRecord)
{
    const struct {
        int record, dataset;
        const wchar_t* caption;
    } cases[] = {
        {2, 105, L"Headline"},
        {2, 0, L"Record Version"},
        {2, 85, L"By-Line Title"},
        {2, 120, L"Caption/Abstract"},
        {2, 135, L"Language Identifier"},
        {2, 219, L"FlickrId"},
        {2, 200, L"IPTC:2:200"},
        {2, 1, L"IPTC:2:1"},
        {1, 90, L"IPTC:1:90"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetIptcCaption(c.dataset, c.record), c.caption) << c.record << ":" << c.dataset;
}

} // namespace
} // namespace QV
