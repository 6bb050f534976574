// The IIM record format of IPTC data: walking a sequence of datasets (0x1C,
// record, dataset, length, value), writing a dataset header, and the display
// names of the application record's datasets. CPropertyServerIPTC reads and
// rewrites IPTC entries with it; the JPEG segments find the application record
// with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace QV {

constexpr uint8_t kIptcDatasetMarker = 0x1C;
constexpr int kIptcApplicationRecord = 2;

// Values of this many bytes or more get the extended length form.
constexpr std::size_t kIptcExtendedLength = 30000;

struct IptcDataset {
    std::size_t Offset = 0;      // of its 0x1C
    std::size_t HeaderSize = 0;  // 5, or 5 + the length's own bytes in the extended form
    int Record = 0;
    int Number = 0;
    std::size_t Length = 0;  // of the value

    std::size_t ValueOffset() const { return Offset + HeaderSize; }
    std::size_t End() const { return ValueOffset() + Length; }
};

// Walks the datasets of a sequence in order. Lengths are read in the plain
// form (two bytes below 0x8000) and in both extended forms: the standard one
// (0x80 0x0n, then n length bytes) and the older 0x80 followed by four length
// bytes. The sequence ends at the first byte that is not 0x1C or at the end of
// the data; a dataset whose header or value runs past the data ends it too,
// and marks the sequence damaged.
class IptcDatasetReader {
public:
    IptcDatasetReader(const uint8_t* data, std::size_t size) : m_data(data), m_size(data == nullptr ? 0 : size) {}

    // The next well-formed dataset; false at the end of the sequence.
    bool Next(IptcDataset& dataset);
    // Where the well-formed datasets end (after Next returned false: for good).
    std::size_t End() const { return m_offset; }
    bool IsDamaged() const { return m_damaged; }

private:
    const uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_offset = 0;
    bool m_damaged = false;
};

// The offset of the first dataset of the application record, found by walking
// the datasets before it; `size` when there is none.
std::size_t FindIptcApplicationRecord(const uint8_t* data, std::size_t size);

// Appends a dataset header for a value of `length` bytes: plain below
// kIptcExtendedLength, else the standard extended form 0x80 0x04 and the
// length in four bytes, big-endian.
void AppendIptcDatasetHeader(std::vector<uint8_t>& data, int record, int dataset, std::size_t length);

// The display name of a dataset of the application record from the string
// table; "IPTC:<record>:<dataset>" for any other dataset.
std::wstring GetIptcCaption(int dataset, int record);

} // namespace QV
