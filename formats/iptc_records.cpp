/*
 * Steps through IPTC datasets, finds the application record, writes dataset headers and looks up
 * captions. The reader's offset moves only once a header and its value both fit the data, so after
 * a failure it still marks the end of the well-formed part. The search runs on that reader, and
 * the header writer emits two of the length forms it accepts.
 */
#include "formats/iptc_records.h"

#include "platform/format.h"
#include "platform/string_table.h"
#include "platform/byte_order.h"

namespace QV {
namespace {

constexpr std::size_t kPlainHeaderBytes = 5;
constexpr std::size_t kOlderExtendedHeaderBytes = 8;  // 0x80 and four length bytes
constexpr std::size_t kMaxLengthBytes = 4;

// Dataset numbers of the application record and the string ids of their
// names, ended by -1.
constexpr int kIptcCaptions[][2] = {
    {0, 241},   {5, 242},   {7, 243},   {8, 244},   {10, 245},  {12, 246},  {15, 247},  {20, 248},
    {22, 249},  {25, 250},  {26, 251},  {27, 252},  {30, 253},  {35, 254},  {37, 255},  {38, 256},
    {40, 257},  {42, 258},  {45, 259},  {47, 260},  {50, 261},  {55, 262},  {60, 263},  {62, 264},
    {63, 265},  {65, 266},  {70, 267},  {75, 268},  {80, 269},  {85, 305},  {90, 271},  {92, 272},
    {95, 273},  {100, 306}, {101, 307}, {103, 308}, {105, 277}, {110, 278}, {115, 279}, {116, 280},
    {118, 281}, {120, 282}, {122, 283}, {125, 284}, {130, 285}, {131, 286}, {135, 287}, {219, 40362},
    {-1, -1},
};

uint64_t BigEndian(const uint8_t* bytes, std::size_t count)
{
    uint64_t value = 0;
    for (std::size_t i = 0; i < count; ++i)
        value = value << 8 | bytes[i];
    return value;
}

} // namespace

bool IptcDatasetReader::Next(IptcDataset& dataset)
{
    if (m_damaged || m_offset >= m_size || m_data[m_offset] != kIptcDatasetMarker)
        return false;
    const std::size_t left = m_size - m_offset;
    const uint8_t* p = m_data + m_offset;
    if (left < kPlainHeaderBytes) {
        m_damaged = true;
        return false;
    }
    std::size_t header = kPlainHeaderBytes;
    uint64_t length = LoadBE16(p + 3);
    // A set top bit marks an extended length, so plain lengths end at 0x7FFF.
    if (p[3] & 0x80) {
        // Standard form: the low 15 bits count the length bytes that follow.
        // Older files of this program wrote 0x80 and then four length bytes.
        const std::size_t count = (p[3] & 0x7F) << 8 | p[4];
        std::size_t lengthAt = 0;
        // The standard form is tried first. 80 04 00 00 75 30 has count 4, a 9-byte header and
        // length 30000; 80 00 00 75 30 has count 0 and is read as the older form, an 8-byte header
        // with the same length.
        if (count >= 1 && count <= kMaxLengthBytes) {
            header = kPlainHeaderBytes + count;
            lengthAt = kPlainHeaderBytes;
        } else if (p[3] == 0x80) {
            header = kOlderExtendedHeaderBytes;
            lengthAt = 4;
        } else {
            m_damaged = true;
            return false;
        }
        if (left < header) {
            m_damaged = true;
            return false;
        }
        length = BigEndian(p + lengthAt, header - lengthAt);
    }
    // The header is known to fit by now, so the subtraction cannot wrap, and no sum of offset and
    // length can overflow.
    if (length > left - header) {
        m_damaged = true;
        return false;
    }
    dataset.Offset = m_offset;
    dataset.HeaderSize = header;
    dataset.Record = p[1];
    dataset.Number = p[2];
    dataset.Length = static_cast<std::size_t>(length);
    m_offset = dataset.End();
    return true;
}

std::size_t FindIptcApplicationRecord(const uint8_t* data, std::size_t size)
{
    IptcDatasetReader reader(data, size);
    IptcDataset dataset;
    // Damage or a stray byte ahead of the application record ends the walk, and the result is then
    // `size` even if such a record follows.
    while (reader.Next(dataset)) {
        if (dataset.Record == kIptcApplicationRecord)
            return dataset.Offset;
    }
    return size;
}

void AppendIptcDatasetHeader(std::vector<uint8_t>& data, int record, int dataset, std::size_t length)
{
    data.push_back(kIptcDatasetMarker);
    data.push_back(static_cast<uint8_t>(record));
    data.push_back(static_cast<uint8_t>(dataset));
    // Below 30000 (0x7530) the high byte is at most 0x75, so its top bit stays clear and Next
    // takes the length as plain.
    if (length < kIptcExtendedLength) {
        data.push_back(static_cast<uint8_t>(length >> 8));
        data.push_back(static_cast<uint8_t>(length));
        return;
    }
    data.push_back(0x80);
    data.push_back(static_cast<uint8_t>(kMaxLengthBytes));
    // Highest byte first: 70000 goes out as 00 01 11 70.
    for (int shift = 24; shift >= 0; shift -= 8)
        data.push_back(static_cast<uint8_t>(length >> shift));
}

std::wstring GetIptcCaption(int dataset, int record)
{
    // The names are those of the application record: 1:90 is no "City".
    if (record == kIptcApplicationRecord) {
        for (int i = 0; kIptcCaptions[i][0] != -1; ++i) {
            if (kIptcCaptions[i][0] == dataset)
                return Platform::LoadString(static_cast<unsigned>(kIptcCaptions[i][1]));
        }
    }
    // Also reached for application datasets without a table entry: 2:200 gives "IPTC:2:200".
    return Platform::FormatString(L"IPTC:%d:%d", record, dataset);
}

} // namespace QV
